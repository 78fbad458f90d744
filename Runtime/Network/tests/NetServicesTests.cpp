// The facilitator, the connection tester and the relay proxy with real games, all on 127.0.0.1.
#include <gtest/gtest.h>

#include "External/NetworkKit/NatPlugins.h"
#include "Runtime/Network/tests/NetworkTestWorld.h"
#include "tools/netservices/NetServices.h"

using namespace netkit;

namespace
{
// Only the IP goes in through SetBinaryAddress, so the port is set on its own. The result can be
// compared directly with addresses that peers report.
SystemAddress Loopback(unsigned short port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

// The tester needs its port and the one after it; a free pair is found by trying.
bool StartTester(ConnectionTesterService& tester)
{
    // Port 0 lets the system choose, and a chosen port may have a busy neighbour. A new attempt
    // can land elsewhere. After 20 failures the caller gets false and asserts on it.
    for (int attempt = 0; attempt < 20; attempt++)
        if (tester.Start(0, "127.0.0.1"))
            return true;
    return false;
}

// The services are driven by hand from the waiting loop. One that is not in the list passed to
// Until gets no Update call during that wait.
class NetServicesTest : public NetworkTest
{
protected:
    // Frames of every side, with the services answering in between.
    bool Until(const std::function<bool()>& done, std::initializer_list<NetService*> services, int limitMs = 5000)
    {
        // Services are updated before the condition is checked, so a condition on a service's own
        // counters already sees this round's work. Capturing by reference is fine because the
        // lambda is used only while FramesUntil runs.
        return FramesUntil([&] {
            for (NetService* service : services)
                service->Update();
            return done();
        }, limitMs);
    }
};
}

// Both sides first talk to the facilitator. The client then names the server by GUID alone, and
// the facilitator brings the two together. The server's port is never passed to the client by the
// test, which is why the port comparison further down means something.
TEST_F(NetServicesTest, PunchThroughJoinsAServerKnownOnlyByItsGuid)
{
    NatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start(0, "127.0.0.1"));
    SystemAddress facilitatorAddress = Loopback(facilitator.GetPort());

    NetworkManager& server = NewSide("server");
    server.SetDebugLevel(1);
    server.SetFacilitatorAddress(facilitatorAddress);
    server.SetUseNat(true);
    ASSERT_EQ(0, server.InitializeServer(8, 0, "127.0.0.1"));
    m_Server = &server;
    // The server has to be connected to the facilitator before the client asks for it. Otherwise
    // the request would end like the unknown GUID at the end of this test.
    ASSERT_TRUE(Until([&] { return server.GetPeer().IsConnected(facilitatorAddress); }, { &facilitator }));

    NetworkManager& client = NewSide("client");
    client.SetDebugLevel(1);
    client.GetPeer().Startup(4, 0, "127.0.0.1");
    client.SetFacilitatorAddress(facilitatorAddress);
    // A return of 0 means only that the attempt began. Success or failure arrives later through
    // messages, so the result has to be waited for with the facilitator running.
    ASSERT_EQ(0, client.ConnectThroughNat(server.GetPeer().GetGuid(), ""));
    ASSERT_TRUE(Until([&] { return client.IsClient() && server.GetPlayerCount() == 1; }, { &facilitator }));
    EXPECT_EQ(1, facilitator.GetIntroductions());
    EXPECT_TRUE(Logged("Successfully performed NAT punchthrough to 127.0.0.1|" + std::to_string(server.GetOwnPort())));
    EXPECT_TRUE(Logged("Successfully accepted NAT punchthrough connection from"));
    EXPECT_EQ(server.GetOwnPort(), client.GetServerAddress().port);
    EXPECT_TRUE(Noted("server:OnPlayerConnected 1"));

    // A GUID the facilitator does not know.
    NetworkManager& lost = NewSide("lost");
    lost.GetPeer().Startup(4, 0, "127.0.0.1");
    lost.SetFacilitatorAddress(facilitatorAddress);
    PeerGUID nobody;
    nobody.g = 12345;
    // Even a hopeless request starts with 0. The refusal comes back from the facilitator and
    // reaches the scripts as OnFailedToConnect with 69.
    ASSERT_EQ(0, lost.ConnectThroughNat(nobody, ""));
    ASSERT_TRUE(Until([&] { return Noted("lost:OnFailedToConnect 69"); }, { &facilitator }));
    EXPECT_TRUE(Logged("NAT target " + nobody.ToString() + " not connected to NAT facilitator"));
}

TEST_F(NetServicesTest, AnIntroductionFromAnyoneButTheFacilitatorIsIgnored)
{
    Peer peer;
    ASSERT_TRUE(peer.Startup(2, 0, "127.0.0.1"));
    NatPunchthroughClient plugin;
    // The plugin expects its facilitator on port 1, while the message below is queued as coming
    // from port 2 of the same IP. Comparing IPs alone would let it through.
    plugin.SetFacilitator(Loopback(1));
    peer.AttachPlugin(&plugin);
    BitStream forged;
    forged.WriteUInt8(ID_NAT_CONNECT_AT_TIME);
    forged.WriteUInt32(Loopback(9).binaryAddress);
    forged.WriteUInt16(9);
    forged.WriteUInt64(77);
    forged.WriteBit(true);
    peer.QueueLocalMessage(forged.GetData(), forged.GetNumberOfBytesUsed(), Loopback(2), PeerGUID());
    EXPECT_EQ(nullptr, peer.Receive()) << "consumed, and no attempt starts";
    // The message asks for a connection at a given time, so an attempt could start late. The pause
    // and the second Service call give such an attempt the chance to show itself.
    SleepMS(50);
    peer.Service();
    EXPECT_EQ(nullptr, peer.Receive()) << "no punch-through result for a forged introduction";
    // The plugin was declared after the peer and is destroyed before it. Detaching first keeps the
    // peer from holding a pointer to a dead object.
    peer.DetachPlugin(&plugin);
}

TEST_F(NetServicesTest, TheTesterFindsTheNatTypeAndWhetherThePortIsReachable)
{
    ConnectionTesterService tester;
    ASSERT_TRUE(StartTester(tester));
    SystemAddress testerAddress = Loopback(tester.GetPort());

    NetworkManager& server = StartServer();
    server.SetConnectionTesterAddress(testerAddress);
    ASSERT_TRUE(server.StartConnectionTest(true));
    // A status of -1 stands for a test with no verdict yet. The wait ends on any other value, so a
    // wrong verdict fails in the next line with its number instead of as a timeout.
    ASSERT_TRUE(Until([&] { return server.GetTesterStatus() != -1; }, { &tester }));
    EXPECT_EQ(2, server.GetTesterStatus()) << "no NAT between loopback addresses";

    // The argument selects the kind of test: true asks for the NAT type, false asks whether the
    // tester can reach this side's own port.
    ASSERT_TRUE(server.StartConnectionTest(false));
    ASSERT_TRUE(Until([&] { return server.GetTesterStatus() != -1; }, { &tester }));
    EXPECT_EQ(2, server.GetTesterStatus()) << "the tester reached the server's port";

    // A game that takes no connections cannot be reached.
    NetworkManager& closed = NewSide("closed");
    closed.GetPeer().Startup(2, 0, "127.0.0.1");
    closed.SetConnectionTesterAddress(testerAddress);
    ASSERT_TRUE(closed.StartConnectionTest(false));
    ASSERT_TRUE(Until([&] { return closed.GetTesterStatus() != -1; }, { &tester }));
    EXPECT_EQ(3, closed.GetTesterStatus());

    // Nothing listens at the tester's address.
    tester.Stop();
    ASSERT_TRUE(closed.StartConnectionTest(true));
    // The stopped tester has no Update to call, so plain FramesUntil is enough. Silence can be
    // recognised only by waiting it out, hence the longer limit of 10 seconds.
    ASSERT_TRUE(FramesUntil([&] { return closed.GetTesterStatus() != -1; }, 10000));
    EXPECT_EQ(-2, closed.GetTesterStatus());
}

TEST(NatTypeTest, AnswersClassifyTheNat)
{
    SystemAddress own = Loopback(4000);
    // Both outside addresses share one IP and differ only in port, 5000 against 5001. That single
    // difference separates the last two rows of the table.
    SystemAddress outside(0x01020304u, 5000), outsideOther(0x01020304u, 5001);
    // In the first two rows both answers agree, and the type depends on whether the address seen
    // equals the system's own: 4000 at home gives no NAT, the outside address gives full cone. The
    // third row is the only one with no main answer. Rows four and five both lack the answer from
    // the second source: seeing port 5000 twice gives port restricted, while 5000 and then 5001
    // gives symmetric.
    struct Case { bool main; SystemAddress seenMain; bool fromSecond; bool second; SystemAddress seenSecond; NATType type; } cases[] = {
        { true, own, true, true, own, NAT_TYPE_NONE },
        { true, outside, true, true, outside, NAT_TYPE_FULL_CONE },
        { false, SystemAddress(), false, true, outside, NAT_TYPE_ADDRESS_RESTRICTED },
        { true, outside, false, true, outside, NAT_TYPE_PORT_RESTRICTED },
        { true, outside, false, true, outsideOther, NAT_TYPE_SYMMETRIC },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, NatTypeDetectionClient::Classify(own, c.main, c.seenMain, c.fromSecond, c.second, c.seenSecond))
            << int(c.type);
}

class RelayProxyTest : public NetServicesTest
{
protected:
    // The base set-up runs first because this one builds on it. A failed assertion here makes
    // gtest skip the test body, so no test runs against a proxy that did not start.
    void SetUp() override
    {
        NetServicesTest::SetUp();
        ASSERT_TRUE(proxy.Start(0, "127.0.0.1", "proxy pass"));
        proxyAddress = Loopback(proxy.GetPort());
    }

    // Call this before InitializeServer or ClientConnect, since those calls are what take the side
    // through the proxy.
    void UseProxy(NetworkManager& side)
    {
        side.SetProxyAddress(proxyAddress);
        side.SetProxyPassword("proxy pass");
        side.SetUseProxy(true);
    }

    NetworkManager& StartRelayedServer()
    {
        NetworkManager& server = NewSide("server");
        UseProxy(server);
        // EXPECT is used because ASSERT contains a bare return, which does not compile in a
        // function that returns a reference.
        EXPECT_EQ(0, server.InitializeServer(8, 0, "127.0.0.1"));
        server.GetPeer().SetIncomingPassword("server pass", 11);
        m_Server = &server;
        m_ServerPort = server.GetOwnPort();
        // Returning only after this note means that the server is registered with the proxy, so
        // callers can read the relay port or send joins at once.
        EXPECT_TRUE(Until([&] { return Noted("server:OnServerInitialized -2"); }, { &proxy }));
        return server;
    }

    // A system that speaks to the proxy as a client would, with a join of its own making.
    bool RawJoin(Peer& raw, const std::vector<uint8_t>& proof)
    {
        // A raw peer is not one of the fixture's sides, so frames do not service it. Each wait has
        // to call its Service or Receive itself.
        if (!raw.Startup(2, 0, "127.0.0.1") || !raw.Connect("127.0.0.1", proxyAddress.port, "proxy pass", 10, 4, 250))
            return false;
        if (!Until([&] { raw.Service(); return raw.IsConnected(proxyAddress); }, { &proxy }))
            return false;
        // The fields must follow the order of the real join: ID, version, server address, a flag
        // for the proof, its length and bytes, a second flag, version. Without a proof the length
        // is left out too, not written as zero.
        BitStream join;
        join.WriteUInt8(kProxyClientInit);
        join.WriteUInt32(1);
        WriteSystemAddress(join, Loopback(m_ServerPort));
        join.WriteBit(!proof.empty());
        if (!proof.empty())
        {
            join.WriteUInt32(uint32_t(proof.size()));
            join.WriteBytes(proof.data(), proof.size());
        }
        join.WriteBit(false);
        join.WriteUInt32(1);
        // True says that the message was handed over for sending, not that the server accepted the
        // join. Refused joins return true as well, so callers must watch the player count.
        return raw.Send(join, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxyAddress, false);
    }

    RelayProxy proxy;
    SystemAddress proxyAddress;
};

TEST_F(RelayProxyTest, AClientJoinsThroughTheProxyWithoutThePasswordTravelling)
{
    NetworkManager& server = StartRelayedServer();
    EXPECT_NE(0, server.GetRelayPort());
    EXPECT_EQ(1u, proxy.ServerCount());

    NetworkManager& client = NewSide("client");
    UseProxy(client);
    client.GetPeer().Startup(2, 0, "127.0.0.1");
    // The client names the server by its own port, not by the relay port. The proxy setting
    // diverts the connection, so the client ends up with the proxy as its server address, while
    // the server records the client's own address.
    ASSERT_EQ(0, client.ClientConnect("127.0.0.1", m_ServerPort, "server pass"));
    ASSERT_TRUE(Until([&] { return client.IsClient() && server.GetPlayerCount() == 1; }, { &proxy }));
    EXPECT_TRUE(server.GetPlayers()[0].relayed);
    EXPECT_EQ(client.GetPeer().GetInternalID(), server.GetPlayers()[0].address);
    EXPECT_EQ(proxyAddress, client.GetServerAddress());
    EXPECT_TRUE(Noted("server:OnPlayerConnected 1"));

    Use(client);
    client.Disconnect(200, false);
    ASSERT_TRUE(Until([&] { return server.GetPlayerCount() == 0; }, { &proxy }));
    EXPECT_TRUE(Noted("server:OnPlayerDisconnected 1"));
    EXPECT_EQ(0u, proxy.ClientCount());
}

TEST_F(RelayProxyTest, AJoinWithoutAValidFreshProofMakesNoPlayer)
{
    NetworkManager& server = StartRelayedServer();
    // The proof is made once so that rows three and four send identical bytes. The fourth must
    // fail although its password is right, because a proof counts only once.
    std::vector<uint8_t> valid = MakePasswordProof("server pass");
    struct Case { const char* name; std::vector<uint8_t> proof; bool joins; } cases[] = {
        { "no proof", {}, false },
        { "wrong password", MakePasswordProof("guess"), false },
        { "valid", valid, true },
        { "the valid one again", valid, false },
    };
    for (const Case& c : cases)
    {
        int before = server.GetPlayerCount();
        Peer raw;
        ASSERT_TRUE(RawJoin(raw, c.proof)) << c.name;
        // The result is ignored on purpose: a refused join never changes the count, so those rows
        // simply use up their 600 ms before the comparison.
        Until([&] { raw.Service(); return server.GetPlayerCount() != before; }, { &proxy }, 600);
        EXPECT_EQ(before + (c.joins ? 1 : 0), server.GetPlayerCount()) << c.name;
        raw.Shutdown(100);
        // Waiting for the player to go brings the count back to 0, so one row's player cannot be
        // counted in the next.
        Until([&] { return server.GetPlayerCount() == 0; }, { &proxy }, 1000);
    }
    EXPECT_TRUE(Logged("did not prove the server password"));
}

TEST_F(RelayProxyTest, TheProxyForwardsOnlyToClientsOfTheSendingServer)
{
    StartRelayedServer();
    Peer client;
    ASSERT_TRUE(RawJoin(client, MakePasswordProof("server pass")));
    ASSERT_TRUE(Until([&] { client.Service(); return m_Server->GetPlayerCount() == 1; }, { &proxy }));

    // Another system registered as a server tries to reach that client.
    Peer other;
    ASSERT_TRUE(other.Startup(2, 0, "127.0.0.1"));
    ASSERT_TRUE(other.Connect("127.0.0.1", proxyAddress.port, "proxy pass", 10, 4, 250));
    ASSERT_TRUE(Until([&] { other.Service(); return other.IsConnected(proxyAddress); }, { &proxy }));
    BitStream init;
    init.WriteUInt8(kProxyServerInit);
    init.WriteUInt32(1);
    other.Send(init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxyAddress, false);
    ASSERT_TRUE(Until([&] { other.Service(); return proxy.ServerCount() == 2; }, { &proxy }));
    BitStream forged;
    forged.WriteUInt8(kProxyServerMessage);
    // The message is well formed and names a real client of the proxy. Only the sender is wrong,
    // since that client belongs to the first server.
    WriteSystemAddress(forged, client.GetInternalID());
    forged.WriteUInt8(kPlayerInit);
    other.Send(forged, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxyAddress, false);

    int playerInits = 0;
    // The condition never becomes true, so the whole 500 ms is spent collecting and a late message
    // would still be counted. The client was only serviced until now, so its own server's set-up
    // is still queued and accounts for the expected 1.
    Until([&] {
        other.Service();
        while (Packet* p = client.Receive())
        {
            playerInits += p->length > 0 && p->data[0] == kPlayerInit;
            client.DeallocatePacket(p);
        }
        return false;
    }, { &proxy }, 500);
    EXPECT_EQ(1, playerInits) << "only the joined server's set-up arrives";
}

TEST_F(RelayProxyTest, TheJoinSentToTheProxyHoldsNoPassword)
{
    Peer listener;
    ASSERT_TRUE(listener.Startup(4, 0, "127.0.0.1"));
    listener.SetMaximumIncomingConnections(4);
    listener.SetIncomingPassword("proxy pass", 10);
    NetworkManager& client = NewSide("client");
    UseProxy(client);
    // This replaces the address set by UseProxy but keeps the proxy password, so the join lands at
    // the listener, where its bytes can be read.
    client.SetProxyAddress(Loopback(listener.GetInternalID().port));
    client.GetPeer().Startup(2, 0, "127.0.0.1");
    ASSERT_EQ(0, client.ClientConnect("127.0.0.1", 9, "server pass"));
    std::string join;
    ASSERT_TRUE(FramesUntil([&] {
        while (Packet* p = listener.Receive())
        {
            // The bytes are copied out before the packet is released. The length test keeps an
            // empty packet from being read.
            if (p->length > 0 && p->data[0] == kProxyClientInit)
                join.assign(reinterpret_cast<const char*>(p->data), p->length);
            listener.DeallocatePacket(p);
        }
        return !join.empty();
    }));
    EXPECT_EQ(std::string::npos, join.find("server pass"));
    // The two flags are single bits and the other fields are packed behind them without padding,
    // so together they add one byte. A further field in the join would change this sum.
    EXPECT_EQ(1 + 4 + 6 + 4 + kPasswordProofSize + 4 + 1, join.size()) << "ID, version, address, bits, length, proof, version";
}

TEST_F(RelayProxyTest, AProxiedClientCannotClaimItsOwnDisconnection)
{
    StartRelayedServer();
    Peer client;
    ASSERT_TRUE(RawJoin(client, MakePasswordProof("server pass")));
    ASSERT_TRUE(Until([&] { client.Service(); return m_Server->GetPlayerCount() == 1; }, { &proxy }));
    // Clearing the notes here removes those of the join, so the checks below speak only about what
    // the forged messages caused.
    TakeNotes();

    // Bare, behind the proxy's client marker, and behind a time stamp.
    const std::vector<std::vector<uint8_t>> forged = {
        { ID_DISCONNECTION_NOTIFICATION },
        { kProxyClientMessage, ID_DISCONNECTION_NOTIFICATION },
        { kProxyClientMessage, ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, ID_DISCONNECTION_NOTIFICATION },
    };
    for (const std::vector<uint8_t>& bytes : forged)
        client.Send(bytes.data(), bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxyAddress, false);
    // A relayed message the server does not know shows that everything before it went through.
    const uint8_t marker[] = { kProxyClientMessage, 200 };
    // The marker goes out on the same ordered channel as the forged messages and so cannot
    // overtake them.
    client.Send(marker, sizeof(marker), HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxyAddress, false);
    ASSERT_TRUE(Until([&] { client.Service(); return Logged("Unhandled relayed message 200"); }, { &proxy }));
    EXPECT_EQ(1, m_Server->GetPlayerCount());
    EXPECT_EQ(1u, proxy.ClientCount());
    EXPECT_FALSE(Noted("server:OnPlayerDisconnected 1"));
}
