// Web stream header, directory and LZMA decoder input from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

namespace
{
// A stream may announce up to 4 GB, for which the decoder sizes its dictionary; the runs keep
// the announced size small so that each input takes milliseconds, not a huge mapping.
void ClampAnnouncedSize(std::vector<uint8_t>& bytes, size_t lzmaHeader)
{
    const uint32_t kLimit = 1u << 22;
    if (bytes.size() < lzmaHeader + 13)
        return;
    uint8_t* size = &bytes[lzmaHeader + 5];
    uint32_t announced = size[0] | size[1] << 8 | size[2] << 16 | (uint32_t)size[3] << 24;
    if (announced > kLimit)
        for (int i = 0; i < 4; i++)
            size[i] = (uint8_t)((announced % kLimit) >> (8 * i));
}

// Two pieces split where the first byte says, as chunks arrive.
template<class Reader>
void FeedReader(Reader& reader, const uint8_t* data, size_t size, size_t split)
{
    split = split < size ? split : size;
    reader.Process(data, (uint32_t)split);
    reader.Process(data + split, (uint32_t)(size - split));
    reader.UpdateDirectory(false);
    reader.Finish();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(input, input + size);
    const uint8_t* data = bytes.data();
    WebStreamHeader header;
    const int result = OrvexWebStream::ParseHeader(header, data, data + size);
    const size_t split = data[0] * 16u;

    if (result == OrvexWebStream::kHeaderComplete && header.headerSize <= size)
    {
        const uint8_t* part = data + header.headerSize;
        size_t partSize = size - header.headerSize;
        if (header.compressed)
        {
            ClampAnnouncedSize(bytes, header.headerSize);
            CompressedFileStreamMemory reader;
            FeedReader(reader, part, partSize, split);
        }
        else if (header.fileSize >= header.headerSize)
        {
            UncompressedFileStream reader;
            reader.SetTotalSize(header.fileSize - header.headerSize);
            FeedReader(reader, part, partSize, split);
        }
        return 0;
    }
    // The bytes as a data part of either kind.
    ClampAnnouncedSize(bytes, 1);
    CompressedFileStreamMemory compressed;
    FeedReader(compressed, data + 1, size - 1, split);
    UncompressedFileStream stored;
    stored.SetTotalSize((uint32_t)size);
    FeedReader(stored, data + 1, size - 1, split);
    return 0;
}
