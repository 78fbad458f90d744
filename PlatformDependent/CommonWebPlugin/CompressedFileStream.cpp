/*
 * Decodes an LZMA stream as its pieces arrive and passes the plain bytes on in runs of at most one
 * output buffer. The first call to Process starts the decoder from the header. Each decoded run
 * then goes to ProcessDecompressed, and the processed count moves on afterwards, so the count is
 * the position of the run while it is being handled. The in-memory reader copies the runs into
 * blocks and rereads its directory from them on request. An error set at any step ends the work
 * and makes later Process calls return at once.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Running out of memory gives null, which the LZMA library turns into an error result that
// StartDecoder reports.
void* DecoderAlloc(void*, size_t size)
{
    if (size == 0)
        return nullptr;
    return AllocateAlignedWithLabel(size, kDefaultMemoryAlignment, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void DecoderFree(void*, void* address)
{
    if (address)
        ORVEX_FREE(kMemFile, address);
}

ISzAlloc gDecoderAllocator = { DecoderAlloc, DecoderFree };

uint32_t ReadUInt32LE(const uint8_t* bytes)
{
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}
}

CompressedFileStream::CompressedFileStream()
{
    // Clears the decoder's pointers, so that FreeDecoder can run even if no header ever arrived.
    LzmaDec_Construct(&m_Decoder);
}

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

// May run more than once, as it does when Finish is followed by the destructor: the pointers are
// null after the first run.
void CompressedFileStream::FreeDecoder()
{
    if (m_Output)
        ORVEX_FREE(kMemFile, m_Output);
    m_Output = nullptr;
    LzmaDec_Free(&m_Decoder, &gDecoderAllocator);
    m_DecoderReady = false;
}

void CompressedFileStream::Finish()
{
    FreeDecoder();
}

bool CompressedFileStream::StartDecoder(const uint8_t* header, uint32_t length)
{
    // The whole header has to come with the first piece; a shorter one is an error and is not kept
    // to be joined with the next.
    if (length < kLzmaHeaderSize)
    {
        SetError(Format("Invalid Orvex Web File (LZMA header to short, got %d, needed %d).", (int)length, (int)kLzmaHeaderSize));
        return false;
    }
    uint32_t totalSize = ReadUInt32LE(header + LZMA_PROPS_SIZE);
    // Distances never reach past the bytes decoded so far, so a dictionary larger than the whole
    // output is never used: a header cannot make the decoder allocate more than the output size.
    uint8_t props[LZMA_PROPS_SIZE];
    memcpy(props, header, LZMA_PROPS_SIZE);
    // With a 64 MiB dictionary in the header and 1 MiB of output, 1 MiB is used; with 100 bytes of
    // output, the floor of 4096 applies. The loop below writes the result back in little-endian
    // order, so 0x100000 becomes 00 00 10 00.
    uint32_t dictionarySize = std::min(ReadUInt32LE(header + 1), std::max<uint32_t>(totalSize, 4096));
    for (int i = 0; i < 4; i++)
        props[1 + i] = (uint8_t)(dictionarySize >> (8 * i));
    SRes result = LzmaDec_Allocate(&m_Decoder, props, LZMA_PROPS_SIZE, &gDecoderAllocator);
    if (result != SZ_OK)
    {
        SetError(Format("Invalid Orvex Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                        (int)result, header[0], header[1], header[2], header[3], header[4]));
        return false;
    }
    LzmaDec_Init(&m_Decoder);
    m_TotalSize = totalSize;
    m_Output = static_cast<uint8_t*>(AllocateAlignedWithLabel(kOutputBufferSize, kDefaultMemoryAlignment, kMemFile,
                                                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_Output == nullptr)
    {
        SetError("Invalid Orvex Web File (Decompression Failure).");
        FreeDecoder();
        return false;
    }
    m_DecoderReady = true;
    return true;
}

void CompressedFileStream::Process(const uint8_t* data, uint32_t length)
{
    if (HasError())
        return;
    if (!m_DecoderReady)
    {
        if (!StartDecoder(data, length))
            return;
        data += kLzmaHeaderSize;
        length -= kLzmaHeaderSize;
    }
    while (length > 0)
    {
        // While more than a buffer remains, a full buffer is requested. The last request is cut to
        // what is left and tells the decoder that the stream ends there: a total of 0x50000 is
        // asked for as 0x40000 and then 0x10000.
        uint64_t decompressed = GetProcessedSize();
        SizeT out = kOutputBufferSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        if (m_TotalSize - decompressed <= kOutputBufferSize)
        {
            out = (SizeT)(m_TotalSize - decompressed);
            mode = LZMA_FINISH_END;
        }
        // Goes in as the bytes available and comes back as the bytes used. The decoder keeps an
        // unfinished symbol itself, so pieces may be split anywhere after the header.
        SizeT consumed = length;
        ELzmaStatus status;
        if (LzmaDec_DecodeToBuf(&m_Decoder, m_Output, &out, data, &consumed, mode, &status) != SZ_OK)
        {
            SetError("Invalid Orvex Web File (Decompression Failure).");
            return;
        }
        // Bytes after the announced size: nothing more can come of them, they are left alone.
        if (consumed == 0 && out == 0)
            return;
        data += consumed;
        length -= (uint32_t)consumed;
        if (out > 0)
        {
            // The handler reads GetProcessedSize() as the place of these bytes, so the count must
            // still be the old one here. The release store afterwards lets a thread that sees the
            // new count also see what was written before it.
            ProcessDecompressed((uint32_t)out);
            m_Decompressed.store(decompressed + out, std::memory_order_release);
        }
        if (HasError())
            return;
    }
}

bool CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal)
{
    // An entry whose bytes have not all arrived is turned down without a refusal text, so the
    // directory read skips it and goes on.
    return KeepStoredEntry(m_Directory, m_Blocks, GetProcessedSize(), name, start, end);
}

void CompressedFileStreamMemory::ProcessDecompressed(uint32_t length)
{
    // Waits for the first decoded run because the total size is known only once the header has
    // been read.
    if (!m_Blocks.IsAllocated())
        m_Blocks.Allocate(GetTotalSize());
    m_Blocks.Write(GetProcessedSize(), GetOutput(), length);
}

bool CompressedFileStreamMemory::UpdateDirectory(bool ignoreErrors)
{
    return UpdateDirectoryFromBlocks(*this, m_Blocks, GetProcessedSize(), ignoreErrors);
}
