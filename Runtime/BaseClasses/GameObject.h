#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/LogAssert.h"

// The instance ID of an error's context object, 0 for none. A function rather than a test in the
// macro, so that passing `this` does not compare a non-null pointer to null.
template<class T>
inline int ErrorContextInstanceID(const T* object)
{
    return object ? object->GetInstanceID() : 0;
}

// An error whose context is an engine object (or none).
#define ErrorStringObject(msg, object) ErrorStringInstanceID(msg, ErrorContextInstanceID(object))

class Component;
class GameObject;
class MessageHandler;
class Transform;

// Bits of a game object's supported-messages mask.
enum SupportedMessages
{
    kHasCollisionStay = 1,
    kHasCollisionEnterExit = 2,
    kTransformChangedMessage = 8,
    kHasOnWillRenderObject = 16,
    kSupportedMessagesDirty = -1
};

enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kDeprecatedDeactivateToggleForLevelLoad = 1,
    kComponentDestroyDeactivate = 2,
    kWillDestroyGameObjectDeactivate = 3
};

class Component : public EditorExtension
{
public:
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(Component)

    Component(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    void ClearHideFlagsAndLinks() override;

    virtual int GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int supportedMessages) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation operation) {}


    GameObject* GetGameObjectPtr() const { return m_GameObject.Resolve(); }
    GameObject& GetGameObject() const { return *m_GameObject.Resolve(); }
    int GetGameObjectInstanceID() const;
    // The stored link's instance ID, without loading the game object.
    int GetGameObjectReferenceID() const { return m_GameObject.GetInstanceID(); }
    // False while the link still holds an instance ID to look up (a null link is resolved).
    bool IsGameObjectLinkResolved() const { return m_GameObject.IsResolved(); }
    bool IsActive() const;
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);

    // Shortcuts to the owning game object's components.
    Transform* QueryTransform() const;
    Transform& GetTransform() const;
    template<class T> T* QueryComponent() const;

public:
    ~Component() override;

    // Sets the link alone; the game object's list is the caller's.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

private:
    mutable ImmediateRef<GameObject> m_GameObject;
};

class GameObject : public EditorExtension
{
public:
    typedef std::pair<int, ImmediateRef<Component>> ComponentPair;
    typedef std::vector<ComponentPair> Container;
    typedef List<ListNode<GameObject>> ActiveList;

    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(GameObject)

    GameObject(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void ClearHideFlagsAndLinks() override;
    void SetHideFlags(int flags) override;


    // Components
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const;
    Component* GetComponentPtrAtIndex(int index) const;
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].first; }
    Component* QueryComponentExactClassID(int classID) const;
    Component* QueryComponentByClassID(int classID) const;
    int CountDerivedComponents(int classID) const;
    int GetComponentIndex(const Component* component) const;
    void AddComponentInternal(Component* component);
    // Lists a component that was loaded naming this game object; it wakes with the rest of its
    // load, not now (mid-check, the hierarchy it would walk is not checked yet).
    void ListLoadedComponent(Component* component);
    void RemoveComponentAtIndex(int index);
    template<class T> T* QueryComponent() const { return static_cast<T*>(QueryComponentByClassID(T::GetClassIDStatic())); }
    template<class T> T& GetComponent() const { return *QueryComponent<T>(); }
    Transform* QueryTransform() const;
    Transform& GetTransform() const { return *QueryTransform(); }

    // The list itself, for cloning, which builds it directly.
    Container& GetComponentContainerInternal()
    {
        ComponentListChanged();
        return m_Component;
    }

    // Activation
    bool IsActive() const { return m_IsActive != 0; }
    // Sets the flag alone, without waking or deactivating anything.
    void SetIsActiveFlag(bool active) { m_IsActive = active; }
    void Activate();
    void Deactivate(DeactivateOperation operation = kNormalDeactivate);
    void SetActiveRecursively(bool state);
    bool IsDestroying() const { return m_IsDestroying; }
    void WillDestroyGameObject();

    unsigned GetLayer() const { return m_Layer; }
    unsigned GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(unsigned layer);
    unsigned short GetTag() const { return m_Tag; }
    void SetTag(unsigned short tag);

    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}
    bool IsStaticBatchable() const { return false; }

    // Messages
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // SendMessageAny of "OnTransformChanged", which each transform change sends to each game
    // object below it: through a short list of the components that can take it.
    void SendTransformChangedMessage(MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message);
    // Inline: every transform change reads it at each game object below the change.
    int GetSupportedMessages()
    {
        return m_SupportedMessages != kSupportedMessagesDirty ? m_SupportedMessages : UpdateSupportedMessages();
    }
    int UpdateSupportedMessages();
    // The mask as stored: kSupportedMessagesDirty, every bit set, until it is computed.
    int GetStoredSupportedMessages() const { return m_SupportedMessages; }
    void SetSupportedMessagesDirty();

    static std::pair<ActiveList*, ActiveList*> GetActiveGameObjectLists();
    static ActiveList& GetActiveTaggedGameObjects();
    static ActiveList& GetActiveUntaggedGameObjects();

public:
    ~GameObject() override;

private:
    struct MessageSend;
    struct TransformChangeReceiver
    {
        Component* component;
        int classID;
        int index;   // in m_Component
    };
    enum
    {
        kMaxTransformChangeReceivers = 2
    };

    void ComponentListChanged() { m_ComponentListStamp++; }
    void SendFromIndex(MessageSend& send, size_t first, MessageData& data);
    bool DeliverTo(MessageSend& send, Component* component, int classID, MessageData& data);
    void ListTransformChangeReceivers(const MessageHandler& handler);
    void UpdateActiveListMembership();
    void AddNewTransform();
    bool RelinkOwnTransform();
    void DropRepeatedEntries();
    void SetActiveFlagRecursively(bool state);
    void CompleteActivationRecursively(bool state);

    // What every send reads first, together.
    int m_SupportedMessages;
    // One more than the instance-ID map generation in which this game object was found
    // registered (0: not yet), which it then stays in until its destruction.
    uint32_t m_FoundRegisteredInGeneration = 0;
    // Moves on at each change of m_Component; the receiver list is current while it holds the
    // same value.
    uint32_t m_ComponentListStamp = 1;
    uint32_t m_TransformChangeReceiversStamp = 0;
    uint32_t m_TransformChangeHandlerGeneration = 0;
    // -1: more than fit, sends walk m_Component.
    int m_TransformChangeReceiverCount = 0;
    TransformChangeReceiver m_TransformChangeReceivers[kMaxTransformChangeReceivers];
    mutable Container m_Component;
    unsigned m_Layer;
    unsigned short m_Tag;
    uint8_t m_IsActive;
    bool m_IsDestroying;
    std::string m_Name;
    ListNode<GameObject> m_ActiveGONode;
};

void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data);

template<class T>
T* Component::QueryComponent() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<T>() : nullptr;
}
