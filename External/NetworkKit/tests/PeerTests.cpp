/*
 * Runs network peers against one another over the loopback address inside one process and checks
 * what arrives. A fresh fixture per test holds the server; a test starts it on a port the system
 * picks, connects clients to that port, then drains both sides inside PumpUntil until the awaited
 * message is in or time runs out. What the server receives piles up in serverGot, so a test clears
 * it before counting a new batch. One test speaks plain ENet to the server to show what happens
 * without the kit's own handshake.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <string>
#include <vector>

#include "External/NetworkKit/Database.h"
#include "External/NetworkKit/NetworkKit.h"
#include "External/NetworkKit/tests/PeerPump.h"

using namespace netkit;

namespace
{
// A message copied out of its packet, so it outlives the packet. The ID byte stays in data as
// well, so data[1] is the first byte after it.
struct Received
{
    uint8_t id;
    SystemAddress from;
    std::vector<uint8_t> data;
};

// Takes every waiting message of a peer.
void Drain(Peer& peer, std::vector<Received>& out)
{
    while (Packet* p = peer.Receive())
    {
        // The bytes are copied here because the packet goes back to the peer on the next line.
        // Reading data[0] relies on a message of at least one byte.
        out.push_back(Received{ p->data[0], p->systemAddress, std::vector<uint8_t>(p->data, p->data + p->length) });
        peer.DeallocatePacket(p);
    }
}

bool Has(const std::vector<Received>& messages, uint8_t id)
{
    for (const Received& r : messages)
        if (r.id == id)
            return true;
    return false;
}

class PeerTest : public ::testing::Test
{
protected:
    // Returns void because gtest's ASSERT macros leave the function with a plain return;
    // ConnectClient returns a value and therefore uses EXPECT.
    void StartServer(unsigned short maxIncoming, const std::string& password = "")
    {
        ASSERT_TRUE(server.Startup(maxIncoming, 0, "127.0.0.1"));
        server.SetMaximumIncomingConnections(maxIncoming);
        server.SetIncomingPassword(password.c_str(), int(password.size()));
        // Startup was given port 0, so the real port is known only now; clients need it to
        // connect.
        port = server.GetInternalID().port;
        ASSERT_NE(0, port);
    }
    // Starts a client peer and connects it; waits for its first answer.
    uint8_t ConnectClient(Peer& client, const std::string& password = "")
    {
        EXPECT_TRUE(client.Startup(1, 0, "127.0.0.1"));
        EXPECT_TRUE(client.Connect("127.0.0.1", port, password.c_str(), int(password.size()), 4, 250));
        std::vector<Received> got;
        // Both sides are drained in turn, and the server's messages are kept in serverGot. A test
        // that later waits for ID_NEW_INCOMING_CONNECTION may therefore find it already there.
        PumpUntil([&] {
            Drain(server, serverGot);
            Drain(client, got);
            return !got.empty();
        });
        // 0 means that no answer came within PumpUntil's default 3000 ms. Otherwise the first
        // message decides, whatever follows it.
        return got.empty() ? 0 : got[0].id;
    }

    Peer server;
    unsigned short port = 0;
    std::vector<Received> serverGot;
};
}

TEST_F(PeerTest, ConnectsExchangesInOrderAndTellsOfAClose)
{
    StartServer(4);
    Peer client;
    ASSERT_EQ(ID_CONNECTION_REQUEST_ACCEPTED, ConnectClient(client));
    ASSERT_TRUE(PumpUntil([&] { Drain(server, serverGot); return Has(serverGot, ID_NEW_INCOMING_CONNECTION); }));
    // With a single client, any message in serverGot carries its address, so the last one will do.
    SystemAddress clientAddress = serverGot.back().from;
    EXPECT_EQ(client.GetInternalID(), clientAddress);
    EXPECT_EQ(client.GetGuid(), server.GetGuidFromSystemAddress(clientAddress));
    EXPECT_TRUE(server.IsConnected(clientAddress));
    EXPECT_EQ(1, server.NumberOfConnections());

    for (uint8_t i = 0; i < 50; ++i)
    {
        uint8_t message[2] = { ID_USER_PACKET_ENUM, i };
        ASSERT_TRUE(client.Send(message, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.GetInternalID(), false));
    }
    // Clears what came before the batch. The 50 new messages are not lost, because a message
    // enters serverGot only through Drain, which has not run since they were sent.
    serverGot.clear();
    ASSERT_TRUE(PumpUntil([&] { Drain(server, serverGot); return serverGot.size() >= 50; }));
    // Ordered delivery puts the message numbered i at index i, so a swapped, lost or doubled
    // message shows up as a mismatch.
    for (uint8_t i = 0; i < 50; ++i)
        EXPECT_EQ(i, serverGot[i].data[1]);

    client.CloseConnection(server.GetInternalID(), true);
    serverGot.clear();
    // The client has to be serviced after CloseConnection for its notice to go out; its own
    // incoming messages do not matter here, so it is not drained.
    ASSERT_TRUE(PumpUntil([&] { client.Service(); Drain(server, serverGot); return !serverGot.empty(); }));
    EXPECT_EQ(ID_DISCONNECTION_NOTIFICATION, serverGot[0].id);
}

TEST_F(PeerTest, PasswordsAreCheckedWithoutSendingThem)
{
    struct Case
    {
        const char* serverPassword;
        const char* clientPassword;
        uint8_t expected;
    };
    // Besides equal and differing passwords, the last row shows that a password offered to a
    // server without one is refused too.
    const Case cases[] = {
        { "", "", ID_CONNECTION_REQUEST_ACCEPTED },
        { "secret", "secret", ID_CONNECTION_REQUEST_ACCEPTED },
        { "secret", "wrong", ID_INVALID_PASSWORD },
        { "secret", "", ID_INVALID_PASSWORD },
        { "", "unasked", ID_INVALID_PASSWORD },
    };
    for (const Case& c : cases)
    {
        // The fixture's server is reused for all rows, so it is stopped and its messages are
        // dropped first; an accepted client of an earlier row would otherwise satisfy the check at
        // the end.
        server.Shutdown(0);
        serverGot.clear();
        StartServer(2, c.serverPassword);
        Peer client;
        EXPECT_EQ(c.expected, ConnectClient(client, c.clientPassword)) << c.serverPassword << "/" << c.clientPassword;
        // The step returns false on purpose, so the full 50 ms pass: time for the notice of an
        // accepted client to arrive, or for a refused one to prove that none comes.
        PumpUntil([&] { Drain(server, serverGot); return false; }, 50);
        EXPECT_EQ(c.expected == ID_CONNECTION_REQUEST_ACCEPTED, Has(serverGot, ID_NEW_INCOMING_CONNECTION));
    }
}

TEST_F(PeerTest, AFullServerAndASilentAddressAreReported)
{
    StartServer(1);
    Peer first, second;
    // The first client stays in scope and keeps the one slot taken while the second one tries.
    EXPECT_EQ(ID_CONNECTION_REQUEST_ACCEPTED, ConnectClient(first));
    EXPECT_EQ(ID_NO_FREE_INCOMING_CONNECTIONS, ConnectClient(second));

    // Nobody listens on the port of a peer that was shut down.
    Peer gone;
    ASSERT_TRUE(gone.Startup(1, 0, "127.0.0.1"));
    // Must be read before Shutdown, while the peer still holds the port.
    unsigned short deadPort = gone.GetInternalID().port;
    gone.Shutdown(0);
    Peer lonely;
    ASSERT_TRUE(lonely.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(lonely.Connect("127.0.0.1", deadPort, nullptr, 0, 2, 250));
    std::vector<Received> got;
    // A silent address gives no answer, so the result comes when the client gives up; hence 5000
    // ms instead of the default 3000.
    ASSERT_TRUE(PumpUntil([&] { Drain(lonely, got); return !got.empty(); }, 5000));
    EXPECT_EQ(ID_CONNECTION_ATTEMPT_FAILED, got[0].id);
}

TEST_F(PeerTest, ASystemThatSkipsTheHandshakeIsNeverHeard)
{
    StartServer(2);
    // A bare ENet host completes the transport's connection but knows nothing of the kit's
    // handshake that follows it.
    ENetHost* raw = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(nullptr, raw);
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    ENetPeer* peer = enet_host_connect(raw, &address, 2, 0x4F4E4B31);
    bool sent = false;
    // Runs for the whole 400 ms, because the test is about something that must not happen.
    PumpUntil([&] {
        ENetEvent e;
        while (enet_host_service(raw, &e, 0) > 0)
        {
            if (e.type == ENET_EVENT_TYPE_CONNECT)
            {
                const uint8_t forged[] = { ID_NEW_INCOMING_CONNECTION, 131, 0, 0, 0, 1 };
                // ENet takes over a packet that was queued successfully, so it is not destroyed
                // here, whereas a received packet belongs to the receiver and is.
                enet_peer_send(peer, 0, enet_packet_create(forged, sizeof(forged), ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(raw);
                sent = true;
            }
            else if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
        Drain(server, serverGot);
        return false;
    }, 400);
    // Without this check an empty serverGot would prove nothing: the forged message might not have
    // been sent at all.
    EXPECT_TRUE(sent);
    EXPECT_TRUE(serverGot.empty());
    EXPECT_EQ(0, server.NumberOfConnections());
    enet_host_destroy(raw);
}

namespace
{
struct CallLog
{
    int calls = 0;
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    SystemAddress sender;
};

// Finds its log through the userData pointer given to RegisterRPC, so the log must outlive the
// registration's use.
void RecordCall(RPCParameters* p)
{
    CallLog& log = *static_cast<CallLog*>(p->userData);
    ++log.calls;
    log.bits = p->numberOfBitsOfData;
    // The bit count is rounded up to whole bytes: 35 bits give (35 + 7) / 8 = 5 bytes.
    log.bytes.assign(p->input, p->input + (p->numberOfBitsOfData + 7) / 8);
    log.hasTimestamp = p->hasTimestamp;
    log.timestamp = p->remoteTimestamp;
    log.sender = p->sender;
}
}

TEST_F(PeerTest, RemoteProceduresRunByNameAndMalformedCallsAreRefused)
{
    StartServer(2);
    CallLog log;
    server.RegisterRPC("Echo", &RecordCall, &log);
    Peer client;
    ASSERT_EQ(ID_CONNECTION_REQUEST_ACCEPTED, ConnectClient(client));

    BitStream parameters;
    // Three bits come first so that the following 32-bit value does not start on a byte boundary;
    // together they make the 35 bits expected below.
    parameters.WriteBits(0x5, 3);
    parameters.WriteUInt32(77);
    uint64_t time = 123456;
    ASSERT_TRUE(client.RPC("Echo", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.GetInternalID(), false, &time));
    std::vector<Received> got;
    ASSERT_TRUE(PumpUntil([&] { Drain(server, got); return Has(got, ID_TIMESTAMP); }));
    const Received& call = got.back();
    // A call with a time begins with ID_TIMESTAMP and eight bytes of time, which puts the call's
    // own ID at index 1 + 8 = 9.
    ASSERT_EQ(ID_RPC, call.data[9]);
    // The call arrives as an ordinary message and runs when it is handed over here. Null means
    // that it was carried out, non-null that it was refused.
    EXPECT_EQ(nullptr, server.HandleRPCPacket(call.data.data(), call.data.size(), call.from));
    EXPECT_EQ(1, log.calls);
    EXPECT_EQ(35u, log.bits);
    EXPECT_TRUE(log.hasTimestamp);
    EXPECT_EQ(123456u, log.timestamp);
    EXPECT_EQ(client.GetInternalID(), log.sender);
    BitStream back(log.bytes.data(), log.bytes.size());
    uint64_t three;
    uint32_t word;
    ASSERT_TRUE(back.ReadBits(three, 3) && back.ReadUInt32(word));
    EXPECT_EQ(5u, three);
    EXPECT_EQ(77u, word);

    // Truncated, lying about its bit count, naming an unknown procedure, or not a call at all.
    BitStream lying;
    lying.WriteUInt8(ID_RPC);
    lying.WriteString("Echo");
    lying.WriteUInt32(1000);
    BitStream unknown;
    Peer::WriteRPC(unknown, "Nobody", nullptr, nullptr);
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        { ID_TIMESTAMP, 1, 2 },
        { ID_RPC, 0, 9, 'E' },
        std::vector<uint8_t>(lying.GetData(), lying.GetData() + lying.GetNumberOfBytesUsed()),
        std::vector<uint8_t>(unknown.GetData(), unknown.GetData() + unknown.GetNumberOfBytesUsed()),
        { ID_USER_PACKET_ENUM, 1 },
    };
    for (const auto& packet : bad)
        EXPECT_NE(nullptr, server.HandleRPCPacket(packet.data(), packet.size(), call.from));
    // Still the one good call: no refused packet reached the procedure.
    EXPECT_EQ(1, log.calls);
}

TEST_F(PeerTest, PayloadsThatClaimTheKitsOwnEventsAreDropped)
{
    StartServer(4);
    Peer client;
    ASSERT_EQ(ID_CONNECTION_REQUEST_ACCEPTED, ConnectClient(client));
    ASSERT_TRUE(PumpUntil([&] { Drain(server, serverGot); return Has(serverGot, ID_NEW_INCOMING_CONNECTION); }));
    serverGot.clear();
    SystemAddress target(server.GetInternalID());

    struct Case
    {
        std::vector<uint8_t> bytes;
        bool arrives;
    };
    const Case cases[] = {
        { { ID_DISCONNECTION_NOTIFICATION }, false },
        { { ID_CONNECTION_LOST }, false },
        { { ID_ALREADY_CONNECTED }, false },
        { { ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1 }, false },
        { { ID_NAT_TARGET_NOT_CONNECTED, 0, 0, 0, 0, 0, 0, 0, 1 }, false },
        { { ID_INTERNAL_PING }, false },
        { { ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, ID_DISCONNECTION_NOTIFICATION }, false },
        // What remote systems do send: calls, time stamps (also too short to hold an ID), the
        // database's messages and every application ID.
        { { ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1 }, true },
        { { ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, 131 }, true },
        { { ID_DATABASE_QUERY_REPLY }, true },
        { { ID_NAT_PUNCHTHROUGH_REQUEST }, true },
        { { ID_USER_PACKET_ENUM }, true },
        { { 255 }, true },
    };
    size_t expected = 0;
    for (const Case& c : cases)
    {
        // Send succeeds for the forged payloads as well; they are dropped and counted on the
        // server's side.
        ASSERT_TRUE(client.Send(c.bytes.data(), c.bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false));
        // A true adds 1, so six of the thirteen rows are expected to arrive.
        expected += c.arrives;
    }
    ASSERT_TRUE(PumpUntil([&] { Drain(server, serverGot); return serverGot.size() >= expected; }));
    // The wait above ends as soon as six messages are in. Twenty more rounds of 2 ms give a
    // message that should have been dropped the time to show itself.
    for (int i = 0; i < 20; ++i)
    {
        Drain(server, serverGot);
        SleepMS(2);
    }
    std::vector<std::vector<uint8_t>> arrived;
    for (const Received& r : serverGot)
        arrived.push_back(r.data);
    std::vector<std::vector<uint8_t>> wanted;
    for (const Case& c : cases)
        if (c.arrives)
            wanted.push_back(c.bytes);
    // Comparing whole lists checks the contents, the number and the order at once.
    EXPECT_EQ(wanted, arrived);
    EXPECT_EQ(uint64_t(7), server.GetForgedEventCount());
    // The forged disconnection and connection-lost messages must not have cost the client its
    // connection.
    EXPECT_TRUE(server.IsConnected(client.GetInternalID()));
}
