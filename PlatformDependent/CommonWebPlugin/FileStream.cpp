/*
 * Keeps uncompressed bytes in fixed-size blocks and reads the directory found at their start. A
 * directory is a big-endian entry count followed by, for each entry, a zero-terminated name, an
 * offset and a size. Parsing offers each entry to the virtual AddFile, so the concrete reader
 * decides what stays. The in-memory readers keep an entry once its last byte is stored; rereading
 * the directory as data arrives therefore rebuilds a growing list. The worker stores bytes first
 * and publishes the count after them, and readers of the data go by that count.
 */
#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

const char* const kCantReadDirectoryError = "Invalid Orvex Web File (Can't read Directory).";

DecompressBlocks::~DecompressBlocks()
{
    for (uint8_t* block : m_Blocks)
        if (block)
            ORVEX_FREE(kMemFile, block);
}

bool DecompressBlocks::Allocate(uint32_t totalSize)
{
    // Set even when the array cannot be had, so callers that test IsAllocated try just once. The
    // array is then empty and Write refuses any bytes.
    m_Allocated = true;
    // The extra block holds the remainder: 250000 bytes give 2 + 1 = 3 blocks. An exact multiple
    // gets one pointer more than it needs, which costs no block memory.
    size_t count = totalSize / kBlockSize + 1;
    try
    {
        m_Blocks.assign(count, nullptr);
    }
    catch (const std::bad_alloc&)
    {
        PrintToConsole("Could not allocate decompress buffer blocks array (size %d)\n", (int)totalSize);
        return false;
    }
    return true;
}

bool DecompressBlocks::Write(uint64_t position, const uint8_t* data, uint32_t length)
{
    // The sum is made in 64 bits and checked before anything is copied, so a range outside the
    // array changes nothing.
    if (position + length > (uint64_t)m_Blocks.size() * kBlockSize)
        return false;
    while (length > 0)
    {
        size_t index = position / kBlockSize;
        uint32_t offset = position % kBlockSize;
        // A write of 1000 bytes at 102000 puts 400 bytes at the end of block 0 and the other 600
        // at the start of block 1.
        uint32_t count = std::min<uint32_t>(length, kBlockSize - offset);
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = static_cast<uint8_t*>(AllocateAlignedWithLabel(kBlockSize, kDefaultMemoryAlignment, kMemFile,
                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (m_Blocks[index] == nullptr)
            {
                PrintToConsole("Could not allocate small decompress buffer block (size %d)\n", (int)kBlockSize);
                return false;
            }
        }
        memcpy(m_Blocks[index] + offset, data, count);
        position += count;
        data += count;
        length -= count;
    }
    return true;
}

// Moves the cursor past the four bytes on success; on failure both cursor and value stay as they
// were. The bytes 00 00 01 02 give 258.
bool FileStream::ReadUInt32BE(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    value = (uint32_t)cursor[0] << 24 | (uint32_t)cursor[1] << 16 | (uint32_t)cursor[2] << 8 | (uint32_t)cursor[3];
    cursor += 4;
    return true;
}

bool FileStream::ReadDirectory(const uint8_t* data, uint32_t length)
{
    return ParseDirectory(data, length, m_Error);
}

bool FileStream::ParseDirectory(const uint8_t* data, uint32_t length, std::string& error)
{
    // The old list goes first, so entries taken earlier are invalid after any parse. When parsing
    // fails halfway, the entries accepted up to then remain.
    m_Directory.clear();
    const uint8_t* cursor = data;
    const uint8_t* end = data + length;
    uint32_t count = 0;
    if (!ReadUInt32BE(cursor, end, count))
    {
        error = kCantReadDirectoryError;
        return false;
    }
    // The count needs no limit of its own: an entry takes at least 9 bytes, so a count that is too
    // large fails when the data runs out.
    for (uint32_t i = 0; i < count; i++)
    {
        const uint8_t* nul = static_cast<const uint8_t*>(memchr(cursor, 0, end - cursor));
        if (nul == nullptr)
        {
            error = kCantReadDirectoryError;
            return false;
        }
        std::string name(reinterpret_cast<const char*>(cursor), nul - cursor);
        cursor = nul + 1;
        // An offset of 0xFFFFFFF0 with a size of 0x20 is refused, because their sum would wrap
        // around to 0x10.
        uint32_t offset = 0, size = 0;
        // An entry whose end does not fit the 32-bit range cannot lie in the data part.
        if (!ReadUInt32BE(cursor, end, offset) || !ReadUInt32BE(cursor, end, size) || offset > UINT32_MAX - size)
        {
            error = kCantReadDirectoryError;
            return false;
        }
        // There are three outcomes: the entry is kept, it is passed over when the text stays
        // empty, or a text ends the parse and becomes its error.
        std::string refusal;
        if (!AddFile(name, offset, offset + size, refusal) && !refusal.empty())
        {
            error = refusal;
            return false;
        }
    }
    return true;
}

bool UpdateDirectoryFromBlocks(FileStream& reader, const DecompressBlocks& blocks, uint64_t processed, bool ignoreErrors)
{
    if (!blocks.IsAllocated())
        return true;
    const uint8_t* first = blocks.GetFirstBlock();
    // Only the first block is read, so the directory has to fit into 102400 bytes. The processed
    // count limits the length further, since the rest of the block has not been written yet.
    uint32_t length = (uint32_t)std::min<uint64_t>(processed, DecompressBlocks::kBlockSize);
    static const uint8_t kNothing = 0;
    if (first == nullptr)
    {
        // Gives the parser a valid pointer with no bytes behind it, so it fails in the normal way
        // on the missing count.
        first = &kNothing;
        length = 0;
    }
    // An incomplete directory is no error yet: the worker may be writing the reader's error
    // text, so this read keeps its own.
    if (ignoreErrors)
    {
        std::string ignored;
        return reader.ParseDirectory(first, length, ignored);
    }
    return reader.ReadDirectory(first, length);
}

bool KeepStoredEntry(std::vector<WebStreamDirectoryEntry>& directory, const DecompressBlocks& blocks, uint64_t processed,
                     const std::string& name, uint32_t start, uint32_t end)
{
    if (processed < end)
        return false;
    // The entry points at the reader's own blocks and must not be used after the reader is gone.
    directory.push_back(WebStreamDirectoryEntry{ name, end, &blocks, start });
    return true;
}

bool UncompressedFileStream::AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal)
{
    return KeepStoredEntry(m_Directory, m_Blocks, GetProcessedSize(), name, start, end);
}

bool UncompressedFileStream::UpdateDirectory(bool ignoreErrors)
{
    return UpdateDirectoryFromBlocks(*this, m_Blocks, GetProcessedSize(), ignoreErrors);
}

void UncompressedFileStream::Process(const uint8_t* data, uint32_t length)
{
    if (!m_Blocks.IsAllocated())
        m_Blocks.Allocate(m_TotalSize);
    uint64_t old = m_Processed.load(std::memory_order_relaxed);
    uint64_t now = old + length;
    // A piece that would pass the announced size is dropped whole, yet the count still moves past
    // the total. Later pieces therefore end up here too.
    if (now > m_TotalSize)
    {
        ErrorString(Format("Processing more than expected, %d < %d", (int)now, (int)m_TotalSize));
        m_Processed.store(now, std::memory_order_release);
        return;
    }
    m_Blocks.Write(old, data, length);
    // Published after the write, so a thread that loads this count can read the bytes below it.
    m_Processed.store(now, std::memory_order_release);
}
