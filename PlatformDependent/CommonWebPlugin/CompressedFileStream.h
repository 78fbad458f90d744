#pragma once
// The reader of an "OrvexWeb" data part: an LZMA stream in the stand-alone form (13-byte
// header, then the compressed bytes), decoded as it arrives in output blocks of 0x40000 bytes.

#include "PlatformDependent/CommonWebPlugin/FileStream.h"

extern "C" {
#include "LzmaDec.h"
}

class CompressedFileStream : public FileStream
{
public:
    enum
    {
        kLzmaHeaderSize = 13,
        kOutputBufferSize = 0x40000,
    };

    CompressedFileStream();
    ~CompressedFileStream() override;

    void Process(const uint8_t* data, uint32_t length) override;
    // Frees the decoder and its output buffer.
    void Finish() override;
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint64_t GetProcessedSize() const override { return m_Decompressed.load(std::memory_order_acquire); }

    // Takes the bytes just decoded into the output buffer; they belong at GetProcessedSize().
    virtual void ProcessDecompressed(uint32_t length) = 0;

protected:
    const uint8_t* GetOutput() const { return m_Output; }
    void FreeDecoder();

private:
    bool StartDecoder(const uint8_t* header, uint32_t length);

    CLzmaDec m_Decoder;
    bool m_DecoderReady = false;
    uint32_t m_TotalSize = 0;
    std::atomic<uint64_t> m_Decompressed{ 0 };
    uint8_t* m_Output = nullptr;
};

// Keeps the decoded data part in memory.
class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    bool AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal) override;
    int GetKind() const override { return kCompressedMemory; }
    void ProcessDecompressed(uint32_t length) override;
    bool UpdateDirectory(bool ignoreErrors);
    const DecompressBlocks& GetBlocks() const { return m_Blocks; }

private:
    DecompressBlocks m_Blocks;
};
