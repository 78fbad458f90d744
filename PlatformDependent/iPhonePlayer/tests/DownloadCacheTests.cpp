/*
 * Checks how the download cache names, counts, expires and evicts entries, and how it handles
 * temporary folders and information files. MakeEntry writes entries straight to disk without
 * telling the cache, so a test that counts on the index starts a new scan with Initialize or
 * SetCacheLocation and waits for it, or reports the entry itself through AddEntry.
 */
#include "PlatformDependent/iPhonePlayer/tests/DownloadCacheTestSupport.h"

#include <ctime>

#include "Runtime/Utilities/Word.h"

namespace
{
TEST(HashStringSHA1Hex, GivesFortyLowerCaseDigits)
{
    struct { const char* text; const char* digest; } cases[] = {
        { "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.digest, HashStringSHA1Hex(c.text, strlen(c.text))) << c.text;
    EXPECT_EQ(cases[0].digest, HashStringSHA1Hex(nullptr, 0));
}

TEST_F(DownloadCacheFixture, EntryNamesHashTheLastPathComponentAndTheVersion)
{
    // The hashed text is what follows the last slash, cut at the question mark, with @ and the
    // version added unless the version is 0. The first two rows therefore get the same name
    // although their directories differ, and a negative version counts like any other: level@-2.
    struct { const char* url; int version; const char* hashed; } cases[] = {
        { "http://host/a/level.orvex3d", 0, "level.orvex3d" },
        { "http://host/b/level.orvex3d?session=1", 0, "level.orvex3d" },
        { "http://host/level.orvex3d?x", 7, "level.orvex3d@7" },
        { "level", -2, "level@-2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashStringSHA1Hex(c.hashed, strlen(c.hashed)), DownloadCache::GetEntryName(Folder(), c.url, c.version)) << c.url;
}

// `infoFormat` takes the write time.
void MakeEntry(const std::string& path, int32_t written, size_t bytes, const char* infoFormat = "-1\n%d\n1\ndata\n")
{
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(CreateFolderRecursive(path));
    std::string data(bytes, 'd');
    ASSERT_TRUE(WriteBytesToFile(data.data(), (int)data.size(), path + "/data"));
    std::string info = Format(infoFormat, written);
    ASSERT_TRUE(WriteBytesToFile(info.data(), (int)info.size(), path + "/__info"));
}

TEST_F(DownloadCacheFixture, TheScanIndexesEntriesBySizeAndDeletesExpiredOnes)
{
    int32_t now = (int32_t)time(nullptr);
    MakeEntry(Shared() + "/old", now - 200 * 24 * 3600, 100);
    // Blank lines in an information file are dropped: this one expires too.
    MakeEntry(Shared() + "/old-spaced", now - 151 * 24 * 3600, 100, "\n-1\n\n%d\n1\n\ndata\n\n");
    MakeEntry(Shared() + "/recent", now - 3600, 300);
    MakeEntry(Shared() + "/newest", now, 50);
    Cache().Initialize();
    Cache().WaitForScan();

    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/old"));
    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/old-spaced"));
    EXPECT_EQ(2u, Cache().GetEntryCount(Folder()));
    // The index counts an entry as its whole folder, the information file included, not just the
    // data bytes.
    EXPECT_EQ(GetFolderSize(Shared() + "/recent") + GetFolderSize(Shared() + "/newest"), Cache().GetUsedBytes(Folder()));

    // The folder's information file: expiration, 1, and the oldest entry's write time.
    std::string info;
    ASSERT_TRUE(ReadStringFromFile(&info, Shared() + "/__info"));
    long long expiration = 0, oldest = 0;
    int one = 0;
    ASSERT_EQ(3, sscanf(info.c_str(), "%lld\n%d\n%lld\n", &expiration, &one, &oldest));
    EXPECT_EQ(1, one);
    // The oldest time is taken from the survivors: the entry an hour old, not the ones just
    // deleted.
    EXPECT_EQ(now - 3600, oldest);
    EXPECT_NEAR(now + DownloadCacheFolder::kDefaultExpirationPeriod, expiration, 5);
}

TEST_F(DownloadCacheFixture, FreeSpaceEvictsTheOldestUnlockedEntriesFirst)
{
    int32_t now = (int32_t)time(nullptr);
    MakeEntry(Shared() + "/a-oldest", now - 300, 1000);
    MakeEntry(Shared() + "/b-locked", now - 200, 1000);
    MakeEntry(Shared() + "/c-middle", now - 100, 1000);
    MakeEntry(Shared() + "/d-newest", now, 1000);
    // Sets a limit of 4500 bytes, enough for the four entries at about 1021 bytes each, 1000 of
    // data and 21 of information, and scans again.
    Cache().SetCacheLocation("Shared", 4500);
    Cache().WaitForScan();
    uint64_t entrySize = GetFolderSize(Shared() + "/a-oldest");
    ASSERT_EQ(4 * entrySize, Cache().GetUsedBytes(Folder()));

    File lock;
    ASSERT_TRUE(lock.Open(Shared() + "/b-locked/data", kReadPermission));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, true));

    // Room for 2 entries' worth past the limit: the oldest goes, the locked one stays, then the next.
    EXPECT_TRUE(Cache().FreeSpace(Folder(), 4500 - 2 * entrySize));
    // The request leaves room for exactly two entries. With four in use two must go: a-oldest
    // first, then c-middle, because b-locked is passed over even though it is older.
    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/a-oldest"));
    EXPECT_TRUE(IsDirectoryCreated(Shared() + "/b-locked"));
    EXPECT_FALSE(IsDirectoryCreated(Shared() + "/c-middle"));
    EXPECT_TRUE(IsDirectoryCreated(Shared() + "/d-newest"));
    EXPECT_EQ(2 * entrySize, Cache().GetUsedBytes(Folder()));

    // Asking for the whole limit needs an empty folder, which the locked entry prevents, so the
    // call reports failure.
    EXPECT_FALSE(Cache().FreeSpace(Folder(), 4500));
    EXPECT_TRUE(IsDirectoryCreated(Shared() + "/b-locked"));
    lock.Close();
}

TEST_F(DownloadCacheFixture, ARewrittenEntryCountsOnce)
{
    MakeEntry(Shared() + "/e", (int32_t)time(nullptr), 10);
    // The size comes from the argument, not from the 10 bytes on disk, and the second call
    // replaces the first: 40 bytes in use, not 140.
    Cache().AddEntry(Folder(), Shared() + "/e", 100);
    Cache().AddEntry(Folder(), Shared() + "/e", 40);
    EXPECT_EQ(1u, Cache().GetEntryCount(Folder()));
    EXPECT_EQ(40u, Cache().GetUsedBytes(Folder()));
}

TEST_F(DownloadCacheFixture, StartUpKeepsTheTemporaryFoldersOfRunningWritersOnly)
{
    // Three cases: a lock file that is held, one that nobody holds any more, and no lock file.
    // Only the held lock marks a running writer.
    std::string busy = Cache().GetTempFolder();
    std::string stale = Cache().GetTempFolder();
    std::string empty = Cache().GetTempFolder();
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(32u, GetLastPathNameComponent(busy).size());
    EXPECT_EQ(Root() + "/Temp", DeleteLastPathNameComponent(busy));
    File busyLock, staleLock;
    ASSERT_TRUE(busyLock.Open(busy + "/__lock", kWritePermission));
    ASSERT_TRUE(busyLock.Lock(kFileLockExclusive, true));
    ASSERT_TRUE(staleLock.Open(stale + "/__lock", kWritePermission));
    staleLock.Close();

    Cache().Initialize();
    // No wait for the scan here: the temporary folders are cleared before Initialize returns.
    EXPECT_TRUE(IsDirectoryCreated(busy));
    EXPECT_FALSE(IsDirectoryCreated(stale));
    EXPECT_FALSE(IsDirectoryCreated(empty));
    busyLock.Close();
}

TEST_F(DownloadCacheFixture, EntryInformationFilesListTheirNames)
{
    std::string folder = Cache().GetTempFolder();
    int length = Cache().WriteInfoFileNow(folder, { "mainData", "level1" });
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, folder + "/__info"));
    EXPECT_EQ((int)text.size(), length);
    int32_t written = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadDownloadCacheInfoFile(folder + "/__info", written, &names));
    EXPECT_NEAR((double)time(nullptr), (double)written, 5);
    EXPECT_EQ((std::vector<std::string>{ "mainData", "level1" }), names);
    EXPECT_EQ(0u, text.find("-1\n"));

    const std::string spaced = "-1\n\n1234\n2\n\nmainData\n\nlevel1\n";
    ASSERT_TRUE(WriteBytesToFile(spaced.data(), (int)spaced.size(), folder + "/__info"));
    // Emptied so that the names from the first read cannot satisfy the check below.
    names.clear();
    ASSERT_TRUE(ReadDownloadCacheInfoFile(folder + "/__info", written, &names)) << "blank lines are dropped";
    EXPECT_EQ(1234, written);
    EXPECT_EQ((std::vector<std::string>{ "mainData", "level1" }), names);
    // Returns the length written, so 0 means that the file could not be created.
    EXPECT_EQ(0, Cache().WriteInfoFileNow(folder + "/missing", {}));
}

TEST(DownloadCacheWithoutLibrary, HasNoRootAndNoTemporaryFolders)
{
    SetHostUserFolder("");
    EXPECT_EQ("", GetDownloadCacheFolderPath("Shared", true));
    EXPECT_EQ("", GetDownloadCache().GetTempFolder());
}
}
