/*
 * Gives a view its identity and owner, and turns the observed component into network messages and
 * back. Sending runs from SendState through PackState to SerializeObserved, which picks the
 * packing routine by the component's class; ReceiveState ends in the same SerializeObserved with
 * the reading flag set. In delta mode m_LastSentState and m_LastReceivedState are the baselines
 * that the next update is packed or read against. Per-slot bits decide whether a player gets the
 * initial state or an update.
 */
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

using namespace netkit;

namespace
{
ScriptStatePackerFunction gScriptStatePacker = nullptr;
}

void SetScriptStatePacker(ScriptStatePackerFunction function)
{
    gScriptStatePacker = function;
}

NetworkView::NetworkView(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Node(this), m_AllNode(this)
{
}

// Both nodes are unlinked before the view goes, so that no manager list leads to a destroyed view.
NetworkView::~NetworkView()
{
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
}

void NetworkView::InitializeClass()
{
    MonoScript::SetRPCRegistration(&NetworkManager::RegisterScriptRPC);
    InstallScriptNetworking();
}

void NetworkView::CleanupClass()
{
    MonoScript::SetRPCRegistration(nullptr);
}

void NetworkView::Reset()
{
    Super::Reset();
    // An observed component that is already set is left alone; the Transform is just the default.
    if (!m_Observed.GetInstanceID() && GetGameObjectPtr())
        m_Observed = GetGameObject().QueryComponent<Transform>();
}

void NetworkView::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    manager->GetAllViews().push_back(m_AllNode);
    if (GetGameObjectPtr() && GetGameObject().IsActive() && !IsGamePlaying())
    {
        // IsZero also tests the type, so this branch takes the default ID. A scene-type ID with
        // number 0 goes to the other branch and is replaced there.
        if (m_ViewID.IsZero())
        {
            if (manager->GetDebugLevel() > 0)
                manager->NetworkInfo(this, "Allocating scene view ID to new object");
            m_ViewID = manager->AllocateSceneViewID();
        }
        else
        {
            // To be kept, the ID must be a nonzero scene ID that no other view in the two lists
            // has. The view skips itself because it may already be listed. If two views carry
            // scene ID 7 with equal prefixes, the one that wakes while the other is listed gets a
            // new ID.
            bool unique = m_ViewID.IsSceneID() && m_ViewID.m_ID != 0;
            for (NetworkManager::ViewList* list : { &manager->GetSynchronizingViews(), &manager->GetNonSynchronizingViews() })
                for (auto n = list->begin(); unique && n != list->end(); ++n)
                    unique = n->GetData() == this || n->GetData()->GetViewID() != m_ViewID;
            if (!unique)
            {
                LogString(("Fixing invalid scene view ID " + m_ViewID.ToString()).c_str());
                m_ViewID = manager->AllocateSceneViewID();
            }
        }
    }
    // The prefix is not loaded with the ID, so it is stamped here, after the ID itself may have
    // been replaced.
    if ((awakeMode & 1) && m_ViewID.IsSceneID())
        m_ViewID.m_LevelPrefix = uint32_t(manager->GetLevelPrefix());
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    if (m_StateSynchronization != kNoStateSynch)
        manager->GetSynchronizingViews().push_back(m_Node);
    else
        manager->GetNonSynchronizingViews().push_back(m_Node);
}

void NetworkView::RemoveFromManager()
{
    // m_AllNode stays linked until the destructor, so a removed view is still found among all
    // views.
    m_Node.RemoveFromList();
}

void NetworkView::SetStateSynchronization(int mode)
{
    // The mode selects the list in AddToManager, so a listed view is taken out, changed and added
    // again in that order. A view that was not listed stays unlisted.
    bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    m_StateSynchronization = mode;
    if (added)
        AddToManager();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

// Works out the owner along with the ID. An ID allocated by this peer gives its own internal
// address, and a server looks up the player through the allocator. A client cannot tell who owns
// another peer's ID and sets the IPv4 part to 0.
void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager& manager = GetNetworkManager();
    manager.NetworkVerbose(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                           m_ViewID.ToString().c_str(), id.ToString().c_str());
    if (manager.WasViewIDAllocatedByMe(id))
        m_OwnerAddress = manager.GetPeer().GetInternalID();
    else if (manager.IsServer())
        m_OwnerAddress = manager.GetAddressFromPlayerID(manager.GetViewIDAllocator().FindOwner(id));
    else
        m_OwnerAddress.binaryAddress = 0;
    // New slots start in scope, and a set that is already larger is not cut. With 4 bits and 6
    // slots, bits 4 and 5 are added as true.
    uint32_t slots = uint32_t(manager.GetPlayerSlotCount());
    if (m_Scope.size() < slots)
        m_Scope.resize(slots, true);
    m_ViewID = id;
}

void NetworkView::SetScope(int slot, bool inScope)
{
    NetworkManager& manager = GetNetworkManager();
    if (slot < 0)
        return;
    if (uint32_t(slot) < m_Scope.size())
    {
        m_Scope.set(uint32_t(slot), inScope);
        manager.NetworkInfo(this, "Scope index %d is now %s scope for %s", slot, inScope ? "in" : "out of",
                            m_ViewID.ToString().c_str());
        return;
    }
    m_Scope.resize(uint32_t(slot) + 1, false);
    m_Scope.set(uint32_t(slot), inScope);
    manager.NetworkInfo(this, "New scope index %d is now %s scope for %s", slot, inScope ? "in" : "out of",
                        m_ViewID.ToString().c_str());
}

bool NetworkView::GetScope(int slot)
{
    if (slot < 0)
        return false;
    if (uint32_t(slot) < m_Scope.size())
        return m_Scope.test(uint32_t(slot));
    // A slot without a bit counts as in scope, and the answer is recorded, so this getter can grow
    // m_Scope.
    SetScope(slot, true);
    return true;
}

void NetworkView::SendStateToAll()
{
    // With broadcast on, the target is the address to leave out, so a server does not send the
    // state back to the owner.
    SendState(m_OwnerAddress, true);
}

namespace
{
// A state message to one player: directly, or through the proxy with the player's address.
bool SendStateMessage(NetworkManager& manager, const NetworkPlayerRecord& player, const BitStream& message,
                      PacketReliability reliability, NetworkView& view, bool initial)
{
    if (!player.relayed)
    {
        bool sent = manager.GetPeer().Send(message, HIGH_PRIORITY, reliability, 0, player.address, false);
        if (!sent)
            manager.NetworkError(&view, initial ? "Failed to send initial update" : "Failed to send state update");
        return sent;
    }
    // The finished message is wrapped behind a type byte and the player's address. Copying by bit
    // count keeps a message exact when it does not end on a whole byte.
    BitStream relay;
    relay.WriteUInt8(kProxyServerMessage);
    WriteSystemAddress(relay, player.address);
    relay.WriteBitsFrom(message, 0, message.GetNumberOfBitsUsed());
    manager.NetworkVerbose(&view, initial ? "Sending initial state relay message through proxy, destination is %s"
                                          : "Sending state update relay message through proxy, destination is %s",
                           player.address.ToString().c_str());
    bool sent = manager.GetPeer().Send(relay, HIGH_PRIORITY, reliability, 0, manager.GetProxyAddress(), false);
    if (!sent)
        manager.NetworkError(&view, initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
    return sent;
}
}

// Sorts the qualifying players into those due an update and those due the initial state, then
// packs each kind once and sends the same bits to its whole group.
void NetworkView::SendState(const SystemAddress& target, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    // The pointers collected below point into this local copy, so it must not change before the
    // sends are done.
    std::vector<NetworkPlayerRecord> players = manager.GetPlayers();
    std::vector<const NetworkPlayerRecord*> updates, initials;
    for (const NetworkPlayerRecord& p : players)
    {
        // The group bit is tested on a server: group 3 needs mask bit 8 in sendGroups. The check
        // for a group below 32 comes first because a wider shift is undefined.
        bool qualifies = manager.IsClient() ||
                         ((broadcast ? p.address != target : p.address == target) && m_Group < 32 &&
                          (p.sendGroups & (1u << m_Group)));
        // GetScope refuses a negative slot, so the cast below gets a valid index.
        if (!qualifies || !GetScope(p.slotIndex))
            continue;
        uint32_t slot = uint32_t(p.slotIndex);
        if (slot < m_InitialStateSent.size() && m_InitialStateSent.test(slot))
        {
            updates.push_back(&p);
            continue;
        }
        if (slot < m_InitialStateSent.size())
            manager.NetworkInfo(this, "Initial state being sent to index %d", p.slotIndex);
        else
            m_InitialStateSent.resize(slot + 1, false);
        m_InitialStateSent.set(slot);
        initials.push_back(&p);
    }

    // A delta builds on the messages before it and needs reliable, ordered delivery. Otherwise the
    // whole state is packed each time, and a newer message makes up for a lost one.
    bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    PacketReliability reliability = delta ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED;
    if (!updates.empty())
    {
        BitStream message;
        std::vector<uint8_t> newState;
        // Updates are packed before the initial state because both swap the shared baseline. In
        // the other order, existing players' updates would be compared with the state just packed
        // for newcomers, and the change would be missed. On false no update goes out and the
        // baseline stays.
        if (PackState(message, delta ? &newState : nullptr, m_LastSentState.data(), m_LastSentState.size(), kStateUpdate))
        {
            for (const NetworkPlayerRecord* p : updates)
                SendStateMessage(manager, *p, message, reliability, *this, false);
            manager.NetworkVerbose(this, "Sending generic state update, broadcast %s, view ID '%s'\n",
                                   broadcast ? "on" : "off", m_ViewID.ToString().c_str());
            if (delta)
                m_LastSentState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        BitStream message;
        std::vector<uint8_t> newState;
        // Packed against no baseline, since these players have nothing to compare with, and sent
        // reliably in either mode.
        PackState(message, delta ? &newState : nullptr, nullptr, 0, kStateUpdateInitial);
        for (const NetworkPlayerRecord* p : initials)
            SendStateMessage(manager, *p, message, RELIABLE_ORDERED, *this, true);
        manager.NetworkVerbose(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                               broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        if (delta)
            m_LastSentState.swap(newState);
    }
}

bool NetworkView::SerializeObserved(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                                    size_t previousSize, bool reading, const NetworkMessageInfo& info)
{
    // The caller must have checked that something is observed. The result depends on the
    // direction: a read reports whether the packer's reads succeeded, a write whether the state
    // changed.
    Component* observed = GetObserved();
    StatePacker packer(stream, newState, previous, previousSize, reading);
    if (observed->IsDerivedFrom(ClassID(Rigidbody)))
        SerializeRigidbodyState(*static_cast<Rigidbody*>(observed), packer);
    else if (observed->IsDerivedFrom(ClassID(Transform)))
        SerializeTransformState(*static_cast<Transform*>(observed), packer);
    else if (observed->IsDerivedFrom(ClassID(Animation)))
        SerializeAnimationState(*static_cast<Animation*>(observed), packer);
    else if (observed->IsDerivedFrom(ClassID(MonoBehaviour)))
    {
        if (gScriptStatePacker)
            gScriptStatePacker(*reinterpret_cast<MonoBehaviour*>(observed), packer, info);
    }
    return reading ? packer.HasReadOK() : packer.HasChanged();
}

// Writes the proxy marker if needed, then timestamp, message type, view ID and state. The header
// is already in the stream when false comes back, so false does not mean an empty stream.
bool NetworkView::PackState(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                            size_t previousSize, uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    if (manager.GetUseProxy() && manager.IsClient())
        stream.WriteUInt8(kProxyClientMessage);
    stream.WriteUInt8(ID_TIMESTAMP);
    stream.WriteUInt64(GetTimeMS());
    stream.WriteUInt8(messageID);
    m_ViewID.Write(stream);
    Component* observed = GetObserved();
    if (!observed)
        return false;
    int id = observed->GetClassID();
    if (!observed->IsDerivedFrom(ClassID(Rigidbody)) && !observed->IsDerivedFrom(ClassID(Transform)) &&
        !observed->IsDerivedFrom(ClassID(Animation)) && !observed->IsDerivedFrom(ClassID(MonoBehaviour)))
    {
        manager.NetworkError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                             Object::ClassIDToString(id).c_str());
        return false;
    }
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    return SerializeObserved(stream, newState, previous, previousSize, false, info);
}

void NetworkView::ReceiveState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // The initial state was packed without a baseline, so the old one is cleared before reading
    // it.
    if (messageID == kStateUpdateInitial)
    {
        m_HasReceivedInitialState = true;
        m_LastReceivedState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        // A delta cannot be read without the baseline that the initial state leaves behind; the
        // other modes carry whole states and pass.
        manager.NetworkError(this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                             m_ViewID.ToString().c_str());
        return;
    }
    Component* observed = GetObserved();
    if (!observed)
    {
        LogString("Receiving state for an object whose network view exists but the observed object no longer exists");
        return;
    }
    if (!observed->IsDerivedFrom(ClassID(Rigidbody)) && !observed->IsDerivedFrom(ClassID(Transform)) &&
        !observed->IsDerivedFrom(ClassID(Animation)) && !observed->IsDerivedFrom(ClassID(MonoBehaviour)))
    {
        manager.NetworkError(this, "Network View synchronization error. Received packet but the observed class is not supported as a synchronization type");
        return;
    }
    std::vector<uint8_t> newState;
    bool ok = SerializeObserved(stream, delta ? &newState : nullptr, m_LastReceivedState.data(),
                                m_LastReceivedState.size(), true, info);
    if (!ok)
    {
        manager.NetworkError(this, "Malformed state update for view ID %s ignored.", m_ViewID.ToString().c_str());
        return;
    }
    manager.NetworkVerbose(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // Mirrors the sender's swap in SendState, so the next delta is read against the state it was
    // packed against. A failed read returns earlier and keeps the old baseline.
    if (delta)
        m_LastReceivedState.swap(newState);
}

IMPLEMENT_CLASS(NetworkView)
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
