#pragma once
// A connection test on a peer of its own: either the kind of NAT this machine sits behind,
// or whether the game's port can be reached from outside. The result is the tester status
// that scripts read (-1 none ran, -2 failed, 2 and above what was found).

#include <memory>

#include "External/NetworkKit/NatPlugins.h"

class NetworkManager;

class ConnectionTester
{
public:
    enum State { kIdle = 0, kNatTypeTest = 1, kReachabilityTest = 2 };
    static constexpr double kTimeoutSeconds = 60.0;

    ConnectionTester(NetworkManager& manager, const netkit::SystemAddress& tester);
    ~ConnectionTester();

    // Connects the tester's own peer to the tester endpoint; false when that cannot start.
    bool Start(State test);
    int Update();
    void Finish(int status);
    int GetStatus() const { return m_Status; }

private:
    void RequestTest();
    void Handle(netkit::Packet& packet);

    NetworkManager& m_Manager;
    std::unique_ptr<netkit::Peer> m_Peer;
    netkit::NatTypeDetectionClient m_NatType;
    netkit::SystemAddress m_Address;
    int m_State = kIdle;
    int m_Status = -1;
    double m_StartTime = 0;
};
