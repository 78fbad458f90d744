/*
 * Builds web stream files in memory for tests, from a list of named texts to the finished bytes.
 * BuildWebStreamFile lays out the data part, compresses it if asked, and puts a header in front
 * that is computed from both lengths. The pieces can also be called one by one to make a file that
 * is wrong in a single place. The text generators depend only on length and seed, so a test can
 * produce the expected content again.
 */
#include "PlatformDependent/CommonWebPlugin/tests/WebStreamFileWriter.h"

#include <cstdlib>
#include <stdexcept>

extern "C" {
#include "LzmaEnc.h"
}

namespace
{
void* EncoderAlloc(void*, size_t size) { return malloc(size); }
void EncoderFree(void*, void* address) { free(address); }
ISzAlloc gEncoderAllocator = { EncoderAlloc, EncoderFree };
}

// Highest byte first: 258 becomes 0, 0, 1, 2.
void AppendUInt32BE(Bytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back((uint8_t)(value >> shift));
}

void AppendCString(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

// Offsets count from the start of the data part, so the directory's size is needed before the
// first entry is written. One file named "a" takes 4 + 2 + 8 bytes of directory and starts at 14.
Bytes BuildDataPart(const std::vector<std::pair<std::string, std::string>>& files)
{
    uint32_t directorySize = 4;
    for (const auto& file : files)
        directorySize += (uint32_t)file.first.size() + 1 + 8;
    Bytes data;
    AppendUInt32BE(data, (uint32_t)files.size());
    uint32_t offset = directorySize;
    for (const auto& file : files)
    {
        AppendCString(data, file.first);
        AppendUInt32BE(data, offset);
        AppendUInt32BE(data, (uint32_t)file.second.size());
        offset += (uint32_t)file.second.size();
    }
    for (const auto& file : files)
        data.insert(data.end(), file.second.begin(), file.second.end());
    return data;
}

Bytes BuildWebStreamHeader(const WebStreamFileSpec& spec, uint32_t uncompressedLength, uint32_t dataLength)
{
    // Without given ends, a single level covers all the data.
    std::vector<uint32_t> levels = spec.levelEnds.empty() ? std::vector<uint32_t>{ uncompressedLength } : spec.levelEnds;
    Bytes fields;
    AppendUInt32BE(fields, spec.formatVersion);
    AppendCString(fields, "3.x.x");
    AppendCString(fields, "3.5.6f4");
    AppendUInt32BE(fields, 0);
    Bytes tail;
    AppendUInt32BE(tail, spec.levelsNeeded);
    AppendUInt32BE(tail, (uint32_t)levels.size());
    for (size_t i = 0; i < levels.size(); i++)
    {
        AppendUInt32BE(tail, (uint32_t)i);
        AppendUInt32BE(tail, levels[i]);
    }
    const std::string signature = spec.compressed ? "OrvexWeb" : "OrvexRaw";
    // The size counts its own four bytes. A raw version 2 header with one level has 9 + 22 + 4 +
    // 16 bytes and 4 for the file size, 55 in all.
    uint32_t headerSize = (uint32_t)(signature.size() + 1 + fields.size() + 4 + tail.size());
    if (spec.formatVersion >= 2)
        headerSize += 4;
    if (spec.formatVersion >= 3)
        headerSize += 4;
    // The file size includes the header, so headerSize must be final before this.
    if (spec.formatVersion >= 2)
        AppendUInt32BE(tail, headerSize + dataLength);
    if (spec.formatVersion >= 3)
        AppendUInt32BE(tail, 0);

    Bytes header;
    AppendCString(header, signature);
    header.insert(header.end(), fields.begin(), fields.end());
    AppendUInt32BE(header, headerSize);
    header.insert(header.end(), tail.begin(), tail.end());
    return header;
}

Bytes LzmaCompress(const Bytes& data, int level, uint32_t dictionarySize)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictionarySize;
    // Five property bytes and an eight-byte size precede the encoded data; the extra room is for
    // input that grows when encoded.
    Bytes out(13 + data.size() + data.size() / 2 + 1024);
    SizeT outLength = out.size() - 13;
    SizeT propsSize = 5;
    // The zero after the property size turns the end mark off, so a decoder has to go by the
    // stored size.
    SRes result = LzmaEncode(out.data() + 13, &outLength, data.data(), data.size(), &props, out.data(), &propsSize, 0, nullptr,
                             &gEncoderAllocator, &gEncoderAllocator);
    if (result != SZ_OK)
        throw std::runtime_error("LZMA encoding failed");
    uint64_t size = data.size();
    // Lowest byte first, unlike the numbers in the web stream header.
    for (int i = 0; i < 8; i++)
        out[5 + i] = (uint8_t)(size >> (8 * i));
    out.resize(13 + outLength);
    return out;
}

Bytes BuildWebStreamFile(const WebStreamFileSpec& spec)
{
    Bytes data = BuildDataPart(spec.files);
    Bytes stored = spec.compressed ? LzmaCompress(data) : data;
    // Level ends refer to uncompressed data, the file size to the stored bytes, hence two lengths.
    Bytes file = BuildWebStreamHeader(spec, (uint32_t)data.size(), (uint32_t)stored.size());
    file.insert(file.end(), stored.begin(), stored.end());
    return file;
}

// Eight repeated words, so the text compresses well; the last word may be cut.
std::string SampleText(size_t length, uint32_t seed)
{
    static const char* const kWords[] = { "orvex ", "stream ", "level ", "asset ", "block ", "cache ", "room ", "food " };
    std::string text;
    uint32_t state = seed * 2654435761u + 1;
    while (text.size() < length)
    {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) & 7];
    }
    text.resize(length);
    return text;
}

// Takes the top byte of each state, so the text can hold any byte value, NUL included.
std::string NoiseText(size_t length, uint32_t seed)
{
    std::string text(length, '\0');
    uint32_t state = seed * 2654435761u + 7;
    for (size_t i = 0; i < length; i++)
    {
        state = state * 1103515245u + 12345u;
        text[i] = (char)(state >> 24);
    }
    return text;
}
