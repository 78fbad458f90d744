/*
 * Runs one connection test at a time on a peer separate from the game's. Start opens the
 * connection, and the caller then polls Update, which drains packets into Handle; the tester's
 * acceptance leads to RequestTest, and a later packet can bring the result. m_State above kIdle
 * marks a test in progress, and m_Status stays at -1 until a result, a failure or the timeout
 * replaces it.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/NetworkManager.h"

using namespace netkit;

namespace
{
double Now() { return GetTimeMS() / 1000.0; }
}

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& tester)
    : m_Manager(manager), m_Peer(new Peer), m_Address(tester)
{
}

ConnectionTester::~ConnectionTester()
{
    // m_NatType is declared after m_Peer and so is destroyed before it; detaching first keeps the
    // peer from holding a plugin that is gone.
    m_Peer->DetachPlugin(&m_NatType);
    m_Peer->Shutdown(0);
}

bool ConnectionTester::Start(State test)
{
    // From the game's own interface, so that what the tester sees is what the game would show.
    std::string own = m_Manager.GetPeer().IsActive() ? m_Manager.GetPeer().GetInternalID().ToString(false) : std::string();
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 0, own.empty() ? nullptr : own.c_str()))
        return false;
    m_Peer->AttachPlugin(&m_NatType);
    if (!m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0, 12, 500))
        return false;
    // Set once connecting has begun, so a false return leaves the previous test's status readable.
    m_State = test;
    m_Status = -1;
    m_StartTime = Now();
    return true;
}

void ConnectionTester::Finish(int status)
{
    m_Status = status;
    m_State = kIdle;
    m_Peer->Shutdown(200);
}

void ConnectionTester::RequestTest()
{
    if (m_State == kNatTypeTest)
    {
        m_Manager.NetworkInfo(nullptr, "Starting NAT connection test.");
        // The plugin runs this test itself; its answer comes back to Handle as
        // ID_NAT_TYPE_DETECTION_RESULT.
        m_NatType.DetectNATType(m_Address);
        return;
    }
    BitStream request;
    request.WriteUInt8(kConnectionTesterRequest);
    request.WriteUInt32(m_Manager.GetOwnPort());
    m_Peer->Send(request, HIGH_PRIORITY, RELIABLE, 0, m_Address, false);
    m_Manager.NetworkInfo(nullptr, "Connection Tester requesting test on external IP and port %d", int(m_Manager.GetOwnPort()));
}

int ConnectionTester::Update()
{
    // Checked before the peer is looked at, so a test whose peer has gone inactive still ends
    // after 60 seconds.
    if (m_State > kIdle && Now() - m_StartTime > kTimeoutSeconds)
    {
        m_Manager.NetworkError(nullptr, "Timeout during connection test");
        m_State = kIdle;
        return m_Status = -2;
    }
    if (!m_Peer->IsActive() || m_State <= kIdle)
        return m_Status;
    // Handle may end the test and shut the peer down, so both conditions are tested again before
    // each Receive. Once idle, Update no longer reads packets, and a late disconnect cannot
    // replace the result.
    while (m_State > kIdle && m_Peer->IsActive())
    {
        Packet* packet = m_Peer->Receive();
        if (!packet)
            break;
        Handle(*packet);
        m_Peer->DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::Handle(Packet& packet)
{
    std::string from = m_Address.ToString();
    uint8_t id = packet.length ? packet.data[0] : 0;
    switch (id)
    {
        case ID_CONNECTION_REQUEST_ACCEPTED:
            RequestTest();
            return;
        case ID_CONNECTION_ATTEMPT_FAILED:
            m_Manager.NetworkInfo(nullptr, "Failed to connect to connection tester at %s", from.c_str());
            Finish(-2);
            return;
        case ID_ALREADY_CONNECTED:
            m_Manager.NetworkInfo(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            RequestTest();
            return;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            m_Manager.NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
            Finish(-2);
            return;
        case ID_DISCONNECTION_NOTIFICATION:
            m_Manager.NetworkInfo(nullptr, "Disconnected from connection tester.");
            Finish(-2);
            return;
        case ID_CONNECTION_LOST:
            m_Manager.NetworkError(nullptr, "Lost connection to connection tester.");
            Finish(-2);
            return;
        case ID_CONNECTION_BANNED:
            m_Manager.NetworkInfo(nullptr, "The connection tester has banned this connection.");
            Finish(-2);
            return;
        case ID_NAT_TYPE_DETECTION_RESULT:
        {
            // A packet without a type byte reads as 0xFF and ends as -2, like a type of 5 or more.
            // Types 0 to 4 index the table: type 1 gives status 7.
            static const int kStatusOfType[] = { 2, 7, 8, 5, 6 };
            uint8_t type = packet.length > 1 ? packet.data[1] : 0xFF;
            if (type < 5)
                m_Status = kStatusOfType[type];
            else
            {
                m_Status = -2;
                m_Manager.NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
            }
            m_State = kIdle;
            m_Peer->Shutdown(200);
            return;
        }
        case kConnectionTesterUnreachable:
            Finish(3);
            return;
        default:
            m_Manager.NetworkInfo(nullptr, "Received invalid message type %d from connection tester at %s", int(id), from.c_str());
            return;
    }
}
