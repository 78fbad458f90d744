#pragma once
// File access over the C library's buffered streams, whole-file helpers and
// directory queries. Relative paths resolve against the process-wide base
// directory that start-up sets to the application folder.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

enum FilePermission
{
    kReadPermission = 0,        // "rb"
    kWritePermission = 1,       // "wb": create or truncate
    kReadWritePermission = 2,   // "r+b": an existing file
    kAppendPermission = 3,      // "ab"
};

enum FileOpenFlags
{
    kFileFlagSilent = 1 << 0,   // no message when the file cannot be opened
    kFileFlagRetry = 1 << 1,    // up to 5 attempts, 0.2 seconds apart
};

enum FileLockOperation
{
    kFileLockExclusive = 2,
    kFileLockNonBlocking = 4,
    kFileLockUnlock = 8,
};

class File
{
public:
    File();
    // Does not close: call Close.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Only a regular file opens (see RegularFile.h).
    bool Open(const std::string& path, int permission, int flags = 0);
    // Bytes read (0 on failure); a short count at the end of the file is not an error.
    // Positions are 64-bit: files may be larger than 2 GiB.
    int Read(int64_t position, void* buffer, int length);
    // As Read, filling first and then second from position on in one system call; for a file
    // opened for reading, whose stream holds no buffered bytes.
    int ReadTwo(int64_t position, void* first, int firstLength, void* second, int secondLength);
    bool Write(int64_t position, const void* data, int length);
    // Writes at the stream's current position.
    bool WriteAppend(const void* data, int length);
    bool Close();
    bool Lock(int operation, bool block);

    bool IsOpen() const { return m_Stream != nullptr; }
    // -1 after a failed seek, read or write, so the next access seeks again.
    int64_t GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    bool SeekTo(int64_t position);

    int64_t m_Position;
    std::string m_Path;
    FILE* m_Stream;
};

// mode: "rb", "wb", "r+b" or "ab"; a regular file only.
FILE* OpenFileWithMode(const std::string& path, const char* mode);
int64_t GetFileLength(const std::string& path);
bool ReadStringFromFile(std::string* data, const std::string& path);
bool ReadFromFile(const std::string& path, void* buffer, int length);
bool WriteBytesToFile(const void* data, int length, const std::string& path);

bool IsAbsoluteFilePath(const std::string& path);
std::string PathToAbsolutePath(const std::string& path);
const std::string& GetCurrentDirectory();
void SetCurrentDirectory(const std::string& path);

bool IsFileCreated(const std::string& path);
bool IsDirectoryCreated(const std::string& path);
// False when a regular file is in the way; true when the directory exists.
bool CreateDirectory(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards. A relative
// path is made under the base directory, and fails when its first folder has none to go in.
bool CreateFolderRecursive(const std::string& path);
// Adds every visible entry as path/entry; false when the directory cannot be opened.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
bool DeleteFileOrDirectory(const std::string& path);
// 0 on success, else the failing system call's result.
int DeleteFileOrDirectoryRecursive(const std::string& path);
bool IsFileOrDirectoryLocked(const std::string& path);
bool IsHiddenFileName(const char* name, size_t length);
