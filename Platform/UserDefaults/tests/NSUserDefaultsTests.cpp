/*
 * Tests the store through real files in a temporary folder of its own for each test. Most tests
 * write with one store, or put raw bytes in place, and read with a second, so that what is checked
 * comes from the disk and not from memory. Wrapped fsync and rename calls record the order of a
 * save's steps, and a log capture shows whether an error was reported.
 */
#include "Platform/UserDefaults/NSUserDefaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/LogCapture.h"

// The test program links with fsync and rename wrapped (CMakeLists.txt): each call is recorded
// with the path it acts on, then made.
extern "C" int __real_fsync(int descriptor);
extern "C" int __real_rename(const char* from, const char* to);

namespace
{
// One list for the whole program, so it also holds calls from earlier tests; a test clears it just
// before the step it observes.
std::vector<std::string>& FileCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Linux lists a process's open descriptors as links under /proc/self/fd, which turns the bare
// number given to fsync back into a path. readlink adds no terminating zero, so the string is
// built from the returned length.
std::string PathOfDescriptor(int descriptor)
{
    char path[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path, sizeof(path) - 1);
    return length < 0 ? std::string("?") : std::string(path, size_t(length));
}
}

// With the linker's wrap option, calls to fsync arrive here and the __real_ name reaches the
// library's function, so the sync still happens.
extern "C" int __wrap_fsync(int descriptor)
{
    FileCalls().push_back("fsync " + PathOfDescriptor(descriptor));
    return __real_fsync(descriptor);
}

extern "C" int __wrap_rename(const char* from, const char* to)
{
    FileCalls().push_back(std::string("rename ") + from + " " + to);
    return __real_rename(from, to);
}

namespace
{
class NSUserDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-defaults-XXXXXX";
        m_Folder = mkdtemp(pattern);
        // The two inner folders do not exist yet, so a first save also has to create them.
        m_Path = m_Folder + "/Library/Preferences/orvex.userdefaults";
    }
    void TearDown() override
    {
        DeleteFileOrDirectoryRecursive(m_Folder);
    }
    void WriteRaw(const std::string& contents)
    {
        CreateFolderRecursive(m_Folder + "/Library/Preferences");
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(WriteBytesToFile(contents.data(), static_cast<int>(contents.size()), m_Path));
    }

    std::string m_Folder;
    std::string m_Path;
    LogCapture m_Log;
};

TEST_F(NSUserDefaultsTest, ValuesSurviveInAnotherStoreWithTheirTypeCodes)
{
    {
        NSUserDefaults defaults(m_Path);
        defaults.SetInteger("level", -42);
        defaults.SetFloat("volume", 0.1f);
        defaults.SetDouble("ratio", 1.0 / 3.0);
        defaults.SetObject("name\twith\nbreaks\\", "line one\nline\ttwo\\");
        defaults.SetObject("empty", "");
        // The lengths are given because a string built from the bare literal would end at the NUL:
        // 3 + 1 + 3 is 7, and 6 + 1 + 5 is 12.
        defaults.SetObject(std::string("nul\0key", 7), std::string("before\0after", 12));
        ASSERT_TRUE(defaults.Synchronize());
    }
    NSUserDefaults reread(m_Path);
    NSUserDefaultsValue value;
    ASSERT_TRUE(reread.ValueForKey("level", value));
    EXPECT_EQ("q", value.objCType);
    EXPECT_EQ(-42, value.IntValue());
    ASSERT_TRUE(reread.ValueForKey("volume", value));
    EXPECT_EQ("f", value.objCType);
    EXPECT_EQ(0.1f, value.FloatValue());
    ASSERT_TRUE(reread.ValueForKey("ratio", value));
    EXPECT_EQ("d", value.objCType);
    // Exact equality holds only because reals are stored without rounding; a short decimal form
    // would fail here.
    EXPECT_EQ(1.0 / 3.0, value.realValue);
    ASSERT_TRUE(reread.ValueForKey("name\twith\nbreaks\\", value));
    EXPECT_TRUE(value.IsString());
    EXPECT_EQ("line one\nline\ttwo\\", value.stringValue);
    ASSERT_TRUE(reread.ValueForKey("empty", value));
    EXPECT_EQ("", value.stringValue);
    ASSERT_TRUE(reread.ValueForKey(std::string("nul\0key", 7), value));
    EXPECT_EQ(std::string("before\0after", 12), value.stringValue);
    // Shows that the key was not cut at its NUL on the way through the file.
    EXPECT_FALSE(reread.ValueForKey("nul", value));
    EXPECT_FALSE(IsFileCreated(m_Path + ".tmp"));
    EXPECT_TRUE(m_Log.Empty());
}

// A saved store survives a power loss: its bytes reach the disk before the rename, and the
// folder that holds the new name after it.
TEST_F(NSUserDefaultsTest, ASaveSyncsTheFileThenRenamesThenSyncsTheFolder)
{
    NSUserDefaults defaults(m_Path);
    defaults.SetInteger("level", 3);
    // Drops what earlier tests recorded, so that the comparison sees this save alone.
    FileCalls().clear();
    ASSERT_TRUE(defaults.Synchronize());
    const std::string folder = m_Folder + "/Library/Preferences";
    const std::vector<std::string> expected = {
        "fsync " + m_Path + ".tmp",
        "rename " + m_Path + ".tmp " + m_Path,
        "fsync " + folder,
    };
    EXPECT_EQ(expected, FileCalls());
}

TEST_F(NSUserDefaultsTest, NothingIsWrittenBeforeSynchronize)
{
    NSUserDefaults defaults(m_Path);
    defaults.SetInteger("a", 1);
    EXPECT_FALSE(IsFileCreated(m_Path));
    defaults.RemoveObject("a");
    // Setting and then removing a key leaves the store empty but dirty, so this writes a file with
    // just the header.
    ASSERT_TRUE(defaults.Synchronize());
    NSUserDefaults reread(m_Path);
    EXPECT_TRUE(reread.DictionaryRepresentationKeys().empty());
}

TEST_F(NSUserDefaultsTest, CorruptStoresAreReportedAndReplacedByEmptyOnes)
{
    // Each entry breaks one rule of the format: the header, the closing newline, a fully numeric
    // value, a known type code, the tab between key and value, a valid escape. The last is a file
    // that exists but is empty, which unlike a missing file counts as corrupt.
    const char* kCorrupt[] = {
        "garbage",
        "orvex-user-defaults 1\nq level\t12",          // last line cut off
        "orvex-user-defaults 1\nq level\tnot-a-number\n",
        "orvex-user-defaults 1\nz level\t1\n",         // unknown type code
        "orvex-user-defaults 1\ns key-without-value\n",
        "orvex-user-defaults 1\ns bad\\escape\tx\n",
        "",
    };
    for (const char* contents : kCorrupt)
    {
        m_Log.Clear();
        WriteRaw(contents);
        NSUserDefaults defaults(m_Path);
        EXPECT_TRUE(defaults.DictionaryRepresentationKeys().empty()) << contents;
        // Exactly one entry also shows that the replacement was written, since a failed write
        // would log a second.
        ASSERT_EQ(1u, m_Log.Entries().size()) << contents;
        EXPECT_NE(std::string::npos, m_Log.Messages()[0].find("corrupt")) << contents;

        // The replacement is an empty store that reads back cleanly.
        m_Log.Clear();
        NSUserDefaults reread(m_Path);
        EXPECT_TRUE(reread.DictionaryRepresentationKeys().empty());
        EXPECT_TRUE(m_Log.Empty()) << contents;
    }
}

TEST_F(NSUserDefaultsTest, StoredRealsThatNoIntHoldsReadAsSaturatedInts)
{
    // The "f" line holds a number beyond float's range, but values are parsed as doubles, so it
    // loads as -1e300.
    WriteRaw("orvex-user-defaults 1\nd nan\tnan\nd big\t1e300\nf small\t-1e300\nd inf\tinf\nd whole\t-7.9\n");
    NSUserDefaults defaults(m_Path);
    // Not-a-number becomes 0, values out of range go to the nearest limit, and -7.9 loses its
    // fraction towards zero, giving -7.
    const std::pair<const char*, int> cases[] = {{"nan", 0}, {"big", INT_MAX}, {"small", INT_MIN}, {"inf", INT_MAX}, {"whole", -7}};
    for (const auto& [key, expected] : cases)
    {
        NSUserDefaultsValue value;
        ASSERT_TRUE(defaults.ValueForKey(key, value)) << key;
        EXPECT_EQ(expected, value.IntValue()) << key;
    }
    EXPECT_TRUE(m_Log.Empty());
}

TEST_F(NSUserDefaultsTest, AFailedWriteKeepsThePreviousStore)
{
    {
        NSUserDefaults defaults(m_Path);
        defaults.SetInteger("kept", 7);
        ASSERT_TRUE(defaults.Synchronize());
    }
    // Permission bits do not stop root, so the write below would succeed.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    std::string folder = m_Folder + "/Library/Preferences";
    // A folder without write permission refuses the new temporary file, so the save fails before
    // it touches the existing store.
    chmod(folder.c_str(), 0555);
    NSUserDefaults defaults(m_Path);
    defaults.SetInteger("kept", 8);
    // A non-fatal check, so the permissions are restored even if it fails; TearDown needs them to
    // delete the folder.
    EXPECT_FALSE(defaults.Synchronize());
    chmod(folder.c_str(), 0755);
    // The one message comes from the failed save; loading the existing store logs nothing.
    EXPECT_EQ(1u, m_Log.Entries().size());

    NSUserDefaults reread(m_Path);
    NSUserDefaultsValue value;
    ASSERT_TRUE(reread.ValueForKey("kept", value));
    EXPECT_EQ(7, value.IntValue());
}
}
