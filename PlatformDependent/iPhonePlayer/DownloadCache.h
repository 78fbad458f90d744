#pragma once
// The cache of downloaded data under Library/OrvexCache: one folder per cached download named
// by a hash of its URL and version, an index of the entries by age, removal of expired
// entries, eviction of the oldest when space is needed, and private temporary folders in
// which a download is assembled before it moves into place. Writers call it from their own
// threads.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

struct DownloadCacheEntry
{
    std::string path;
    uint32_t size;
    int32_t time;
};

struct DownloadCacheFolder
{
    enum : int32_t { kDefaultExpirationPeriod = 12960000 };  // 150 days

    std::string name;
    int32_t expiration = INT32_MAX;
    uint64_t usedBytes = 0;
    int64_t spaceLimit = INT64_MAX;
    int32_t expirationPeriod = kDefaultExpirationPeriod;
    Thread scanThread;
    Mutex mutex;
    // Oldest first; entries written in the same second keep their order.
    std::multimap<int32_t, DownloadCacheEntry> index;
    bool scanFinished = false;
};

class DownloadCache
{
public:
    DownloadCache();
    ~DownloadCache();
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // Sets up the "Shared" folder and cleans the temporary folders of finished writers.
    void Initialize();
    void SetCacheLocation(const std::string& name, int64_t spaceLimit);
    DownloadCacheFolder& GetCurrentFolder() { return *m_Folder; }
    // Waits until the current folder's scan has indexed it.
    void WaitForScan();

    static std::string GetEntryName(const DownloadCacheFolder& folder, const std::string& url, int version);
    std::string GetEntryPath(const DownloadCacheFolder& folder, const std::string& entryName, bool create);
    // A new folder under Temp; empty when it cannot be created.
    std::string GetTempFolder();
    // Bytes written, 0 on failure.
    int WriteInfoFileNow(const std::string& entryFolder, const std::vector<std::string>& fileNames);
    // Whether the limit leaves room for needed bytes after evicting the oldest unlocked entries.
    bool FreeSpace(DownloadCacheFolder& folder, uint64_t needed);
    void AddEntry(DownloadCacheFolder& folder, const std::string& entryPath, uint64_t size);

    // Used bytes and the space limit, read together under the folder's lock.
    uint64_t GetUsedBytes(DownloadCacheFolder& folder);
    size_t GetEntryCount(DownloadCacheFolder& folder);

private:
    static void* ScanEntry(void* self);
    void Scan();
    void StopFolder();
    void WriteFolderInfo(bool refresh);
    void CleanTemporaryFolders();

    DownloadCacheFolder* m_Folder = nullptr;
};

DownloadCache& GetDownloadCache();

// Root joined with name (the root itself for an empty name); with create the folder and its
// parents are made, and the empty text is returned when that fails.
std::string GetDownloadCacheFolderPath(const std::string& name, bool create);
uint64_t GetFolderSize(const std::string& path);

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
std::string HashStringSHA1Hex(const void* data, size_t length);

// Entry information ("__info" in an entry): the time it was written and its file names.
bool ReadDownloadCacheInfoFile(const std::string& path, int32_t& time, std::vector<std::string>* names);

extern const char* const kDownloadCacheInfoFileName;
extern const char* const kDownloadCacheLockFileName;
