/*
 * Implements the shared text helpers: formatting, ASCII case-insensitive comparison, number
 * parsing, version packing and identifiers. Formatting goes through one fixed stack buffer, which
 * Format and IntToString reach by way of VFormat. The parsers report no errors: they stop at the
 * first character they cannot use and return what they have so far.
 */
#include "Runtime/Utilities/Word.h"

#include <cstdio>

namespace
{
constexpr int kFormatBufferSize = 10240;
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    // A result that is too long is not an error here: vsnprintf cuts it and still terminates the
    // buffer. Only a negative return, an encoding failure, gives an empty string.
    const int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

std::string ToLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = ToLowerChar(c);
    return result;
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Going through unsigned char makes bytes from 0x80 up sort after ASCII even where char is
        // signed.
        unsigned char ca = (unsigned char)ToLowerChar(*a);
        unsigned char cb = (unsigned char)ToLowerChar(*b);
        // Testing one terminator is enough: if only one string ends here, the characters already
        // differ. "abc" against "ABD" returns -1.
        if (ca != cb || ca == 0)
            return (int)ca - (int)cb;
    }
}

bool BeginsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

void ReplaceAll(std::string& text, const std::string& needle, const std::string& replacement, size_t start)
{
    if (needle.empty())
        return;
    size_t position = text.find(needle, start);
    while (position != std::string::npos)
    {
        text.replace(position, needle.size(), replacement);
        position = text.find(needle, position + replacement.size());
    }
}

std::string IntToString(int32_t value)
{
    return Format("%i", value);
}

long StringToLong(const char* text)
{
    return atol(text);
}

float StringToFloat(const char* text, int* consumed)
{
    // No white space is skipped. "-1.25x" yields -1.25 with 5 characters consumed, and text
    // without a number yields 0. The sum is kept in double and rounded to float once, at the end.
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double fraction = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * fraction;
            fraction *= 0.1;
            ++p;
        }
    }
    if (consumed)
        *consumed = (int)(p - text);
    return (float)(negative ? -value : value);
}

std::string AppendStrings(const std::string& a, const std::string& b)
{
    return a + b;
}

namespace
{
uint32_t DigitValue(char c)
{
    // The remainder keeps even a non-digit within 0 to 9, so that it cannot spill out of its
    // four-bit field in the packed version.
    return (uint32_t)(unsigned char)(c - '0') % 10U;
}

uint32_t ReleaseTypeValue(char letter)
{
    switch (ToLowerChar(letter))
    {
        case 'd': return 1;
        case 'a': return 2;
        case 'b': return 3;
        case 'f':
        case 'r': return 4;
        default: return 0;
    }
}
}

uint32_t GetNumericVersion(const std::string& version)
{
    // Without this test the terminator would be read as a digit and come out as major version 8.
    if (version.empty())
        return 0;

    const char* s = version.c_str();
    size_t n = version.size();
    size_t i = 0;

    uint32_t majorTens = 0;
    uint32_t majorUnits = DigitValue(s[i++]);
    if (i < n && s[i] >= '0' && s[i] <= '8')
    {
        majorTens = majorUnits;
        majorUnits = DigitValue(s[i++]);
    }

    uint32_t minor = 0, patch = 0;
    // A text that ends before its type letter counts as a release: "3.5" packs to 0x03508000.
    char type = 'r';
    bool hasBuild = false;
    if (i < n)
    {
        if (s[i] == '.' && i + 1 < n)
        {
            minor = DigitValue(s[i + 1]);
            i += 2;
            if (i < n)
            {
                if (s[i] == '.' && i + 1 < n)
                {
                    patch = DigitValue(s[i + 1]);
                    i += 2;
                    if (i < n)
                    {
                        type = s[i++];
                        hasBuild = true;
                    }
                }
                else
                {
                    // The patch number may be missing: "2.1b12" takes 'b' here, leaves patch at 0
                    // and packs to 0x02106012.
                    type = s[i++];
                    hasBuild = true;
                }
            }
        }
        else
        {
            type = s[i++];
            hasBuild = true;
        }
    }

    uint32_t build = 0;
    if (hasBuild)
        for (int digits = 0; digits < 3 && i < n && s[i] >= '0' && s[i] <= '9'; ++digits)
            build = build * 10 + (uint32_t)(s[i++] - '0');

    // The fields run from most to least significant, so packed versions compare as plain integers,
    // with d below a, b and release. Build digits take four bits each: build 123 becomes 0x123.
    return (majorTens << 28) | (majorUnits << 24) | (minor << 20) | (patch << 16) | (ReleaseTypeValue(type) << 13)
        | (((build / 100) % 10) << 8) | (((build / 10) % 10) << 4) | (build % 10);
}

std::string GUIDToString(const OrvexGUID& guid)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    // The word 0x12345678 is written as "87654321".
    for (int word = 0; word < 4; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHex[(guid.data[word] >> (nibble * 4)) & 0xF];
    return text;
}

void GenerateGUID(OrvexGUID& guid)
{
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof(bytes), 0) != (ssize_t)sizeof(bytes))
    {
        // Without the kernel's generator fall back to the random device.
        int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        ssize_t got = fd >= 0 ? read(fd, bytes, sizeof(bytes)) : -1;
        if (fd >= 0)
            close(fd);
        // A short read counts as a failure, since it would leave part of the buffer uninitialised.
        if (got != (ssize_t)sizeof(bytes))
            memset(bytes, 0, sizeof(bytes));
    }
    // A version 4, variant 1 identifier as a system UUID would be.
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become 10, the variant; the line before put the version 4 in the
    // high half of byte 6. Both must come after the random fill, which would overwrite them.
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);
    memcpy(guid.data, bytes, sizeof(bytes));
}
