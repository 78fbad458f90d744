/*
 * Registers this game's server with a master server and fetches lists of hosts from it.
 * Registration and row updates travel over the NetworkManager's peer, while host list queries use
 * m_Peer, a separate peer that Update drains into ProcessPacket. Both kinds of request may have to
 * wait for a connection: the names are stored, m_PendingRegister or m_PendingQuery is set, and
 * ProcessPacket repeats the request once the connection is accepted. Both paths share
 * m_MasterServerAddress, so a redirect moves them together.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace netkit;

namespace
{
const unsigned kConnectAttempts = 12;
const unsigned kConnectIntervalMs = 500;

enum MasterServerEventValue
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

time_t Now()
{
    return std::time(nullptr);
}

NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}
}

MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_HostCells(kHostCellCount), m_LastQueryTime(Now())
{
}

MasterServerInterface::~MasterServerInterface() {}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerIfExists(ManagerContext::kMasterServerInterface));
}

void MasterServerInterface::AgeTimes(int seconds)
{
    m_LastHostUpdateTime -= seconds;
    m_LastQueryTime -= seconds;
}

bool MasterServerInterface::ResolveMasterServer()
{
    return ResolveAddress(m_MasterServerAddress, m_MasterServerHost,
                          "Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
}

// Returns true only when the connection is already up. Otherwise it starts connecting, sets
// m_PendingRegister and returns false, so callers must drop what they were doing; the accepted
// connection then leads ProcessPacket back into RegisterHost. Without a manager or a resolved
// address it returns false and sets nothing pending.
bool MasterServerInterface::EnsureConnected()
{
    NetworkManager* manager = Manager();
    if (!manager || !ResolveMasterServer())
        return false;
    Peer& peer = manager->GetPeer();
    if (peer.IsConnected(m_MasterServerAddress) && peer.IsActive())
        return true;
    if (!peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0,
                      kConnectAttempts, kConnectIntervalMs))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendNetworkMessage(kOnFailedToConnectToMasterServer, -5);
    }
    manager->NetworkInfo(nullptr, "Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
                         int(m_MasterServerAddress.port));
    m_PendingRegister = true;
    return false;
}

// Builds the row from current state and stores it, returning whether it differs from the stored
// one. The cells must follow the order of kMasterServerHostColumns, since names are attached by
// index. Callers check beforehand that a manager exists.
bool MasterServerInterface::UpdateHostCells()
{
    NetworkManager& manager = *Manager();
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    int count = GetInterfaceAddresses(addresses);
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    std::vector<DatabaseCell> cells(kHostCellCount);
    cells[0].SetNumeric(manager.GetUseNat() ? 1 : 0);
    cells[1].SetText(m_GameName);
    // A host that isn't dedicated counts itself as a player in both numbers: with 3 players
    // connected and a limit of 7 it reports 4 of 8, a dedicated one 3 of 7.
    cells[2].SetNumeric(manager.GetPlayerCount() + (m_IsDedicatedServer ? 0 : 1));
    cells[3].SetNumeric(manager.GetConnectionLimit() + (m_IsDedicatedServer ? 0 : 1));
    cells[4].SetNumeric(manager.IsIncomingPasswordSet() ? 1 : 0);
    cells[5].SetBinary(addresses, size_t(count) * kInterfaceAddressLength);
    cells[6].SetNumeric(manager.GetOwnPort());
    cells[7].SetText(m_Comment);
    for (int i = 0; i < kHostCellCount; ++i)
        cells[i].columnName = kMasterServerHostColumns[i].name;
    bool same = true;
    for (int i = 0; i < kHostCellCount; ++i)
        same = same && !m_HostCells[i].isEmpty && m_HostCells[i] == cells[i];
    if (same)
        return false;
    m_HostCells = cells;
    return true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    // Calls during a pending registration or within two seconds of the last row sent are dropped
    // silently, with no event.
    if (m_PendingRegister || Now() - m_LastHostUpdateTime < 2)
        return;
    NetworkManager* manager = Manager();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendNetworkMessage(kOnMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendNetworkMessage(kOnMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    if (!manager || manager->GetOwnPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendNetworkMessage(kOnMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before connecting, because ProcessPacket passes these members back in here once the
    // master server accepts.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(&m_RowClient);
    if (!EnsureConnected())
        return;
    UpdateHostCells();
    m_LastHostUpdateTime = Now();
    m_RowClient.UpdateRow(manager->GetPeer(), m_Version, m_GameType, "", 1, false, 0, m_HostCells, m_MasterServerAddress, false);
    manager->NetworkVerbose(nullptr,
        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
        manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), int(m_HostCells[2].numeric), int(m_HostCells[3].numeric),
        m_HostCells[4].numeric != 0 ? "password protected" : "not password protected", m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    NetworkManager* manager = Manager();
    // EnsureConnected has to come before UpdateHostCells, which stores the new row as it compares:
    // run the other way round, a change found while disconnected would count as already sent. An
    // unchanged row leaves m_LastHostUpdateTime alone, so Update comes back here on its next call.
    if (!manager || !EnsureConnected() || !UpdateHostCells())
        return;
    m_LastHostUpdateTime = Now();
    // -1 means that no identifier has arrived yet, so the row goes out without one.
    if (m_RowID == -1)
    {
        m_RowClient.UpdateRow(manager->GetPeer(), m_Version, m_GameType, "", 1, false, 0, m_HostCells, m_MasterServerAddress, false);
        manager->NetworkInfo(nullptr, "Sent new host update to master server");
    }
    else
    {
        m_RowClient.UpdateRow(manager->GetPeer(), m_Version, m_GameType, "", 1, true, uint32_t(m_RowID), m_HostCells,
                              m_MasterServerAddress, false);
        manager->NetworkInfo(nullptr, "Sent host update to master server with identifier %d", m_RowID);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = Manager())
    {
        // The row is removed by the identifier the master server gave, so without one, or without
        // a connection, nothing is sent and just the local state is reset.
        if (manager->GetPeer().IsConnected(m_MasterServerAddress) && m_RowID != -1)
            m_RowClient.RemoveRow(manager->GetPeer(), m_GameType, "", uint32_t(m_RowID), m_MasterServerAddress, false);
        if (manager->IsServer())
            manager->GetPeer().DetachPlugin(&m_RowClient);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// Queries at once over an open connection. Otherwise it starts m_Peer if needed, begins connecting
// and sets m_PendingQuery, and ProcessPacket calls it again with m_GameType on acceptance. The
// query time is renewed even for a call that ends early, which puts off the idle shutdown in
// Update.
void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    m_LastQueryTime = Now();
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveMasterServer())
        return;
    if (m_Peer.IsActive() && m_Peer.IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_Peer, m_Version, m_GameType, "", m_MasterServerAddress, false);
        return;
    }
    if (!m_Peer.IsActive() && !m_Peer.Startup(1, 0, m_BindAddress.empty() ? nullptr : m_BindAddress.c_str()))
    {
        SendNetworkMessage(kOnFailedToConnectToMasterServer, -2);
        return;
    }
    m_Peer.AttachPlugin(&m_QueryClient);
    if (!m_Peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0,
                        kConnectAttempts, kConnectIntervalMs))
    {
        if (m_Peer.GetMaximumNumberOfPeers() < m_Peer.NumberOfConnections())
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendNetworkMessage(kOnFailedToConnectToMasterServer, -3);
        }
        else
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
    }
    m_PendingQuery = true;
}

void MasterServerInterface::Update()
{
    // A rate of 0 or less turns periodic updates off. A rate of 10 checks the row from the 11th
    // second on, as the comparison is strict and time is in whole seconds.
    if (m_UpdateRate > 0 && m_Registered && Now() - m_LastHostUpdateTime > m_UpdateRate && m_GameName.size() > 1 &&
        !m_PendingRegister)
        SendHostUpdate();
    if (!m_Peer.IsActive())
        return;
    // m_Peer serves queries, so it is closed once they have stopped for longer than
    // kIdleShutdownSeconds, unless a registration is active or pending.
    if (!m_Registered && !m_PendingRegister && Now() - m_LastQueryTime > kIdleShutdownSeconds)
    {
        m_Peer.Shutdown(50);
        return;
    }
    while (Packet* packet = m_Peer.Receive())
    {
        ProcessPacket(*packet);
        m_Peer.DeallocatePacket(packet);
    }
}

void MasterServerInterface::ProcessPacket(Packet& packet)
{
    NetworkManager* manager = Manager();
    std::string sender = packet.systemAddress.ToString();
    // Only the master server speaks this protocol.
    if (packet.systemAddress != m_MasterServerAddress || packet.length == 0)
        return;
    uint8_t id = packet.data[0];
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBits(8);
    switch (id)
    {
        case ID_CONNECTION_REQUEST_ACCEPTED:
            if (manager)
                manager->NetworkInfo(nullptr, "Connected to master server at %s", sender.c_str());
            // The flag must be cleared and the time zeroed first, or RegisterHost would return at
            // once on either of its early checks. The query below clears its flag first for the
            // same reason.
            if (m_PendingRegister)
            {
                m_PendingRegister = false;
                m_LastHostUpdateTime = 0;
                RegisterHost(m_GameType, m_GameName, m_Comment);
            }
            if (m_PendingQuery)
            {
                m_PendingQuery = false;
                QueryHostList(m_GameType);
            }
            return;
        case ID_CONNECTION_ATTEMPT_FAILED:
            ErrorString(("Failed to connect to master server at " + sender).c_str());
            SendNetworkMessage(kOnFailedToConnectToMasterServer, id);
            m_PendingRegister = false;
            m_Registered = false;
            return;
        case ID_ALREADY_CONNECTED:
            ErrorString("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
            SendNetworkMessage(kOnFailedToConnectToMasterServer, id);
            m_PendingQuery = false;
            return;
        case ID_DISCONNECTION_NOTIFICATION:
            if (manager)
                manager->NetworkInfo(nullptr, "Disconnected from master server");
            SendNetworkMessage(kOnDisconnectedFromMasterServer, id);
            m_PendingQuery = false;
            return;
        case ID_CONNECTION_LOST:
            if (manager && manager->IsServer())
            {
                manager->NetworkInfo(nullptr, "Lost connection to master server, reconnecting and resending host info");
                // SendHostUpdate finds the connection gone, so EnsureConnected opens a new one and
                // sets m_PendingRegister again; acceptance then registers the host afresh from the
                // stored names.
                m_PendingRegister = false;
                m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                ErrorString("Connection with master server lost");
                SendNetworkMessage(kOnDisconnectedFromMasterServer, id);
                m_PendingQuery = false;
            }
            return;
        case ID_CONNECTION_BANNED:
            ErrorString("Temporarily banned from the master server");
            SendNetworkMessage(kOnFailedToConnectToMasterServer, id);
            return;
        case ID_DATABASE_QUERY_REPLY:
            ReceiveHostList(packet);
            return;
        case ID_DATABASE_UNKNOWN_TABLE:
            ErrorString("Unkown game type");
            return;
        case ID_DATABASE_INCORRECT_PASSWORD:
            ErrorString("Incorrect master server password");
            return;
        case kMasterServerIdentifier:
        {
            uint32_t identifier = 0;
            if (!stream.ReadUInt32(identifier))
                return;
            if (manager)
                manager->NetworkInfo(nullptr, "Received identifier %u from master server", identifier);
            SendNetworkMessage(kOnMasterServerEvent, kRegistrationSucceeded);
            // Kept for later updates and for removal. The value 0xFFFFFFFF would become -1 here,
            // the mark for having no identifier.
            m_RowID = int(identifier);
            return;
        }
        case kMasterServerRedirect:
            ReceiveRedirect(packet);
            return;
        case kMasterServerMessage:
        {
            int32_t length = 0;
            // The length is checked against the bytes really left before the string is allocated:
            // a claim of 5000 with 20 bytes remaining is dropped.
            if (!stream.ReadInt32(length) || length <= 0 || uint32_t(length) > stream.GetNumberOfUnreadBits() / 8)
                return;
            std::string text(size_t(length), '\0');
            stream.ReadBytes(text.data(), text.size());
            LogString(("Message from master server: " + text).c_str());
            return;
        }
        default:
        {
            char text[128];
            std::snprintf(text, sizeof(text), "Unknown message from master server (%s) %d", sender.c_str(), int(id));
            ErrorString(text);
            return;
        }
    }
}

void MasterServerInterface::ReceiveHostList(Packet& packet)
{
    if (NetworkManager* manager = Manager())
        manager->NetworkInfo(nullptr, "Incoming host list query response from master server.");
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBits(8);
    DatabaseTable table;
    // Cleared before parsing, so an unreadable reply leaves an empty list, and the event is still
    // sent for it.
    m_HostList.clear();
    if (!DeserializeTable(stream, table))
    {
        SendNetworkMessage(kOnMasterServerEvent, kHostListReceived);
        return;
    }
    for (const auto& row : table.rows)
    {
        // Yields null for an empty cell as well as for a column the row is too short to have.
        // Reply columns lie four places after those in kMasterServerHostColumns: NAT, registered
        // at 0, is read from 4, and the comment, at 7, from 11. Cell 12 is extra and becomes the
        // guid.
        auto cell = [&](size_t i) -> const DatabaseCell* { return i < row.size() && !row[i].isEmpty ? &row[i] : nullptr; };
        const DatabaseCell* name = cell(5);
        const DatabaseCell* ip = cell(9);
        const DatabaseCell* port = cell(10);
        // Name, address, port and cell 12 are required, and a row lacking one is skipped alone;
        // the other cells fall back to 0 or empty text.
        if (!name || !ip || ip->binary.empty() || !port || port->numeric == 0 || !cell(12))
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = cell(4) ? int(cell(4)->numeric) : 0;
        host.gameType = m_GameType;
        host.gameName = name->text;
        host.connectedPlayers = cell(6) ? int(cell(6)->numeric) : 0;
        host.playerLimit = cell(7) ? int(cell(7)->numeric) : 0;
        host.passwordProtected = cell(8) && cell(8)->numeric != 0;
        if (ip->binary.size() % kInterfaceAddressLength != 0)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "Malformed data inside IP information packet. Size was %f", double(ip->binary.size()));
            ErrorString(text);
        }
        else
        {
            for (size_t at = 0; at < ip->binary.size(); at += kInterfaceAddressLength)
            {
                const char* entry = reinterpret_cast<const char*>(ip->binary.data() + at);
                // strnlen copes with a slot filled to its last byte without a terminator. An empty
                // slot ends the list, so anything after it is ignored.
                size_t length = strnlen(entry, kInterfaceAddressLength);
                if (length == 0)
                    break;
                host.IP.emplace_back(entry, length);
            }
        }
        host.port = int(port->numeric);
        host.comment = cell(11) ? cell(11)->text : std::string();
        host.guid = cell(12)->text;
        m_HostList.push_back(host);
        SendNetworkMessage(kOnMasterServerEvent, kHostListReceived);
    }
}

void MasterServerInterface::ReceiveRedirect(Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBits(8);
    SystemAddress master, facilitator;
    // Both addresses are read before anything changes, so a truncated message leaves the current
    // master server in use.
    if (!ReadSystemAddress(stream, master) || !ReadSystemAddress(stream, facilitator))
        return;
    NetworkManager* manager = Manager();
    if (manager)
    {
        manager->SetFacilitatorAddress(facilitator);
        manager->SetPreviousMasterServerAddress(m_MasterServerAddress);
    }
    SystemAddress old = m_MasterServerAddress;
    m_MasterServerAddress = master;
    m_PendingRegister = false;
    m_Registered = false;
    if (manager && manager->IsServer())
    {
        manager->GetPeer().CloseConnection(old, true, 0, LOW_PRIORITY);
        manager->NetworkInfo(nullptr, "Redirecting master server host updates to %s", master.ToString().c_str());
        manager->NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
    }
    else
    {
        if (manager)
        {
            manager->NetworkInfo(nullptr, "Redirecting master server host list queries to %s", master.ToString().c_str());
            manager->NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
        }
        // The query peer is taken down and QueryHostList builds it up again against the new
        // address, repeating the last query; it also attaches m_QueryClient again, hence the
        // detach.
        m_Peer.DetachPlugin(&m_QueryClient);
        m_Peer.Shutdown(200);
        QueryHostList(m_GameType);
    }
}

// Resets the state without telling the master server. The identifier is dropped here, so
// UnregisterHost has to run earlier if the row is to be removed. The update rate returns to 10
// seconds.
void MasterServerInterface::ShutdownOnQuit()
{
    m_Peer.Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress = SystemAddress(0, 23466);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowID = -1;
    m_PendingRegister = false;
    m_PendingQuery = false;
    m_Registered = false;
    m_UpdateRate = 10;
    m_IsDedicatedServer = false;
}

IMPLEMENT_CLASS(MasterServerInterface)
IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)
