/*
 * Checks that the metadata tables of an assembly refer only to rows, heap entries and image bytes
 * that exist. Table descriptions drive it: the row counts and heap-size flags give each column's
 * width, the widths give each table's place, and from then on any cell can be read by table, row
 * and column. The checks run in a fixed order and the later ones index with values that earlier
 * ones have bounded, notably blob offsets in the signature check. The reader shares one layout
 * array and one byte map of the blob heap among its steps. Once all pass, the place of one table
 * can be handed back.
 */
#include "Runtime/Mono/MetadataTablesCheck.h"

#include <cstring>
#include <vector>

#include "Runtime/Mono/SignatureCheck.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// kNoColumn must stay 0: columns left out of a description are zero-initialised, and that zero
// ends the column list.
enum ColumnKind : uint8_t { kNoColumn, kFixed2, kFixed4, kString, kGuid, kBlob, kIndex, kList, kCoded };

struct Column
{
    ColumnKind kind;
    uint8_t target;   // the table of an index or list, the kind of a coded index
};

const int kTableCount = 45;
// Assembly and AssemblyRef use all nine, so they have no kNoColumn at the end and loops over
// columns must test this limit too.
const int kMaxColumns = 9;

struct TableSchema
{
    const char* name;
    Column columns[kMaxColumns];
};

// The values are the table numbers of the metadata format. They serve as bit numbers in the
// header's mask and as indexes into kTables and m_Layout.
enum Table : uint8_t
{
    kModule = 0x00, kTypeRef = 0x01, kTypeDef = 0x02, kFieldPtr = 0x03, kField = 0x04, kMethodPtr = 0x05,
    kMethodDef = 0x06, kParamPtr = 0x07, kParam = 0x08, kInterfaceImpl = 0x09, kMemberRef = 0x0A, kConstant = 0x0B,
    kCustomAttribute = 0x0C, kFieldMarshal = 0x0D, kDeclSecurity = 0x0E, kClassLayout = 0x0F, kFieldLayout = 0x10,
    kStandAloneSig = 0x11, kEventMap = 0x12, kEventPtr = 0x13, kEvent = 0x14, kPropertyMap = 0x15, kPropertyPtr = 0x16,
    kProperty = 0x17, kMethodSemantics = 0x18, kMethodImpl = 0x19, kModuleRef = 0x1A, kTypeSpec = 0x1B, kImplMap = 0x1C,
    kFieldRva = 0x1D, kAssembly = 0x20, kAssemblyRef = 0x23, kFile = 0x26, kExportedType = 0x27,
    kManifestResource = 0x28, kNestedClass = 0x29, kGenericParam = 0x2A, kMethodSpec = 0x2B,
    kGenericParamConstraint = 0x2C,
};

// The order is that of kCodedSchemas, which is indexed by these values; a new kind has to go into
// both at the same position.
enum CodedKind : uint8_t
{
    kTypeDefOrRef, kHasConstant, kHasCustomAttribute, kHasFieldMarshal, kHasDeclSecurity, kMemberRefParent,
    kHasSemantics, kMethodDefOrRef, kMemberForwarded, kImplementation, kCustomAttributeType, kResolutionScope,
    kTypeOrMethodDef, kCodedKindCount
};

// Marks a tag value without a table. It must never be used as an index: CodedWidth skips it and
// CheckCoded refuses it.
const int kUnused = -1;

// A coded index keeps the tag in its low tagBits and the row number above them. For kTypeDefOrRef
// the value 13 is binary 1101: tag 1, which is TypeRef, and row 3.
struct CodedSchema
{
    int tagBits;
    int tagCount;
    int tables[22];
};

const CodedSchema kCodedSchemas[kCodedKindCount] = {
    { 2, 3, { kTypeDef, kTypeRef, kTypeSpec } },
    { 2, 3, { kField, kParam, kProperty } },
    { 5, 22, { kMethodDef, kField, kTypeRef, kTypeDef, kParam, kInterfaceImpl, kMemberRef, kModule, kDeclSecurity,
               kProperty, kEvent, kStandAloneSig, kModuleRef, kTypeSpec, kAssembly, kAssemblyRef, kFile,
               kExportedType, kManifestResource, kGenericParam, kGenericParamConstraint, kMethodSpec } },
    { 1, 2, { kField, kParam } },
    { 2, 3, { kTypeDef, kMethodDef, kAssembly } },
    { 3, 5, { kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec } },
    { 1, 2, { kEvent, kProperty } },
    { 1, 2, { kMethodDef, kMemberRef } },
    { 1, 2, { kField, kMethodDef } },
    { 2, 3, { kFile, kAssemblyRef, kExportedType } },
    { 3, 5, { kUnused, kUnused, kMethodDef, kMemberRef, kUnused } },
    { 2, 4, { kModule, kModuleRef, kAssemblyRef, kTypeRef } },
    { 1, 2, { kTypeDef, kMethodDef } },
};

constexpr Column F2 = { kFixed2, 0 }, F4 = { kFixed4, 0 }, S = { kString, 0 }, G = { kGuid, 0 }, B = { kBlob, 0 };
// The target's meaning depends on the kind: a table number for Index and List, a CodedKind for
// Coded. Index and List have equal widths and differ in the range that CheckCell accepts.
constexpr Column Index(uint8_t table) { return { kIndex, table }; }
constexpr Column List(uint8_t table) { return { kList, table }; }
constexpr Column Coded(CodedKind kind) { return { kCoded, kind }; }

// Indexed by table number, with columns in their stored order, so even tables that nothing refers
// to need their entry. A wrong or missing column would change the row size and shift every table
// after it.
const TableSchema kTables[kTableCount] = {
    { "Module", { F2, S, G, G, G } },
    { "TypeRef", { Coded(kResolutionScope), S, S } },
    { "TypeDef", { F4, S, S, Coded(kTypeDefOrRef), List(kField), List(kMethodDef) } },
    { "FieldPtr", { Index(kField) } },
    { "Field", { F2, S, B } },
    { "MethodPtr", { Index(kMethodDef) } },
    { "MethodDef", { F4, F2, F2, S, B, List(kParam) } },
    { "ParamPtr", { Index(kParam) } },
    { "Param", { F2, F2, S } },
    { "InterfaceImpl", { Index(kTypeDef), Coded(kTypeDefOrRef) } },
    { "MemberRef", { Coded(kMemberRefParent), S, B } },
    { "Constant", { F2, Coded(kHasConstant), B } },
    { "CustomAttribute", { Coded(kHasCustomAttribute), Coded(kCustomAttributeType), B } },
    { "FieldMarshal", { Coded(kHasFieldMarshal), B } },
    { "DeclSecurity", { F2, Coded(kHasDeclSecurity), B } },
    { "ClassLayout", { F2, F4, Index(kTypeDef) } },
    { "FieldLayout", { F4, Index(kField) } },
    { "StandAloneSig", { B } },
    { "EventMap", { Index(kTypeDef), List(kEvent) } },
    { "EventPtr", { Index(kEvent) } },
    { "Event", { F2, S, Coded(kTypeDefOrRef) } },
    { "PropertyMap", { Index(kTypeDef), List(kProperty) } },
    { "PropertyPtr", { Index(kProperty) } },
    { "Property", { F2, S, B } },
    { "MethodSemantics", { F2, Index(kMethodDef), Coded(kHasSemantics) } },
    { "MethodImpl", { Index(kTypeDef), Coded(kMethodDefOrRef), Coded(kMethodDefOrRef) } },
    { "ModuleRef", { S } },
    { "TypeSpec", { B } },
    { "ImplMap", { F2, Coded(kMemberForwarded), S, Index(kModuleRef) } },
    { "FieldRVA", { F4, Index(kField) } },
    { "ENCLog", { F4, F4 } },
    { "ENCMap", { F4 } },
    { "Assembly", { F4, F2, F2, F2, F2, F4, B, S, S } },
    { "AssemblyProcessor", { F4 } },
    { "AssemblyOS", { F4, F4, F4 } },
    { "AssemblyRef", { F2, F2, F2, F2, F4, B, S, S, B } },
    { "AssemblyRefProcessor", { F4, Index(kAssemblyRef) } },
    { "AssemblyRefOS", { F4, F4, F4, Index(kAssemblyRef) } },
    { "File", { F4, S, B } },
    { "ExportedType", { F4, F4, S, S, Coded(kImplementation) } },
    { "ManifestResource", { F4, F4, S, Coded(kImplementation) } },
    { "NestedClass", { Index(kTypeDef), Index(kTypeDef) } },
    { "GenericParam", { F2, F2, Coded(kTypeOrMethodDef), S } },
    { "MethodSpec", { Coded(kMethodDefOrRef), B } },
    { "GenericParamConstraint", { Index(kGenericParam), Coded(kTypeDefOrRef) } },
};

// A token holds a row number of 24 bits.
const uint32_t kMaxRows = 0xFFFFFF;
// Each flag widens the offsets into one heap from two bytes to four, in all the tables that refer
// to it.
const uint8_t kWideStrings = 0x01, kWideGuids = 0x02, kWideBlobs = 0x04;
const uint8_t kKnownHeapSizeFlags = kWideStrings | kWideGuids | kWideBlobs;
const uint32_t kTablesHeaderSize = 24;
const uint8_t kBlobStart = 0x01;

bool Fail(std::string& problem, const std::string& text)
{
    problem = text;
    return false;
}

// Any width other than 2 reads four bytes. Both forms work at unaligned addresses, which packed
// rows often give.
uint32_t ReadWord(const uint8_t* at, int width)
{
    if (width == 2)
        return uint32_t(at[0]) | uint32_t(at[1]) << 8;
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// A blob's length prefix and its bytes inside the heap.
bool ReadBlobLength(const uint8_t* at, uint64_t available, uint32_t& length, uint32_t& prefix)
{
    return ReadCompressedNumber(at, available, length, prefix) && length <= available - prefix;
}

// Where one table lies and how its rows are cut. Nine columns of four bytes make at most 36, so a
// byte is enough for offsets and widths.
struct TableLayout
{
    uint32_t rows = 0;
    uint32_t rowSize = 0;
    const uint8_t* data = nullptr;
    uint8_t widths[kMaxColumns] = {};
    uint8_t offsets[kMaxColumns] = {};
    int columnCount = 0;
};

// One use checks one assembly: LayOut adds to the row sizes, so Check must not run twice on the
// same reader.
class TablesReader
{
public:
    TablesReader(const MetadataStreams& streams, const ImageAddresses& image, const ResourceDirectory& resources,
                 std::string& problem)
        : m_Streams(streams), m_Image(image), m_Resources(resources), m_Problem(problem)
    {
    }

    bool Check()
    {
        // The short circuit is part of the design: each step relies on what those to its left have
        // proved. LayOut needs the counts and flags from ReadHeader, and CheckSignatures follows
        // offsets that CheckRows accepted.
        return CheckHeaps() && ReadHeader() && LayOut() && CheckRowCounts() && CheckRows() && CheckSignatures() && CheckLists() && CheckSortedTables() &&
               CheckMethodBodies() && CheckFieldData() && CheckResources();
    }

    // Meaningful only after Check has succeeded. The row pointer leads into the table stream and
    // owns nothing; offsets of columns that the table lacks are 0.
    void Describe(int table, MetadataTablePlace& place) const
    {
        const TableLayout& layout = m_Layout[table];
        place.rows = layout.data;
        place.rowCount = layout.rows;
        place.rowSize = layout.rowSize;
        std::memcpy(place.columnOffsets, layout.offsets, sizeof(place.columnOffsets));
    }

private:
    bool CheckHeaps()
    {
        const MetadataStream& strings = m_Streams.strings;
        // With a zero as the heap's last byte, a string starting at any offset inside the heap
        // ends inside it, so a string cell needs no more than a comparison with the size.
        if (strings.size == 0 || strings.data[strings.size - 1] != 0)
            return Fail(m_Problem, "its string heap does not end with a terminated string");
        // No table column refers to the user string heap, so its starts are not kept.
        return WalkBlobs(m_Streams.userStrings, "user string", nullptr) && WalkBlobs(m_Streams.blob, "blob", &m_Blobs);
    }

    // A heap of blobs is their sequence, each after the one before: a row's offset that is no
    // blob's start reads a length and a signature from the middle of another.
    bool WalkBlobs(const MetadataStream& heap, const char* what, std::vector<uint8_t>* starts)
    {
        if (starts)
            starts->assign(heap.size, 0);
        // An empty blob followed by one of two bytes, both with one-byte prefixes, gives starts at
        // 0 and 1; a row that names offset 2 is then refused by CheckBlob.
        for (uint64_t at = 0; at < heap.size;)
        {
            uint32_t length = 0, prefix = 0;
            if (!ReadBlobLength(heap.data + at, heap.size - at, length, prefix))
                return Fail(m_Problem, Format("its %s at %llu runs past its heap", what, (unsigned long long)at));
            if (starts)
                (*starts)[at] = kBlobStart;
            at += prefix + length;
        }
        return true;
    }

    bool ReadHeader()
    {
        const MetadataStream& tables = m_Streams.tables;
        if (tables.size < kTablesHeaderSize)
            return Fail(m_Problem, "its metadata table header is cut");
        m_HeapSizes = tables.data[6];
        // An unknown flag could mean a layout that the widths below do not describe, so it ends
        // the check.
        if (m_HeapSizes & ~kKnownHeapSizeFlags)
            return Fail(m_Problem, Format("its metadata tables have heap-size flags 0x%02X of no known kind", m_HeapSizes));
        uint64_t valid;
        std::memcpy(&valid, tables.data + 8, 8);
        if (valid >> kTableCount)
            return Fail(m_Problem, "its metadata lists tables of no known kind");
        // Counts are stored only for tables whose bit is set, in table order. If only bits 0 and 2
        // are set, Module's count is at 24, TypeDef's at 28, and the rows start at 32. Absent
        // tables keep a count of 0.
        uint64_t at = kTablesHeaderSize;
        for (int t = 0; t < kTableCount; t++)
        {
            if (!(valid >> t & 1))
                continue;
            if (at + 4 > tables.size)
                return Fail(m_Problem, "its metadata table row counts are cut");
            std::memcpy(&m_Layout[t].rows, tables.data + at, 4);
            at += 4;
            if (m_Layout[t].rows > kMaxRows)
                return Fail(m_Problem, Format("its %s table has %u rows", kTables[t].name, m_Layout[t].rows));
        }
        m_RowsEnd = at;
        return true;
    }

    // 65535 rows still fit two bytes and 65536 need four. The answer depends on the target's row
    // count, so all counts must be read before any table is laid out.
    int IndexWidth(uint8_t table) const { return m_Layout[table].rows < 0x10000 ? 2 : 4; }

    // The tag takes bits from the row number, and the largest table it can name decides for the
    // whole kind. With five tag bits, 2047 rows leave the index at two bytes and 2048 make it
    // four.
    int CodedWidth(uint8_t kind) const
    {
        const CodedSchema& coded = kCodedSchemas[kind];
        uint32_t most = 0;
        for (int i = 0; i < coded.tagCount; i++)
            if (coded.tables[i] != kUnused && m_Layout[coded.tables[i]].rows > most)
                most = m_Layout[coded.tables[i]].rows;
        return most < (1u << (16 - coded.tagBits)) ? 2 : 4;
    }

    int Width(const Column& column) const
    {
        switch (column.kind)
        {
            case kFixed2: return 2;
            case kFixed4: return 4;
            case kString: return m_HeapSizes & kWideStrings ? 4 : 2;
            case kGuid: return m_HeapSizes & kWideGuids ? 4 : 2;
            case kBlob: return m_HeapSizes & kWideBlobs ? 4 : 2;
            case kIndex:
            case kList: return IndexWidth(column.target);
            case kCoded: return CodedWidth(column.target);
            case kNoColumn: break;
        }
        return 0;
    }

    bool LayOut()
    {
        uint64_t at = m_RowsEnd;
        for (int t = 0; t < kTableCount; t++)
        {
            TableLayout& layout = m_Layout[t];
            for (int c = 0; c < kMaxColumns && kTables[t].columns[c].kind != kNoColumn; c++)
            {
                // The size so far is the offset of the next column. With small heaps Field has
                // columns at 0, 2 and 4 and rows of 6 bytes; wide string offsets make that 0, 2
                // and 6 with rows of 8.
                layout.offsets[c] = uint8_t(layout.rowSize);
                layout.widths[c] = uint8_t(Width(kTables[t].columns[c]));
                layout.rowSize += layout.widths[c];
                layout.columnCount = c + 1;
            }
            // `at` never exceeds the stream's size, from ReadHeader on and after each table that
            // passes, so the subtraction in the next test cannot wrap. Tables follow one another
            // without gaps.
            uint64_t bytes = uint64_t(layout.rows) * layout.rowSize;
            if (bytes > m_Streams.tables.size - at)
                return Fail(m_Problem, Format("its %s table runs past its stream", kTables[t].name));
            layout.data = m_Streams.tables.data + at;
            at += bytes;
        }
        return true;
    }

    // Rows the runtime reads without looking first, and layouts it is not given by a build.
    bool CheckRowCounts()
    {
        if (m_Layout[kModule].rows != 1 || m_Layout[kAssembly].rows != 1)
            return Fail(m_Problem, "its metadata does not describe one module of one assembly");
        // List columns are checked directly against Field, MethodDef, Param, Event and Property. A
        // pointer table would put a level of indirection in between, and those checks would then
        // describe the wrong rows.
        for (uint8_t pointers : { kFieldPtr, kMethodPtr, kParamPtr, kEventPtr, kPropertyPtr })
            if (m_Layout[pointers].rows != 0)
                return Fail(m_Problem, Format("its metadata has an edit-time %s table", kTables[pointers].name));
        return true;
    }

    // The row counts from 0 here, while row numbers stored in cells and shown in messages count
    // from 1. There is no range check: callers stay below the table's row count.
    uint32_t Cell(int table, uint32_t row, int column) const
    {
        const TableLayout& layout = m_Layout[table];
        return ReadWord(layout.data + uint64_t(row) * layout.rowSize + layout.offsets[column], layout.widths[column]);
    }

    // CheckCell leaves only the end of the sentence in m_Problem, and the full message is built
    // around it before the string is replaced, as in "row 3 of its Field table has a string offset
    // 900 past its heap".
    bool CheckRows()
    {
        for (int t = 0; t < kTableCount; t++)
            for (uint32_t row = 0; row < m_Layout[t].rows; row++)
                for (int c = 0; c < m_Layout[t].columnCount; c++)
                    if (!CheckCell(kTables[t].columns[c], Cell(t, row, c)))
                        return Fail(m_Problem, Format("row %u of its %s table has %s", row + 1, kTables[t].name,
                                                      m_Problem.c_str()));
        return true;
    }

    // On failure m_Problem says what the cell holds.
    bool CheckCell(const Column& column, uint32_t value)
    {
        switch (column.kind)
        {
            case kString:
                return value < m_Streams.strings.size || Fail(m_Problem, Format("a string offset %u past its heap", value));
            case kGuid:
                // GUIDs are numbered from 1 and take 16 bytes each, with 0 for none: a heap of 32
                // bytes accepts 0, 1 and 2.
                return value <= m_Streams.guid.size / 16 || Fail(m_Problem, Format("a GUID number %u past its heap", value));
            case kBlob: return CheckBlob(value);
            case kIndex:
                // Row 0 means no row and passes in every index column.
                return value <= m_Layout[column.target].rows ||
                       Fail(m_Problem, Format("row %u of the %s table, which has %u", value, kTables[column.target].name,
                                              m_Layout[column.target].rows));
            case kList:
                // One past the last row is how an empty list at the end of the table is written:
                // with 5 rows, 6 passes and 7 does not. Unlike an index, a list start may not be
                // 0.
                return (value >= 1 && value <= m_Layout[column.target].rows + 1) ||
                       Fail(m_Problem, Format("a list from row %u of the %s table, which has %u", value,
                                              kTables[column.target].name, m_Layout[column.target].rows));
            case kCoded: return CheckCoded(kCodedSchemas[column.target], value);
            // Plain numbers have no range here. Those that are addresses or resource offsets are
            // checked later, by the steps that follow them.
            default: return true;
        }
    }

    bool CheckSignatures()
    {
        // The blob columns that hold signatures, with the grammar each is read by. Blob columns
        // not listed are only checked for a proper blob start.
        static const struct { int table, column; SignatureKind kind; } kSignatureColumns[] = {
            { kField, 2, SignatureKind::kField }, { kMethodDef, 4, SignatureKind::kMethodDef },
            { kMemberRef, 2, SignatureKind::kMemberRef }, { kStandAloneSig, 0, SignatureKind::kLocals },
            { kProperty, 2, SignatureKind::kProperty }, { kTypeSpec, 0, SignatureKind::kTypeSpec },
            { kMethodSpec, 1, SignatureKind::kMethodSpec },
        };
        // Upper limits for the type references inside signatures, which CheckRows cannot see
        // because they are packed in the blob.
        SignatureTargets targets;
        targets.typeDefs = m_Layout[kTypeDef].rows;
        targets.typeRefs = m_Layout[kTypeRef].rows;
        targets.typeSpecs = m_Layout[kTypeSpec].rows;
        for (const auto& column : kSignatureColumns)
            for (uint32_t row = 0; row < m_Layout[column.table].rows; row++)
            {
                // CheckRows has shown that this is the start of a blob, so it can index m_Blobs
                // and the length read below needs no test.
                const uint32_t offset = Cell(column.table, row, column.column);
                // Rows share signatures: each is read once per kind.
                const uint8_t passed = uint8_t(2u << int(column.kind));
                if (m_Blobs[offset] & passed)
                    continue;
                // Bit 0 stays with kBlobStart, and kinds 0 to 6 fill the rest of the byte. A kind
                // numbered 7 would give a mask of 0, and its shared signatures would be read again
                // for each row. Marking before the check does no harm, as a failure ends
                // everything.
                m_Blobs[offset] |= passed;
                uint32_t length = 0, prefix = 0;
                ReadBlobLength(m_Streams.blob.data + offset, m_Streams.blob.size - offset, length, prefix);
                if (!CheckSignature(m_Streams.blob.data + offset + prefix, length, column.kind, targets, m_Problem))
                    return Fail(m_Problem, Format("row %u of its %s table has a signature that %s", row + 1,
                                                  kTables[column.table].name, m_Problem.c_str()));
            }
        return true;
    }

    bool CheckBlob(uint32_t offset)
    {
        // An empty heap fails here even for offset 0, because an empty blob also needs its length
        // byte.
        const MetadataStream& blob = m_Streams.blob;
        uint32_t length = 0, prefix = 0;
        if (offset >= blob.size || !ReadBlobLength(blob.data + offset, blob.size - offset, length, prefix))
            return Fail(m_Problem, Format("a blob at %u that runs past its heap", offset));
        if (!(m_Blobs[offset] & kBlobStart))
            return Fail(m_Problem, Format("a blob at %u, inside another", offset));
        return true;
    }

    bool CheckCoded(const CodedSchema& coded, uint32_t value)
    {
        // The tag is tested before it is used as an index, since the bits can express more values
        // than there are tables: two bits allow a tag of 3 where only three tables are listed.
        uint32_t tag = value & ((1u << coded.tagBits) - 1), row = value >> coded.tagBits;
        if (tag >= uint32_t(coded.tagCount) || coded.tables[tag] == kUnused)
            return Fail(m_Problem, Format("a reference of tag %u, which names no table", tag));
        const uint32_t rows = m_Layout[coded.tables[tag]].rows;
        // Row 0 passes under any tag that names a table and stands for no reference.
        if (row > rows)
            return Fail(m_Problem, Format("row %u of the %s table, which has %u", row, kTables[coded.tables[tag]].name, rows));
        return true;
    }

    // A type's fields and methods, a method's parameters and a map's members run from its row's
    // list start to the next row's: the starts may not go back.
    bool CheckLists()
    {
        static const struct { int table, column; } kListColumns[] = {
            { kTypeDef, 4 }, { kTypeDef, 5 }, { kMethodDef, 5 }, { kEventMap, 1 }, { kPropertyMap, 1 },
        };
        // Equal starts are allowed and mean an empty list. Starts of 1, 4, 4 and 6 give the first
        // row items 1 to 3, the second none and the third 4 and 5.
        for (const auto& list : kListColumns)
            for (uint32_t row = 1; row < m_Layout[list.table].rows; row++)
                if (Cell(list.table, row, list.column) < Cell(list.table, row - 1, list.column))
                    return Fail(m_Problem, Format("row %u of its %s table starts a list before the row above",
                                                  row + 1, kTables[list.table].name));
        return true;
    }

    // The runtime finds the rows of an owner by binary search in these tables, and takes a method's
    // or type's generic parameters as the run of rows that follows: a row out of order leaves an
    // owner with another's parameters.
    bool CheckSortedTables()
    {
        // Each key is the column that names the owner. Cells are compared as stored, tag bits
        // included: under kHasConstant, Param row 3 is 13 and comes before Field row 4, which is
        // 16.
        static const struct { int table, key; } kSortedTables[] = {
            { kInterfaceImpl, 0 }, { kConstant, 1 }, { kCustomAttribute, 0 }, { kFieldMarshal, 0 }, { kDeclSecurity, 1 },
            { kClassLayout, 2 }, { kFieldLayout, 1 }, { kMethodSemantics, 2 }, { kMethodImpl, 0 }, { kImplMap, 1 },
            { kFieldRva, 1 }, { kNestedClass, 0 },
            { kGenericParam, 2 }, { kGenericParamConstraint, 0 },
        };
        // Equal keys pass, since one owner may have several rows.
        for (const auto& sorted : kSortedTables)
            for (uint32_t row = 1; row < m_Layout[sorted.table].rows; row++)
                if (Cell(sorted.table, row, sorted.key) < Cell(sorted.table, row - 1, sorted.key))
                    return Fail(m_Problem, Format("row %u of its %s table is out of order", row + 1, kTables[sorted.table].name));
        // Comes after the sort check because the numbering test compares only neighbouring rows,
        // which works when the rows of an owner are adjacent.
        return CheckGenericParameterNumbers();
    }

    // An owner's parameters are numbered 0, 1, 2 ... in their rows' order.
    bool CheckGenericParameterNumbers()
    {
        const int kNumber = 0, kOwner = 2;
        for (uint32_t row = 0; row < m_Layout[kGenericParam].rows; row++)
        {
            // A change of owner restarts the count. Owners A, A, B with numbers 0, 1, 0 pass; 0, 2
            // or a repeated 0 within one owner fails.
            bool first = row == 0 || Cell(kGenericParam, row, kOwner) != Cell(kGenericParam, row - 1, kOwner);
            uint32_t expected = first ? 0 : Cell(kGenericParam, row - 1, kNumber) + 1;
            if (Cell(kGenericParam, row, kNumber) != expected)
                return Fail(m_Problem, Format("row %u of its GenericParam table has parameter number %u, not %u", row + 1,
                                              Cell(kGenericParam, row, kNumber), expected));
        }
        return true;
    }

    bool CheckMethodBodies()
    {
        const uint32_t kCodeTypeMask = 0x3;
        for (uint32_t row = 0; row < m_Layout[kMethodDef].rows; row++)
        {
            uint32_t rva = Cell(kMethodDef, row, 0);
            const uint8_t* body = nullptr;
            uint64_t available = 0;
            // An address of 0 means that the method has no body in the file, as for an abstract
            // one.
            if (rva == 0)
                continue;
            if (!m_Image.BytesAt(rva, body, available))
                return Fail(m_Problem, Format("the body of its method %u lies outside its sections", row + 1));
            // Only bodies whose code type is 0, which is IL, have the header read below. For other
            // kinds it is enough that the address lies in a section.
            if ((Cell(kMethodDef, row, 1) & kCodeTypeMask) == 0 && !CheckMethodBody(body, available))
                return Fail(m_Problem, Format("the body of its method %u %s", row + 1, m_Problem.c_str()));
        }
        return true;
    }

    // A tiny or fat header, its code and the extra sections (exception clauses) after it.
    bool CheckMethodBody(const uint8_t* body, uint64_t available)
    {
        const uint8_t kTiny = 0x2, kFat = 0x3, kMoreSections = 0x8, kFatSection = 0x40, kMoreAfterSection = 0x80;
        // BytesAt gives at least one byte, so the first can be read at once. A tiny header is that
        // byte alone, with the code size in its upper six bits: 0x2A means 10 bytes of code, so 11
        // must be available.
        if ((body[0] & 0x3) == kTiny)
            return uint64_t(body[0] >> 2) + 1 <= available || Fail(m_Problem, "runs past its section");
        if ((body[0] & 0x3) != kFat)
            return Fail(m_Problem, "has a header of no known kind");
        if (available < 12)
            return Fail(m_Problem, "runs past its section");
        // The high half of the second byte counts the header in units of four bytes, so 3 means
        // 12. The code size is the word at offset 4.
        uint32_t headerSize = (body[1] >> 4) * 4u, codeSize = ReadWord(body + 4, 4);
        if (headerSize < 12)
            return Fail(m_Problem, "has a cut header");
        uint64_t at = uint64_t(headerSize) + codeSize;
        if (at > available)
            return Fail(m_Problem, "runs past its section");
        for (bool more = body[0] & kMoreSections; more;)
        {
            // Extra sections start at multiples of four counted from the start of the body: a
            // 12-byte header with 13 bytes of code ends at 25, and the section begins at 28.
            at = (at + 3) & ~uint64_t(3);
            if (at + 4 > available)
                return Fail(m_Problem, "has exception clauses past its section");
            uint8_t kind = body[at];
            // A fat section keeps a 24-bit size above the kind byte, a small one a single byte
            // after it. The word 0x1C41 is kind 0x41 with 28 bytes.
            uint32_t size = kind & kFatSection ? ReadWord(body + at, 4) >> 8 : body[at + 1];
            // The size includes the section's own 4-byte header. Refusing less than 4 also makes
            // sure that the loop moves forward and ends.
            if (size < 4 || at + size > available)
                return Fail(m_Problem, "has exception clauses past its section");
            at += size;
            more = kind & kMoreAfterSection;
        }
        return true;
    }

    // Every row must give an address whose first byte lies in a section's bytes in the file; here
    // address 0 is no exception, unlike for method bodies.
    bool CheckFieldData()
    {
        for (uint32_t row = 0; row < m_Layout[kFieldRva].rows; row++)
        {
            const uint8_t* data = nullptr;
            uint64_t available = 0;
            if (!m_Image.BytesAt(Cell(kFieldRva, row, 0), data, available))
                return Fail(m_Problem, Format("the data of its field row %u lie outside its sections", row + 1));
        }
        return true;
    }

    // Each resource of the file: a 4-byte length and its bytes, inside the resources directory.
    bool CheckResources()
    {
        const uint8_t* resources = nullptr;
        uint64_t available = 0;
        // With a size of 0 the lookup is skipped and `resources` stays null. It is not read then,
        // because the offset test below fails for any resource kept in this file.
        if (m_Resources.size != 0 &&
            (!m_Image.BytesAt(m_Resources.rva, resources, available) || available < m_Resources.size))
            return Fail(m_Problem, "its resources lie outside its sections");
        for (uint32_t row = 0; row < m_Layout[kManifestResource].rows; row++)
        {
            if (Cell(kManifestResource, row, 3) != 0)
                continue;   // kept in another file
            uint64_t offset = Cell(kManifestResource, row, 0);
            // The first test has to come first: it makes the length word readable and keeps the
            // subtraction from wrapping. In a directory of 100 bytes, a resource at 40 may be up
            // to 56 bytes long.
            if (offset + 4 > m_Resources.size ||
                ReadWord(resources + offset, 4) > m_Resources.size - offset - 4)
                return Fail(m_Problem, Format("its resource %u lies outside its resources", row + 1));
        }
        return true;
    }

    // References to the caller's objects, which must outlive the reader; the layouts also point
    // into the table stream's bytes.
    const MetadataStreams& m_Streams;
    const ImageAddresses& m_Image;
    const ResourceDirectory& m_Resources;
    std::string& m_Problem;
    uint8_t m_HeapSizes = 0;
    // The offset in the table stream just after the row counts, where the first table's rows
    // begin; ReadHeader sets it for LayOut.
    uint64_t m_RowsEnd = 0;
    TableLayout m_Layout[kTableCount];
    // Per byte of the blob heap: kBlobStart, and a bit per kind of signature it passed as.
    std::vector<uint8_t> m_Blobs;
};
}

bool CheckMetadataTables(const MetadataStreams& streams, const ImageAddresses& image, const ResourceDirectory& resources,
                         std::string& problem, int table, MetadataTablePlace* place)
{
    TablesReader reader(streams, image, resources, problem);
    if (!reader.Check())
        return false;
    // The place is written only when all checks have passed. A table number outside 0 to 44 leaves
    // it untouched and the result is still true, which is how a plain check with -1 runs.
    if (place && table >= 0 && table < kTableCount)
        reader.Describe(table, *place);
    return true;
}
