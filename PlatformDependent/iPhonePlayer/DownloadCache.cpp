/*
 * Keeps downloaded files in folders below the library folder and limits their age and total size.
 * SetCacheLocation opens a cache folder and starts a thread that runs Scan, which passes each
 * entry folder to AddEntry; that either deletes an expired entry or records it in an index keyed
 * by write time. FreeSpace walks this index from the oldest entry and deletes until the requested
 * space fits. The folder's mutex guards the index and the byte count, which the scan thread and
 * callers share, and StopFolder must end the scan before the folder object goes away.
 */
#include "PlatformDependent/iPhonePlayer/DownloadCache.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

#include <openssl/evp.h>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

// The same name serves two layouts: in an entry folder a negative marker, the write time, a count
// and the file names; in the cache folder itself the expiration, a positive marker and the oldest
// write time.
const char* const kDownloadCacheInfoFileName = "__info";
const char* const kDownloadCacheLockFileName = "__lock";

namespace
{
const char* const kCacheRootName = "OrvexCache";
const char* const kSharedFolderName = "Shared";
const char* const kTempFolderName = "Temp";

int32_t Now()
{
    return (int32_t)time(nullptr);
}

// An empty result means that there is no library folder; the callers pass it on as their own
// failure.
std::string GetCacheRoot()
{
    std::string library = GetLibraryFolder();
    return library.empty() ? std::string() : AppendPathName(library, kCacheRootName);
}

// Splits text into lines ended by "\n"; a last line without one is kept, empty lines are
// dropped (an information file with a blank line still reads).
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The whole text has to be a number: "-1" passes, "12x" and an empty text fail. Numbers too large
// for the type are clamped by strtoll and still accepted.
bool ParseInteger(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

// Opened with retries and without messages, written whole.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kWritePermission, kFileFlagSilent | kFileFlagRetry))
        return false;
    bool written = file.Write(0, text.data(), (int)text.size());
    // Close comes first in the condition so that the file is closed even after a failed write.
    return file.Close() && written;
}
}

std::string HashStringSHA1Hex(const void* data, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // Gives the digest a valid pointer for null data, which is allowed only with a length of 0.
    static const unsigned char kEmpty = 0;
    if (EVP_Digest(data ? data : &kEmpty, length, digest, &digestLength, EVP_sha1(), nullptr) != 1)
        return std::string();
    std::string hex;
    for (unsigned int i = 0; i < digestLength; i++)
        hex += Format("%02x", digest[i]);
    return hex;
}

// An empty name means the cache root itself. Without create the path is returned whether or not
// the folder exists, so callers check that themselves; an empty result means no root or a folder
// that could not be created.
std::string GetDownloadCacheFolderPath(const std::string& name, bool create)
{
    std::string root = GetCacheRoot();
    if (root.empty())
        return root;
    std::string path = name.empty() ? root : AppendPathName(root, name);
    if (create && !CreateFolderRecursive(path))
        return std::string();
    return path;
}

uint64_t GetFolderSize(const std::string& path)
{
    if (!IsDirectoryCreated(path))
        return 0;
    std::set<std::string> contents;
    GetFolderContentsAtPath(path, contents);
    uint64_t size = 0;
    // A file whose length can't be read reports a negative number, which counts as 0 instead of
    // wrapping to a huge size.
    for (const std::string& item : contents)
        size += IsDirectoryCreated(item) ? GetFolderSize(item) : (uint64_t)std::max<int64_t>(GetFileLength(item), 0);
    return size;
}

// On failure neither time nor names is touched. Passing null for names reads only the write time,
// as AddEntry does.
bool ReadDownloadCacheInfoFile(const std::string& path, int32_t& time, std::vector<std::string>* names)
{
    std::string text;
    if (!ReadStringFromFile(&text, path))
        return false;
    std::vector<std::string> lines = Lines(text);
    long long marker = 0, written = 0, count = 0;
    // The size test comes first, which keeps lines.size() - 3 from wrapping below zero. With a
    // count of 2 there must be at least five lines: marker, time, count and two names.
    if (lines.size() < 3 || !ParseInteger(lines[0], marker) || marker >= 0 || !ParseInteger(lines[1], written)
        || !ParseInteger(lines[2], count) || count < 0 || (size_t)count > lines.size() - 3)
        return false;
    time = (int32_t)written;
    if (names)
        names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

DownloadCache& GetDownloadCache()
{
    // Created on first use and never deleted, so the destructor does not run for it at exit.
    static DownloadCache* cache = []() {
        DownloadCache* created = new DownloadCache();
        created->Initialize();
        return created;
    }();
    return *cache;
}

DownloadCache::DownloadCache()
{
}

DownloadCache::~DownloadCache()
{
    StopFolder();
}

void DownloadCache::Initialize()
{
    StopFolder();
    // The largest limit leaves the shared folder practically unbounded until a caller sets another
    // location.
    SetCacheLocation(kSharedFolderName, INT64_MAX);
    CleanTemporaryFolders();
}

void DownloadCache::CleanTemporaryFolders()
{
    std::string temp = GetDownloadCacheFolderPath(kTempFolderName, false);
    if (temp.empty())
        return;
    std::set<std::string> folders;
    GetFolderContentsAtPath(temp, folders);
    for (const std::string& folder : folders)
    {
        std::string lock = AppendPathName(folder, kDownloadCacheLockFileName);
        // A locked file marks a folder still in use. Folders without a lock file, or with one that
        // nobody holds, are leftovers and are deleted.
        if (IsFileCreated(lock) && IsFileOrDirectoryLocked(lock))
            continue;
        DeleteFileOrDirectoryRecursive(folder);
    }
}

void DownloadCache::StopFolder()
{
    if (m_Folder == nullptr)
        return;
    {
        // Scan takes this mutex before each item, so it has to be free again before the wait
        // below, or both threads would block.
        Mutex::AutoLock lock(m_Folder->mutex);
        m_Folder->scanFinished = true;
    }
    // Scan works on the folder object through a reference, so the thread must have ended before
    // the delete.
    m_Folder->scanThread.WaitForExit(true);
    delete m_Folder;
    m_Folder = nullptr;
}

void DownloadCache::SetCacheLocation(const std::string& name, int64_t spaceLimit)
{
    StopFolder();
    m_Folder = new DownloadCacheFolder();
    m_Folder->name = name;
    if (IsDirectoryCreated(GetDownloadCacheFolderPath(name, false)))
        WriteFolderInfo(true);
    m_Folder->spaceLimit = spaceLimit;

    // Default for a folder without a usable information file; a valid one replaces it below.
    m_Folder->expiration = Now() + m_Folder->expirationPeriod;
    std::string info;
    std::string folderPath = GetDownloadCacheFolderPath(name, false);
    if (!folderPath.empty() && ReadStringFromFile(&info, AppendPathName(folderPath, kDownloadCacheInfoFileName)))
    {
        std::vector<std::string> lines = Lines(info);
        long long expiration = 0, marker = 0;
        if (lines.size() >= 2 && ParseInteger(lines[0], expiration) && ParseInteger(lines[1], marker) && marker > 0)
            m_Folder->expiration = (int32_t)expiration;
    }
    // Everything Scan reads has to be in place before the thread starts: a scanFinished left true
    // would make it stop at the first item.
    m_Folder->scanFinished = false;
    {
        Mutex::AutoLock lock(m_Folder->mutex);
        m_Folder->usedBytes = 0;
        m_Folder->index.clear();
    }
    m_Folder->scanThread.SetName("OrvexCacheScan");
    // Without a thread the scan counts as finished and the index stays empty.
    if (!m_Folder->scanThread.Run(ScanEntry, this))
        m_Folder->scanFinished = true;
}

void* DownloadCache::ScanEntry(void* self)
{
    static_cast<DownloadCache*>(self)->Scan();
    return nullptr;
}

// Runs on the scan thread. When StopFolder sets scanFinished, it returns before the next item and
// leaves the information file unwritten.
void DownloadCache::Scan()
{
    DownloadCacheFolder& folder = *m_Folder;
    std::set<std::string> items;
    std::string path = GetDownloadCacheFolderPath(folder.name, false);
    if (!path.empty())
        GetFolderContentsAtPath(path, items);
    for (const std::string& item : items)
    {
        {
            Mutex::AutoLock lock(folder.mutex);
            if (folder.scanFinished || folder.scanThread.IsQuitSignaled())
                return;
        }
        // Plain files such as the folder's own information file are no entries. The size is
        // computed without the mutex, so callers are not held up by the disk.
        if (IsDirectoryCreated(item))
            AddEntry(folder, item, GetFolderSize(item));
    }
    // WriteFolderInfo locks the same mutex again, so this depends on a mutex that its owner may
    // take twice.
    Mutex::AutoLock lock(folder.mutex);
    WriteFolderInfo(false);
    folder.scanFinished = true;
}

void DownloadCache::WaitForScan()
{
    if (m_Folder)
        m_Folder->scanThread.WaitForExit(false);
}

// Does nothing when the folder does not exist, rather than creating it. With refresh the
// expiration moves to a full period from now.
void DownloadCache::WriteFolderInfo(bool refresh)
{
    DownloadCacheFolder& folder = *m_Folder;
    std::string path = GetDownloadCacheFolderPath(folder.name, false);
    if (path.empty() || !IsDirectoryCreated(path))
        return;
    if (refresh)
        folder.expiration = Now() + folder.expirationPeriod;
    Mutex::AutoLock lock(folder.mutex);
    // Going through uint32_t first keeps a negative time from being widened with its sign: -1 is
    // written as 4294967295, not as a 20-digit number.
    unsigned long long oldest = folder.index.empty() ? 0 : (unsigned long long)(uint32_t)folder.index.begin()->first;
    WriteTextFile(AppendPathName(path, kDownloadCacheInfoFileName),
                  Format("%llu\n%d\n%llu\n", (unsigned long long)(uint32_t)folder.expiration, 1, oldest));
}

// Only the last path component without its query counts, plus the version unless it is 0. For
// "files/a.bundle?x=1" and version 3 the hashed text is "a.bundle@3", so the same file name and
// version under another path gives the same entry.
std::string DownloadCache::GetEntryName(const DownloadCacheFolder&, const std::string& url, int version)
{
    std::string name = GetLastPathNameComponent(url);
    size_t query = name.find('?');
    if (query != std::string::npos)
        name.erase(query);
    if (version != 0)
        name += Format("@%d", version);
    return HashStringSHA1Hex(name.data(), name.size());
}

// Create applies to the cache folder only; the entry's own folder is not made here. An empty entry
// name returns the cache folder.
std::string DownloadCache::GetEntryPath(const DownloadCacheFolder& folder, const std::string& entryName, bool create)
{
    std::string path = GetDownloadCacheFolderPath(folder.name, create);
    if (path.empty())
        return path;
    return entryName.empty() ? path : AppendPathName(path, entryName);
}

// A fresh GUID gives each caller its own folder. It survives CleanTemporaryFolders only while a
// lock file inside it is held.
std::string DownloadCache::GetTempFolder()
{
    OrvexGUID guid;
    GenerateGUID(guid);
    std::string root = GetCacheRoot();
    if (root.empty())
        return root;
    std::string path = AppendPathName(AppendPathName(root, kTempFolderName), GUIDToString(guid));
    return CreateFolderRecursive(path) ? path : std::string();
}

// Returns the number of bytes written, or 0 on failure; the three leading lines mean that a
// success is never 0. Names are stored one per line, so they must not contain line breaks.
int DownloadCache::WriteInfoFileNow(const std::string& entryFolder, const std::vector<std::string>& fileNames)
{
    std::string text = Format("%d\n%d\n%d\n", -1, (int)Now(), (int)fileNames.size());
    for (const std::string& name : fileNames)
        text += name + "\n";
    return WriteTextFile(AppendPathName(entryFolder, kDownloadCacheInfoFileName), text) ? (int)text.size() : 0;
}

void DownloadCache::AddEntry(DownloadCacheFolder& folder, const std::string& entryPath, uint64_t size)
{
    int32_t written = 0;
    bool readable = ReadDownloadCacheInfoFile(AppendPathName(entryPath, kDownloadCacheInfoFileName), written, nullptr);
    // With a period of 100 and the time at 1000, an entry written at 899 is deleted and one
    // written at 900 stays. Entries without a readable or positive time are not treated as
    // expired.
    if (readable && written > 0 && written < Now() - folder.expirationPeriod)
    {
        DeleteFileOrDirectoryRecursive(entryPath);
        return;
    }
    Mutex::AutoLock lock(folder.mutex);
    // A replaced entry keeps one record: the old one's size no longer counts.
    for (auto i = folder.index.begin(); i != folder.index.end(); ++i)
        if (i->second.path == entryPath)
        {
            folder.usedBytes -= i->second.size;
            folder.index.erase(i);
            break;
        }
    folder.usedBytes += (uint32_t)size;
    // An unreadable entry is filed under time 0, which puts it ahead of the dated ones when
    // FreeSpace looks for something to delete.
    folder.index.insert(std::make_pair(readable ? written : 0, DownloadCacheEntry{ entryPath, (uint32_t)size, readable ? written : 0 }));
}

// Returns whether the needed bytes fit in the end. With a limit of 100, 90 used and 30 needed,
// deleting an oldest entry of 25 leaves 65 used and 35 free, and the loop stops.
bool DownloadCache::FreeSpace(DownloadCacheFolder& folder, uint64_t needed)
{
    Mutex::AutoLock lock(folder.mutex);
    // Signed arithmetic, because the used bytes may exceed the limit and the free space is then
    // negative.
    auto fits = [&]() { return folder.spaceLimit - (int64_t)folder.usedBytes >= (int64_t)needed; };
    for (auto i = folder.index.begin(); !fits() && i != folder.index.end();)
    {
        const std::string& path = i->second.path;
        // An entry whose folder is already gone only loses its record. Locked entries and those
        // that can't be deleted stay counted, and the walk goes on to newer ones.
        if (!IsDirectoryCreated(path) || (!IsFileOrDirectoryLocked(path) && DeleteFileOrDirectoryRecursive(path) == 0))
        {
            folder.usedBytes -= i->second.size;
            i = folder.index.erase(i);
        }
        else
            ++i;
    }
    return fits();
}

// Grows while the scan is running; call WaitForScan first for the complete total.
uint64_t DownloadCache::GetUsedBytes(DownloadCacheFolder& folder)
{
    Mutex::AutoLock lock(folder.mutex);
    return folder.usedBytes;
}

size_t DownloadCache::GetEntryCount(DownloadCacheFolder& folder)
{
    Mutex::AutoLock lock(folder.mutex);
    return folder.index.size();
}
