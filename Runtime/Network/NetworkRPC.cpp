/*
 * Carries remote procedure calls between server and clients, and builds network instantiation,
 * destruction and view-ID batches on top of them. A call travels as view ID, three mode bits, an
 * optional relay header and the arguments; the receiver finds the view, checks its group and hands
 * the arguments to the installed invoker. Clients send to the server, which passes calls on to the
 * other players and keeps the buffered ones for later replay. Buffer entries and the per-player
 * usage totals describe the same data, so they must change together. Instantiation relies on
 * sender and receiver walking a prefab's views in the same order.
 */
#include "Runtime/Network/NetworkRPC.h"

#include <functional>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptingUtility.h"

using namespace netkit;

namespace
{
// Null until SetRPCInvoker is called; InvokeRPC treats a null invoker as a failed call and logs
// it.
RPCInvoker gInvoker = nullptr;
InstantiateNotifier gInstantiateNotifier = nullptr;

// Visits depth first: the views on this object in component order, then those of each child.
// NetworkInstantiate collects IDs in this order from the prefab and InstantiateFromData hands them
// out in the same order on the clone, so changing the walk on one side alone would pair IDs with
// the wrong views.
void ForEachViewInHierarchy(Transform& transform, const std::function<void(NetworkView&)>& visit)
{
    GameObject& go = transform.GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* c = go.GetComponentPtrAtIndex(i);
        if (c && c->IsDerivedFrom(ClassID(NetworkView)))
            visit(*static_cast<NetworkView*>(c));
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            ForEachViewInHierarchy(*child, visit);
}

// Converts milliseconds to seconds, so a stamp of 2500 gives 2.5. A call without a stamp gives
// -1.0, which a receiver must not take for a time.
double TimestampSeconds(const RPCParameters& call)
{
    return call.hasTimestamp ? double(call.remoteTimestamp) / 1000.0 : -1.0;
}
}

void SetRPCInvoker(RPCInvoker invoker)
{
    gInvoker = invoker;
}

void SetInstantiateNotifier(InstantiateNotifier notifier)
{
    gInstantiateNotifier = notifier;
}

// The stream must already stand at the first argument, because the invoker gets it as it is. Both
// callers move the read position past the header first.
bool InvokeRPC(GameObject& go, const char* name, BitStream& arguments, const NetworkMessageInfo& info, NetworkView& view)
{
    if (gInvoker)
        return gInvoker(go, name, arguments, info, view);
    GetNetworkManager().NetworkError(&view, "RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                                     name, go.GetName());
    return false;
}

// ------------------------------------------------------------ receiving

void NetworkView::ReceiveRPC(RPCParameters* call)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(call->userData);
    BitStream data;
    data.SetDataBits(call->input, call->numberOfBitsOfData);
    NetworkViewID viewID;
    uint64_t mode = 0;
    // Mirrors the header written by SendRPC: the view ID, then three bits of which the low two are
    // the target and the third marks a buffered call.
    if (!viewID.Read(data) || !data.ReadBits(mode, 3))
    {
        manager.NetworkError(nullptr, "Malformed RPC '%s' from %s ignored.", call->functionName, call->sender.ToString().c_str());
        return;
    }
    manager.NetworkVerbose(nullptr, "Received RPC '%s'- mode %d - sender %s", call->functionName, int(mode & 3),
                           call->sender.ToString().c_str());
    // Only calls aimed at one player carry the extra relay bit, so it must be read exactly in this
    // case or the arguments would be read one bit off.
    if ((mode & 3) == kRPCPlayer)
    {
        bool relay = false;
        if (!data.ReadBit(relay))
            return;
        if (relay)
        {
            uint32_t target = 0;
            // Only the server forwards calls, and only those of its players.
            if (!manager.IsServer() || manager.GetPlayerIDFromAddress(call->sender) < 0 || !data.ReadUInt32(target))
            {
                manager.NetworkError(nullptr, "RPC '%s' relay request from %s ignored.", call->functionName,
                                     call->sender.ToString().c_str());
                return;
            }
            // The message is rebuilt rather than passed on: the relay bit becomes false and the
            // target number is dropped. If a client calls player 3, the server receives true and
            // 3, and player 3 receives false followed directly by the arguments, so it runs the
            // call instead of asking for another relay.
            BitStream forward;
            viewID.Write(forward);
            forward.WriteBits(mode, 3);
            forward.WriteBit(false);
            forward.WriteBitsFrom(data, data.GetReadOffset(), data.GetNumberOfUnreadBits());
            // The server does not need the view itself for a forwarded call, so this happens
            // before the lookup. RelayRPCToPlayer reports a target that is not connected.
            manager.RelayRPCToPlayer(call->functionName, forward, int(target));
            return;
        }
    }
    NetworkView* view = manager.FindView(viewID);
    if (!view)
    {
        manager.NetworkError(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                             call->functionName, viewID.ToString().c_str());
        return;
    }
    if (!manager.MayReceiveGroup(call->sender, view->GetGroup()))
    {
        manager.NetworkInfo(view, "RPC %s is ignored since the group of the network view is disabled.", call->functionName);
        return;
    }
    // Remembers where the arguments start, since relaying works on the whole message, header
    // included, while the local call must begin behind the header.
    size_t arguments = data.GetReadOffset();
    data.ResetReadPointer();
    // Relaying comes before the local call, so the other players are sent this call ahead of
    // anything the procedure sends in response. On a client RelayRPC only logs.
    manager.RelayRPC(call->functionName, int(mode), viewID, view->GetGroup(), call->remoteTimestamp, call->sender, data);
    data.SetReadOffset(arguments);
    NetworkMessageInfo info;
    info.timestamp = TimestampSeconds(*call);
    // The sender is looked up from the address the message came from; the message itself carries
    // no player number that could be believed instead.
    info.sender = manager.GetPlayerIDFromAddress(call->sender);
    info.viewID = viewID;
    // A view without a game object has no scripts to call, but the call has been relayed and
    // buffered by then.
    if (view->GetGameObjectPtr())
        InvokeRPC(view->GetGameObject(), call->functionName, data, info, *view);
}

// ------------------------------------------------------------ relaying and the buffer

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, uint64_t timestamp,
                              const SystemAddress& sender, BitStream& data)
{
    NetworkVerbose(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    // Target and buffering are independent. A call for everyone with the buffered bit is both
    // broadcast now and stored, while a buffered call for the server alone is only stored.
    int target = mode & 3;
    if (target == kRPCOthers || target == kRPCAll)
        BroadcastRPC(name, data, HIGH_PRIORITY, sender, &timestamp, group);
    if (mode & kRPCBuffered)
        AddToRPCBuffer(name, GetPlayerIDFromAddress(sender), viewID, group, data);
}

// Wraps a call for a player who is reached through the proxy. The prefix, a message ID and the
// player's address, goes in front of the call so that the packet sent to the proxy names its final
// receiver.
bool NetworkManager::SendRPCToProxy(const char* name, const BitStream& data, const NetworkPlayerRecord& player,
                                    const uint64_t* timestamp, PacketPriority priority)
{
    BitStream prefix;
    prefix.WriteUInt8(kProxyServerMessage);
    WriteSystemAddress(prefix, player.address);
    return m_Peer->RPC(name, &data, priority, RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, &prefix);
}

// Sends to each player except the sender, those who are leaving and those whose send mask excludes
// the group. Passing the unassigned address as sender is how the server's own calls go out without
// leaving out a player.
int NetworkManager::BroadcastRPC(const char* name, const BitStream& data, PacketPriority priority,
                                 const SystemAddress& sender, const uint64_t* timestamp, uint32_t group)
{
    // Loops over a copy, so a change to the player list while sending cannot invalidate the
    // iteration.
    for (const NetworkPlayerRecord& p : std::vector<NetworkPlayerRecord>(m_Players))
    {
        // The range test must precede the shift, since shifting a 32-bit value by 32 or more is
        // undefined. Group 3 tests mask bit 8; a group of 32 or above reaches no player.
        if (p.address == sender || group >= 32 || !(p.sendGroups & (1u << group)) || p.leaving)
            continue;
        if (p.relayed)
        {
            if (!SendRPCToProxy(name, data, p, timestamp, priority))
                NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, &data, priority, RELIABLE_ORDERED, 0, p.address, false, timestamp))
            NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
    }
    // This is the size of the player list, not the number of sends: skipped players and failed
    // sends are included.
    return int(m_Players.size());
}

void NetworkManager::RelayRPCToPlayer(const char* name, const BitStream& data, int player)
{
    NetworkPlayerRecord* p = GetPlayerRecord(player);
    if (!p)
    {
        NetworkError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name, player);
        return;
    }
    // The call is stamped with the server's time of forwarding, because the original stamp is not
    // passed to this method.
    uint64_t now = GetTimeMS();
    bool sent;
    if (p->relayed)
    {
        NetworkVerbose(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name, p->address.ToString().c_str());
        sent = SendRPCToProxy(name, data, *p, &now, HIGH_PRIORITY);
    }
    else
        sent = m_Peer->RPC(name, &data, HIGH_PRIORITY, RELIABLE_ORDERED, 0, p->address, false, &now);
    if (!sent)
        NetworkError(nullptr, "Couldn't relay RPC call '%s'", name);
}

// Stores a call for replay to later players and charges it to the player who made it. A refusal
// affects only the buffer: RelayRPC has already broadcast the call to the players now connected.
void NetworkManager::AddToRPCBuffer(const char* name, int player, const NetworkViewID& viewID, uint32_t group,
                                    const BitStream& data)
{
    // Creates a zeroed record on a player's first call. ForgetBufferedRPC erases it when the count
    // returns to zero.
    BufferedRPCUse& use = m_RPCBufferUse[player];
    size_t bytes = data.GetNumberOfBytesUsed();
    // The server's own calls are its scripts' business; a client's are bounded.
    if (player != m_PlayerID &&
        (use.count >= kMaxBufferedRPCsPerPlayer || use.bytes + bytes > kMaxBufferedRPCBytesPerPlayer))
    {
        if (!use.refusalLogged)
            NetworkError(nullptr, "RPC '%s' of player %d was not buffered: the player already has %u buffered calls of %zu bytes. "
                         "Further calls past the bound are refused without a message.",
                         name, player, use.count, use.bytes);
        use.refusalLogged = true;
        return;
    }
    ++use.count;
    use.bytes += bytes;
    BufferedRPC* entry = new BufferedRPC;
    entry->name = name;
    entry->viewID = viewID;
    entry->playerID = player;
    entry->group = group;
    // Copies the bits into the entry's own stream, because the caller's stream ends with the call
    // being handled. The copy has the same length, so ForgetBufferedRPC later subtracts exactly
    // the bytes added here.
    entry->data.WriteBitsFrom(data, 0, data.GetNumberOfBitsUsed());
    // The list links a node inside the entry and the entry is freed by hand, so whoever takes it
    // off the list must also delete it, as RemoveRPCs and ClearRPCBuffer do.
    m_RPCBuffer.push_back(entry->node);
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name);
}

// Replays the buffer from the front, in the order the calls were added. That order matters: an
// instantiation has to arrive before the calls on the views it creates.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    // Entries keep no time of their own, so all replayed calls carry the time of the replay rather
    // than that of the original call.
    uint64_t now = GetTimeMS();
    for (auto n = m_RPCBuffer.begin(); n != m_RPCBuffer.end(); ++n)
    {
        BufferedRPC& entry = *n->GetData();
        if (player.relayed)
        {
            if (!SendRPCToProxy(entry.name.c_str(), entry.data, player, &now, HIGH_PRIORITY))
                NetworkError(nullptr, "Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(entry.name.c_str(), &entry.data, HIGH_PRIORITY, RELIABLE_ORDERED, 0, player.address, false, &now))
            NetworkError(nullptr, "Couldn't send buffered RPCs to client");
    }
}

// Takes one entry off its player's totals. It must run while the entry still exists, as it reads
// the player and data size from it, and it neither unlinks nor deletes the entry.
void NetworkManager::ForgetBufferedRPC(const BufferedRPC& entry)
{
    auto use = m_RPCBufferUse.find(entry.playerID);
    if (use == m_RPCBufferUse.end())
        return;
    // Both subtractions stop at zero, since an unsigned value going below it would wrap to a huge
    // total and block the player's further calls.
    use->second.count = use->second.count > 0 ? use->second.count - 1 : 0;
    size_t bytes = entry.data.GetNumberOfBytesUsed();
    use->second.bytes = use->second.bytes > bytes ? use->second.bytes - bytes : 0;
    // Erasing the record also clears its refusal flag, so a player who later reaches the bound
    // again is logged again.
    if (use->second.count == 0)
        m_RPCBufferUse.erase(use);
}

// Walks the whole list, so the cost grows with the buffer.
int NetworkManager::GetBufferedRPCCount() const
{
    int n = 0;
    for (auto node = m_RPCBuffer.begin(); node != m_RPCBuffer.end(); ++node)
        ++n;
    return n;
}

void NetworkManager::ClearRPCBuffer()
{
    while (!m_RPCBuffer.empty())
    {
        BufferedRPC* entry = m_RPCBuffer.begin()->GetData();
        // Unlinked before it is freed, so the next round's begin() does not yield a deleted entry.
        entry->node.RemoveFromList();
        delete entry;
    }
    m_RPCBufferUse.clear();
}

// On a client this only asks the server and changes nothing locally. Elsewhere it deletes the
// entries that match all three filters, where a zero view ID matches every view and player -1
// every player. Player 2 with a zero ID and mask 0xFFFFFFFF thus drops all of player 2's calls in
// groups 0 to 31.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream message;
        message.WriteUInt8(kRemoveRPCs);
        message.WriteUInt32(uint32_t(player));
        viewID.Write(message);
        message.WriteUInt32(groupMask);
        if (m_Peer->Send(message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto n = m_RPCBuffer.begin(); n != m_RPCBuffer.end();)
    {
        BufferedRPC& entry = *n->GetData();
        // Advances before the entry can be unlinked and deleted, since the iterator would
        // otherwise point into freed memory.
        ++n;
        bool inGroup = entry.group < 32 && (groupMask & (1u << entry.group));
        if (!inGroup || !(viewID.IsZero() || entry.viewID == viewID) || !(player == -1 || entry.playerID == player))
            continue;
        NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry.name.c_str(),
                    entry.viewID.ToString().c_str(), entry.playerID, int(entry.group));
        // The order is fixed: the totals are taken from the entry, then it is unlinked, then
        // freed.
        ForgetBufferedRPC(entry);
        entry.node.RemoveFromList();
        delete &entry;
        ++removed;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCsMessage()
{
    int sender = GetPlayerIDFromAddress(m_Packet->systemAddress);
    m_Stream.SetData(m_Packet->data, m_Packet->length);
    // Skips the message ID byte; the fields then follow in the order RemoveRPCs wrote them.
    m_Stream.IgnoreBits(8);
    uint32_t player = 0, groups = 0;
    NetworkViewID viewID;
    if (!IsServer() || sender < 0 || !m_Stream.ReadUInt32(player) || !viewID.Read(m_Stream) || !m_Stream.ReadUInt32(groups))
    {
        NetworkError(nullptr, "Remove RPCs command from %s ignored.", m_Packet->systemAddress.ToString().c_str());
        return;
    }
    // A client removes only its own buffered calls.
    if (int(player) != sender)
    {
        NetworkError(nullptr, "Player %d may not remove the buffered calls of player %d.", sender, int(player));
        return;
    }
    RemoveRPCs(int(player), viewID, groups);
}

// ------------------------------------------------------------ calling

bool NetworkManager::SendRPC(const char* name, NetworkView& view, int mode, int targetPlayer, const BitStream& arguments)
{
    int target = mode & 3;
    BitStream data;
    view.GetViewID().Write(data);
    data.WriteBits(uint64_t(mode & 7), 3);
    // A client has a connection only to the server, so a call for another player must be forwarded
    // there. For the server's own player the direct send is enough, and the relay bit stays false.
    bool relayThroughServer = target == kRPCPlayer && IsClient() && targetPlayer != m_ViewIDAllocator.GetServerPlayer();
    if (target == kRPCPlayer)
    {
        data.WriteBit(relayThroughServer);
        if (relayThroughServer)
            data.WriteUInt32(uint32_t(targetPlayer));
    }
    // Marks the end of the header, whose length varies with the view ID and the relay fields, so
    // the local call below can start at the arguments.
    size_t argumentStart = data.GetNumberOfBitsUsed();
    data.WriteBitsFrom(arguments, 0, arguments.GetNumberOfBitsUsed());
    uint64_t now = GetTimeMS();

    // A client calling everyone runs the procedure here at once; the server then leaves out the
    // sender when it broadcasts, so it does not run twice.
    bool runHere = target == kRPCAll || (target == kRPCServer && IsServer()) ||
                   (target == kRPCPlayer && targetPlayer == m_PlayerID);
    bool sent = true;
    if (IsServer())
    {
        if (target == kRPCOthers || target == kRPCAll)
            BroadcastRPC(name, data, HIGH_PRIORITY, kUnassignedSystemAddress, &now, view.GetGroup());
        else if (target == kRPCPlayer && targetPlayer != m_PlayerID)
            RelayRPCToPlayer(name, data, targetPlayer);
        if (mode & kRPCBuffered)
            AddToRPCBuffer(name, m_PlayerID, view.GetViewID(), view.GetGroup(), data);
    }
    else if (IsClient() && !(target == kRPCPlayer && targetPlayer == m_PlayerID))
        sent = m_Peer->RPC(name, &data, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, &now);
    else if (!IsClient())
        return false;
    if (runHere && view.GetGameObjectPtr())
    {
        data.SetReadOffset(argumentStart);
        NetworkMessageInfo info;
        info.timestamp = double(now) / 1000.0;
        info.sender = m_PlayerID;
        info.viewID = view.GetViewID();
        InvokeRPC(view.GetGameObject(), name, data, info, view);
    }
    return sent;
}

// ------------------------------------------------------------ view-ID batches

void NetworkManager::RPCRequestViewIDBatch(RPCParameters* call)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(call->userData);
    int player = manager.GetPlayerIDFromAddress(call->sender);
    if (!manager.IsServer() || player < 0)
    {
        manager.NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    NetworkPlayerRecord& record = *manager.GetPlayerRecord(player);
    // Checked before AssignBatch, so a refused request uses up no batch.
    if (record.requestedBatches >= kMaxRequestedBatchesPerPlayer)
    {
        if (!record.batchRefusalLogged)
            manager.NetworkError(nullptr, "Player %d asked for more than %u further view ID batches; its requests are refused "
                                 "from now on, without a message each.", player, kMaxRequestedBatchesPerPlayer);
        record.batchRefusalLogged = true;
        return;
    }
    int batch = manager.m_ViewIDAllocator.AssignBatch(player);
    if (batch < 0)
    {
        manager.NetworkError(nullptr, "No view ID batches are left for player %d.", player);
        return;
    }
    // Counted once a batch is assigned, even if sending the reply then fails, because the batch
    // has been given out either way.
    ++record.requestedBatches;
    BitStream reply;
    reply.WriteUInt32(uint32_t(batch));
    if (manager.m_Peer->RPC("__RPCReceiveViewIDBatch", &reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, call->sender, false, nullptr))
        manager.NetworkVerbose(nullptr, "Sent batch %d of size %d to %d\n", batch, int(manager.m_ViewIDAllocator.GetBatchSize()), player);
    else
        manager.NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RPCParameters* call)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(call->userData);
    BitStream data;
    data.SetDataBits(call->input, call->numberOfBitsOfData);
    uint32_t batch = 0;
    // Only batches this client asked for: a server cannot grow its list unasked.
    if (manager.IsClient() && manager.m_ViewIDAllocator.GetRequestedBatchCount() > 0 && data.ReadUInt32(batch) &&
        call->sender == manager.m_ServerAddress && manager.m_ViewIDAllocator.AddOwnBatch(batch))
    {
        manager.m_ViewIDAllocator.FulfilRequestedBatch();
        return;
    }
    manager.NetworkError(nullptr, "Failed receiving RPC batch index");
}

// ------------------------------------------------------------ instantiation and destruction

namespace
{
// What one instantiation sends. The group must stay the first field written, since
// RPCNetworkInstantiate reads it alone before parsing the rest.
struct InstantiateData
{
    uint32_t group = 0;
    NetworkAssetGUID asset;
    // 255 means that no component is named; NetworkInstantiate leaves it so.
    uint8_t componentIndex = 255;
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    std::vector<NetworkViewID> viewIDs;
};

// One function handles both directions, which keeps the field order the same for writer and
// reader. When reading, the count is checked before the resize, so a message cannot force a large
// allocation; three IDs, for example, need at least 48 bits still unread.
bool SerializeInstantiateData(BitStream& stream, InstantiateData& d, bool reading)
{
    StatePacker packer(stream, nullptr, nullptr, 0, reading);
    packer.Serialize(d.group);
    for (uint32_t& word : d.asset.data)
        packer.Serialize(word);
    packer.Serialize(d.componentIndex);
    packer.Serialize(d.position);
    packer.Serialize(d.rotation);
    uint32_t count = uint32_t(d.viewIDs.size());
    packer.Serialize(count);
    if (reading)
    {
        // Every ID takes at least 16 bits: a count beyond what follows is a lie.
        if (!packer.HasReadOK() || count > NetworkManager::kMaxViewIDsPerInstantiate ||
            uint64_t(count) * 16 > stream.GetNumberOfUnreadBits())
            return false;
        d.viewIDs.resize(count);
    }
    for (NetworkViewID& id : d.viewIDs)
        packer.Serialize(id);
    // Also catches data that ran out while the IDs themselves were read.
    return packer.HasReadOK();
}

// Clones the prefab and hands out the view IDs; null (logged) when the data does not fit.
GameObject* InstantiateFromData(NetworkManager& manager, const InstantiateData& d, const NetworkMessageInfo& info)
{
    auto found = manager.GetAssetToPrefab().find(d.asset);
    if (found == manager.GetAssetToPrefab().end())
    {
        manager.NetworkError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second;
    if (!prefab)
    {
        manager.NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    if (d.componentIndex != 255 && d.componentIndex >= prefab->GetComponentCount())
    {
        manager.NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
        return nullptr;
    }
    TempRemapTable table;
    Object* clone = InstantiateObject(*prefab, d.position, d.rotation, table);
    GameObject* root = clone ? ObjectCast<GameObject>(clone) : nullptr;
    if (!root)
        return nullptr;
    // Keeps counting past the end of the list, so both too few and too many views show up as a
    // mismatch. With two IDs and three views, the third view gets no ID from the message and the
    // count ends at 3; the mismatch is logged and the clone is still completed.
    size_t next = 0;
    ForEachViewInHierarchy(root->GetTransform(), [&](NetworkView& view) {
        if (next < d.viewIDs.size())
            view.SetViewID(d.viewIDs[next]);
        ++next;
    });
    if (next != d.viewIDs.size())
        manager.NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    // The clone is awakened only after the IDs are set, so code that runs on awakening finds the
    // views under their network IDs.
    AwakeClonedObjects(table);
    if (gInstantiateNotifier)
    {
        NetworkMessageInfo notified = info;
        notified.viewID = NetworkViewID();
        gInstantiateNotifier(*root, notified);
    }
    return root;
}
}

void NetworkManager::RPCNetworkInstantiate(RPCParameters* call)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(call->userData);
    BitStream data;
    data.SetDataBits(call->input, call->numberOfBitsOfData);
    uint32_t group = 0;
    // Reads just the group first, so a message for a disabled group is dropped before the rest is
    // parsed or an object created.
    if (!data.ReadUInt32(group))
        return;
    if (!manager.MayReceiveGroup(call->sender, group))
    {
        manager.NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    data.ResetReadPointer();
    InstantiateData d;
    if (!SerializeInstantiateData(data, d, true))
    {
        manager.NetworkError(nullptr, "Malformed Network.Instantiate from %s ignored.", call->sender.ToString().c_str());
        return;
    }
    int sender = manager.GetPlayerIDFromAddress(call->sender);
    // A client instantiates only with IDs of its own batches; a client hears only its server.
    if (manager.IsServer())
    {
        // All IDs are checked before the clone is made, so a single foreign ID rejects the whole
        // message and leaves nothing half done.
        for (const NetworkViewID& id : d.viewIDs)
        {
            if (manager.m_ViewIDAllocator.FindOwner(id) != sender)
            {
                manager.NetworkError(nullptr, "Network.Instantiate from player %d with view ID %s, which it does not own, was ignored.",
                                     sender, id.ToString().c_str());
                return;
            }
        }
    }
    else if (call->sender != manager.m_ServerAddress)
        return;
    NetworkMessageInfo info;
    info.timestamp = TimestampSeconds(*call);
    info.sender = sender;
    InstantiateFromData(manager, d, info);
    // The received bits are passed on unchanged, so every player gets the same IDs. The entry is
    // buffered under the zero view ID, so RemoveRPCs finds it by player and group, not by the ID
    // of a view it creates.
    data.ResetReadPointer();
    manager.RelayRPC(call->functionName, kRPCAll | kRPCBuffered, NetworkViewID(), group, call->remoteTimestamp,
                     call->sender, data);
}

void NetworkManager::RPCNetworkDestroy(RPCParameters* call)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(call->userData);
    BitStream data;
    data.SetDataBits(call->input, call->numberOfBitsOfData);
    NetworkViewID viewID;
    if (!viewID.Read(data))
        return;
    int sender = manager.GetPlayerIDFromAddress(call->sender);
    // A client destroys only what it owns; a client hears only its server.
    if (manager.IsServer() ? manager.m_ViewIDAllocator.FindOwner(viewID) != sender : call->sender != manager.m_ServerAddress)
    {
        manager.NetworkError(nullptr, "Network.Destroy of view '%s' from %s, which does not own it, was ignored.",
                             viewID.ToString().c_str(), call->sender.ToString().c_str());
        return;
    }
    manager.NetworkVerbose(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = manager.FindView(viewID);
    uint32_t group = 0;
    if (view)
    {
        // Read before the object is destroyed, because the broadcast below still needs the group
        // and the view may be gone by then. If no view is found, group 0 is used.
        group = view->GetGroup();
        if (view->GetGameObjectPtr())
            DestroyObjectFromScripting(view->GetGameObject().GetInstanceID(), -1.0F);
    }
    else
        manager.NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                             viewID.ToString().c_str());
    data.ResetReadPointer();
    // The server passes the message on even when it has no such view itself. The call is not added
    // to the RPC buffer.
    if (manager.IsServer())
        manager.BroadcastRPC(call->functionName, data, HIGH_PRIORITY, call->sender, nullptr, group);
}

// Creates the object here at once and then tells the others. The caller gets the local clone, or
// null when there is no connection, the prefab is not in the asset table or cloning fails.
GameObject* NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, uint32_t group)
{
    NetworkManager& manager = GetNetworkManager();
    GameObject* prefabObject = ObjectCast<GameObject>(&prefab);
    // A component may be passed in place of the prefab; the game object it belongs to is then
    // used.
    if (!prefabObject)
        if (Component* c = ObjectCast<Component>(&prefab))
            prefabObject = c->GetGameObjectPtr();
    const NetworkAssetGUID* asset = prefabObject ? manager.GetAssetGUIDOfPrefab(prefabObject->GetInstanceID()) : nullptr;
    if (!asset || !(manager.IsServer() || manager.IsClient()))
    {
        manager.NetworkError(nullptr, "Network.Instantiate needs a connection and a prefab listed for network instantiation.");
        return nullptr;
    }
    InstantiateData d;
    d.group = group;
    d.asset = *asset;
    d.position = position;
    d.rotation = rotation;
    // Allocates one ID per view on the prefab, before the clone exists, so that the message and
    // the local clone use the same list.
    ForEachViewInHierarchy(prefabObject->GetTransform(), [&](NetworkView&) { d.viewIDs.push_back(manager.AllocateViewID()); });
    BitStream data;
    SerializeInstantiateData(data, d, false);
    NetworkMessageInfo info;
    info.timestamp = double(GetTimeMS()) / 1000.0;
    info.sender = manager.GetPlayerID();
    GameObject* clone = InstantiateFromData(manager, d, info);
    uint64_t now = GetTimeMS();
    if (manager.IsServer())
    {
        // The server broadcasts and buffers by itself. A client sends only to the server, whose
        // RPCNetworkInstantiate does both on its behalf.
        manager.BroadcastRPC("__RPCNetworkInstantiate", data, HIGH_PRIORITY, kUnassignedSystemAddress, &now, group);
        manager.AddToRPCBuffer("__RPCNetworkInstantiate", manager.GetPlayerID(), NetworkViewID(), group, data);
    }
    else
        manager.GetPeer().RPC("__RPCNetworkInstantiate", &data, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                              manager.GetServerAddress(), false, &now);
    return clone;
}

// Destroys the local object first and then sends the view ID. The receiving side checks ownership
// in RPCNetworkDestroy, and the server forwards a client's accepted request to the other players.
void NetworkDestroy(const NetworkViewID& viewID)
{
    NetworkManager& manager = GetNetworkManager();
    BitStream data;
    viewID.Write(data);
    uint32_t group = 0;
    if (NetworkView* view = manager.FindView(viewID))
    {
        group = view->GetGroup();
        if (view->GetGameObjectPtr())
            DestroyObjectFromScripting(view->GetGameObject().GetInstanceID(), -1.0F);
    }
    if (manager.IsServer())
        manager.BroadcastRPC("__RPCNetworkDestroy", data, HIGH_PRIORITY, kUnassignedSystemAddress, nullptr, group);
    else if (manager.IsClient())
        manager.GetPeer().RPC("__RPCNetworkDestroy", &data, HIGH_PRIORITY, RELIABLE_ORDERED, 0, manager.GetServerAddress(),
                              false, nullptr);
}
