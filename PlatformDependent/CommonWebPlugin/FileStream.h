#pragma once
// Readers of the data part of a web stream file: they take its bytes in order (decoded or
// stored), keep the directory of the contained files and store the files in memory or in the
// download cache.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The uncompressed data part kept in memory, in blocks of 102400 bytes. A block is allocated
// when the first byte is written into it, so a header that announces a huge size costs no
// memory before the bytes arrive.
class DecompressBlocks
{
public:
    enum { kBlockSize = 102400 };

    DecompressBlocks() {}
    ~DecompressBlocks();
    DecompressBlocks(const DecompressBlocks&) = delete;
    DecompressBlocks& operator=(const DecompressBlocks&) = delete;

    bool IsAllocated() const { return m_Allocated; }
    // The block array for totalSize bytes; prints the console message on failure.
    bool Allocate(uint32_t totalSize);
    // Copies into the blocks, split at block boundaries; false when a block cannot be allocated
    // or the range lies outside the array.
    bool Write(uint64_t position, const uint8_t* data, uint32_t length);
    const std::vector<uint8_t*>& GetBlocks() const { return m_Blocks; }
    const uint8_t* GetFirstBlock() const { return m_Blocks.empty() ? nullptr : m_Blocks[0]; }

private:
    std::vector<uint8_t*> m_Blocks;
    bool m_Allocated = false;
};

struct WebStreamDirectoryEntry
{
    std::string name;
    uint32_t end;
    // The storage of an in-memory reader; null for the disk caches.
    const DecompressBlocks* blocks;
    uint32_t start;
};

class FileStream
{
public:
    enum Kind
    {
        kCompressedMemory = 0,
        kCompressedDiskCache = 1,
        kUncompressedMemory = 2,
        kUncompressedDiskCache = 3,
    };

    FileStream() {}
    // Offered every entry by ReadDirectory; true keeps it. A reader that refuses the whole
    // directory because of the entry says why in refusal.
    virtual bool AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal) = 0;
    virtual ~FileStream() {}
    // The data has ended, the stream stops or processing failed.
    virtual void Finish() = 0;
    // The next bytes of the data part.
    virtual void Process(const uint8_t* data, uint32_t length) = 0;
    virtual int GetKind() const = 0;
    // Expected length of the uncompressed data part.
    virtual uint32_t GetTotalSize() const = 0;
    // Bytes of the uncompressed data part produced so far; read by the main thread while the
    // worker advances it.
    virtual uint64_t GetProcessedSize() const = 0;

    // Replaces the directory with the one in [data, data + length); false with the error set
    // when it cannot be read.
    bool ReadDirectory(const uint8_t* data, uint32_t length);
    // The same, with the failure text written to error instead of the reader's error.
    bool ParseDirectory(const uint8_t* data, uint32_t length, std::string& error);
    static bool ReadUInt32BE(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);

    const std::vector<WebStreamDirectoryEntry>& GetDirectory() const { return m_Directory; }
    const std::string& GetError() const { return m_Error; }
    bool HasError() const { return !m_Error.empty(); }
    void SetError(const std::string& error) { m_Error = error; }

protected:
    std::vector<WebStreamDirectoryEntry> m_Directory;
    std::string m_Error;
};

extern const char* const kCantReadDirectoryError;

// The reader of an "OrvexRaw" data part that keeps it in memory.
class UncompressedFileStream : public FileStream
{
public:
    bool AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal) override;
    void Finish() override {}
    void Process(const uint8_t* data, uint32_t length) override;
    int GetKind() const override { return kUncompressedMemory; }
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint64_t GetProcessedSize() const override { return m_Processed.load(std::memory_order_acquire); }

    void SetTotalSize(uint32_t size) { m_TotalSize = size; }
    // Reads the directory from the first block; with ignoreErrors an incomplete directory is
    // not an error yet. True when there are no blocks yet.
    bool UpdateDirectory(bool ignoreErrors);
    const DecompressBlocks& GetBlocks() const { return m_Blocks; }

protected:
    uint32_t m_TotalSize = 0;
    std::atomic<uint64_t> m_Processed{ 0 };
    DecompressBlocks m_Blocks;
};

// Shared by the two in-memory readers: an entry stays once all its bytes are stored.
bool KeepStoredEntry(std::vector<WebStreamDirectoryEntry>& directory, const DecompressBlocks& blocks, uint64_t processed,
                     const std::string& name, uint32_t start, uint32_t end);
bool UpdateDirectoryFromBlocks(FileStream& reader, const DecompressBlocks& blocks, uint64_t processed, bool ignoreErrors);
