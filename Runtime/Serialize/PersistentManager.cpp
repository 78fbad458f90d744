/*
 * Loads objects from serialized files by instance ID and hands them to the main thread for
 * completion. A path becomes a file index, the Remapper ties each file index and path ID to an
 * instance ID, and OpenFile opens a file's stream when it is first needed. Objects read for a
 * loading thread wait in the integration list until the main thread registers and awakens them,
 * one at a time within a time budget or all at once. The file lock guards files and IDs, the
 * integration mutex guards the list; where both are needed, the file lock is taken first.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <climits>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

const char* const kDefaultResourcesPath = "library/orvex default resources";
// The name of the data file that start-up loads the global managers from.
const char* const kMainDataName = "mainData";

namespace
{
// Block size passed to InitializeRead for files opened from disk.
const int kBlockSize = 7168;
// Option bits, combined with a bitwise or when a memory stream also stands in for the default
// resources.
const unsigned kMemoryStreamOption = 0x100;
const unsigned kDefaultResourcesOption = 0x1000000;
const int kCreateOnMainThread = 0;
const int kCreateFromLoadingThread = 1;
// The first mode follows a read made on the main thread; the second completes objects that were
// read with kCreateFromLoadingThread.
const int kAwakeFromLoadMainThread = 1;
const int kAwakeFromLoadThreaded = 3;
const double kWaitForIntegrationSeconds = 0.1;

PersistentManager* gPersistentManager = nullptr;

// Compares without regard to case, and expects the path as it was registered, not the remapped or
// absolute one.
bool IsDefaultResourcesPath(const std::string& path)
{
    return StrICmp(path, kDefaultResourcesPath) == 0;
}
}

// ---------------------------------------------------------------------------
// LoadProgress

void LoadProgress::ItemLoaded(float count)
{
    // Clamped, so extra steps cannot push the published value past maximum. With total 4 and
    // maximum 0.5, two items of count 1 publish 2 * 0.5 / 4 = 0.25.
    loadedSoFar = std::min(loadedSoFar + count, total);
    if (target == nullptr)
        return;
    // An empty load would divide by zero below, so it is published as finished.
    if (total == 0.0f)
        target->store(1.0f, std::memory_order_release);
    else
        target->store(loadedSoFar * maximum / total, std::memory_order_release);
}

// Lets the loading loops report a step without testing for the optional progress each time.
static void StepProgress(LoadProgress* progress)
{
    if (progress)
        progress->ItemLoaded();
}

// ---------------------------------------------------------------------------
// Remapper

int Remapper::GetOrCreateInstanceID(int fileIndex, int pathID)
{
    // -1 is the index of an unknown path; it yields 0, the ID that means no object.
    if (fileIndex == -1)
        return 0;
    // Only the path IDs that the range was reserved for map into it; anything
    // else a file claims gets an ordinary ID and cannot collide with the range.
    if (fileIndex == m_PreallocatedFile && pathID >= 0 && pathID <= (m_PreallocatedLast - m_PreallocatedFirst) / 2)
        return m_PreallocatedFirst + 2 * pathID;

    std::pair<int, int> key(fileIndex, pathID);
    std::map<std::pair<int, int>, int>::iterator found = m_FileToInstanceID.find(key);
    if (found != m_FileToInstanceID.end())
        return found->second;

    // Persistent IDs advance in steps of two, the same spacing the preallocated range uses. Both
    // maps are filled together, since each lookup direction relies on its own.
    m_HighestInstanceID += 2;
    m_FileToInstanceID[key] = m_HighestInstanceID;
    m_InstanceIDToFile[m_HighestInstanceID] = key;
    return m_HighestInstanceID;
}

// Both ends are inclusive, and a file index of -1 means that no range is set.
bool Remapper::IsInPreallocatedRange(int instanceID) const
{
    return m_PreallocatedFile != -1 && instanceID >= m_PreallocatedFirst && instanceID <= m_PreallocatedLast;
}

// The inverse of GetOrCreateInstanceID. In a range starting at 10002, ID 10012 gives path ID
// (10012 - 10002) / 2 = 5 without a table entry. An unknown ID sets the outputs to -1 and 0 and
// returns false.
bool Remapper::InstanceIDToFileIndexAndPathID(int instanceID, int* fileIndex, int* pathID) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        *fileIndex = m_PreallocatedFile;
        *pathID = (instanceID - m_PreallocatedFirst) / 2;
        return true;
    }
    std::map<int, std::pair<int, int>>::const_iterator found = m_InstanceIDToFile.find(instanceID);
    if (found == m_InstanceIDToFile.end())
    {
        *fileIndex = -1;
        *pathID = 0;
        return false;
    }
    *fileIndex = found->second.first;
    *pathID = found->second.second;
    return true;
}

void Remapper::Remove(int instanceID)
{
    std::map<int, std::pair<int, int>>::iterator found = m_InstanceIDToFile.find(instanceID);
    if (found == m_InstanceIDToFile.end())
        return;
    // The reverse entry goes first, because its key is read from the entry that the next line
    // erases. IDs of the preallocated range have no entries, so removing one changes nothing.
    m_FileToInstanceID.erase(found->second);
    m_InstanceIDToFile.erase(found);
}

// While a range is set it is consulted before the tables in both directions. It is described by
// arithmetic alone, so a large file needs no map entries for it.
void Remapper::SetPreallocatedRange(int fileIndex, int first, int last)
{
    m_PreallocatedFile = fileIndex;
    m_PreallocatedFirst = first;
    m_PreallocatedLast = last;
}

// ---------------------------------------------------------------------------
// Construction

PersistentManager::PersistentManager(int options, int cacheBlocksPerFile)
    : m_CacheBlocksPerFile(cacheBlocksPerFile)
    , m_Options(options)
    , m_AllowIntegration(false)
    , m_TimeSource(&GetTimeSinceStartup)
{
    // The manager built last becomes the global one.
    gPersistentManager = this;
    RegisterDefaultTypeNameConversions();
}

PersistentManager::~PersistentManager()
{
    // The derived part is already destroyed here, so nothing in this body may depend on path
    // lookups; DestroyStream needs only the index.
    Mutex::AutoLock lock(m_FileLock);
    for (size_t i = 0; i < m_Files.size(); i++)
        DestroyStream((int)i);
    // Another manager may have taken over the global pointer since, and it must then stay in
    // place.
    if (gPersistentManager == this)
        gPersistentManager = nullptr;
}

// Requires a living manager, as it dereferences the pointer unchecked. Callers that may run before
// construction or after destruction use GetPersistentManagerPtr and test for null.
PersistentManager& GetPersistentManager()
{
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

// Null restores the default clock. The source is what IntegrateThreadedObjects measures its budget
// with.
void PersistentManager::SetTimeSource(TimeSource* timeSource)
{
    m_TimeSource = timeSource ? timeSource : &GetTimeSinceStartup;
}

int PersistentManager::GetHighestInstanceID()
{
    Mutex::AutoLock lock(m_FileLock);
    return m_Remapper.GetHighestInstanceID();
}

// Returns the index of the path. An unknown path is given a new index when create is true and
// yields -1 otherwise.
int PersistentManager::InsertPathName(const std::string& path, bool create)
{
    Mutex::AutoLock lock(m_FileLock);
    return InsertPathNameInternal(path, create);
}

FileIdentifier PersistentManager::PathIndexToFileIdentifier(int index)
{
    FileIdentifier identifier;
    identifier.pathName = PathIndexToPathName(index);
    return identifier;
}

// Must be called once for each new path index, so that m_Files and the path table keep the same
// numbering.
void PersistentManager::AddFileEntry()
{
    m_Files.push_back(FileTables());
}

// ---------------------------------------------------------------------------
// Paths

void PersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    // The list stays sorted by case-insensitive path, and RemapToAbsolutePath searches it with the
    // same comparison. Inserting at the lower bound keeps that order; a different comparison in
    // either place would make entries impossible to find.
    std::vector<std::pair<std::string, std::string>>::iterator it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path,
        [](const std::pair<std::string, std::string>& entry, const std::string& key) { return StrICmp(entry.first, key) < 0; });
    bool present = it != m_PathRemap.end() && StrICmp(it->first, path) == 0;
    // An empty replacement removes the remap; removing one that does not exist does nothing.
    if (replacement.empty())
    {
        if (present)
            m_PathRemap.erase(it);
        return;
    }
    if (!present)
        m_PathRemap.insert(it, std::make_pair(path, replacement));
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    std::vector<std::pair<std::string, std::string>>::const_iterator it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path,
        [](const std::pair<std::string, std::string>& entry, const std::string& key) { return StrICmp(entry.first, key) < 0; });
    if (it != m_PathRemap.end() && StrICmp(it->first, path) == 0)
        return it->second;
    return PathToAbsolutePath(path);
}

// ---------------------------------------------------------------------------
// Files

void PersistentManager::DestroyStream(int fileIndex)
{
    // Only the stream and its ID tables go. The path index and the Remapper's entries stay, so
    // instance IDs remain valid and OpenFile can open the file again later. Pointers to the stream
    // handed out by GetSerializedFile dangle from here on.
    FileTables& tables = m_Files[fileIndex];
    delete tables.stream;
    tables.stream = nullptr;
    tables.localToGlobal.clear();
    tables.globalToLocal.clear();
}

// Builds the tables between the file's own numbering and global file indices. Local 0 is the file
// itself and externals count from 1: in file 2, externals with global indices 4 and 7 give 1 to 4,
// 2 to 7 and 0 to 2. The stream must already be stored in m_Files.
void PersistentManager::FillFileIDMaps(int fileIndex)
{
    SerializedFile& file = *m_Files[fileIndex].stream;
    int externalCount = (int)file.GetExternalCount();
    for (int i = 0; i < externalCount; i++)
    {
        int global = InsertPathName(file.GetExternal(i).pathName, true);
        // InsertPathName may grow m_Files: take the entry afresh.
        m_Files[fileIndex].localToGlobal[i + 1] = global;
        m_Files[fileIndex].globalToLocal[global] = i + 1;
    }
    // Written last, so that a file listing itself among its externals still maps back to local 0.
    m_Files[fileIndex].localToGlobal[0] = fileIndex;
    m_Files[fileIndex].globalToLocal[fileIndex] = 0;
}

// Opens the stream if it is not open yet; repeated calls are cheap. The caller holds the file
// lock. False means the index is out of range, no file exists at the resolved path, or reading its
// header data failed.
bool PersistentManager::OpenFile(int fileIndex)
{
    if (fileIndex < 0 || fileIndex >= (int)m_Files.size())
        return false;
    if (m_Files[fileIndex].stream)
        return true;

    std::string pathName = PathIndexToPathName(fileIndex);
    if (pathName.empty())
        return false;
    std::string resolved = RemapToAbsolutePath(pathName);
    if (!IsFileCreated(resolved))
        return false;

    // The special files are recognised by their registered path, here and for the main data below,
    // because a remap may lead to a file with quite another name.
    unsigned options = IsDefaultResourcesPath(pathName) ? kDefaultResourcesOption : 0;
    ResourceImage* images[kResourceImageCount] = { nullptr, nullptr, nullptr };
    static const char* const kImageExtensions[kResourceImageCount] = { "resG", "res", "resS" };
    for (int i = 0; i < kResourceImageCount; i++)
    {
        // Companion images are optional and sit beside the resolved file: data/level0 looks for
        // data/level0.resG and so on. The order of the extensions must match the image indices, as
        // the position alone selects the slot.
        std::string imagePath = resolved + "." + kImageExtensions[i];
        if (IsFileCreated(imagePath))
            images[i] = new ResourceImage(imagePath, i == kStreamedResourceImage);
    }

    SerializedFile* file = new SerializedFile();
    if (!file->InitializeRead(resolved, images, kBlockSize, m_CacheBlocksPerFile, options, 0))
    {
        delete file;
        return false;
    }
    file->SetMayHoldGlobalManagers(StrICmp(GetLastPathNameComponent(pathName), kMainDataName) == 0);
    // Stored before the tables are filled, because FillFileIDMaps fetches the stream from m_Files.
    m_Files[fileIndex].stream = file;
    FillFileIDMaps(fileIndex);
    return true;
}

// The returned stream stays owned by the manager, and the lock is released on return, so the
// pointer lasts only until the file is closed or replaced.
SerializedFile* PersistentManager::GetSerializedFile(int fileIndex)
{
    Mutex::AutoLock lock(m_FileLock);
    if (!OpenFile(fileIndex))
        return nullptr;
    return m_Files[fileIndex].stream;
}

SerializedFile* PersistentManager::GetSerializedFile(const std::string& path)
{
    // The lock is taken again by both calls below, so the file lock must allow the same thread to
    // enter repeatedly.
    Mutex::AutoLock lock(m_FileLock);
    return GetSerializedFile(InsertPathName(path, true));
}

bool PersistentManager::IsStreamFileLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    int index = InsertPathName(path, false);
    return index != -1 && m_Files[index].stream != nullptr;
}

// Installs a stream that reads from memory blocks under the given path. From then on OpenFile
// finds the stream present and does not look on disk.
bool PersistentManager::RegisterMemoryStreamFile(const std::string& path, const std::vector<uint8_t*>& blocks, size_t totalSize, size_t baseOffset)
{
    Mutex::AutoLock lock(m_FileLock);
    int index = InsertPathName(path, true);
    unsigned options = kMemoryStreamOption | (IsDefaultResourcesPath(path) ? kDefaultResourcesOption : 0);
    SerializedFile* file = new SerializedFile();
    if (!file->InitializeMemoryBlocks(RemapToAbsolutePath(path), blocks, totalSize, options, baseOffset))
    {
        delete file;
        return false;
    }
    // The old stream is deleted only once the new one has initialized, so a failed registration
    // leaves the previous one in use.
    delete m_Files[index].stream;
    m_Files[index].stream = file;
    FillFileIDMaps(index);
    Mutex::AutoLock streamLock(m_StreamNameMutex);
    m_StreamNames.insert(path);
    return true;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    // The names have a mutex of their own, so this query need not wait for a load that holds the
    // file lock. It knows only streams registered from memory, whereas IsStreamFileLoaded covers
    // files from disk too.
    Mutex::AutoLock lock(m_StreamNameMutex);
    return m_StreamNames.count(path) != 0;
}

void PersistentManager::CloseFile(const std::string& path)
{
    Mutex::AutoLock lock(m_FileLock);
    // Looked up without creating, so closing an unknown path does not add an entry for it.
    int index = InsertPathName(path, false);
    if (index == -1 || m_Files[index].stream == nullptr)
        return;
    DestroyStream(index);
    Mutex::AutoLock streamLock(m_StreamNameMutex);
    m_StreamNames.erase(path);
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    Mutex::AutoLock lock(m_FileLock);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Files.size(); i++)
    {
        SerializedFile* file = m_Files[i].stream;
        if (file == nullptr)
            continue;
        // These cannot simply be opened again: a modified file would lose its changes, and a
        // memory-backed one has no disk file that OpenFile could rely on. The others are reopened
        // on demand.
        if (file->IsModified() || file->IsMemoryBacked())
        {
            kept++;
            continue;
        }
        DestroyStream((int)i);
        closed++;
    }
    PrintToConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n", closed, kept, 0);
}

// ---------------------------------------------------------------------------
// Instance IDs

bool PersistentManager::MapInstanceID(int instanceID, int* fileIndex, int* pathID)
{
    return m_Remapper.InstanceIDToFileIndexAndPathID(instanceID, fileIndex, pathID);
}

// Neither opens the file nor checks that the object exists: an ID can be handed out before the
// file is there.
int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, int pathID)
{
    Mutex::AutoLock lock(m_FileLock);
    return m_Remapper.GetOrCreateInstanceID(InsertPathName(path, true), pathID);
}

std::string PersistentManager::InstanceIDToPathName(int instanceID)
{
    Mutex::AutoLock lock(m_FileLock);
    int fileIndex, pathID;
    if (!MapInstanceID(instanceID, &fileIndex, &pathID))
        return std::string();
    return PathIndexToPathName(fileIndex);
}

// Turns a reference stored in the file being read into an instance ID. It is relative to the file
// on top of the active stack, so it yields 0 outside a read, as it does for path ID 0 or an
// external number the file does not list.
int PersistentManager::FileAndPathIDToInstanceID(int fileID, int pathID)
{
    Mutex::AutoLock lock(m_FileLock);
    if (pathID == 0 || m_ActiveFiles.empty())
        return 0;
    int activeFile = m_ActiveFiles.back();
    int global = activeFile;
    if (fileID != 0)
    {
        std::map<int, int>& localToGlobal = m_Files[activeFile].localToGlobal;
        std::map<int, int>::iterator found = localToGlobal.find(fileID);
        if (found == localToGlobal.end())
            return 0;
        global = found->second;
    }
    return m_Remapper.GetOrCreateInstanceID(global, pathID);
}

// The writing counterpart of FileAndPathIDToInstanceID: expresses an instance ID relative to the
// active file. A default result is returned for ID 0, an unmapped ID, or when no active stream
// exists.
LocalSerializedObjectIdentifier PersistentManager::InstanceIDToFileAndPathID(int instanceID)
{
    Mutex::AutoLock lock(m_FileLock);
    LocalSerializedObjectIdentifier result;
    int globalIndex, pathID;
    if (instanceID == 0 || !MapInstanceID(instanceID, &globalIndex, &pathID))
        return result;
    // Without a file being written there is nothing to be relative to.
    if (m_ActiveFiles.empty() || m_Files[m_ActiveFiles.back()].stream == nullptr)
        return result;
    FileTables& tables = m_Files[m_ActiveFiles.back()];
    std::map<int, int>::iterator found = tables.globalToLocal.find(globalIndex);
    int localID;
    if (found != tables.globalToLocal.end())
        localID = found->second;
    else
    {
        // A file not referred to before becomes a new external. Externals count from 1, so the new
        // count is its local ID: with two present, the added one is 3. Both tables are updated to
        // let later references reuse it.
        tables.stream->AddExternal(PathIndexToFileIdentifier(globalIndex));
        localID = (int)tables.stream->GetExternalCount();
        tables.globalToLocal[globalIndex] = localID;
        tables.localToGlobal[localID] = globalIndex;
    }
    result.localSerializedFileIndex = localID;
    result.localIdentifierInFile = pathID;
    return result;
}

void PersistentManager::SkipLowInstanceIDs()
{
    {
        Mutex::AutoLock lock(m_FileLock);
        // Only ever raises the counter. Starting from 10000, the next persistent ID is 10002.
        if (m_Remapper.GetHighestInstanceID() < 10000)
            m_Remapper.SetHighestInstanceID(10000);
    }
    Object::ReserveLowInstanceIDs();
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, MakeUnpersistentMode mode)
{
    Object* object = Object::IDToPointer(instanceID);
    // An object that is loaded but not persistent has nothing to undo. One that is not loaded goes
    // on, since its mapping may still have to be removed.
    if (object && !object->IsPersistent())
        return;

    Mutex::AutoLock lock(m_FileLock);
    int fileIndex, pathID;
    // The file position must be looked up before the mapping is removed below, or the object could
    // no longer be marked destroyed in its file.
    if (MapInstanceID(instanceID, &fileIndex, &pathID) && (mode == kDestroyFromFile || mode == kDestroyFromFileAndForget))
    {
        if (OpenFile(fileIndex))
            m_Files[fileIndex].stream->MarkDestroyed(pathID);
    }
    m_Remapper.Remove(instanceID);
    if (object)
        object->SetIsPersistent(false);
}

// Tells whether the object could be obtained, without reading it; its file may be opened to find
// out.
bool PersistentManager::IsObjectAvailable(int instanceID)
{
    Mutex::AutoLock lock(m_FileLock);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        // Objects already read or in the middle of being read count as available without
        // consulting the file.
        if (IsInIntegrationList(instanceID) || m_LoadingSet.count(instanceID))
            return true;
    }
    int fileIndex, pathID;
    if (!MapInstanceID(instanceID, &fileIndex, &pathID) || !OpenFile(fileIndex))
        return false;
    SerializedFile& file = *m_Files[fileIndex].stream;
    if (!file.IsAvailable(pathID))
        return false;
    // A class that is unknown or abstract cannot be instantiated, so its data alone does not make
    // the object available.
    const Object::RTTI* rtti = Object::ClassIDToRTTI(file.GetClassID(pathID));
    return rtti != nullptr && !rtti->isAbstract;
}

// Returns -1 if the file cannot be opened or holds no such object.
int PersistentManager::GetSerializedClassID(const std::string& path, int pathID)
{
    Mutex::AutoLock lock(m_FileLock);
    int index = InsertPathName(path, true);
    if (!OpenFile(index))
        return -1;
    SerializedFile& file = *m_Files[index].stream;
    if (!file.IsAvailable(pathID))
        return -1;
    return file.GetClassID(pathID);
}

// ---------------------------------------------------------------------------
// Integration list (all under the integration mutex)

PersistentManager::IntegrationIterator PersistentManager::FindIntegrationEntry(int instanceID)
{
    for (IntegrationIterator it = m_IntegrationList.begin(); it != m_IntegrationList.end(); ++it)
    {
        if (it->instanceID == instanceID)
            return it;
    }
    return m_IntegrationList.end();
}

bool PersistentManager::IsInIntegrationList(int instanceID)
{
    return FindIntegrationEntry(instanceID) != m_IntegrationList.end();
}

// Adds the entry before the object is read, so lookups made during the read can see that it is
// under way. The iterator is used again after the mutex is released, so the container must keep it
// valid while other entries come and go.
PersistentManager::IntegrationIterator PersistentManager::AppendIntegrationEntry(int instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    IntegrationEntry entry = { instanceID, nullptr, false };
    m_IntegrationList.push_back(entry);
    return std::prev(m_IntegrationList.end());
}

void PersistentManager::CompleteIntegrationEntry(IntegrationIterator entry, Object* object)
{
    // Must be done before readComplete is set: from that moment the main thread may take the
    // object. A failed read completes with a null object, so it does not stall the entries behind
    // it.
    if (object)
        object->FinishLoadingThreadRead();
    Mutex::AutoLock lock(m_IntegrationMutex);
    entry->object = object;
    entry->readComplete = true;
}

// Reads one object on the loading thread; the caller holds the file lock and
// has pushed the object's file.
void PersistentManager::ReadObjectIntoIntegrationList(SerializedFile& file, int pathID, int instanceID, bool persistent)
{
    IntegrationIterator entry = AppendIntegrationEntry(instanceID);
    Object* object = nullptr;
    file.ReadObject(pathID, instanceID, kCreateFromLoadingThread, persistent, object);
    CompleteIntegrationEntry(entry, object);
}

// An ID listed twice in one batch is read once: the second finds the first's entry.
bool PersistentManager::IsLoadingOrWaiting(int instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    return m_LoadingSet.count(instanceID) != 0 || IsInIntegrationList(instanceID);
}

// Sets the IDs that need no read to 0, which the loading loops treat as an entry to skip. The
// integration mutex is released before object creation is locked.
void PersistentManager::ClearLoadedAndWaiting(std::vector<int>& instanceIDs)
{
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        for (int& id : instanceIDs)
        {
            if (id != 0 && IsInIntegrationList(id))
                id = 0;
        }
    }
    LockObjectCreation();
    Object::ClearLoadedInstanceIDs(instanceIDs.data(), (int)instanceIDs.size());
    UnlockObjectCreation();
}

// The main-thread completion of an object that was read elsewhere or now.
void PersistentManager::AwakeIntegrated(Object* object)
{
    object->CheckConsistency();
    object->AwakeFromLoad(kAwakeFromLoadThreaded);
}

// ---------------------------------------------------------------------------
// Loading

Object* PersistentManager::ReadObject(int instanceID)
{
    Mutex::AutoLock lock(m_FileLock);
    // A second read of a live object would make a twin under the same ID.
    if (Object* live = Object::IDToPointer(instanceID))
        return live;

    // A loading thread may have read the object without anyone having integrated it yet, so the
    // list is checked before the file is.
    m_IntegrationMutex.Lock();
    IntegrationIterator waiting = FindIntegrationEntry(instanceID);
    if (waiting != m_IntegrationList.end())
    {
        if (waiting->readComplete)
        {
            Object* object = waiting->object;
            // Taken off the list and registered under the mutex, so that no other thread can
            // integrate it as well. The awakening follows after the unlock, since it may itself
            // load objects and use the list.
            m_IntegrationList.erase(waiting);
            if (object)
                Object::RegisterInstanceID(object);
            m_IntegrationMutex.Unlock();
            if (object)
                AwakeIntegrated(object);
            return object;
        }
        // Being read right now, as when a file's object refers to itself: a second read would
        // make a twin that nothing owns. The reference stays empty.
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    m_IntegrationMutex.Unlock();

    int fileIndex, pathID;
    if (!MapInstanceID(instanceID, &fileIndex, &pathID) || !OpenFile(fileIndex))
        return nullptr;

    Object* object = nullptr;
    // The file is on the active stack during the read, so that references in the data are resolved
    // relative to it.
    PushActiveFile(fileIndex);
    m_Files[fileIndex].stream->ReadObject(pathID, instanceID, kCreateOnMainThread, true, object);
    PopActiveFile();

    if (object)
    {
        object->CheckConsistency();
        object->AwakeFromLoad(kAwakeFromLoadMainThread);
    }
    return object;
}

// Reads an object for a loading thread, typically while another object's batch is in progress, and
// leaves its awakening to the main thread. If the object is already listed, the result is its
// pointer so far, null while its read is unfinished.
Object* PersistentManager::ReadObjectThreaded(int instanceID)
{
    Mutex::AutoLock lock(m_FileLock);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        IntegrationIterator waiting = FindIntegrationEntry(instanceID);
        if (waiting != m_IntegrationList.end())
            return waiting->object;
    }

    int fileIndex, pathID;
    if (!MapInstanceID(instanceID, &fileIndex, &pathID) || !OpenFile(fileIndex))
        return nullptr;

    // IDs of the preallocated range stop leading to a file once the load ends, so their objects
    // are not read as persistent.
    bool persistent = !m_Remapper.IsInPreallocatedRange(instanceID);
    PushActiveFile(fileIndex);
    IntegrationIterator entry = AppendIntegrationEntry(instanceID);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        // The main thread may integrate this object, and so remove it from the list, before the
        // running batch reaches its ID. The loading set still holds the ID then and prevents a
        // second read.
        m_LoadingSet.insert(instanceID);
    }
    Object* object = nullptr;
    m_Files[fileIndex].stream->ReadObject(pathID, instanceID, kCreateFromLoadingThread, persistent, object);
    PopActiveFile();
    CompleteIntegrationEntry(entry, object);
    return object;
}

void PersistentManager::LoadObjects(const int* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_FileLock);

    // A copy, because IDs that need no read are zeroed in it.
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    ClearLoadedAndWaiting(ids);

    for (int id : ids)
    {
        int fileIndex, pathID;
        if (id == 0 || IsLoadingOrWaiting(id) || !MapInstanceID(id, &fileIndex, &pathID) || !OpenFile(fileIndex))
        {
            // Skipped entries count too, otherwise the progress would never reach its total.
            StepProgress(progress);
            continue;
        }
        PushActiveFile(fileIndex);
        IntegrationIterator entry = AppendIntegrationEntry(id);
        Object* object = nullptr;
        m_Files[fileIndex].stream->ReadObject(pathID, id, kCreateFromLoadingThread, true, object);
        StepProgress(progress);
        CompleteIntegrationEntry(entry, object);
        PopActiveFile();
    }

    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    // The set covers one batch only; left filled, it would block later loads of the same IDs.
    m_LoadingSet.clear();
}

// Reads the listed objects of one file, or all of them when count is -1, in which case
// outInstanceIDs must have room for every object. Returns 0 on success and 1 on failure. With
// preallocate, objects get IDs from a temporary contiguous range and are not tied to the file
// afterwards.
int PersistentManager::LoadFileCompletely(const std::string& path, const int* pathIDs, int* outInstanceIDs, int count, bool preallocate, LoadProgress* progress)
{
    Mutex::AutoLock lock(m_FileLock);
    int fileIndex = InsertPathName(path, true);
    if (!OpenFile(fileIndex))
        return 1;
    SerializedFile& file = *m_Files[fileIndex].stream;

    std::vector<int> filePathIDs;
    if (count == -1)
    {
        file.GetAllFileIDs(&filePathIDs);
        count = (int)filePathIDs.size();
        // The caller could not know the number of objects beforehand, so the total grows here.
        if (progress)
            progress->total += count;
    }
    else
        filePathIDs.assign(pathIDs, pathIDs + count);

    std::vector<int> ids(count, 0);
    if (preallocate)
    {
        long long largest = 0;
        for (int p : filePathIDs)
            largest = std::max<long long>(largest, p);
        // Computed in 64 bits, because a huge path ID would overflow an int before the check. With
        // the highest ID at 10000 and a largest path ID of 5, the range is 10002 to 10012, and
        // path ID 5 becomes 10012.
        long long first = (long long)m_Remapper.GetHighestInstanceID() + 2;
        long long last = first + 2 * largest;
        if (last > INT_MAX)
        {
            ErrorString(Format("Failed to read file '%s' because it is corrupted.", path.c_str()));
            return 1;
        }
        m_Remapper.SetPreallocatedRange(fileIndex, (int)first, (int)last);
        // Moves the counter past the range, so ordinary IDs created during the load start at last
        // + 2.
        m_Remapper.SetHighestInstanceID((int)last);
        // A negative path ID lies outside the range: it gets an ordinary ID, and one that
        // an earlier load handed to a live object is left alone like any loaded ID.
        std::vector<int> outside;
        for (int i = 0; i < count; i++)
        {
            ids[i] = m_Remapper.GetOrCreateInstanceID(fileIndex, filePathIDs[i]);
            if (filePathIDs[i] < 0)
                outside.push_back(i);
        }
        std::vector<int> outsideIDs;
        for (int i : outside)
            outsideIDs.push_back(ids[i]);
        ClearLoadedAndWaiting(outsideIDs);
        for (size_t k = 0; k < outside.size(); k++)
            ids[outside[k]] = outsideIDs[k];
    }
    else
    {
        for (int i = 0; i < count; i++)
            ids[i] = m_Remapper.GetOrCreateInstanceID(fileIndex, filePathIDs[i]);
    }
    // Copied out before loaded IDs are zeroed below, so without preallocate the caller also learns
    // the IDs of objects that needed no read.
    if (outInstanceIDs)
        std::copy(ids.begin(), ids.end(), outInstanceIDs);
    if (!preallocate)
        ClearLoadedAndWaiting(ids);

    PushActiveFile(fileIndex);
    for (int i = 0; i < count; i++)
    {
        // An earlier object's read may have loaded this one through a reference; a second read
        // would make a copy that nothing owns.
        if (ids[i] == 0 || IsLoadingOrWaiting(ids[i]) || Object::IDToPointer(ids[i]) != nullptr)
        {
            StepProgress(progress);
            continue;
        }
        // Listed before the read, so a reference back to this object finds the entry and does not
        // start a second read.
        IntegrationIterator entry = AppendIntegrationEntry(ids[i]);
        Object* object = nullptr;
        file.ReadObject(filePathIDs[i], ids[i], kCreateFromLoadingThread, !preallocate, object);
        StepProgress(progress);
        CompleteIntegrationEntry(entry, object);
    }
    PopActiveFile();

    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        m_LoadingSet.clear();
    }
    // The range has to last through the whole loop, because references between the file's objects
    // are mapped through it.
    if (preallocate)
        m_Remapper.ClearPreallocatedRange();
    return 0;
}

// Reads the stored data again for an object that is already live; the object itself is passed in,
// where the other loads pass null. Fails when its ID has no file or the file cannot be opened.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    Mutex::AutoLock lock(m_FileLock);
    int fileIndex, pathID;
    if (!MapInstanceID(object->GetInstanceID(), &fileIndex, &pathID))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    if (!OpenFile(fileIndex))
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    PushActiveFile(fileIndex);
    m_Files[fileIndex].stream->ReadObject(pathID, object->GetInstanceID(), kCreateOnMainThread, true, object);
    PopActiveFile();
    object->AwakeFromLoad(kAwakeFromLoadMainThread);
    return true;
}

// ---------------------------------------------------------------------------
// Integration

void PersistentManager::WaitUntilIntegrated()
{
    m_IntegrationMutex.Lock();
    m_AllowIntegration.store(true);
    while (!m_IntegrationList.empty())
    {
        // Released during the sleep, since IntegrateThreadedObjects only tries the mutex and would
        // give up each time it found it held.
        m_IntegrationMutex.Unlock();
        Thread::Sleep(kWaitForIntegrationSeconds);
        m_IntegrationMutex.Lock();
    }
    m_AllowIntegration.store(false);
    m_IntegrationMutex.Unlock();
}

bool PersistentManager::HasObjectsToIntegrate()
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    return !m_IntegrationList.empty();
}

// Meant to be called repeatedly from the main thread. It never waits for the loading side: with
// the gate closed or the mutex taken it returns and leaves the work for the next call.
void PersistentManager::IntegrateThreadedObjects(float budgetSeconds)
{
    if (!m_AllowIntegration.load() || !m_IntegrationMutex.TryLock())
        return;
    if (m_IntegrationList.empty())
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    double start = m_TimeSource();
    for (;;)
    {
        IntegrationEntry& first = m_IntegrationList.front();
        // Entries are integrated strictly in list order, so an unfinished first entry ends the
        // call even if later ones are ready.
        if (!first.readComplete)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            m_IntegrationMutex.Unlock();
            return;
        }
        // Copied out first, as the reference into the list dies with pop_front.
        Object* object = first.object;
        m_IntegrationList.pop_front();
        if (object)
            Object::RegisterInstanceID(object);
        // Awakening runs without the mutex, so the loading thread can go on adding entries and the
        // object may load others.
        m_IntegrationMutex.Unlock();
        if (object)
            AwakeIntegrated(object);

        if (!m_AllowIntegration.load() || !m_IntegrationMutex.TryLock())
            return;
        // The budget is checked after each object, so a call handles at least one. With a budget
        // of 0.01 and objects taking 0.004 each, it stops after the third, at 0.012.
        if (m_IntegrationList.empty() || m_TimeSource() - start > budgetSeconds)
        {
            m_IntegrationMutex.Unlock();
            return;
        }
    }
}

void PersistentManager::CopyToAwakeQueue(LoadAwakeQueue& queue)
{
    // The file lock comes first: the awakening below may load referenced
    // objects, and a level's file is closed while both are held.
    m_FileLock.Lock();
    // Loads hold the file lock throughout, so no other thread is halfway through an entry by now.
    // Both locks are still held on return; the same thread must call AwakeQueueAndUnlock to
    // release them.
    m_IntegrationMutex.Lock();
    LockObjectCreation();
    queue.Reserve(m_IntegrationList.size());
    for (IntegrationEntry& entry : m_IntegrationList)
    {
        if (entry.object == nullptr)
            continue;
        // All objects are registered before the first one awakens, so they can find each other by
        // ID. Object creation is locked around the loop, hence the variant that takes no lock.
        Object::RegisterInstanceIDNoLock(entry.object);
        queue.Add(*entry.object);
    }
    m_IntegrationList.clear();
    UnlockObjectCreation();
}

void PersistentManager::AwakeQueueAndUnlock(LoadAwakeQueue& queue)
{
    // The second half of CopyToAwakeQueue: checks every object before awakening any, then releases
    // the locks in reverse order. Loads made by the awakening take these locks again on this
    // thread.
    queue.CheckConsistencyAll();
    queue.SortAndAwakeAll(kAwakeFromLoadThreaded);
    m_IntegrationMutex.Unlock();
    m_FileLock.Unlock();
}

// Makes finished objects findable by ID but leaves them in the list, so they still await
// integration. Entries without an object, unfinished or failed, are passed over.
void PersistentManager::RegisterThreadedObjects()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    LockObjectCreation();
    for (IntegrationEntry& entry : m_IntegrationList)
    {
        if (entry.object)
            Object::RegisterInstanceIDNoLock(entry.object);
    }
    UnlockObjectCreation();
}

// Integrates the whole list in one go, regardless of the gate and of any time budget.
void PersistentManager::IntegrateAllThreadedObjects()
{
    LoadAwakeQueue queue;
    CopyToAwakeQueue(queue);
    AwakeQueueAndUnlock(queue);
}

// ---------------------------------------------------------------------------
// PathNamePersistentManager

PathNamePersistentManager::PathNamePersistentManager(int options, int cacheBlocksPerFile)
    : PersistentManager(options, cacheBlocksPerFile)
{
}

PathNamePersistentManager::~PathNamePersistentManager()
{
}

// Paths differing only in case share an index, and the first spelling is the one kept: after
// Data/A, a lookup of data/a returns the same index and Data/A remains its name.
int PathNamePersistentManager::InsertPathNameInternal(const std::string& path, bool create)
{
    std::string lower = ToLower(path);
    std::map<std::string, int>::iterator found = m_PathToIndex.find(lower);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The index is the table's size before the append. AddFileEntry must follow in the same step,
    // as the index also selects the entry in m_Files.
    int index = (int)m_IndexToPath.size();
    m_PathToIndex[lower] = index;
    m_IndexToPath.push_back(path);
    AddFileEntry();
    return index;
}

// An index out of range gives an empty name, which OpenFile treats as a failure.
std::string PathNamePersistentManager::PathIndexToPathName(int index)
{
    if (index < 0 || index >= (int)m_IndexToPath.size())
        return std::string();
    return m_IndexToPath[index];
}

FileIdentifier PathNamePersistentManager::PathIndexToFileIdentifier(int index)
{
    FileIdentifier identifier;
    identifier.pathName = PathIndexToPathName(index);
    identifier.type = 0;
    return identifier;
}
