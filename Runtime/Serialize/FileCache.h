#pragma once

#include "Runtime/Utilities/File.h"

#include <cstddef>
#include <cstdint>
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
    bool IsBlockCached(size_t block) const;
    // Reads of the file so far, block fills and direct reads alike (one system call each).
    size_t GetFileReadCount() const { return m_FileReads; }

    // A block missed right after the one before it is read with the blocks that follow, into
    // a window of this many blocks that later misses copy from.
    enum { kReadAheadBlocks = 16 };

private:
    struct CacheBlock
    {
        size_t index = 0;
        uint8_t* data = nullptr;
        uint8_t* end = nullptr; // past the block's bytes that lie in the file
        int lockCount = 0;
        uint64_t lastUsed = 0;
    };

    size_t ValidBytesOfBlock(size_t block) const;
    void LockOtherBlock(size_t block, uint8_t** begin, uint8_t** end);
    void FreeLeastRecentlyUsedUnlockedBlock();
    void FillBlock(uint8_t* data, size_t block);
    enum : size_t { kMostBytesPerRead = size_t(1) << 30 };
    size_t ReadAt(uint8_t* buffer, size_t position, size_t size);
    void ReadWithNextBlock(uint8_t* buffer, size_t position, size_t size, size_t next);
    uint8_t* TakeBufferForNewBlock();
    CacheBlock& AddBlock(size_t block, uint8_t* data);
    uint8_t* TakeBuffer();

    CacheBlock* LastBlockIf(size_t block)
    {
        return m_LastBlock != nullptr && m_LastBlock->index == block ? m_LastBlock : nullptr;
    }
    CacheBlock* SearchBlock(size_t block);

    // Few entries (the maximum plus what is locked beyond it), so a search is a short scan.
    std::vector<CacheBlock> m_Blocks;
    // The entry locked last (null when it was freed): the objects of a file are read one after
    // another, mostly from the block the previous one ended in. It always holds the newest use
    // stamp, so locking it again needs no new one to keep the order of eviction. Points into
    // m_Blocks, so every change that moves entries sets it again.
    CacheBlock* m_LastBlock = nullptr;
    // A freed block buffer kept for the next block to be read.
    uint8_t* m_SpareBuffer = nullptr;
    uint8_t* m_Window = nullptr;
    size_t m_WindowFirstBlock = 0;
    size_t m_WindowBlockCount = 0;
    size_t m_LastMissedBlock = 0;
    bool m_MissedBefore = false;
    size_t m_FileReads = 0;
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
    // Reads these blocks from now on; the list's storage is kept, so a reader used for one
    // object after another allocates once.
    void Reset(const std::vector<uint8_t*>& blocks, size_t totalSize);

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
