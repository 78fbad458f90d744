#pragma once
// The network manager: the one peer through which the game is a server or a client, the list
// of connected players, the dispatch of every received message, the join handshake, relayed
// play through a proxy, and the periodic sending of view state.
//
// Every message is outside input. A message is taken only from the kind of system that may
// send it (joins only by a server, from a direct connection and once per connection; player
// set-up only by a client, from the system it connected to and once; relayed messages only from
// the proxy); counts and lengths are checked against the message before use.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "External/NetworkKit/NatPlugins.h"
#include "External/NetworkKit/NetworkKit.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Word.h"

class GameObject;
class NetworkView;
class Thread;
typedef ListNode<NetworkView> NetworkViewListNode;

// An asset's identity in the instantiation table.
struct NetworkAssetGUID
{
    uint32_t data[4] = { 0, 0, 0, 0 };

    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    bool operator==(const NetworkAssetGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator<(const NetworkAssetGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
};

struct NetworkPlayerRecord
{
    int playerID = -1;
    int slotIndex = 0;
    netkit::SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool leaving = false;
    bool relayed = false;
    std::string guid;
    // View-ID batches this player asked for after joining, and whether a refusal was logged.
    uint32_t requestedBatches = 0;
    bool batchRefusalLogged = false;
};

// What one player's calls take in the server's RPC buffer.
struct BufferedRPCUse
{
    uint32_t count = 0;
    size_t bytes = 0;
    bool refusalLogged = false;
};

// A call kept by the server for players that join later.
struct BufferedRPC
{
    ListNode<BufferedRPC> node{ this };
    std::string name;
    NetworkViewID viewID;
    int playerID = -1;
    uint32_t group = 0;
    netkit::BitStream data;
};

enum
{
    kNetworkPeerDisconnected = 0,
    kNetworkPeerServer = 1,
    kNetworkPeerClient = 2,
};

// Engine message IDs (the first byte of the engine's own messages).
enum NetworkMessageID : uint8_t
{
    kStateUpdate = 127,
    kStateUpdateInitial = 128,
    kPlayerInit = 129,
    kRemoveRPCs = 130,
    kClientInit = 131,
    kProxyClientInit = 132,
    kProxyClientMessage = 133,
    kProxyServerMessage = 134,
    kProxyRelayedMessage = 135,
    kProxyServerInit = 136,
    kConnectionTesterRequest = 253,
    kConnectionTesterUnreachable = 254,
};

class NetworkManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(NetworkManager)
public:
    typedef std::map<NetworkAssetGUID, PPtr<GameObject>> AssetToPrefab;
    typedef List<NetworkViewListNode> ViewList;

    // Batch counts and instantiation ID lists read from messages are bounded by this.
    static constexpr uint32_t kMaxBatchesPerMessage = 1024;
    static constexpr uint32_t kMaxViewIDsPerInstantiate = 1024;
    // What one client can make the server hold: further view-ID batches it asks for, and its
    // calls in the RPC buffer (count and bytes). Past a bound the request is refused and logged.
    static constexpr uint32_t kMaxRequestedBatchesPerPlayer = 1024;
    static constexpr uint32_t kMaxBufferedRPCsPerPlayer = 4096;
    static constexpr size_t kMaxBufferedRPCBytesPerPlayer = 4 * 1024 * 1024;
    static constexpr uint32_t kProtocolVersion = 1;

    NetworkManager(MemLabelId label, ObjectCreationMode mode);
    ~NetworkManager() override;

    static void InitializeClass();
    static void CleanupClass();
    // Script methods marked as remote procedures are registered with every manager's peer.
    static void RegisterScriptRPC(const char* name);

    void AwakeFromLoad(int awakeMode) override;
    bool IgnoreInUnusedAssetScan() const override { return true; }
    // The game-manager hooks: per frame, and at quit.
    void Update() override;
    void Disconnect() override { ShutdownOnQuit(); }
    void ShutdownOnQuit();

    void Disconnect(int timeoutMs, bool resetSecurity);
    int ClientConnect(const char* host, int port, const std::string& password);
    // Starts listening as a server for up to connections clients (what a script's start does).
    int InitializeServer(int connections, int port, const char* bindAddress = nullptr);

    bool IsServer() const { return m_PeerType == kNetworkPeerServer; }
    bool IsClient() const { return m_PeerType == kNetworkPeerClient; }
    int GetPeerType() const { return m_PeerType; }
    netkit::Peer& GetPeer() { return *m_Peer; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetConnectionLimit() const { return m_ConnectionLimit; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetPlayerCount() const { return int(m_Players.size()); }
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    bool IsIncomingPasswordSet() const { return !m_Peer->GetIncomingPassword().empty(); }
    unsigned short GetOwnPort() const;
    netkit::SystemAddress GetServerAddress() const { return m_ServerAddress; }
    void SetMessageQueueRunning(bool run) { m_MessageQueueRunning = run; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    uint32_t GetSendingGroups() const { return m_SendingGroups; }
    void SetSendingGroups(uint32_t groups) { m_SendingGroups = groups; }
    void SetMinimumAllocatableViewIDs(int count) { m_MinimumAllocatableViewIDs = count; }

    void SetUseNat(bool use);
    bool GetUseNat() const { return m_UseNat; }
    void SetFacilitatorAddress(const netkit::SystemAddress& address);
    netkit::SystemAddress GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetPreviousMasterServerAddress(const netkit::SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyAddress(const netkit::SystemAddress& address) { m_ProxyAddress = address; }
    netkit::SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    unsigned short GetRelayPort() const { return m_RelayPort; }
    void SetConnectionTesterAddress(const netkit::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    // Starts a test on a peer of its own: the NAT type, or whether the own port is reachable.
    bool StartConnectionTest(bool natTypeTest);
    int GetTesterStatus() const { return m_TesterStatus; }
    // A client's way to a server behind a NAT: through the facilitator, to the server's peer GUID.
    int ConnectThroughNat(const netkit::PeerGUID& server, const std::string& password);

    // Player lookups.
    int GetPlayerIDFromAddress(const netkit::SystemAddress& address) const;
    netkit::SystemAddress GetAddressFromPlayerID(int player) const;
    NetworkPlayerRecord* GetPlayerRecord(int player);
    NetworkPlayerRecord* GetPlayerRecord(const netkit::SystemAddress& address);
    bool MayReceiveGroup(const netkit::SystemAddress& sender, uint32_t group) const;
    bool MaySendGroup(const netkit::SystemAddress& target, uint32_t group);

    // Views (their lists, IDs and state).
    ViewList& GetSynchronizingViews() { return m_Sources; }
    ViewList& GetNonSynchronizingViews() { return m_NonSyncSources; }
    ViewList& GetAllViews() { return m_AllViews; }
    NetworkView* FindView(const NetworkViewID& id);
    NetworkViewID AllocateSceneViewID();
    // An allocated ID for a new view of this side (the zero ID when none is free).
    NetworkViewID AllocateViewID();
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    bool WasViewIDAllocatedByMe(const NetworkViewID& id) const;
    int GetPlayerSlotCount() const { return int(m_UsedPlayerSlots.size()); }
    void ReceiveStateUpdate(const netkit::SystemAddress& sender);
    netkit::BitStream& GetSharedStream() { return m_Stream; }

    // Remote procedure calls.
    void RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, uint64_t timestamp,
                  const netkit::SystemAddress& sender, netkit::BitStream& data);
    int BroadcastRPC(const char* name, const netkit::BitStream& data, netkit::PacketPriority priority,
                     const netkit::SystemAddress& sender, const uint64_t* timestamp, uint32_t group);
    void RelayRPCToPlayer(const char* name, const netkit::BitStream& data, int player);
    void AddToRPCBuffer(const char* name, int player, const NetworkViewID& viewID, uint32_t group,
                        const netkit::BitStream& data);
    void SendBufferedRPCs(const NetworkPlayerRecord& player);
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    int GetBufferedRPCCount() const;
    bool SendRPCToProxy(const char* name, const netkit::BitStream& data, const NetworkPlayerRecord& player,
                        const uint64_t* timestamp, netkit::PacketPriority priority);
    // Calls a procedure on the given view: mode bits 0-1 the target mode, bit 2 buffered.
    bool SendRPC(const char* name, NetworkView& view, int mode, int targetPlayer, const netkit::BitStream& arguments);
    bool RequestViewIDBatch();

    // Network instantiation's asset table.
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const NetworkAssetGUID* GetAssetGUIDOfPrefab(int instanceID) const;

    // The ping queue: the record is retained by the queue until the worker takes it.
    void QueuePing(PingRecord* record);

    // Log helpers by level (errors unless the level is negative, information from 1, verbose from 2).
    void NetworkError(const NetworkView* view, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkInfo(const NetworkView* view, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkVerbose(const NetworkView* view, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    // The packet being dispatched (null outside the receive loop).
    netkit::Packet* GetCurrentPacket() const { return m_Packet; }
    // Dispatches one received message by its ID (the byte after a leading time stamp).
    void DispatchPacket(netkit::Packet& packet);
    void ProcessPacket(uint8_t id);

private:
    void RegisterEngineRPCs();
    void RegisterKnownScriptRPCs();
    void SendStates();
    void HandleConnectionAccepted();
    void HandleDisconnection(uint8_t id);
    void HandleRelayedMessage();
    void HandleProxyAnswer();
    bool AcceptRelayedJoinProof();
    void HandleRemoveRPCsMessage();
    void AcceptNewPlayer(const netkit::SystemAddress* relayedAddress);
    void ReceivePlayerInit();
    int AllocatePlayerSlot();
    void PlayerDisconnected(const netkit::SystemAddress& address);
    void LostServer(uint8_t id);
    void ResetViewsForDisconnect();
    void RunPingWorker();
    void ClearRPCBuffer();
    void ForgetBufferedRPC(const BufferedRPC& entry);
    bool IsFrom(const netkit::SystemAddress& address) const;

    static void RPCNetworkInstantiate(netkit::RPCParameters* call);
    static void RPCReceiveViewIDBatch(netkit::RPCParameters* call);
    static void RPCRequestViewIDBatch(netkit::RPCParameters* call);
    static void RPCNetworkDestroy(netkit::RPCParameters* call);

    int m_DebugLevel = 0;
    float m_Sendrate = 15.0F;
    AssetToPrefab m_AssetToPrefab;

    bool m_MessageQueueRunning = true;
    float m_LastSendTime = -1.0F;
    int m_PeerType = kNetworkPeerDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<netkit::Peer> m_Peer;
    netkit::Packet* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    netkit::BitStream m_Stream;
    netkit::SystemAddress m_ServerAddress;
    // Where this client sent its join: only that system may set the client up.
    netkit::SystemAddress m_JoinTarget;
    std::string m_ServerPassword;
    netkit::PeerGUID m_NatTargetGuid;
    netkit::NatPunchthroughClient m_NatPunchthrough;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    // Nonces of relayed join proofs already taken, oldest first: a proof counts once.
    std::deque<std::vector<uint8_t>> m_UsedJoinProofs;
    List<ListNode<BufferedRPC>> m_RPCBuffer;
    std::map<int, BufferedRPCUse> m_RPCBufferUse;
    ViewList m_Sources;
    ViewList m_NonSyncSources;
    ViewList m_AllViews;
    std::vector<NetworkPlayerRecord> m_Players;
    NetworkViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendingGroups = 0;
    bool m_UseNat = false;
    netkit::SystemAddress m_FacilitatorAddress{ 0, 50005 };
    netkit::SystemAddress m_PreviousFacilitatorAddress{ 0, 50005 };
    bool m_PendingInternalConnect = false;
    time_t m_InternalConnectStart = 0;
    netkit::SystemAddress m_PreviousMasterServerAddress{ 0, 0 };
    DynamicBitSet m_UsedPlayerSlots;
    int m_TesterStatus = -1;
    netkit::SystemAddress m_ConnectionTesterAddress{ 0, 10737 };
    int m_ConnectionLimit = 0;
    std::unique_ptr<Thread> m_PingThread;
    PingRecord* m_PingInFlight = nullptr;
    std::vector<PingRecord*> m_PingQueue;
    netkit::SystemAddress m_ProxyAddress{ 0, 10746 };
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    unsigned short m_RelayPort = 0;
    std::map<int, NetworkAssetGUID> m_PrefabToAsset;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the prefab references are visited, on copies: a remapping leaves the map as it is.
        for (const auto& entry : m_AssetToPrefab)
        {
            PPtr<GameObject> prefab = entry.second;
            transfer.Transfer(prefab, "second");
        }
    }
    else
        transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", 1);
}
