#pragma once

#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Object;

typedef int32_t LocalIdentifierInFileType;

// One external reference of a serialized file.
struct FileIdentifier
{
    std::string secondPathName; // kept, not used by the player
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
    std::string pathName;
};

enum SerializedFileOpenOptions
{
    kSerializedFileRead = 0x100,
    kSerializedFileIsDefaultResources = 0x1000000
};

enum
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileBuildTarget = 9,
    kMemoryStreamBlockSize = 102400
};

// Reader of one serialized asset file: header, metadata (object table and
// externals) and the objects' data, from disk or from memory blocks.
class SerializedFile
{
public:
    struct ObjectInfo
    {
        LocalIdentifierInFileType pathID = 0;
        size_t byteStart = 0; // from the start of the serialized file, data offset included
        uint32_t byteSize = 0;
        int32_t typeID = 0;
        int16_t classID = 0;
        uint16_t isDestroyed = 0;
    };

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Takes ownership of the three resource images (entries may be null) even
    // when the open fails.
    bool InitializeRead(const std::string& path, ResourceImage* resourceImages[kResourceImageCount],
                        size_t cacheSize, size_t maxBlocks, uint32_t options, size_t baseOffset = 0);
    bool InitializeMemoryBlocks(const std::string& path, const std::vector<uint8_t*>& blocks, size_t totalSize,
                                uint32_t options, size_t baseOffset = 0);

    // Creates (when object is null) and reads the object stored under pathID.
    void ReadObject(LocalIdentifierInFileType pathID, int instanceID, int creationMode, bool persistent, Object*& object);
    // A global manager takes its manager slot when it is produced, so only the main data file
    // may hold one; a file that may not refuses such objects.
    void SetMayHoldGlobalManagers(bool may) { m_MayHoldGlobalManagers = may; }

    bool IsAvailable(LocalIdentifierInFileType pathID) const;
    int GetClassID(LocalIdentifierInFileType pathID) const;
    void GetAllFileIDs(std::vector<LocalIdentifierInFileType>* out) const;
    void MarkDestroyed(LocalIdentifierInFileType pathID);

    size_t GetExternalCount() const { return m_Externals.size(); }
    const FileIdentifier& GetExternal(size_t i) const { return m_Externals[i]; }
    void AddExternal(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }

    const std::vector<ObjectInfo>& GetObjects() const { return m_Objects; }
    const ObjectInfo* FindObject(LocalIdentifierInFileType pathID) const
    {
        const size_t next = m_LastFoundObject.load(std::memory_order_relaxed) + 1;
        if (next < m_Objects.size() && m_Objects[next].pathID == pathID)
        {
            m_LastFoundObject.store(next, std::memory_order_relaxed);
            return &m_Objects[next];
        }
        return SearchObject(pathID);
    }
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    const std::string& GetVersionString() const { return m_VersionString; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    bool IsMemoryBacked() const { return m_MemoryBacked; }
    bool IsModified() const { return m_Modified; }
    uint32_t GetOptions() const { return m_Options; }
    const std::string& GetPath() const { return m_Path; }
    ResourceImage* GetResourceImage(int index) const { return m_ResourceImages[index].get(); }
    CacheReaderBase* GetCacheReader() const { return m_ReadFile.get(); }

private:
    bool Open(const std::string& path, CacheReaderBase* reader, uint32_t options, size_t baseOffset);
    struct HeaderLayout
    {
        size_t metadataStart = 0, metadataBytes = 0, dataOffset = 0, dataLimit = 0;
        uint8_t byteOrder = 0;
    };
    std::string ReadHeader(HeaderLayout& layout);
    bool ReadHeaderAndMetadata();
    bool ParseMetadata(const uint8_t* data, size_t size, size_t dataLimit, size_t dataOffset);
    ObjectInfo* FindEntry(LocalIdentifierInFileType pathID);
    const ObjectInfo* SearchObject(LocalIdentifierInFileType pathID) const;

    std::unique_ptr<CacheReaderBase> m_ReadFile;
    std::unique_ptr<ResourceImage> m_ResourceImages[kResourceImageCount];
    std::vector<ObjectInfo> m_Objects; // ascending by path ID
    // Where the last lookup found its object: files are mostly read in path ID order, so the
    // next lookup is tried at the entry after it before searching.
    mutable std::atomic<size_t> m_LastFoundObject{0};
    std::vector<FileIdentifier> m_Externals;
    bool m_MayHoldGlobalManagers = false;
    // The class hierarchy is fixed once the classes are initialised, and a file's objects mostly
    // come in runs of one class: the last class found not to be a global manager is not asked
    // about again. Only ReadObject, which is never run on one file at once, uses it.
    int m_LastClassNotAManager = -1;
    std::string m_Path;
    std::string m_VersionString;
    size_t m_BaseOffset = 0;
    uint32_t m_Options = 0;
    uint32_t m_FormatVersion = 0;
    int m_TargetPlatform = -2;
    bool m_BigEndian = false;
    bool m_HasTypeTrees = false;
    bool m_Modified = false;
    bool m_MemoryBacked = false;
};
