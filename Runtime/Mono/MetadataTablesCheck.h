#pragma once
// Checks of an assembly's metadata tables before the managed runtime reads them: the runtime
// trusts every index in a row (it asserts or reads past a heap's end on one that is out of
// range), so every row's indices and heap offsets, and the method bodies the rows point at,
// must lie inside what they index.

#include <cstddef>
#include <cstdint>
#include <string>

struct MetadataStream
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool present = false;
};

struct MetadataStreams
{
    MetadataStream tables, strings, userStrings, blob, guid;
};

// The image's bytes as the runtime maps them: relative virtual addresses inside sections.
class ImageAddresses
{
public:
    virtual ~ImageAddresses() = default;
    // The bytes from `rva` to the end of the section holding it; false when no section does.
    virtual bool BytesAt(uint32_t rva, const uint8_t*& bytes, uint64_t& available) const = 0;
};

// The CLI header's resources directory; size 0 when the image has none.
struct ResourceDirectory
{
    uint32_t rva = 0, size = 0;
};

// Where one table's rows lie (tests build damaged copies of real assemblies with it).
struct MetadataTablePlace
{
    const uint8_t* rows = nullptr;
    uint32_t rowCount = 0, rowSize = 0;
    uint8_t columnOffsets[9] = {};
};

// `table`: the table number whose place is filled in when the tables pass, or -1.
bool CheckMetadataTables(const MetadataStreams& streams, const ImageAddresses& image, const ResourceDirectory& resources,
                         std::string& problem, int table = -1, MetadataTablePlace* place = nullptr);
