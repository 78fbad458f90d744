#pragma once
// The master-server client: registers a running server as a host in the master server's table
// of its game type (over the network manager's peer), refreshes the registration while the host
// changes, and lists the hosts of a game type (over a peer of its own, started on demand and shut
// down after 20 idle seconds). Only the master server's address is heard.

#include <ctime>
#include <string>
#include <vector>

#include "External/NetworkKit/Database.h"
#include "External/NetworkKit/NetworkKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/MasterServerHostColumns.h"

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

enum
{
    kMasterServerIdentifier = 200,
    kMasterServerRedirect = 201,
    kMasterServerMessage = 202,
};

class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MasterServerInterface)
public:
    enum
    {
        kHostCellCount = int(kMasterServerHostColumnCount),
        kIdleShutdownSeconds = 20,
    };

    MasterServerInterface(MemLabelId label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    // The game-manager hooks: per frame, and at quit.
    void Update() override;
    void Disconnect() override { ShutdownOnQuit(); }
    void ShutdownOnQuit();

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void ProcessPacket(netkit::Packet& packet);

    const netkit::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const netkit::SystemAddress& address) { m_MasterServerAddress = address; }
    // The master server's host (a setting) and the address the own peer binds (all when empty).
    void SetMasterServerHost(const std::string& host) { m_MasterServerHost = host; }
    void SetBindAddress(const std::string& address) { m_BindAddress = address; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void SetUpdateInterval(int seconds) { m_UpdateRate = seconds; }
    void SetDedicatedServer(bool dedicated) { m_IsDedicatedServer = dedicated; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    netkit::Peer& GetPeer() { return m_Peer; }
    // Moves the clock of registrations and queries back, as time passing would.
    void AgeTimes(int seconds);

private:
    bool EnsureConnected();
    bool UpdateHostCells();
    void ReceiveHostList(netkit::Packet& packet);
    void ReceiveRedirect(netkit::Packet& packet);
    bool ResolveMasterServer();

    netkit::Peer m_Peer;
    netkit::DatabaseClient m_QueryClient;
    netkit::DatabaseClient m_RowClient;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowID = -1;
    bool m_Registered = false;
    time_t m_LastHostUpdateTime = 0;
    netkit::SystemAddress m_MasterServerAddress{ 0, 23466 };
    std::string m_MasterServerHost;
    std::string m_BindAddress;
    uint8_t m_Version[3] = { 2, 0, 0 };
    int m_UpdateRate = 10;
    std::vector<netkit::DatabaseCell> m_HostCells;
    bool m_IsDedicatedServer = false;
    time_t m_LastQueryTime;
};

MasterServerInterface* GetMasterServerInterfacePtr();

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
