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

    // Read-ahead only for blocks small enough that a window of them stays this size.
    const size_t kMaxWindowBytes = 256 * 1024;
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
    for (CacheBlock& entry : m_Blocks)
        FreeCacheBlock(entry.data);
    if (m_SpareBuffer)
        FreeCacheBlock(m_SpareBuffer);
    if (m_Window)
        FreeCacheBlock(m_Window);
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
    const size_t kMostPerRead = kMostBytesPerRead;
    while (m_File.IsOpen() && done < size)
    {
        int wanted = static_cast<int>(std::min(size - done, kMostPerRead));
        int got = m_File.Read(static_cast<int64_t>(position + done), buffer + done, wanted);
        ++m_FileReads;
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

// Reading a file block by block costs a system call per block; read in order, the blocks that
// follow come in the same call. The window holds exactly what reading each block on its own
// would give (zeros where the file fell short).
void FileCacherRead::FillBlock(uint8_t* data, size_t block)
{
    const size_t valid = ValidBytesOfBlock(block);
    const bool sequential = m_MissedBefore && block == m_LastMissedBlock + 1;
    m_LastMissedBlock = block;
    m_MissedBefore = true;
    if (valid == 0)
        return;
    const bool inWindow = m_Window && block >= m_WindowFirstBlock && block - m_WindowFirstBlock < m_WindowBlockCount;
    if (!inWindow && sequential && m_CacheSize <= kMaxWindowBytes / kReadAheadBlocks)
    {
        if (!m_Window)
            m_Window = AllocateCacheBlock(m_CacheSize * kReadAheadBlocks);
        const size_t blocksLeft = (m_FileSize - block * m_CacheSize + m_CacheSize - 1) / m_CacheSize;
        m_WindowFirstBlock = block;
        m_WindowBlockCount = std::min<size_t>(kReadAheadBlocks, blocksLeft);
        const size_t windowEnd = std::min(m_FileSize, (block + m_WindowBlockCount) * m_CacheSize);
        ReadAt(m_Window, block * m_CacheSize, windowEnd - block * m_CacheSize);
    }
    else if (!inWindow)
    {
        ReadAt(data, block * m_CacheSize, valid);
        return;
    }
    std::memcpy(data, m_Window + (block - m_WindowFirstBlock) * m_CacheSize, valid);
}

FileCacherRead::CacheBlock* FileCacherRead::SearchBlock(size_t block)
{
    for (CacheBlock& entry : m_Blocks)
        if (entry.index == block)
            return &entry;
    return nullptr;
}

bool FileCacherRead::IsBlockCached(size_t block) const
{
    return std::any_of(m_Blocks.begin(), m_Blocks.end(), [block](const CacheBlock& entry) { return entry.index == block; });
}

uint8_t* FileCacherRead::TakeBuffer()
{
    uint8_t* buffer = m_SpareBuffer;
    m_SpareBuffer = nullptr;
    return buffer ? buffer : AllocateCacheBlock(m_CacheSize);
}

// The block locked last is taken without a search; the rest stays out of this path so that it
// needs no stack frame.
void FileCacherRead::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    if (CacheBlock* last = LastBlockIf(block))
    {
        last->lockCount++;
        *begin = last->data;
        *end = last->end;
        return;
    }
    LockOtherBlock(block, begin, end);
}

void FileCacherRead::LockOtherBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    CacheBlock* found = SearchBlock(block);
    if (found == nullptr)
    {
        uint8_t* data = TakeBufferForNewBlock();
        FillBlock(data, block);
        found = &AddBlock(block, data);
    }
    m_LastBlock = found;
    found->lastUsed = ++m_UseCounter;
    found->lockCount++;
    *begin = found->data;
    *end = found->end;
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    CacheBlock* found = LastBlockIf(block);
    if (found == nullptr)
        found = SearchBlock(block);
    if (found == nullptr)
        return;
    found->lockCount--;
    if (found->lockCount == 0 && m_Blocks.size() > m_MaxBlocks)
        FreeLeastRecentlyUsedUnlockedBlock();
}

void FileCacherRead::FreeLeastRecentlyUsedUnlockedBlock()
{
    // Use stamps are unique and never the largest value, so the first unlocked entry always takes it.
    CacheBlock* oldest = nullptr;
    uint64_t oldestUse = ~uint64_t(0);
    for (CacheBlock& entry : m_Blocks)
    {
        if (entry.lockCount == 0 && entry.lastUsed < oldestUse)
        {
            oldest = &entry;
            oldestUse = entry.lastUsed;
        }
    }
    if (oldest == nullptr)
        return;
    // The buffer waits for the next block read instead of going back to the heap at once.
    if (m_SpareBuffer)
        FreeCacheBlock(m_SpareBuffer);
    m_SpareBuffer = oldest->data;
    // The last entry takes the freed place, so the entries stay packed.
    CacheBlock* back = &m_Blocks.back();
    if (m_LastBlock == oldest)
        m_LastBlock = nullptr;
    else if (m_LastBlock == back)
        m_LastBlock = oldest;
    if (oldest != back)
        *oldest = *back;
    m_Blocks.pop_back();
}

void FileCacherRead::DirectRead(void* buffer, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
    {
        ErrorString("m_FileSize - position < size");
        ReadAt(static_cast<uint8_t*>(buffer), position, size);
        return;
    }
    // A direct read of whole blocks is followed by a read of the block after them (the rest of
    // the array and the object after it): that block comes in the same system call.
    const size_t end = position + size;
    const size_t next = end / m_CacheSize;
    if (size > 0 && size <= kMostBytesPerRead && end % m_CacheSize == 0 && ValidBytesOfBlock(next) != 0 &&
        !IsBlockCached(next))
        ReadWithNextBlock(static_cast<uint8_t*>(buffer), position, size, next);
    else
        ReadAt(static_cast<uint8_t*>(buffer), position, size);
}

void FileCacherRead::ReadWithNextBlock(uint8_t* buffer, size_t position, size_t size, size_t next)
{
    uint8_t* block = TakeBufferForNewBlock();
    const size_t valid = ValidBytesOfBlock(next);
    const int got = m_File.IsOpen() ? m_File.ReadTwo(static_cast<int64_t>(position), buffer, static_cast<int>(size),
                                                     block, static_cast<int>(valid))
                                    : 0;
    ++m_FileReads;
    // A file that shrank after opening reads as zeros rather than stale memory.
    const size_t done = got > 0 ? static_cast<size_t>(got) : 0;
    if (done < size)
        std::memset(buffer + done, 0, size - done);
    const size_t inBlock = done > size ? done - size : 0;
    std::memset(block + inBlock, 0, valid - inBlock);
    AddBlock(next, block).lastUsed = ++m_UseCounter;
}

uint8_t* FileCacherRead::TakeBufferForNewBlock()
{
    // The least recently used block makes room first, so that its buffer is the one taken.
    if (m_Blocks.size() >= m_MaxBlocks)
        FreeLeastRecentlyUsedUnlockedBlock();
    return TakeBuffer();
}

FileCacherRead::CacheBlock& FileCacherRead::AddBlock(size_t block, uint8_t* data)
{
    CacheBlock fresh;
    fresh.index = block;
    fresh.data = data;
    fresh.end = data + ValidBytesOfBlock(block);
    // The entries may move: the block locked last is found again by its place.
    const ptrdiff_t last = m_LastBlock ? m_LastBlock - m_Blocks.data() : -1;
    m_Blocks.push_back(fresh);
    if (last >= 0)
        m_LastBlock = m_Blocks.data() + last;
    return m_Blocks.back();
}

// ---------------------------------------------------------------------------

MemoryCacherReadBlocks::MemoryCacherReadBlocks(const std::vector<uint8_t*>& blocks, size_t totalSize, size_t cacheSize)
    : m_TotalSize(0), m_CacheSize(cacheSize)
{
    Reset(blocks, totalSize);
}

void MemoryCacherReadBlocks::Reset(const std::vector<uint8_t*>& blocks, size_t totalSize)
{
    m_Blocks.assign(blocks.begin(), blocks.end());
    // Never claim more bytes than the blocks hold.
    m_TotalSize = std::min(totalSize, m_Blocks.size() * m_CacheSize);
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
