#include "Runtime/Serialize/FileCache.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
    uint8_t* AllocateCacheBlock(size_t size)
    {
        return static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemFile, size == 0 ? 16 : size, 16));
    }

    void FreeCacheBlock(uint8_t* block) { ORVEX_FREE(kMemFile, block); }
}

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// ---------------------------------------------------------------------------

FileCacherRead::FileCacherRead(const std::string& path, size_t cacheSize, size_t maxBlocks)
    : m_Path(PathToAbsolutePath(path)), m_CacheSize(cacheSize), m_MaxBlocks(maxBlocks)
{
    m_FileSize = static_cast<size_t>(::GetFileLength(m_Path));
    if (!m_File.Open(m_Path, kReadPermission, kFileFlagRetry | kFileFlagSilent))
    {
        m_FileSize = 0;
        ErrorString(std::string("Could not open file ") + m_Path + " for read");
    }
}

FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_Blocks)
        FreeCacheBlock(entry.second.data);
    m_File.Close();
}

size_t FileCacherRead::ValidBytesOfBlock(size_t block) const
{
    size_t start = block * m_CacheSize;
    if (start >= m_FileSize)
        return 0;
    return std::min(m_CacheSize, m_FileSize - start);
}

size_t FileCacherRead::ReadAt(uint8_t* buffer, size_t position, size_t size)
{
    size_t done = 0;
    // Positions are 64-bit; one read takes at most an int's worth of bytes.
    const size_t kMostPerRead = 1u << 30;
    while (m_File.IsOpen() && done < size)
    {
        int wanted = static_cast<int>(std::min(size - done, kMostPerRead));
        int got = m_File.Read(static_cast<int64_t>(position + done), buffer + done, wanted);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
        if (got < wanted)
            break;
    }
    // A file that shrank after opening reads as zeros rather than stale memory.
    if (done < size)
        std::memset(buffer + done, 0, size - done);
    return done;
}

std::map<size_t, FileCacherRead::CacheBlock>::iterator FileCacherRead::FindBlock(size_t block)
{
    if (m_LastBlock != m_Blocks.end() && m_LastBlock->first == block)
        return m_LastBlock;
    return m_Blocks.find(block);
}

void FileCacherRead::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    auto found = FindBlock(block);
    if (found == m_Blocks.end())
    {
        if (m_Blocks.size() >= m_MaxBlocks)
            FreeLeastRecentlyUsedUnlockedBlock();
        CacheBlock fresh;
        fresh.data = AllocateCacheBlock(m_CacheSize);
        size_t valid = ValidBytesOfBlock(block);
        if (valid > 0)
            ReadAt(fresh.data, block * m_CacheSize, valid);
        found = m_Blocks.emplace(block, fresh).first;
    }
    m_LastBlock = found;
    CacheBlock& cached = found->second;
    cached.lastUsed = ++m_UseCounter;
    cached.lockCount++;
    *begin = cached.data;
    *end = cached.data + ValidBytesOfBlock(block);
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    auto found = FindBlock(block);
    if (found == m_Blocks.end())
        return;
    found->second.lockCount--;
    if (found->second.lockCount == 0 && m_Blocks.size() > m_MaxBlocks)
        FreeLeastRecentlyUsedUnlockedBlock();
}

void FileCacherRead::FreeLeastRecentlyUsedUnlockedBlock()
{
    auto oldest = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.lockCount == 0 && (oldest == m_Blocks.end() || it->second.lastUsed < oldest->second.lastUsed))
            oldest = it;
    }
    if (oldest == m_Blocks.end())
        return;
    FreeCacheBlock(oldest->second.data);
    if (oldest == m_LastBlock)
        m_LastBlock = m_Blocks.end();
    m_Blocks.erase(oldest);
}

void FileCacherRead::DirectRead(void* buffer, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        ErrorString("m_FileSize - position < size");
    ReadAt(static_cast<uint8_t*>(buffer), position, size);
}

// ---------------------------------------------------------------------------

MemoryCacherReadBlocks::MemoryCacherReadBlocks(const std::vector<uint8_t*>& blocks, size_t totalSize, size_t cacheSize)
    : m_Blocks(blocks), m_TotalSize(totalSize), m_CacheSize(cacheSize)
{
    // Never claim more bytes than the blocks hold.
    m_TotalSize = std::min(m_TotalSize, m_Blocks.size() * m_CacheSize);
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    static uint8_t emptyBlock[16];
    size_t start = block * m_CacheSize;
    if (block >= m_Blocks.size() || start >= m_TotalSize)
    {
        *begin = *end = emptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_CacheSize, m_TotalSize - start);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* buffer = static_cast<uint8_t*>(destination);
    while (size > 0)
    {
        size_t block = position / m_CacheSize;
        size_t offset = position % m_CacheSize;
        if (block >= m_Blocks.size() || position >= m_TotalSize)
        {
            std::memset(buffer, 0, size);
            return;
        }
        size_t take = std::min({size, m_CacheSize - offset, m_TotalSize - position});
        std::memcpy(buffer, m_Blocks[block] + offset, take);
        buffer += take;
        position += take;
        size -= take;
    }
}

void* MemoryCacherReadBlocks::GetAddressOfMemory()
{
    return m_Blocks.empty() ? nullptr : m_Blocks[0];
}

// ---------------------------------------------------------------------------

MemoryCacheReader::~MemoryCacheReader() = default;

void MemoryCacheReader::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    static uint8_t emptyBlock[16];
    size_t start = block * kBlockSize;
    ++m_LockCount;
    if (start >= m_Array.size())
    {
        *begin = *end = emptyBlock;
        return;
    }
    *begin = const_cast<uint8_t*>(m_Array.data()) + start;
    *end = *begin + std::min<size_t>(kBlockSize, m_Array.size() - start);
}

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* buffer = static_cast<uint8_t*>(destination);
    size_t available = position < m_Array.size() ? m_Array.size() - position : 0;
    size_t take = std::min(size, available);
    if (take > 0)
        std::memcpy(buffer, m_Array.data() + position, take);
    if (take < size)
        std::memset(buffer + take, 0, size - take);
}

// ---------------------------------------------------------------------------

MemoryCacheWriter::~MemoryCacheWriter() = default;

void MemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    size_t needed = (block + 1) * kBlockSize;
    if (m_Array.size() < needed)
        m_Array.resize(needed);
    ++m_LockCount;
    *begin = m_Array.data() + block * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    m_Array.resize(finalSize);
    m_Array.shrink_to_fit();
    return true;
}
