#pragma once
// The networking kit: peers that connect, listen and exchange messages with several reliability
// modes, remote procedures called by name, system addresses, a millisecond clock and name
// resolution, on ENet. A connection is usable only after the kit's handshake: the listening
// side sends a random challenge, the connecting side answers with a keyed hash of it under the
// password (so the password itself never travels), and only then do the two sides hear of each
// other (messages 17 and 14). Nothing an unauthenticated system sends reaches the application.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "External/NetworkKit/BitStream.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace netkit
{
// The first byte of every message the kit hands out.
enum MessageID : uint8_t
{
    ID_INTERNAL_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    ID_NAT_PUNCHTHROUGH_REQUEST = 64,      // client to facilitator: the target's GUID
    ID_NAT_CONNECT_AT_TIME = 65,           // facilitator to both sides: the other's address and GUID, initiator bit
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_TARGET_UNRESPONSIVE = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    ID_USER_PACKET_ENUM = 127,
};

enum PacketPriority
{
    SYSTEM_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
};

enum PacketReliability
{
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED,
};

// An IPv4 address as stored (network byte order) and a port in host order.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t address, uint16_t p) : binaryAddress(address), port(p) {}

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // Dotted text, with "|port" appended when asked.
    std::string ToString(bool withPort = true) const;
    // Sets the address part from dotted text; false (unchanged) for anything else.
    bool SetBinaryAddress(const char* text);
};

extern const SystemAddress kUnassignedSystemAddress;

struct PeerGUID
{
    uint64_t g = ~uint64_t(0);
    int systemIndex = -1;

    bool operator==(const PeerGUID& o) const { return g == o.g; }
    bool operator!=(const PeerGUID& o) const { return g != o.g; }
    std::string ToString() const;
    bool FromString(const char* text);
};

struct Packet
{
    SystemAddress systemAddress;
    PeerGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
    // Made by the kit or a plug-in, not bytes a remote system sent.
    bool fromKit = false;
};

// The message ID that a receiver dispatches on: the first byte, or the byte after a leading
// time stamp (ID 27 and 8 bytes) when one follows it.
uint8_t DispatchedMessageID(const uint8_t* data, size_t length);
// Whether a remote system may send a message with this dispatched ID. The kit's own events
// (connection, disconnection, NAT results and the like) come only from the kit's queue: a
// payload that claims one is dropped, so no peer can fake them.
bool MayComeFromRemote(uint8_t id);

class Peer;

// What a remote procedure's handler receives; the input holds only the caller's parameter bits.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    bool hasTimestamp = false;
    uint64_t remoteTimestamp = 0;
    const char* functionName = "";
    Peer* recipient = nullptr;
    void* userData = nullptr;
};

typedef void (*RPCFunction)(RPCParameters* parameters);

// Something attached to a peer that sees its packets first and runs with its updates.
class Plugin
{
public:
    virtual ~Plugin() = default;
    virtual void OnAttach(Peer& peer) {}
    virtual void OnDetach(Peer& peer) {}
    // True when the plug-in consumed the packet (the peer then releases it).
    virtual bool OnReceive(Peer& peer, Packet& packet) { return false; }
    virtual void Update(Peer& peer) {}
    // A raw datagram (Peer::SendRawDatagram); true when the plug-in consumed it.
    virtual bool OnRawDatagram(Peer& peer, const SystemAddress& from, const uint8_t* data, size_t length) { return false; }
};

// Milliseconds of the machine's monotonic clock (the same in every process of the machine).
uint64_t GetTimeMS();
void SleepMS(unsigned milliseconds);
// The first IPv4 address of a host name or dotted text, as dotted text.
bool ResolveHostName(const char* host, std::string& addressText);

// A system address inside messages: the IPv4 address as stored with every bit inverted, then
// the port, big-endian.
void WriteSystemAddress(BitStream& stream, const SystemAddress& address);
bool ReadSystemAddress(BitStream& stream, SystemAddress& address);

// Proof of a password that does not reveal it: a fresh random nonce and the keyed hash of the
// nonce under the password.
constexpr size_t kPasswordProofSize = 48;
std::vector<uint8_t> MakePasswordProof(const std::string& password);
bool CheckPasswordProof(const std::string& password, const uint8_t* proof, size_t length);

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Opens the socket: up to maxConnections systems, on port (0: any free port) of bindAddress
    // (null: every interface). Incoming connections are refused until allowed.
    bool Startup(unsigned short maxConnections, unsigned short port, const char* bindAddress = nullptr);
    // Tells every connected system, waits up to blockMs for the notifications to leave, closes.
    void Shutdown(unsigned blockMs);
    bool IsActive() const { return m_Host != nullptr; }
    void SetMaximumIncomingConnections(unsigned short count) { m_MaxIncoming = count; }
    unsigned short GetMaximumIncomingConnections() const { return m_MaxIncoming; }
    unsigned short GetMaximumNumberOfPeers() const { return m_MaxConnections; }
    unsigned short NumberOfConnections() const;

    // Starts a connection; the answer arrives as message 14 or a failure message. False when the
    // call itself is refused (not started, bad address, no free connection).
    bool Connect(const char* host, unsigned short port, const char* password, int passwordLength,
                 unsigned attempts = 12, unsigned intervalMs = 500);
    void CloseConnection(const SystemAddress& target, bool notify, uint8_t channel = 0,
                         PacketPriority priority = LOW_PRIORITY);
    // Connected (and, when asked, also still connecting or disconnecting).
    bool IsConnected(const SystemAddress& target, bool includeInProgress = false, bool includeDisconnecting = false) const;

    // To one connected system, or with broadcast to every connected system but target.
    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability, uint8_t channel,
              const SystemAddress& target, bool broadcast);
    bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
              uint8_t channel, const SystemAddress& target, bool broadcast);
    // The next message, or null. Every message must go back through DeallocatePacket.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);

    // The own address: the bound one, or the first non-loopback interface when bound to all.
    SystemAddress GetInternalID() const;
    PeerGUID GetGuid() const { return m_Guid; }
    PeerGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const PeerGUID& guid) const;

    void SetIncomingPassword(const char* password, int length);
    std::string GetIncomingPassword() const { return m_IncomingPassword; }
    void DisableSecurity() {}
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }

    // Remote procedures by name. A call's packet is ID 11 (after an optional ID 27 and time),
    // the name, the parameter bit count and the bits.
    void RegisterRPC(const char* name, RPCFunction function, void* userData);
    // With a prefix, the prefix's bits go in front of the call (relaying through a proxy).
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             uint8_t channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp,
             const BitStream* prefix = nullptr);
    static void WriteRPC(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp);
    // Runs the procedure of an ID 11 message; null on success, else what went wrong.
    const char* HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender);

    void AttachPlugin(Plugin* plugin);
    void DetachPlugin(Plugin* plugin);

    // Lets the transport work (sends, resends, receives) without taking messages.
    void Service();

    // Datagrams beside the transport, from the same socket (what NAT punching and type tests
    // need). Only datagrams that start with kRawMarker reach the handler; the transport never
    // sees them.
    static constexpr size_t kRawMarkerSize = 8;
    static const uint8_t kRawMarker[kRawMarkerSize];
    typedef std::function<void(const SystemAddress& from, const uint8_t* data, size_t length)> RawDatagramHandler;
    // The marker is put in front of the data.
    bool SendRawDatagram(const SystemAddress& target, const uint8_t* data, size_t length);
    void SetRawDatagramHandler(RawDatagramHandler handler);
    void HandleRawDatagram(const SystemAddress& from, const uint8_t* data, size_t length);
    // A message a plug-in made, handed to the application as if it had arrived from `from`.
    void QueueLocalMessage(const uint8_t* data, size_t length, const SystemAddress& from, const PeerGUID& guid);
    // Remote payloads dropped because they claimed to be one of the kit's own events.
    uint64_t GetForgedEventCount() const { return m_ForgedEvents; }

private:
    struct Connection;
    struct Procedure
    {
        RPCFunction function;
        void* userData;
    };

    Connection* FindConnection(const SystemAddress& address) const;
    void HandleEvent(void* event);
    void HandleControl(Connection& connection, const uint8_t* data, size_t length);
    void QueueMessage(uint8_t id, const Connection& connection);
    void QueueData(const uint8_t* data, size_t length, const Connection& connection);
    Packet* NewPacket(const uint8_t* data, size_t length, const SystemAddress& from, const PeerGUID& guid, bool fromKit);
    void SendControl(Connection& connection, const uint8_t* data, size_t length);
    void DropConnection(Connection* connection);
    unsigned short IncomingCount() const;

    ENetHost* m_Host = nullptr;
    unsigned short m_MaxConnections = 0;
    unsigned short m_MaxIncoming = 0;
    PeerGUID m_Guid;
    std::string m_IncomingPassword;
    bool m_OccasionalPing = false;
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::deque<Packet*> m_Queue;
    std::map<std::string, Procedure> m_Procedures;
    std::vector<Plugin*> m_Plugins;
    std::string m_RPCError;
    RawDatagramHandler m_RawHandler;
    uint64_t m_ForgedEvents = 0;
};
}
