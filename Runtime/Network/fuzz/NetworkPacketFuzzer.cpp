// Feeds arbitrary messages to a joined server and client (as if sent by their peer), and
// arbitrary bits to the state packer and view-ID readers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "External/NetworkKit/Database.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
// These outlive a single input: what one input does to the pair is still there for the next.
NetworkManager* gServer = nullptr;
NetworkManager* gClient = nullptr;
MasterServerInterface* gMaster = nullptr;

// Both sides share one manager slot in this process, so a side has to be put there before it is
// driven.
void Use(NetworkManager* side)
{
    SetManagerByIndex(ManagerContext::kNetworkManager, side);
}

void Quiet(const std::string&, const std::string&, LogType) {}

NetworkManager* NewSide()
{
    NetworkManager* side =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemDefault, kCreateObjectDefault));
    side->Reset();
    side->AwakeFromLoad(0);
    side->SetDebugLevel(2);
    return side;
}

void AddView(NetworkManager* side, const NetworkViewID& id, int synchronization)
{
    Use(side);
    GameObject& go = CreateGameObjectWithComponents("View", "Transform", nullptr);
    // The object is inactive while the view is attached, so the view has its synchronization mode
    // before it is switched on.
    go.Deactivate();
    NetworkView* view = static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView), 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentInternal(view);
    view->Reset();
    view->SetStateSynchronization(synchronization);
    go.Activate();
    view->SetViewID(id);
}

// Starts with a disconnect so that it can also be called after a broken session. Both sides run on
// this one thread and are updated in turn until the client has joined. After 2000 rounds, with a
// sleep of 1 ms in each, it gives up and returns without an error.
void Join()
{
    Use(gClient);
    gClient->Disconnect(0, true);
    gClient->GetPeer().Startup(2, 0, "127.0.0.1");
    gClient->ClientConnect("127.0.0.1", gServer->GetOwnPort(), "pass");
    for (int i = 0; i < 2000 && !gClient->IsClient(); ++i)
    {
        Use(gServer);
        gServer->Update();
        Use(gClient);
        gClient->Update();
        netkit::SleepMS(1);
    }
}

// The first byte sets up the run: modulo 64 it is the size of the previous record, bit 64 turns
// delta mode on, and modulo 7 it picks the first type. With 69 that is 5 bytes of record, delta
// mode, then a block (69 % 7 = 6) and a bool (70 % 7 = 0).
void FuzzStatePacker(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    size_t previousSize = data[0] % 64;
    // The record may take all that is left, which leaves the stream empty: size 3 with a first
    // byte of 63 gives 2 record bytes and 0 stream bytes.
    if (previousSize > size - 1)
        previousSize = size - 1;
    const uint8_t* previous = data + 1;
    netkit::BitStream stream(data + 1 + previousSize, size - 1 - previousSize);
    std::vector<uint8_t> next;
    StatePacker packer(stream, (data[0] & 64) ? &next : nullptr, previous, previousSize, true);
    // Sixteen rounds over seven types reach each type at least twice, unless a read fails first.
    for (size_t i = 0; i < 16 && packer.HasReadOK(); ++i)
    {
        switch ((data[0] + i) % 7)
        {
            case 0: { bool v = false; packer.Serialize(v); break; }
            case 1: { uint8_t v = 0; packer.Serialize(v); break; }
            case 2: { uint32_t v = 0; packer.Serialize(v); break; }
            case 3: { float v = 0; packer.Serialize(v, 0.01F); break; }
            case 4: { Quaternionf v; packer.Serialize(v, 0.01F); break; }
            case 5: { NetworkViewID v; packer.Serialize(v); break; }
            case 6: { uint8_t block[9] = {}; packer.Serialize(block, sizeof(block)); break; }
        }
    }
}
}

// libFuzzer calls this once before the first input. Classes and message handlers are set up before
// any object is produced, and the time, delayed-call and master-server managers are in place
// before the two sides are made.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 4096);
    // The log goes to standard output; the fuzzer reports on standard error.
    SetLogCallback(&Quiet);
    std::freopen("/dev/null", "w", stdout);
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClass<TimeManager>();
    RegisterClass<DelayedCallManager>();
    RegisterClass<NetworkManager>();
    RegisterClass<NetworkView>();
    RegisterClass<MasterServerInterface>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();

    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    time->ResetTime();
    SetManagerByIndex(ManagerContext::kTimeManager, time);
    SetManagerByIndex(ManagerContext::kDelayedCallManager,
                      Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));

    gMaster = static_cast<MasterServerInterface*>(
        Object::Produce(ClassID(MasterServerInterface), 0, kMemDefault, kCreateObjectDefault));
    SetManagerByIndex(ManagerContext::kMasterServerInterface, gMaster);
    netkit::SystemAddress master;
    master.SetBinaryAddress("127.0.0.1");
    master.port = 9;
    gMaster->SetMasterServerAddress(master);

    gServer = NewSide();
    gServer->InitializeServer(4, 0, "127.0.0.1");
    // Relayed joins are checked against this password; the proxy is an address nothing listens on.
    gServer->GetPeer().SetIncomingPassword("pass", 4);
    gServer->SetProxyAddress(netkit::SystemAddress(master.binaryAddress, 7));
    gServer->SetUseProxy(true);
    gClient = NewSide();
    Join();

    // Views of both kinds of owner on both sides, in both synchronisation modes.
    Use(gServer);
    // An identifier is allocated with its own side current. Both sides then get views with the
    // same three identifiers, so a message naming one of them has a view to find on either side.
    NetworkViewID serverOwned = gServer->AllocateViewID();
    Use(gClient);
    NetworkViewID clientOwned = gClient->AllocateViewID();
    for (NetworkManager* side : { gServer, gClient })
    {
        AddView(side, serverOwned, NetworkView::kReliableDeltaCompressed);
        AddView(side, clientOwned, NetworkView::kUnreliableBruteForce);
        AddView(side, NetworkViewID::Scene(1), NetworkView::kNoStateSynch);
        side->GetPeer().RegisterRPC("Fire", &NetworkView::ReceiveRPC, side);
    }
    return 0;
}

// The first byte selects the target by its remainder modulo 7: 0 sends the rest to the server, 1
// and 2 to the client, and 2 also makes a remote procedure call to the server; 3 to 6 are the
// special cases below. Single bits choose variants, so 13 is mode 6 with bit 8 set, a relayed
// join.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint8_t selector = data[0];
    int mode = selector % 7;
    if (mode == 6)
    {
        // A message relayed by the proxy; often a join with whatever proof follows.
        netkit::BitStream relayed;
        if (selector & 8)
        {
            relayed.WriteUInt8(kProxyRelayedMessage);
            // At most six bytes go in front of the join marker and the rest after it: of 10 input
            // bytes, 1 to 6 come before kClientInit and 7 to 9 behind it.
            relayed.WriteBytes(data + 1, size - 1 < 6 ? size - 1 : 6);
            relayed.WriteUInt8(kClientInit);
            if (size > 7)
                relayed.WriteBytes(data + 7, size - 7);
        }
        else
            relayed.WriteBytes(data + 1, size - 1);
        netkit::Packet packet;
        packet.length = uint32_t(relayed.GetNumberOfBytesUsed());
        packet.bitSize = packet.length * 8;
        // Points into relayed, which therefore has to live until DispatchPacket returns.
        packet.data = const_cast<uint8_t*>(relayed.GetData());
        packet.systemAddress = gServer->GetProxyAddress();
        Use(gServer);
        gServer->DispatchPacket(packet);
        return 0;
    }
    if (mode == 3)
    {
        FuzzStatePacker(data + 1, size - 1);
        return 0;
    }
    if (mode == 4)
    {
        // An answer of the master server to the master-server client.
        netkit::Packet answer;
        // The answer bears the address the interface knows as its master server, because answers
        // from elsewhere are not acted on.
        answer.systemAddress = gMaster->GetMasterServerAddress();
        answer.length = uint32_t(size - 1);
        answer.data = const_cast<uint8_t*>(data + 1);
        Use(gServer);
        gMaster->ProcessPacket(answer);
        return 0;
    }
    if (mode == 5)
    {
        // A request as the master server reads it, and a table as clients read it.
        netkit::DatabaseRequest request;
        netkit::ReadDatabaseRequest(data + 1, size - 1, request);
        netkit::BitStream stream(data + 1, size - 1);
        netkit::DatabaseTable table;
        netkit::DeserializeTable(stream, table);
        return 0;
    }
    netkit::Packet packet;
    packet.length = uint32_t(size - 1);
    packet.bitSize = packet.length * 8;
    packet.data = const_cast<uint8_t*>(data + 1);
    // A timestamped message has its real identifier at index 9, after the marker and eight more
    // bytes; a shorter one is judged by its first byte.
    uint8_t id = packet.data[0] == netkit::ID_TIMESTAMP && packet.length > 9 ? packet.data[9] : packet.data[0];
    // Disconnections only end the session; the paths they take are short.
    if (id == netkit::ID_DISCONNECTION_NOTIFICATION || id == netkit::ID_CONNECTION_LOST)
        return 0;
    NetworkManager* side = mode == 0 ? gServer : gClient;
    NetworkManager* other = side == gServer ? gClient : gServer;
    packet.systemAddress = other->GetPeer().GetInternalID();
    packet.guid = other->GetPeer().GetGuid();
    Use(side);
    side->DispatchPacket(packet);
    if (mode == 2)
    {
        // The same bytes as a remote procedure call's parameters.
        netkit::BitStream parameters(data + 1, size - 1);
        netkit::BitStream full;
        // Bits 16 and 32 pick the procedure: selector 16 calls Fire, 37 calls
        // __RPCNetworkInstantiate and 2 calls __RPCNetworkDestroy; all three are 2 modulo 7.
        netkit::Peer::WriteRPC(full, (selector & 16) ? "Fire" : ((selector & 32) ? "__RPCNetworkInstantiate" : "__RPCNetworkDestroy"),
                               &parameters, nullptr);
        Use(gServer);
        gServer->GetPeer().HandleRPCPacket(full.GetData(), full.GetNumberOfBytesUsed(), gClient->GetPeer().GetInternalID());
    }
    // An input may have ended the session, so the pair is joined again before the next one.
    if (!gClient->IsClient())
        Join();
    return 0;
}
