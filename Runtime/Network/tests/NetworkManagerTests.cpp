/*
 * Runs several NetworkManager sides in one process over loopback and checks how they join, leave,
 * share view state and refuse messages they should not accept. The fixture creates the sides,
 * advances them frame by frame and records script callbacks as notes and log lines as text, which
 * the tests then search. Most results arrive only after messages have travelled, so a test acts,
 * runs frames until a condition holds, and then compares. Where nothing should happen, it runs a
 * fixed number of frames or sends a marker message behind the suspicious ones. RawPeer stands for
 * a system that writes its own bytes, which allows messages that a real side would not send.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/tests/NetworkTestWorld.h"

using namespace netkit;

TEST_F(NetworkTest, AServerAndTwoClientsJoinWithPlayerRecordsAndViewIDBatches)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = JoinClient("a");
    NetworkManager& b = JoinClient("b");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 2; }));

    EXPECT_EQ(1, a.GetPlayerID());
    EXPECT_EQ(2, b.GetPlayerID());
    // A client's list holds just the server, as player 0. It learns nothing here about the other
    // client.
    ASSERT_EQ(1, a.GetPlayerCount());
    EXPECT_EQ(0, a.GetPlayers()[0].playerID);
    EXPECT_EQ(m_ServerPort, a.GetPlayers()[0].address.port);
    EXPECT_EQ(1, server.GetPlayers()[0].playerID);
    EXPECT_EQ(2, server.GetPlayers()[1].playerID);
    EXPECT_EQ(a.GetPeer().GetInternalID(), server.GetPlayers()[0].address);
    EXPECT_EQ(a.GetPeer().GetGuid().ToString(), server.GetPlayers()[0].guid);

    // Two batches of 50 each, in join order.
    EXPECT_EQ((std::vector<int>{ 1, 1, 2, 2 }), server.GetViewIDAllocator().GetBatchOwners());
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1 }), a.GetViewIDAllocator().GetOwnBatches());
    EXPECT_EQ((std::vector<uint32_t>{ 2, 3 }), b.GetViewIDAllocator().GetOwnBatches());
    // With 50 IDs to a batch, ID 120 lies in batch 120 / 50 = 2. Batches 0 and 1 belong to the
    // first client, 2 and 3 to the second, so the owner is b.
    EXPECT_EQ(b.GetPlayerID(), b.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(120)));

    EXPECT_TRUE(Noted("server:OnPlayerConnected 1"));
    EXPECT_TRUE(Noted("server:OnPlayerConnected 2"));
    EXPECT_TRUE(Noted("a:OnConnectedToServer"));
    EXPECT_TRUE(Noted("b:OnConnectedToServer"));
}

TEST_F(NetworkTest, ALeavingPlayerFreesItsSlotButNotItsPlayerID)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = JoinClient("a");
    JoinClient("b");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 2; }));
    EXPECT_EQ(0, server.GetPlayers()[0].slotIndex);
    EXPECT_EQ(1, server.GetPlayers()[1].slotIndex);

    Use(a);
    a.Disconnect(200, false);
    // No frame is run before this check: the leaving side's own callback has already happened when
    // Disconnect returns. The server hears of it later and needs the wait below.
    EXPECT_TRUE(Noted("a:OnDisconnectedFromServer 19"));
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 1; }));
    EXPECT_TRUE(Noted("server:OnPlayerDisconnected 1"));

    NetworkManager& c = JoinClient("c");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 2; }));
    // Player IDs keep counting up, so the third client to join becomes 3 although only two players
    // are present. The slot is reused: a left slot 0 free and c takes it.
    EXPECT_EQ(3, c.GetPlayerID());
    EXPECT_EQ(0, server.GetPlayerRecord(3)->slotIndex);
}

TEST_F(NetworkTest, TheServerShuttingDownLeavesItsClientsDisconnected)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = JoinClient("a");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 1; }));
    Use(server);
    server.Disconnect(200, false);
    EXPECT_TRUE(Noted("server:OnDisconnectedFromServer 19"));
    // The client is never told directly by the test. It has to notice the server's shutdown
    // through its own messages, then drop its player list.
    ASSERT_TRUE(FramesUntil([&] { return a.GetPeerType() == kNetworkPeerDisconnected; }));
    EXPECT_TRUE(Noted("a:OnDisconnectedFromServer 19"));
    EXPECT_EQ(0, a.GetPlayerCount());
}

TEST_F(NetworkTest, FailedConnectionsReachTheScripts)
{
    struct Case
    {
        const char* serverPassword;
        const char* clientPassword;
        const char* note;
    };
    const Case cases[] = {
        { "secret", "wrong", "OnFailedToConnect 23" },
        { "secret", "", "OnFailedToConnect 23" },
    };
    for (const Case& c : cases)
    {
        NetworkManager& server = StartServer("server", 4, c.serverPassword);
        NetworkManager& client = NewSide("client");
        client.GetPeer().Startup(2, 0, "127.0.0.1");
        // The call returns 0 because the password is judged by the server later. The refusal comes
        // as a callback.
        ASSERT_EQ(0, client.ClientConnect("127.0.0.1", m_ServerPort, c.clientPassword));
        EXPECT_TRUE(FramesUntil([&] { return Noted(std::string("client:") + c.note); }));
        EXPECT_EQ(0, server.GetPlayerCount());
        EXPECT_FALSE(client.IsClient());
        Use(server);
        // Each row starts its own server, so this one is closed before the loop goes round.
        server.Disconnect(0, true);
    }
}

TEST_F(NetworkTest, TimestampedMessagesAreDispatchedByTheByteAfterTheTime)
{
    NetworkManager& server = StartServer();
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(m_ServerPort));
    ASSERT_TRUE(FramesUntil([&] { raw.Pump(); return !raw.received.empty(); }));

    // An ID and eight time bytes fill indexes 0 to 8, so this message ends just where the real ID
    // should be. It must be reported under the time stamp's own ID, 27, without reading index 9.
    const uint8_t nine[9] = { ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1 };
    // Here index 9 holds 200, and dispatch must use that value instead of the leading time stamp
    // ID.
    const uint8_t ten[10] = { ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, 200 };
    raw.peer.Send(nine, sizeof(nine), HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.target, false);
    raw.peer.Send(ten, sizeof(ten), HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.target, false);
    // The channel is ordered, so once the second message has been logged, the first has been
    // handled too. That is why the next check needs no wait.
    EXPECT_TRUE(FramesUntil([&] { return Logged("Unhandled message 200 from"); }));
    EXPECT_TRUE(Logged("Unhandled message 27 from"));
    EXPECT_EQ(0, server.GetPlayerCount());
}

TEST_F(NetworkTest, AStoppedMessageQueueTakesNothing)
{
    NetworkManager& server = StartServer();
    server.SetMessageQueueRunning(false);
    NetworkManager& client = NewSide("client");
    client.GetPeer().Startup(2, 0, "127.0.0.1");
    ASSERT_EQ(0, client.ClientConnect("127.0.0.1", m_ServerPort, ""));
    // Nothing is expected to happen, so there is no condition to wait for. Fifty frames give a
    // join ample opportunity to slip through the stopped queue.
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(0, server.GetPlayerCount());
    EXPECT_FALSE(client.IsClient());
    // The attempt is not started again. The client still gets in after this, so what arrived
    // during the stop was held back, not dropped.
    server.SetMessageQueueRunning(true);
    EXPECT_TRUE(FramesUntil([&] { return client.IsClient(); }));
}

// ------------------------------------------------------------ messages from the wrong kind of system

TEST_F(NetworkTest, ARepeatedJoinMakesNoSecondPlayer)
{
    NetworkManager& server = StartServer();
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(m_ServerPort));
    ASSERT_TRUE(FramesUntil([&] { raw.Pump(); return !raw.received.empty(); }));
    BitStream join;
    join.WriteUInt8(kClientInit);
    join.WriteUInt32(1);
    raw.Send(join);
    raw.Send(join);
    raw.Send(join);
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 1; }));
    // The first join ends the wait above while the other two may still be on their way. These
    // frames let the server handle them before the count is checked.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(1, server.GetPlayerCount());
    // One join is granted two batches. A repeat that was taken would show up here as more entries,
    // even if the player count stayed at 1.
    EXPECT_EQ((std::vector<int>{ 1, 1 }), server.GetViewIDAllocator().GetBatchOwners());
    EXPECT_TRUE(Logged("Repeated join request from"));
}

TEST_F(NetworkTest, OnlyTheJoinedServerSetsUpAClient)
{
    // A system that plays server answers a client's join with set-up messages of every bad shape.
    RawPeer fake;
    ASSERT_TRUE(fake.Listen());
    NetworkManager& client = NewSide("client");
    client.GetPeer().Startup(2, 0, "127.0.0.1");
    ASSERT_EQ(0, client.ClientConnect("127.0.0.1", fake.peer.GetInternalID().port, ""));
    // The set-up messages are held back until the client has asked to join, so they are refused
    // for their content and not for coming too early.
    ASSERT_TRUE(FramesUntil([&] {
        fake.Pump();
        for (auto& r : fake.received)
            if (r[0] == kClientInit)
                return true;
        return false;
    }));

    // The announced batch count and the number of batches written are separate arguments, so a
    // message can promise more than it carries. The 7 is the player ID that the client takes over
    // in the end.
    auto init = [](uint32_t batchSize, uint32_t count, int batchesWritten) {
        BitStream s;
        s.WriteUInt8(kPlayerInit);
        s.WriteUInt32(1);
        s.WriteUInt32(0);
        s.WriteUInt32(7);
        s.WriteUInt32(batchSize);
        s.WriteUInt32(count);
        for (int i = 0; i < batchesWritten; ++i)
            s.WriteUInt32(uint32_t(i));
        return s;
    };
    // In order: a batch size of zero, a count of about four billion with two batches behind it, a
    // count of 5 with only two, and an enormous batch size whose single batch is really there.
    const BitStream bad[] = { init(0, 2, 2), init(50, 0xFFFFFFFFu, 2), init(50, 5, 2), init(0x7FFFFFFF, 1, 1) };
    for (const BitStream& s : bad)
        fake.Send(s);
    // This one stops after its first field, so the remaining reads run out of data.
    BitStream truncated;
    truncated.WriteUInt8(kPlayerInit);
    truncated.WriteUInt32(1);
    fake.Send(truncated);
    for (int i = 0; i < 30; ++i)
    {
        fake.Pump();
        Frame();
    }
    EXPECT_FALSE(client.IsClient());
    EXPECT_EQ(0, client.GetPlayerCount());

    // The good message goes over the same connection after five bad ones. It shows that a refused
    // set-up leaves the client waiting for a proper one.
    fake.Send(init(50, 2, 2));
    ASSERT_TRUE(FramesUntil([&] { return client.IsClient(); }));
    EXPECT_EQ(7, client.GetPlayerID());
    // Once set up, the client takes no second set-up.
    fake.Send(init(50, 1, 1));
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(1, client.GetPlayerCount());
    EXPECT_EQ(2u, client.GetViewIDAllocator().GetOwnBatches().size());
}

TEST_F(NetworkTest, AClientNeverTakesAJoinAndAServerNeverTakesASetUp)
{
    NetworkManager& server = StartServer();
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(m_ServerPort));
    ASSERT_TRUE(FramesUntil([&] { raw.Pump(); return !raw.received.empty(); }));
    BitStream init;
    init.WriteUInt8(kPlayerInit);
    // The values follow the field order of a valid set-up: player ID 5, batches of 50, one batch,
    // number 0. Only the receiver is wrong, and a server that took it would no longer be player 0.
    for (uint32_t v : { 1u, 0u, 5u, 50u, 1u, 0u })
        init.WriteUInt32(v);
    raw.Send(init);
    // A relayed join from a system that is not the proxy.
    BitStream relayed;
    relayed.WriteUInt8(kProxyRelayedMessage);
    WriteSystemAddress(relayed, SystemAddress(0x0100007F, 999));
    relayed.WriteUInt8(kClientInit);
    relayed.WriteUInt32(1);
    raw.Send(relayed);
    // The set-up was sent first on the same connection, so its log line must exist once this later
    // message has been refused.
    EXPECT_TRUE(FramesUntil([&] { return Logged("it is not the proxy server"); }));
    EXPECT_TRUE(Logged("Player initialization from"));
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(0, server.GetPlayerID());
    EXPECT_EQ(0, server.GetPlayerCount());

    // The server sends a join to its client.
    NetworkManager& client = JoinClient("client");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 1; }));
    BitStream join;
    join.WriteUInt8(kClientInit);
    join.WriteUInt32(1);
    server.GetPeer().Send(join, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.GetPlayers()[0].address, false);
    EXPECT_TRUE(FramesUntil([&] { return Logged("this system is not a server"); }));
    EXPECT_EQ(1, client.GetPlayerCount());
    EXPECT_TRUE(client.IsClient());
}

// ------------------------------------------------------------ state

TEST_F(NetworkTest, AMovingObjectOfTheServerReachesBothClients)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = JoinClient("a");
    NetworkManager& b = JoinClient("b");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 2; }));

    Use(server);
    NetworkViewID id = server.AllocateViewID();
    // One ID on all three sides is what ties the views together. Each side has its own object, and
    // only the server's is moved.
    NetworkView& mover = NewView(server, "Mover", id);
    NetworkView& onA = NewView(a, "MoverOnA", id);
    NetworkView& onB = NewView(b, "MoverOnB", id);
    EXPECT_EQ(server.GetPeer().GetInternalID(), mover.GetOwnerAddress());
    // On a client, a view owned by the server carries a zero owner address, whereas the server
    // lists its own address for it.
    EXPECT_EQ(0u, onA.GetOwnerAddress().binaryAddress);

    Transform& t = mover.GetGameObject().GetComponent<Transform>();
    // Both clients must arrive before the next step is set, so each of the five positions is seen
    // to travel. The coordinates are multiples of one half, which floats hold exactly, so plain
    // equality works.
    for (int step = 1; step <= 5; ++step)
    {
        Vector3f target(float(step), 0.5F * step, -float(step));
        t.SetLocalPosition(target);
        ASSERT_TRUE(FramesUntil([&] {
            return onA.GetGameObject().GetComponent<Transform>().GetLocalPosition() == target &&
                   onB.GetGameObject().GetComponent<Transform>().GetLocalPosition() == target;
        })) << step;
    }
    EXPECT_TRUE(onA.HasReceivedInitialState());
}

TEST_F(NetworkTest, AClientsObjectReachesTheOtherClientThroughTheServer)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = JoinClient("a");
    NetworkManager& b = JoinClient("b");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 2; }));

    Use(a);
    NetworkViewID id = a.AllocateViewID();
    // The ID comes from one of a's own batches, which is how the other sides can tell that player
    // 1 owns the view.
    ASSERT_EQ(1, a.GetViewIDAllocator().FindOwner(id));
    NetworkView& own = NewView(a, "Own", id, NetworkView::kUnreliableBruteForce);
    NetworkView& onServer = NewView(server, "OnServer", id, NetworkView::kUnreliableBruteForce);
    NetworkView& onB = NewView(b, "OnB", id, NetworkView::kUnreliableBruteForce);
    EXPECT_EQ(server.GetPlayers()[0].address, onServer.GetOwnerAddress());

    Vector3f target(4, 5, 6);
    own.GetGameObject().GetComponent<Transform>().SetLocalPosition(target);
    ASSERT_TRUE(FramesUntil([&] { return onB.GetGameObject().GetComponent<Transform>().GetLocalPosition() == target; }));
    // The clients are connected to the server and not to each other, so the state passed through
    // the server before b could have it. No further wait is needed.
    EXPECT_EQ(target, onServer.GetGameObject().GetComponent<Transform>().GetLocalPosition());
}

TEST_F(NetworkTest, AClientCannotMoveWhatItDoesNotOwn)
{
    NetworkManager& server = StartServer();
    NetworkManager& a = JoinClient("a");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 1; }));
    Use(server);
    NetworkViewID id = server.AllocateViewID();
    NetworkView& mover = NewView(server, "Mover", id, NetworkView::kUnreliableBruteForce);
    NetworkView& onA = NewView(a, "MoverOnA", id, NetworkView::kUnreliableBruteForce);
    // The view is first shown to work in the permitted direction, from server to client, before
    // the client tries the opposite one.
    ASSERT_TRUE(FramesUntil([&] { return onA.HasReceivedInitialState(); }));

    // Client a forges a state message for the server's view.
    Use(a);
    onA.GetGameObject().GetComponent<Transform>().SetLocalPosition(Vector3f(9, 9, 9));
    BitStream forged;
    // Packing the state by hand and sending it through the peer goes around the client's regular
    // sending. The refusal therefore has to come from the server.
    onA.PackState(forged, nullptr, nullptr, 0, kStateUpdate);
    a.GetPeer().Send(forged, HIGH_PRIORITY, RELIABLE_ORDERED, 0, a.GetServerAddress(), false);
    EXPECT_TRUE(FramesUntil([&] { return Logged("which does not own it, was ignored"); }));
    EXPECT_EQ(Vector3f(0, 0, 0), mover.GetGameObject().GetComponent<Transform>().GetLocalPosition());
}

TEST_F(NetworkTest, SendRateLimitsStateSends)
{
    struct Case
    {
        float rate;
        int expectedSends;
    };
    // 30 frames of 10 ms: 0.3 s of real time.
    const Case cases[] = { { 15.0F, 4 }, { 0.0F, 0 } };
    for (const Case& c : cases)
    {
        NetworkManager& server = StartServer();
        server.SetSendRate(c.rate);
        RawPeer raw;
        ASSERT_TRUE(raw.Connect(m_ServerPort));
        BitStream join;
        join.WriteUInt8(kClientInit);
        join.WriteUInt32(1);
        ASSERT_TRUE(FramesUntil([&] { raw.Pump(); return !raw.received.empty(); }));
        raw.Send(join);
        ASSERT_TRUE(FramesUntil([&] { raw.Pump(); return server.GetPlayerCount() == 1; }));
        Use(server);
        // The object never moves, yet sends are expected: this mode sends its state at the given
        // rate whether or not anything changed.
        NetworkView& view = NewView(server, "Unreliable", server.AllocateViewID(), NetworkView::kUnreliableBruteForce);
        (void)view;
        // The messages of the join are thrown away here so that only those of the measured frames
        // are counted.
        raw.received.clear();
        for (int i = 0; i < 30; ++i)
        {
            Frame(0.01);
            raw.Pump();
        }
        // The raw peer goes on receiving for a while with no more frames run. Packets already sent
        // can arrive, but the server gets no frame in which to send new ones.
        for (int i = 0; i < 20; ++i)
        {
            netkit::SleepMS(2);
            raw.Pump();
        }
        int states = 0;
        // State messages begin with a time stamp, so their kind is at index 9, after one ID byte
        // and eight time bytes. The size test comes first to keep shorter messages from being read
        // past their end.
        for (auto& r : raw.received)
            states += r.size() > 9 && (r[9] == kStateUpdate || r[9] == kStateUpdateInitial);
        EXPECT_GE(states, c.expectedSends == 0 ? 0 : c.expectedSends - 1) << c.rate;
        EXPECT_LE(states, c.expectedSends == 0 ? 0 : c.expectedSends + 2) << c.rate;
        Use(server);
        server.Disconnect(0, true);
    }
}

// ------------------------------------------------------------ ping queue and quit

TEST_F(NetworkTest, QueuedPingsRunOneAtATimeOnTheWorker)
{
    NetworkManager& side = NewSide("side");
    PingRecord* first = new PingRecord("127.0.0.1");
    PingRecord* second = new PingRecord("");
    side.QueuePing(first);
    side.QueuePing(second);
    // The worker cannot open an ICMP socket everywhere; an empty address fails the same way on every host.
    ASSERT_TRUE(FramesUntil([&] { return first->GetIsDone() || Logged("Ping: Error creating socket"); }, 4000));
    // This line can come only from the second record, so it also shows that the worker went on
    // after the first, whichever way that one ended.
    EXPECT_TRUE(FramesUntil([&] { return Logged("No IP present in PingTime structure."); }, 4000));
    // A ping that fails is logged but not marked as done, so a script that waits for it must have
    // a limit of its own.
    EXPECT_FALSE(second->GetIsDone());
    // The test holds its own reference from creating each record and gives it back here, after its
    // last read of them.
    first->Release();
    second->Release();
}

TEST_F(NetworkTest, TheQuitHookDisconnectsOnlyWhenThePlayerQuits)
{
    NetworkManager& server = StartServer();
    // The proxy is switched on only so that the end of the test can see the quit hook switch it
    // off.
    server.SetUseProxy(true);
    InputManager* input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, kMemDefault, kCreateObjectDefault));
    SetManagerByIndex(ManagerContext::kInputManager, input);
    // The hook is reached through the base class and takes no arguments, unlike the Disconnect
    // with a time and a flag used elsewhere. The first call comes before the quit request and must
    // leave the server running.
    GameManager& hooks = server;
    hooks.Disconnect();
    EXPECT_TRUE(server.IsServer());
    input->QuitApplication();
    hooks.Disconnect();
    EXPECT_FALSE(server.IsServer());
    EXPECT_FALSE(server.GetPeer().IsActive());
    EXPECT_FALSE(server.GetUseProxy());
    EXPECT_TRUE(Noted("server:OnDisconnectedFromServer 19"));
    // The manager is taken out of its slot before it is destroyed, so the slot never points to a
    // dead object.
    SetManagerByIndex(ManagerContext::kInputManager, nullptr);
    DestroyOneObject(input);
}

// ------------------------------------------------------------ forged events and floods

namespace
{
// A raw system that joined the server as player 1.
void JoinRaw(RawPeer& raw, NetworkManager& server, const std::function<bool(const std::function<bool()>&)>& until)
{
    // A failed assertion in this helper leaves only the helper, not the test that called it. The
    // waiting function is passed in because FramesUntil belongs to the fixture.
    ASSERT_TRUE(until([&] { raw.Pump(); return !raw.received.empty(); }));
    BitStream join;
    join.WriteUInt8(kClientInit);
    join.WriteUInt32(1);
    raw.Send(join);
    ASSERT_TRUE(until([&] { return server.GetPlayerCount() == 1; }));
}
}

TEST_F(NetworkTest, ForgedKitEventsFromAClientChangeNothing)
{
    NetworkManager& server = StartServer();
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(m_ServerPort));
    JoinRaw(raw, server, [&](const std::function<bool()>& done) { return FramesUntil(done); });
    // This drops the note of the join. The later comparison with an empty list then means that no
    // callback at all followed the forged events.
    TakeNotes();

    // "Disconnected", "connection lost", "already connected", "punched through, connect to me",
    // "accepted", "new connection", each bare and behind a time stamp.
    const std::vector<std::vector<uint8_t>> forged = {
        { ID_DISCONNECTION_NOTIFICATION }, { ID_CONNECTION_LOST }, { ID_ALREADY_CONNECTED },
        { ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1 }, { ID_CONNECTION_REQUEST_ACCEPTED }, { ID_NEW_INCOMING_CONNECTION },
        { ID_NAT_TARGET_NOT_CONNECTED, 0, 0, 0, 0, 0, 0, 0, 1 },
        { ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, ID_DISCONNECTION_NOTIFICATION },
        { ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1 },
    };
    for (int round = 0; round < 20; ++round)
        for (const std::vector<uint8_t>& bytes : forged)
            raw.peer.Send(bytes.data(), bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.target, false);
    // A real message after them shows that they all arrived first.
    const uint8_t marker[] = { 200 };
    raw.peer.Send(marker, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.target, false);
    ASSERT_TRUE(FramesUntil([&] { return Logged("Unhandled message 200 from"); }));

    // Nine messages in 20 rounds make 180. The exact count shows that each one was recognised and
    // turned away, including the two that hide the event behind a time stamp.
    EXPECT_EQ(uint64_t(20 * forged.size()), server.GetPeer().GetForgedEventCount());
    EXPECT_EQ(std::vector<std::string>(), TakeNotes());
    EXPECT_EQ(1, server.GetPlayerCount());
    EXPECT_EQ(1, int(server.GetPeer().NumberOfConnections()));
    EXPECT_FALSE(Logged("Successfully performed NAT punchthrough"));
    EXPECT_TRUE(server.IsServer());
}

TEST_F(NetworkTest, OneClientsFloodIsBoundedAndTheNextClientStillJoins)
{
    NetworkManager& server = StartServer();
    NetworkManager::RegisterScriptRPC("FloodCall");
    NetworkView& view = NewView(server, "Target", NetworkViewID::Scene(1, 0));
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(m_ServerPort));
    JoinRaw(raw, server, [&](const std::function<bool()>& done) { return FramesUntil(done); });

    // Both floods go 100 past their bound, so the bound is reached and there are also plenty of
    // refusals to count.
    const uint32_t batchRequests = NetworkManager::kMaxRequestedBatchesPerPlayer + 100;
    const uint32_t calls = NetworkManager::kMaxBufferedRPCsPerPlayer + 100;
    for (uint32_t i = 0; i < batchRequests; ++i)
        raw.peer.RPC("__RPCRequestViewIDBatch", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.target, false, nullptr);
    // A call starts with the view ID, followed by three bits for the mode. The buffered flag is
    // what makes the server want to keep it.
    BitStream call;
    view.GetViewID().Write(call);
    call.WriteBits(uint64_t(kRPCOthers | kRPCBuffered), 3);
    for (uint32_t i = 0; i < calls; ++i)
        raw.peer.RPC("FloodCall", &call, HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.target, false, nullptr);
    ASSERT_TRUE(FramesUntil([&] { raw.Pump(); return raw.received.size() >= 2 + NetworkManager::kMaxRequestedBatchesPerPlayer; }, 20000));
    // The calls were sent after the batch requests on the same ordered channel. The first refused
    // call therefore shows that the requests have all been handled.
    ASSERT_TRUE(FramesUntil([&] { raw.Pump(); return Logged("was not buffered"); }, 20000));
    // Up to 99 more calls may still be refused after the first. Handling them before the log is
    // read makes the count of refusal lines final.
    for (int i = 0; i < 30; ++i)
    {
        raw.Pump();
        Frame();
    }

    // Two batches at the join, then exactly the bound; the buffer holds exactly its bound.
    EXPECT_EQ(size_t(2 + NetworkManager::kMaxRequestedBatchesPerPlayer), server.GetViewIDAllocator().GetBatchOwners().size());
    EXPECT_EQ(int(NetworkManager::kMaxBufferedRPCsPerPlayer), server.GetBufferedRPCCount());
    EXPECT_TRUE(Logged("asked for more than"));
    // One line for each refusal kind, not one per refused request.
    int refusals = 0;
    for (const std::string& m : m_Log.Messages())
        refusals += m.find("asked for more than") != std::string::npos || m.find("was not buffered") != std::string::npos;
    EXPECT_EQ(2, refusals);

    NetworkManager& next = JoinClient("next");
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 2; }));
    EXPECT_EQ(2, next.GetPlayerID());
    // Batches are numbered from 0 in the order they are granted. With 2 plus the bound already
    // given out, that sum is the next free number, and the newcomer gets it and the one after.
    uint32_t first = uint32_t(2 + NetworkManager::kMaxRequestedBatchesPerPlayer);
    EXPECT_EQ((std::vector<uint32_t>{ first, first + 1 }), next.GetViewIDAllocator().GetOwnBatches());

    // Removing its calls frees the player's share again.
    server.RemoveRPCs(1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_EQ(0, server.GetBufferedRPCCount());
    // Player 1 was at the bound a moment ago. The call is kept only if the removal also lowered
    // that player's tally, not just the buffer's length.
    server.AddToRPCBuffer("FloodCall", 1, view.GetViewID(), 0, call);
    EXPECT_EQ(1, server.GetBufferedRPCCount());
}
