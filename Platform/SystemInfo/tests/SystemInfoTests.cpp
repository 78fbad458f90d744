/*
 * Checks the system queries against values the tests choose: host folders, languages, device
 * models and versions go in through the SetHost calls, and the matching getters must reflect them.
 * Those settings belong to the process, so what one test sets stays set for the next. Mappings
 * from text or flags to numbers run through tables of cases, with the failing input printed.
 * Queries about the real machine are held only to ranges, repeatability or the system's own
 * answer.
 */
#include "Platform/SystemInfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

TEST(SystemInfoTest, HostFolders)
{
    SetHostBundlePath("/tmp/bundle");
    SetHostUserFolder("/tmp/user");
    EXPECT_EQ(GetBundlePath(), "/tmp/bundle");
    EXPECT_EQ(GetBundlePathForData(), "/tmp/bundle");
    EXPECT_EQ(GetCachesFolder(), "/tmp/user/Library/Caches");
    EXPECT_EQ(GetLibraryFolder(), "/tmp/user/Library");
    EXPECT_EQ(GetDocumentsFolder(), "/tmp/user/Documents");
    EXPECT_EQ(GetUserDirectory(1), "");
    SetHostUserFolder("");
    EXPECT_EQ(GetDocumentsFolder(), "");
}

TEST(SystemInfoTest, LanguageTable)
{
    // The first entry decides: "pt-BR" before "en" gives 28. Letter case and whatever follows the
    // language code are ignored, and old and new codes agree ("iw" and "he" both give 17). Unknown
    // codes, a single letter and an empty list give 40.
    const struct
    {
        std::vector<std::string> languages;
        int expected;
    } cases[] = {
        {{"pt-BR", "en"}, 28}, {{"HR"}, 31}, {{"sr"}, 31}, {{"zz"}, 40}, {{}, 40}, {{"e"}, 40},
        {{"en_US.UTF-8"}, 10}, {{"iw"}, 17}, {{"he"}, 17}, {{"in"}, 20}, {{"id"}, 20}, {{"vi"}, 39},
        {{"af"}, 0}, {{"ZH-Hans"}, 6}, {{"uk"}, 38},
    };
    // The empty list has no element 0 to print, so the message names it "(none)".
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageFromPreferredLanguages(c.languages), c.expected)
            << (c.languages.empty() ? std::string("(none)") : c.languages[0]);
}

TEST(SystemInfoTest, SystemLanguageIsCachedForTheProcess)
{
    // This has to be the first GetSystemLanguage call in the process, because the first answer is
    // kept. "zz" gives 40 although the known "en" follows it.
    SetHostPreferredLanguages({"zz", "en"});
    EXPECT_EQ(GetSystemLanguage(), 40);
    SetHostPreferredLanguages({"de"});
    EXPECT_EQ(GetSystemLanguage(), 40);
}

TEST(SystemInfoTest, DeviceGenerations)
{
    // Listed models map to 1 through 14. An unlisted model of a known family gets that family's
    // fallback: 10001 for iPhone, 10002 for iPad, 10003 for iPod. Names outside the three families
    // give 0.
    const struct
    {
        const char* model;
        int generation;
    } cases[] = {{"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPhone3,3", 8}, {"iPhone4,1", 11},
                 {"iPhone5,2", 13}, {"iPod1,1", 4}, {"iPod4,1", 9}, {"iPod4,2", 10003}, {"iPod5,1", 14},
                 {"iPad1,1", 7}, {"iPad2,5", 10}, {"iPad3,4", 12}, {"iPad1,2", 10002}, {"iPhone6,1", 10001},
                 {"AppleTV2,1", 0}, {"x86_64", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation) << c.model;
    EXPECT_EQ(DeviceGenerationFromModel(nullptr), 0);
}

TEST(SystemInfoTest, DeviceGenerationComesFromTheHostModel)
{
    SetHostDeviceModel("iPad2,1");
    EXPECT_EQ(GetHostDeviceModel(), "iPad2,1");
    EXPECT_EQ(GetDeviceGeneration(), 10);
}

TEST(SystemInfoTest, VersionRanges)
{
    // The lower bound is inside the range and the upper one outside. Parts compare as numbers, so
    // 4.10 lies above 4.9, and missing parts count as zero, so "5" equals 5.0 and falls out.
    const struct
    {
        const char* version;
        bool inRange;
    } cases[] = {{"4.3", true}, {"4.3.5", true}, {"4.9", true}, {"5.0", false}, {"4.2.1", false}, {"4.10", true}, {"5", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsVersionInRange(c.version, "4.3", "5.0"), c.inRange) << c.version;
    EXPECT_GT(CompareVersionNumbers("4.10", "4.9"), 0);
    EXPECT_EQ(CompareVersionNumbers("5", "5.0.0"), 0);

    SetHostSystemVersion("6.1");
    EXPECT_TRUE(IsSystemVersionInRange("6.0", "7.0"));
    EXPECT_FALSE(IsSystemVersionInRange("3.0", "6.0"));
}

TEST(SystemInfoTest, ReachabilityFlags)
{
    // Without the reachable bit the answer is 0, even with the WWAN bit set. A required connection
    // cancels a plain link but not a WWAN one.
    const struct
    {
        unsigned flags;
        int reachability;
    } cases[] = {{0, 0},
                 {kReachabilityReachable | kReachabilityConnectionRequired, 0},
                 {kReachabilityReachable | kReachabilityIsWWAN, 1},
                 {kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired, 1},
                 {kReachabilityReachable, 2},
                 {kReachabilityIsWWAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(InternetReachabilityFromFlags(c.flags), c.reachability) << std::hex << c.flags;
    // The result depends on the network of the machine running the test, so both 0 and 2 pass.
    const int host = GetInternetReachability();
    EXPECT_TRUE(host == 0 || host == 2);
}

TEST(SystemInfoTest, MemoryFromMeminfo)
{
    // 8048576 / 1024 is 7859.94, and the fraction is dropped.
    EXPECT_EQ(MemoryMBFromMeminfo("MemTotal:        8048576 kB\nMemFree:  1000 kB\n"), 7859);
    EXPECT_EQ(MemoryMBFromMeminfo("MemFree:  1000 kB\n"), 0);
    EXPECT_EQ(MemoryMBFromMeminfo(nullptr), 0);
    const int megabytes = GetFreeMemoryMB();
    EXPECT_GT(megabytes, 0);
    // Both readings must match exactly, which a figure following current memory use could not
    // promise.
    EXPECT_EQ(GetFreeMemoryMB(), megabytes);
}

TEST(SystemInfoTest, ProcessorCount)
{
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_EQ(GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(SystemInfoTest, ExcludeFromBackup)
{
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/orvex-backup-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(ExcludeFromBackup(path), 0);
    unsigned char value = 0;
    const ssize_t length = getxattr(path, kBackupExclusionAttribute, &value, 1);
    // A negative length means the attribute could not be read, as on a file system without such
    // attributes. The value is then left unchecked, though ExcludeFromBackup must still have
    // returned 0.
    if (length >= 0)
    {
        EXPECT_EQ(length, 1);
        EXPECT_EQ(value, 1);
    }
    unlink(path);
    EXPECT_EQ(ExcludeFromBackup("/nonexistent/folder/file"), -1);
}

TEST(SystemInfoTest, TimeSinceStartupNeverDecreases)
{
    double previous = GetTimeSinceStartup();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetTimeSinceStartup();
        // Equal readings are allowed, since two calls may fall within one clock tick.
        EXPECT_GE(now, previous);
        previous = now;
    }
}
