/*
 * Runs three small network services on one shared base: introducing two peers behind NATs, testing
 * how reachable a player is, and relaying traffic between game servers and clients. The base
 * starts the peer and then the service's own extras, and Update first polls and then drains the
 * received packets. The handlers choose their action by the packet's first byte. The tester and
 * the relay also keep tables keyed by remote address, which later events about that address look
 * up and clear.
 */
#include "tools/netservices/NetServices.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "External/NetworkKit/NatPlugins.h"

using namespace netkit;

namespace
{
// Relayed joins, data and leave notices share these settings, so those for one target stay in the
// order they were sent.
void SendTo(Peer& peer, const BitStream& message, const SystemAddress& target)
{
    peer.Send(message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
}

enum EngineMessage : uint8_t
{
    kClientInit = 131,
    kProxyClientInit = 132,
    kProxyClientMessage = 133,
    kProxyServerMessage = 134,
    kProxyRelayedMessage = 135,
    kProxyServerInit = 136,
    kTesterRequest = 253,
    kTesterUnreachable = 254,
};
}

// ------------------------------------------------------------ common

bool NetService::Start(unsigned short port, const char* bindAddress, const std::string& password, unsigned short maxConnections)
{
    // The peer must be running before StartMore, since the tester's version reads the port the
    // peer was bound to. If StartMore fails the peer is shut down again, so a false result leaves
    // nothing running.
    if (!m_Peer.Startup(maxConnections, port, bindAddress))
        return false;
    m_Peer.SetMaximumIncomingConnections(maxConnections);
    // With an empty password none is set on the peer at all.
    if (!password.empty())
        m_Peer.SetIncomingPassword(password.c_str(), int(password.size()));
    if (!StartMore())
    {
        m_Peer.Shutdown(0);
        return false;
    }
    return true;
}

void NetService::Stop() { m_Peer.Shutdown(100); }

unsigned short NetService::GetPort() const { return m_Peer.IsActive() ? m_Peer.GetInternalID().port : 0; }

// Returns how many packets the peer delivered; work done in Poll is not counted. A packet goes
// back to the peer right after Process, so a handler must copy whatever it wants to keep.
int NetService::Update()
{
    int handled = 0;
    Poll();
    while (Packet* packet = m_Peer.Receive())
    {
        Process(*packet);
        m_Peer.DeallocatePacket(packet);
        handled++;
    }
    return handled;
}

// ------------------------------------------------------------ facilitator

void NatFacilitator::Handle(Packet& packet)
{
    if (packet.data[0] != ID_NAT_PUNCHTHROUGH_REQUEST)
        return;
    BitStream in(packet.data, packet.length);
    // Steps over the message id, which was already checked as a raw byte; the target's 64-bit id
    // follows. A request too short to hold it is dropped without an answer.
    in.IgnoreBits(8);
    PeerGUID target;
    if (!in.ReadUInt64(target.g))
        return;
    SystemAddress targetAddress = m_Peer.GetSystemAddressFromGuid(target);
    // Covers a target with no connection here and a requester that names itself. Both get the same
    // answer, with the id echoed so that the requester can tell which request failed.
    if (targetAddress.IsUnassigned() || targetAddress == packet.systemAddress)
    {
        BitStream unknown;
        unknown.WriteUInt8(ID_NAT_TARGET_NOT_CONNECTED);
        unknown.WriteUInt64(target.g);
        SendTo(m_Peer, unknown, packet.systemAddress);
        return;
    }
    // Each side learns the other's address as this facilitator sees it; the requester initiates.
    auto introduce = [this](const SystemAddress& to, const SystemAddress& other, const PeerGUID& otherGuid, bool initiator) {
        BitStream message;
        message.WriteUInt8(ID_NAT_CONNECT_AT_TIME);
        message.WriteUInt32(other.binaryAddress);
        message.WriteUInt16(other.port);
        message.WriteUInt64(otherGuid.g);
        message.WriteBit(initiator);
        SendTo(m_Peer, message, to);
    };
    // Address and id always describe the other side. The target is told first and with a false
    // bit, the requester second with a true one, so exactly one of the two is marked as initiator.
    introduce(targetAddress, packet.systemAddress, packet.guid, false);
    introduce(packet.systemAddress, targetAddress, target, true);
    // Counts pairs, not messages: one per successful request.
    m_Introductions++;
}

// ------------------------------------------------------------ connection tester

bool ConnectionTesterService::StartMore()
{
    SystemAddress own = m_Peer.GetInternalID();
    // Non-blocking, because Poll reads until nothing is left and would otherwise stall Update.
    m_SecondSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in second{};
    second.sin_family = AF_INET;
    second.sin_addr.s_addr = own.binaryAddress;
    // The second socket shares the peer's address and takes the next port: a peer on 50000 puts it
    // on 50001. That port must be free too, or the service does not start.
    second.sin_port = htons(uint16_t(own.port + 1));
    if (m_SecondSocket < 0 || ::bind(m_SecondSocket, reinterpret_cast<sockaddr*>(&second), sizeof(second)) != 0)
    {
        // Reached both when the socket could not be created and when it could not be bound; there
        // is something to close in the second case alone.
        if (m_SecondSocket >= 0)
            ::close(m_SecondSocket);
        m_SecondSocket = -1;
        return false;
    }
    // One request to the main port is answered twice, from the main port as kind 0 and from the
    // second as kind 1. A NAT that admits just the ports already written to lets the first through
    // and blocks the second, which tells the asker how strict it is.
    m_Peer.SetRawDatagramHandler([this](const SystemAddress& from, const uint8_t* data, size_t length) {
        AnswerTypeRequest(-1, from, data, length, 0);
        AnswerTypeRequest(m_SecondSocket, from, data, length, 1);
    });
    return true;
}

void ConnectionTesterService::Stop()
{
    if (m_SecondSocket >= 0)
        ::close(m_SecondSocket);
    // The negative value also ends the loop condition in Poll, so a closed descriptor is not read
    // again.
    m_SecondSocket = -1;
    NetService::Stop();
}

// The answer echoes the request's nonce and reports the address and port the request was seen to
// come from, then the kind. The port goes high byte first: 50000 is 0xC350, sent as C3, 50. A
// negative socket means the peer's own port.
void ConnectionTesterService::AnswerTypeRequest(int socket, const SystemAddress& from, const uint8_t* data, size_t length, uint8_t kind)
{
    uint64_t nonce = 0;
    // One id byte and an 8-byte nonce make 9; other lengths are ignored without an answer.
    if (length != 9 || data[0] != kRawTypeRequest || !GetRawUInt64(data, length, 1, nonce))
        return;
    std::vector<uint8_t> answer{ kRawTypeAnswer };
    PutRawUInt64(answer, nonce);
    uint8_t address[4];
    std::memcpy(address, &from.binaryAddress, 4);
    answer.insert(answer.end(), address, address + 4);
    answer.push_back(uint8_t(from.port >> 8));
    answer.push_back(uint8_t(from.port));
    answer.push_back(kind);
    if (socket < 0)
    {
        m_Peer.SendRawDatagram(from, answer.data(), answer.size());
        return;
    }
    // This socket bypasses the peer, so the marker that goes in front of raw datagrams is added by
    // hand, as Poll expects it on the way in.
    std::vector<uint8_t> datagram(Peer::kRawMarker, Peer::kRawMarker + Peer::kRawMarkerSize);
    datagram.insert(datagram.end(), answer.begin(), answer.end());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = from.binaryAddress;
    to.sin_port = htons(from.port);
    ::sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

void ConnectionTesterService::Poll()
{
    uint8_t buffer[256];
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    ssize_t n;
    while (m_SecondSocket >= 0 &&
           (n = ::recvfrom(m_SecondSocket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &size)) > 0)
    {
        // Needs the marker and at least one byte behind it. The marker is cut off before the
        // request is checked, and kind 2 tells the asker that its request arrived at the second
        // port.
        if (size_t(n) > Peer::kRawMarkerSize && std::memcmp(buffer, Peer::kRawMarker, Peer::kRawMarkerSize) == 0)
            AnswerTypeRequest(m_SecondSocket, SystemAddress(from.sin_addr.s_addr, ntohs(from.sin_port)),
                              buffer + Peer::kRawMarkerSize, size_t(n) - Peer::kRawMarkerSize, 2);
        // recvfrom overwrites size with the length of the address it stored, so it is set back
        // before the next call.
        size = sizeof(from);
    }
}

void ConnectionTesterService::Handle(Packet& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    switch (packet.data[0])
    {
        case kTesterRequest:
        {
            // Reach the game's own port from this tester's address: the game hears of it as a new
            // connection from the tester.
            BitStream in(packet.data, packet.length);
            in.IgnoreBits(8);
            uint32_t port = 0;
            // Checked at 32 bits before narrowing: 70000 would otherwise turn into port 4464.
            if (!in.ReadUInt32(port) || port == 0 || port > 0xFFFF)
                return;
            // The address is the one the request came from and the message supplies the port
            // alone, so a client can have its own address probed but not somebody else's.
            SystemAddress game(sender.binaryAddress, uint16_t(port));
            // The limit is tested first, so with 1024 probes pending no connection is attempted. A
            // full table and a connection that cannot be started give the requester the same
            // answer.
            if (m_Probes.size() >= 1024 || !m_Peer.Connect(game.ToString(false).c_str(), game.port, nullptr, 0, 4, 250))
            {
                uint8_t unreachable = kTesterUnreachable;
                m_Peer.Send(&unreachable, 1, HIGH_PRIORITY, RELIABLE, 0, sender, false);
                return;
            }
            // Keyed by the game's address because the outcome arrives as a packet from there; the
            // value remembers whom to tell. A second request for the same game replaces the first
            // requester.
            m_Probes[game] = sender;
            return;
        }
        case ID_CONNECTION_REQUEST_ACCEPTED:
        {
            // Success sends the requester nothing, since the game itself has seen the connection.
            // The link has then served its purpose and is closed; an accepted connection that is
            // not a probe is left alone.
            auto probe = m_Probes.find(sender);
            if (probe != m_Probes.end())
            {
                m_Probes.erase(probe);
                m_Peer.CloseConnection(sender, true);
            }
            return;
        }
        case ID_CONNECTION_ATTEMPT_FAILED:
        case ID_NO_FREE_INCOMING_CONNECTIONS:
        case ID_INVALID_PASSWORD:
        {
            // The three outcomes are treated alike: the requester is told the game is unreachable
            // and the entry is removed, which frees its place under the limit.
            auto probe = m_Probes.find(sender);
            if (probe == m_Probes.end())
                return;
            uint8_t unreachable = kTesterUnreachable;
            m_Peer.Send(&unreachable, 1, HIGH_PRIORITY, RELIABLE, 0, probe->second, false);
            m_Probes.erase(probe);
            return;
        }
        default:
            return;
    }
}

// ------------------------------------------------------------ relay proxy

void RelayProxy::Handle(Packet& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    uint8_t id = packet.data[0];
    // Comes before the id filter and the table lookups, so both tables are cleaned up whichever
    // role the system had.
    if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
    {
        Disconnected(sender);
        return;
    }
    if (id < ID_USER_PACKET_ENUM && id != ID_RPC && id != ID_TIMESTAMP)
        return;
    // A sender's role is settled by the tables before its message is read. From a registered
    // server just kProxyServerMessage has an effect, so registering again does nothing.
    if (m_Servers.count(sender))
    {
        if (id == kProxyServerMessage)
            ForwardToClient(packet);
        return;
    }
    auto client = m_Clients.find(sender);
    if (client != m_Clients.end())
    {
        // Once joined, whatever passed the filter above goes to the server, even another join
        // message.
        ForwardToServer(packet, client->second);
        return;
    }
    // Senders with no role yet can do two things, register or join; other messages from them are
    // ignored.
    if (id == kProxyServerInit)
        RegisterServer(packet);
    else if (id == kProxyClientInit)
        JoinClient(packet);
}

void RelayProxy::RegisterServer(const Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    uint32_t version = 0;
    if (!in.ReadUInt32(version))
        return;
    // Zero means relay ports are not handed out, and the server is then told port 0. Otherwise
    // each registration takes the next number: starting at 20000, the second server gets 20001.
    uint16_t port = m_NextRelayPort == 0 ? 0 : m_NextRelayPort++;
    m_Servers[packet.systemAddress] = port;
    BitStream answer;
    answer.WriteUInt8(kProxyServerInit);
    answer.WriteUInt32(kProxyVersion);
    answer.WriteUInt16(port);
    SendTo(m_Peer, answer, packet.systemAddress);
}

// Searches one by one, as a match may be on the key or on the relay port. The result points into
// m_Servers and is valid while that entry exists, so callers that keep it must copy the address.
const SystemAddress* RelayProxy::FindServer(const SystemAddress& named) const
{
    // A client names its server by the server's own address or by this proxy's relay port for it.
    SystemAddress own = m_Peer.GetInternalID();
    for (const auto& server : m_Servers)
        if (server.first == named || (named.binaryAddress == own.binaryAddress && named.port == server.second))
            return &server.first;
    return nullptr;
}

void RelayProxy::JoinClient(const Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    uint32_t version = 0, protocol = 0, proofLength = 0;
    SystemAddress named;
    bool hasProof = false, useNat = false;
    std::vector<uint8_t> proof;
    // The && chain reads the fields in wire order and stops at the first one missing, so a short
    // message leaves ok false.
    bool ok = in.ReadUInt32(version) && ReadSystemAddress(in, named) && in.ReadBit(hasProof);
    if (ok && hasProof)
    {
        // The length must equal the fixed proof size before any proof bytes are read, and the
        // buffer is sized by the constant, so a length sent by the client does not decide how much
        // is allocated or read.
        ok = in.ReadUInt32(proofLength) && proofLength == kPasswordProofSize;
        proof.resize(kPasswordProofSize);
        ok = ok && in.ReadBytes(proof.data(), proof.size());
    }
    ok = ok && in.ReadBit(useNat) && in.ReadUInt32(protocol);
    const SystemAddress* server = ok ? FindServer(named) : nullptr;
    // A malformed message and an unknown server end the same way: the client is disconnected
    // without a reason being sent.
    if (!server)
    {
        m_Peer.CloseConnection(packet.systemAddress, true);
        return;
    }
    m_Clients[packet.systemAddress] = *server;
    // The server checks the proof against its own password; the password itself never came here.
    BitStream join;
    // An envelope of relay id and client address, then the inner message beginning with
    // kClientInit. The server can therefore tell its clients apart although all arrive over one
    // connection. The version sent on is this proxy's, while the protocol number is the client's.
    join.WriteUInt8(kProxyRelayedMessage);
    WriteSystemAddress(join, packet.systemAddress);
    join.WriteUInt8(kClientInit);
    join.WriteUInt32(kProxyVersion);
    join.WriteUInt32(protocol);
    join.WriteBit(hasProof);
    if (hasProof)
    {
        join.WriteUInt32(uint32_t(proof.size()));
        join.WriteBytes(proof.data(), proof.size());
    }
    SendTo(m_Peer, join, *server);
}

void RelayProxy::ForwardToServer(const Packet& packet, const SystemAddress& server)
{
    // A kProxyClientMessage is a wrapper whose id byte is removed; other messages go on whole, id
    // included. A wrapper with nothing inside has length 1 and is dropped by the next check.
    size_t skip = packet.data[0] == kProxyClientMessage ? 1 : 0;
    if (packet.length <= skip)
        return;
    // The server takes what the proxy relays as the proxy's word: a client's bytes must not
    // claim one of the kit's events (a disconnection, say) inside it.
    if (!MayComeFromRemote(DispatchedMessageID(packet.data + skip, packet.length - skip)))
        return;
    BitStream relayed;
    relayed.WriteUInt8(kProxyRelayedMessage);
    WriteSystemAddress(relayed, packet.systemAddress);
    relayed.WriteBytes(packet.data + skip, packet.length - skip);
    SendTo(m_Peer, relayed, server);
}

void RelayProxy::ForwardToClient(const Packet& packet)
{
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    SystemAddress target;
    // The header is 7 bytes: the id, a 4-byte address and a 2-byte port. A message that ends there
    // has nothing to deliver.
    if (!ReadSystemAddress(in, target) || packet.length <= 7)
        return;
    // Only to clients that joined this very server.
    auto client = m_Clients.find(target);
    if (client == m_Clients.end() || client->second != packet.systemAddress)
        return;
    // The payload is sent without an envelope, so the client receives it as if the server had sent
    // it directly.
    m_Peer.Send(packet.data + 7, packet.length - 7, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
}

// A departing client is reported to its server in the relay envelope, as a disconnection from that
// client's address. A departing server takes its clients with it: each is disconnected and
// removed. A system in neither table changes nothing.
void RelayProxy::Disconnected(const SystemAddress& system)
{
    auto client = m_Clients.find(system);
    if (client != m_Clients.end())
    {
        BitStream left;
        left.WriteUInt8(kProxyRelayedMessage);
        WriteSystemAddress(left, system);
        left.WriteUInt8(ID_DISCONNECTION_NOTIFICATION);
        SendTo(m_Peer, left, client->second);
        m_Clients.erase(client);
        return;
    }
    if (m_Servers.erase(system) == 0)
        return;
    for (auto it = m_Clients.begin(); it != m_Clients.end();)
    {
        if (it->second == system)
        {
            m_Peer.CloseConnection(it->first, true);
            // erase returns the next entry, so the iterator advances just once per round. With the
            // entry gone, a later loss event for this client finds nothing and sends no notice to
            // the departed server.
            it = m_Clients.erase(it);
        }
        else
            ++it;
    }
}
