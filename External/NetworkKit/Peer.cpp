/*
 * Runs a message-oriented peer on top of an ENet host, adding a password handshake, remote
 * procedure calls and raw datagrams. Network progress happens inside Service, which Receive calls
 * first: ENet events go to HandleEvent, control messages on to HandleControl, and results into
 * m_Queue, from which Receive hands packets to the plugins and then the caller. Connection records
 * live in m_Connections, and the ENet peer's data pointer leads back to them, so the two must
 * change together. Startup has to succeed before Connect or Send can do anything, and Shutdown
 * releases the host, the records and the queued packets.
 */
#include "External/NetworkKit/NetworkKit.h"

#include "External/NetworkKit/Database.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include <enet/enet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace netkit
{
namespace
{
// Declared ahead of the definitions near the end because Startup and Shutdown already need them.
std::map<ENetHost*, Peer*>& RawPeers();
int ENET_CALLBACK InterceptRawDatagram(ENetHost* host, ENetEvent* event);
}

namespace
{
// Channel 0 carries the application's messages, channel 1 the kit's handshake.
const uint8_t kUserChannel = 0;
const uint8_t kControlChannel = 1;
const size_t kChannelCount = 2;
// Passed as the connect data by Connect and compared in HandleEvent, so both ends must use the
// same value.
const enet_uint32 kProtocolMagic = 0x4F4E4B31; // "ONK1"
// Sent as the disconnect data, which lets the other end tell a deliberate close from a lost
// connection.
const enet_uint32 kGracefulDisconnect = 1;

// First byte of a control message. The accepting side sends kChallenge, the connecting side
// answers with kResponse, and the accepting side ends with kAccept or kReject.
enum ControlKind : uint8_t
{
    kChallenge = 1,
    kResponse = 2,
    kAccept = 3,
    kReject = 4,
};

const size_t kNonceSize = 16;
// Matches the output size of SHA-256, so Digest fills exactly this many bytes.
const size_t kDigestSize = 32;

void InitializeENetOnce()
{
    // ENet is initialised per process, while several Peer objects may be constructed, possibly on
    // different threads.
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

// Computes HMAC-SHA256 over the nonce with the password as key, so the two sides can compare
// passwords without sending one. The nonce must hold kNonceSize bytes and out must have room for
// kDigestSize.
void Digest(const std::string& password, const uint8_t* nonce, uint8_t* out)
{
    unsigned int length = kDigestSize;
    HMAC(EVP_sha256(), password.data(), int(password.size()), nonce, kNonceSize, out, &length);
}

uint64_t RandomGuid()
{
    uint64_t g = 0;
    // If OpenSSL has no random bytes, one 32-bit value is copied into both halves: 0x12345678
    // becomes 0x1234567812345678.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&g), sizeof(g)) != 1)
        g = std::random_device{}() * 0x100000001ull;
    // The all-ones value is kept out of use as an identity and replaced by 1.
    return g == ~uint64_t(0) ? 1 : g;
}

// Writes the highest byte first whatever the machine's byte order: 0x0102030405060708 gives out[0]
// = 1 and out[7] = 8.
void PutUInt64(uint8_t* out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(v >> (56 - 8 * i));
}

// Inverse of PutUInt64; the caller must have checked that eight bytes are there.
uint64_t GetUInt64(const uint8_t* in)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | in[i];
    return v;
}

// ENet keeps the host in network byte order and the port in host order, and both are taken over
// without conversion.
SystemAddress FromENet(const ENetAddress& a)
{
    return SystemAddress(a.host, a.port);
}
}

const SystemAddress kUnassignedSystemAddress;

std::string SystemAddress::ToString(bool withPort) const
{
    // Starts out empty so that a failed conversion yields an empty string rather than stray bytes.
    char text[INET_ADDRSTRLEN] = "";
    in_addr a;
    a.s_addr = binaryAddress;
    inet_ntop(AF_INET, &a, text, sizeof(text));
    if (!withPort)
        return text;
    return std::string(text) + "|" + std::to_string(port);
}

// Accepts dotted IPv4 text and does no name lookup. On failure the old address stays, and the port
// is not touched in either case.
bool SystemAddress::SetBinaryAddress(const char* text)
{
    in_addr a;
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    binaryAddress = a.s_addr;
    return true;
}

std::string PeerGUID::ToString() const
{
    // A 64-bit number has at most 20 decimal digits, so this leaves room for the terminator.
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

bool PeerGUID::FromString(const char* text)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    // The whole text must be a number: for "12x" the end pointer stops at 'x' and g keeps its old
    // value.
    if (*end)
        return false;
    g = v;
    return true;
}

// Reads the monotonic clock, so setting the system time does not disturb timeouts. The result is
// good for measuring differences, not for telling the date.
uint64_t GetTimeMS()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void SleepMS(unsigned milliseconds)
{
    // Splits the time because nanosleep wants less than a second in the second field: 1500 ms
    // becomes 1 s and 500000000 ns.
    timespec ts{ time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L };
    nanosleep(&ts, nullptr);
}

bool ResolveHostName(const char* host, std::string& addressText)
{
    if (!host || !*host)
        return false;
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return false;
    char text[INET_ADDRSTRLEN];
    bool ok = inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof(text));
    // The text has been copied out of the first result by now, so the list can go before the
    // outcome is checked. addressText is written on success alone.
    freeaddrinfo(result);
    if (ok)
        addressText = text;
    return ok;
}

// State of one remote system. m_Connections owns the record, and the ENet peer's data pointer
// refers to it without owning it.
struct Peer::Connection
{
    enum State
    {
        kConnecting,  // transport not up yet (outgoing)
        kHandshaking, // transport up, challenge not answered
        kConnected,
        kClosing,
    };

    // Belongs to the ENet host, so it must not be used once the host is destroyed.
    ENetPeer* peer = nullptr;
    SystemAddress address;
    // Keeps its default until the remote side's challenge or response delivers the real value.
    PeerGUID guid;
    State state = kConnecting;
    // Decides which handshake messages HandleControl accepts from this system.
    bool incoming = false;
    // Set once a rejection has been queued, so the disconnect that follows does not report the
    // same failure again.
    bool failureReported = false;
    // Used on outgoing connections: it is kept from Connect until the challenge arrives.
    std::string password;
    // Used on incoming connections: the response is checked against the digest of these bytes.
    uint8_t nonce[kNonceSize] = {};
};

Peer::Peer()
{
    InitializeENetOnce();
    // The identity belongs to the object, so it survives a Shutdown followed by another Startup.
    m_Guid.g = RandomGuid();
}

Peer::~Peer()
{
    // A zero wait still flushes the disconnect notices once but does not stay for
    // acknowledgements.
    Shutdown(0);
}

bool Peer::Startup(unsigned short maxConnections, unsigned short port, const char* bindAddress)
{
    // A second call while running reports success and leaves the existing port and limit as they
    // are.
    if (m_Host)
        return true;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindAddress && *bindAddress && enet_address_set_host_ip(&address, bindAddress) != 0)
        return false;
    // One spare transport slot lets a full peer still answer "no free incoming connections".
    m_Host = enet_host_create(&address, size_t(maxConnections) + 1, kChannelCount, 0, 0);
    if (!m_Host)
        return false;
    // The raw-datagram hook finds its Peer through this map, so the entry is made before the hook
    // is installed.
    RawPeers()[m_Host] = this;
    m_Host->intercept = InterceptRawDatagram;
    m_MaxConnections = maxConnections;
    return true;
}

// Tells connected systems goodbye, waits up to blockMs for the disconnects to complete, then
// releases everything. Packets still in the queue are freed and cannot be received afterwards.
void Peer::Shutdown(unsigned blockMs)
{
    if (!m_Host)
        return;
    bool anyConnected = false;
    for (auto& c : m_Connections)
    {
        if (c->state == Connection::kConnected || c->state == Connection::kHandshaking)
        {
            enet_peer_disconnect(c->peer, kGracefulDisconnect);
            anyConnected = true;
        }
    }
    enet_host_flush(m_Host);
    uint64_t end = GetTimeMS() + blockMs;
    ENetEvent event;
    while (anyConnected && GetTimeMS() < end)
    {
        // Servicing the host is what moves the disconnects forward. Data that still arrives is
        // thrown away, but its packet has to be destroyed or it would leak.
        if (enet_host_service(m_Host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        bool open = false;
        // The wait ends early once the transport peers of the remaining records have all reached
        // the disconnected state.
        for (auto& c : m_Connections)
            open = open || c->peer->state != ENET_PEER_STATE_DISCONNECTED;
        if (!open)
            break;
    }
    // Removed while m_Host still holds the key, so a later host at the same address cannot lead to
    // this Peer.
    RawPeers().erase(m_Host);
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Connections.clear();
    for (Packet* p : m_Queue)
        DeallocatePacket(p);
    m_Queue.clear();
    m_MaxConnections = 0;
}

unsigned short Peer::NumberOfConnections() const
{
    unsigned short n = 0;
    // Adds 1 or 0 per record, so systems still in the handshake or closing do not count.
    for (auto& c : m_Connections)
        n += c->state == Connection::kConnected;
    return n;
}

// Counts accepted incoming systems. HandleControl compares this with m_MaxIncoming before it
// accepts another, and the candidate is not included because its state is still kHandshaking.
unsigned short Peer::IncomingCount() const
{
    unsigned short n = 0;
    for (auto& c : m_Connections)
        n += c->incoming && c->state == Connection::kConnected;
    return n;
}

// Finds a record in whatever state it is, so callers must check the state themselves. The pointer
// is valid until DropConnection or Shutdown removes the record.
Peer::Connection* Peer::FindConnection(const SystemAddress& address) const
{
    for (auto& c : m_Connections)
        if (c->address == address)
            return c.get();
    return nullptr;
}

// Begins a connection attempt. True means that the attempt is under way, not that it succeeded;
// the outcome arrives later as a message from Receive.
bool Peer::Connect(const char* host, unsigned short port, const char* password, int passwordLength,
                   unsigned attempts, unsigned intervalMs)
{
    if (!m_Host || !host)
        return false;
    ENetAddress address;
    // Tries the text as a numeric address first, so a name lookup, which can block, happens just
    // for real names.
    if (enet_address_set_host_ip(&address, host) != 0 && enet_address_set_host(&address, host) != 0)
        return false;
    address.port = port;
    SystemAddress target = FromENet(address);
    if (Connection* existing = FindConnection(target))
    {
        // An established connection gets a message, while a record in another state is left to run
        // its course with no second attempt.
        if (existing->state == Connection::kConnected)
            QueueMessage(ID_ALREADY_CONNECTED, *existing);
        return true;
    }
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, kProtocolMagic);
    if (!peer)
        return false;
    // ENet does its own retries, so attempts and interval are folded into one time limit: 10
    // attempts of 500 ms give 5000 ms. It applies until kAccept sets the regular timeout.
    enet_uint32 limit = attempts * intervalMs;
    enet_peer_timeout(peer, 32, limit, limit);
    auto connection = std::make_unique<Connection>();
    connection->peer = peer;
    connection->address = target;
    if (password && passwordLength > 0)
        connection->password.assign(password, size_t(passwordLength));
    // Moving the unique_ptr into the vector does not move the record itself, so this raw pointer
    // stays good.
    peer->data = connection.get();
    m_Connections.push_back(std::move(connection));
    // Sends the connect request now instead of at the next Service call.
    enet_host_flush(m_Host);
    return true;
}

// With notify, ENet first delivers what is already queued, and the record stays as kClosing until
// the disconnect event removes it. Without notify, the connection ends at once and the remote side
// is not told.
void Peer::CloseConnection(const SystemAddress& target, bool notify, uint8_t channel, PacketPriority priority)
{
    Connection* c = FindConnection(target);
    if (!c)
        return;
    if (notify)
    {
        // Stops further sends to this system and keeps the later disconnect event from queuing a
        // message.
        c->state = Connection::kClosing;
        enet_peer_disconnect_later(c->peer, kGracefulDisconnect);
        enet_host_flush(m_Host);
    }
    else
    {
        enet_peer_reset(c->peer);
        // A reset produces no disconnect event, so the record has to be removed here.
        DropConnection(c);
    }
}

bool Peer::IsConnected(const SystemAddress& target, bool includeInProgress, bool includeDisconnecting) const
{
    Connection* c = FindConnection(target);
    if (!c)
        return false;
    switch (c->state)
    {
        case Connection::kConnected: return true;
        case Connection::kClosing: return includeDisconnecting;
        // Covers kConnecting and kHandshaking.
        default: return includeInProgress;
    }
}

bool Peer::Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability, uint8_t channel,
                const SystemAddress& target, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
}

// Sends to one system, or with broadcast to the connected systems except target. Returns true if
// ENet took the packet for at least one of them, which does not mean it was delivered.
bool Peer::Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
                uint8_t channel, const SystemAddress& target, bool broadcast)
{
    if (!m_Host || !data || length == 0)
        return false;
    // Zero is ENet's default of unreliable but sequenced delivery, which fits
    // UNRELIABLE_SEQUENCED. Reliabilities other than the two unreliable ones become ENet's
    // reliable mode.
    enet_uint32 flags = 0;
    if (reliability == UNRELIABLE)
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    else if (reliability != UNRELIABLE_SEQUENCED)
        flags = ENET_PACKET_FLAG_RELIABLE;
    bool sent = false;
    for (auto& c : m_Connections)
    {
        if (c->state != Connection::kConnected)
            continue;
        // The same address plays opposite parts: it is the one to skip in a broadcast and the one
        // to reach otherwise.
        if (broadcast ? c->address == target : c->address != target)
            continue;
        ENetPacket* packet = enet_packet_create(data, length, flags);
        // ENet owns the packet after a successful send; after a failed one it is still ours to
        // destroy. A separate packet per recipient keeps the two cases apart.
        if (enet_peer_send(c->peer, kUserChannel, packet) != 0)
            enet_packet_destroy(packet);
        else
            sent = true;
    }
    if (sent)
        enet_host_flush(m_Host);
    // A broadcast with nobody connected counts as success, since there was nobody to miss it.
    return sent || (broadcast && NumberOfConnections() == 0);
}

// Sends a handshake message reliably and flushes at once, so the other side need not wait for the
// next Service call.
void Peer::SendControl(Connection& connection, const uint8_t* data, size_t length)
{
    ENetPacket* packet = enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(connection.peer, kControlChannel, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(m_Host);
}

// Queues a one-byte event of the kit itself, marked so that Receive does not take it for remote
// data.
void Peer::QueueMessage(uint8_t id, const Connection& connection)
{
    QueueLocalMessage(&id, 1, connection.address, connection.guid);
}

// Queues application data with fromKit false, which makes Receive check its message id.
void Peer::QueueData(const uint8_t* data, size_t length, const Connection& connection)
{
    m_Queue.push_back(NewPacket(data, length, connection.address, connection.guid, false));
}

// Destroys the record, so the caller must not use the pointer or a reference to it afterwards.
void Peer::DropConnection(Connection* connection)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->get() == connection)
        {
            // ENet reuses its peer slots. A stale pointer would make a later incoming connection
            // look like an outgoing one in HandleEvent.
            connection->peer->data = nullptr;
            m_Connections.erase(it);
            return;
        }
    }
}

// Advances the handshake by one message. A message that does not fit the connection's direction,
// state or exact length is ignored without an answer.
void Peer::HandleControl(Connection& c, const uint8_t* data, size_t length)
{
    if (length == 0)
        return;
    switch (data[0])
    {
        case kChallenge:
        {
            // A challenge is 25 bytes: the kind, 16 bytes of nonce and 8 bytes of GUID.
            if (c.incoming || c.state != Connection::kHandshaking || length != 1 + kNonceSize + 8)
                return;
            c.guid.g = GetUInt64(data + 1 + kNonceSize);
            // 41 bytes in total: the kind at 0, our GUID at 1 and the digest at 9.
            uint8_t reply[1 + 8 + kDigestSize];
            reply[0] = kResponse;
            PutUInt64(reply + 1, m_Guid.g);
            Digest(c.password, data + 1, reply + 9);
            SendControl(c, reply, sizeof(reply));
            return;
        }
        case kResponse:
        {
            if (!c.incoming || c.state != Connection::kHandshaking || length != 1 + 8 + kDigestSize)
                return;
            c.guid.g = GetUInt64(data + 1);
            uint8_t expected[kDigestSize];
            Digest(m_IncomingPassword, c.nonce, expected);
            uint8_t reason = 0;
            // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not show
            // how much of a digest matched. The password comes before the capacity check, so a
            // wrong one is reported even when there is no room.
            if (CRYPTO_memcmp(expected, data + 9, kDigestSize) != 0)
                reason = ID_INVALID_PASSWORD;
            else if (IncomingCount() >= m_MaxIncoming)
                reason = ID_NO_FREE_INCOMING_CONNECTIONS;
            if (reason)
            {
                uint8_t reject[2] = { kReject, reason };
                SendControl(c, reject, sizeof(reject));
                c.state = Connection::kClosing;
                // The delayed form lets the rejection go out first; a plain disconnect would
                // discard it from the send queue.
                enet_peer_disconnect_later(c.peer, 0);
                return;
            }
            uint8_t accept = kAccept;
            SendControl(c, &accept, 1);
            c.state = Connection::kConnected;
            enet_peer_timeout(c.peer, 32, 5000, 10000);
            QueueMessage(ID_NEW_INCOMING_CONNECTION, c);
            return;
        }
        case kAccept:
            if (c.incoming || c.state != Connection::kHandshaking || length != 1)
                return;
            c.state = Connection::kConnected;
            // Replaces the limit that Connect derived from its attempts. ENet now gives up on
            // unacknowledged data after between 5 and 10 seconds.
            enet_peer_timeout(c.peer, 32, 5000, 10000);
            QueueMessage(ID_CONNECTION_REQUEST_ACCEPTED, c);
            return;
        case kReject:
            if (c.incoming || c.state != Connection::kHandshaking || length != 2)
                return;
            // These reasons are passed on as they are and others become a general failure, so the
            // remote side cannot choose an arbitrary kit event to be queued here.
            if (data[1] == ID_INVALID_PASSWORD || data[1] == ID_NO_FREE_INCOMING_CONNECTIONS ||
                data[1] == ID_CONNECTION_BANNED)
                QueueMessage(data[1], c);
            else
                QueueMessage(ID_CONNECTION_ATTEMPT_FAILED, c);
            c.failureReported = true;
            c.state = Connection::kClosing;
            enet_peer_disconnect(c.peer, 0);
            return;
        default:
            return;
    }
}

// Turns one ENet event into state changes and queued messages. The peer's data pointer is set by
// Connect for outgoing connections, so a null one on a connect event means that the remote side
// began it.
void Peer::HandleEvent(void* rawEvent)
{
    ENetEvent& event = *static_cast<ENetEvent*>(rawEvent);
    Connection* c = event.peer ? static_cast<Connection*>(event.peer->data) : nullptr;
    switch (event.type)
    {
        case ENET_EVENT_TYPE_CONNECT:
        {
            if (!c)
            {
                if (event.data != kProtocolMagic || !m_MaxIncoming)
                {
                    // The immediate disconnect raises no local event, so nothing needs to be
                    // recorded for a refused system.
                    enet_peer_disconnect_now(event.peer, 0);
                    return;
                }
                auto connection = std::make_unique<Connection>();
                connection->peer = event.peer;
                connection->address = FromENet(event.peer->address);
                connection->incoming = true;
                connection->state = Connection::kHandshaking;
                // Without a fresh nonce the handshake would prove nothing, so the connection is
                // refused. The record is not yet linked to the peer and is freed on return.
                if (RAND_bytes(connection->nonce, kNonceSize) != 1)
                {
                    enet_peer_disconnect_now(event.peer, 0);
                    return;
                }
                event.peer->data = connection.get();
                // Taken before the move, which leaves the unique_ptr empty.
                Connection& added = *connection;
                m_Connections.push_back(std::move(connection));
                uint8_t challenge[1 + kNonceSize + 8];
                challenge[0] = kChallenge;
                std::memcpy(challenge + 1, added.nonce, kNonceSize);
                PutUInt64(challenge + 1 + kNonceSize, m_Guid.g);
                SendControl(added, challenge, sizeof(challenge));
                // The answer must come quickly; a silent system is dropped.
                enet_peer_timeout(event.peer, 32, 5000, 10000);
            }
            else
            {
                // An outgoing connection now waits for the challenge, which HandleControl accepts
                // in this state alone.
                c->state = Connection::kHandshaking;
            }
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            if (c)
            {
                if (event.channelID == kControlChannel)
                    HandleControl(*c, event.packet->data, event.packet->dataLength);
                else if (c->state == Connection::kConnected && event.packet->dataLength > 0)
                    QueueData(event.packet->data, event.packet->dataLength, *c);
            }
            // Needed even when there is no record. QueueData has copied the bytes, so the queued
            // packet does not depend on this one.
            enet_packet_destroy(event.packet);
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            if (!c)
                return;
            // An established connection reports either a deliberate close or a loss. An unfinished
            // outgoing one reports a failed attempt, and an unfinished incoming one vanishes
            // without a message.
            if (c->state == Connection::kConnected)
                QueueMessage(event.data == kGracefulDisconnect ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, *c);
            else if (!c->incoming && !c->failureReported && c->state != Connection::kClosing)
                QueueMessage(ID_CONNECTION_ATTEMPT_FAILED, *c);
            DropConnection(c);
            return;
        }
        default:
            return;
    }
}

// Handles the waiting events without blocking, then gives the plugins their turn even if nothing
// arrived. Raw datagrams are handled during the enet_host_service call itself.
void Peer::Service()
{
    if (!m_Host)
        return;
    ENetEvent event;
    while (m_Host && enet_host_service(m_Host, &event, 0) > 0)
        HandleEvent(&event);
    for (Plugin* plugin : m_Plugins)
        plugin->Update(*this);
}

// Returns the next packet meant for the application, or null when the queue has run out. The
// caller owns the packet and must give it to DeallocatePacket.
Packet* Peer::Receive()
{
    Service();
    while (!m_Queue.empty())
    {
        Packet* p = m_Queue.front();
        m_Queue.pop_front();
        bool consumed = false;
        // Plugins see a packet in the order they were attached, and the first to claim it ends the
        // round.
        for (Plugin* plugin : m_Plugins)
        {
            if (plugin->OnReceive(*this, *p))
            {
                consumed = true;
                break;
            }
        }
        // Stops remote data from posing as a kit event: an ID_CONNECTION_LOST sent by a remote
        // system is counted and dropped, while the one queued by HandleEvent passes.
        if (!consumed && !p->fromKit && !MayComeFromRemote(DispatchedMessageID(p->data, p->length)))
        {
            ++m_ForgedEvents;
            consumed = true;
        }
        if (!consumed)
            return p;
        DeallocatePacket(p);
    }
    return nullptr;
}

// Copies the data, so the source buffer may be reused at once. DeallocatePacket is the matching
// release.
Packet* Peer::NewPacket(const uint8_t* data, size_t length, const SystemAddress& from, const PeerGUID& guid, bool fromKit)
{
    Packet* p = new Packet;
    p->systemAddress = from;
    p->guid = guid;
    p->length = uint32_t(length);
    p->bitSize = uint32_t(length * 8);
    // An empty packet still gets one byte, so data points to an allocation of its own.
    p->data = new uint8_t[length ? length : 1];
    p->fromKit = fromKit;
    if (length)
        std::memcpy(p->data, data, length);
    return p;
}

void Peer::QueueLocalMessage(const uint8_t* data, size_t length, const SystemAddress& from, const PeerGUID& guid)
{
    m_Queue.push_back(NewPacket(data, length, from, guid, true));
}

// Looks past a leading timestamp to the id that decides the handling. One id byte and eight time
// bytes put the real id at index 9, so at least 10 bytes are needed; a shorter packet yields
// ID_TIMESTAMP itself.
uint8_t DispatchedMessageID(const uint8_t* data, size_t length)
{
    if (length == 0)
        return 0;
    return data[0] == ID_TIMESTAMP && length > 9 ? data[9] : data[0];
}

// Works as an allow list: a new id below ID_USER_PACKET_ENUM is refused from remote systems until
// it is added here.
bool MayComeFromRemote(uint8_t id)
{
    if (id >= ID_USER_PACKET_ENUM)
        return true;
    switch (id)
    {
        case ID_RPC:
        case ID_TIMESTAMP:
        case ID_NAT_PUNCHTHROUGH_REQUEST:
        case ID_DATABASE_QUERY_REQUEST:
        case ID_DATABASE_UPDATE_ROW:
        case ID_DATABASE_REMOVE_ROW:
        case ID_DATABASE_QUERY_REPLY:
        case ID_DATABASE_UNKNOWN_TABLE:
        case ID_DATABASE_INCORRECT_PASSWORD:
            return true;
        default:
            return false;
    }
}

void Peer::DeallocatePacket(Packet* packet)
{
    if (!packet)
        return;
    delete[] packet->data;
    delete packet;
}

// Returns the bound address if there is a specific one, otherwise the first active IPv4 address
// that is not loopback, with the host's port in both cases.
SystemAddress Peer::GetInternalID() const
{
    if (!m_Host)
        return kUnassignedSystemAddress;
    SystemAddress own(m_Host->address.host, m_Host->address.port);
    if (own.binaryAddress != ENET_HOST_ANY)
        return own;
    // Set before the search, so loopback is the answer if the search fails or finds nothing.
    own.SetBinaryAddress("127.0.0.1");
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return own;
    for (ifaddrs* i = list; i; i = i->ifa_next)
    {
        // An interface may have no address at all, so the null test must come first.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        own.binaryAddress = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        break;
    }
    freeifaddrs(list);
    return own;
}

// Yields a default GUID for an unknown address, and also for a connection whose handshake has not
// delivered one yet.
PeerGUID Peer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    if (Connection* c = FindConnection(address))
        return c->guid;
    return PeerGUID();
}

SystemAddress Peer::GetSystemAddressFromGuid(const PeerGUID& guid) const
{
    for (auto& c : m_Connections)
        if (c->guid == guid)
            return c->address;
    return kUnassignedSystemAddress;
}

// The length is explicit, so a password may contain zero bytes. It is read when a response
// arrives, so a change also affects handshakes already under way.
void Peer::SetIncomingPassword(const char* password, int length)
{
    if (!password || length <= 0)
        m_IncomingPassword.clear();
    else
        m_IncomingPassword.assign(password, size_t(length));
}

void Peer::RegisterRPC(const char* name, RPCFunction function, void* userData)
{
    // Registering a name again replaces its function and user data.
    m_Procedures[name] = Procedure{ function, userData };
}

// Writes the layout HandleRPCPacket reads: an optional ID_TIMESTAMP and time, then ID_RPC, the
// name, the parameter length in bits and the parameters. The order must change in both places
// together.
void Peer::WriteRPC(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp)
{
    if (timestamp)
    {
        out.WriteUInt8(ID_TIMESTAMP);
        out.WriteUInt64(*timestamp);
    }
    out.WriteUInt8(ID_RPC);
    out.WriteString(name);
    uint32_t bits = parameters ? uint32_t(parameters->GetNumberOfBitsUsed()) : 0;
    out.WriteUInt32(bits);
    if (parameters)
        out.WriteBitsFrom(*parameters, 0, bits);
}

bool Peer::RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
               uint8_t channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp,
               const BitStream* prefix)
{
    BitStream out;
    // The prefix goes before the call, including its timestamp.
    if (prefix)
        out.WriteBitsFrom(*prefix, 0, prefix->GetNumberOfBitsUsed());
    WriteRPC(out, name, parameters, timestamp);
    return Send(out, priority, reliability, channel, target, broadcast);
}

// Decodes one call and runs the registered function before returning. The result is null on
// success and an error text otherwise; the text for an unregistered name lives in m_RPCError and
// lasts until that is next assigned.
const char* Peer::HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender)
{
    BitStream in(data, length);
    RPCParameters call;
    uint8_t id = 0;
    if (!in.ReadUInt8(id))
        return "Empty remote procedure call";
    if (id == ID_TIMESTAMP)
    {
        if (!in.ReadUInt64(call.remoteTimestamp) || !in.ReadUInt8(id))
            return "Truncated remote procedure call";
        call.hasTimestamp = true;
    }
    std::string name;
    uint32_t bits = 0;
    // The claimed bit count is checked against what is left before it is used for copying, so a
    // false length cannot reach past the packet.
    if (id != ID_RPC || !in.ReadString(name, 256) || !in.ReadUInt32(bits) || bits > in.GetNumberOfUnreadBits())
        return "Malformed remote procedure call";
    auto found = m_Procedures.find(name);
    if (found == m_Procedures.end())
    {
        m_RPCError = "Remote procedure '" + name + "' is not registered";
        return m_RPCError.c_str();
    }
    BitStream parameters;
    // Copied into a stream of its own so that the parameters begin at bit 0. That stream is local,
    // so the function must not keep call.input after it returns.
    parameters.WriteBitsFrom(in, in.GetReadOffset(), bits);
    call.input = parameters.GetData();
    call.numberOfBitsOfData = bits;
    call.sender = sender;
    call.functionName = found->first.c_str();
    call.recipient = this;
    call.userData = found->second.userData;
    found->second.function(&call);
    return nullptr;
}

void Peer::AttachPlugin(Plugin* plugin)
{
    // Attaching the same plugin again does nothing, so OnAttach is not repeated. The pointer is
    // stored without taking ownership.
    for (Plugin* p : m_Plugins)
        if (p == plugin)
            return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

void Peer::DetachPlugin(Plugin* plugin)
{
    for (auto it = m_Plugins.begin(); it != m_Plugins.end(); ++it)
    {
        if (*it == plugin)
        {
            // The plugin is already off the list when OnDetach runs. Erasing invalidates the
            // iterator, hence the return straight afterwards.
            m_Plugins.erase(it);
            plugin->OnDetach(*this);
            return;
        }
    }
}
namespace
{
// Peers by transport host, for the raw-datagram hook (which only gets the host).
std::map<ENetHost*, Peer*>& RawPeers()
{
    // Created on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::map<ENetHost*, Peer*> peers;
    return peers;
}

// ENet calls this for incoming datagrams before parsing them. Returning 0 lets ENet go on with its
// own protocol, while 1 marks the datagram as consumed.
int ENET_CALLBACK InterceptRawDatagram(ENetHost* host, ENetEvent*)
{
    // The length test comes first so that the comparison stays within the received bytes.
    if (host->receivedDataLength < Peer::kRawMarkerSize ||
        std::memcmp(host->receivedData, Peer::kRawMarker, Peer::kRawMarkerSize) != 0)
        return 0;
    auto peer = RawPeers().find(host);
    if (peer != RawPeers().end())
        peer->second->HandleRawDatagram(SystemAddress(host->receivedAddress.host, host->receivedAddress.port),
                                        host->receivedData + Peer::kRawMarkerSize,
                                        host->receivedDataLength - Peer::kRawMarkerSize);
    return 1;
}
}

void WriteSystemAddress(BitStream& stream, const SystemAddress& address)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address.binaryAddress, 4);
    for (uint8_t& b : bytes)
        b = uint8_t(~b);
    stream.WriteBytes(bytes, 4);
    stream.WriteUInt16(address.port);
}

bool ReadSystemAddress(BitStream& stream, SystemAddress& address)
{
    // Four address bytes and two port bytes make 48 bits. Checking them together means that a
    // short stream leaves the address unchanged.
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint8_t bytes[4];
    stream.ReadBytes(bytes, 4);
    for (uint8_t& b : bytes)
        b = uint8_t(~b);
    std::memcpy(&address.binaryAddress, bytes, 4);
    return stream.ReadUInt16(address.port);
}

// Builds a random nonce followed by its digest, so kPasswordProofSize must cover kNonceSize +
// kDigestSize, 48 bytes. The result is empty if no random bytes are available, which callers must
// expect.
std::vector<uint8_t> MakePasswordProof(const std::string& password)
{
    std::vector<uint8_t> proof(kPasswordProofSize);
    if (RAND_bytes(proof.data(), int(kNonceSize)) != 1)
        return {};
    Digest(password, proof.data(), proof.data() + kNonceSize);
    return proof;
}

// Recomputes the digest from the nonce at the front of the proof and compares it with the rest.
// The exact length is required first because both parts are read at fixed offsets.
bool CheckPasswordProof(const std::string& password, const uint8_t* proof, size_t length)
{
    if (length != kPasswordProofSize)
        return false;
    uint8_t expected[kDigestSize];
    Digest(password, proof, expected);
    return CRYPTO_memcmp(expected, proof + kNonceSize, kDigestSize) == 0;
}

// Sender and receiver must agree on these bytes, since InterceptRawDatagram picks out raw
// datagrams by them.
const uint8_t Peer::kRawMarker[Peer::kRawMarkerSize] = { 0xFF, 0xFF, 'O', 'R', 'V', 'X', 'R', 'W' };

// Sends through the host's own socket, so the receiver sees the same source port as for normal
// traffic. The limit of 1200 excludes the 8-byte marker, and true means that the socket took the
// datagram, not that it arrived.
bool Peer::SendRawDatagram(const SystemAddress& target, const uint8_t* data, size_t length)
{
    if (!m_Host || length > 1200)
        return false;
    std::vector<uint8_t> datagram(kRawMarker, kRawMarker + kRawMarkerSize);
    datagram.insert(datagram.end(), data, data + length);
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetBuffer buffer;
    buffer.data = datagram.data();
    buffer.dataLength = datagram.size();
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) == int(datagram.size());
}

void Peer::SetRawDatagramHandler(RawDatagramHandler handler) { m_RawHandler = std::move(handler); }

// Offers the datagram to the plugins first and to the handler if none claims it. The data points
// into ENet's receive buffer, so it must be copied to outlive the call.
void Peer::HandleRawDatagram(const SystemAddress& from, const uint8_t* data, size_t length)
{
    // Walks over a copy, so a plugin may attach or detach plugins from within its callback.
    for (Plugin* plugin : std::vector<Plugin*>(m_Plugins))
        if (plugin->OnRawDatagram(*this, from, data, length))
            return;
    if (m_RawHandler)
        m_RawHandler(from, data, length);
}
}
