#pragma once
// Shared text helpers.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// printf-style formatting into a new string; results are cut at 10239 characters.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);


// ASCII case folding; every other byte is unchanged.
inline char ToLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c; }
inline char ToUpperChar(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c; }
std::string ToLower(const std::string& text);

// The difference of the first differing lowered characters; 0 when equal.
int StrICmp(const char* a, const char* b);
inline int StrICmp(const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()); }

bool BeginsWith(const char* text, const char* prefix);
inline bool BeginsWith(const std::string& text, const char* prefix) { return BeginsWith(text.c_str(), prefix); }
inline bool BeginsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Replaces every occurrence of needle at or after start; the search goes on
// after each inserted replacement. An empty needle changes nothing.
void ReplaceAll(std::string& text, const std::string& needle, const std::string& replacement, size_t start = 0);

std::string IntToString(int32_t value);
long StringToLong(const char* text);
// Decimal digits with an optional sign and fraction, no exponent. consumed
// (when given) receives the characters read, the sign and a "." included.
float StringToFloat(const char* text, int* consumed = nullptr);
std::string AppendStrings(const std::string& a, const std::string& b);

// The packed form of a version text such as "3.5.6f4" (0x03568004): major as
// two decimal digits, minor, patch, release type (1 d, 2 a, 3 b, 4 f or r) in
// bits 13-15 and up to three build digits.
uint32_t GetNumericVersion(const std::string& version);

// A 128-bit identifier: four 32-bit words.
struct OrvexGUID
{
    uint32_t data[4];

    bool operator==(const OrvexGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
};

// 32 lower-case hexadecimal digits, each word least significant nibble first.
std::string GUIDToString(const OrvexGUID& guid);
// A new random (version 4) identifier; its 16 bytes fill the words in memory order.
void GenerateGUID(OrvexGUID& guid);
