#pragma once
// A game object's network identity: its view ID, the component whose state it synchronises,
// and per player slot whether the player has the view in scope and has had its initial state.

#include <vector>

#include "External/NetworkKit/NetworkKit.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/LinkedList.h"

class NetworkView;
struct NetworkMessageInfo;
typedef ListNode<NetworkView> NetworkViewListNode;

// What a network call or state message tells the script: when, from whom, about which view.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

class NetworkView : public Behaviour
{
    REGISTER_DERIVED_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE(NetworkView)
public:
    enum StateSynchronization
    {
        kNoStateSynch = 0,
        kReliableDeltaCompressed = 1,
        kUnreliableBruteForce = 2,
    };

    NetworkView(MemLabelId label, ObjectCreationMode mode);
    ~NetworkView() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    // Only for loading and tests: the ID as it stands, no owner or scope change.
    void SetViewIDRaw(const NetworkViewID& id) { m_ViewID = id; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode);
    Component* GetObserved() const;
    void SetObserved(Component* observed) { m_Observed = observed; }
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group) { m_Group = group; }
    const netkit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    // Disconnecting forgets the owner: the IPv4 part becomes 0.
    void ClearOwner() { m_OwnerAddress.binaryAddress = 0; }
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }

    void SetScope(int slot, bool inScope);
    bool GetScope(int slot);
    DynamicBitSet& GetInitialStateSent() { return m_InitialStateSent; }
    DynamicBitSet& GetScopeBits() { return m_Scope; }

    void SendState(const netkit::SystemAddress& target, bool broadcast);
    void SendStateToAll();
    bool PackState(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                   size_t previousSize, uint8_t messageID);
    void ReceiveState(netkit::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // The handler of every script procedure registered by name.
    static void ReceiveRPC(netkit::RPCParameters* call);

    NetworkViewListNode& GetListNode() { return m_Node; }
    NetworkViewListNode& GetAllViewsNode() { return m_AllNode; }

private:
    bool SerializeObserved(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                           size_t previousSize, bool reading, const NetworkMessageInfo& info);

    int m_StateSynchronization = kReliableDeltaCompressed;
    PPtr<Component> m_Observed;
    NetworkViewID m_ViewID;

    netkit::SystemAddress m_OwnerAddress{ 0, 0 };
    uint32_t m_Group = 0;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    DynamicBitSet m_InitialStateSent;
    DynamicBitSet m_Scope;
    bool m_HasReceivedInitialState = false;
    NetworkViewListNode m_Node;
    NetworkViewListNode m_AllNode;
};

// Runs a script's "OnSerializeNetworkView" with the packer (installed by the scripting side;
// without it scripts pack nothing).
class StatePacker;
class MonoBehaviour;
typedef bool (*ScriptStatePackerFunction)(MonoBehaviour& behaviour, StatePacker& packer, const NetworkMessageInfo& info);
void SetScriptStatePacker(ScriptStatePackerFunction function);

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", 16);
}
