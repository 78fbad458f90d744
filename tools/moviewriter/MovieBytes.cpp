/*
 * Appends values to one growing buffer, using shifts so that the byte order does not depend on the
 * host. Open writes a placeholder length and returns its offset, and Close patches it once the
 * content is in, so blocks can nest.
 */
#include "tools/moviewriter/MovieBytes.h"

#include <cstring>

namespace moviewriter
{
// Counts lead bytes and skips continuation bytes. An accented letter of two bytes counts 1, a
// four-byte sequence 2, as UTF-16 needs a surrogate pair there.
int32_t Utf16Length(const std::string& utf8)
{
    int32_t units = 0;
    for (unsigned char c : utf8)
    {
        if ((c & 0xC0) == 0x80)
            continue;
        units += (c & 0xF8) == 0xF0 ? 2 : 1;
    }
    return units;
}

void MovieBytes::UInt(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_Data.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void MovieBytes::Int(int32_t value) { UInt(static_cast<uint32_t>(value)); }

void MovieBytes::Float(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    UInt(bits);
}

void MovieBytes::Raw(const std::vector<uint8_t>& bytes) { m_Data.insert(m_Data.end(), bytes.begin(), bytes.end()); }

void MovieBytes::Raw(const std::string& bytes) { m_Data.insert(m_Data.end(), bytes.begin(), bytes.end()); }

size_t MovieBytes::Open(int32_t tag)
{
    Int(tag);
    size_t at = m_Data.size();
    Int(0);
    return at;
}

void MovieBytes::Close(size_t block)
{
    // The length leaves out the tag and itself: a block opened at offset 0 returns 4, and with one
    // Int inside the size is 12, giving 12 - 4 - 4 = 4.
    uint32_t length = static_cast<uint32_t>(m_Data.size() - block - 4);
    for (int i = 0; i < 4; ++i)
        m_Data[block + i] = static_cast<uint8_t>(length >> (8 * i));
}

void MovieBytes::StringField(const std::string& utf8)
{
    size_t block = Open(kStringTag);
    InlineString(utf8);
    Close(block);
}

void MovieBytes::InlineString(const std::string& utf8)
{
    Int(Utf16Length(utf8));
    Raw(utf8);
}

void MovieBytes::BytesBlock(const std::vector<uint8_t>& bytes)
{
    size_t block = Open(kPlainTag);
    Int(static_cast<int32_t>(bytes.size()));
    Raw(bytes);
    Close(block);
}
}
