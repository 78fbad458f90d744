/*
 * Wraps C streams in a class that tracks its own position, and adds whole-file helpers, directory
 * queries, recursive creation and deletion, and a lock probe. File::Open and OpenFileWithMode both
 * open through OpenRegularStream, which turns a permission into descriptor flags and a stream
 * mode. Relative paths are joined to the shared base directory just before a system call, so that
 * directory has to be set before they are used. Read and Write seek only when the requested
 * position differs from the tracked one.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegularFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace
{
// Both tables are indexed by FilePermission, so their order must match the enum and each other.
// Index 2 has no O_CREAT, which is why read-write needs an existing file.
const char* const kOpenModes[] = { "rb", "wb", "r+b", "ab" };
const int kOpenFlags[] = { O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR, O_WRONLY | O_CREAT | O_APPEND };
const int kRetryAttempts = 5;
const double kRetryDelaySeconds = 0.2;

// Written once at start-up, read by any thread afterwards.
std::string gBaseDirectory;

void LogFileError(const char* what, const std::string& path)
{
    ErrorString(std::string(what) + path);
}

// Size of an open stream, the position left at the start; -1 on failure.
int64_t StreamLength(FILE* stream)
{
    if (fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    int64_t size = ftello(stream);
    if (fseeko(stream, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

// A stream over the regular file only: an open of anything else could block or never end.
FILE* OpenRegularStream(const std::string& absolute, int permission)
{
    const int descriptor = OpenRegularFile(absolute, kOpenFlags[permission]);
    if (descriptor < 0)
        return nullptr;
    // On success the stream owns the descriptor and fclose closes it. A failed fdopen takes no
    // ownership, so the descriptor has to be closed here or it would leak.
    FILE* stream = fdopen(descriptor, kOpenModes[permission]);
    if (stream == nullptr)
        close(descriptor);
    return stream;
}

bool StatPath(const std::string& path, struct stat& info)
{
    // Follows symbolic links, and a failure of any kind, such as a denied parent folder, reads the
    // same as a missing path.
    return stat(PathToAbsolutePath(path).c_str(), &info) == 0;
}
}

File::File() : m_Position(0), m_Stream(nullptr) {}

File::~File() {}

bool File::Open(const std::string& path, int permission, int flags)
{
    Close();
    m_Path = path;
    // The permission indexes the mode and flag tables, so it is checked before use. This message
    // appears even with kFileFlagSilent, which covers only failed opens.
    if (permission < kReadPermission || permission > kAppendPermission)
    {
        LogFileError("Failed to open file at path: ", path);
        return false;
    }

    std::string absolute = PathToAbsolutePath(path);
    int attempts = (flags & kFileFlagRetry) ? kRetryAttempts : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        m_Stream = OpenRegularStream(absolute, permission);
        m_Position = 0;
        if (m_Stream != nullptr)
        {
            // A stream over an appending descriptor starts at 0 until its first write.
            if (permission == kAppendPermission && fseeko(m_Stream, 0, SEEK_END) == 0)
                m_Position = ftello(m_Stream);
            // Its readers take whole blocks: a stream buffer would only split each read in two.
            if (permission == kReadPermission)
                setvbuf(m_Stream, nullptr, _IONBF, 0);
            return true;
        }
        // No wait follows the last attempt: five attempts sleep four times, so a file that never
        // opens costs about 0.8 seconds of waiting on the calling thread.
        if (attempt < attempts)
            Thread::Sleep(kRetryDelaySeconds);
    }

    if (!(flags & kFileFlagSilent))
        LogFileError("Failed to open file at path: ", path);
    return false;
}

bool File::SeekTo(int64_t position)
{
    // Sequential access skips the system call: after 100 bytes read at 0 the tracked position is
    // 100, and a read at 100 goes straight on. This holds only while each transfer updates
    // m_Position.
    if (position == m_Position)
        return true;
    if (position < 0 || fseeko(m_Stream, (off_t)position, SEEK_SET) != 0)
    {
        // The stream's real place is now unknown. No valid offset equals -1, so the next access at
        // one has to seek.
        m_Position = -1;
        LogFileError("Seeking in file ", m_Path);
        return false;
    }
    m_Position = position;
    return true;
}

int File::Read(int64_t position, void* buffer, int length)
{
    if (m_Stream == nullptr)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (length < 0 || !SeekTo(position))
        return 0;

    size_t count = fread(buffer, 1, (size_t)length, m_Stream);
    // A short count alone may just be the end of the file, so ferror decides. Reading 100 bytes at
    // 80 from a 120-byte file returns 40 and leaves the position at 120.
    if (count < (size_t)length && ferror(m_Stream))
    {
        m_Position = -1;
        LogFileError("Reading from file ", m_Path);
        return 0;
    }
    m_Position += (int64_t)count;
    return (int)count;
}

int File::ReadTwo(int64_t position, void* first, int firstLength, void* second, int secondLength)
{
    if (m_Stream == nullptr)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    // The sum of both lengths must fit the int result. Negative lengths are ruled out first, so
    // the subtraction cannot overflow.
    if (position < 0 || firstLength < 0 || secondLength < 0 || firstLength > INT_MAX - secondLength)
        return 0;
    // A reading stream is unbuffered and the call leaves the descriptor's offset alone, so the
    // stream's position stays as it was.
    iovec parts[2] = {{first, size_t(firstLength)}, {second, size_t(secondLength)}};
    const ssize_t count = preadv(fileno(m_Stream), parts, 2, (off_t)position);
    if (count < 0)
    {
        LogFileError("Reading from file ", m_Path);
        return 0;
    }
    return (int)count;
}

bool File::Write(int64_t position, const void* data, int length)
{
    if (m_Stream == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (length < 0 || !SeekTo(position))
        return false;

    // The bytes may still sit in the stream's buffer after this succeeds; an error in flushing
    // them can surface as late as fclose.
    if (fwrite(data, 1, (size_t)length, m_Stream) != (size_t)length)
    {
        m_Position = -1;
        LogFileError("Writing to file ", m_Path);
        return false;
    }
    m_Position += length;
    return true;
}

bool File::WriteAppend(const void* data, int length)
{
    if (m_Stream == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (length < 0 || fwrite(data, 1, (size_t)length, m_Stream) != (size_t)length)
    {
        LogFileError("Writing to file ", m_Path);
        return false;
    }
    m_Position += length;
    return true;
}

bool File::Close()
{
    if (m_Stream != nullptr)
    {
        // The stream is gone even when fclose reports an error, so the pointer is dropped either
        // way and must not be closed again.
        if (fclose(m_Stream) != 0)
            LogFileError("Closing file ", m_Path);
        m_Stream = nullptr;
    }
    m_Path.clear();
    return true;
}

bool File::Lock(int operation, bool block)
{
    if (m_Stream == nullptr)
        return false;
    // The operation reaches flock unchanged, so the FileLockOperation values have to equal the
    // system's own. An exclusive request without blocking becomes 2 | 4 = 6 and fails at once if
    // another holder has the lock.
    if (!block)
        operation |= kFileLockNonBlocking;
    return flock(fileno(m_Stream), operation) == 0;
}

FILE* OpenFileWithMode(const std::string& path, const char* mode)
{
    // The mode must match a table entry exactly: "rb" opens, while "r" or "rb+" ends in EINVAL.
    for (int permission = kReadPermission; permission <= kAppendPermission; ++permission)
        if (strcmp(mode, kOpenModes[permission]) == 0)
            return OpenRegularStream(PathToAbsolutePath(path), permission);
    errno = EINVAL;
    return nullptr;
}

int64_t GetFileLength(const std::string& path)
{
    FILE* stream = OpenFileWithMode(path, "rb");
    if (stream == nullptr)
        return 0;
    int64_t size = StreamLength(stream);
    fclose(stream);
    // Zero stands for an empty file as well as for one that cannot be opened or measured; callers
    // that need the difference must check separately.
    return size < 0 ? 0 : size;
}

// When the file cannot be opened or measured the target string keeps its old content; after a
// short read it is cleared, so no partial text is left.
bool ReadStringFromFile(std::string* data, const std::string& path)
{
    FILE* stream = OpenFileWithMode(path, "rb");
    if (stream == nullptr)
        return false;
    long size = StreamLength(stream);
    if (size < 0)
    {
        fclose(stream);
        return false;
    }
    data->resize((size_t)size);
    bool ok = size == 0 || fread(&(*data)[0], 1, (size_t)size, stream) == (size_t)size;
    fclose(stream);
    if (!ok)
        data->clear();
    return ok;
}

bool ReadFromFile(const std::string& path, void* buffer, int length)
{
    FILE* stream = OpenFileWithMode(path, "rb");
    if (stream == nullptr)
        return false;
    long size = StreamLength(stream);
    // The file may be longer than asked: 16 bytes of a 100-byte file succeed, 16 of a 10-byte file
    // fail before anything is read. The sign check comes first because a negative length would
    // become huge as size_t.
    bool ok = length >= 0 && size >= (long)length && fread(buffer, 1, (size_t)length, stream) == (size_t)length;
    fclose(stream);
    return ok;
}

bool WriteBytesToFile(const void* data, int length, const std::string& path)
{
    File file;
    if (!file.Open(path, kWritePermission, 0))
        return false;
    bool ok = file.WriteAppend(data, length);
    file.Close();
    return ok;
}

bool IsAbsoluteFilePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(gBaseDirectory, path);
}

const std::string& GetCurrentDirectory()
{
    return gBaseDirectory;
}

void SetCurrentDirectory(const std::string& path)
{
    gBaseDirectory = path;
}

bool IsFileCreated(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool IsDirectoryCreated(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool CreateDirectory(const std::string& path)
{
    if (IsFileCreated(path))
        return false;
    if (IsDirectoryCreated(path))
        return true;
    // Makes one level only, so the parent must exist. It also fails if another thread creates the
    // directory after the check above, which CreateFolderRecursive allows for by looking again.
    return mkdir(PathToAbsolutePath(path).c_str(), 0755) == 0;
}

// A path without "/" has the base directory for its parent: with none set (or none on disk)
// there is nowhere to make it.
bool CreateFolderRecursive(const std::string& path)
{
    const std::string parent = DeleteLastPathNameComponent(path);
    if (!IsDirectoryCreated(parent))
    {
        if (path.find('/') == std::string::npos)
            return false;
        // The result can be ignored: if the parent is still missing, creating this level fails
        // too. For /a/b/c with only /a present, this call makes /a/b and the return line makes c.
        CreateFolderRecursive(parent);
    }
    // Another thread may have made it meanwhile: what counts is that it is there.
    return CreateDirectory(path) || IsDirectoryCreated(path);
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths)
{
    DIR* directory = opendir(PathToAbsolutePath(path).c_str());
    if (directory == nullptr)
        return false;
    while (dirent* entry = readdir(directory))
    {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || IsHiddenFileName(name, strlen(name)))
            continue;
        // Entries keep the caller's prefix, so a relative path gives relative results. The set is
        // not cleared first, so several folders can be gathered into one.
        paths.insert(AppendPathName(path, name));
    }
    closedir(directory);
    return true;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return DeleteFileOrDirectoryRecursive(PathToAbsolutePath(path)) == 0;
}

int DeleteFileOrDirectoryRecursive(const std::string& path)
{
    struct stat info;
    // lstat looks at a link itself, so a symbolic link to a directory is unlinked and the
    // directory it points to keeps its contents.
    int result = lstat(path.c_str(), &info);
    if (result != 0)
        return result;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str());

    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return -1;
    while (dirent* entry = readdir(directory))
    {
        // Hidden entries are deleted too, unlike in GetFolderContentsAtPath, because rmdir below
        // needs an empty directory. The first failure stops the walk, and whatever was deleted
        // before it stays deleted.
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        result = DeleteFileOrDirectoryRecursive(AppendPathName(path, entry->d_name));
        if (result != 0)
        {
            closedir(directory);
            return result;
        }
    }
    closedir(directory);
    return rmdir(path.c_str());
}

// Probes by trying to take an exclusive lock without waiting, and gives it back at once if it
// succeeds. A file that cannot be opened counts as locked, a missing path does not. Directories
// are searched recursively, but hidden entries are left out.
bool IsFileOrDirectoryLocked(const std::string& path)
{
    if (IsDirectoryCreated(path))
    {
        std::set<std::string> entries;
        GetFolderContentsAtPath(path, entries);
        for (const std::string& entry : entries)
            if (IsFileOrDirectoryLocked(entry))
                return true;
        return false;
    }
    if (!IsFileCreated(path))
        return false;

    File file;
    if (!file.Open(path, kReadPermission, 0))
        return true;
    bool locked = !file.Lock(kFileLockExclusive, false);
    if (!locked)
        file.Lock(kFileLockUnlock, false);
    file.Close();
    return locked;
}

bool IsHiddenFileName(const char* name, size_t length)
{
    // The empty name is tested first, since name[length - 1] would otherwise read before the
    // start. Matches include ".git" and "notes~", and below "CVS" and "a.TMP" in any letter case.
    if (length == 0 || name[0] == '.' || name[length - 1] == '~')
        return true;
    if (length == 3 && strncasecmp(name, "cvs", 3) == 0)
        return true;
    return length >= 4 && strncasecmp(name + length - 4, ".tmp", 4) == 0;
}
