// Web stream header, directory and LZMA decoder input from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

namespace
{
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    WebStreamHeader header;
    const int result = OrvexWebStream::ParseHeader(header, data, data + size);
    const size_t split = data[0] * 16u;

    if (result == OrvexWebStream::kHeaderComplete && header.headerSize <= size)
    {
        const uint8_t* part = data + header.headerSize;
        size_t partSize = size - header.headerSize;
        if (header.compressed)
        {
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
    CompressedFileStreamMemory compressed;
    FeedReader(compressed, data + 1, size - 1, split);
    UncompressedFileStream stored;
    stored.SetTotalSize((uint32_t)size);
    FeedReader(stored, data + 1, size - 1, split);
    return 0;
}
