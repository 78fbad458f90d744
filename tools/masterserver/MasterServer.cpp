/*
 * Keeps tables of game-host rows in memory and serves them to network peers. Update drains the
 * peer's queue and passes each packet to Handle, which parses database requests and hands them to
 * UpdateRow, RemoveRow or Query; a lost connection goes to RemoveRowsOf instead. Rows live in
 * m_Tables by table name and then row identifier, and the sender's address decides who may change
 * them. A table exists only while it holds rows, so the paths that could leave one empty erase it.
 * Start must succeed before Update has messages to handle.
 */
#include "tools/masterserver/MasterServer.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Network/MasterServerHostColumns.h"

using namespace netkit;

namespace
{
// Leads the answer to an accepted row update; the row's identifier follows it.
const uint8_t kIdentifierMessage = 200;

// The update's cells in the host columns' order, found by their column names; false unless
// every column is there once, set, with its own type, and nothing else is.
bool HostRowOf(const std::vector<DatabaseCell>& update, std::vector<DatabaseCell>& row)
{
    // With the count equal here and repeats refused below, no column can be missing at the end.
    if (update.size() != kMasterServerHostColumnCount)
        return false;
    // Starts each cell empty, which the loop reads as "this column has not been given yet".
    row.assign(kMasterServerHostColumnCount, DatabaseCell());
    for (const DatabaseCell& cell : update)
    {
        size_t column = 0;
        while (column < kMasterServerHostColumnCount && cell.columnName != kMasterServerHostColumns[column].name)
            ++column;
        // The test for an unknown name must come first: it keeps row[column] from being indexed
        // past the end.
        if (column == kMasterServerHostColumnCount || !row[column].isEmpty || cell.isEmpty
            || cell.type != kMasterServerHostColumns[column].type)
            return false;
        row[column] = cell;
    }
    return true;
}
}

bool MasterServer::Start(unsigned short port, const char* bindAddress, unsigned short maxConnections)
{
    if (!m_Peer.Startup(maxConnections, port, bindAddress))
        return false;
    m_Peer.SetMaximumIncomingConnections(maxConnections);
    return true;
}

void MasterServer::Stop()
{
    m_Peer.Shutdown(100);
    // The row counter is not reset, so a server started again goes on numbering where it left off.
    m_Tables.clear();
}

unsigned short MasterServer::GetPort() const
{
    return m_Peer.GetInternalID().port;
}

size_t MasterServer::RowCount(const std::string& table) const
{
    auto found = m_Tables.find(table);
    return found == m_Tables.end() ? 0 : found->second.size();
}

std::vector<std::vector<DatabaseCell>> MasterServer::RowCells(const std::string& table) const
{
    std::vector<std::vector<DatabaseCell>> cells;
    auto found = m_Tables.find(table);
    if (found != m_Tables.end())
        for (const auto& entry : found->second)
            cells.push_back(entry.second.cells);
    return cells;
}

int MasterServer::Update()
{
    int handled = 0;
    // The packet is released right after Handle, so a handler must copy whatever it keeps. Ignored
    // and refused messages count as handled too.
    while (Packet* packet = m_Peer.Receive())
    {
        Handle(*packet);
        m_Peer.DeallocatePacket(packet);
        ++handled;
    }
    return handled;
}

void MasterServer::Reply(uint8_t id, const SystemAddress& target)
{
    m_Peer.Send(&id, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
}

void MasterServer::Handle(Packet& packet)
{
    uint8_t id = packet.data[0];
    // These notices carry no database request, so they are dealt with before the parsing below.
    if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
    {
        RemoveRowsOf(packet.systemAddress);
        return;
    }
    if (id != ID_DATABASE_UPDATE_ROW && id != ID_DATABASE_REMOVE_ROW && id != ID_DATABASE_QUERY_REQUEST)
        return;
    DatabaseRequest request;
    if (!ReadDatabaseRequest(packet.data, packet.length, request))
        return;
    if (id == ID_DATABASE_UPDATE_ROW)
        UpdateRow(request, packet);
    else if (id == ID_DATABASE_REMOVE_ROW)
        RemoveRow(request, packet);
    else
        Query(request, packet);
}

void MasterServer::UpdateRow(const DatabaseRequest& request, const Packet& packet)
{
    std::vector<DatabaseCell> cells;
    // Checked before m_Tables is touched, so a refused row creates no table. The accepted cells
    // come out in host column order, whatever order the sender used.
    if (request.table.empty() || !HostRowOf(request.cells, cells))
    {
        if (m_BadRowLogged.insert(packet.systemAddress).second)
            std::fprintf(stderr, "master server: a row update from %s was refused: it needs a table and each host column once, "
                                 "named and of its type\n", packet.systemAddress.ToString().c_str());
        return;
    }
    // Creates the table if it is new, so each refusal below has to call DropIfEmpty before
    // returning.
    Rows& rows = m_Tables[request.table];
    uint32_t rowID = 0;
    if (request.hasRowID)
    {
        auto found = rows.find(request.rowID);
        // An unknown identifier and another connection's row are treated alike: nothing changes
        // and no reply is sent.
        if (found == rows.end() || found->second.owner != packet.systemAddress)
        {
            DropIfEmpty(request.table);
            return;
        }
        rowID = request.rowID;
    }
    else
    {
        // One row per connection and table: a new registration replaces the old one.
        for (auto& entry : rows)
            if (entry.second.owner == packet.systemAddress)
                rowID = entry.first;
        // Zero can mean "no row yet" because m_NextRowID starts at 1.
        if (rowID == 0)
        {
            // Only a new row gets here; replacing one is never limited. A connection with eight
            // rows over several tables is refused a ninth, but can still update those eight.
            if (RowCountOf(packet.systemAddress) >= kMaxRowsPerConnection)
            {
                ++m_RegistrationsRefused;
                if (m_RefusalLogged.insert(packet.systemAddress).second)
                    std::fprintf(stderr, "master server: %s already holds %zu rows; further registrations refused\n",
                                 packet.systemAddress.ToString().c_str(), kMaxRowsPerConnection);
                DropIfEmpty(request.table);
                return;
            }
            rowID = m_NextRowID++;
        }
    }
    ++m_UpdatesTaken;
    // Adds the row or finds the existing one; either way every field is overwritten.
    Row& row = rows[rowID];
    row.owner = packet.systemAddress;
    row.guid = packet.guid;
    row.cells = cells;
    // Milliseconds to seconds, keeping the fraction: 2500 becomes 2.5.
    row.lastUpdate = double(GetTimeMS()) / 1000.0;
    BitStream reply;
    reply.WriteUInt8(kIdentifierMessage);
    reply.WriteUInt32(rowID);
    m_Peer.Send(reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.systemAddress, false);
}

void MasterServer::RemoveRow(const DatabaseRequest& request, const Packet& packet)
{
    auto table = m_Tables.find(request.table);
    if (table == m_Tables.end())
        return;
    auto row = table->second.find(request.rowID);
    if (row != table->second.end() && row->second.owner == packet.systemAddress)
        table->second.erase(row);
    // Once its last row is gone the table goes too, and a query for it is answered as unknown.
    if (table->second.empty())
        m_Tables.erase(table);
}

void MasterServer::DropIfEmpty(const std::string& table)
{
    auto found = m_Tables.find(table);
    // Erasing the table invalidates references to its rows, so UpdateRow returns straight after
    // this call.
    if (found != m_Tables.end() && found->second.empty())
        m_Tables.erase(found);
}

size_t MasterServer::RowCountOf(const SystemAddress& owner) const
{
    size_t count = 0;
    for (const auto& table : m_Tables)
        for (const auto& row : table.second)
            count += row.second.owner == owner ? 1 : 0;
    return count;
}

void MasterServer::RemoveRowsOf(const SystemAddress& owner)
{
    // Lets a later connection from the same address have its first refusal logged again.
    m_RefusalLogged.erase(owner);
    for (auto table = m_Tables.begin(); table != m_Tables.end();)
    {
        for (auto row = table->second.begin(); row != table->second.end();)
            row = row->second.owner == owner ? table->second.erase(row) : std::next(row);
        table = table->second.empty() ? m_Tables.erase(table) : std::next(table);
    }
}

void MasterServer::Query(const DatabaseRequest& request, const Packet& packet)
{
    auto found = m_Tables.find(request.table);
    if (found == m_Tables.end())
    {
        Reply(ID_DATABASE_UNKNOWN_TABLE, packet.systemAddress);
        return;
    }
    // Four columns of the server's own, the host's eight, and the host's identity text.
    DatabaseTable table;
    // Names, types and the cells of each row below must keep the same order, since they are
    // matched by position.
    table.columnNames = { "__ROW_ID", "__SYSTEM_ADDRESS", "__LAST_UPDATE", "__ROW_VERSION" };
    table.columnTypes = { DatabaseCell::kNumeric, DatabaseCell::kBinary, DatabaseCell::kNumeric, DatabaseCell::kNumeric };
    for (const MasterServerHostColumn& column : kMasterServerHostColumns)
    {
        table.columnNames.push_back(column.name);
        table.columnTypes.push_back(column.type);
    }
    table.columnNames.push_back("__GUID");
    table.columnTypes.push_back(DatabaseCell::kText);
    for (const auto& entry : found->second)
    {
        std::vector<DatabaseCell> cells(4);
        cells[0].SetNumeric(entry.first);
        uint8_t address[6];
        std::memcpy(address, &entry.second.owner.binaryAddress, 4);
        // The port goes high byte first: 23466 is stored as 91 and then 170, as 91 * 256 + 170 =
        // 23466.
        address[4] = uint8_t(entry.second.owner.port >> 8);
        address[5] = uint8_t(entry.second.owner.port);
        cells[1].SetBinary(address, sizeof(address));
        cells[2].SetNumeric(entry.second.lastUpdate);
        cells[3].SetNumeric(1);
        // HostRowOf already put these in column order, so they line up with the headings added
        // above.
        cells.insert(cells.end(), entry.second.cells.begin(), entry.second.cells.end());
        DatabaseCell guid;
        guid.SetText(entry.second.guid.ToString());
        cells.push_back(guid);
        table.rows.push_back(cells);
    }
    BitStream reply;
    reply.WriteUInt8(ID_DATABASE_QUERY_REPLY);
    SerializeTable(reply, table);
    m_Peer.Send(reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.systemAddress, false);
}
