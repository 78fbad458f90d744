/*
 * Runs one network session, as server or as client, over a single netkit peer. Update takes
 * packets from the peer and hands them to DispatchPacket, which passes those from the master
 * server's address to its interface and the rest to ProcessPacket, whose handlers read the current
 * packet from m_Packet and mostly parse it through the shared m_Stream. A client becomes a player
 * in steps: the connection is accepted, it sends a join, the server adds a record and answers with
 * player and view IDs, and ReceivePlayerInit stores them. The player table, the peer type and the
 * view ID allocator decide what a later message may do. Disconnect returns that session state to
 * its start, and the constructor uses it for the same purpose.
 */
#include "Runtime/Network/NetworkManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace netkit;

namespace
{
// Every Connect in these methods uses this pair: 12 tries 500 ms apart, so an unanswered request
// is given up after about 6 seconds.
const unsigned kConnectAttempts = 12;
const unsigned kConnectIntervalMs = 500;

// Gives seconds from the time manager when there is one, and otherwise from the millisecond clock,
// so that it also works while that manager does not exist.
float RealtimeNow()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerIfExists(ManagerContext::kTimeManager));
    return time ? float(time->GetRealtimeSinceStartup()) : float(GetTimeMS() / 1000.0);
}

// Takes a va_list so that the three variadic log methods can share it; the caller keeps va_start
// and va_end. Text beyond 2047 characters is cut off, because vsnprintf writes at most the
// buffer's size including the terminator. Without a view the entry carries instance ID 0.
void WriteNetworkLog(const NetworkView* view, int mode, const char* format, va_list args)
{
    char text[2048];
    std::vsnprintf(text, sizeof(text), format, args);
    WriteLogEntry(text, 0, __FILE__, __LINE__, mode, view ? reinterpret_cast<const Object*>(view)->GetInstanceID() : 0, 0);
}
}

namespace
{
// Names of script methods with the remote-procedure attribute seen so far, and the live managers.
std::vector<std::string>& ScriptRPCNames()
{
    // Built on the first call, so a name can be registered at any time, even before a manager has
    // been constructed.
    static std::vector<std::string> names;
    return names;
}

// Holds plain pointers and owns nothing: the constructor adds a manager and the destructor takes
// it out again.
std::vector<NetworkManager*>& LiveManagers()
{
    static std::vector<NetworkManager*> managers;
    return managers;
}
}

void NetworkManager::InitializeClass() {}

void NetworkManager::CleanupClass() {}

// Stores the name and registers it with the peer of each live manager. A manager constructed later
// catches up through RegisterKnownScriptRPCs, so the order of the two does not matter. A name seen
// before is dropped, which keeps it from being registered twice on the same peer.
void NetworkManager::RegisterScriptRPC(const char* name)
{
    std::vector<std::string>& names = ScriptRPCNames();
    if (std::find(names.begin(), names.end(), name) != names.end())
        return;
    names.push_back(name);
    for (NetworkManager* manager : LiveManagers())
        manager->m_Peer->RegisterRPC(name, &NetworkView::ReceiveRPC, manager);
}

// The other half of RegisterScriptRPC: gives a new peer the names that were collected before it
// existed.
void NetworkManager::RegisterKnownScriptRPCs()
{
    for (const std::string& name : ScriptRPCNames())
        m_Peer->RegisterRPC(name.c_str(), &NetworkView::ReceiveRPC, this);
}

// The peer is created in the initializer list because the registrations and Disconnect below all
// use it. Disconnect(0, true) is called for its assignments: it sets the player ID to -1, the type
// to disconnected and clears the tables.
NetworkManager::NetworkManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(new Peer)
{
    LiveManagers().push_back(this);
    RegisterEngineRPCs();
    RegisterKnownScriptRPCs();
    m_Peer->SetOccasionalPing(true);
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // Leaves the list first, so that a later RegisterScriptRPC cannot reach the peer destroyed
    // below. The find relies on the constructor having added this manager.
    LiveManagers().erase(std::find(LiveManagers().begin(), LiveManagers().end(), this));
    // Detaches the punchthrough plugin while the peer is still there; the plugin is a member of
    // this object, not of the peer.
    SetUseNat(false);
    // The worker releases the record it runs; the queue releases the ones it still holds.
    if (m_PingThread)
        m_PingThread->WaitForExit(true);
    // These records were retained by QueuePing and never reached the worker, so their references
    // are given back here.
    for (PingRecord* record : m_PingQueue)
        record->Release();
    ClearRPCBuffer();
    m_Sources.clear();
    m_NonSyncSources.clear();
    m_AllViews.clear();
    m_Peer.reset();
}

// RPCs are found by name, so these strings are part of the protocol: RequestViewIDBatch calls
// "__RPCRequestViewIDBatch" on the server by exactly this text. Renaming one must happen on both
// ends.
void NetworkManager::RegisterEngineRPCs()
{
    m_Peer->RegisterRPC("__RPCNetworkInstantiate", &NetworkManager::RPCNetworkInstantiate, this);
    m_Peer->RegisterRPC("__RPCReceiveViewIDBatch", &NetworkManager::RPCReceiveViewIDBatch, this);
    m_Peer->RegisterRPC("__RPCRequestViewIDBatch", &NetworkManager::RPCRequestViewIDBatch, this);
    m_Peer->RegisterRPC("__RPCNetworkDestroy", &NetworkManager::RPCNetworkDestroy, this);
}

// Builds the lookup from a prefab's instance ID to its asset GUID out of the map from GUID to
// prefab. It is cleared first, so a second load leaves no entries of prefabs that are gone.
void NetworkManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset.emplace(entry.second.GetInstanceID(), entry.first);
}

// Returns a pointer into m_PrefabToAsset, or null for an unknown prefab. The next AwakeFromLoad
// clears that map, so the pointer must not be kept.
const NetworkAssetGUID* NetworkManager::GetAssetGUIDOfPrefab(int instanceID) const
{
    auto found = m_PrefabToAsset.find(instanceID);
    return found == m_PrefabToAsset.end() ? nullptr : &found->second;
}

// ------------------------------------------------------------ logging

void NetworkManager::NetworkError(const NetworkView* view, const char* format, ...) const
{
    // Errors are written from level 0 up, so a negative level is needed to silence them.
    // NetworkInfo needs at least 1 and NetworkVerbose at least 2.
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    WriteNetworkLog(view, kError, format, args);
    va_end(args);
}

void NetworkManager::NetworkInfo(const NetworkView* view, const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    WriteNetworkLog(view, kLog, format, args);
    va_end(args);
}

void NetworkManager::NetworkVerbose(const NetworkView* view, const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    WriteNetworkLog(view, kLog, format, args);
    va_end(args);
}

// ------------------------------------------------------------ players

int NetworkManager::GetPlayerIDFromAddress(const SystemAddress& address) const
{
    // Searches by address and gives -1 when no record matches. A relayed client is recorded under
    // its own address and not the proxy's, so the caller must pass the relayed address for it.
    for (const NetworkPlayerRecord& p : m_Players)
        if (p.address == address)
            return p.playerID;
    return -1;
}

SystemAddress NetworkManager::GetAddressFromPlayerID(int player) const
{
    // The reverse lookup; an unknown player gives the unassigned address, which callers have to
    // expect.
    for (const NetworkPlayerRecord& p : m_Players)
        if (p.playerID == player)
            return p.address;
    return kUnassignedSystemAddress;
}

// The pointer reaches into m_Players. Don't hold it across a join, a leave or a script message,
// since these can change the table.
NetworkPlayerRecord* NetworkManager::GetPlayerRecord(int player)
{
    for (NetworkPlayerRecord& p : m_Players)
        if (p.playerID == player)
            return &p;
    return nullptr;
}

NetworkPlayerRecord* NetworkManager::GetPlayerRecord(const SystemAddress& address)
{
    for (NetworkPlayerRecord& p : m_Players)
        if (p.address == address)
            return &p;
    return nullptr;
}

// Tests the sender's bit for the group in its receive mask: a mask of 5 admits groups 0 and 2. The
// check for less than 32 comes before the shift, because shifting a 32-bit value by 32 or more is
// undefined. A sender without a record is refused.
bool NetworkManager::MayReceiveGroup(const SystemAddress& sender, uint32_t group) const
{
    for (const NetworkPlayerRecord& p : m_Players)
        if (p.address == sender)
            return group < 32 && (p.receiveGroups & (1u << group));
    return false;
}

// The same test as MayReceiveGroup on the send mask, except that a target without a record is also
// logged.
bool NetworkManager::MaySendGroup(const SystemAddress& target, uint32_t group)
{
    NetworkPlayerRecord* p = GetPlayerRecord(target);
    if (!p)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected", target.ToString().c_str());
        return false;
    }
    return group < 32 && (p->sendGroups & (1u << group));
}

// Port 0 stands for a peer that is not running.
unsigned short NetworkManager::GetOwnPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

// Has a meaning just while a packet is being dispatched; DispatchPacket clears m_Packet
// afterwards, and the answer is then false.
bool NetworkManager::IsFrom(const SystemAddress& address) const
{
    return m_Packet && m_Packet->systemAddress == address;
}

// ------------------------------------------------------------ per frame

void NetworkManager::Update()
{
    // Does one frame's work in a fixed order: timeouts, the connection test, the pings, the
    // waiting packets and then the outgoing states. With the message queue stopped, nothing is
    // received and the packets stay with the peer.
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->Receive();

    // Both times are whole seconds and the difference must exceed 5. A search started at second
    // 100 is still alive at 105 and fails at 106. ID_PONG clears the flag when a target answers in
    // time.
    if (m_PendingInternalConnect && std::time(nullptr) - m_InternalConnectStart > 5)
    {
        m_PendingInternalConnect = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        SendNetworkMessage(kOnFailedToConnect, -5);
    }

    if (m_ConnectionTester)
        m_TesterStatus = m_ConnectionTester->Update();

    // Runs whether or not the peer is active, since pings use a thread of their own.
    RunPingWorker();

    while (m_Packet)
    {
        // DispatchPacket sets m_Packet to null, so the pointer is kept here for giving the packet
        // back to the peer.
        Packet* packet = m_Packet;
        DispatchPacket(*packet);
        m_Peer->DeallocatePacket(packet);
        // The flag is read again after each packet: a handler may stop the queue, and the packets
        // behind it then wait until it runs again.
        m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }

    // Tested after the loop, because a packet handled above may have led to a shutdown.
    if (!m_Peer->IsActive())
        return;
    float now = RealtimeNow();
    // At a send rate of 20 the gap is 0.05 seconds: after a send at 10.00 the next one comes in
    // the first frame past 10.05. A rate of 0 or less turns sending off, and is tested before the
    // division. Without players the time does not advance, so the first player gets states without
    // waiting.
    if (m_Sendrate > 0.0F && m_LastSendTime + 1.0F / m_Sendrate < now && !m_Players.empty())
    {
        SendStates();
        // Set to the present time and not moved on by one interval, so a slow frame is followed by
        // one send and not by a burst.
        m_LastSendTime = now;
    }
    SleepMS(0);
}

// Walks the views in m_Sources. A server sends each permitted view to all players; a client sends
// those whose owner address is its own, and to the server alone. Behind a proxy m_ServerAddress
// holds the proxy's address by then, see ReceivePlayerInit.
void NetworkManager::SendStates()
{
    SystemAddress own = m_Peer->GetInternalID();
    for (auto node = m_Sources.begin(); node != m_Sources.end();)
    {
        NetworkView& view = *node->GetData();
        // Steps on before the view is used, so the loop survives a view that unlinks itself while
        // sending.
        ++node;
        uint32_t group = view.GetGroup();
        if (group >= 32 || !(m_SendingGroups & (1u << group)))
            continue;
        if (IsServer())
            view.SendStateToAll();
        else if (IsClient() && view.GetOwnerAddress() == own)
            view.SendState(m_ServerAddress, false);
    }
}

// Runs the queued pings one at a time on one reused thread. m_PingInFlight marks the worker as
// busy, and it is cleared here once the thread has stopped, so a finished ping frees the worker no
// earlier than the next Update.
void NetworkManager::RunPingWorker()
{
    if (m_PingInFlight && m_PingThread && !m_PingThread->IsRunning())
    {
        // The finished thread is waited for before Run is called on it again.
        m_PingThread->WaitForExit(false);
        m_PingInFlight = nullptr;
    }
    if (m_PingQueue.empty() || m_PingInFlight)
        return;
    if (!m_PingThread)
        m_PingThread.reset(new Thread);
    // The record leaves the queue before the thread starts, so that the destructor's loop over the
    // queue cannot release it a second time.
    m_PingInFlight = m_PingQueue.front();
    m_PingQueue.erase(m_PingQueue.begin());
    // The queue's reference passes to the worker, which releases it.
    m_PingThread->SetPriority(kNormalPriority);
    // When the thread does not start, no worker will release the record, so it is done here. The
    // ping is dropped and not queued again.
    if (!m_PingThread->Run(&NetworkPing, m_PingInFlight))
    {
        m_PingInFlight->Release();
        m_PingInFlight = nullptr;
    }
}

// Retains the record, so the caller may release its own reference at once. The queue's reference
// is later passed to the worker or released by the destructor.
void NetworkManager::QueuePing(PingRecord* record)
{
    record->Retain();
    m_PingQueue.push_back(record);
}

// ------------------------------------------------------------ dispatch

void NetworkManager::DispatchPacket(Packet& packet)
{
    // Makes the packet current for the handlers and for IsFrom, finds its message id and picks the
    // receiver. An empty packet counts as id 0.
    m_Packet = &packet;
    uint8_t id = packet.length > 0 ? packet.data[0] : 0;
    // A timestamped packet starts with the marker byte and 8 bytes of time, so its real id is byte
    // 9 and the packet needs at least 10 bytes. A shorter one keeps the marker as its id.
    if (id == ID_TIMESTAMP && packet.length > 9)
        id = packet.data[9];
    // The sender's address decides and not the id: whatever comes from the master server goes to
    // its interface and never reaches ProcessPacket.
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (master && packet.systemAddress == master->GetMasterServerAddress())
        master->ProcessPacket(packet);
    else
        ProcessPacket(id);
    m_Packet = nullptr;
}

// Expects m_Packet to be set, as DispatchPacket does. The handlers share m_Stream, so each case
// that parses has to load its own packet into it first.
void NetworkManager::ProcessPacket(uint8_t id)
{
    Packet& packet = *m_Packet;
    const SystemAddress& sender = packet.systemAddress;
    std::string senderText = sender.ToString();
    switch (id)
    {
        case ID_INTERNAL_PING:
            return;
        case ID_RPC:
            // HandleRPCPacket gives null on success and otherwise a text, which is logged through
            // "%s" so that percent signs in it are not taken for a format.
            if (const char* error = m_Peer->HandleRPCPacket(packet.data, packet.length, sender))
                NetworkError(nullptr, "%s", error);
            return;
        case ID_CONNECTION_REQUEST_ACCEPTED:
            HandleConnectionAccepted();
            return;
        case ID_CONNECTION_ATTEMPT_FAILED:
            NetworkError(nullptr, "The connection request to %s failed. Are you sure the server can be connected to?", senderText.c_str());
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case ID_ALREADY_CONNECTED:
            NetworkError(nullptr, "Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).", senderText.c_str());
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case ID_NEW_INCOMING_CONNECTION:
            // The tester's address is compared before the role is looked at, since an incoming
            // connection from there answers a running test and is no player. On a server another
            // connection is just logged at this point; the player is added when its kClientInit
            // arrives.
            if (sender == m_ConnectionTesterAddress)
            {
                m_TesterStatus = 2;
                if (m_ConnectionTester)
                    m_ConnectionTester->Finish(2);
            }
            else if (IsServer())
                NetworkInfo(nullptr, "New connection established (%s)", senderText.c_str());
            else
            {
                // A system that is not a server takes no clients, so it closes the connection and
                // notifies the other side.
                m_Peer->CloseConnection(sender, true, 0, LOW_PRIORITY);
                NetworkError(nullptr, "New incoming connection but not a server.");
            }
            return;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            NetworkError(nullptr, "The system we attempted to connect to is not accepting new connections.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST:
            HandleDisconnection(id);
            return;
        case ID_RSA_PUBLIC_KEY_MISMATCH:
            NetworkError(nullptr, "We preset an RSA public key which does not match what the system we connected to is using.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case ID_CONNECTION_BANNED:
            NetworkError(nullptr, "We are banned from the system we attempted to connect to.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case ID_INVALID_PASSWORD:
            if (sender == m_ProxyAddress)
                NetworkError(nullptr, "The proxy server is using a password and has refused our connection because we did not set it correctly.");
            else
                NetworkError(nullptr, "The remote system is using a password and has refused our connection because we did not set the correct password.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case ID_MODIFIED_PACKET:
            NetworkError(nullptr, "A packet has been tampered with in transit.");
            return;
        case ID_PONG:
            NetworkInfo(nullptr, "Received pong from %s", senderText.c_str());
            // The first answering address wins. The flag is cleared before connecting, so pongs
            // from further targets start no second connection, and Update's timeout no longer
            // fires.
            if (m_PendingInternalConnect)
            {
                m_PendingInternalConnect = false;
                ClientConnect(sender.ToString(false).c_str(), sender.port, m_ServerPassword);
            }
            return;
        case ID_NAT_TARGET_NOT_CONNECTED:
        case ID_NAT_TARGET_UNRESPONSIVE:
        {
            // The message is the id byte followed by the target's 64-bit GUID, hence the 8 bits
            // skipped.
            m_Stream.SetData(packet.data, packet.length);
            m_Stream.IgnoreBits(8);
            PeerGUID target;
            m_Stream.ReadUInt64(target.g);
            if (id == ID_NAT_TARGET_NOT_CONNECTED)
                NetworkError(nullptr, "NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                             m_FacilitatorAddress.ToString().c_str());
            else
                NetworkError(nullptr, "Connection to target %s lost\n", target.ToString().c_str());
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        }
        case ID_NAT_PUNCHTHROUGH_FAILED:
        {
            // The bit after the id tells which side began the attempt. The initiator reports a
            // failed connection to the scripts; the accepting side had no connect call to answer
            // and just logs.
            m_Stream.SetData(packet.data, packet.length);
            m_Stream.IgnoreBits(8);
            bool initiated = false;
            m_Stream.ReadBit(initiated);
            if (initiated)
            {
                NetworkError(nullptr, "Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str());
                SendNetworkMessage(kOnFailedToConnect, id);
            }
            else
                NetworkError(nullptr, "Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str());
            return;
        }
        case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
            // A non-zero second byte marks the side that began the punchthrough, and that side now
            // connects to the opened address with the password kept by ConnectThroughNat. The
            // other side waits for this connection.
            if (packet.length > 1 && packet.data[1])
            {
                NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", senderText.c_str());
                m_ServerAddress = sender;
                if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str(),
                                     int(m_ServerPassword.size()), kConnectAttempts, kConnectIntervalMs))
                    NetworkError(nullptr, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            }
            else
                NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
            return;
        case kStateUpdate:
        case kStateUpdateInitial:
            // The id byte is left unread here, because ReceiveStateUpdate reads it itself to
            // handle a timestamp in front of it.
            m_Stream.SetData(packet.data, packet.length);
            ReceiveStateUpdate(sender);
            return;
        case kPlayerInit:
            ReceivePlayerInit();
            return;
        case kRemoveRPCs:
            HandleRemoveRPCsMessage();
            return;
        case kClientInit:
            // Unlike a state update, the id is skipped here: AcceptNewPlayer expects the stream to
            // stand at the protocol version. The null argument means that the client is connected
            // directly.
            m_Stream.SetData(packet.data, packet.length);
            m_Stream.IgnoreBits(8);
            AcceptNewPlayer(nullptr);
            return;
        case kProxyRelayedMessage:
            HandleRelayedMessage();
            return;
        case kProxyServerInit:
            HandleProxyAnswer();
            return;
        default:
            NetworkError(nullptr, "Unhandled message %d from %s", int(id), senderText.c_str());
            return;
    }
}

// An accepted connection may be to the facilitator, the proxy or a server, and the sender's
// address tells which. The first two are sorted out before the general join, as a facilitator must
// never be sent one. A client's connection to its proxy does go on to the join.
void NetworkManager::HandleConnectionAccepted()
{
    const SystemAddress& sender = m_Packet->systemAddress;
    bool fromFacilitator = sender == m_FacilitatorAddress;
    bool fromProxy = sender == m_ProxyAddress;
    if (fromFacilitator)
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", sender.ToString().c_str());
        // Second step of ConnectThroughNat: with the facilitator reached, the punchthrough to the
        // stored GUID can start. A server just stays connected.
        if (m_UseNat && !IsServer())
        {
            NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_NatTargetGuid.ToString().c_str(), sender.ToString().c_str());
            m_NatPunchthrough.OpenNAT(m_NatTargetGuid, sender);
        }
        return;
    }
    if (fromProxy && IsServer())
    {
        if (!m_UseProxy)
        {
            NetworkError(nullptr, "Connected to proxy server but proxy support not enabled.");
            return;
        }
        // Asks the proxy for a relay service. HandleProxyAnswer receives the reply with the port.
        BitStream init;
        init.WriteUInt8(kProxyServerInit);
        init.WriteUInt32(1);
        if (!m_Peer->Send(init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false))
            NetworkError(nullptr, "Failed to send server init to proxy server.");
        else
            NetworkInfo(nullptr, "Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        return;
    }
    // A server never joins anything: only a system that asked to connect sends a join.
    if (IsServer())
    {
        NetworkError(nullptr, "Unexpected connection acceptance from %s ignored.", sender.ToString().c_str());
        return;
    }
    BitStream join;
    SystemAddress target;
    if (m_UseProxy)
    {
        // The connection is to the proxy, so the join names the real server by address. At this
        // time m_ServerAddress is still that of the server; ReceivePlayerInit replaces it later.
        join.WriteUInt8(kProxyClientInit);
        join.WriteUInt32(1);
        WriteSystemAddress(join, m_ServerAddress);
        // The server's password never leaves: the proxy carries a proof the server checks.
        std::vector<uint8_t> proof = m_ServerPassword.empty() ? std::vector<uint8_t>() : MakePasswordProof(m_ServerPassword);
        // The bit tells whether a length and the proof's bytes follow; without a password it is 0
        // and nothing is added.
        join.WriteBit(!proof.empty());
        if (!proof.empty())
        {
            join.WriteUInt32(uint32_t(proof.size()));
            join.WriteBytes(proof.data(), proof.size());
        }
        join.WriteBit(m_UseNat);
        join.WriteUInt32(1);
        target = m_ProxyAddress;
        NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        join.WriteUInt8(kClientInit);
        join.WriteUInt32(kProtocolVersion);
        target = sender;
        // In a direct join, whichever system accepted the connection is the server from now on.
        // This also covers an address found through punchthrough.
        m_ServerAddress = sender;
    }
    // Must be remembered, because ReceivePlayerInit ignores an initialization from any other
    // address.
    m_JoinTarget = target;
    if (!m_Peer->Send(join, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false))
        NetworkError(nullptr, "Failed to send client init to server.");
    NetworkInfo(nullptr, "Connected to %s\n", sender.ToString().c_str());
}

// Adds the sender, or the client behind the proxy when relayedAddress is given, and sends it what
// it needs to play. The stream must stand at the protocol version. The checks come before the
// first change, so a refused join leaves no record, slot or view ID batch behind.
void NetworkManager::AcceptNewPlayer(const SystemAddress* relayedAddress)
{
    const SystemAddress& sender = m_Packet->systemAddress;
    // Only a running server takes joins, and each connection joins once.
    if (!IsServer())
    {
        NetworkError(nullptr, "Join request from %s ignored: this system is not a server.", sender.ToString().c_str());
        return;
    }
    // From here on a relayed client is known by its own address, while the answer still goes to
    // the sender, which is the proxy.
    SystemAddress playerAddress = relayedAddress ? *relayedAddress : sender;
    if (GetPlayerRecord(playerAddress))
    {
        NetworkError(nullptr, "Repeated join request from %s ignored.", playerAddress.ToString().c_str());
        return;
    }
    uint32_t version = 0;
    if (!m_Stream.ReadUInt32(version))
    {
        NetworkError(nullptr, "Malformed join request from %s ignored.", playerAddress.ToString().c_str());
        return;
    }
    // Requires room for the largest number of batches one message can hold, so the loop of
    // AssignBatch below stays within the ID range. The batch size is checked first because it is
    // the divisor. Dividing the limit avoids multiplying a growing count by the size.
    if (!NetworkViewIDAllocator::IsUsableBatchSize(m_ViewIDAllocator.GetBatchSize()) ||
        uint32_t(m_ViewIDAllocator.GetBatchOwners().size()) + kMaxBatchesPerMessage >
            NetworkViewIDAllocator::kMaxAllocatedID / m_ViewIDAllocator.GetBatchSize())
    {
        NetworkError(nullptr, "No view IDs are left for a new player.");
        return;
    }
    // InitializeServer sets the counter to 0, the server's own ID, so the first client is 1. The
    // counter does not go back when a player leaves, so an ID is not given out twice in a session.
    int newPlayer = ++m_HighestPlayerID;
    NetworkVerbose(nullptr, "Network protocol version %d connected", int(version));

    NetworkPlayerRecord record;
    record.playerID = newPlayer;
    record.slotIndex = AllocatePlayerSlot();
    record.guid = m_Packet->guid.ToString();
    BitStream reply;
    if (relayedAddress)
    {
        record.address = *relayedAddress;
        record.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", relayedAddress->ToString().c_str());
        // For a relayed client the ordinary reply is wrapped: a proxy message id and the client's
        // address go in front of kPlayerInit.
        reply.WriteUInt8(kProxyServerMessage);
        WriteSystemAddress(reply, *relayedAddress);
    }
    else
        record.address = sender;
    m_Players.push_back(record);

    uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up to whole batches: with 50 IDs per batch, a minimum of 100 gives 99 / 50 + 1 = 2
    // batches, and 101 gives 3. The limit below matches the one the client checks.
    uint32_t batches = uint32_t(m_MinimumAllocatableViewIDs - 1) / batchSize + 1;
    if (batches > kMaxBatchesPerMessage)
        batches = kMaxBatchesPerMessage;
    // ReceivePlayerInit reads these fields in this same order: a 1, the server's player ID, the
    // new player's ID, the batch size, the batch count and then the batches. A change here needs
    // the same change there.
    reply.WriteUInt8(kPlayerInit);
    reply.WriteUInt32(1);
    reply.WriteUInt32(uint32_t(m_PlayerID));
    reply.WriteUInt32(uint32_t(newPlayer));
    reply.WriteUInt32(batchSize);
    reply.WriteUInt32(batches);
    for (uint32_t i = 0; i < batches; ++i)
        reply.WriteUInt32(uint32_t(m_ViewIDAllocator.AssignBatch(newPlayer)));
    NetworkVerbose(nullptr, "Allocated %d batches of size %d for player %d", int(batches), int(batchSize), newPlayer);

    if (m_Peer->Send(reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, sender, false))
        NetworkInfo(nullptr, "Sent initalization to player %d", newPlayer);
    else
        NetworkError(nullptr, "Failed to send initialization message to new client");

    // Comes after the initialization, as the client has no player ID or view IDs before it. The
    // scripts are told last, when the record is in the table and both sends have been made.
    SendBufferedRPCs(m_Players.back());
    SendNetworkMessage(kOnPlayerConnected, newPlayer);
}

// Returns the lowest free slot: with slots 0, 1 and 3 in use it gives 2. Slots index the
// per-player bits kept in each view, so they are reused to keep those bits few, whereas player IDs
// are not.
int NetworkManager::AllocatePlayerSlot()
{
    uint32_t count = m_UsedPlayerSlots.size();
    uint32_t slot = 0;
    while (slot < count && m_UsedPlayerSlots.test(slot))
        ++slot;
    if (slot == count)
    {
        // All slots are taken, so one is added at the end, already marked as used, and brought
        // into scope in every view.
        m_UsedPlayerSlots.resize(count + 1, true);
        for (auto n = m_AllViews.begin(); n != m_AllViews.end(); ++n)
            n->GetData()->SetScope(int(slot), true);
        return int(slot);
    }
    m_UsedPlayerSlots.set(slot);
    for (auto n = m_AllViews.begin(); n != m_AllViews.end(); ++n)
    {
        NetworkView& view = *n->GetData();
        // The bit still speaks of the player who had this slot before. Unless it is cleared, the
        // view would count its initial state as already sent to the newcomer. A view with a
        // shorter bit set has nothing to clear.
        if (slot < view.GetInitialStateSent().size())
            view.GetInitialStateSent().reset(slot);
        view.SetScope(int(slot), true);
    }
    return int(slot);
}

// The client's last step in joining: checks the server's answer in full, then stores the IDs,
// records the server as a player and becomes a client. Setting m_PeerType makes IsClient true,
// which is what refuses a second initialization.
void NetworkManager::ReceivePlayerInit()
{
    const SystemAddress& sender = m_Packet->systemAddress;
    // Only the system this client asked to join may set it up, and only once.
    if (IsServer() || IsClient() || m_JoinTarget.IsUnassigned() || sender != m_JoinTarget)
    {
        NetworkError(nullptr, "Player initialization from %s ignored.", sender.ToString().c_str());
        return;
    }
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    m_Stream.IgnoreBits(8);
    uint32_t one, serverPlayer, ownPlayer, batchSize, batches;
    bool ok = m_Stream.ReadUInt32(one) && m_Stream.ReadUInt32(serverPlayer) && m_Stream.ReadUInt32(ownPlayer) &&
              m_Stream.ReadUInt32(batchSize) && m_Stream.ReadUInt32(batches);
    // Nothing has been stored yet, so a bad message changes no state. The batches must really be
    // present: 2 of them need 64 unread bits. The 64-bit product cannot wrap for a large count,
    // and after this test the reads in the loop have their data.
    if (!ok || !NetworkViewIDAllocator::IsUsableBatchSize(batchSize) || batches > kMaxBatchesPerMessage ||
        uint64_t(batches) * 32 > m_Stream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr, "Malformed player initialization from %s ignored.", sender.ToString().c_str());
        return;
    }
    m_PlayerID = int(ownPlayer);
    // Reset comes before AddOwnBatch, since it starts the allocator anew with the server's batch
    // size.
    m_ViewIDAllocator.Reset(batchSize, uint32_t(m_MinimumAllocatableViewIDs), int(serverPlayer), int(ownPlayer));
    for (uint32_t i = 0; i < batches; ++i)
    {
        uint32_t batch = 0;
        m_Stream.ReadUInt32(batch);
        m_ViewIDAllocator.AddOwnBatch(batch);
    }
    // The server needs a record of its own, because sender lookups and the group test in
    // MayReceiveGroup refuse an address that is not in the table.
    NetworkPlayerRecord server;
    server.playerID = int(serverPlayer);
    server.slotIndex = 0;
    server.address = sender;
    server.guid = m_Packet->guid.ToString();
    m_Players.push_back(server);
    m_PeerType = kNetworkPeerClient;
    // All 32 groups start enabled; Disconnect sets the mask back to 0.
    m_SendingGroups = 0xFFFFFFFFu;
    // From now on states and RPCs for the server go to the proxy, the system this client is
    // connected to. It has to wait until here, because the join still named the real server.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Sent after the ID, the table and the peer type are set, so a script handler can use the
    // network at once.
    SendNetworkMessage(kOnConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// Sorts a lost connection by who was at the other end. The service addresses are ruled out first,
// so that losing one of them is not taken for a player leaving.
void NetworkManager::HandleDisconnection(uint8_t id)
{
    const SystemAddress& sender = m_Packet->systemAddress;
    // The old connection of a server that moved to another master server or facilitator ends as
    // expected, so nothing is to be done.
    if (IsServer() && (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress))
        return;
    if (sender == m_ConnectionTesterAddress)
        return;
    // A server needs the facilitator for clients still to come, so it connects again. A client has
    // no further use for it and falls through to the tests below.
    if (sender == m_FacilitatorAddress && IsServer())
    {
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0,
                            kConnectAttempts, kConnectIntervalMs))
            NetworkInfo(nullptr, "Connection lost to NAT facilitator, reconnecting.\n");
        else
            NetworkError(nullptr, "Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkVerbose(nullptr, "Lost connection to proxy server at %s", sender.ToString().c_str());
        if (IsClient())
            SendNetworkMessage(kOnDisconnectedFromServer, id);
        return;
    }
    if (IsServer())
    {
        NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s",
                    GetPlayerIDFromAddress(sender), sender.ToString().c_str());
        PlayerDisconnected(sender);
    }
    else if (sender == m_ServerAddress || sender == m_JoinTarget)
    {
        // Reached just when the server or the join target is lost; on a system that is no server,
        // the loss of any other connection is ignored.
        LogString("The server has disconnected from the client. Most likely the server has shut down.");
        LostServer(id);
    }
}

// Also called for relayed clients, with their own address. The record stays in the table, marked
// as leaving, while the scripts are told, so that a handler can still look the player up.
void NetworkManager::PlayerDisconnected(const SystemAddress& address)
{
    int player = GetPlayerIDFromAddress(address);
    if (player == -1)
    {
        NetworkError(nullptr, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    GetPlayerRecord(player)->leaving = true;
    SendNetworkMessage(kOnPlayerDisconnected, player);
    // Searched again by ID and not through an earlier pointer, because the message handlers may
    // have changed the table.
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (it->playerID != player)
            continue;
        // Frees the slot for the next player. AllocatePlayerSlot clears the old bits in the views
        // when it gives the slot out again.
        if (uint32_t(it->slotIndex) < m_UsedPlayerSlots.size())
            m_UsedPlayerSlots.reset(uint32_t(it->slotIndex));
        m_Players.erase(it);
        break;
    }
}

// The scripts are told while this is still a client with the server in its table. With the type
// then set to disconnected, a later Disconnect does not send the same message again.
void NetworkManager::LostServer(uint8_t id)
{
    SendNetworkMessage(kOnDisconnectedFromServer, id);
    m_PeerType = kNetworkPeerDisconnected;
    m_Players.clear();
}

// Unpacks a message the proxy passes on for a client and handles it as if the client had sent it,
// using the relayed address as the sender.
void NetworkManager::HandleRelayedMessage()
{
    // Only the proxy this server uses relays for others.
    if (!IsServer() || !m_UseProxy || m_Packet->systemAddress != m_ProxyAddress)
    {
        NetworkError(nullptr, "Relayed message from %s ignored: it is not the proxy server.", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    m_Stream.IgnoreBits(8);
    SystemAddress relayed;
    // The length is tested too, because byte 7 is read next and exists from 8 bytes on.
    if (!ReadSystemAddress(m_Stream, relayed) || m_Packet->length < 8)
    {
        NetworkError(nullptr, "Malformed relayed message from the proxy server ignored.");
        return;
    }
    // The outer id is byte 0 and the address bytes 1 to 6, so the inner message starts at byte 7.
    // If that is a timestamp, its 9 bytes put the real id at 7 + 9 = 16.
    uint8_t inner = m_Packet->data[7];
    if (inner == ID_TIMESTAMP && m_Packet->length > 16)
        inner = m_Packet->data[16];
    switch (inner)
    {
        case ID_RPC:
            // The wrapper is cut off, and the relayed address makes the RPC count as the client's
            // and not the proxy's.
            if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data + 7, m_Packet->length - 7, relayed))
                NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
            return;
        case ID_DISCONNECTION_NOTIFICATION:
            NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                        GetPlayerIDFromAddress(relayed), relayed.ToString().c_str());
            PlayerDisconnected(relayed);
            return;
        case kStateUpdate:
        case kStateUpdateInitial:
        {
            NetworkVerbose(nullptr, "State update from client %s, through proxy", relayed.ToString().c_str());
            // The stream is replaced by one that starts at the inner message, as
            // ReceiveStateUpdate expects to read the id first.
            BitStream inner(m_Packet->data + 7, m_Packet->length - 7);
            m_Stream = inner;
            ReceiveStateUpdate(relayed);
            return;
        }
        case kClientInit:
        {
            // The stream stands behind the address. The inner id and the proxy's version are
            // skipped, which leaves it at the protocol version for both the proof check and
            // AcceptNewPlayer.
            m_Stream.IgnoreBits(8);
            uint32_t proxyVersion = 0;
            if (!m_Stream.ReadUInt32(proxyVersion))
                return;
            NetworkVerbose(nullptr, "Proxy version %d", int(proxyVersion));
            if (!AcceptRelayedJoinProof())
            {
                NetworkError(nullptr, "A proxied client %s did not prove the server password; it was not registered.",
                             relayed.ToString().c_str());
                return;
            }
            AcceptNewPlayer(&relayed);
            return;
        }
        default:
            NetworkError(nullptr, "Unhandled relayed message %d from %s", int(inner), relayed.ToString().c_str());
            return;
    }
}

bool NetworkManager::AcceptRelayedJoinProof()
{
    // After the protocol version: a bit, then the proof's length and bytes. The stream is left
    // where it was for the join itself.
    size_t start = m_Stream.GetReadOffset();
    // Reads ahead and then goes back, whether or not the read succeeded, so that AcceptNewPlayer
    // can read the version itself. The result tells whether the join may go on.
    uint32_t version = 0, length = 0;
    bool hasProof = false;
    std::vector<uint8_t> proof(kPasswordProofSize);
    // The length must equal the buffer's size before the bytes are read, so a sent length can
    // never write past the buffer. Without the proof bit neither is read.
    bool read = m_Stream.ReadUInt32(version) && m_Stream.ReadBit(hasProof) &&
                (!hasProof || (m_Stream.ReadUInt32(length) && length == kPasswordProofSize && m_Stream.ReadBytes(proof.data(), proof.size())));
    m_Stream.SetReadOffset(start);
    std::string password = m_Peer->GetIncomingPassword();
    // Without an incoming password a well-formed join is enough, and a proof sent along is not
    // checked.
    if (password.empty())
        return read;
    if (!read || !hasProof || !CheckPasswordProof(password, proof.data(), proof.size()))
        return false;
    // The first 16 bytes serve as the proof's nonce and are accepted once: a join that repeats
    // them is refused even when the password matches. It is stored after the check, so a wrong
    // proof takes up no room.
    std::vector<uint8_t> nonce(proof.begin(), proof.begin() + 16);
    for (const std::vector<uint8_t>& used : m_UsedJoinProofs)
        if (used == nonce)
            return false;
    m_UsedJoinProofs.push_back(nonce);
    // Bounds the memory: the 4097th nonce pushes out the oldest.
    if (m_UsedJoinProofs.size() > 4096)
        m_UsedJoinProofs.pop_front();
    return true;
}

// Receives the answer to the request sent in HandleConnectionAccepted. Port 0 means that the proxy
// had none to give. The scripts get kOnServerInitialized either way, with -2 for a working relay
// and -1 for none.
void NetworkManager::HandleProxyAnswer()
{
    if (!IsServer() || !m_UseProxy || m_Packet->systemAddress != m_ProxyAddress)
    {
        NetworkError(nullptr, "Proxy answer from %s ignored: it is not the proxy server.", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    m_Stream.IgnoreBits(8);
    uint32_t version = 0;
    uint16_t port = 0;
    if (!m_Stream.ReadUInt32(version) || !m_Stream.ReadUInt16(port))
    {
        NetworkError(nullptr, "Malformed proxy answer ignored.");
        return;
    }
    NetworkVerbose(nullptr, "Proxy version %d", int(version));
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkVerbose(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        SendNetworkMessage(kOnServerInitialized, -2);
    }
    else
    {
        NetworkVerbose(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkMessage(kOnServerInitialized, -1);
    }
}

// ------------------------------------------------------------ connecting and disconnecting

int NetworkManager::InitializeServer(int connections, int port, const char* bindAddress)
{
    // Starting again ends the running session first. Passing false keeps the incoming password and
    // the security settings, which may have been set for the server about to start.
    if (m_Peer->IsActive())
        Disconnect(0, false);
    // The ranges are checked before the casts: port 65536 would otherwise become 0 as an unsigned
    // short. The order of the conditions keeps Startup from running with such a value.
    if (connections < 0 || connections > 0xFFFE || port < 0 || port > 0xFFFF ||
        !m_Peer->Startup((unsigned short)connections, (unsigned short)port, bindAddress))
    {
        NetworkError(nullptr, "Failed to initialize network interface. Is the listen port already in use?");
        return -1;
    }
    m_Peer->SetMaximumIncomingConnections((unsigned short)connections);
    m_ConnectionLimit = connections;
    m_PeerType = kNetworkPeerServer;
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_SendingGroups = 0xFFFFFFFFu;
    // Keeps the batch size already in use and takes 50 when it is 0. The server owns its IDs as
    // player 0.
    m_ViewIDAllocator.Reset(m_ViewIDAllocator.GetBatchSize() ? m_ViewIDAllocator.GetBatchSize() : 50,
                            uint32_t(m_MinimumAllocatableViewIDs), 0, 0);
    NetworkInfo(nullptr, "Running as server. Player ID is 0.");
    // A facilitator or proxy that cannot be reached is logged, but the server keeps running and 0
    // is returned.
    if (m_UseNat && !m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0,
                                     kConnectAttempts, kConnectIntervalMs))
        NetworkError(nullptr, "Failed to connect to NAT facilitator at %s", m_FacilitatorAddress.ToString().c_str());
    if (m_UseProxy && !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                                       int(m_ProxyPassword.size()), kConnectAttempts, kConnectIntervalMs))
        NetworkError(nullptr, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
    return 0;
}

// Returns 0 when the request was sent, -2 for trouble with the proxy and -3 for the rest. A 0 does
// not mean connected: the outcome arrives later as a packet, handled by HandleConnectionAccepted
// or one of the failure cases.
int NetworkManager::ClientConnect(const char* host, int port, const std::string& password)
{
    // By this point any punchthrough is over or not wanted. Left on, it would make
    // HandleConnectionAccepted start one when the facilitator accepts.
    SetUseNat(false);
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 0, nullptr))
    {
        NetworkError(nullptr, "Failed to initialize network interface.");
        return -3;
    }
    if (m_UseProxy)
    {
        if (!ResolveAddress(m_ProxyAddress, "", "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."))
            return -2;
        // Connects to the proxy with the proxy's own password. The server's address and password
        // are just kept for the join, which is sent once the proxy accepts.
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             int(m_ProxyPassword.size()), kConnectAttempts, kConnectIntervalMs))
        {
            NetworkError(nullptr, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        m_ServerAddress.SetBinaryAddress(host);
        m_ServerAddress.port = (unsigned short)port;
        if (!password.empty())
            m_ServerPassword = password;
    }
    else
    {
        if (!m_Peer->Connect(host, (unsigned short)port, password.c_str(), int(password.size()), kConnectAttempts,
                             kConnectIntervalMs))
        {
            NetworkError(nullptr, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return -3;
        }
        m_ServerPassword = password;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Ends the session and sets its state back; it may also be called when nothing is running. The
// NAT, proxy and facilitator settings are kept, and ShutdownOnQuit resets those.
void NetworkManager::Disconnect(int timeoutMs, bool resetSecurity)
{
    // Comes before the shutdown, because the host's registration goes over this manager's peer.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->UnregisterHost();
    m_Peer->Shutdown(unsigned(timeoutMs < 0 ? 0 : timeoutMs));
    // The type is still the old one here, so the scripts are told just when there was a session,
    // and before the player table is emptied.
    if (m_PeerType == kNetworkPeerServer || m_PeerType == kNetworkPeerClient)
        SendNetworkMessage(kOnDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION);
    if (resetSecurity)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    ClearRPCBuffer();
    // A queue stopped in the old session would otherwise leave the next one without any packets.
    m_MessageQueueRunning = true;
    m_PeerType = kNetworkPeerDisconnected;
    m_SendingGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = kUnassignedSystemAddress;
    m_JoinTarget = kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_PendingInternalConnect = false;
    m_LastSendTime = -1.0F;
    // Slot numbers start again at 0, so the per-slot bits in the views must go as well; the next
    // call clears them.
    m_UsedPlayerSlots.clear();
    ResetViewsForDisconnect();
}

// Forgets which players had a view's initial state and who owned it. Otherwise the first player of
// the next session would take over the bits of the old slot 0.
void NetworkManager::ResetViewsForDisconnect()
{
    for (auto n = m_AllViews.begin(); n != m_AllViews.end(); ++n)
    {
        n->GetData()->GetInitialStateSent().clear();
        n->GetData()->ClearOwner();
    }
}

void NetworkManager::ShutdownOnQuit()
{
    // Does nothing unless the input manager reports a quit, so a call at another time leaves the
    // session alone.
    InputManager* input = GetInputManagerPtr();
    if (!input || !input->ShouldQuit())
        return;
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    SetUseNat(false);
    m_FacilitatorAddress = SystemAddress(0, 50005);
    m_ConnectionTesterAddress = SystemAddress(0, 10737);
    m_ConnectionTester.reset();
    m_TesterStatus = -1;
    m_ConnectionLimit = 0;
    // Waits for the running ping to end. The worker releases its record itself, so the pointer
    // below is cleared without a Release.
    if (m_PingThread)
        m_PingThread->WaitForExit(true);
    if (m_PingInFlight)
        m_PingInFlight = nullptr;
    m_ProxyAddress = SystemAddress(0, 10746);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Attaches or detaches the punchthrough plugin. The early return keeps it from being attached
// twice or detached when it is not there. The facilitator is set first, so the plugin starts with
// the current address.
void NetworkManager::SetUseNat(bool use)
{
    if (use == m_UseNat)
        return;
    m_UseNat = use;
    m_NatPunchthrough.SetFacilitator(m_FacilitatorAddress);
    if (use)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

// Starts a chain that goes on in the packet handlers: the facilitator accepts, OpenNAT runs for
// the stored GUID, success connects to the server with the stored password, and its acceptance
// sends the join. A 0 means that the first request went out.
int NetworkManager::ConnectThroughNat(const PeerGUID& server, const std::string& password)
{
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 0, nullptr))
    {
        NetworkError(nullptr, "Failed to initialize network interface.");
        return -3;
    }
    SetUseNat(true);
    m_NatTargetGuid = server;
    m_ServerPassword = password;
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0,
                         kConnectAttempts, kConnectIntervalMs))
    {
        NetworkError(nullptr, "Failed to connect to NAT facilitator at %s", m_FacilitatorAddress.ToString().c_str());
        return -3;
    }
    return 0;
}

// Replaces a test still in progress. The status is -1 until Update or an incoming connection from
// the tester's address sets a result; a test that cannot start is removed at once.
bool NetworkManager::StartConnectionTest(bool natTypeTest)
{
    m_ConnectionTester.reset(new ConnectionTester(*this, m_ConnectionTesterAddress));
    if (!m_ConnectionTester->Start(natTypeTest ? ConnectionTester::kNatTypeTest : ConnectionTester::kReachabilityTest))
    {
        NetworkError(nullptr, "Failed to connect to connection tester at %s", m_ConnectionTesterAddress.ToString().c_str());
        m_ConnectionTester.reset();
        return false;
    }
    m_TesterStatus = -1;
    return true;
}

void NetworkManager::SetFacilitatorAddress(const SystemAddress& address)
{
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, LOW_PRIORITY);
    // Remembered so that HandleDisconnection, on a server, recognizes the end of the old
    // connection and does not take it for a client leaving.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    m_NatPunchthrough.SetFacilitator(address);
    if (m_Peer->IsConnected(m_PreviousFacilitatorAddress, false, false) &&
        !m_Peer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, kConnectAttempts, kConnectIntervalMs))
        NetworkError(nullptr, "Internal problem connecting to new facilitator address");
}

// ------------------------------------------------------------ views

NetworkView* NetworkManager::FindView(const NetworkViewID& id)
{
    // Looks through the synchronized views first and then the others, comparing one by one, and
    // gives null after logging when none matches. Callers must handle null, as an ID from the
    // network may name a view that does not exist here.
    for (ViewList* list : { &m_Sources, &m_NonSyncSources })
        for (auto n = list->begin(); n != list->end(); ++n)
            if (n->GetData()->GetViewID() == id)
                return n->GetData();
    NetworkError(nullptr, "View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

// Takes one more than the highest scene ID in use: 1, 2 and 7 give 8, and no scene views give 1.
// Gaps are not filled, and IDs allocated at run time are passed over.
NetworkViewID NetworkManager::AllocateSceneViewID()
{
    uint32_t highest = 0;
    for (auto n = m_AllViews.begin(); n != m_AllViews.end(); ++n)
    {
        const NetworkViewID& id = n->GetData()->GetViewID();
        if (id.IsSceneID() && id.m_ID > highest)
            highest = id.m_ID;
    }
    return NetworkViewID::Scene(highest + 1, 0);
}

NetworkViewID NetworkManager::AllocateViewID()
{
    // A server hands itself a new batch when the last ID is gone, without asking anyone.
    if (IsServer() && m_ViewIDAllocator.FreeIDCount() == 0)
        m_ViewIDAllocator.AssignServerBatch();
    NetworkViewID id = m_ViewIDAllocator.AllocateViewID();
    // A client asks for the next batch before it runs out.
    if (IsClient() && m_ViewIDAllocator.FreeIDCount() < m_ViewIDAllocator.GetBatchSize() &&
        m_ViewIDAllocator.GetRequestedBatchCount() == 0)
        RequestViewIDBatch();
    return id;
}

bool NetworkManager::WasViewIDAllocatedByMe(const NetworkViewID& id) const
{
    // Compares the owner of the ID's batch with this player. The answer therefore depends on the
    // current session's player ID.
    return m_ViewIDAllocator.FindOwner(id) == m_PlayerID;
}

bool NetworkManager::RequestViewIDBatch()
{
    if (!IsClient())
        return false;
    // Counted before sending, so AllocateViewID sees the request as open from this moment.
    m_ViewIDAllocator.AddRequestedBatch();
    return m_Peer->RPC("__RPCRequestViewIDBatch", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, nullptr);
}

// Reads the header of a state update and checks the sender's rights before the view sees any data.
// The stream must stand at the id byte. For a relayed update the sender is the client's own
// address.
void NetworkManager::ReceiveStateUpdate(const SystemAddress& sender)
{
    NetworkMessageInfo info;
    uint8_t id = 0;
    if (!m_Stream.ReadUInt8(id))
        return;
    if (id == ID_TIMESTAMP)
    {
        uint64_t time = 0;
        if (!m_Stream.ReadUInt64(time) || !m_Stream.ReadUInt8(id))
            return;
        // The time is sent in milliseconds and kept in seconds: 2500 becomes 2.5. The id read
        // after it replaces the timestamp marker.
        info.timestamp = double(time) / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(m_Stream))
    {
        NetworkError(nullptr, "Malformed state update from %s ignored.", sender.ToString().c_str());
        return;
    }
    info.viewID = viewID;
    info.sender = GetPlayerIDFromAddress(sender);
    NetworkView* view = FindView(viewID);
    if (!view)
    {
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str());
        return;
    }
    // Also turns away a sender without a player record, since MayReceiveGroup answers false for
    // it.
    if (!MayReceiveGroup(sender, view->GetGroup()))
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), int(view->GetGroup()));
        return;
    }
    if (IsClient())
    {
        // A set owner address marks a view this client controls; an update from outside must not
        // overwrite it.
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy the updates arrive from the proxy's address, so that one is expected in
        // place of the server's.
        SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != expected)
        {
            NetworkError(view, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && m_ViewIDAllocator.FindOwner(viewID) != info.sender)
    {
        // A client updates only what it owns.
        NetworkError(view, "State update for view '%s' from player %d, which does not own it, was ignored.",
                     viewID.ToString().c_str(), info.sender);
        return;
    }
    // The id goes along because it tells a kStateUpdateInitial from a plain kStateUpdate.
    view->ReceiveState(m_Stream, info, id);
}

IMPLEMENT_CLASS(NetworkManager)
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

NetworkManager& GetNetworkManager()
{
    // For callers that know the manager exists; the result is used as a reference without a test.
    return *static_cast<NetworkManager*>(GetManagerByIndex(ManagerContext::kNetworkManager));
}

NetworkManager* GetNetworkManagerPtr()
{
    // The form for startup and shutdown, when there may be no manager: callers must test for null.
    return static_cast<NetworkManager*>(GetManagerIfExists(ManagerContext::kNetworkManager));
}
