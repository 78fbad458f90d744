/*
 * Implements game objects and the components attached to them. A game object keeps a list of class
 * ID and reference pairs: queries and message sends go by the stored ID and then resolve the
 * reference. Activation sets the active flag, wakes the components and links the game object into
 * the tagged or untagged active list. Message sends tolerate handlers that change the component
 * list or destroy the game object. After loading, CheckConsistency on both classes repairs links
 * that do not agree. Each edit of the component list is followed by ComponentListChanged, on which
 * the cached transform receivers depend.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <unordered_set>

#include "Runtime/BaseClasses/DeferredObjectErrors.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The awake mode for a component that wakes on an active game object; one added to an inactive
// game object gets 0.
const int kActivateAwakeMode = 8;
}

// ---------------------------------------------------------------- Component

Component::Component(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Component::~Component()
{
    // The derived parts of the component are already destroyed here, so observers can rely on no
    // more than the Component base of the sender. DeferredObjectErrors uses this notification to
    // forget its record.
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->PostNotification(kOnDestroyedComponent, this);
}

void Component::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
}

int Component::GetGameObjectInstanceID() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->GetInstanceID() : 0;
}

bool Component::IsActive() const
{
    // A component without a game object counts as inactive.
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessageAny(message, data);
}

const char* Component::GetName() const
{
    GameObject* go = GetGameObjectPtr();
    // A component has no name of its own: it shows its game object's, or its class name when it is
    // detached.
    return go ? go->GetName() : GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SetName(name);
}

void Component::ClearHideFlagsAndLinks()
{
    Super::ClearHideFlagsAndLinks();
    // Drops the pointer on this side only; the game object's list is not edited here.
    m_GameObject = nullptr;
}

Transform* Component::QueryTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->QueryTransform() : nullptr;
}

Transform& Component::GetTransform() const
{
    // Needs an attached game object that has a Transform; callers that are not sure of this use
    // QueryTransform and test for null.
    return *QueryTransform();
}

// Checks the link from the component's side: a game object it names must also list it. A missing
// entry is added, except for a second Transform, which is detached instead.
// GameObject::CheckConsistency does the same work from the list's side.
void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr)
    {
        if (go->GetComponentIndex(this) != -1)
            return;
        // A second Transform would make the game object its own child.
        if (IsDerivedFrom(ClassID(Transform)) && go->QueryComponentByClassID(ClassID(Transform)) != nullptr)
        {
            ErrorStringObject("CheckConsistency: GameObject has a Transform already; the unlisted Transform that names it is left without a game object.",
                              go);
            SetGameObjectInternal(nullptr);
            return;
        }
        ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.",
                                 GetClassName().c_str()),
                          go);
        // The component already names this game object, so only the list entry is missing;
        // AddComponentInternal would also wake it and send the added message.
        go->ListLoadedComponent(this);
        return;
    }
    // A Behaviour may exist without a game object, so only other components get an error, kept
    // until they are destroyed.
    if (!IsDerivedFrom(ClassID(Behaviour)))
        DeferredObjectErrors::Get().Add(GetInstanceID(), "GameObject pointer is invalid");
}

IMPLEMENT_CLASS(Component)

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A clone's data leaves the link out, so the copy does not name the original's game object.
    if (transfer.GetFlags() & kIsCloningObject)
        return;
    transfer.Transfer(m_GameObject, "m_GameObject", kHideInEditorMask | kStrongPPtrMask | kHierarchyLinkMask);
}

IMPLEMENT_OBJECT_SERIALIZE(Component)

// --------------------------------------------------------------- GameObject

IMPLEMENT_CLASS(GameObject)

GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_SupportedMessages(0), m_Layer(0), m_Tag(0), m_IsActive(false), m_IsDestroying(false),
      m_ActiveGONode(this)
{
}

GameObject::~GameObject()
{
    // The list node is a member, so it must be unlinked before its memory goes, or the active list
    // would run through freed memory.
    m_ActiveGONode.RemoveFromList();
}

GameObject::ActiveList& GameObject::GetActiveTaggedGameObjects()
{
    // Never deleted, so a game object destroyed during static destruction can still unlink itself
    // from a live list.
    static ActiveList* list = new ActiveList();
    return *list;
}

GameObject::ActiveList& GameObject::GetActiveUntaggedGameObjects()
{
    static ActiveList* list = new ActiveList();
    return *list;
}

std::pair<GameObject::ActiveList*, GameObject::ActiveList*> GameObject::GetActiveGameObjectLists()
{
    return std::make_pair(&GetActiveTaggedGameObjects(), &GetActiveUntaggedGameObjects());
}

void GameObject::Reset()
{
    // Name, components and active flag keep their values; only the layer and tag return to 0.
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name = name ? name : "";
}

void GameObject::ClearHideFlagsAndLinks()
{
    Super::ClearHideFlagsAndLinks();
    m_Component.clear();
    ComponentListChanged();
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        if (Component* component = m_Component[i].second.Resolve())
            component->SetHideFlags(flags);
    }
}

Component* GameObject::GetComponentPtrAtIndex(int index) const
{
    // The index is not checked: it must be from 0 to the component count minus one.
    return m_Component[index].second.Resolve();
}

Component& GameObject::GetComponentAtIndex(int index) const
{
    return *GetComponentPtrAtIndex(index);
}

// Compares the stored class ID, so only the matching entry is resolved. The first match decides:
// if it does not resolve the result is null, and later entries are not tried.
Component* GameObject::QueryComponentExactClassID(int classID) const
{
    for (ComponentPair& pair : m_Component)
    {
        if (pair.first == classID)
            return pair.second.Resolve();
    }
    return nullptr;
}

Component* GameObject::QueryComponentByClassID(int classID) const
{
    for (ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.first, classID))
            return pair.second.Resolve();
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    // Counts entries by their stored class ID without resolving them, so one whose component
    // cannot be loaded counts too.
    int count = 0;
    for (ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.first, classID))
            count++;
    }
    return count;
}

Transform* GameObject::QueryTransform() const
{
    return static_cast<Transform*>(QueryComponentExactClassID(ClassID(Transform)));
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        if (m_Component[i].second.Resolve() == component)
            return static_cast<int>(i);
    }
    return -1;
}

// Attaches a component and wakes it. The entry and the back pointer are set before AwakeFromLoad,
// so code that runs while the component wakes can find it on the game object and reach the game
// object from it. The added message goes out after that, when the component is ready.
void GameObject::AddComponentInternal(Component* component)
{
    m_Component.push_back(ComponentPair(component->GetClassID(), ImmediateRef<Component>(component)));
    ComponentListChanged();
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    component->AwakeFromLoad(m_IsActive ? kActivateAwakeMode : 0);
    MessageData data = MessageData::FromObject(component, ClassID(Component));
    SendMessageAny(kOnDidAddComponent, data);
    SetSupportedMessagesDirty();
}

// Lists a component that already names this game object. It is neither woken nor announced, and
// its back pointer is left as it is.
void GameObject::ListLoadedComponent(Component* component)
{
    m_Component.push_back(ComponentPair(component->GetClassID(), ImmediateRef<Component>(component)));
    ComponentListChanged();
    component->SetHideFlags(GetHideFlags());
    SetSupportedMessagesDirty();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    // Resolved before the erase, since the entry is gone afterwards. The component is detached,
    // not destroyed; that is left to the caller.
    Component* component = m_Component[index].second.Resolve();
    m_Component.erase(m_Component.begin() + index);
    ComponentListChanged();
    if (component)
        component->SetGameObjectInternal(nullptr);
    SetSupportedMessagesDirty();
}

void GameObject::Activate()
{
    if (m_IsActive)
        return;
    if (IsPersistent())
    {
        ErrorString(Format("GameObjects stored in assets can not be made active! (%s)", GetName()));
        return;
    }
    // Set before the components wake, so that IsActive() is already true for them.
    m_IsActive = true;
    // Components may add or remove components while they wake: re-read the count.
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        Component* component = m_Component[i].second.Resolve();
        if (component == nullptr)
            continue;
        component->SetGameObjectInternal(this);
        component->AwakeFromLoad(kActivateAwakeMode);
    }
    // Comes last and tests the flag again: if a waking component has deactivated the game object,
    // it stays off the active lists.
    UpdateActiveListMembership();
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!m_IsActive)
        return;
    // Cleared first, so that components see an inactive game object while they deactivate, and a
    // nested Deactivate returns at once.
    m_IsActive = false;
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        if (Component* component = m_Component[i].second.Resolve())
            component->Deactivate(operation);
    }
    m_ActiveGONode.RemoveFromList();
}

// Sets only the flags, children before parent, and wakes nothing. The components are dealt with by
// CompleteActivationRecursively.
void GameObject::SetActiveFlagRecursively(bool state)
{
    if (Transform* transform = QueryTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); i++)
        {
            Transform* child = transform->GetChildPtr(i);
            if (GameObject* go = child ? child->GetGameObjectPtr() : nullptr)
                go->SetActiveFlagRecursively(state);
        }
    }
    m_IsActive = state;
}

// Second half of SetActiveRecursively: wakes or deactivates the components of the whole subtree,
// children before parent, then updates the active lists. It goes by the state passed in and
// expects the flags to be set already, since UpdateActiveListMembership reads m_IsActive.
void GameObject::CompleteActivationRecursively(bool state)
{
    if (Transform* transform = QueryTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); i++)
        {
            Transform* child = transform->GetChildPtr(i);
            if (GameObject* go = child ? child->GetGameObjectPtr() : nullptr)
                go->CompleteActivationRecursively(state);
        }
    }
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        Component* component = m_Component[i].second.Resolve();
        if (component == nullptr)
            continue;
        if (state)
        {
            component->SetGameObjectInternal(this);
            component->AwakeFromLoad(kActivateAwakeMode);
        }
        else
            component->Deactivate(kNormalDeactivate);
    }
    if (state)
        UpdateActiveListMembership();
    else
        m_ActiveGONode.RemoveFromList();
}

void GameObject::SetActiveRecursively(bool state)
{
    // All flags in the subtree change before any component is called, so a component that wakes
    // sees the final state of its parents and children instead of a half-switched tree.
    SetActiveFlagRecursively(state);
    CompleteActivationRecursively(state);
}

void GameObject::UpdateActiveListMembership()
{
    // Unlinking first makes this work for a change of tag too: when the tag goes from 0 to 5, the
    // node leaves the untagged list and joins the end of the tagged one.
    m_ActiveGONode.RemoveFromList();
    if (!m_IsActive)
        return;
    if (m_Tag != 0)
        GetActiveTaggedGameObjects().push_back(m_ActiveGONode);
    else
        GetActiveUntaggedGameObjects().push_back(m_ActiveGONode);
}

void GameObject::SetLayer(unsigned layer)
{
    // The layer is unsigned, so a negative argument wraps to a large number and is refused here as
    // well.
    if (layer >= 32)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(unsigned short tag)
{
    m_Tag = tag;
    // The choice of active list depends on whether the tag is 0, so the game object may have to
    // move. Components hear of the new tag through the same message as for a layer.
    UpdateActiveListMembership();
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

// One send's row and what it knows of this game object's survival.
struct GameObject::MessageSend
{
    // Lives on the sender's stack, so it stays readable after a handler has destroyed the game
    // object. The row is looked up once for the whole send.
    MessageSend(const MessageHandler& handler, int message, const GameObject& go)
        : row(handler.RowOf(message)), messageID(message), selfID(go.GetInstanceID()),
          generation(Object::GetIDMapGeneration()), erasures(Object::GetIDMapErasureCount()),
          registered(go.m_FoundRegisteredInGeneration == generation + 1)
    {
    }

    const MessageHandler::MessageRow row;
    const int messageID;
    const int selfID;
    const uint32_t generation;
    uint32_t erasures;
    bool registered;
};

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    MessageSend send(GetMessageHandler(), message.messageID, *this);
    SendFromIndex(send, 0, data);
}

// Delivers to the entries from first onward. The size and the entry are read again on each pass
// because a handler may add or remove components. The class test comes before Resolve, so
// components that do not handle the message are not resolved.
void GameObject::SendFromIndex(MessageSend& send, size_t first, MessageData& data)
{
    for (size_t i = first; i < m_Component.size(); i++)
    {
        int classID = m_Component[i].first;
        if (!send.row.Has(classID))
            continue;
        if (Component* component = m_Component[i].second.Resolve())
        {
            // Must return without touching a member, the loop condition included, because the game
            // object may be gone.
            if (!DeliverTo(send, component, classID, data))
                return;
        }
    }
}

// False when the handler destroyed this game object, of which nothing may be read then.
bool GameObject::DeliverTo(MessageSend& send, Component* component, int classID, MessageData& data)
{
    send.row.Deliver(component, classID, send.messageID, data);
    // A game object found registered can only have gone if some object left the map since.
    const uint32_t now = Object::GetIDMapErasureCount();
    // The quick way out: no object has left the map and the map's generation is unchanged, so no
    // lookup is needed.
    if (send.registered && now == send.erasures && Object::GetIDMapGeneration() == send.generation)
        return true;
    // Compares only the pointer value and reads the ID from the send, so nothing is read through a
    // game object that may be freed.
    if (Object::IDToPointer(send.selfID) != this)
        return false;
    send.registered = true;
    // Takes the new count as the baseline, so one erasure costs one lookup and not one for each
    // later delivery. The send's generation is fixed, however: once that has changed, each later
    // delivery looks the ID up.
    send.erasures = now;
    m_FoundRegisteredInGeneration = Object::GetIDMapGeneration() + 1;
    return true;
}

// The listed components are those SendFromIndex could deliver to, whichever of their classes are
// switched on: it tests that at each send.
void GameObject::SendTransformChangedMessage(MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    MessageSend send(handler, kOnTransformChanged.messageID, *this);
    // The cached receivers are good for one state of the component list and one state of the
    // handler table; a change in either rebuilds them.
    if (m_TransformChangeReceiversStamp != m_ComponentListStamp
        || m_TransformChangeHandlerGeneration != handler.GetMayHandleGeneration())
        ListTransformChangeReceivers(handler);
    // A negative count means there were too many receivers to cache, so the whole component list
    // is walked.
    if (m_TransformChangeReceiverCount < 0)
    {
        SendFromIndex(send, 0, data);
        return;
    }
    const uint32_t stamp = m_ComponentListStamp;
    for (int k = 0; k < m_TransformChangeReceiverCount; k++)
    {
        // Copied, because a handler may cause the cached array to be rebuilt while this send still
        // needs the entry.
        const TransformChangeReceiver receiver = m_TransformChangeReceivers[k];
        if (!send.row.Has(receiver.classID))
            continue;
        if (!DeliverTo(send, receiver.component, receiver.classID, data))
            return;
        // A handler changed the list: the rest of the send reads it as SendMessageAny would.
        if (m_ComponentListStamp != stamp)
        {
            // Continues after the entry just served: a receiver at index 2 resumes at 3. The
            // remaining cached pointers may be stale, so they are not used.
            SendFromIndex(send, static_cast<size_t>(receiver.index) + 1, data);
            return;
        }
    }
}

// Caches component pointers with their class and list index, leaving out entries that do not
// resolve.
void GameObject::ListTransformChangeReceivers(const MessageHandler& handler)
{
    int count = 0;
    for (size_t i = 0; i < m_Component.size() && count >= 0; i++)
    {
        const int classID = m_Component[i].first;
        if (!handler.MayHandleMessage(classID, kOnTransformChanged.messageID))
            continue;
        Component* component = m_Component[i].second.Resolve();
        if (component == nullptr)
            continue;
        // One receiver too many sets the count to -1, which also ends the loop through its
        // condition. A partial list is never used, as it would leave receivers without the
        // message.
        if (count == kMaxTransformChangeReceivers)
            count = -1;
        else
            m_TransformChangeReceivers[count++] = TransformChangeReceiver{component, classID, static_cast<int>(i)};
    }
    m_TransformChangeReceiverCount = count;
    // Both stamps are stored even after an overflow, so the list is not rebuilt at each send just
    // to overflow again.
    m_TransformChangeReceiversStamp = m_ComponentListStamp;
    m_TransformChangeHandlerGeneration = handler.GetMayHandleGeneration();
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        int classID = m_Component[i].first;
        // The class-wide test needs no component, so entries without a callback are skipped before
        // Resolve. The second test then asks about the particular component.
        if (!handler.HasMessageCallback(classID, message.messageID))
            continue;
        Component* component = m_Component[i].second.Resolve();
        if (component && handler.WillHandleMessage(component, classID, message))
            return true;
    }
    return false;
}

// Through the message's row, as a game object's send: a mesh write notifies each of its users.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler::MessageRow row = GetMessageHandler().RowOf(message.messageID);
    const int classID = object.GetClassID();
    // An object whose class has no handler is skipped silently. The object is not read after
    // delivery, so the handler may destroy it.
    if (row.Has(classID))
        row.Deliver(&object, classID, message.messageID, data);
}

int GameObject::UpdateSupportedMessages()
{
    int mask = 0;
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        // The mask is the union over the components: one that supports 1 and one that supports 4
        // give 5.
        if (Component* component = m_Component[i].second.Resolve())
            mask |= component->GetSupportedMessages();
    }
    m_SupportedMessages = mask;
    return mask;
}

// Called when the component list or its state changes. An inactive or dying game object is only
// marked dirty; an active one gets a new mask at once, and its components are told if it differs.
// If the mask goes from 1 to 5, each of them receives 5.
void GameObject::SetSupportedMessagesDirty()
{
    int oldMask = m_SupportedMessages;
    m_SupportedMessages = kSupportedMessagesDirty;
    if (m_IsDestroying || !m_IsActive)
        return;
    int newMask = UpdateSupportedMessages();
    if (newMask == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        if (Component* component = m_Component[i].second.Resolve())
            component->SupportedMessagesDidChange(newMask);
    }
}

void GameObject::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    // The active flag may just have been loaded without a call to Activate, so the message mask
    // and the active list are brought in line with it here.
    SetSupportedMessagesDirty();
    UpdateActiveListMembership();
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are called, so that changes they make to the list no longer
    // recompute masks or notify components that are about to go.
    m_IsDestroying = true;
    Deactivate(kWillDestroyGameObjectDeactivate);
    // Runs for an inactive game object too, where the Deactivate above returns without doing
    // anything.
    for (size_t i = 0; i < m_Component.size(); i++)
    {
        if (Component* component = m_Component[i].second.Resolve())
            component->WillDestroyComponent();
    }
}

// A Transform is never refused: it requires nothing, is not abstract, and the
// caller found none on the game object.
void GameObject::AddNewTransform()
{
    Component* transform = static_cast<Component*>(
        Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    if (transform == nullptr)
        return;
    // AddComponentInternal wakes the component, so it needs its default values before that call.
    transform->Reset();
    AddComponentInternal(transform);
    transform->Reset();
    transform->ResetAfterAttach();
    transform->AwakeFromLoad(4);
}

// A damaged list can name one component many times; its destruction would leave the
// later entries pointing at freed memory.
void GameObject::DropRepeatedEntries()
{
    std::unordered_set<Component*> seen;
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second.Resolve();
        // The insert fails for a component already seen, so the first entry stays: A, B, A becomes
        // A, B. After an erase the index stays put, because the next entry has moved into its
        // place.
        if (seen.insert(component).second)
        {
            i++;
            continue;
        }
        ErrorStringObject(Format("The component list names the %s with instance ID %d again! Removing the repeat!",
                                 component->GetClassName().c_str(), component->GetInstanceID()),
                          this);
        m_Component.erase(m_Component.begin() + i);
        ComponentListChanged();
    }
}

// A list lost in the file still leaves its Transform naming this game object; taking that
// one back keeps the hierarchy, where a new Transform would orphan the children and make
// the stored one attach itself as a second.
bool GameObject::RelinkOwnTransform()
{
    std::vector<Object*> transforms;
    Object::FindObjectsOfType(ClassID(Transform), &transforms, true);
    for (Object* object : transforms)
    {
        Component* transform = static_cast<Component*>(object);
        // Wants an exact Transform, not a derived class, and compares the stored reference ID with
        // this game object's own.
        if (transform->GetClassID() != ClassID(Transform) || transform->GetGameObjectReferenceID() != GetInstanceID())
            continue;
        m_Component.push_back(ComponentPair(ClassID(Transform), ImmediateRef<Component>(transform)));
        ComponentListChanged();
        transform->SetGameObjectInternal(this);
        // The first match is taken. Should another Transform name this game object, its own
        // CheckConsistency finds one listed already and detaches it.
        return true;
    }
    return false;
}

// Repairs the component list in passes: drop entries whose object is unavailable, load the rest,
// check class and owner, drop repeats, and make sure there is a Transform. The order matters,
// since later passes dereference components that the earlier ones have shown to exist.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();

    for (size_t i = 0; i < m_Component.size();)
    {
        // Reads the ID without resolving the reference, so that an unavailable component is found
        // before any attempt to load it.
        int id = m_Component[i].second.GetInstanceID();
        if (!IsObjectAvailable(id))
        {
            ErrorStringObject(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                                     Object::ClassIDToString(m_Component[i].first).c_str()),
                              this);
            m_Component.erase(m_Component.begin() + i);
            ComponentListChanged();
        }
        else
            i++;
    }

    // Loads all remaining components first, so the checks below do not run on a half-loaded list.
    for (size_t i = 0; i < m_Component.size(); i++)
        m_Component[i].second.Resolve();

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second.Resolve();
        if (component == nullptr)
        {
            ErrorStringObject("Failed to load component (" + Object::ClassIDToString(m_Component[i].first)
                                  + ")! Removing it!",
                              this);
            m_Component.erase(m_Component.begin() + i);
            ComponentListChanged();
            continue;
        }
        // The stored class ID answers the typed queries, so it must be the component's own.
        if (component->GetClassID() != m_Component[i].first)
        {
            ErrorStringObject(Format("The component list names the %s with instance ID %d as a %s! Removing it!",
                                     component->GetClassName().c_str(), component->GetInstanceID(),
                                     Object::ClassIDToString(m_Component[i].first).c_str()),
                              this);
            m_Component.erase(m_Component.begin() + i);
            ComponentListChanged();
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == this)
        {
            i++;
            continue;
        }
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject("Component (" + component->GetClassName() + ") has a broken GameObject reference. Fixing!",
                              this);
            // The index does not move: the same entry is checked again, now finds this game object
            // as owner and passes.
            continue;
        }
        // The component belongs to another game object, so only the entry here is removed; its own
        // pointer is not changed.
        ErrorStringObject("Failed to load component (" + component->GetClassName() + ")! Removing it!", this);
        component->SetHideFlags(13);
        m_Component.erase(m_Component.begin() + i);
        ComponentListChanged();
    }

    // Runs after the checks above, so that each entry resolves and can be named in the message.
    DropRepeatedEntries();

    if (QueryComponentExactClassID(ClassID(Transform)) == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", this);
        // A new Transform is made only when no loaded one names this game object.
        if (!RelinkOwnTransform())
            AddNewTransform();
    }
    SetSupportedMessagesDirty();
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // A clone's data leaves the component list out, so the copy does not list the original's
    // components. Layer, name, tag and active flag are transferred in both cases.
    if (!(transfer.GetFlags() & kIsCloningObject))
    {
        transfer.Transfer(m_Component, "m_Component", kHideInEditorMask | kStrongPPtrMask | kHierarchyLinkMask);
        // A transfer may have replaced the whole list, so receivers cached from the old one must
        // not be used again.
        ComponentListChanged();
    }
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)
