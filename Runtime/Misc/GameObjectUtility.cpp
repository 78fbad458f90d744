/*
 * Adds components to game objects, takes them away again, destroys single objects and whole
 * hierarchies, and finds or messages active game objects. Adding by name resolves to a class id or
 * a script, then passes through one chain of checks before the component is produced, attached and
 * awakened. Destruction runs callbacks first and frees memory afterwards; since callbacks may
 * destroy objects themselves, code here keeps instance ids and looks the objects up again.
 * Questions about script components go to one shared bridge, which must be installed before
 * scripts can be added.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include <cstdarg>
#include <set>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/GameObjectUtility";
const unsigned kMainCameraTag = 5;
const int kGeneratedPrefabHideFlag = 8;
// Passed to AwakeFromLoad for objects newly created here; ResetAndAwakeObject passes 0 instead.
const int kCreatedAwakeMode = 4;

// Not owned here and null until installed, so code that uses it tests it first.
ScriptComponentBridge* g_ScriptBridge = nullptr;

// Gives a null component back so that a caller can store the reason and leave in one statement.
// The reason is dropped when the caller passed no string.
Component* Refuse(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return nullptr;
}

bool IsScriptComponent(const Component& component)
{
    return component.GetClassID() == ClassID(MonoBehaviour);
}

bool HasComponentDerivedFrom(const GameObject& go, int classID)
{
    return go.QueryComponentByClassID(classID) != nullptr;
}

// Recursive through AddComponent: a required class brings in its own requirements before it is
// attached. Stops at the first failure, logs it here, and leaves in place what was already added.
bool AddRequiredComponents(GameObject& go, int classID)
{
    const ClassIDList required = GetRequiredComponentClasses(classID);
    for (int requiredID : required)
    {
        // A component that is already there meets the requirement, which also keeps a second one
        // from being added.
        if (HasComponentDerivedFrom(go, requiredID))
            continue;
        std::string error;
        if (!CheckRequiredComponent(go, requiredID, &error) || AddComponent(go, requiredID, nullptr, &error) == nullptr)
        {
            LogGameObjectUtilityError(error, 176);
            return false;
        }
    }
    return true;
}

// Expects the checks of AddComponent to have passed. The order matters: the component is attached,
// then given its script, and only then awakened, so that AwakeFromLoad finds both its game object
// and its script.
Component* ProduceAndAttach(GameObject& go, int classID, MonoScript* script, std::string* error)
{
    Object* produced = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    Component* component = dynamic_cast<Component*>(produced);
    if (component == nullptr)
    {
        // Something was produced but it is no Component; nobody else holds it, so it is destroyed
        // here.
        if (produced)
            DestroyOneObject(produced);
        return Refuse(error, Format("Can't add component because the component '%s' can't be produced.",
                                    Object::ClassIDToString(classID).c_str()));
    }
    component->Reset();
    go.AddComponentInternal(component);
    if (classID == ClassID(MonoBehaviour) && g_ScriptBridge)
        g_ScriptBridge->SetScript(*component, script);
    // Reset runs a second time because the first ran before the component had a game object or a
    // script.
    component->Reset();
    component->ResetAfterAttach();
    component->AwakeFromLoad(kCreatedAwakeMode);
    return component;
}

// Prefers the script's name, as in "Door (Script)", and falls back to the class name when there is
// no bridge or the script has no name.
std::string DisplayName(Component& component)
{
    if (IsScriptComponent(component) && g_ScriptBridge)
    {
        std::string scriptName = g_ScriptBridge->GetScriptName(component);
        if (!scriptName.empty())
            return scriptName + " (Script)";
    }
    return component.GetClassName();
}
}

void LogGameObjectUtilityError(const std::string& message, int line, int instanceID)
{
    WriteLogEntry(message.c_str(), 0, kSourceFile, line, kError, instanceID, 0);
}

void SetScriptComponentBridge(ScriptComponentBridge* bridge)
{
    g_ScriptBridge = bridge;
}

ScriptComponentBridge* GetScriptComponentBridge()
{
    return g_ScriptBridge;
}

// Returns null on refusal. The checks before the required components leave the game object as it
// was; from that step on, required components may have been added even if a later check refuses.
Component* AddComponent(GameObject& go, int classID, MonoScript* script, std::string* error)
{
    const std::string className = Object::ClassIDToString(classID);
    if (!Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return Refuse(error, Format("Can't add component because '%s' is not derived from Component.", className.c_str()));

    // A second component is refused only for classes that do not allow several; for the others the
    // search result does not matter.
    if (HasComponentDerivedFrom(go, classID) && !AllowsMultipleInstances(classID))
        return Refuse(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                                    className.c_str(), go.GetName()));

    if (go.IsPersistent() && (go.GetHideFlags() & kGeneratedPrefabHideFlag))
        return Refuse(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                                    className.c_str(), go.GetName()));

    // The reason was logged by the helper, so error keeps the value the caller passed in.
    if (!AddRequiredComponents(go, classID))
        return nullptr;

    // All script components share one class id, so the script itself must say which behaviour is
    // meant. The bridge is asked for its refusal before the script's own requirements are added.
    if (classID == ClassID(MonoBehaviour))
    {
        if (script == nullptr || g_ScriptBridge == nullptr)
            return Refuse(error, "Can't add script behaviour because the script couldn't be found.");
        std::string scriptError = g_ScriptBridge->CheckScriptCanBeAdded(*script);
        if (!scriptError.empty())
            return Refuse(error, scriptError);
        g_ScriptBridge->AddScriptRequirements(go, *script);
    }

    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti == nullptr || rtti->isAbstract)
        return Refuse(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                    className.c_str(), className.c_str()));

    return ProduceAndAttach(go, classID, script, error);
}

// Engine classes win over scripts: a script is looked up only if the name is no engine class
// derived from Component. A null name is treated as an empty one.
Component* AddComponent(GameObject& go, const char* className, std::string* error)
{
    std::string name = className ? className : "";
    static const std::string kNamespace = "OrvexEngine.";
    // Strips the namespace, so a qualified "Camera" and a plain one find the same class. A name
    // shorter than the prefix just compares unequal.
    if (name.compare(0, kNamespace.size(), kNamespace) == 0)
        name = name.substr(kNamespace.size());

    int classID = Object::StringToClassID(name.c_str());
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return AddComponent(go, classID, nullptr, error);

    MonoScript* script = g_ScriptBridge ? g_ScriptBridge->FindScriptByClassName(name) : nullptr;
    if (script)
        return AddComponent(go, ClassID(MonoBehaviour), script, error);

    // An id of -1 means the name is unknown; another id means an engine class that is no
    // component, which gets its own message.
    if (classID == -1)
        return Refuse(error, Format("Can't add component because class '%s' doesn't exist!", name.c_str()));
    return Refuse(error, Format("Can't add component because '%s' is not derived from Component.", name.c_str()));
}

// A failure is logged and the remaining names are still tried. The first name reports a different
// line number from those after it.
void AddComponentsList(GameObject& go, const std::vector<const char*>& names)
{
    for (size_t i = 0; i < names.size(); i++)
    {
        std::string error;
        if (AddComponent(go, names[i], &error) == nullptr)
            LogGameObjectUtilityError(error, i == 0 ? 375 : 383);
    }
}

// The caller must end the arguments with a null pointer of type const char*, since the loop has no
// other way to know where they stop. A null firstName adds nothing.
void AddComponents(GameObject& go, const char* firstName, ...)
{
    std::vector<const char*> names;
    va_list args;
    va_start(args, firstName);
    for (const char* name = firstName; name != nullptr; name = va_arg(args, const char*))
        names.push_back(name);
    va_end(args);
    AddComponentsList(go, names);
}

// The object is named before it is awakened and is already active when its components are added,
// so they are attached to an active game object. A component that fails is logged and the object
// is returned without it.
GameObject& CreateGameObject(const std::string& name, const std::vector<const char*>& components)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name.c_str());
    go->AwakeFromLoad(kCreatedAwakeMode);
    go->Activate();
    AddComponentsList(*go, components);
    return *go;
}

GameObject& CreateGameObjectWithComponents(const std::string& name, const char* firstComponent, ...)
{
    std::vector<const char*> names;
    va_list args;
    va_start(args, firstComponent);
    for (const char* component = firstComponent; component != nullptr; component = va_arg(args, const char*))
        names.push_back(component);
    va_end(args);
    return CreateGameObject(name, names);
}

// True when the class can be produced directly. For an abstract or unknown class it returns false
// and names the derived classes to choose from; the game object serves only for its name in the
// message.
bool CheckRequiredComponent(GameObject& go, int requiredClassID, std::string* error)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(requiredClassID);
    if (rtti && !rtti->isAbstract)
        return true;

    std::vector<int> derived;
    Object::FindAllDerivedClasses(requiredClassID, derived, true);
    std::string list;
    for (size_t i = 0; i < derived.size(); i++)
    {
        // Two derived classes A and B give the text 'A' or 'B', each in its own quotes.
        if (i > 0)
            list += " or ";
        list += "'" + Object::ClassIDToString(derived[i]) + "'";
    }
    if (error)
        *error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                        list.c_str(), go.GetName());
    return false;
}

// Refuses a Transform outright, and another component while something on the same game object
// requires it and no second one of its kind would remain. On success error is cleared; for a
// component that is not attached to a game object it is left untouched.
bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) == -1)
        return false;
    if (component.GetClassID() == ClassID(Transform))
    {
        Refuse(error, "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }

    const bool isScript = IsScriptComponent(component);
    std::string dependants;
    // Counts the component itself too, as the loop passes over it. With two of a kind the count is
    // 2 and one may go; with one it is 1 and a dependant blocks the removal.
    int sameKind = 0;
    for (int i = 0; i < go->GetComponentCount(); i++)
    {
        Component* other = go->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        std::string dependant;
        // Requirements come from two sources: the class table for engine classes, and the bridge
        // for attributes on scripts. A script is not asked about itself, so it cannot block its
        // own removal.
        if (ClassIDListContains(GetRequiredComponentClasses(other->GetClassID()), component.GetClassID()))
            dependant = other->GetClassName();
        else if (IsScriptComponent(*other) && g_ScriptBridge && other != &component
                 && g_ScriptBridge->ScriptRequiresComponent(*other, component))
            dependant = g_ScriptBridge->GetScriptName(*other) + " (Script)";
        if (!dependant.empty())
            dependants += (dependants.empty() ? "" : ", ") + dependant;

        // Scripts all have the same class id, so their script classes are compared instead;
        // otherwise any other script would pass for a replacement.
        if (isScript)
            sameKind += IsScriptComponent(*other) && g_ScriptBridge && g_ScriptBridge->HasSameScriptClass(*other, component);
        else
            sameKind += other->GetClassID() == component.GetClassID();
    }

    if (dependants.empty() || sameKind > 1)
    {
        if (error)
            error->clear();
        return true;
    }
    Refuse(error, Format("Can't remove %s because %s depends on it", DisplayName(component).c_str(), dependants.c_str()));
    return false;
}

namespace
{
// Runs the callbacks, unlinks the component from its game object and then destroys it. With
// forceDestroy the whole of CanRemoveComponent is skipped, the Transform refusal included.
void DestroyComponent(Component& component, bool forceDestroy)
{
    if (IsScriptComponent(component) && g_ScriptBridge && g_ScriptBridge->IsBeingDestroyed(component))
    {
        LogGameObjectUtilityError("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 955);
        return;
    }
    GameObject* go = component.GetGameObjectPtr();
    // Without a game object there is nothing to deactivate, unlink or check for dependants.
    if (go == nullptr)
    {
        component.WillDestroyComponent();
        DestroyOneObject(&component);
        return;
    }
    if (go->IsDestroying())
    {
        LogGameObjectUtilityError("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 965);
        return;
    }
    std::string error;
    if (!forceDestroy && !CanRemoveComponent(component, &error))
    {
        LogGameObjectUtilityError(error, 972, component.GetInstanceID());
        return;
    }

    // The callbacks may destroy the component themselves.
    const int instanceID = component.GetInstanceID();
    if (go->IsActive())
    {
        component.Deactivate(kComponentDestroyDeactivate);
        // The id is looked up before the reference is used again: if it no longer leads to this
        // component, a callback has destroyed it and the work is done.
        if (Object::IDToPointer(instanceID) != &component)
            return;
    }
    component.WillDestroyComponent();
    if (Object::IDToPointer(instanceID) != &component)
        return;

    // Both the game object and the index are fetched anew, because callbacks may have added,
    // removed or moved components.
    go = component.GetGameObjectPtr();
    int index = go ? go->GetComponentIndex(&component) : -1;
    if (index == -1)
        LogGameObjectUtilityError("Component Removing internal failure", 1010);
    else
        go->RemoveComponentAtIndex(index);
    // Comes after the removal so that the game object's list does not keep a pointer to freed
    // memory. It also runs when the index was not found.
    DestroyOneObject(&component);
}

// Notifies the parent before its children and frees nothing itself. The child count is read again
// on each turn, since the notifications may change it.
void PrepareHierarchyForDestruction(GameObject& go)
{
    go.WillDestroyGameObject();
    if (Transform* transform = go.QueryTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); i++)
        {
            if (Transform* child = transform->GetChildPtr(i))
            {
                if (GameObject* childGO = child->GetGameObjectPtr())
                    PrepareHierarchyForDestruction(*childGO);
            }
        }
    }
}

// The ids of a game object's children or components, on the stack for the usual few: each
// object is looked up again by id, as destroying one may run code that destroys others.
class InstanceIDList
{
public:
    void Add(int id)
    {
        // The first 16 ids go inline and the 17th starts the vector. m_Count covers just the
        // inline ones and stays at 16, so it is not the total.
        if (m_Count < kInline)
            m_Inline[m_Count++] = id;
        else
            m_More.push_back(id);
    }
    template<class Visit>
    void ForEach(Visit visit) const
    {
        for (size_t i = 0; i < m_Count; i++)
            visit(m_Inline[i]);
        for (int id : m_More)
            visit(id);
    }

private:
    static const size_t kInline = 16;
    int m_Inline[kInline];
    size_t m_Count = 0;
    std::vector<int> m_More;
};

// Works from the leaves up: child hierarchies, then this object's components, then the object
// itself. It expects PrepareHierarchyForDestruction to have run, as it sends no notifications of
// its own.
void DeleteHierarchy(GameObject& go)
{
    InstanceIDList childIDs;
    if (Transform* transform = go.QueryTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); i++)
        {
            Transform* child = transform->GetChildPtr(i);
            if (child && child->GetGameObjectPtr())
                childIDs.Add(child->GetGameObjectPtr()->GetInstanceID());
        }
    }
    // Runs after all child ids are collected, because deleting a child may change the list being
    // read. An id that no longer leads to a game object is skipped.
    childIDs.ForEach([](int id) {
        if (GameObject* child = ObjectCast<GameObject>(Object::IDToPointer(id)))
            DeleteHierarchy(*child);
    });

    InstanceIDList componentIDs;
    for (int i = 0; i < go.GetComponentCount(); i++)
    {
        if (Component* component = go.GetComponentPtrAtIndex(i))
            componentIDs.Add(component->GetInstanceID());
    }
    // Components are destroyed directly, without the dependency checks, since the whole object
    // goes.
    componentIDs.ForEach([](int id) {
        if (Object* component = Object::IDToPointer(id))
            DestroyOneObject(component);
    });
    DestroyOneObject(&go);
}
}

void DestroyGameObjectHierarchy(GameObject& go)
{
    const int instanceID = go.GetInstanceID();
    PrepareHierarchyForDestruction(go);
    // The notifications may have destroyed the root, so the reference is not used again until its
    // id has been looked up.
    GameObject* root = ObjectCast<GameObject>(Object::IDToPointer(instanceID));
    if (root == nullptr)
        return;
    // Unlinks the root so that a surviving parent does not keep a child that is about to be freed.
    if (Transform* transform = root->QueryTransform())
        transform->RemoveFromParent();
    DeleteHierarchy(*root);
}

// The entry point that sorts by kind: components and game objects have their own paths, asset
// bundles are refused, and other objects are destroyed at once. forceDestroy matters only for
// components.
void DestroyObjectWithComponents(Object* object, bool forceDestroy)
{
    // Tested before the null check, so a null object is also reported here, with instance id 0.
    if (GetDisableImmediateDestruction())
    {
        LogGameObjectUtilityError("Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead.",
                 940, object ? object->GetInstanceID() : 0);
        return;
    }
    if (object == nullptr)
        return;

    if (Component* component = ObjectCast<Component>(object))
    {
        DestroyComponent(*component, forceDestroy);
        return;
    }
    if (GameObject* go = ObjectCast<GameObject>(object))
    {
        if (go->IsDestroying())
            LogGameObjectUtilityError("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 1029);
        else
            DestroyGameObjectHierarchy(*go);
        return;
    }
    if (object->GetClassID() == ClassID(AssetBundle))
    {
        LogGameObjectUtilityError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.",
                 1041, object->GetInstanceID());
        return;
    }
    DestroyOneObject(object);
}

// Returns the first match in the list of active tagged objects, so inactive ones are not found;
// null when there is none.
GameObject* FindGameObjectWithTag(unsigned tag)
{
    GameObject::ActiveList& tagged = GameObject::GetActiveTaggedGameObjects();
    for (GameObject::ActiveList::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        GameObject& go = **it;
        if (go.GetTag() == tag)
            return &go;
    }
    return nullptr;
}

// Appends to result without clearing it, so earlier contents stay.
void FindGameObjectsWithTag(unsigned tag, std::vector<GameObject*>& result)
{
    GameObject::ActiveList& tagged = GameObject::GetActiveTaggedGameObjects();
    for (GameObject::ActiveList::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        GameObject& go = **it;
        if (go.GetTag() == tag)
            result.push_back(&go);
    }
}

Component* FindMainCamera()
{
    GameObject::ActiveList& tagged = GameObject::GetActiveTaggedGameObjects();
    for (GameObject::ActiveList::iterator it = tagged.begin(); it != tagged.end(); ++it)
    {
        GameObject& go = **it;
        if (go.GetTag() != kMainCameraTag)
            continue;
        // The cast relies on Camera being a Behaviour. A tagged object with no camera, or with a
        // disabled one, is passed over and the search goes on.
        Behaviour* camera = static_cast<Behaviour*>(go.QueryComponentByClassID(ClassID(Camera)));
        if (camera && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

// Takes the ids of all active game objects first and sends afterwards, so objects created by a
// message handler do not get this message. The set makes the sending order ascending by id.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    std::set<int> ids;
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            ids.insert(object->GetInstanceID());
    }
    for (int id : ids)
    {
        // An earlier receiver may have destroyed or deactivated this one, so it is looked up and
        // tested again just before sending.
        GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
        if (go && go->IsActive())
            go->SendMessageAny(message, data);
    }
}

// Gives the name followed by the type in brackets. A script shows its own qualified class name,
// which leaves the brackets empty when there is no bridge or no script.
std::string ObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    Component* component = dynamic_cast<Component*>(object);
    if (component && IsScriptComponent(*component))
        type = g_ScriptBridge ? g_ScriptBridge->GetScriptFullClassName(*component) : std::string();
    else
        type = "OrvexEngine." + object->GetClassName();
    return Format("%s (%s)", object->GetName(), type.c_str());
}

// Repeats the last steps of adding a component on an existing object, in the same order; null is
// ignored.
void ResetAndAwakeObject(Object* object)
{
    if (object == nullptr)
        return;
    object->Reset();
    object->ResetAfterAttach();
    object->AwakeFromLoad(0);
}
