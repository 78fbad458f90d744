/*
 * Turns cells, tables and client requests into bit streams and back. A cell travels as a set bit,
 * then, when set, a type byte and its payload, and tables and row updates are built from that
 * form. DatabaseClient's three requests share a header of ID, optional version, table and
 * password, and ReadDatabaseRequest is their mirror on the receiving side. Writers and readers
 * must list the same fields in the same order, since nothing in the stream labels them. Readers
 * return false at the first field that fails, leaving their output partly filled.
 */
#include "External/NetworkKit/Database.h"

#include <cstring>

namespace netkit
{
// Copies the bytes, so data need only live for the call, but it must not point into this cell's
// own binary, which assign may reallocate. A size of 0 gives a cell that is set and holds no
// bytes, which is not the same as an empty cell.
void DatabaseCell::SetBinary(const void* data, size_t size)
{
    isEmpty = false;
    type = kBinary;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    binary.assign(bytes, bytes + size);
}

// Compares just the payload that the type selects, because the setters leave the other payloads as
// they were: a cell set to text and then to 5.0 equals a fresh cell set to 5.0. Empty cells still
// need the same type and column name. Numbers follow floating-point rules, so a NaN cell differs
// even from its own copy.
bool DatabaseCell::operator==(const DatabaseCell& o) const
{
    if (isEmpty != o.isEmpty || type != o.type || columnName != o.columnName)
        return false;
    if (isEmpty)
        return true;
    switch (type)
    {
        case kNumeric: return numeric == o.numeric;
        case kText: return text == o.text;
        default: return binary == o.binary;
    }
}

// An empty cell costs one bit, and its type is not sent, so it reads back as kNumeric, the
// default. A numeric cell costs 1 + 8 + 64 = 73 bits. The column name is not written here;
// WriteRowCell adds it.
void WriteCell(BitStream& stream, const DatabaseCell& cell)
{
    stream.WriteBit(!cell.isEmpty);
    if (cell.isEmpty)
        return;
    stream.WriteUInt8(cell.type);
    switch (cell.type)
    {
        case DatabaseCell::kNumeric:
        {
            uint64_t bits;
            // The double goes out as its exact bit pattern, with no rounding or text conversion;
            // ReadCell copies it back the same way.
            std::memcpy(&bits, &cell.numeric, sizeof(bits));
            stream.WriteUInt64(bits);
            break;
        }
        case DatabaseCell::kText:
            stream.WriteString(cell.text, kMaxDatabaseCellBytes);
            break;
        case DatabaseCell::kBinary:
            stream.WriteUInt32(uint32_t(cell.binary.size()));
            stream.WriteBytes(cell.binary.data(), cell.binary.size());
            break;
    }
}

bool ReadCell(BitStream& stream, DatabaseCell& cell)
{
    // Clears whatever the caller's cell held, including columnName, which ReadRowCell has to allow
    // for.
    cell = DatabaseCell();
    bool set = false;
    if (!stream.ReadBit(set))
        return false;
    if (!set)
        return true;
    uint8_t type = 0;
    if (!stream.ReadUInt8(type))
        return false;
    cell.isEmpty = false;
    switch (type)
    {
        case DatabaseCell::kNumeric:
        {
            uint64_t bits;
            if (!stream.ReadUInt64(bits))
                return false;
            cell.type = DatabaseCell::kNumeric;
            std::memcpy(&cell.numeric, &bits, sizeof(bits));
            return true;
        }
        case DatabaseCell::kText:
            cell.type = DatabaseCell::kText;
            return stream.ReadString(cell.text, kMaxDatabaseCellBytes);
        case DatabaseCell::kBinary:
        {
            uint32_t size = 0;
            // Checked before the resize, so a short message cannot cause a large allocation. The
            // division rounds down: with 39 unread bits, a size of 4 passes and 5 is refused.
            if (!stream.ReadUInt32(size) || size > kMaxDatabaseCellBytes || size > stream.GetNumberOfUnreadBits() / 8)
                return false;
            cell.type = DatabaseCell::kBinary;
            cell.binary.resize(size);
            return stream.ReadBytes(cell.binary.data(), size);
        }
        default:
            // The length of an unknown type's payload cannot be known, so there is no way to skip
            // it and go on to the next cell.
            return false;
    }
}

void WriteRowCell(BitStream& stream, const DatabaseCell& cell)
{
    stream.WriteString(cell.columnName, 256);
    WriteCell(stream, cell);
}

bool ReadRowCell(BitStream& stream, DatabaseCell& cell)
{
    // Held apart until ReadCell is done, because ReadCell resets the whole cell and would wipe a
    // name stored in it earlier.
    std::string column;
    if (!stream.ReadString(column, 256) || !ReadCell(stream, cell))
        return false;
    cell.columnName = column;
    return true;
}

// Row lengths are not sent, so each row must yield exactly one cell per column. With three
// columns, a row of two cells gets an empty third one, and a row of four loses its last. A column
// without a type is sent as 0, which is kNumeric.
void SerializeTable(BitStream& stream, const DatabaseTable& table)
{
    stream.WriteUInt32(uint32_t(table.columnNames.size()));
    for (size_t i = 0; i < table.columnNames.size(); ++i)
    {
        stream.WriteString(table.columnNames[i], 256);
        stream.WriteUInt8(i < table.columnTypes.size() ? table.columnTypes[i] : 0);
    }
    stream.WriteUInt32(uint32_t(table.rows.size()));
    for (const auto& row : table.rows)
        for (size_t i = 0; i < table.columnNames.size(); ++i)
            WriteCell(stream, i < row.size() ? row[i] : DatabaseCell());
}

bool DeserializeTable(BitStream& stream, DatabaseTable& table)
{
    table = DatabaseTable();
    uint32_t columns = 0, rows = 0;
    if (!stream.ReadUInt32(columns) || columns > kMaxDatabaseColumns)
        return false;
    for (uint32_t i = 0; i < columns; ++i)
    {
        std::string name;
        uint8_t type = 0;
        if (!stream.ReadString(name, 256) || !stream.ReadUInt8(type))
            return false;
        table.columnNames.push_back(name);
        table.columnTypes.push_back(type);
    }
    // Every cell takes at least its set bit.
    if (!stream.ReadUInt32(rows) || rows > kMaxDatabaseRows || uint64_t(rows) * columns > stream.GetNumberOfUnreadBits())
        return false;
    // The limit above keeps this allocation in proportion to the message: with 3 columns and 100
    // unread bits, 33 rows (99 cells) pass and 34 (102) do not. With no columns the product is 0,
    // and kMaxDatabaseRows alone bounds the count.
    table.rows.resize(rows);
    for (auto& row : table.rows)
    {
        row.resize(columns);
        for (DatabaseCell& cell : row)
            if (!ReadCell(stream, cell))
                return false;
    }
    return true;
}

namespace
{
// The reader decides from the ID whether version bytes follow, so version must be non-null for
// update and query requests and null for removal. Otherwise each later field would be read from
// the wrong place.
void WriteHeader(BitStream& s, uint8_t id, const uint8_t* version, const std::string& table, const std::string& password)
{
    s.WriteUInt8(id);
    if (version)
        s.WriteBytes(version, kDatabaseVersionSize);
    s.WriteString(table, 256);
    s.WriteString(password, 256);
}
}

bool DatabaseClient::UpdateRow(Peer& peer, const uint8_t* version, const std::string& table, const std::string& password,
                               uint8_t updateMode, bool hasRowID, uint32_t rowID, const std::vector<DatabaseCell>& cells,
                               const SystemAddress& server, bool broadcast)
{
    BitStream s;
    WriteHeader(s, ID_DATABASE_UPDATE_ROW, version, table, password);
    s.WriteUInt8(updateMode);
    s.WriteBit(hasRowID);
    // Written even when hasRowID is false, so the fields after it keep their place; the reader
    // takes it unconditionally too.
    s.WriteUInt32(rowID);
    // The count is a single byte, and ReadDatabaseRequest refuses a request with more than
    // kMaxDatabaseColumns (64) cells.
    s.WriteUInt8(uint8_t(cells.size()));
    for (const DatabaseCell& cell : cells)
        WriteRowCell(s, cell);
    return peer.Send(s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, broadcast);
}

bool DatabaseClient::RemoveRow(Peer& peer, const std::string& table, const std::string& password, uint32_t rowID,
                               const SystemAddress& server, bool broadcast)
{
    BitStream s;
    WriteHeader(s, ID_DATABASE_REMOVE_ROW, nullptr, table, password);
    s.WriteUInt32(rowID);
    return peer.Send(s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, broadcast);
}

bool DatabaseClient::QueryTable(Peer& peer, const uint8_t* version, const std::string& table, const std::string& password,
                                const SystemAddress& server, bool broadcast)
{
    BitStream s;
    WriteHeader(s, ID_DATABASE_QUERY_REQUEST, version, table, password);
    return peer.Send(s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, broadcast);
}

// Parses and bounds the fields but does not compare the password or version with anything; that is
// left to the caller. The data must begin at the ID byte, and bytes left over after the last field
// are ignored.
bool ReadDatabaseRequest(const uint8_t* data, size_t length, DatabaseRequest& request)
{
    request = DatabaseRequest();
    BitStream s(data, length);
    if (!s.ReadUInt8(request.id))
        return false;
    bool versioned = request.id == ID_DATABASE_UPDATE_ROW || request.id == ID_DATABASE_QUERY_REQUEST;
    // Replies and other messages stop here, before any of their bytes are taken for a version or a
    // table name.
    if (!versioned && request.id != ID_DATABASE_REMOVE_ROW)
        return false;
    if (versioned && !s.ReadBytes(request.version, kDatabaseVersionSize))
        return false;
    if (!s.ReadString(request.table, 256) || !s.ReadString(request.password, 256))
        return false;
    // The layouts part after the password: a removal has only its row ID left, a query has
    // nothing, and an update continues below.
    if (request.id == ID_DATABASE_REMOVE_ROW)
        return s.ReadUInt32(request.rowID);
    if (request.id == ID_DATABASE_QUERY_REQUEST)
        return true;
    uint8_t count = 0;
    if (!s.ReadUInt8(request.updateMode) || !s.ReadBit(request.hasRowID) || !s.ReadUInt32(request.rowID) ||
        !s.ReadUInt8(count) || count > kMaxDatabaseColumns)
        return false;
    request.cells.resize(count);
    for (DatabaseCell& cell : request.cells)
        if (!ReadRowCell(s, cell))
            return false;
    return true;
}
}
