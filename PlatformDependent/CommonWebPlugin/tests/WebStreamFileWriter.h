#pragma once
// Builds web stream files for tests and benchmarks: header, directory, contained files, and
// the LZMA stand-alone form for "OrvexWeb" files.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<uint8_t> Bytes;

struct WebStreamFileSpec
{
    bool compressed = true;
    uint32_t formatVersion = 2;
    // Name and contents, laid out in this order after the directory.
    std::vector<std::pair<std::string, std::string>> files;
    // Level ends in the uncompressed data part; empty: one level ending with the data.
    std::vector<uint32_t> levelEnds;
    uint32_t levelsNeeded = 1;
};

void AppendUInt32BE(Bytes& bytes, uint32_t value);
void AppendCString(Bytes& bytes, const std::string& text);

// The directory followed by the files.
Bytes BuildDataPart(const std::vector<std::pair<std::string, std::string>>& files);
// The header for a data part of dataLength bytes (stored or compressed as it will be written).
Bytes BuildWebStreamHeader(const WebStreamFileSpec& spec, uint32_t uncompressedLength, uint32_t dataLength);
// The 13-byte LZMA header and the compressed bytes.
Bytes LzmaCompress(const Bytes& data, int level = 5, uint32_t dictionarySize = 1 << 20);
Bytes BuildWebStreamFile(const WebStreamFileSpec& spec);
// Repeating text that compresses well, of the given length.
std::string SampleText(size_t length, uint32_t seed);
// Bytes that hardly compress.
std::string NoiseText(size_t length, uint32_t seed);
