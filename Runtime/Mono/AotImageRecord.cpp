/*
 * Writes and reads the small text record that ties an ahead-of-time image to its assembly. The
 * text is a fixed first line, then one line each for the assembly and the image, holding a decimal
 * size and an eight-digit hexadecimal checksum. The reader accepts only that order and spacing and
 * nothing after it, so a change to the writer needs the same change in the reader.
 */
#include "Runtime/Mono/AotImageRecord.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{
const char kFirstLine[] = "orvex ahead-of-time image record 1\n";
// A record is three short lines; anything longer is not one.
const size_t kLongestRecord = 256;

std::string FormatDigest(const char* label, const AssemblyDigest& digest)
{
    char line[80];
    // The longest line, "assembly" with a 20-digit size, takes 39 characters, so the buffer never
    // cuts one.
    std::snprintf(line, sizeof(line), "%s %" PRIu64 " %08" PRIx32 "\n", label, digest.size, digest.crc);
    return line;
}

// Leaves the position at the first character it did not take, so the caller must check what
// follows. Hexadecimal digits count in lower case only, as the writer prints them.
bool ReadNumber(const std::string& text, size_t& at, int base, size_t mostDigits, uint64_t& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && at - start < mostDigits)
    {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            break;
        // Tests before multiplying, so the value cannot wrap: after 1844674407370955161 a digit 5
        // still gives UINT64_MAX, while a 6 is refused.
        if (value > (UINT64_MAX - uint64_t(digit)) / uint64_t(base))
            return false;
        value = value * uint64_t(base) + uint64_t(digit);
        at++;
    }
    return at > start;
}

bool ReadDigestLine(const std::string& text, size_t& at, const std::string& label, AssemblyDigest& digest)
{
    uint64_t size = 0, crc = 0;
    // The position never exceeds the text's length here, which compare requires, since the text
    // before it has already matched.
    if (text.compare(at, label.size() + 1, label + " ") != 0)
        return false;
    at += label.size() + 1;
    if (!ReadNumber(text, at, 10, 20, size) || at >= text.size() || text[at++] != ' ')
        return false;
    const size_t crcStart = at;
    // The writer pads the checksum with zeros, so fewer than eight digits means a damaged line. A
    // ninth digit fails the newline test.
    if (!ReadNumber(text, at, 16, 8, crc) || at - crcStart != 8 || at >= text.size() || text[at++] != '\n')
        return false;
    digest = { size, uint32_t(crc) };
    return true;
}
}

std::string AotImageRecordPath(const std::string& imagePath)
{
    return imagePath + ".digest";
}

std::string FormatAotImageRecord(const AotImageRecord& record)
{
    return kFirstLine + FormatDigest("assembly", record.assembly) + FormatDigest("image", record.image);
}

bool ParseAotImageRecord(const void* data, size_t size, AotImageRecord& record, std::string& problem)
{
    bool read = data != nullptr && size <= kLongestRecord;
    if (read)
    {
        const std::string text(static_cast<const char*>(data), size);
        size_t at = std::strlen(kFirstLine);
        // On failure the assembly's digest may already be filled in, so the record counts only
        // when the answer is true.
        read = text.compare(0, at, kFirstLine) == 0 && ReadDigestLine(text, at, "assembly", record.assembly) &&
               ReadDigestLine(text, at, "image", record.image) && at == text.size();
    }
    if (!read)
        problem = "it is not a record of the ahead-of-time compile";
    return read;
}
