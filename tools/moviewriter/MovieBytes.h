#pragma once
// The byte layer of prepared movie files: little-endian values, tag and length
// blocks, and the three string forms (UTF-8 text counted in UTF-16 units).

#include <cstdint>
#include <string>
#include <vector>

namespace moviewriter
{
enum BlockTag : int32_t
{
    kPlainTag = 0,
    kStringTag = 100,
    kRectTag = 101,
    kColourTag = 102,
    kMatrixTag = 103,
    kTransformTag = 104,
    kSpriteTag = 105,
    kFrameTag = 106,
    kPlacementTag = 107,
    kBitmapTag = 108,
    kValueIntTag = 1,
    kValueFloatTag = 2,
    kValueStringTag = 3,
    kValueListTag = 110,
    kValueTableTag = 111,
    kActionTag = 109,
};

// Number of UTF-16 units of a UTF-8 text (four-byte sequences count two).
int32_t Utf16Length(const std::string& utf8);

class MovieBytes
{
public:
    void Int(int32_t value);
    void UInt(uint32_t value);
    void Float(float value);
    void Raw(const std::vector<uint8_t>& bytes);
    void Raw(const std::string& bytes);

    // Returns the offset of the block's length, patched by Close.
    size_t Open(int32_t tag);
    void Close(size_t block);

    // A block with the count and the text.
    void StringField(const std::string& utf8);
    // The same layout nested in an enclosing block (the reader counts it against that block).
    void StringBlock(const std::string& utf8) { StringField(utf8); }
    // Count and text without a block of their own.
    void InlineString(const std::string& utf8);
    void BytesBlock(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
};
}
