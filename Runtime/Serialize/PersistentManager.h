#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"

class Object;

enum MakeUnpersistentMode
{
    kKeepInObjectTable = 0,
    kDestroyFromFile = 1,
    kDestroyFromFileAndForget = 2,
};

struct LocalSerializedObjectIdentifier
{
    int localSerializedFileIndex = 0;
    int localIdentifierInFile = 0;
};

class LoadAwakeQueue;

// The progress record that the batch loads advance by one step per object.
struct LoadProgress
{
    std::atomic<float>* target = nullptr;
    float maximum = 1.0f;
    float total = 0.0f;
    float loadedSoFar = 0.0f;

    void ItemLoaded(float count = 1.0f);
};

// Maps (file index, path ID) to instance IDs and back. A file loaded whole may
// preallocate a range: path ID p of that file is first + 2p, without entries.
class Remapper
{
public:
    Remapper() : m_HighestInstanceID(0), m_PreallocatedFile(-1), m_PreallocatedFirst(0), m_PreallocatedLast(0) {}

    int GetOrCreateInstanceID(int fileIndex, int pathID);
    bool InstanceIDToFileIndexAndPathID(int instanceID, int* fileIndex, int* pathID) const;
    bool IsInPreallocatedRange(int instanceID) const;
    void Remove(int instanceID);

    void SetPreallocatedRange(int fileIndex, int first, int last);
    void ClearPreallocatedRange() { SetPreallocatedRange(-1, 0, 0); }

    int GetHighestInstanceID() const { return m_HighestInstanceID; }
    void SetHighestInstanceID(int id) { m_HighestInstanceID = id; }

private:
    std::map<std::pair<int, int>, int> m_FileToInstanceID;
    std::map<int, std::pair<int, int>> m_InstanceIDToFile;
    int m_HighestInstanceID;
    int m_PreallocatedFile;
    int m_PreallocatedFirst;
    int m_PreallocatedLast;
};

// The one place that knows which object lives in which serialized file.
//
// Lock order, everywhere: the file lock, then the integration mutex, then the
// object-creation lock; the file lock, then the stream-name mutex. Callers
// that hold the object-creation lock must take Lock() first.
class PersistentManager
{
public:
    explicit PersistentManager(int options = 0, int cacheBlocksPerFile = 2);
    virtual ~PersistentManager();

    int InsertPathName(const std::string& path, bool create);
    // The mapping of path names to file indexes belongs to the subclass; the
    // base knows no paths.
    virtual int InsertPathNameInternal(const std::string& path, bool create) { return -1; }
    virtual std::string PathIndexToPathName(int index) { return std::string(); }
    virtual FileIdentifier PathIndexToFileIdentifier(int index);

    void Lock() { m_FileLock.Lock(); }
    void Unlock() { m_FileLock.Unlock(); }

    // Path redirection (start-up only, takes no lock).
    void SetPathRemap(const std::string& path, const std::string& replacement);
    std::string RemapToAbsolutePath(const std::string& path) const;

    // Files. GetSerializedFile expects the caller to hold the file lock.
    SerializedFile* GetSerializedFile(const std::string& path);
    SerializedFile* GetSerializedFile(int fileIndex);
    bool IsStreamFileLoaded(const std::string& path);
    bool RegisterMemoryStreamFile(const std::string& path, const std::vector<uint8_t*>& blocks, size_t totalSize, size_t baseOffset);
    bool IsStreamLoaded(const std::string& path);
    void CloseFile(const std::string& path);
    void UnloadUnusedSerializedFiles();

    // Instance IDs.
    int GetInstanceIDFromPathAndFileID(const std::string& path, int pathID);
    std::string InstanceIDToPathName(int instanceID);
    virtual int FileAndPathIDToInstanceID(int fileID, int pathID);
    virtual LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int instanceID);
    void SkipLowInstanceIDs();
    virtual void MakeObjectUnpersistent(int instanceID, MakeUnpersistentMode mode);
    virtual bool IsObjectAvailable(int instanceID);
    int GetSerializedClassID(const std::string& path, int pathID);

    // Loading.
    virtual Object* ReadObject(int instanceID);
    virtual Object* ReadObjectThreaded(int instanceID);
    void LoadObjects(const int* instanceIDs, int count, LoadProgress* progress);
    int LoadFileCompletely(const std::string& path, const int* pathIDs, int* outInstanceIDs, int count, bool preallocate, LoadProgress* progress);
    bool ReloadFromDisk(Object* object);

    // Integration of loading-thread reads on the main thread.
    void IntegrateThreadedObjects(float budgetSeconds);
    void WaitUntilIntegrated();
    bool HasObjectsToIntegrate();
    void IntegrateAllThreadedObjects();
    // Makes the loading thread's reads findable by instance ID while they stay
    // queued: a level's managers are installed before the level is woken.
    void RegisterThreadedObjects();
    // Takes the file lock and the integration mutex and keeps both until
    // AwakeQueueAndUnlock, so that a level's file can be closed in between.
    void CopyToAwakeQueue(LoadAwakeQueue& queue);
    void AwakeQueueAndUnlock(LoadAwakeQueue& queue);

    // The real-time clock of the integration budget; tests drive their own.
    typedef double TimeSource();
    void SetTimeSource(TimeSource* timeSource);

    int GetHighestInstanceID();

protected:
    struct FileTables
    {
        SerializedFile* stream = nullptr;
        std::map<int, int> localToGlobal;
        std::map<int, int> globalToLocal;
    };
    void AddFileEntry();

private:
    struct IntegrationEntry
    {
        int instanceID;
        Object* object;
        bool readComplete;
    };
    typedef std::list<IntegrationEntry>::iterator IntegrationIterator;

    bool OpenFile(int fileIndex);
    void FillFileIDMaps(int fileIndex);
    void DestroyStream(int fileIndex);
    void PushActiveFile(int fileIndex) { m_ActiveFiles.push_back(fileIndex); }
    void PopActiveFile() { m_ActiveFiles.pop_back(); }
    bool MapInstanceID(int instanceID, int* fileIndex, int* pathID);

    IntegrationIterator FindIntegrationEntry(int instanceID);
    bool IsInIntegrationList(int instanceID);
    bool IsLoadingOrWaiting(int instanceID);
    IntegrationIterator AppendIntegrationEntry(int instanceID);
    void CompleteIntegrationEntry(IntegrationIterator entry, Object* object);
    void ReadObjectIntoIntegrationList(SerializedFile& file, int pathID, int instanceID, bool persistent);
    void ClearLoadedAndWaiting(std::vector<int>& instanceIDs);
    void AwakeIntegrated(Object* object);

    std::vector<FileTables> m_Files;
    Remapper m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    int m_CacheBlocksPerFile;
    int m_Options;
    std::vector<int> m_ActiveFiles;

    std::set<std::string> m_StreamNames;
    Mutex m_StreamNameMutex;
    Mutex m_FileLock;
    Mutex m_IntegrationMutex;

    std::atomic<bool> m_AllowIntegration;
    std::list<IntegrationEntry> m_IntegrationList;
    std::set<int> m_LoadingSet;
    TimeSource* m_TimeSource;
};

// Adds the mapping between path names (case-insensitive) and file indexes.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager(int options, int cacheBlocksPerFile);
    ~PathNamePersistentManager() override;

    int InsertPathNameInternal(const std::string& path, bool create) override;
    std::string PathIndexToPathName(int index) override;
    FileIdentifier PathIndexToFileIdentifier(int index) override;

private:
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_IndexToPath;
};

PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

extern const char* const kDefaultResourcesPath;
