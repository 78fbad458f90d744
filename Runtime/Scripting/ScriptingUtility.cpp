/*
 * Links native engine objects with their managed wrappers in both directions and carries out the
 * operations scripts ask for on top of that link: messages, component searches, object queries,
 * destruction and ScriptableObject creation. A wrapper holds the native pointer and instance ID,
 * and the native object caches its wrapper, so most paths start with a cached value and fall back
 * to the ID or to a new wrapper. Component searches turn the managed class into a class ID or a
 * managed-class test, then share one matcher. The table behind that step is shared between callers
 * under a mutex.
 */
#include "Runtime/Scripting/ScriptingUtility.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
Object* FindOrLoadObject(int instanceID)
{
    // Objects already in memory are used as they are; only a miss goes to the loader.
    Object* object = Object::IDToPointer(instanceID);
    return object ? object : LoadObjectByInstanceID(instanceID);
}
}

// The first wrapper to be connected wins. If the object already has one, the wrapper passed in is
// left untouched and the cached one is returned, so callers must go on with the return value and
// not with their argument.
MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object)
{
    LockObjectCreation();
    MonoObject* cached = object->GetCachedScriptingObject();
    if (cached == nullptr)
    {
        // Both fields are filled before the wrapper is cached, because ObjectToManagedWrapper
        // reads the cache before it takes the creation lock.
        AsWrapper(wrapper)->cachedPtr = object;
        AsWrapper(wrapper)->instanceID = object->GetInstanceID();
        object->SetCachedScriptingObject(wrapper);
        cached = wrapper;
    }
    UnlockObjectCreation();
    return cached;
}

MonoObject* ObjectToManagedWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (MonoObject* cached = object->GetCachedScriptingObject())
        return cached;
    // A MonoBehaviour gets its managed instance through SetScript, as in CreateScriptableObject,
    // so without a cached instance there is nothing to build from the class ID alone.
    if (object->GetClassID() == ClassID(MonoBehaviour))
        return nullptr;
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    // Another thread may have connected its own wrapper since the cache was read; this call then
    // returns that one.
    return ConnectScriptingWrapperToObject(wrapper, object);
}

MonoObject* InstanceIDToManagedWrapper(int instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    if (!threaded)
        return ObjectToManagedWrapper(FindOrLoadObject(instanceID));

    // The lock spans both the lookup and the wrapping. ObjectToManagedWrapper can take it again
    // through ConnectScriptingWrapperToObject, so it has to allow nesting on one thread.
    LockObjectCreation();
    if (Object* object = Object::IDToPointerLocked(instanceID))
    {
        MonoObject* wrapper = ObjectToManagedWrapper(object);
        UnlockObjectCreation();
        return wrapper;
    }
    // Released before the read below, so loading does not start with the creation lock held by
    // this function.
    UnlockObjectCreation();
    PersistentManager* manager = GetPersistentManagerPtr();
    return ObjectToManagedWrapper(manager ? manager->ReadObjectThreaded(instanceID) : nullptr);
}

void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper)
{
    // The wrapper must not be null here; the Checked variant accepts null and returns null.
    return AsWrapper(wrapper)->cachedPtr;
}

void* GetCachedPtrFromScriptingWrapperChecked(MonoObject* wrapper)
{
    return wrapper ? AsWrapper(wrapper)->cachedPtr : nullptr;
}

Object* ScriptingWrapperToObject(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    // A wrapper without a native pointer can still name its object by instance ID, and following
    // that ID may load the object. An ID of 0 means no object.
    if (void* cached = AsWrapper(wrapper)->cachedPtr)
        return static_cast<Object*>(cached);
    int instanceID = AsWrapper(wrapper)->instanceID;
    return instanceID == 0 ? nullptr : FindOrLoadObject(instanceID);
}

// Null and a wrapper whose object can no longer be found both count as dead, and two dead sides
// are equal. So a destroyed object compares equal to null, and a live one never equals a dead one.
// Resolving a side may load its object.
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    bool lhsDead = ScriptingWrapperToObject(lhs) == nullptr;
    bool rhsDead = ScriptingWrapperToObject(rhs) == nullptr;
    if (lhsDead || rhsDead)
        return lhsDead && rhsDead;
    return AsWrapper(lhs)->instanceID == AsWrapper(rhs)->instanceID;
}

MonoObject* GetOrCreatePlainWrapper(void* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    // The record's first word is reserved for a garbage collector handle, with 0 meaning no
    // wrapper yet; a new record must therefore start with that word zeroed.
    uintptr_t& slot = *static_cast<uintptr_t*>(record);
    uint32_t handle = static_cast<uint32_t>(slot);
    if (handle != 0)
    {
        if (MonoObject* live = mono_gchandle_get_target(handle))
            return live;
        // The handle outlived its target, so it is released before the slot is overwritten with a
        // new one.
        mono_gchandle_free(handle);
    }
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    // The second argument asks for a pinned handle, so the wrapper is neither moved nor collected
    // while the handle exists. The wrapper's first field after the object header then receives the
    // record pointer.
    slot = mono_gchandle_new(wrapper, true);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + sizeof(MonoObject)) = record;
    return wrapper;
}

int ScriptingClassToClassID(MonoClass* klass)
{
    for (; klass; klass = mono_class_get_parent(klass))
    {
        // Classes outside the engine namespace are skipped even if their name matches an engine
        // class. A user script therefore climbs to its engine base: a class derived from
        // MonoBehaviour ends at the MonoBehaviour ID.
        if (strcmp(mono_class_get_namespace(klass), "OrvexEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        // ScriptableObject instances are native MonoBehaviour objects, as CreateScriptableObject
        // shows, so they share that class ID.
        if (strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        int classID = Object::StringToClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

bool SendMessageToScripts(GameObject& go, const char* name, MonoObject* argument)
{
    if (!go.IsActive())
        return false;
    bool received = false;
    // The count is read again on each pass, since an invoked method may add or remove components.
    for (int i = 0; i < go.GetComponentCount(); i++)
    {
        if (go.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(go.GetComponentAtIndex(i));
        if (behaviour.GetInstance() == nullptr)
            continue;
        if (MonoMethod* method = behaviour.FindMethod(name))
        {
            behaviour.InvokeMethodOrStartCoroutine(method, argument);
            // Reports that a script has the method, whatever the call itself returned.
            received = true;
        }
    }
    return received;
}

bool SendMessageUpwardsToScripts(GameObject& go, const char* name, MonoObject* argument)
{
    bool received = SendMessageToScripts(go, name, argument);
    Transform* transform = go.QueryTransform();
    // An inactive ancestor receives nothing but does not end the climb. The |= operator evaluates
    // the call every time, so an earlier receiver does not cut the walk short.
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
        received |= SendMessageToScripts(parent->GetGameObject(), name, argument);
    return received;
}

// Visits the object before its children, depth first. An inactive object is skipped on its own;
// its children are still visited and judged by their own active state.
bool BroadcastMessageToScripts(GameObject& go, const char* name, MonoObject* argument)
{
    bool received = SendMessageToScripts(go, name, argument);
    if (Transform* transform = go.QueryTransform())
        for (int i = 0; i < transform->GetChildrenCount(); i++)
            received |= BroadcastMessageToScripts(transform->GetChild(i).GetGameObject(), name, argument);
    return received;
}

bool SendMessageToScripts(GameObject& go, MonoString* name, MonoObject* argument)
{
    // The temporary string lives until the whole call expression ends, so the character pointer
    // stays valid during the send.
    return SendMessageToScripts(go, MonoStringToCpp(name).c_str(), argument);
}

bool SendMessageUpwardsToScripts(GameObject& go, MonoString* name, MonoObject* argument)
{
    return SendMessageUpwardsToScripts(go, MonoStringToCpp(name).c_str(), argument);
}

bool BroadcastMessageToScripts(GameObject& go, MonoString* name, MonoObject* argument)
{
    return BroadcastMessageToScripts(go, MonoStringToCpp(name).c_str(), argument);
}

namespace
{
bool ComponentIsOfManagedClass(Component& component, MonoClass* klass)
{
    if (!component.IsDerivedFrom(ClassID(MonoBehaviour)))
        return false;
    // A script component can lack a managed class, in which case it matches nothing.
    MonoClass* own = static_cast<MonoBehaviour&>(component).GetClass();
    return own && mono_class_is_subclass_of(own, klass, false);
}

bool ComponentMatches(Component& component, int classID, MonoClass* klass)
{
    // A non-null managed class decides alone and the class ID is ignored; without one, the native
    // class hierarchy decides.
    return klass ? ComponentIsOfManagedClass(component, klass) : component.IsDerivedFrom(classID);
}

// The first of the game object's own components that matches, from index `from`; null if none.
Component* NextMatchingComponent(GameObject& go, int classID, MonoClass* klass, int& from)
{
    // The index is left on the match, so the caller must step past it before asking again. With
    // matches at 0 and 2, the calls start from 0, 1 and 3.
    for (; from < go.GetComponentCount(); from++)
    {
        Component& component = go.GetComponentAtIndex(from);
        if (ComponentMatches(component, classID, klass))
            return &component;
    }
    return nullptr;
}

// A loaded class keeps its image, base classes and name until the assemblies go.
struct SearchClassIDTable
{
    Mutex mutex;
    std::unordered_map<MonoClass*, int> found;
};

SearchClassIDTable& SearchClassIDs()
{
    // Allocated once and never deleted, so no destructor runs for it at exit while other code
    // might still search.
    static SearchClassIDTable* table = new SearchClassIDTable();
    return *table;
}

// The class ID to search by for an engine class, or -2 to search by managed class; found once
// per class while the engine's assembly is loaded.
int SearchClassIDForType(MonoClass* klass)
{
    // This answer is not stored, so the class is examined properly once a manager exists.
    if (GetMonoManagerPtr() == nullptr)
        return -2;
    SearchClassIDTable& table = SearchClassIDs();
    Mutex::AutoLock lock(table.mutex);
    auto known = table.found.find(klass);
    if (known != table.found.end())
        return known->second;
    // An engine class whose name has no registered ID is stored as -1, and searches for it find
    // nothing.
    int classID = IsEngineClassOutsideMonoBehaviour(klass) ? Object::StringToClassID(mono_class_get_name(klass)) : -2;
    table.found.emplace(klass, classID);
    return classID;
}

void FindComponents(GameObject& go, MonoClass* klass, std::vector<Component*>& result, bool firstOnly, bool recursive,
                    bool includeInactive)
{
    int classID = SearchClassIDForType(klass);
    // The class ID passed here is only a placeholder, because the matcher goes by the managed
    // class when one is given.
    if (classID == -2)
        GetComponentsImplementation(go, ClassID(MonoBehaviour), klass, result, firstOnly, recursive, includeInactive);
    else if (classID != -1)
        GetComponentsImplementation(go, classID, nullptr, result, firstOnly, recursive, includeInactive);
}
}

void GetComponentsImplementation(GameObject& go, int classID, MonoClass* klass, std::vector<Component*>& result,
                                 bool firstOnly, bool recursive, bool includeInactive)
{
    // An inactive object only loses its own components; with recursion on, its children are still
    // searched.
    if (go.IsActive() || includeInactive)
    {
        for (int i = 0; Component* component = NextMatchingComponent(go, classID, klass, i); i++)
        {
            result.push_back(component);
            if (firstOnly)
                return;
        }
    }
    if (!recursive)
        return;
    if (Transform* transform = go.QueryTransform())
        for (int i = 0; i < transform->GetChildrenCount(); i++)
            GetComponentsImplementation(transform->GetChild(i).GetGameObject(), classID, klass, result, firstOnly,
                                        recursive, includeInactive);
}

// The table is keyed by class address, so it has to be emptied when the assemblies go. Otherwise a
// new class loaded at a reused address would be given the old class's ID.
void ForgetComponentSearchClasses()
{
    SearchClassIDTable& table = SearchClassIDs();
    Mutex::AutoLock lock(table.mutex);
    table.found.clear();
}

// The first match of the game object's own components, active or not, as FindComponents finds it.
MonoObject* GetComponentOfManagedType(GameObject& go, MonoReflectionType* type)
{
    MonoClass* klass = MonoClassFromReflectionType(type);
    if (klass == nullptr)
        return nullptr;
    int classID = SearchClassIDForType(klass);
    if (classID == -1)
        return nullptr;
    int from = 0;
    Component* first = NextMatchingComponent(go, classID, classID == -2 ? klass : nullptr, from);
    return first ? ObjectToManagedWrapper(first) : nullptr;
}

MonoArray* GetComponentsOfManagedType(GameObject& go, MonoReflectionType* type, bool typed, bool recursive,
                                      bool includeInactive)
{
    MonoClass* klass = MonoClassFromReflectionType(type);
    std::vector<Component*> found;
    if (klass)
        FindComponents(go, klass, found, false, recursive, includeInactive);
    MonoManager* manager = GetMonoManagerPtr();
    // For a null type, the typed form returns null, while the untyped form returns an empty
    // Component array as long as the manager knows that class.
    MonoClass* elementClass = typed ? klass : (manager ? manager->GetClassForClassID(ClassID(Component)) : nullptr);
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, found.size());
    // mono_array_setref stores through the collector's write barrier, which a plain element write
    // would bypass.
    for (size_t i = 0; i < found.size(); i++)
        mono_array_setref(array, i, ObjectToManagedWrapper(found[i]));
    return array;
}

MonoObject* GetComponentByName(GameObject& go, const char* name)
{
    int classID = Object::StringToClassID(name);
    // Engine components are tried first. A name that belongs to an engine class other than a
    // component falls through to the script lookup.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return ObjectToManagedWrapper(go.QueryComponentByClassID(classID));
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClassName(name) : nullptr;
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); i++)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (ComponentIsOfManagedClass(component, script->GetClass()))
            return static_cast<MonoBehaviour&>(component).GetInstance();
    }
    return nullptr;
}

void DisableAllBehaviours(GameObject& go)
{
    for (int i = 0; i < go.GetComponentCount(); i++)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (component.IsDerivedFrom(ClassID(Behaviour)))
            static_cast<Behaviour&>(component).SetEnabled(false);
    }
}

void DestroyObjectFromScripting(int instanceID, float delay)
{
    if (!IsGamePlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = FindOrLoadObject(instanceID);
    if (object == nullptr)
        return;
    // Behaviours are switched off at once for an immediate destroy, ahead of the call to
    // DestroyObjectDelayed; with a positive delay they keep running until then.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(ClassID(Behaviour)))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(ClassID(GameObject)))
        {
            GameObject& go = *static_cast<GameObject*>(object);
            DisableAllBehaviours(go);
            if (Transform* transform = go.QueryTransform())
                for (int i = 0; i < transform->GetChildrenCount(); i++)
                    DisableAllBehaviours(transform->GetChild(i).GetGameObject());
        }
    }
    DestroyObjectDelayed(object, delay);
}

// Mode 1 drops persistent objects and inactive game objects and components. Mode 2 adds the
// objects flagged kDontSave, which the other modes leave out. Any other mode keeps everything not
// so flagged, persistent objects included.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode)
{
    MonoClass* klass = MonoClassFromReflectionType(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = ScriptingClassToClassID(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is ")
                    + mono_class_get_name(klass) + ".");
        return nullptr;
    }
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(classID, &ids, true);
    std::vector<MonoObject*> included;
    for (int id : ids)
    {
        Object* object = FindOrLoadObject(id);
        if (object == nullptr)
            continue;
        if (object->GetHideFlags() & kDontSave)
        {
            if (mode != 2)
                continue;
        }
        else if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            if (object->IsDerivedFrom(ClassID(GameObject)) && !static_cast<GameObject*>(object)->IsActive())
                continue;
            if (object->IsDerivedFrom(ClassID(Component)))
            {
                Component* component = static_cast<Component*>(object);
                // ScriptableObjects are stored as MonoBehaviour but are not tested for activity,
                // so mode 1 keeps them.
                bool scriptable = object->GetClassID() == ClassID(MonoBehaviour)
                    && static_cast<MonoBehaviour*>(object)->GetScriptType() == kScriptTypeScriptableObjectDerived;
                if (!scriptable && !component->IsActive())
                    continue;
            }
        }
        MonoObject* wrapper = ObjectToManagedWrapper(object);
        if (wrapper == nullptr)
            continue;
        // The ID search is too broad for scripts: asking for one script class collects every
        // MonoBehaviour, and the wrapper's own class then drops the unrelated ones.
        if ((object->GetClassID() == ClassID(MonoBehaviour) || object->IsDerivedFrom(89))
            && !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, false))
            continue;
        included.push_back(wrapper);
    }
    MonoArray* array = mono_array_new(mono_domain_get(), klass, included.size());
    for (size_t i = 0; i < included.size(); i++)
        mono_array_setref(array, i, included[i]);
    return array;
}

// Returns a script only if it derives from ScriptableObject and has a compiled class; each other
// outcome logs its own error and returns null, so callers need no message of their own.
MonoScript* GetScriptForCreateInstance(MonoClass* klass)
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    const char* name = mono_class_get_name(klass);
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClass(klass) : nullptr;
    if (script == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created because there is no script with that name.", name));
        return nullptr;
    }
    if (script->GetScriptType() == kScriptTypeScriptableObjectDerived)
    {
        if (script->GetClass() == nullptr)
        {
            ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", name));
            return nullptr;
        }
        return script;
    }
    ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name));
    return nullptr;
}

namespace
{
// The script is set before ResetAndAwake, so the behaviour already has its script when it wakes.
// The wrapper is null when creation starts from a type, or the existing managed object when a
// script used new.
MonoObject* CreateScriptableObject(MonoScript* script, MonoObject* wrapper)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScript(PPtr<MonoScript>(script), wrapper);
    ResetAndAwake(*behaviour);
    return behaviour->GetInstance();
}
}

MonoObject* CreateScriptableObjectInstance(MonoReflectionType* type)
{
    MonoScript* script = GetScriptForCreateInstance(MonoClassFromReflectionType(type));
    return script ? CreateScriptableObject(script, nullptr) : nullptr;
}

void CreateScriptableObjectFromManaged(MonoObject* object)
{
    // A native pointer means the object is already connected, so building a second native object
    // for it is avoided.
    if (AsWrapper(object)->cachedPtr != nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    std::string nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // The full name comes first and the bare name last: class Item in namespace Game reads
    // "Game.Item must be ... instead of new Item". An empty namespace drops the dot. After
    // logging, the object is still connected below.
    std::string message = Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                                 nameSpace.c_str(), nameSpace.empty() ? "" : ".", name, name);
    WriteLogEntry(message.c_str(), 0, __FILE__, __LINE__, 512, 0, 0);
    if (MonoScript* script = GetScriptForCreateInstance(klass))
        CreateScriptableObject(script, object);
}

int StringToTagOrRaise(MonoString* name)
{
    std::string text = MonoStringToCpp(name);
    int tag = StringToTag(text);
    if (tag == -1)
    {
        // The text moves to a stack buffer and the string gives up its storage before the raise,
        // so no heap memory depends on a destructor that a managed exception may skip. A name
        // longer than the buffer is cut short.
        char buffer[kExceptionMessageBufferSize];
        snprintf(buffer, sizeof(buffer), "%s", text.c_str());
        text.clear();
        text.shrink_to_fit();
        RaiseOrvexException("Tag: %s is not defined!", buffer);
    }
    return tag;
}

// Both reset steps come before AwakeFromLoad, so the component wakes with its defaults in place.
void ResetAndAwake(Component& component)
{
    component.Reset();
    component.ResetAfterAttach();
    component.AwakeFromLoad(4);
}
