#pragma once
// The client sides of NAT traversal. Punch-through: a facilitator that both systems are
// connected to tells each the other's address as it sees it; both then send raw probes to
// each other from their game socket until one arrives (the holes are open) or time runs out.
// Type detection: a connection tester answers a probe from its game port and from a second
// port, and reports the address it saw; what came back tells the kind of NAT in between.

#include "External/NetworkKit/NetworkKit.h"

namespace netkit
{
// Raw-datagram kinds after the kit's marker.
enum RawKind : uint8_t
{
    kRawPunchProbe = 'P',      // 8-byte GUID of the sender
    kRawTypeRequest = 'T',     // 8-byte nonce
    kRawTypeAnswer = 'A',      // 8-byte nonce, seen address (4, as stored) and port (2, big-endian), 1 byte: answered from the second port
};

enum NATType : uint8_t
{
    NAT_TYPE_NONE = 0,
    NAT_TYPE_FULL_CONE = 1,
    NAT_TYPE_ADDRESS_RESTRICTED = 2,
    NAT_TYPE_PORT_RESTRICTED = 3,
    NAT_TYPE_SYMMETRIC = 4,
};

class NatPunchthroughClient : public Plugin
{
public:
    static constexpr uint64_t kAttemptMs = 3000;
    static constexpr uint64_t kProbeIntervalMs = 50;

    // Asks the facilitator (connected already) to open the way to the target.
    bool OpenNAT(const PeerGUID& target, const SystemAddress& facilitator);
    // The only system whose introductions are believed (a server is introduced without asking).
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }

    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer& peer) override { m_Peer = nullptr; m_Attempts.clear(); }
    bool OnReceive(Peer& peer, Packet& packet) override;
    bool OnRawDatagram(Peer& peer, const SystemAddress& from, const uint8_t* data, size_t length) override;
    void Update(Peer& peer) override;

private:
    struct Attempt
    {
        SystemAddress address;
        PeerGUID guid;
        bool initiator = false;
        uint64_t deadline = 0;
        uint64_t nextProbe = 0;
        bool heard = false;
    };
    void Finish(Peer& peer, Attempt& attempt, bool succeeded);

    Peer* m_Peer = nullptr;
    SystemAddress m_Facilitator;
    std::vector<Attempt> m_Attempts;
};

class NatTypeDetectionClient : public Plugin
{
public:
    static constexpr uint64_t kAnswerWaitMs = 600;

    // Probes the tester's port and the port after it; the result arrives as message 108
    // (byte 1 the NAT type) from the tester's address, or 15 when nothing answered.
    bool DetectNATType(const SystemAddress& tester);

    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer& peer) override { m_Peer = nullptr; m_Running = false; }
    bool OnRawDatagram(Peer& peer, const SystemAddress& from, const uint8_t* data, size_t length) override;
    void Update(Peer& peer) override;

    // What the answers say (exposed for the table of cases in the tests).
    static NATType Classify(const SystemAddress& own, bool answeredMain, const SystemAddress& seenMain, bool answeredFromSecond,
                            bool answeredSecond, const SystemAddress& seenSecond);

private:
    Peer* m_Peer = nullptr;
    SystemAddress m_Tester;
    uint64_t m_Nonce = 0;
    uint64_t m_Deadline = 0;
    bool m_Running = false;
    bool m_AnsweredMain = false, m_AnsweredFromSecond = false, m_AnsweredSecond = false;
    SystemAddress m_SeenMain, m_SeenSecond;
};

// Raw-datagram bodies shared by the clients and the services.
void PutRawUInt64(std::vector<uint8_t>& out, uint64_t value);
bool GetRawUInt64(const uint8_t* data, size_t length, size_t offset, uint64_t& value);
}
