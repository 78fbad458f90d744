/*
 * Walks an assembly or an ELF shared object in memory and stops at the first offset or size that
 * leads outside the buffer, putting the reason in the problem string. For an assembly the path is
 * PE headers, section table, CLI header, metadata root and stream headers, and the streams found
 * go on to CheckMetadataTables. The order matters: ReadHeaders finds the section table,
 * ReadSections fills the sections from it, and address lookups work only after both. The reader
 * passes itself to the table check, which turns relative virtual addresses into bytes through it.
 * Shared objects take a separate, flat path over their header tables.
 */
#include "Runtime/Mono/ManagedFileCheck.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/Word.h"

namespace
{
// Little-endian reads that fail instead of reading past the end.
class Bytes
{
public:
    // Keeps the pointer and not a copy, so the buffer has to outlive this object and the stream
    // pointers taken from it.
    Bytes(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}

    // Subtracts only after offset is known to be within the size, so no sum can wrap. With 100
    // bytes, offset 96 and length 8 fail because 8 > 4, while offset 100 and length 0 pass.
    bool Holds(uint64_t offset, uint64_t length) const { return offset <= m_Size && length <= m_Size - offset; }
    size_t Size() const { return m_Size; }

    template<class T>
    bool Read(uint64_t offset, T& value) const
    {
        if (!Holds(offset, sizeof(T)))
            return false;
        // A copy and not a cast, since offsets taken from a file need not be aligned for T.
        std::memcpy(&value, m_Data + offset, sizeof(T));
        return true;
    }

    // Does no check of its own: callers have proved the range with Holds, Map or the section table
    // first.
    const uint8_t* At(uint64_t offset) const { return m_Data + offset; }

    // A zero-terminated name of at most `limit` bytes starting at offset.
    bool ReadName(uint64_t offset, size_t limit, std::string& name) const
    {
        // The limit counts the terminator, so limit 32 accepts names of up to 31 characters. A
        // name still open at the limit or at the end of the data fails and leaves `name`
        // unchanged.
        for (size_t i = 0; i < limit && Holds(offset + i, 1); i++)
        {
            if (m_Data[offset + i] == 0)
            {
                name.assign(reinterpret_cast<const char*>(m_Data + offset), i);
                return true;
            }
        }
        return false;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

struct Section
{
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

const uint32_t kPEMagic = 0x00004550;        // "PE\0\0"
const uint32_t kMetadataMagic = 0x424A5342;  // "BSJB"
const int kCliHeaderDirectory = 14;
const uint32_t kCliHeaderSize = 72;

// Returns false so that a check can record its reason and give up in one return statement; the
// text replaces whatever the string held.
bool Fail(std::string& problem, const std::string& text)
{
    problem = text;
    return false;
}

// Does one pass over one file. It is also the address lookup for the table check, which calls
// BytesAt while Check is still running, by then with all sections loaded.
class AssemblyReader : public ImageAddresses
{
public:
    AssemblyReader(const Bytes& bytes, std::string& problem, int table = -1, MetadataTablePlace* place = nullptr)
        : m_Bytes(bytes), m_Problem(problem), m_Table(table), m_Place(place)
    {
    }

    bool Check()
    {
        uint32_t cliRva = 0, cliSize = 0;
        if (!ReadHeaders(cliRva, cliSize) || !ReadSections())
            return false;
        // A declared size of 16 to 72 makes Map demand 72 bytes, and a larger one demands that
        // size. The unchecked reads below end at byte 32 of the header and so rely on this
        // mapping.
        uint64_t cli = 0;
        // The runtime reads the whole header, whatever size it gives itself.
        if (cliSize < 16 || !Map(cliRva, cliSize > kCliHeaderSize ? cliSize : kCliHeaderSize, cli))
            return Fail(m_Problem, "its CLI header lies outside the file");
        uint32_t metadataRva = 0, metadataSize = 0;
        m_Bytes.Read(cli + 8, metadataRva);
        m_Bytes.Read(cli + 12, metadataSize);
        m_Bytes.Read(cli + 24, m_Resources.rva);
        m_Bytes.Read(cli + 28, m_Resources.size);
        uint64_t metadata = 0;
        if (!Map(metadataRva, metadataSize, metadata))
            return Fail(m_Problem, "its metadata lies outside the file");
        return CheckMetadata(metadata, metadataSize);
    }

    bool BytesAt(uint32_t rva, const uint8_t*& bytes, uint64_t& available) const override
    {
        for (int i = 0; i < m_SectionCount; i++)
        {
            const Section& s = m_Sections[i];
            // The second test compares the distance into the section with its raw size, so a match
            // leaves at least one byte available. Addresses in the part of a section that has no
            // bytes in the file find nothing.
            if (rva < s.virtualAddress || uint64_t(rva) - s.virtualAddress >= s.rawSize)
                continue;
            uint64_t within = uint64_t(rva) - s.virtualAddress;
            bytes = m_Bytes.At(s.rawOffset + within);
            available = s.rawSize - within;
            return true;
        }
        return false;
    }

private:
    bool ReadHeaders(uint32_t& cliRva, uint32_t& cliSize)
    {
        uint16_t dosMagic = 0;
        uint32_t peOffset = 0, peMagic = 0;
        if (!m_Bytes.Read(0, dosMagic) || dosMagic != 0x5A4D || !m_Bytes.Read(0x3C, peOffset) ||
            !m_Bytes.Read(peOffset, peMagic) || peMagic != kPEMagic)
            return Fail(m_Problem, "it is not a PE file");
        uint64_t coff = uint64_t(peOffset) + 4;
        uint16_t optionalSize = 0;
        uint16_t optionalMagic = 0;
        // COFF fields by their offset: section count at 2, optional header size at 16. The header
        // is 20 bytes, so the optional header's magic follows directly.
        if (!m_Bytes.Read(coff + 2, m_SectionCount) || !m_Bytes.Read(coff + 16, optionalSize) ||
            !m_Bytes.Read(coff + 20, optionalMagic))
            return Fail(m_Problem, "its PE header is cut");
        uint64_t optional = coff + 20;
        bool plus = optionalMagic == 0x20B;
        if (!plus && optionalMagic != 0x10B)
            return Fail(m_Problem, "its optional header is of no known kind");
        // The 64-bit form of the optional header has wider fields before the directories, which
        // moves the directory count and the directories by 16 bytes.
        uint64_t countAt = optional + (plus ? 108 : 92);
        uint64_t directories = optional + (plus ? 112 : 96);
        uint32_t directoryCount = 0;
        // Directories are 8 bytes each, an address and a size. In the 32-bit form entry 14 begins
        // at 96 + 112 = 208, so the optional header must declare at least 216 bytes as well as
        // more than 14 directories.
        uint64_t cliAt = directories + kCliHeaderDirectory * 8;
        if (!m_Bytes.Read(countAt, directoryCount) || directoryCount <= kCliHeaderDirectory ||
            cliAt + 8 > optional + optionalSize || !m_Bytes.Read(cliAt, cliRva) || !m_Bytes.Read(cliAt + 4, cliSize))
            return Fail(m_Problem, "it has no CLI header");
        // Uses the declared size of the optional header, as sections follow it wherever it ends.
        m_SectionTable = optional + optionalSize;
        return true;
    }

    bool ReadSections()
    {
        // The upper limit is the length of m_Sections; the copy loop below depends on it.
        if (m_SectionCount == 0 || m_SectionCount > kMaxSections)
            return Fail(m_Problem, Format("it has %d sections", m_SectionCount));
        if (!m_Bytes.Holds(m_SectionTable, uint64_t(m_SectionCount) * 40))
            return Fail(m_Problem, "its section table is cut");
        for (uint16_t i = 0; i < m_SectionCount; i++)
        {
            // These reads need no test of their own: the whole table of 40-byte entries was found
            // inside the file above.
            uint64_t at = m_SectionTable + uint64_t(i) * 40;
            Section s;
            m_Bytes.Read(at + 12, s.virtualAddress);
            m_Bytes.Read(at + 16, s.rawSize);
            m_Bytes.Read(at + 20, s.rawOffset);
            if (!m_Bytes.Holds(s.rawOffset, s.rawSize))
                return Fail(m_Problem, Format("its section %d ends at byte %llu, past the file's %llu bytes", i + 1,
                                              (unsigned long long)s.rawOffset + s.rawSize, (unsigned long long)m_Bytes.Size()));
            m_Sections[i] = s;
        }
        return true;
    }

    // The file offset of `length` bytes at the relative virtual address, all inside one section.
    bool Map(uint32_t rva, uint32_t length, uint64_t& offset) const
    {
        // Passes over a section that holds the start but not the whole span, so a later
        // overlapping section may still match. The sum is done in 64 bits and cannot wrap for a
        // large length.
        for (int i = 0; i < m_SectionCount; i++)
        {
            const Section& s = m_Sections[i];
            if (rva < s.virtualAddress)
                continue;
            uint64_t within = uint64_t(rva) - s.virtualAddress;
            if (within + length > s.rawSize)
                continue;
            offset = s.rawOffset + within;
            return true;
        }
        return false;
    }

    bool CheckMetadata(uint64_t root, uint32_t size)
    {
        // Has no data and is used only for Holds: offsets in the metadata are relative to its root
        // and must stay within its own size, which is tighter than staying within the file.
        Bytes metadata(nullptr, size);
        uint32_t magic = 0, versionLength = 0;
        uint16_t streamCount = 0;
        if (size < 16 || !m_Bytes.Read(root, magic) || magic != kMetadataMagic)
            return Fail(m_Problem, "its metadata has no signature");
        m_Bytes.Read(root + 12, versionLength);
        // The version string follows the 16 fixed bytes. With a version length of 12 the flags lie
        // at 28, the stream count at 30 and the first stream header at 32.
        uint64_t at = 16 + uint64_t(versionLength);
        if (!metadata.Holds(at, 4) || !m_Bytes.Read(root + at + 2, streamCount))
            return Fail(m_Problem, "its metadata header is cut");
        at += 4;
        MetadataStreams streams;
        for (uint16_t i = 0; i < streamCount; i++)
        {
            uint32_t offset = 0, length = 0;
            std::string name;
            if (!metadata.Holds(at, 8) || !m_Bytes.Read(root + at, offset) || !m_Bytes.Read(root + at + 4, length) ||
                !m_Bytes.ReadName(root + at + 8, 32, name) || !metadata.Holds(at + 8, name.size() + 1))
                return Fail(m_Problem, "its metadata stream headers are cut");
            if (!metadata.Holds(offset, length))
                return Fail(m_Problem, "its metadata stream " + name + " lies outside the metadata");
            // Null for a name that is not known. Such a stream has had its bounds checked and is
            // otherwise skipped.
            MetadataStream* stream = StreamNamed(streams, name);
            // The runtime would take one of two streams of a kind, and only one is checked.
            if (stream && stream->present)
                return Fail(m_Problem, "its metadata has two " + name + " streams");
            if (stream)
                *stream = { m_Bytes.At(root + offset), length, true };
            // The name with its terminator is padded to a multiple of four: "#~" takes 4 bytes and
            // the header 12, "#Strings" takes 12 and the header 20.
            at += 8 + ((name.size() + 4) & ~size_t(3));
        }
        if (!streams.tables.present || !streams.strings.present)
            return Fail(m_Problem, "its metadata lacks the table or string stream");
        return CheckMetadataTables(streams, *this, m_Resources, m_Problem, m_Table, m_Place);
    }

    static MetadataStream* StreamNamed(MetadataStreams& streams, const std::string& name)
    {
        // Both names give the same slot, so a file with one of each is refused as having two table
        // streams.
        if (name == "#~" || name == "#-")
            return &streams.tables;
        if (name == "#Strings")
            return &streams.strings;
        if (name == "#US")
            return &streams.userStrings;
        if (name == "#Blob")
            return &streams.blob;
        if (name == "#GUID")
            return &streams.guid;
        return nullptr;
    }

    static const int kMaxSections = 96;
    // Held by reference, as is the problem string: both must outlive the reader.
    const Bytes& m_Bytes;
    std::string& m_Problem;
    uint16_t m_SectionCount = 0;
    uint64_t m_SectionTable = 0;
    Section m_Sections[kMaxSections];
    ResourceDirectory m_Resources;
    int m_Table;
    MetadataTablePlace* m_Place;
};

const uint32_t kProgramHeaderSize = 56;
const uint32_t kSectionHeaderSize = 64;
const uint32_t kNoBits = 8;

bool CheckTable(const Bytes& bytes, uint64_t offset, uint16_t count, uint16_t entrySize, uint32_t minimum,
                const char* what, std::string& problem)
{
    // A table without entries passes whatever its offset says, which lets a file without section
    // headers through.
    if (count == 0)
        return true;
    if (entrySize < minimum || !bytes.Holds(offset, uint64_t(count) * entrySize))
        return Fail(problem, Format("its %s headers lie outside the file", what));
    return true;
}
}

bool CheckAssemblyBytes(const void* data, size_t size, std::string& problem)
{
    Bytes bytes(data, size);
    AssemblyReader reader(bytes, problem);
    return reader.Check();
}

// Runs the complete check again and drops its reason. The place is filled only after everything
// has passed, and its row pointer leads into `data`, which must stay alive while the place is in
// use.
bool FindMetadataTable(const void* data, size_t size, int table, MetadataTablePlace& place)
{
    Bytes bytes(data, size);
    std::string problem;
    AssemblyReader reader(bytes, problem, table, &place);
    return reader.Check();
}

bool CheckSharedObjectBytes(const void* data, size_t size, std::string& problem)
{
    Bytes bytes(data, size);
    static const uint8_t kIdent[] = { 0x7F, 'E', 'L', 'F', 2, 1 };   // 64-bit, little-endian
    uint8_t ident[sizeof(kIdent)] = {};
    if (!bytes.Read(0, ident) || std::memcmp(ident, kIdent, sizeof(kIdent)) != 0)
        return Fail(problem, "it is not a 64-bit ELF file");
    uint64_t programOffset = 0, sectionOffset = 0;
    uint16_t programSize = 0, programCount = 0, sectionSize = 0, sectionCount = 0;
    if (!bytes.Read(32, programOffset) || !bytes.Read(40, sectionOffset) || !bytes.Read(54, programSize) ||
        !bytes.Read(56, programCount) || !bytes.Read(58, sectionSize) || !bytes.Read(60, sectionCount))
        return Fail(problem, "its ELF header is cut");
    if (programCount == 0)
        return Fail(problem, "it has no program headers");
    if (!CheckTable(bytes, programOffset, programCount, programSize, kProgramHeaderSize, "program", problem) ||
        !CheckTable(bytes, sectionOffset, sectionCount, sectionSize, kSectionHeaderSize, "section", problem))
        return false;
    // CheckTable has shown that each entry is at least 56 bytes and inside the file, so the fields
    // are read without a test. Offset 32 is the segment's size in the file, not its size in
    // memory.
    for (uint16_t i = 0; i < programCount; i++)
    {
        uint64_t at = programOffset + uint64_t(i) * programSize, offset = 0, length = 0;
        bytes.Read(at + 8, offset);
        bytes.Read(at + 32, length);
        if (!bytes.Holds(offset, length))
            return Fail(problem, Format("its segment %d ends past the file's %llu bytes", i + 1, (unsigned long long)size));
    }
    for (uint16_t i = 0; i < sectionCount; i++)
    {
        uint64_t at = sectionOffset + uint64_t(i) * sectionSize, offset = 0, length = 0;
        uint32_t type = 0;
        bytes.Read(at + 4, type);
        bytes.Read(at + 24, offset);
        bytes.Read(at + 32, length);
        // A section of this type takes no bytes in the file, so its size may reach past the end
        // without harm to the check.
        if (type != kNoBits && !bytes.Holds(offset, length))
            return Fail(problem, Format("its section %d ends past the file's %llu bytes", i + 1, (unsigned long long)size));
    }
    return true;
}
