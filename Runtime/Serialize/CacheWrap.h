#pragma once

#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Read cursor over a CacheReaderBase, confined to the byte range of one object.
// Reads inside the locked block take the inline path; everything else goes
// through the range-checked slow path. After a range violation every further
// read yields zeros and the cursor stays where it was.
class BlockCacheReader
{
public:
    BlockCacheReader() = default;
    ~BlockCacheReader() { UnlockBlock(); }
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    // Inline with its helpers: a reader is set up once per object read, and the objects are often small.
    void InitRead(CacheReaderBase& cacher, size_t position, size_t size)
    {
        UnlockBlock();
        m_Cacher = &cacher;
        m_CacheSize = cacher.GetCacheSize();
        m_MinimumPosition = position;
        m_MaximumPosition = size > ~size_t(0) - position ? ~size_t(0) : position + size;
        m_OutOfBoundsRead = false;
        LockBlock(position / m_CacheSize);
        m_Cursor = m_CacheStart + (position - m_BlockStart);
    }

    template<class T>
    void Read(T& data)
    {
        if (m_Cursor + sizeof(T) <= m_CacheEnd)
        {
            // Stored as a T, not byte-wise, so that the compiler need not assume the store
            // changed the cursor.
            T value;
            std::memcpy(&value, m_Cursor, sizeof(T));
            data = value;
            m_Cursor += sizeof(T);
        }
        else
            ReadAcrossBlocks(&data, sizeof(T));
    }

    void Read(void* data, size_t size)
    {
        if (FitsInBlock(size))
        {
            std::memcpy(data, m_Cursor, size);
            m_Cursor += size;
        }
        else
            ReadBulk(static_cast<uint8_t*>(data), size);
    }

    // The next size bytes, consumed, where they lie whole in the locked block at a multiple of
    // alignment; else null and the cursor stays.
    const uint8_t* TakeInBlock(size_t size, size_t alignment)
    {
        if (!FitsInBlock(size) || reinterpret_cast<uintptr_t>(m_Cursor) % alignment != 0)
            return nullptr;
        const uint8_t* taken = m_Cursor;
        m_Cursor += size;
        return taken;
    }
    void Skip(size_t size)
    {
        if (FitsInBlock(size))
            m_Cursor += size;
        else
            SkipAcrossBlocks(size);
    }
    void SetPosition(size_t position);
    size_t GetPosition() const { return static_cast<size_t>(m_Cursor - m_CacheStart) + m_BlockStart; }
    void Align()
    {
        size_t offset = static_cast<size_t>(m_Cursor - m_CacheStart);
        m_Cursor = m_CacheStart + ((offset + 3) & ~size_t(3));
    }
    // Releases the block and returns the final position.
    size_t End()
    {
        size_t position = GetPosition();
        // A cursor inside the locked block is inside the range and the file: nothing to report.
        const bool inBlock = m_Cursor >= m_CacheStart && m_Cursor <= m_CacheEnd && position >= m_MinimumPosition;
        if (!inBlock)
            CheckReadRange(position, 0);
        UnlockBlock();
        return position;
    }

    bool HasError() const { return m_OutOfBoundsRead; }
    // Reports the file as corrupted and enters the error state, for callers that
    // find a count that cannot fit in what is left.
    void SetCorrupted();
    size_t GetMaximumPosition() const { return m_MaximumPosition; }
    // Bytes left in the allowed range (0 in the error state).
    size_t GetRemainingBytes() const;
    // Bytes from the cursor to the end of the locked block, which never passes the allowed range
    // or the file (0 in the error state).
    size_t GetBytesLeftInBlock() const { return m_Cursor <= m_CacheEnd ? size_t(m_CacheEnd - m_Cursor) : 0; }
    CacheReaderBase* GetCacheReader() const { return m_Cacher; }

    // The side files of the serialized file being read (entries may be null).
    void SetResourceImages(ResourceImage* const images[kResourceImageCount])
    {
        for (int i = 0; i < kResourceImageCount; ++i)
            m_ResourceImages[i] = images ? images[i] : nullptr;
    }
    ResourceImage* GetResourceImage(int index) const { return m_ResourceImages[index]; }
    // The address of [offset, offset + size) in the file's in-memory resource
    // image (".resG", else ".res"); logs and returns null when it is not there.
    const uint8_t* FetchResourceImageData(size_t offset, size_t size);

private:
    static const size_t kNoBlock = ~size_t(0);

    // Compared as a distance so that no size, however large, can wrap the pointer.
    bool FitsInBlock(size_t size) const { return m_Cursor <= m_CacheEnd && size <= size_t(m_CacheEnd - m_Cursor); }
    bool CheckReadRange(size_t position, size_t size);
    void ReportOutOfBounds();
    void LockBlock(size_t block)
    {
        m_Block = block;
        m_BlockStart = block * m_CacheSize;
        // Through locals, so that the reader's own fields are not exposed to the call.
        uint8_t* begin;
        uint8_t* end;
        m_Cacher->LockCacheBlock(block, &begin, &end);
        // The block never reaches past the object's range.
        size_t allowed = m_MaximumPosition > m_BlockStart ? m_MaximumPosition - m_BlockStart : 0;
        m_CacheStart = begin;
        m_CacheEnd = static_cast<size_t>(end - begin) > allowed ? begin + allowed : end;
    }
    void UnlockBlock()
    {
        if (m_Block == kNoBlock || m_Cacher == nullptr)
            return;
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = kNoBlock;
    }
    void MoveTo(size_t position);
    void SkipAcrossBlocks(size_t size);
    void ReadAcrossBlocks(void* data, size_t size);
    void ReadBulk(uint8_t* data, size_t size);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    size_t m_Block = kNoBlock;
    // Where the locked block starts in the source (m_Block * m_CacheSize).
    size_t m_BlockStart = 0;
    size_t m_CacheSize = 0;
    size_t m_MinimumPosition = 0;
    size_t m_MaximumPosition = 0;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
    bool m_OutOfBoundsRead = false;
};

// Write cursor over a CacheWriterBase.
class BlockCacheWriter
{
public:
    BlockCacheWriter() = default;
    ~BlockCacheWriter();
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    void InitWrite(CacheWriterBase& cacher);

    template<class T>
    void Write(const T& data)
    {
        if (m_Cursor + sizeof(T) < m_CacheEnd)
        {
            std::memcpy(m_Cursor, &data, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            WriteAcrossBlocks(&data, sizeof(T));
    }

    void Write(const void* data, size_t size);
    size_t GetPosition() const { return static_cast<size_t>(m_Cursor - m_CacheStart) + m_Block * m_CacheSize; }
    // Pads with zeros to a multiple of 4 in one write: the transfers align after every small field.
    void Align()
    {
        const size_t pad = (size_t(0) - static_cast<size_t>(m_Cursor - m_CacheStart)) & 3;
        if (pad == 0)
            return;
        if (m_Cursor + pad < m_CacheEnd)
        {
            std::memset(m_Cursor, 0, pad);
            m_Cursor += pad;
            return;
        }
        // The next block starts aligned, whatever the block size.
        static const uint8_t kZeros[3] = {};
        WriteAcrossBlocks(kZeros, std::min(pad, static_cast<size_t>(m_CacheEnd - m_Cursor)));
    }
    // Releases the block and hands the final size to the writer; the position
    // stays readable afterwards.
    bool CompleteWriting();

    CacheWriterBase* GetCacheWriter() const { return m_Cacher; }

private:
    void WriteAcrossBlocks(const void* data, size_t size);
    void LockBlock(size_t block);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    size_t m_Block = 0;
    size_t m_CacheSize = 0;
    CacheWriterBase* m_Cacher = nullptr;
    bool m_Locked = false;
};
