/*
 * Runs whole web streams into a download cache on disk and checks what is left there. The tests
 * build a file in memory, feed it to a stream that has a cache URL, let the worker finish, and
 * then look at the committed entry, the used bytes and the Temp folder. Successful streams must
 * leave exactly one entry per URL and version, and refused or abandoned ones neither an entry nor
 * a temporary folder.
 */
#include "PlatformDependent/iPhonePlayer/tests/DownloadCacheTestSupport.h"

#include "PlatformDependent/CommonWebPlugin/FileStreamDiskCache.h"
#include "PlatformDependent/CommonWebPlugin/tests/WebStreamTestSupport.h"
#include "tests/fixtures/ConsoleCapture.h"

namespace
{
const char* const kURL = "http://127.0.0.1/content/level.orvex3d?ticket=9";

class WebStreamDiskCache : public DownloadCacheFixture
{
protected:
    // Entries are told apart by version here, since the tests that use this path share one URL.
    std::string EntryPath(int version) { return Shared() + "/" + DownloadCache::GetEntryName(Folder(), kURL, version); }
    std::string ReadCached(int version, const std::string& name)
    {
        std::string text;
        ReadStringFromFile(&text, EntryPath(version) + "/" + name);
        return text;
    }
    std::set<std::string> TempContents() { return Contents(Root() + "/Temp"); }
};

// Two files and two levels, the first level ending inside mainData and the second with the data.
// For size 3000 the directory takes 50 bytes and the files 3000 and 1501, so the second level ends
// at 4551.
WebStreamFileSpec TwoFiles(bool compressed, size_t size)
{
    WebStreamFileSpec spec;
    spec.compressed = compressed;
    spec.files = { { "mainData", SampleText(size, 11) }, { "sharedassets0.assets", SampleText(size / 2 + 1, 12) } };
    spec.levelEnds = { 100, (uint32_t)BuildDataPart(spec.files).size() };
    return spec;
}

TEST_F(WebStreamDiskCache, CommitsTheContainedFilesAsOneEntry)
{
    // The small files fit in one chunk. The raw large one has 1050051 bytes of data and spans nine
    // chunks, so the worker also runs through full chunks before the download ends.
    struct { bool compressed; size_t size; } cases[] = { { true, 3000 }, { false, 3000 }, { true, 700000 }, { false, 700000 } };
    int version = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.compressed << " " << c.size);
        WebStreamFileSpec spec = TwoFiles(c.compressed, c.size);
        ConsoleCapture console;
        StreamHandle stream(kURL, version);
        // All the bytes go in but the end is not marked, so the stream cannot have finished when
        // the levels are checked below.
        FeedInPieces(*stream, BuildWebStreamFile(spec), 0, BuildWebStreamFile(spec).size(), 30000, false);
        // A disk-cache stream reports no level before it has finished.
        OrvexWebStream::UpdateAllStreams();
        EXPECT_EQ(0, stream->GetLevelsReady());
        // With no length the data pointer is not touched; the call only marks the end.
        stream->FeedDownloadedData(nullptr, 0, true);
        stream->WaitForWorker();

        ASSERT_FALSE(stream->HasFailed()) << stream->GetError();
        EXPECT_EQ(2, stream->GetLevelsReady());
        EXPECT_EQ(c.compressed ? FileStream::kCompressedDiskCache : FileStream::kUncompressedDiskCache, stream->GetReader()->GetKind());
        EXPECT_EQ(spec.files[0].second, ReadCached(version, "mainData"));
        EXPECT_EQ(spec.files[1].second, ReadCached(version, "sharedassets0.assets"));
        EXPECT_EQ((std::set<std::string>{ "__info", "mainData", "sharedassets0.assets" }), Contents(EntryPath(version)));
        std::vector<std::string> names;
        int32_t written = 0;
        ASSERT_TRUE(ReadDownloadCacheInfoFile(EntryPath(version) + "/__info", written, &names));
        EXPECT_EQ((std::vector<std::string>{ "mainData", "sharedassets0.assets" }), names);
        EXPECT_TRUE(TempContents().empty());
        EXPECT_NE(std::string::npos, console.All().find(std::string(kURL) + " cached to " + EntryPath(version)));
        // A version of its own gives each case its own entry, which is why four are expected after
        // the loop.
        version++;
    }
    EXPECT_EQ(4u, Cache().GetEntryCount(Folder()));
    uint64_t total = 0;
    // version is 5 by now, so this adds up entries 1 to 4; the cache's own count has to agree with
    // the sizes on disk.
    for (int v = 1; v < version; v++)
        total += GetFolderSize(EntryPath(v));
    EXPECT_EQ(total, Cache().GetUsedBytes(Folder()));
}

// The second download is the shorter one, so leftover bytes of the first would show both in the
// text and in the used size.
TEST_F(WebStreamDiskCache, ADownloadAgainReplacesTheEntry)
{
    for (size_t size : { 5000u, 800u })
    {
        StreamHandle stream(kURL, 3);
        FeedWhole(*stream, BuildWebStreamFile(TwoFiles(true, size)));
        ASSERT_FALSE(stream->HasFailed()) << stream->GetError();
    }
    EXPECT_EQ(SampleText(800, 11), ReadCached(3, "mainData"));
    EXPECT_EQ(1u, Cache().GetEntryCount(Folder()));
    EXPECT_EQ(GetFolderSize(EntryPath(3)), Cache().GetUsedBytes(Folder()));
    EXPECT_TRUE(TempContents().empty());
}

TEST_F(WebStreamDiskCache, AFullCacheEvictsOldEntriesOrRefusesAndLeavesNothingBehind)
{
    {
        StreamHandle old("http://127.0.0.1/old.orvex3d", 0);
        FeedWhole(*old, BuildWebStreamFile(TwoFiles(false, 4000)));
        ASSERT_FALSE(old->HasFailed());
    }
    uint64_t oldSize = Cache().GetUsedBytes(Folder());
    // Looked up by the bare file name although the stream got a full URL; the assertion below
    // holds only if both lead to the same entry name.
    std::string oldEntry = Shared() + "/" + DownloadCache::GetEntryName(Folder(), "old.orvex3d", 0);
    ASSERT_TRUE(IsDirectoryCreated(oldEntry));

    // Room only once the old entry goes.
    Cache().SetCacheLocation("Shared", oldSize + 2000);
    Cache().WaitForScan();
    {
        StreamHandle stream(kURL, 0);
        // The new files take 4501 bytes and only 2000 are free beside the old entry, whose files
        // take 6001. Removing that entry is what makes room.
        FeedWhole(*stream, BuildWebStreamFile(TwoFiles(true, 3000)));
        EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    }
    EXPECT_FALSE(IsDirectoryCreated(oldEntry));
    EXPECT_TRUE(IsDirectoryCreated(EntryPath(0)));

    // No room at all: the cached entry stays, nothing new appears.
    Cache().SetCacheLocation("Shared", 1000);
    Cache().WaitForScan();
    // The lock marks the cached entry as in use. Its files alone exceed the new limit of 1000
    // bytes, so without the lock it would be a candidate for removal. It is held until the last
    // check.
    File lock;
    ASSERT_TRUE(lock.Open(EntryPath(0) + "/mainData", kReadPermission));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, true));
    StreamHandle refused("http://127.0.0.1/other.orvex3d", 0);
    FeedWhole(*refused, BuildWebStreamFile(TwoFiles(true, 3000)));
    EXPECT_EQ("Not enough space in cache to write file.", refused->GetError());
    EXPECT_TRUE(IsDirectoryCreated(EntryPath(0)));
    EXPECT_EQ((std::set<std::string>{ "__info", DownloadCache::GetEntryName(Folder(), kURL, 0) }), Contents(Shared()));
    EXPECT_TRUE(TempContents().empty());
    lock.Close();
}

TEST_F(WebStreamDiskCache, NamesThatWouldLeaveTheEntryAreRefused)
{
    for (const char* name : { "../escape", "/tmp/absolute", "sub/file", "..", ".", "", "__info", "__lock", "back\\slash" })
    {
        SCOPED_TRACE(name);
        WebStreamFileSpec spec;
        // Even name lengths are compressed and odd ones raw, so ".." takes one reader and "." the
        // other.
        spec.compressed = std::string(name).size() % 2 == 0;
        // The valid file comes first, so the checks below also show that it is not committed
        // without its refused neighbour.
        spec.files = { { "fine", "ok" }, { name, "payload" } };
        StreamHandle stream(kURL, 0);
        FeedWhole(*stream, BuildWebStreamFile(spec));
        ASSERT_TRUE(stream->HasFailed());
        EXPECT_NE(std::string::npos, stream->GetError().find("would leave the cache entry")) << stream->GetError();
        EXPECT_TRUE(TempContents().empty());
        EXPECT_FALSE(IsDirectoryCreated(EntryPath(0)));
    }
    // Places that "../escape" could reach by climbing out of a folder below Temp.
    EXPECT_FALSE(IsFileCreated(Root() + "/escape"));
    EXPECT_FALSE(IsFileCreated(Root() + "/Temp/escape"));
}

// An entry past the end of the data would be committed cut short.
TEST_F(WebStreamDiskCache, AnEntryReachingPastTheDataIsRefused)
{
    for (bool compressed : { true, false })
    {
        WebStreamFileSpec spec;
        spec.compressed = compressed;
        spec.files = { { "a", "0123456789" } };
        Bytes data = BuildDataPart(spec.files);
        // The size field fills bytes 10 to 13 after the count, the name "a" with its NUL and the
        // offset. The file starts at 14 and now claims to end at 214, while the data has 24 bytes.
        data[4 + 2 + 4 + 3] = 200;  // low byte of the entry's size
        Bytes stored = compressed ? LzmaCompress(data) : data;
        // Both lengths are those of the changed data, so the length check passes and the directory
        // is the only thing wrong.
        Bytes file = BuildWebStreamHeader(spec, (uint32_t)data.size(), (uint32_t)stored.size());
        file.insert(file.end(), stored.begin(), stored.end());
        StreamHandle stream(kURL, 0);
        FeedWhole(*stream, file);
        EXPECT_EQ(kCantReadDirectoryError, stream->GetError()) << compressed;
        EXPECT_FALSE(IsDirectoryCreated(EntryPath(0)));
        EXPECT_TRUE(TempContents().empty());
    }
}

TEST_F(WebStreamDiskCache, AnOverRunOrAnEarlyStopLeavesNoTemporaryFolder)
{
    Bytes longer = BuildWebStreamFile(TwoFiles(false, 3000));
    // The header still announces the original size, so these 50 bytes are surplus.
    longer.resize(longer.size() + 50, 'z');
    {
        StreamHandle stream(kURL, 0);
        FeedWhole(*stream, longer);
        EXPECT_EQ("Bad file length.", stream->GetError());
    }
    EXPECT_TRUE(TempContents().empty());

    WebStreamFileSpec bigSpec;
    // Noise hardly shrinks, so half the file is still several full chunks in either format. The
    // worker leaves anything less alone until the download ends.
    bigSpec.files = { { "noise", NoiseText(900000, 5) } };
    Bytes big = BuildWebStreamFile(bigSpec);
    {
        StreamHandle stream(kURL, 0);
        FeedInPieces(*stream, big, 0, big.size() / 2, 40000, false);
        ASSERT_TRUE(WaitFor([&] { return stream->IsHeaderParsed() && stream->GetReader()->GetProcessedSize() > 0; }));
        // The temporary folder exists while the stream runs; it has to be gone once the handle's
        // scope closes and the unfinished stream is released.
        EXPECT_EQ(1u, TempContents().size());
    }
    EXPECT_TRUE(TempContents().empty());
    EXPECT_FALSE(IsDirectoryCreated(EntryPath(0)));
}
}
