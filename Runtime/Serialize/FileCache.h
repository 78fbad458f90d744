#pragma once

#include "Runtime/Utilities/File.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Byte sources read and written in fixed-size blocks. Block i covers
// [i * cacheSize, (i + 1) * cacheSize) of the source; the last one may be short.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}

    // Copies bytes straight from the source, bypassing the cached blocks.
    virtual void DirectRead(void* buffer, size_t position, size_t size) = 0;
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}

    virtual bool CompleteWriting(size_t finalSize) = 0;
    virtual int GetExtraState() const { return 0; }
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};

// A file read through at most maxBlocks cached blocks while nothing is locked;
// the least recently used unlocked block goes first.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const std::string& path, size_t cacheSize, size_t maxBlocks);
    ~FileCacherRead() override;

    void DirectRead(void* buffer, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }

    bool IsOpen() const { return m_File.IsOpen(); }
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }

private:
    struct CacheBlock
    {
        uint8_t* data = nullptr;
        int lockCount = 0;
        uint64_t lastUsed = 0;
    };

    size_t ValidBytesOfBlock(size_t block) const;
    void FreeLeastRecentlyUsedUnlockedBlock();
    size_t ReadAt(uint8_t* buffer, size_t position, size_t size);

    std::map<size_t, CacheBlock>::iterator FindBlock(size_t block);

    std::map<size_t, CacheBlock> m_Blocks;
    // The block locked last: the objects of a file are read one after another, mostly from the
    // block the previous one ended in.
    std::map<size_t, CacheBlock>::iterator m_LastBlock = m_Blocks.end();
    std::string m_Path;
    uint64_t m_UseCounter = 0;
    size_t m_CacheSize;
    size_t m_MaxBlocks;
    size_t m_FileSize = 0;
    File m_File;
};

// Memory owned by someone else, given as a list of equally sized blocks.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(const std::vector<uint8_t*>& blocks, size_t totalSize, size_t cacheSize);

    void DirectRead(void* buffer, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override {}
    size_t GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_TotalSize; }
    void* GetAddressOfMemory() override;

private:
    std::vector<uint8_t*> m_Blocks;
    size_t m_TotalSize;
    size_t m_CacheSize;
};

// Reads a growable byte array in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    enum { kBlockSize = 256 };
    explicit MemoryCacheReader(const std::vector<uint8_t>& array) : m_Array(array) {}
    ~MemoryCacheReader() override;

    void DirectRead(void* buffer, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Array.size(); }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Array.data()); }
    int GetLockCount() const { return m_LockCount; }

private:
    const std::vector<uint8_t>& m_Array;
    int m_LockCount = 0;
};

// Writes into a growable byte array in 256-byte blocks; completing trims the
// array to exactly the bytes written.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    explicit MemoryCacheWriter(std::vector<uint8_t>& array) : m_Array(array) {}
    ~MemoryCacheWriter() override;

    bool CompleteWriting(size_t finalSize) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Array.size(); }
    void* GetAddressOfMemory() override { return m_Array.data(); }
    int GetLockCount() const { return m_LockCount; }

private:
    std::vector<uint8_t>& m_Array;
    int m_LockCount = 0;
};
