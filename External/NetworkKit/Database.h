#pragma once
// The kit's light database protocol between a client and a table server (such as the master
// server): rows of typed cells in named tables, updated, removed and queried by clients. Every
// count and length read from a message is checked against the message.

#include <cstdint>
#include <string>
#include <vector>

#include "External/NetworkKit/NetworkKit.h"

namespace netkit
{
enum DatabaseMessageID : uint8_t
{
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
};

struct DatabaseCell
{
    enum Type : uint8_t
    {
        kNumeric = 0,
        kText = 1,
        kBinary = 2,
    };

    bool isEmpty = true;
    Type type = kNumeric;
    // The column a row update's cell fills, sent with it; empty in a query's result rows, whose
    // table names the columns.
    std::string columnName;
    double numeric = 0.0;
    std::string text;
    std::vector<uint8_t> binary;

    void SetNumeric(double v) { isEmpty = false; type = kNumeric; numeric = v; }
    void SetText(const std::string& v) { isEmpty = false; type = kText; text = v; }
    void SetBinary(const void* data, size_t size);
    bool operator==(const DatabaseCell& o) const;
    bool operator!=(const DatabaseCell& o) const { return !(*this == o); }
};

struct DatabaseTable
{
    std::vector<std::string> columnNames;
    std::vector<uint8_t> columnTypes;
    std::vector<std::vector<DatabaseCell>> rows;
};

// Limits every reader enforces.
constexpr uint32_t kMaxDatabaseColumns = 64;
constexpr uint32_t kMaxDatabaseRows = 4096;
constexpr uint32_t kMaxDatabaseCellBytes = 4096;
constexpr size_t kDatabaseVersionSize = 3;

void WriteCell(BitStream& stream, const DatabaseCell& cell);
bool ReadCell(BitStream& stream, DatabaseCell& cell);
// A row update's cell: its column's name, then the cell.
void WriteRowCell(BitStream& stream, const DatabaseCell& cell);
bool ReadRowCell(BitStream& stream, DatabaseCell& cell);
void SerializeTable(BitStream& stream, const DatabaseTable& table);
bool DeserializeTable(BitStream& stream, DatabaseTable& table);

// The client side: requests sent on a peer to the table server's address.
class DatabaseClient : public Plugin
{
public:
    bool UpdateRow(Peer& peer, const uint8_t* version, const std::string& table, const std::string& password,
                   uint8_t updateMode, bool hasRowID, uint32_t rowID, const std::vector<DatabaseCell>& cells,
                   const SystemAddress& server, bool broadcast);
    bool RemoveRow(Peer& peer, const std::string& table, const std::string& password, uint32_t rowID,
                   const SystemAddress& server, bool broadcast);
    bool QueryTable(Peer& peer, const uint8_t* version, const std::string& table, const std::string& password,
                    const SystemAddress& server, bool broadcast);
};

// A parsed request, as a table server reads it.
struct DatabaseRequest
{
    uint8_t id = 0;
    uint8_t version[kDatabaseVersionSize] = { 0, 0, 0 };
    std::string table;
    std::string password;
    uint8_t updateMode = 0;
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells;
};
bool ReadDatabaseRequest(const uint8_t* data, size_t length, DatabaseRequest& request);
}
