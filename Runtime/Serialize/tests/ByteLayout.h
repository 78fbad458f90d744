/*
 * Appends fields to a growing byte vector; calls chain because the appending methods return the
 * object, and the multi-byte ones share one loop in Word.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Lays bytes out one field at a time, in a chosen byte order, so that tests
// can build files without going through the engine's writer.
class ByteLayout
{
public:
    explicit ByteLayout(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    ByteLayout& U8(uint8_t v) { bytes.push_back(v); return *this; }
    ByteLayout& U16(uint16_t v) { return Word(v, 2); }
    ByteLayout& U32(uint32_t v) { return Word(v, 4); }
    ByteLayout& U64(uint64_t v) { return Word(v, 8); }
    // Big-endian whatever order was chosen, for fields with a fixed order.
    ByteLayout& BE32(uint32_t v) { for (int i = 3; i >= 0; --i) bytes.push_back(uint8_t(v >> (8 * i))); return *this; }
    ByteLayout& CString(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); bytes.push_back(0); return *this; }
    ByteLayout& Raw(const std::vector<uint8_t>& raw) { bytes.insert(bytes.end(), raw.begin(), raw.end()); return *this; }
    ByteLayout& Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); return *this; }
    size_t Size() const { return bytes.size(); }
    // Overwrites four bytes already laid out and does not grow the vector, so at + 4 must not
    // exceed its size.
    void PatchBE32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * (3 - i))); }

    std::vector<uint8_t> bytes;

private:
    ByteLayout& Word(uint64_t v, int size)
    {
        // For 0x0102 in two bytes, big-endian order appends 01 02 and little-endian order 02 01.
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(v >> (8 * (m_BigEndian ? size - 1 - i : i))));
        return *this;
    }
    bool m_BigEndian;
};
