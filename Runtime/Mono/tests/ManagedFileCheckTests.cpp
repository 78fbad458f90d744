// The assembly check on real assemblies of the build and of the installed profile, and on
// copies of one with rows damaged the way a flipped bit leaves them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "Runtime/Mono/ManagedFileCheck.h"

namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened comes back as an empty string rather than as an error.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes that end where an unreadable page begins: a read past their end faults at once.
class GuardedBytes
{
public:
    // Rounds the wanted size up to whole pages and adds one page that is then made unreadable.
    // With pages of 4096 bytes and 5000 wanted, 12288 bytes are mapped and m_End lies 8192 bytes
    // in, where the unreadable page starts.
    explicit GuardedBytes(size_t most)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_Length = (most + page - 1) / page * page + page;
        m_Base = static_cast<char*>(mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Base + m_Length - page, page, PROT_NONE);
        m_End = m_Base + m_Length - page;
    }
    ~GuardedBytes() { munmap(m_Base, m_Length); }

    // The bytes are pushed up against the unreadable page, so their start moves with their size.
    // They may not be more than the constructor was told, or the copy would begin before the
    // mapping. Each call writes over what the one before placed, and empty bytes give m_End
    // itself, where even a read of one byte faults.
    const char* Place(const std::string& bytes)
    {
        std::memcpy(m_End - bytes.size(), bytes.data(), bytes.size());
        return m_End - bytes.size();
    }

private:
    char* m_Base;
    char* m_End;
    size_t m_Length;
};

fs::path Managed() { return fs::path(ORVEX_TEST_BUNDLE) / "Data" / "Managed"; }

TEST(AssemblyCheck, EveryAssemblyOfTheBuildAndOfTheInstalledProfilePasses)
{
    int checked = 0;
    // The iterator does not go down into subfolders, so Facades is listed beside its parent.
    for (const fs::path& folder : { Managed(), fs::path(ORVEX_MONO_PROFILE_DIR), fs::path(ORVEX_MONO_PROFILE_DIR) / "Facades" })
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (entry.path().extension() != ".dll" || !entry.is_regular_file())
                continue;
            const std::string bytes = FileBytes(entry.path());
            std::string problem;
            EXPECT_TRUE(CheckAssemblyBytes(bytes.data(), bytes.size(), problem)) << entry.path() << ": " << problem;
            ++checked;
        }
    EXPECT_GT(checked, 50) << "the profile's folders were found";
}

enum TableNumber { kTypeRef = 0x01, kTypeDef = 0x02, kField = 0x04, kMethodDef = 0x06, kCustomAttribute = 0x0C, kGenericParam = 0x2A };

// A window on one row of a table inside a mutable copy of the file. It holds references, so the
// bytes and the place must outlive it.
struct Row
{
    std::string& bytes;
    size_t at;                          // the file offset of the first row changed
    const MetadataTablePlace& place;

    size_t Column(int column) const { return at + place.columnOffsets[column]; }
    // A column ends where the next one starts, and the last ends with the row. Offset 0 after a
    // column means that none follows: offsets 0, 2, 4 and then zeros in a row of 6 bytes give
    // column 2 a width of 6 - 4 = 2.
    size_t Width(int column) const
    {
        const size_t end = column + 1 < 9 && place.columnOffsets[column + 1] ? place.columnOffsets[column + 1] : place.rowSize;
        return end - place.columnOffsets[column];
    }
    // Columns may be narrower than 4 bytes, so the value starts at zero and its low bytes are
    // filled in.
    uint32_t Get(int column, size_t rowsDown = 0) const
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + Column(column) + rowsDown * place.rowSize, Width(column));
        return value;
    }
    // Writes just the low bytes that fit the column: 0xFFFFFFFF becomes 0xFFFF in one of 2 bytes.
    void Set(int column, uint32_t value, size_t rowsDown = 0)
    {
        std::memcpy(&bytes[Column(column) + rowsDown * place.rowSize], &value, Width(column));
    }
};

TEST(AssemblyCheck, DamagedRowsAreRefusedWithWhatIsWrong)
{
    const std::string engine = FileBytes(Managed() / "OrvexEngine.dll");
    struct Case
    {
        const char* what;
        int table;
        uint32_t row;   // 1-based, as the problem names it
        std::function<void(Row&)> damage;
        const char* problem;
    };
    MetadataTablePlace methods;
    ASSERT_TRUE(FindMetadataTable(engine.data(), engine.size(), kMethodDef, methods));
    // The blob offset of the first method's signature, which a case below puts into a field's row.
    uint32_t methodSignature = 0;
    std::memcpy(&methodSignature, methods.rows + methods.columnOffsets[4], methods.columnOffsets[5] - methods.columnOffsets[4]);
    // The row named in a problem need not be the damaged one: starting row 2's method list one
    // past row 3's makes row 3 the one that goes back. Changes to coded references mind their low
    // tag bits: clearing three of them gives an attribute type tag 0, and adding 2 to a generic
    // parameter's owner moves it one row on under the same tag.
    const Case cases[] = {
        { "a field list from row 0", kTypeDef, 2, [](Row& r) { r.Set(4, 0); }, "row 2 of its TypeDef table has a list from row 0 of the Field table" },
        { "a method list going back", kTypeDef, 2, [](Row& r) { r.Set(5, r.Get(5, 1) + 1); },
          "row 3 of its TypeDef table starts a list before the row above" },
        { "a signature inside another blob", kMethodDef, 1, [](Row& r) { r.Set(4, r.Get(4) + 1); }, "row 1 of its MethodDef table has a blob at " },
        { "a signature past the blob heap", kField, 1, [](Row& r) { r.Set(2, 0xFFFFFFFF); }, "that runs past its heap" },
        { "a field's signature that is a method's", kField, 1, [&](Row& r) { r.Set(2, methodSignature); },
          "row 1 of its Field table has a signature that starts with 0x" },
        { "a name past the string heap", kField, 1, [](Row& r) { r.Set(1, 0xFFFFFFFF); }, "row 1 of its Field table has a string offset " },
        { "a scope past its table", kTypeRef, 1, [](Row& r) { r.Set(0, 0xFFFFFFFC); }, "row 1 of its TypeRef table has row " },
        { "an attribute type of an unused tag", kCustomAttribute, 1, [](Row& r) { r.Set(1, r.Get(1) & ~7u); }, "a reference of tag 0, which names no table" },
        { "a method body outside the sections", kMethodDef, 1, [](Row& r) { r.Set(0, 0x7FFFFFF0); }, "the body of its method 1 lies outside its sections" },
        { "a generic parameter given to a later owner", kGenericParam, 1, [](Row& r) { r.Set(2, r.Get(2, 1) + 2); },
          "row 2 of its GenericParam table is out of order" },
        { "a generic parameter numbered past its owner's", kGenericParam, 1, [](Row& r) { r.Set(0, 3); }, "row 1 of its GenericParam table has parameter number 3, not 0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string bytes = engine;
        MetadataTablePlace place;
        ASSERT_TRUE(FindMetadataTable(bytes.data(), bytes.size(), c.table, place));
        // Some cases read the row below the damaged one, so that row must exist too.
        ASSERT_GE(place.rowCount, c.row + 1);
        // Rows count from 1, so row 2 starts one row size after the table.
        Row row{ bytes, size_t(place.rows - reinterpret_cast<const uint8_t*>(bytes.data())) + (c.row - 1) * place.rowSize, place };
        c.damage(row);
        std::string problem;
        EXPECT_FALSE(CheckAssemblyBytes(bytes.data(), bytes.size(), problem));
        EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
    }
}

// One bit flipped at offsets all over a real assembly, and the assembly cut at many lengths:
// the check reads nothing past the file's end and always says why it refuses.
TEST(AssemblyCheck, FlippedBitsAndCutsAnywhereAreCheckedInsideTheFile)
{
    const std::string engine = FileBytes(Managed() / "OrvexEngine.dll");
    GuardedBytes guarded(engine.size());
    int refused = 0, checked = 0;
    auto check = [&](const std::string& bytes) {
        std::string problem;
        const bool passed = CheckAssemblyBytes(guarded.Place(bytes), bytes.size(), problem);
        // A flipped bit may land where nothing is checked, so passing is allowed, but a refusal
        // must come with a reason.
        EXPECT_TRUE(passed || !problem.empty());
        refused += !passed;
        ++checked;
    };
    // As 13 and 8 share no factor, the steps go through all eight bits: offsets 0, 13, 26 and 39
    // flip bits 0, 5, 2 and 7.
    for (size_t at = 0; at < engine.size(); at += 13)
    {
        std::string flipped = engine;
        flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
        check(flipped);
    }
    // The first cut leaves no bytes at all.
    for (size_t length = 0; length < engine.size(); length += 997)
        check(engine.substr(0, length));
    EXPECT_GT(refused, checked / 20) << "the metadata is checked, not only the headers";
}
}
