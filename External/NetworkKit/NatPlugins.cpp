/*
 * Runs the client ends of punch-through and NAT type detection as peer plug-ins. In both, a call
 * sends the opening request, the receive hooks only record what came back, and Update judges the
 * outcome and queues one local message for the application. Results therefore depend on Update
 * being called regularly, since it also sends the probes and enforces the deadlines. Raw bodies
 * start with a kind byte followed by a 64-bit number, written and read by the two helpers at the
 * top.
 */
#include "External/NetworkKit/NatPlugins.h"

#include <cstring>

#include <openssl/rand.h>

namespace netkit
{
// Appends the most significant byte first whatever the machine's byte order, so 0x0102 becomes six
// zero bytes, then 01 and 02.
void PutRawUInt64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 7; i >= 0; i--)
        out.push_back(uint8_t(value >> (i * 8)));
}

// Leaves value untouched when fewer than 8 bytes remain at the offset. For a kind byte plus a
// number, the offset is 1 and the length must be at least 9.
bool GetRawUInt64(const uint8_t* data, size_t length, size_t offset, uint64_t& value)
{
    if (length < offset + 8)
        return false;
    value = 0;
    for (size_t i = 0; i < 8; i++)
        value = (value << 8) | data[offset + i];
    return true;
}

// ------------------------------------------------------------ punch-through

bool NatPunchthroughClient::OpenNAT(const PeerGUID& target, const SystemAddress& facilitator)
{
    // The request travels over an existing connection, so this fails when the plug-in is not
    // attached or the facilitator is not connected. No attempt begins here; one is added when the
    // facilitator's introduction reaches OnReceive.
    if (!m_Peer || !m_Peer->IsConnected(facilitator))
        return false;
    // Stored before sending, because OnReceive compares the sender of every introduction and
    // refusal with it. A later call with another facilitator replaces it, and messages from the
    // earlier one are then ignored.
    m_Facilitator = facilitator;
    BitStream request;
    request.WriteUInt8(ID_NAT_PUNCHTHROUGH_REQUEST);
    request.WriteUInt64(target.g);
    return m_Peer->Send(request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false);
}

bool NatPunchthroughClient::OnReceive(Peer& peer, Packet& packet)
{
    if (packet.length < 1)
        return false;
    // The facilitator's word that the target is unknown or gone becomes the kit's own event;
    // anyone else's is dropped.
    bool targetGone = packet.data[0] == ID_NAT_TARGET_NOT_CONNECTED || packet.data[0] == ID_NAT_TARGET_UNRESPONSIVE;
    // A packet already marked fromKit skips this branch and ends at the return false below, so the
    // event queued here is not consumed by this plug-in.
    if (targetGone && !packet.fromKit)
    {
        if (packet.systemAddress == m_Facilitator)
            peer.QueueLocalMessage(packet.data, packet.length, packet.systemAddress, packet.guid);
        return true;
    }
    if (packet.data[0] != ID_NAT_CONNECT_AT_TIME)
        return false;
    // Only the facilitator this client asked may point it anywhere.
    if (packet.systemAddress != m_Facilitator)
        return true;
    BitStream in(packet.data, packet.length);
    // Skips the message ID, already checked above.
    in.IgnoreBits(8);
    Attempt attempt;
    uint32_t address = 0;
    uint16_t port = 0;
    bool initiator = false;
    if (!in.ReadUInt32(address) || !in.ReadUInt16(port) || !in.ReadUInt64(attempt.guid.g) || !in.ReadBit(initiator))
        return true;
    attempt.address = SystemAddress(address, port);
    attempt.initiator = initiator;
    // nextProbe stays 0, so the next Update sends the first probe at once. The deadline is 3000 ms
    // away and probes are 50 ms apart, which allows about 60 of them.
    attempt.deadline = GetTimeMS() + kAttemptMs;
    m_Attempts.push_back(attempt);
    return true;
}

// Only marks the attempt; Update completes it. Both the GUID and the address must match, and a
// probe that fits no attempt is still consumed, as no other plug-in has a use for this kind.
bool NatPunchthroughClient::OnRawDatagram(Peer& peer, const SystemAddress& from, const uint8_t* data, size_t length)
{
    uint64_t guid = 0;
    if (length < 1 || data[0] != kRawPunchProbe || !GetRawUInt64(data, length, 1, guid))
        return false;
    for (Attempt& a : m_Attempts)
    {
        // A probe through the hole: the sender's address may differ from what the facilitator
        // saw only when its NAT maps per destination, which punching cannot pass anyway.
        if (a.guid.g == guid && a.address == from)
            a.heard = true;
    }
    return true;
}

void NatPunchthroughClient::Update(Peer& peer)
{
    uint64_t now = GetTimeMS();
    std::vector<uint8_t> probe{ kRawPunchProbe };
    PutRawUInt64(probe, peer.GetGuid().g);
    for (size_t i = 0; i < m_Attempts.size();)
    {
        Attempt& a = m_Attempts[i];
        if (a.heard || now >= a.deadline)
        {
            // One last probe so that the other side hears us even when its probes came first.
            peer.SendRawDatagram(a.address, probe.data(), probe.size());
            // Copied first, because erase invalidates the reference a. The index is not advanced
            // afterwards, since the next attempt has moved into this slot.
            Attempt done = a;
            m_Attempts.erase(m_Attempts.begin() + i);
            Finish(peer, done, done.heard);
            continue;
        }
        if (now >= a.nextProbe)
        {
            peer.SendRawDatagram(a.address, probe.data(), probe.size());
            a.nextProbe = now + kProbeIntervalMs;
        }
        i++;
    }
}

// The two messages differ in form: success carries the initiator flag as a whole byte, failure as
// a single bit. Both are queued under the other side's address and GUID, which tells the
// application which attempt ended.
void NatPunchthroughClient::Finish(Peer& peer, Attempt& attempt, bool succeeded)
{
    BitStream message;
    if (succeeded)
    {
        message.WriteUInt8(ID_NAT_PUNCHTHROUGH_SUCCEEDED);
        message.WriteUInt8(attempt.initiator ? 1 : 0);
    }
    else
    {
        message.WriteUInt8(ID_NAT_PUNCHTHROUGH_FAILED);
        message.WriteBit(attempt.initiator);
    }
    peer.QueueLocalMessage(message.GetData(), message.GetNumberOfBytesUsed(), attempt.address, attempt.guid);
}

// ------------------------------------------------------------ NAT type

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    // The second request goes to the port after the tester's, and 0xFFFF + 1 would wrap to port 0.
    if (!m_Peer || !m_Peer->IsActive() || tester.port == 0xFFFF)
        return false;
    m_Tester = tester;
    // A new nonce for each run lets OnRawDatagram tell this run's answers from late ones to an
    // earlier run. Starting again while a run is active discards what that run had gathered.
    RAND_bytes(reinterpret_cast<unsigned char*>(&m_Nonce), sizeof(m_Nonce));
    m_AnsweredMain = m_AnsweredFromSecond = m_AnsweredSecond = false;
    std::vector<uint8_t> request{ kRawTypeRequest };
    PutRawUInt64(request, m_Nonce);
    bool sent = m_Peer->SendRawDatagram(tester, request.data(), request.size());
    // The send stands to the left of the && so that it happens even when the first one failed.
    sent = m_Peer->SendRawDatagram(SystemAddress(tester.binaryAddress, uint16_t(tester.port + 1)), request.data(), request.size()) && sent;
    m_Deadline = GetTimeMS() + kAnswerWaitMs;
    m_Running = sent;
    return sent;
}

bool NatTypeDetectionClient::OnRawDatagram(Peer& peer, const SystemAddress& from, const uint8_t* data, size_t length)
{
    uint64_t nonce = 0;
    // The 16 bytes are the kind (0), nonce (1 to 8), address (9 to 12), port (13 and 14) and the
    // answer's origin (15).
    if (length < 16 || data[0] != kRawTypeAnswer || !GetRawUInt64(data, length, 1, nonce))
        return false;
    // The sender's port is left unchecked, because answers may come from either of the tester's
    // ports.
    if (!m_Running || nonce != m_Nonce || from.binaryAddress != m_Tester.binaryAddress)
        return true;
    uint32_t address = 0;
    std::memcpy(&address, data + 9, 4);
    // The address is copied as stored, while the port is put together from big-endian bytes: 0x1F
    // and 0x90 give 8080.
    SystemAddress seen(address, uint16_t(data[13] << 8 | data[14]));
    bool fromSecond = data[15] == 1;   // the second port answered a request to the first
    bool toSecond = data[15] == 2;     // the second port answered a request to itself
    if (toSecond)
    {
        m_AnsweredSecond = true;
        m_SeenSecond = seen;
    }
    else if (fromSecond)
        m_AnsweredFromSecond = true;
    else
    {
        m_AnsweredMain = true;
        m_SeenMain = seen;
    }
    return true;
}

// The order of the tests matters, as the first match wins. With own port 5000 seen as 5000 at a
// matching address, there is no NAT; an own address of 0 matches any. If the two ports saw 6001
// and 6002 and answeredFromSecond is false, the result is symmetric. Port-restricted is what
// remains, for instance when both saw 6001.
NATType NatTypeDetectionClient::Classify(const SystemAddress& own, bool answeredMain, const SystemAddress& seenMain,
                                         bool answeredFromSecond, bool answeredSecond, const SystemAddress& seenSecond)
{
    if (answeredMain && seenMain.port == own.port && (seenMain.binaryAddress == own.binaryAddress || own.binaryAddress == 0))
        return NAT_TYPE_NONE;
    if (answeredFromSecond)
        return NAT_TYPE_FULL_CONE;
    if (answeredMain && answeredSecond && seenMain.port != seenSecond.port)
        return NAT_TYPE_SYMMETRIC;
    if (answeredSecond && !answeredMain)
        return NAT_TYPE_ADDRESS_RESTRICTED;
    return NAT_TYPE_PORT_RESTRICTED;
}

void NatTypeDetectionClient::Update(Peer& peer)
{
    // All three answers end the wait early; otherwise the deadline does, and Classify works with
    // those that came.
    bool complete = m_AnsweredMain && m_AnsweredSecond && m_AnsweredFromSecond;
    if (!m_Running || (!complete && GetTimeMS() < m_Deadline))
        return;
    // Cleared before the result is queued, so each run reports once and later answers are ignored.
    m_Running = false;
    if (!m_AnsweredMain && !m_AnsweredSecond && !m_AnsweredFromSecond)
    {
        uint8_t failed = ID_CONNECTION_ATTEMPT_FAILED;
        peer.QueueLocalMessage(&failed, 1, m_Tester, PeerGUID());
        return;
    }
    SystemAddress own = peer.GetInternalID();
    uint8_t result[2] = { ID_NAT_TYPE_DETECTION_RESULT,
                          Classify(own, m_AnsweredMain, m_SeenMain, m_AnsweredFromSecond, m_AnsweredSecond, m_SeenSecond) };
    peer.QueueLocalMessage(result, 2, m_Tester, PeerGUID());
}
}
