/*
 * Moves bytes between callers and a block cache, with one block locked at a time. When a read
 * leaves the locked block, the inline paths in the header hand over to the functions here, which
 * check the range first; a failure puts the reader in an error state that lasts until the next
 * InitRead. The writer needs InitWrite first and CompleteWriting last, and locks the next block as
 * soon as one is full.
 */
#include "Runtime/Serialize/CacheWrap.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

void BlockCacheReader::ReportOutOfBounds()
{
    ErrorString("The file '" + m_Cacher->GetPathName() +
                "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]");
    m_OutOfBoundsRead = true;
    // From now on the inline path never succeeds, so every read yields zeros.
    if (m_CacheEnd > m_Cursor)
        m_CacheEnd = m_Cursor;
}

void BlockCacheReader::SetCorrupted()
{
    if (!m_OutOfBoundsRead)
        ReportOutOfBounds();
}

size_t BlockCacheReader::GetRemainingBytes() const
{
    if (m_OutOfBoundsRead)
        return 0;
    size_t position = GetPosition();
    // A range may claim more than the file holds: with a range end of 500, a file of 400 bytes and
    // the cursor at 380, 20 bytes are left.
    size_t end = std::min(m_MaximumPosition, m_Cacher->GetFileLength());
    return position < end ? end - position : 0;
}

bool BlockCacheReader::CheckReadRange(size_t position, size_t size)
{
    if (m_OutOfBoundsRead)
        return false;
    size_t length = m_Cacher->GetFileLength();
    // Size is compared first so that the subtraction cannot wrap. With a length of 100, a read of
    // 8 passes at 92 and fails at 93.
    bool pastFile = size > length || position > length - size;
    bool pastRange = size > m_MaximumPosition || position > m_MaximumPosition - size;
    bool beforeRange = position < m_MinimumPosition;
    // Each failed condition is reported on its own.
    for (bool failed : {pastFile, pastRange, beforeRange})
        if (failed)
            ReportOutOfBounds();
    return !m_OutOfBoundsRead;
}

void BlockCacheReader::MoveTo(size_t position)
{
    // The callers have already checked the range. With 256-byte blocks, position 600 is 88 bytes
    // into block 2.
    size_t block = position / m_CacheSize;
    if (block != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Cursor = m_CacheStart + (position - m_BlockStart);
}

void BlockCacheReader::SetPosition(size_t position)
{
    if (!CheckReadRange(position, 0))
        return;
    MoveTo(position);
}

void BlockCacheReader::ReadAcrossBlocks(void* data, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t position = GetPosition();
    // The whole span is checked before a byte is copied, so a refused read gives zeros throughout
    // and not a partial result.
    if (!CheckReadRange(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    size_t end = position + size;
    while (position < end)
    {
        MoveTo(position);
        size_t available = m_CacheEnd > m_Cursor ? static_cast<size_t>(m_CacheEnd - m_Cursor) : 0;
        size_t take = std::min(end - position, available);
        if (take == 0)
        {
            // The source holds fewer bytes than it claims.
            std::memset(out, 0, end - position);
            break;
        }
        std::memcpy(out, m_Cursor, take);
        out += take;
        position += take;
    }
    // Copying did not advance the cursor, so it is set here; an end on a block boundary locks the
    // next block.
    MoveTo(end);
}

void BlockCacheReader::ReadBulk(uint8_t* data, size_t size)
{
    size_t position = GetPosition();
    if (!CheckReadRange(position, size))
    {
        std::memset(data, 0, size);
        return;
    }
    // With 256-byte blocks, 1000 bytes from position 200 become a head of 56, a direct read of 768
    // and a tail of 176.
    size_t remaining = size;
    size_t offsetInBlock = position % m_CacheSize;
    if (offsetInBlock != 0)
    {
        size_t head = std::min(remaining, m_CacheSize - offsetInBlock);
        // Copied from the locked block without moving on to the next one, which the direct
        // read below would otherwise fetch only to read its bytes a second time.
        if (FitsInBlock(head))
        {
            std::memcpy(data, m_Cursor, head);
            m_Cursor += head;
        }
        else
            ReadAcrossBlocks(data, head);
        data += head;
        position += head;
        remaining -= head;
    }

    size_t directEnd = std::min(position + remaining, m_Cacher->GetFileLength());
    size_t wholeBlocks = directEnd > position ? (directEnd - position) / m_CacheSize : 0;
    if (wholeBlocks > 0)
    {
        size_t bytes = wholeBlocks * m_CacheSize;
        m_Cacher->DirectRead(data, position, bytes);
        data += bytes;
        position += bytes;
        remaining -= bytes;
        // Only the cursor moves: the cached blocks stay as they were.
        m_Cursor += bytes;
    }

    // After a direct read the cursor can lie past the locked block. GetPosition still counts
    // correctly from m_CacheStart, and ReadAcrossBlocks locks the block it needs.
    while (remaining > 0)
    {
        size_t piece = std::min(remaining, m_CacheSize);
        ReadAcrossBlocks(data, piece);
        data += piece;
        remaining -= piece;
    }
}

const uint8_t* BlockCacheReader::FetchResourceImageData(size_t offset, size_t size)
{
    // A GPU image that is set is the only one asked, even if its fetch fails.
    ResourceImage* image = m_ResourceImages[kResourceImageGPU] ? m_ResourceImages[kResourceImageGPU] : m_ResourceImages[kResourceImage];
    const uint8_t* data = image ? image->FetchData(offset, size) : nullptr;
    if (data == nullptr)
        ErrorString("Resource image for '" + (m_Cacher ? m_Cacher->GetPathName() : std::string()) + "' couldn't be loaded!");
    return data;
}

void BlockCacheReader::SkipAcrossBlocks(size_t size)
{
    // Checked as a range so that a huge size cannot wrap the target position.
    size_t position = GetPosition();
    if (CheckReadRange(position, size))
        MoveTo(position + size);
}

// ---------------------------------------------------------------------------

BlockCacheWriter::~BlockCacheWriter()
{
    if (m_Locked)
        m_Cacher->UnlockCacheBlock(m_Block);
}

void BlockCacheWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_CacheSize = cacher.GetCacheSize();
    LockBlock(0);
    m_Cursor = m_CacheStart;
}

void BlockCacheWriter::LockBlock(size_t block)
{
    m_Block = block;
    m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
    m_Locked = true;
}

void BlockCacheWriter::WriteAcrossBlocks(const void* data, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t position = GetPosition();
    size_t end = position + size;
    while (true)
    {
        size_t take = std::min(end - position, static_cast<size_t>(m_CacheEnd - m_Cursor));
        std::memcpy(m_Cursor, in, take);
        in += take;
        position += take;
        m_Cursor += take;
        // Filling a block exactly does not end the loop: with 256-byte blocks, 6 bytes written at
        // 250 also lock block 1, so the next write has room.
        if (m_Cursor < m_CacheEnd && position == end)
            break;
        // The cursor always rests inside a locked block.
        size_t block = position / m_CacheSize;
        if (block != m_Block)
        {
            m_Cacher->UnlockCacheBlock(m_Block);
            LockBlock(block);
        }
        // Locking may move the memory, as when MemoryCacheWriter resizes its array, so the cursor
        // is rebuilt from the new m_CacheStart.
        m_Cursor = m_CacheStart + (position - m_Block * m_CacheSize);
        if (position == end)
            break;
    }
}

void BlockCacheWriter::Write(const void* data, size_t size)
{
    // Strictly less, so a write that would just fill the block takes the path that locks the next
    // one.
    if (m_Cursor + size < m_CacheEnd)
    {
        std::memcpy(m_Cursor, data, size);
        m_Cursor += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        size_t piece = std::min(size, m_CacheSize);
        WriteAcrossBlocks(in, piece);
        in += piece;
        size -= piece;
    }
}

bool BlockCacheWriter::CompleteWriting()
{
    size_t finalSize = GetPosition();
    // The block is released before the writer is told the size, because finishing may reallocate
    // the memory, as when MemoryCacheWriter trims its array.
    if (m_Locked)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Locked = false;
    return m_Cacher->CompleteWriting(finalSize);
}
