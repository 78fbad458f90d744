#pragma once
// The services that games reach when a direct connection is not possible: the NAT facilitator
// (introduces two systems for punch-through), the connection tester (tells a game what kind of
// NAT it is behind and whether its port can be reached) and the relay proxy (carries the
// messages between a server and the clients that cannot reach it). All on the networking kit.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "External/NetworkKit/NetworkKit.h"

class NetService
{
public:
    virtual ~NetService() { Stop(); }
    bool Start(unsigned short port, const char* bindAddress, const std::string& password = std::string(),
               unsigned short maxConnections = 256);
    virtual void Stop();
    // Handles every waiting message; returns how many.
    int Update();
    unsigned short GetPort() const;
    netkit::Peer& GetPeer() { return m_Peer; }
    // One message as if it had arrived (what Update does with each).
    void Process(netkit::Packet& packet)
    {
        if (packet.length > 0)
            Handle(packet);
    }

protected:
    virtual bool StartMore() { return true; }
    virtual void Handle(netkit::Packet& packet) = 0;
    virtual void Poll() {}
    netkit::Peer m_Peer;
};

class NatFacilitator : public NetService
{
public:
    static constexpr unsigned short kDefaultPort = 50005;
    int GetIntroductions() const { return m_Introductions; }

private:
    void Handle(netkit::Packet& packet) override;
    int m_Introductions = 0;
};

class ConnectionTesterService : public NetService
{
public:
    static constexpr unsigned short kDefaultPort = 10737;
    ~ConnectionTesterService() override { Stop(); }
    void Stop() override;

private:
    bool StartMore() override;
    void Handle(netkit::Packet& packet) override;
    void Poll() override;
    void AnswerTypeRequest(int socket, const netkit::SystemAddress& from, const uint8_t* data, size_t length, uint8_t kind);

    int m_SecondSocket = -1;                                  // the port after the peer's
    std::map<netkit::SystemAddress, netkit::SystemAddress> m_Probes;   // probed game address → who asked
};

class RelayProxy : public NetService
{
public:
    static constexpr unsigned short kDefaultPort = 10746;
    static constexpr uint32_t kProxyVersion = 1;
    static constexpr unsigned short kFirstRelayPort = 10747;

    size_t ServerCount() const { return m_Servers.size(); }
    size_t ClientCount() const { return m_Clients.size(); }

private:
    void Handle(netkit::Packet& packet) override;
    void RegisterServer(const netkit::Packet& packet);
    void JoinClient(const netkit::Packet& packet);
    void ForwardToServer(const netkit::Packet& packet, const netkit::SystemAddress& server);
    void ForwardToClient(const netkit::Packet& packet);
    void Disconnected(const netkit::SystemAddress& system);
    const netkit::SystemAddress* FindServer(const netkit::SystemAddress& named) const;

    std::map<netkit::SystemAddress, uint16_t> m_Servers;                  // server connection → relay port
    std::map<netkit::SystemAddress, netkit::SystemAddress> m_Clients;     // client connection → its server
    uint16_t m_NextRelayPort = kFirstRelayPort;
};
