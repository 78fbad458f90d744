/*
 * Exercises opening, reading, writing, locking, listing, mapping and deleting against the real
 * POSIX file system. Each test gets a temporary folder that SetUp also makes the base directory,
 * so a relative name and Path(name) reach the same file. The base directory, the working directory
 * and the host folders outlive a single test, so whatever a test changes has to be put back. Tests
 * that count log entries create their LogCapture just before the calls that are meant to fail.
 */
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/MappedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegularFile.h"
#include "tests/fixtures/LogCapture.h"
#include "Platform/SystemInfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A fresh temporary folder per test, made the base directory for relative paths.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array. It
        // holds the real folder name by the time m_Root copies it.
        char pattern[] = "/tmp/orvex-file-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        // Read before the base is changed, because TearDown can restore only what was saved here.
        m_PreviousBase = GetCurrentDirectory();
        SetCurrentDirectory(m_Root);
    }

    void TearDown() override
    {
        // The base moves away first, so it does not name a folder that has already been deleted.
        SetCurrentDirectory(m_PreviousBase);
        DeleteFileOrDirectory(m_Root);
    }

    std::string Path(const char* name) const { return AppendPathName(m_Root, name); }

    // ASSERT_TRUE returns from this helper only: after a failed write the test is marked as
    // failed, but the calling test runs on. The path is absolute, so the helper works whatever the
    // base directory is at the time.
    void WriteText(const char* name, const std::string& text) const
    {
        ASSERT_TRUE(WriteBytesToFile(text.data(), (int)text.size(), Path(name)));
    }

    std::string m_Root;
    std::string m_PreviousBase;
};
}

TEST_F(FileTest, OpenModes)
{
    File file;
    ASSERT_TRUE(file.Open("data.bin", kWritePermission));
    EXPECT_TRUE(IsFileCreated(Path("data.bin"))) << "relative paths resolve against the base directory";
    EXPECT_TRUE(file.Write(0, "hello", 5));
    EXPECT_TRUE(file.Close());
    // Closing also clears the stored path, and the same File object can then be opened again with
    // another permission, as the steps below do.
    EXPECT_EQ("", file.GetPath());

    // Append starts at the end of what is there.
    ASSERT_TRUE(file.Open("data.bin", kAppendPermission));
    // The 5 bytes of "hello" put the start position at 5, and the 6 bytes of " world" bring the
    // file to the 11 checked further down.
    EXPECT_EQ(5, file.GetPosition());
    EXPECT_TRUE(file.WriteAppend(" world", 6));
    file.Close();

    // Read-write keeps the content and writes in place.
    ASSERT_TRUE(file.Open("data.bin", kReadWritePermission));
    // One byte replaced at offset 0 turns "hello world" into "Jello world" and leaves the length
    // at 11. Truncation or insertion would show up in the length.
    EXPECT_TRUE(file.Write(0, "J", 1));
    file.Close();

    std::string content;
    ASSERT_TRUE(ReadStringFromFile(&content, "data.bin"));
    EXPECT_EQ("Jello world", content);
    EXPECT_EQ(11, GetFileLength(Path("data.bin")));

    // Write mode truncates.
    ASSERT_TRUE(file.Open("data.bin", kWritePermission));
    file.Close();
    EXPECT_EQ(0, GetFileLength("data.bin"));

    LogCapture log;
    // Read-write access does not create a missing file, unlike write access at the top of the
    // test. The message carries the path as the caller gave it, not the resolved one.
    EXPECT_FALSE(file.Open("missing.bin", kReadWritePermission));
    EXPECT_TRUE(log.Has("Failed to open file at path: missing.bin", kError));
}

TEST_F(FileTest, ReadTracksThePositionAndStopsAtTheEnd)
{
    WriteText("ten.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(Path("ten.bin"), kReadPermission));
    char buffer[16] = {};
    // The arguments are the offset, the buffer and the count; the result is the number of bytes
    // delivered.
    EXPECT_EQ(4, file.Read(0, buffer, 4));
    EXPECT_EQ(4, file.GetPosition());
    EXPECT_EQ(std::string("0123"), std::string(buffer, 4));

    // Past the end: the bytes that were there, position advanced by that count.
    EXPECT_EQ(3, file.Read(7, buffer, 10));
    EXPECT_EQ(std::string("789"), std::string(buffer, 3));
    // 7 + 3 = 10: the position moves by the bytes read, not by the 10 asked for, which would give
    // 17.
    EXPECT_EQ(10, file.GetPosition());
    // Offset 10 is exactly the end of the ten bytes, so nothing is left and the answer is 0.
    EXPECT_EQ(0, file.Read(10, buffer, 4));
    file.Close();
}

TEST_F(FileTest, ClosedFileAndFailedSeekAreReported)
{
    LogCapture log;
    File file;
    char buffer[4];
    // A File that was not opened answers each call with a plain failure value, 0 or false, and a
    // log entry.
    EXPECT_EQ(0, file.Read(0, buffer, 4));
    EXPECT_FALSE(file.Write(0, "x", 1));
    EXPECT_FALSE(file.WriteAppend("x", 1));
    EXPECT_TRUE(log.Has("Reading failed because the file was not opened", kError));
    // Write and WriteAppend log the same message, one entry each, hence 2.
    EXPECT_EQ(2, log.Count("Writing failed because the file was not opened"));

    WriteText("small.bin", "abc");
    ASSERT_TRUE(file.Open("small.bin", kReadPermission));
    // A negative offset cannot be sought, so no byte is read. The position afterwards is -1 rather
    // than the old 0 or the requested -5.
    EXPECT_EQ(0, file.Read(-5, buffer, 1));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_TRUE(log.Has("Seeking in file small.bin", kError));
    // The next positioned access seeks again.
    EXPECT_EQ(2, file.Read(1, buffer, 4));
    // Offset 1 in "abc" leaves the two bytes "bc", so the position recovers from -1 to 1 + 2 = 3.
    EXPECT_EQ(3, file.GetPosition());
    file.Close();
}

TEST_F(FileTest, SilentAndRetryFlags)
{
    LogCapture log;
    File file;
    // The silent flag drops only the log entry; the result still reports the failure.
    EXPECT_FALSE(file.Open("absent", kReadPermission, kFileFlagSilent));
    EXPECT_EQ(0u, log.Entries().size());

    // A steady clock, because a change of the system time during the pauses would distort the
    // measurement.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open("absent", kReadPermission, kFileFlagRetry));
    // Four pauses of 0.2 s add up to 0.8 s, and the limit below sits slightly under that to allow
    // for timer rounding.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Five attempts with four pauses of 0.2 s between them.
    EXPECT_GE(seconds, 0.79);
    // The failure is logged once for the whole series, not once per attempt.
    EXPECT_EQ(1, log.Count("Failed to open file at path: absent"));
}

TEST_F(FileTest, WholeFileHelpers)
{
    WriteText("text.txt", "abcdef");
    char buffer[8] = {};
    // ReadFromFile succeeds only when the full count arrives: 6 and 3 bytes can be had from a
    // six-byte file, 7 cannot.
    EXPECT_TRUE(ReadFromFile("text.txt", buffer, 6));
    EXPECT_TRUE(ReadFromFile("text.txt", buffer, 3));
    EXPECT_FALSE(ReadFromFile("text.txt", buffer, 7)) << "fewer bytes than asked";
    EXPECT_FALSE(ReadFromFile("nothing.txt", buffer, 1));

    // Starts with old text so that reading the empty file below proves the string is replaced, not
    // just left alone.
    std::string content = "stale";
    EXPECT_FALSE(ReadStringFromFile(&content, "nothing.txt"));
    WriteText("empty.txt", "");
    EXPECT_TRUE(ReadStringFromFile(&content, "empty.txt"));
    EXPECT_EQ("", content);
    // A missing file has length 0, the same as an empty one, so the length alone cannot tell them
    // apart.
    EXPECT_EQ(0, GetFileLength("nothing.txt"));

    LogCapture log;
    // Missing parent folders are not created on the way; the open fails and is logged once.
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("no/such/dir/file")));
    EXPECT_EQ(1, log.Count("Failed to open file at path: "));
}

TEST_F(FileTest, DirectoriesListingAndRecursiveDelete)
{
    EXPECT_TRUE(CreateDirectory("sub"));
    // Repeated on purpose: a folder that is already there counts as success.
    EXPECT_TRUE(CreateDirectory("sub"));
    EXPECT_TRUE(IsDirectoryCreated("sub"));
    EXPECT_FALSE(IsFileCreated("sub"));
    WriteText("sub/b.txt", "b");
    WriteText("sub/a.txt", "a");
    // Names with a leading dot or a trailing tilde are written here so that the listing below can
    // show that it leaves them out.
    WriteText("sub/.hidden", "h");
    WriteText("sub/old~", "o");
    EXPECT_FALSE(CreateDirectory("sub/a.txt")) << "a file is in the way";
    EXPECT_TRUE(CreateFolderRecursive(Path("deep/er/est")));
    EXPECT_TRUE(IsDirectoryCreated("deep/er/est"));
    WriteText("deep/er/est/leaf", "x");

    std::set<std::string> contents;
    EXPECT_TRUE(GetFolderContentsAtPath("sub", contents));
    // Listed names keep the folder prefix that was passed in, so they can be used as paths
    // straight away.
    EXPECT_EQ((std::set<std::string>{ "sub/a.txt", "sub/b.txt" }), contents);
    EXPECT_FALSE(GetFolderContentsAtPath("missing", contents));

    EXPECT_TRUE(DeleteFileOrDirectory("deep"));
    EXPECT_FALSE(IsDirectoryCreated("deep"));
    EXPECT_TRUE(DeleteFileOrDirectory("sub/a.txt"));
    EXPECT_FALSE(IsFileCreated("sub/a.txt"));
    // The previous call removed the file, so deleting it again reports failure.
    EXPECT_FALSE(DeleteFileOrDirectory("sub/a.txt"));
    // This variant returns a status where nonzero means failure, the opposite sense of the bool
    // from DeleteFileOrDirectory.
    EXPECT_NE(0, DeleteFileOrDirectoryRecursive(Path("never")));

    // A link to a folder is removed, not followed.
    CreateDirectory("target");
    WriteText("target/keep", "k");
    ASSERT_EQ(0, symlink(Path("target").c_str(), Path("link").c_str()));
    EXPECT_TRUE(DeleteFileOrDirectory("link"));
    EXPECT_TRUE(IsFileCreated("target/keep"));
}

// Relative paths go under the base directory; with none set, a first folder has nowhere to go
// and nothing is made in the process's working directory instead.
TEST_F(FileTest, RecursiveFoldersResolveAgainstTheBaseDirectory)
{
    // A regular file in the way, both as the folder itself ("file") and as a parent ("file/sub").
    WriteText("file", "f");
    char previousWorking[4096];
    ASSERT_NE(nullptr, getcwd(previousWorking, sizeof previousWorking));
    // The working directory becomes the root, so a folder wrongly created relative to it would
    // appear as "alone" under m_Root, where the last check looks.
    ASSERT_EQ(0, chdir(m_Root.c_str()));
    struct Case
    {
        std::string path;
        bool withBase;
        bool answer;
        const char* made;   // under the root afterwards, or null
    };
    // The cases run in order and share the folder: the second "one" finds the folder made by the
    // first and must still succeed. An absolute path needs no base, so it works with none set.
    const Case cases[] = {
        { "one", true, true, "one" },
        { "two/deep/er", true, true, "two/deep/er" },
        { "one", true, true, "one" },
        { "file", true, false, nullptr },
        { "file/sub", true, false, nullptr },
        { "alone", false, false, nullptr },
        { "alone/child", false, false, nullptr },
        { Path("absolute/child"), false, true, "absolute/child" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + (c.withBase ? " with a base" : " without a base"));
        SetCurrentDirectory(c.withBase ? m_Root : std::string());
        EXPECT_EQ(c.answer, CreateFolderRecursive(c.path));
        // The base has to be back before the check, since c.made is relative and is resolved
        // against it.
        SetCurrentDirectory(m_Root);
        if (c.made)
        {
            EXPECT_TRUE(IsDirectoryCreated(c.made));
        }
    }
    EXPECT_FALSE(IsDirectoryCreated("alone"));
    // TearDown restores only the base directory, so the process's working directory is restored
    // here.
    ASSERT_EQ(0, chdir(previousWorking));
}

TEST_F(FileTest, LockProbe)
{
    CreateDirectory("locked");
    WriteText("locked/held.bin", "data");
    WriteText("free.bin", "data");
    EXPECT_FALSE(IsFileOrDirectoryLocked("free.bin"));
    EXPECT_FALSE(IsFileOrDirectoryLocked("locked"));

    // The holder lives in the same process as the probe. The lock therefore has to conflict
    // between two separate opens of one file, as flock locks do; POSIX record locks belong to the
    // process and would not show.
    File holder;
    ASSERT_TRUE(holder.Open("locked/held.bin", kReadPermission));
    ASSERT_TRUE(holder.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(IsFileOrDirectoryLocked("locked/held.bin"));
    // A folder counts as locked as soon as a file inside it is, and is free again once that lock
    // is released.
    EXPECT_TRUE(IsFileOrDirectoryLocked("locked"));
    EXPECT_TRUE(holder.Lock(kFileLockUnlock, false));
    EXPECT_FALSE(IsFileOrDirectoryLocked("locked"));
    holder.Close();
    // A path that does not exist is reported as not locked.
    EXPECT_FALSE(IsFileOrDirectoryLocked("does-not-exist"));
}

TEST_F(FileTest, AbsolutePaths)
{
    EXPECT_TRUE(IsAbsoluteFilePath("/a"));
    EXPECT_FALSE(IsAbsoluteFilePath("a"));
    EXPECT_FALSE(IsAbsoluteFilePath(""));
    EXPECT_EQ("/x/y", PathToAbsolutePath("/x/y"));
    // A relative path is joined to the base directory, which SetUp set to m_Root.
    EXPECT_EQ(m_Root + "/rel", PathToAbsolutePath("rel"));
}

TEST_F(FileTest, WellKnownFoldersLieUnderTheLaunchersFolders)
{
    // The host folders are shared settings that TearDown does not touch, so they are saved here
    // and put back at the end.
    std::string previousBundle = GetHostBundlePath();
    std::string previousUser = GetHostUserFolder();

    SetHostBundlePath("");
    SetHostUserFolder("");
    EXPECT_EQ("", GetDataFolder()) << "no bundle must not mean the working directory";
    EXPECT_EQ("", GetStreamingAssetsFolder());
    EXPECT_EQ("", GetTemporaryCacheFolder());
    EXPECT_EQ("", GetPersistentDataFolder());

    // A relative bundle path is treated like none at all: the answer is empty, not a path under
    // the base directory.
    SetHostBundlePath("relative.app");
    EXPECT_EQ("", GetDataFolder());

    SetHostBundlePath(Path("Game.app"));
    SetHostUserFolder(Path("home"));
    EXPECT_EQ(Path("Game.app/Data"), GetDataFolder());
    EXPECT_EQ(Path("Game.app/Data/Raw"), GetStreamingAssetsFolder());

    // The "home" folder is not created by the test, so the folders found to exist below were made
    // while the paths were set or asked for.
    std::string caches = GetTemporaryCacheFolder();
    std::string documents = GetPersistentDataFolder();
    EXPECT_EQ(GetCachesFolder(), caches);
    EXPECT_EQ(GetDocumentsFolder(), documents);
    // A match at index 0 means the path begins with the test's root.
    EXPECT_EQ(0u, caches.find(m_Root));
    EXPECT_TRUE(IsDirectoryCreated(caches));
    EXPECT_TRUE(IsDirectoryCreated(documents));

    SetHostBundlePath(previousBundle);
    SetHostUserFolder(previousUser);
}

// What a reader is told of each kind of path: only a regular file with bytes gives a mapping.
TEST_F(FileTest, MappedFileKinds)
{
    // The explicit length 8 keeps the zero byte and what follows; without it the string would end
    // after "MZ". The comparison at the end passes the size for the same reason.
    WriteText("bytes.bin", std::string("MZ\0\x90tail", 8));
    WriteText("empty.bin", "");
    ASSERT_TRUE(CreateDirectory(Path("folder")));
    // An empty file exists but has no data pointer, so Exists alone does not allow a read. A
    // folder is reported just like a missing file.
    struct Case
    {
        const char* name;
        bool exists, empty;
        size_t size;
    } cases[] = {
        { "bytes.bin", true, false, 8 },
        { "empty.bin", true, true, 0 },
        { "missing.bin", false, false, 0 },
        { "folder", false, false, 0 },
    };
    for (const Case& c : cases)
    {
        MappedFile file(Path(c.name));
        EXPECT_EQ(c.exists, file.Exists()) << c.name;
        EXPECT_EQ(c.empty, file.IsEmpty()) << c.name;
        EXPECT_EQ(c.size, file.Size()) << c.name;
        EXPECT_EQ(c.size > 0, file.Data() != nullptr) << c.name;
    }
    MappedFile file(Path("bytes.bin"));
    ASSERT_NE(nullptr, file.Data());
    EXPECT_EQ(std::string("MZ\0\x90tail", 8), std::string(static_cast<const char*>(file.Data()), file.Size()));
}

// A named pipe (no writer ever comes) or a device in a file's place: every opener answers at once,
// as for a file it cannot open, and says what is there; a regular file still opens.
TEST_F(FileTest, OpenersRefuseWhatIsNotARegularFileWithoutWaiting)
{
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never reaches an end,
    // so a reader that took either for a file would hang. The device is reached through a link,
    // and the fault describes the target, not the link.
    ASSERT_EQ(0, mkfifo(Path("pipe").c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/zero", Path("zero").c_str()));
    WriteText("regular", "bytes");
    struct Case
    {
        const char* name;
        const char* fault;
    };
    const Case cases[] = {
        { "pipe", "is a named pipe, not a regular file" },
        { "zero", "is a character device, not a regular file" },
        { "regular", "" },
    };
    const auto started = std::chrono::steady_clock::now();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool regular = *c.fault == '\0';
        EXPECT_EQ(c.fault, NonRegularFileFault(Path(c.name)));
        std::string fault;
        const int descriptor = OpenRegularFile(Path(c.name), O_RDONLY, &fault);
        EXPECT_EQ(regular, descriptor >= 0);
        EXPECT_EQ(c.fault, fault);
        // The descriptor belongs to the caller, who has to close it.
        if (descriptor >= 0)
        {
            EXPECT_EQ(0, fcntl(descriptor, F_GETFL) & O_NONBLOCK) << "reads block as usual";
            close(descriptor);
        }
        MappedFile mapped(Path(c.name));
        EXPECT_EQ(c.fault, mapped.Fault());
        EXPECT_EQ(regular, mapped.Data() != nullptr);
        std::string text;
        EXPECT_EQ(regular, ReadStringFromFile(&text, c.name));
        // The text "bytes" is 5 long; a refused path has length 0, as a missing file does.
        EXPECT_EQ(regular ? 5 : 0, GetFileLength(c.name));
        // The write permissions last: one of them empties the regular file.
        for (int permission : { kReadPermission, kReadWritePermission, kAppendPermission, kWritePermission })
        {
            File file;
            EXPECT_EQ(regular, file.Open(c.name, permission, kFileFlagSilent)) << permission;
            file.Close();
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // An empty fault does not promise that the path can be opened: a missing file and a folder
    // give one too.
    EXPECT_EQ("", NonRegularFileFault(Path("missing"))) << "a file another library may do without";
    EXPECT_EQ("", NonRegularFileFault(m_Root)) << "a folder is looked into, not read";
}
