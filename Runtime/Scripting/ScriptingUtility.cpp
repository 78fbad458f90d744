#include "Runtime/Scripting/ScriptingUtility.h"

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
Object* FindOrLoadObject(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object ? object : LoadObjectByInstanceID(instanceID);
}
}

MonoObject* ConnectScriptingWrapperToObject(MonoObject* wrapper, Object* object)
{
    LockObjectCreation();
    MonoObject* cached = object->GetCachedScriptingObject();
    if (cached == nullptr)
    {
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
    if (object->GetClassID() == ClassID(MonoBehaviour))
        return nullptr;
    MonoObject* wrapper = InstantiateScriptingWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    return ConnectScriptingWrapperToObject(wrapper, object);
}

MonoObject* InstanceIDToManagedWrapper(int instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    if (!threaded)
        return ObjectToManagedWrapper(FindOrLoadObject(instanceID));

    LockObjectCreation();
    if (Object* object = Object::IDToPointerLocked(instanceID))
    {
        MonoObject* wrapper = ObjectToManagedWrapper(object);
        UnlockObjectCreation();
        return wrapper;
    }
    UnlockObjectCreation();
    PersistentManager* manager = GetPersistentManagerPtr();
    return ObjectToManagedWrapper(manager ? manager->ReadObjectThreaded(instanceID) : nullptr);
}

void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper)
{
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
    if (void* cached = AsWrapper(wrapper)->cachedPtr)
        return static_cast<Object*>(cached);
    int instanceID = AsWrapper(wrapper)->instanceID;
    return instanceID == 0 ? nullptr : FindOrLoadObject(instanceID);
}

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
    uintptr_t& slot = *static_cast<uintptr_t*>(record);
    uint32_t handle = static_cast<uint32_t>(slot);
    if (handle != 0)
    {
        if (MonoObject* live = mono_gchandle_get_target(handle))
            return live;
        mono_gchandle_free(handle);
    }
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    slot = mono_gchandle_new(wrapper, true);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + sizeof(MonoObject)) = record;
    return wrapper;
}

int ScriptingClassToClassID(MonoClass* klass)
{
    for (; klass; klass = mono_class_get_parent(klass))
    {
        if (strcmp(mono_class_get_namespace(klass), "OrvexEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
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
            received = true;
        }
    }
    return received;
}

bool SendMessageUpwardsToScripts(GameObject& go, const char* name, MonoObject* argument)
{
    bool received = SendMessageToScripts(go, name, argument);
    Transform* transform = go.QueryTransform();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
        received |= SendMessageToScripts(parent->GetGameObject(), name, argument);
    return received;
}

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
