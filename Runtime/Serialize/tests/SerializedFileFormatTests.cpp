/*
 * Tests how SerializedFile opens a file and parses its tables: header, engine version, target
 * platform, type trees, object table and externals. Apart from the file written out byte by byte,
 * the tests start from TwoObjectFile, change the description where needed, build the bytes and
 * open them, mostly with OpenInMemory, which returns null when the file is refused. LogCapture
 * then shows which message came with the refusal. Other tests cover lookups and entries added
 * after opening, and the last one runs a table of damaged files through both memory and disk.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/tests/HandLaidFile.h"
#include "tests/fixtures/LogCapture.h"
#include "Runtime/Serialize/tests/SerializedFileTestUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Ends in a full stop, while header refusals go on with a colon and the reason, so a search
    // for this text does not match a header refusal.
    const char* kCorrupted = "Failed to read file 'none' because it is corrupted.";

    HandLaidFile TwoObjectFile(uint32_t version, bool bigEndian)
    {
        HandLaidFile f;
        f.version = version;
        f.bigEndian = bigEndian;
        // An entry is path ID, start, size, type ID, class ID and destroyed flag, with the start
        // counted from the object data. The second object begins at 8 and ends at 12, exactly the
        // size of the data, so one byte more already leaves it. Path IDs 3 and 9 leave room
        // before, between and after them for IDs the file does not hold.
        f.objects = {{3, 0, 8, 1, 4, 0}, {9, 8, 4, 2, 114, 0}};
        f.externals = {{"lib", {1, 2, 3, 4}, 3, "library/orvex default resources"}};
        f.trailing = "";
        f.data.assign(12, 0xCC);
        return f;
    }
}

// The header words are big-endian while the metadata here is little-endian. The sizes tie
// together: 20 header bytes plus 0x4F (79) bytes of metadata end at 99, one padding byte leads to
// the data at 0x64 (100), and 4 data bytes make the file 0x68 (104) long. A field inserted or
// removed has to be carried into those header words.
TEST(SerializedFileFormat, ReadsAFileLaidOutByteByByte)
{
    const std::vector<uint8_t> bytes = {
        0x00, 0x00, 0x00, 0x4F, 0x00, 0x00, 0x00, 0x68, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x64, // header
        0x00, 0x00, 0x00, 0x00,
        '3', '.', '5', '.', '6', 'f', '4', 0x00,                  // engine version
        0x09, 0x00, 0x00, 0x00,                                    // target platform
        0x00, 0x00, 0x00, 0x00,                                    // no type trees
        0x00, 0x00, 0x00, 0x00,                                    // 4-byte path IDs
        0x01, 0x00, 0x00, 0x00,                                    // one object
        0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x72, 0x00, 0x00, 0x00,                                    // class 114, live
        0x01, 0x00, 0x00, 0x00,                                    // one external
        0x00,                                                      // second path
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00,                                    // type
        'a', '.', 'a', 's', 's', 'e', 't', 's', 0x00,
        0x00,                                                      // trailing string
        0x00,                                                      // padding up to the data
        0x2A, 0x00, 0x00, 0x00,
    };
    ASSERT_EQ(bytes.size(), 0x68u);
    LogCapture log;
    auto file = OpenInMemory(bytes);
    ASSERT_TRUE(file) << log.All();
    EXPECT_TRUE(log.Empty()) << log.All();
    EXPECT_EQ(file->GetFormatVersion(), 9u);
    EXPECT_EQ(file->GetVersionString(), "3.5.6f4");
    EXPECT_EQ(file->GetTargetPlatform(), 9);
    EXPECT_FALSE(file->IsBigEndian());
    EXPECT_TRUE(file->IsMemoryBacked());
    ASSERT_EQ(file->GetObjects().size(), 1u);
    const SerializedFile::ObjectInfo* info = file->FindObject(7);
    ASSERT_NE(info, nullptr);
    // The entry stores 0; the data offset 0x64 from the header has been added to it.
    EXPECT_EQ(info->byteStart, 0x64u);
    EXPECT_EQ(info->byteSize, 4u);
    EXPECT_EQ(info->typeID, 1);
    EXPECT_EQ(file->GetClassID(7), 114);
    EXPECT_TRUE(file->IsAvailable(7));
    EXPECT_FALSE(file->IsAvailable(6));
    ASSERT_EQ(file->GetExternalCount(), 1u);
    EXPECT_EQ(file->GetExternal(0).pathName, "a.assets");
    EXPECT_EQ(file->GetExternal(0).guid[3], 4u);
    EXPECT_EQ(file->GetExternal(0).type, 2);
}

class EveryVersion : public testing::TestWithParam<std::tuple<uint32_t, bool>>
{
};

TEST_P(EveryVersion, ReadsHeaderMetadataObjectsAndExternals)
{
    auto [version, bigEndian] = GetParam();
    HandLaidFile hand = TwoObjectFile(version, bigEndian);
    // Before version 7 there is no engine version string to check.
    uint32_t options = version < 7 ? kSerializedFileIsDefaultResources : 0;
    LogCapture log;
    auto file = OpenInMemory(hand.Build(), options);
    ASSERT_TRUE(file) << log.All();
    EXPECT_TRUE(log.Empty()) << log.All();

    EXPECT_EQ(file->GetFormatVersion(), version);
    EXPECT_EQ(file->IsBigEndian(), bigEndian);
    EXPECT_EQ(file->GetVersionString(), version >= 7 ? "3.5.6f4" : "");
    // The platform is stored from version 8 on; older files report -2 instead and still open.
    EXPECT_EQ(file->GetTargetPlatform(), version >= 8 ? 9 : -2);
    EXPECT_EQ(file->GetOptions(), options | 0x100);

    // From version 9 the header gives the data offset. Older files have their data straight after
    // the 20-byte header, with the metadata behind it, so the first object starts at 20.
    size_t firstData = version >= 9 ? hand.DataOffset() : 20;
    ASSERT_EQ(file->GetObjects().size(), 2u);
    EXPECT_EQ(file->FindObject(3)->byteStart, firstData);
    EXPECT_EQ(file->FindObject(9)->byteStart, firstData + 8);
    EXPECT_EQ(file->FindObject(9)->byteSize, 4u);
    EXPECT_EQ(file->FindObject(9)->typeID, 2);
    EXPECT_EQ(file->GetClassID(3), 4);
    EXPECT_EQ(file->GetClassID(9), 114);

    ASSERT_EQ(file->GetExternalCount(), 1u);
    const FileIdentifier& external = file->GetExternal(0);
    EXPECT_EQ(external.pathName, "library/orvex default resources");
    // The second path is read from version 6 on, the GUID and type from version 5; for older files
    // they stay empty or zero.
    EXPECT_EQ(external.secondPathName, version >= 6 ? "lib" : "");
    EXPECT_EQ(external.guid[0], version >= 5 ? 1u : 0u);
    EXPECT_EQ(external.guid[3], version >= 5 ? 4u : 0u);
    EXPECT_EQ(external.type, version >= 5 ? 3 : 0);
}

// Nine versions in two byte orders give 18 runs. Version 1 is left out because the reader refuses
// it, as the table of damaged files checks.
INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion,
                         testing::Combine(testing::Values(0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u), testing::Bool()));

TEST(SerializedFileFormat, ReadsFromDiskWithABaseOffset)
{
    HandLaidFile hand = TwoObjectFile(9, false);
    std::vector<uint8_t> bytes(37, 0xEE);
    std::vector<uint8_t> inner = hand.Build();
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    TemporaryFile disk(bytes);
    SerializedFile file;
    LogCapture log;
    // The arguments after the images are block size, block count, options and the offset at which
    // the serialized file begins inside the disk file.
    ASSERT_TRUE(file.InitializeRead(disk.path, nullptr, 7168, 4, 0, 37)) << log.All();
    EXPECT_FALSE(file.IsMemoryBacked());
    // Starts are counted from the beginning of the serialized file, so the 37 bytes in front do
    // not show up here.
    EXPECT_EQ(file.FindObject(9)->byteStart, hand.DataOffset() + 8);
}

TEST(SerializedFileFormat, LongPathIDsKeepTheirLow32Bits)
{
    for (bool bigEndian : {false, true})
    {
        HandLaidFile hand = TwoObjectFile(9, bigEndian);
        hand.longIdentifiers = 1;
        hand.objects[0].pathID = 3;
        // Stored as eight bytes, 0x100000005 comes back as path ID 5. The low halves, 3 and 5, are
        // still in ascending order, which the reader requires; two IDs that differ only in the
        // high half would become duplicates.
        hand.objects[1].pathID = (uint64_t(1) << 32) | 5;
        auto file = OpenInMemory(hand.Build());
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->IsAvailable(5));
        EXPECT_EQ(file->GetClassID(5), 114);
        EXPECT_EQ(file->FindObject(5)->byteSize, 4u);
    }
}

TEST(SerializedFileFormat, VersionStringCheck)
{
    struct Case
    {
        std::string version;
        bool accepted;
    };
    // A version passes when it equals 3.5.6f4 or when it ends in a newline followed by 1, whatever
    // comes before. A space after the 1, another digit or an empty string fails.
    const Case cases[] = {
        {"3.5.6f4", true},
        {"3.5.6f4\n1", true},
        {"anything at all\n1", true},
        {"3.5.6f5", false},
        {"3.5.6f4\n2", false},
        {"3.5.6f4\n1 ", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        HandLaidFile hand = TwoObjectFile(9, false);
        hand.engineVersion = c.version;
        LogCapture log;
        auto file = OpenInMemory(hand.Build());
        EXPECT_EQ(file != nullptr, c.accepted) << c.version;
        if (!c.accepted)
        {
            EXPECT_TRUE(log.Contains("Invalid serialized file version. File: \"memory\". Expected version: 3.5.6f4. Actual version: " +
                                     c.version + ".")) << log.All();
            EXPECT_TRUE(log.Contains(kCorrupted));
        }

        // Exempt: an empty object table, and the default-resources file.
        HandLaidFile empty = hand;
        // Only the object table is emptied; the version string stays, which shows that the check
        // is skipped when there are no objects.
        empty.objects.clear();
        EXPECT_TRUE(OpenInMemory(empty.Build())) << c.version;
        EXPECT_TRUE(OpenInMemory(hand.Build(), kSerializedFileIsDefaultResources)) << c.version;
    }
}

TEST(SerializedFileFormat, OlderVersionsWithObjectsFailTheVersionCheck)
{
    // Version 6 has no version string, so the one compared is empty and the message shows nothing
    // before its full stop. EveryVersion gets such files open by passing the default-resources
    // option.
    LogCapture log;
    EXPECT_FALSE(OpenInMemory(TwoObjectFile(6, false).Build()));
    EXPECT_TRUE(log.Contains("Actual version: ."));
}

TEST(SerializedFileFormat, OtherBuildTargetIsRefused)
{
    HandLaidFile hand = TwoObjectFile(9, false);
    hand.platform = 5;
    LogCapture log;
    EXPECT_FALSE(OpenInMemory(hand.Build()));
    EXPECT_TRUE(log.Contains("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                             "Please make sure to build asset bundles using the build target platform that it is used by.\n"
                             "File's Build target is: 5\n")) << log.All();
    EXPECT_TRUE(log.Contains(kCorrupted));
}

TEST(SerializedFileFormat, TypeTreesAreReportedAndSkipped)
{
    HandLaidFile hand = TwoObjectFile(9, true);
    hand.typeTreeFlag = 1;
    // The trees have to be in the file's own byte order, big-endian here, because the reader must
    // walk them to find the object table that follows.
    ByteLayout trees(true);
    trees.U32(1).U32(114);                                                     // one class
    // A node is two strings and six words, and the last word is its number of children: the root
    // announces one, the int node none.
    trees.CString("MonoBehaviour").CString("Base").U32(uint32_t(-1)).U32(0).U32(0).U32(1).U32(0).U32(1);
    trees.CString("int").CString("m_Value").U32(4).U32(1).U32(0).U32(1).U32(0).U32(0);
    hand.typeTreeBytes = trees.bytes;
    LogCapture log;
    auto file = OpenInMemory(hand.Build());
    ASSERT_TRUE(file) << log.All();
    EXPECT_TRUE(file->HasTypeTrees());
    EXPECT_TRUE(log.Contains("Serialized file contains typetree's but the target can't use them. Will ignore typetrees."));
    EXPECT_EQ(file->GetObjects().size(), 2u);
    EXPECT_EQ(file->GetExternalCount(), 1u);
}

TEST(SerializedFileFormat, ObjectEndingAtTheDataLimitIsAcceptedOneByteFurtherIsNot)
{
    // The limit differs by version: the end of the file in 9, the start of the metadata in 8.
    for (uint32_t version : {8u, 9u})
    {
        HandLaidFile hand = TwoObjectFile(version, false);
        EXPECT_TRUE(OpenInMemory(hand.Build())) << version;
        // Starting at 8, a size of 5 ends at 13, one past the 12 data bytes.
        hand.objects[1].byteSize = 5;
        LogCapture log;
        EXPECT_FALSE(OpenInMemory(hand.Build())) << version;
        EXPECT_TRUE(log.Contains(kCorrupted));
    }
}

TEST(SerializedFileFormat, MarkDestroyedHidesAndAddsEntriesInOrder)
{
    auto file = OpenInMemory(TwoObjectFile(9, false).Build());
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsModified());
    file->MarkDestroyed(9);
    EXPECT_FALSE(file->IsAvailable(9));
    EXPECT_TRUE(file->IsModified());
    // Path ID 5 has no entry, so a destroyed one is inserted between 3 and 9. The table must stay
    // sorted by path ID, hence index 1 rather than the end.
    file->MarkDestroyed(5);
    ASSERT_EQ(file->GetObjects().size(), 3u);
    EXPECT_EQ(file->GetObjects()[1].pathID, 5);
    EXPECT_EQ(file->GetObjects()[1].isDestroyed, 1);
    EXPECT_FALSE(file->IsAvailable(5));
    EXPECT_TRUE(file->IsAvailable(3));
}

TEST(SerializedFileFormat, LookupsInAnyOrderFindTheirOwnEntry)
{
    HandLaidFile hand = TwoObjectFile(9, false);
    hand.objects = {{2, 0, 4, 1, 4, 0}, {3, 4, 4, 1, 4, 0}, {5, 8, 4, 1, 4, 0}, {9, 12, 4, 1, 4, 0}};
    hand.data.assign(16, 0xCC);
    auto file = OpenInMemory(hand.Build());
    ASSERT_TRUE(file);
    // 0 stands for an ID the file does not hold.
    const std::pair<int, int> lookups[] = {{2, 2}, {3, 3}, {5, 5}, {9, 9}, {9, 9}, {3, 3}, {4, 0}, {5, 5},
                                           {2, 2}, {10, 0}, {1, 0}, {2, 2}, {3, 3}};
    // The sequence repeats IDs, steps forward, jumps back and misses before, between and after the
    // entries, so an answer that leaned on the previous lookup would show up.
    for (const auto& [pathID, expected] : lookups)
    {
        const SerializedFile::ObjectInfo* info = file->FindObject(pathID);
        EXPECT_EQ(expected, info ? info->pathID : 0) << "path ID " << pathID;
    }
    // Inserting 4 moves the entries for 5 and 9 one place on; they must still be found afterwards.
    file->MarkDestroyed(4);
    for (int pathID : {2, 3, 4, 5, 9})
        EXPECT_EQ(pathID, file->FindObject(pathID)->pathID);
}

TEST(SerializedFileFormat, ExternalsCanBeAdded)
{
    auto file = OpenInMemory(TwoObjectFile(9, false).Build());
    FileIdentifier added;
    added.pathName = "sharedassets1.assets";
    file->AddExternal(added);
    ASSERT_EQ(file->GetExternalCount(), 2u);
    EXPECT_EQ(file->GetExternal(1).pathName, "sharedassets1.assets");
}

// Every file below lies about a size, count or offset, or is cut short.
TEST(SerializedFileFormat, TruncatedAndLyingFilesAreRefusedCleanly)
{
    const std::vector<uint8_t> good9 = TwoObjectFile(9, false).Build();
    const std::vector<uint8_t> good8 = TwoObjectFile(8, false).Build();
    // Takes the bytes by value, so the good file stays intact for the next case. Header words are
    // big-endian even in a little-endian file and lie at 0 (metadata size), 4 (file size), 8
    // (version) and 12 (data offset).
    auto patched = [](std::vector<uint8_t> bytes, size_t at, uint32_t bigEndianWord) {
        ByteLayout layout;
        layout.bytes = bytes;
        layout.PatchBE32(at, bigEndianWord);
        return layout.bytes;
    };
    auto withHand = [](std::function<void(HandLaidFile&)> change, uint32_t version = 9) {
        HandLaidFile hand = TwoObjectFile(version, false);
        change(hand);
        return hand.Build();
    };
    // Changes the finished metadata in place. The result is copied back over the same range, so
    // the change must keep the length.
    auto withMetadataBytes = [](std::function<void(std::vector<uint8_t>&)> change) {
        HandLaidFile hand = TwoObjectFile(9, false);
        std::vector<uint8_t> bytes = hand.Build();
        std::vector<uint8_t> metadata(bytes.begin() + 20, bytes.begin() + 20 + hand.Metadata().size());
        change(metadata);
        std::copy(metadata.begin(), metadata.end(), bytes.begin() + 20);
        return bytes;
    };
    // Offset of the object count in the metadata of TwoObjectFile(9): version string, platform, flags.
    const size_t objectCountAt = 8 + 4 + 4 + 4;
    // The object count sits at 20; its own 4 bytes and two 20-byte entries put the external count
    // at 64.
    const size_t externalCountAt = objectCountAt + 4 + 2 * 20;
    // memcpy writes in the host's byte order, which fits the little-endian metadata only on a
    // little-endian host.
    auto setWord = [](std::vector<uint8_t>& m, size_t at, uint32_t v) { std::memcpy(&m[at], &v, 4); };

    // Header refusals name the file and what its header gets wrong; metadata ones log kCorrupted.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // False for refusals made on the header alone; those have to name their reason in
        // headerProblem instead.
        bool logsCorrupted;
        std::string headerProblem = "";
    };
    const std::string size9 = std::to_string(good9.size()), size8 = std::to_string(good8.size());
    // A metadata size of 30 ends 6 bytes into the first object entry, and one of 4 inside the
    // 8-byte version string. A start and size of 0x7FFFFFF0 each would sum to -32 in signed 32-bit
    // arithmetic, which a plain upper-limit check would accept. Filling the last 20 bytes with 'x'
    // wipes both the path's terminator and the trailing string's, so no zero byte ends the path
    // inside the metadata.
    const std::vector<Case> cases = {
        {"empty file", {}, false, "the file holds 0 bytes, fewer than a header's 20"},
        {"19 bytes", std::vector<uint8_t>(good9.begin(), good9.begin() + 19), false, "the file holds 19 bytes, fewer than a header's 20"},
        {"header only", std::vector<uint8_t>(good9.begin(), good9.begin() + 20), false,
         "the file holds 20 bytes, fewer than the " + size9 + " its header gives"},
        {"cut before the data", std::vector<uint8_t>(good9.begin(), good9.end() - 1), false,
         "the file holds " + std::to_string(good9.size() - 1) + " bytes, fewer than the " + size9 + " its header gives"},
        {"metadata size 0xFFFFFFFF", patched(good9, 0, 0xFFFFFFFF), false, "its header gives no valid metadata size"},
        {"version 1", patched(good9, 8, 1), false, "its header gives format version 1, which this player does not read"},
        {"version 10", patched(good9, 8, 10), false, "format version 10"},
        {"file size beyond the data", patched(good9, 4, uint32_t(good9.size() + 1)), false,
         "the file holds " + size9 + " bytes, fewer than the " + std::to_string(good9.size() + 1) + " its header gives"},
        {"file size below the header", patched(good9, 4, 12), false, "its header places the object data at"},
        {"data offset beyond the file size", patched(good9, 12, uint32_t(good9.size() + 1)), false,
         "its header places the object data at " + std::to_string(good9.size() + 1) + ", past the file's end at " + size9},
        {"metadata size beyond the file", patched(good9, 0, uint32_t(good9.size())), false,
         "its header gives " + size9 + " bytes of metadata, more than its file size of " + size9 + " holds"},
        {"byte-order flag 2", [&] { auto b = good9; b[16] = 2; return b; }(), false, "its byte-order flag is 2"},
        {"v8 metadata size 0", patched(good8, 0, 0), false, "its header gives 0 bytes of metadata, which its file size of " + size8},
        {"v8 metadata size beyond the file size", patched(good8, 0, uint32_t(good8.size() + 1)), false,
         "bytes of metadata, which its file size of " + size8 + " cannot hold"},
        {"v8 cut short", std::vector<uint8_t>(good8.begin(), good8.end() - 3), false,
         "fewer than the " + size8 + " its header gives"},
        {"metadata size smaller than its fields", patched(good9, 0, 30), true},
        {"metadata size 0", patched(good9, 0, 0), true},
        {"metadata ends inside the version string", patched(good9, 0, 4), true},
        {"object count beyond the metadata", withMetadataBytes([&](auto& m) { setWord(m, objectCountAt, 0x7FFFFFFF); }), true},
        {"object count negative", withMetadataBytes([&](auto& m) { setWord(m, objectCountAt, 0xFFFFFFFF); }), true},
        {"object count one too many", withMetadataBytes([&](auto& m) { setWord(m, objectCountAt, 3); }), true},
        {"external count beyond the metadata", withMetadataBytes([&](auto& m) { setWord(m, externalCountAt, 0x10000000); }), true},
        {"external count negative", withMetadataBytes([&](auto& m) { setWord(m, externalCountAt, 0x80000000); }), true},
        {"object size negative", withHand([](HandLaidFile& h) { h.objects[1].byteSize = -1; }), true},
        {"object start negative", withHand([](HandLaidFile& h) { h.objects[0].byteStart = -2000; }), true},
        {"object start plus size overflows", withHand([](HandLaidFile& h) { h.objects[1].byteStart = 0x7FFFFFF0; h.objects[1].byteSize = 0x7FFFFFF0; }), true},
        {"object beyond the data", withHand([](HandLaidFile& h) { h.objects[1].byteStart = 100; }), true},
        {"v8 object into the metadata", withHand([](HandLaidFile& h) { h.objects[1].byteSize = 6; }, 8), true},
        {"path IDs out of order", withHand([](HandLaidFile& h) { std::swap(h.objects[0].pathID, h.objects[1].pathID); }), true},
        {"duplicate path IDs", withHand([](HandLaidFile& h) { h.objects[1].pathID = h.objects[0].pathID; }), true},
        {"external path without its terminator", withMetadataBytes([&](auto& m) { std::fill(m.end() - 20, m.end(), 'x'); }), true},
        {"type-tree count beyond the metadata", withHand([](HandLaidFile& h) { h.typeTreeFlag = 1; h.typeTreeBytes = ByteLayout().U32(0x40000000).bytes; }), true},
        {"type-tree child count beyond the metadata", withHand([](HandLaidFile& h) {
             h.typeTreeFlag = 1;
             h.typeTreeBytes = ByteLayout().U32(1).U32(1).CString("a").CString("b").U32(0).U32(0).U32(0).U32(0).U32(0).U32(0x7FFFFFFF).bytes;
         }), true},
        {"type tree nested without end", withHand([](HandLaidFile& h) {
             h.typeTreeFlag = 1;
             ByteLayout t;
             t.U32(1).U32(1);
             // Each of the 200 nodes claims one child, the last one too, so the nesting goes 200
             // deep and never reaches a leaf.
             for (int i = 0; i < 200; ++i)
                 t.CString("a").CString("b").U32(0).U32(0).U32(0).U32(0).U32(0).U32(1);
             h.typeTreeBytes = t.bytes;
         }), true},
    };

    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(OpenInMemory(c.bytes)) << c.name;
        // Compared both ways: a metadata refusal must log the general message and a header refusal
        // must not.
        EXPECT_EQ(log.Contains(kCorrupted), c.logsCorrupted) << c.name << "\n" << log.All();
        if (!c.logsCorrupted)
        {
            EXPECT_EQ(1, log.Count("Failed to read file 'none' because it is corrupted: ")) << c.name << "\n" << log.All();
            EXPECT_TRUE(log.Has(c.headerProblem, kError)) << c.name << "\n" << log.All();
        }

        // The same bytes on disk behave alike.
        TemporaryFile disk(c.bytes);
        LogCapture diskLog;
        EXPECT_FALSE(OpenFromDisk(disk.path)) << c.name;
    }
}
