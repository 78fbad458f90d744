// Font tables, character lookup, kerning, overrides and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "Runtime/Filters/Misc/tests/FontTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// The label is a template argument of the allocator, so it is deduced from the container's type.
// The argument itself is not read, and a container with another allocator does not compile here.
template<class T, MemLabelId Label>
MemLabelId LabelOf(const std::vector<T, stl_allocator<T, Label>>&)
{
    return Label;
}

struct LookupCase
{
    const char* what;
    int character;
    Rectf vert;
    float advance;
};

TEST_F(FontTest, RectangleFontLooksUpCharactersByIndex)
{
    std::vector<CharacterInfo> characters = {
        MakeCharacter(65, Rectf(1, 2, 10, -12), 11),
        MakeCharacter(66, Rectf(0, 0, 8, -12), 9),
        MakeCharacter(66, Rectf(0, 0, 7, -12), 7.5F),        // same index later: this one wins
        MakeCharacter(0xFFFFFFFFu, Rectf(0, 0, 3, -3), 4),   // unset index becomes its position, 3
        MakeCharacter(300, Rectf(0, 0, 5, -5), 6),
        MakeCharacter(300, Rectf(0, 0, 9, -9), 9),           // same cache key later: the earlier stays
    };
    Font& font = NewRectangleFont(characters);
    // Set after waking and still effective, as the factor is applied at lookup: 'A' gives 11 * 2 =
    // 22, 'B' 7.5 * 2 = 15 and 300 gives 6 * 2 = 12.
    font.SetKerning(2);
    // Waking writes the position into the unset entry itself, where the test can read it back.
    EXPECT_EQ(3u, font.GetCharacterRects()[3].index);

    const LookupCase cases[] = {
        {"stored", 'A', Rectf(1, 2, 10, -12), 22},
        {"later duplicate", 'B', Rectf(0, 0, 7, -12), 15},
        {"unset index", 3, Rectf(0, 0, 3, -3), 8},
        {"above the table", 300, Rectf(0, 0, 5, -5), 12},
        {"missing", 'Z', Rectf(), 0},
    };
    for (const LookupCase& c : cases)
    {
        Rectf vert, uv;
        // Starts as true so that the check below proves the call writes it, even for a missing
        // character.
        bool flipped = true;
        font.GetCharacterRenderInfo(c.character, 0, 0, vert, uv, flipped);
        EXPECT_EQ(c.vert, vert) << c.what;
        EXPECT_FALSE(flipped) << c.what;
        EXPECT_FLOAT_EQ(c.advance, font.GetCharacterWidth(c.character)) << c.what;
    }
}

// The offset is subtracted before the lookup: ' ' becomes 32 - 32 = 0, '!' becomes 1 and finds the
// unset entry that took its position as index, and 31 becomes -1, which has to count as missing
// and not reach in front of the table.
TEST_F(FontTest, CharacterBelowTheStartOffsetIsMissing)
{
    Font& font = NewFont();
    font.SetGridFont(false);
    font.SetAsciiStartOffset(32);
    font.GetCharacterRectsForWriting() = {MakeCharacter(0, Rectf(0, 0, 4, -4), 5), MakeCharacter(0xFFFFFFFFu, Rectf(0, 0, 1, -1), 2)};
    font.AwakeFromLoad(1);
    EXPECT_FLOAT_EQ(5, font.GetCharacterWidth(' '));
    EXPECT_FLOAT_EQ(2, font.GetCharacterWidth('!'));
    EXPECT_FLOAT_EQ(0, font.GetCharacterWidth(31));
    EXPECT_FALSE(font.HasCharacter(31, 0, 0));
}

TEST_F(FontTest, GridFontCellsAndAdvances)
{
    Font& font = NewFont();
    font.SetGridSize(4, 2);
    font.SetKerning(0.5F);
    font.GetPerCharacterKerningForWriting() = {{'A', 3}, {'A', 7}, {'B', 1}};
    font.SetAsciiStartOffset(64);
    font.AwakeFromLoad(1);

    struct GridCase
    {
        int character;
        Rectf uv;
        float advance;
    };
    const GridCase cases[] = {
        {'@', Rectf(0, 0.5F, 0.25F, 0.5F), 0.5F},   // index 0: top-left cell
        {'A', Rectf(0.25F, 0.5F, 0.25F, 0.5F), 1.5F}, // first advance of a repeated character counts
        {'D', Rectf(0, 0, 0.25F, 0.5F), 0.5F},       // index 4: second row
        {'H', Rectf(0, -0.5F, 0.25F, 0.5F), 0.5F},   // beyond the grid still answers
    };
    for (const GridCase& c : cases)
    {
        Rectf vert, uv;
        bool flipped = true;
        font.GetCharacterRenderInfo(c.character, 0, 0, vert, uv, flipped);
        EXPECT_EQ(Rectf(0, 0, 1, -1), vert) << c.character;
        EXPECT_FLOAT_EQ(c.uv.x, uv.x) << c.character;
        EXPECT_FLOAT_EQ(c.uv.y, uv.y) << c.character;
        EXPECT_FLOAT_EQ(c.uv.width, uv.width) << c.character;
        EXPECT_FLOAT_EQ(c.uv.height, uv.height) << c.character;
        EXPECT_FLOAT_EQ(c.advance, font.GetCharacterWidth(c.character)) << c.character;
    }
    // Eight cells hold the indices 0 to 7. 'G' is 7 and exists; 'H' is 8 and '?' is -1, so both
    // are missing, although the lookup above still gave 'H' a rectangle.
    EXPECT_TRUE(font.HasCharacter('G', 0, 0));
    EXPECT_FALSE(font.HasCharacter('H', 0, 0));
    EXPECT_FALSE(font.HasCharacter('?', 0, 0));
    EXPECT_FLOAT_EQ(0.5F, font.GetTabUnitWidth());
}

// Stored counts and offsets can be anything an int holds; the lookups work in wider or
// unsigned arithmetic (the sanitizer build reports any overflow).
TEST_F(FontTest, GridFontLookupsStayDefinedForExtremeStoredNumbers)
{
    // hasA and advanceOfA are independent: a character outside the grid still finds its stored
    // advance, because the same offset is taken from both sides of the comparison.
    struct ExtremeCase
    {
        int countX, countY, startOffset, storedCharacter;
        bool hasA;
        float advanceOfA;
    };
    // Cut to 32 bits, 65536 * 65536 would be 0 and leave no character inside the grid. In the last
    // case INT_MIN - 1 wraps to INT_MAX, which the key of 'A', 65 - 1 = 64, does not match, so the
    // advance is the default 1.
    const ExtremeCase cases[] = {
        {65536, 65536, 0, 'A', true, 3},    // 2^32 cells: the product needs 64 bits
        {0x7FFFFFFF, 0x7FFFFFFF, 0, 'A', true, 3},
        {16, 16, INT_MIN, 'A', false, 3},   // character minus offset passes an int's range, alike for both
        {16, 16, INT_MAX, 'A', false, 3},
        {16, 16, 1, INT_MIN, true, 1},      // an advance whose key wraps matches no character
    };
    for (const ExtremeCase& c : cases)
    {
        Font& font = NewFont();
        font.SetGridSize(c.countX, c.countY);
        font.SetAsciiStartOffset(c.startOffset);
        font.GetPerCharacterKerningForWriting() = {{c.storedCharacter, 3}};
        font.AwakeFromLoad(1);
        EXPECT_EQ(c.hasA, font.HasCharacter('A', 0, 0)) << c.countX << " " << c.startOffset;
        EXPECT_FLOAT_EQ(c.advanceOfA, font.GetCharacterWidth('A')) << c.countX << " " << c.startOffset;
    }
}

// Case conversion reads the low byte as a signed character: 0x0161 is 'a', upper-cased to 'A';
// a byte of 0x80 and above becomes negative and so misses every table entry.
TEST_F(FontTest, ConvertCaseTakesTheLowByteAsASignedCharacter)
{
    struct CaseCase
    {
        int convertCase;
        int character;
        int index;
    };
    // Expected indices are the converted character minus the offset 10. Mode 1 upper-cases: 0x0161
    // keeps 0x61, 'a', which becomes 'A', and 65 - 10 = 55; 0xE1 reads as -31 and ends at -41.
    // Mode 2 lower-cases. Modes 0 and 5 leave the case alone and use 16 bits, so 0x1FFFF counts as
    // 0xFFFF.
    const CaseCase cases[] = {
        {1, 'a', 'A' - 10}, {1, 'A', 'A' - 10}, {1, '1', '1' - 10}, {1, 0x0161, 55}, {1, 0xE1, -31 - 10},
        {2, 'Q', 'q' - 10}, {2, 0x0151, 'q' - 10}, {2, 0x01C1, -63 - 10},
        {0, 'a', 'a' - 10}, {5, 'a', 'a' - 10}, {0, 0x0161, 0x0161 - 10}, {0, 0x1FFFF, 0xFFFF - 10},
    };
    for (const CaseCase& c : cases)
    {
        Font& font = NewFont();
        font.SetAsciiStartOffset(10);
        font.SetConvertCase(c.convertCase);
        EXPECT_EQ(c.index, font.CharacterToIndex(c.character)) << c.convertCase << " " << c.character;
    }

    // Without an offset, 0xE1 in an upper-casing font is missing although 0xE1 has a table entry.
    Font& font = NewFont();
    font.SetGridFont(false);
    font.SetConvertCase(1);
    CharacterInfo accented;
    accented.index = 0xE1;
    accented.vert = Rectf(0, 0, 5, -5);
    accented.width = 5;
    font.GetCharacterRectsForWriting() = {accented};
    font.AwakeFromLoad(1);
    EXPECT_EQ(0.0F, font.GetCharacterWidth(0xE1));
    // The conversion happens at lookup, so the new mode takes effect without waking the font
    // again.
    font.SetConvertCase(0);
    EXPECT_EQ(5.0F, font.GetCharacterWidth(0xE1));
}

TEST_F(FontTest, KerningPairsFollowTheStoredOrder)
{
    Font& font = NewFont();
    // A font without pairs answers null.
    EXPECT_EQ(nullptr, FindKerningPair(font, 'A', 'B'));
    font.GetKerningValuesForWriting() = {{'A', 'B', -1}, {'A', 'V', -2}, {'T', 'o', -3}};
    struct PairCase
    {
        uint16_t first, second;
        float kerning; // 0: none
    };
    // Order within a pair matters, so 'B','A' does not find 'A','B'. The character 0x0141 finds
    // the pair of 'A', 0x41, so the high byte of the first character plays no part in the match.
    const PairCase cases[] = {
        {'A', 'B', -1}, {'A', 'V', -2}, {'T', 'o', -3}, {0x0141, 'B', -1}, {'A', 'C', 0}, {'B', 'A', 0}, {'Z', 'z', 0},
    };
    for (const PairCase& c : cases)
    {
        const KerningPair* pair = FindKerningPair(font, c.first, c.second);
        // Zero marks an expected miss, so a stored pair whose kerning is 0 could not be listed in
        // this table.
        if (c.kerning == 0)
            EXPECT_EQ(nullptr, pair) << c.first << "," << c.second;
        else
        {
            ASSERT_NE(nullptr, pair) << c.first << "," << c.second;
            EXPECT_FLOAT_EQ(c.kerning, pair->kerning);
        }
    }
}

TEST_F(FontTest, OverridesOnBitmapFontsAreDroppedWithAnError)
{
    Font& font = NewRectangleFont({MakeCharacter('A', Rectf(0, 0, 5, -5), 6)});
    font.SetFontSize(16);
    m_Log.Clear();
    // Size 16 equals the font's own size, so it counts as no override and logs nothing.
    EXPECT_FLOAT_EQ(6, font.GetCharacterWidth('A', 16, 0));
    EXPECT_TRUE(LogLines(m_Log).empty());
    EXPECT_FLOAT_EQ(6, font.GetCharacterWidth('A', 20, 0));
    EXPECT_TRUE(font.HasCharacter('A', 0, 1));
    Rectf vert, uv;
    bool flipped;
    font.GetCharacterRenderInfo('A', 12, 0, vert, uv, flipped);
    EXPECT_EQ(Rectf(0, 0, 5, -5), vert);
    // One message each for size 20, style 1 and size 12; the calls still answer with the font's
    // own data.
    std::vector<std::string> expected(3, "Font size and style overrides are only supported for dynamic fonts.");
    EXPECT_EQ(expected, LogLines(m_Log));
}

TEST_F(FontTest, LineSpacingAndPixelScale)
{
    Font& font = NewFont();
    font.SetLineSpacingValue(16);
    EXPECT_FLOAT_EQ(16, font.GetLineSpacing(0));
    // Before a font size is set, the requested size does not scale the spacing.
    EXPECT_FLOAT_EQ(16, font.GetLineSpacing(32));
    font.SetFontSize(16);
    // The spacing scales with the requested size over the font's own: 16 * 32 / 16 = 32.
    EXPECT_FLOAT_EQ(32, font.GetLineSpacing(32));

    m_Log.Clear();
    // Without a texture the scale falls back to 1, and the single error carries the font's
    // instance ID.
    EXPECT_FLOAT_EQ(1.0F, font.GetGridPixelScale());
    ASSERT_EQ(1u, m_Log.Entries().size());
    EXPECT_EQ("Unable to find texture for font", LogLines(m_Log)[0]);
    EXPECT_EQ(font.GetInstanceID(), m_Log.Entries()[0].instanceID);

    Texture2D& texture = Track(NewTestObject<Texture2D>());
    texture.InitTexture(128, 64, kTexFormatAlpha8);
    font.SetTexture(PPtr<Texture>(&texture));
    EXPECT_FLOAT_EQ(1.0F / 8, font.GetGridPixelScale());
    font.SetGridFont(false);
    // A font that is no grid has scale 1 even with a texture.
    EXPECT_FLOAT_EQ(1.0F, font.GetGridPixelScale());
}

class FontStoredFormTest : public FontTest
{
protected:
    // The tests below patch the written bytes at offsets that follow from this name and these
    // tables, so a change here means working those out again. The pairs are stored with 'B' ahead
    // of 'A', which would reveal a loader that sorts them.
    Font& StoredFont()
    {
        Font& font = NewRectangleFont({MakeCharacter('A', Rectf(1, 2, 3, 4), 5, Rectf(0.1F, 0.2F, 0.3F, 0.4F)),
                                       MakeCharacter('B', Rectf(0, 0, 6, -6), 7)});
        font.SetName("Stored");
        font.SetFontSize(12);
        font.SetAscent(9.5F);
        font.SetDefaultStyle(2);
        font.GetKerningValuesForWriting() = {{'B', 'A', -1.5F}, {'A', 'B', -0.5F}};
        font.GetPerCharacterKerningForWriting() = {{'A', 2}};
        font.GetFontNamesForWriting() = {"Sans"};
        font.GetFontDataForWriting() = {'x', 'y', 'z'};
        return font;
    }
};

TEST_F(FontStoredFormTest, RoundTripKeepsEveryField)
{
    Font& font = StoredFont();
    std::vector<uint8_t> bytes = WriteObject(font);
    Font& copy = NewFont();
    ReadObject(copy, bytes);
    copy.AwakeFromLoad(1);
    EXPECT_STREQ("Stored", copy.GetName());
    EXPECT_FALSE(copy.IsGridFont());
    EXPECT_EQ(12, copy.GetFontSize());
    EXPECT_EQ(2u, copy.GetDefaultStyle());
    ASSERT_EQ(2u, copy.GetCharacterRects().size());
    EXPECT_EQ(Rectf(0.1F, 0.2F, 0.3F, 0.4F), copy.GetCharacterRects()[0].uv);
    EXPECT_FLOAT_EQ(7, copy.GetCharacterWidth('B'));
    // The kerning pairs stay in the order of the file.
    ASSERT_EQ(2u, copy.GetKerningValues().size());
    EXPECT_EQ('B', copy.GetKerningValues()[0].first);
    EXPECT_FLOAT_EQ(-0.5F, copy.GetKerningValues()[1].kerning);
    EXPECT_EQ(FontArray<std::string>{"Sans"}, copy.GetFontNames());
    EXPECT_EQ((FontArray<char>{'x', 'y', 'z'}), copy.GetFontData());
    // Covers fields not checked one by one, such as the ascent, and shows that waking the copy
    // changes nothing that is stored.
    EXPECT_EQ(bytes, WriteObject(copy));
    // What loading filled counts under the font's memory label.
    for (MemLabelId label : { LabelOf(copy.GetCharacterRects()), LabelOf(copy.GetFontNames()), LabelOf(copy.GetFontData()),
                              LabelOf(copy.GetPerCharacterKerningForWriting()), LabelOf(copy.GetAtlasUsedRects()) })
        EXPECT_EQ(kMemFont, label);
}

// Truncation goes toward zero, so -3.5 gives -3. Not-a-number gives 0, and values out of range,
// infinity included, take the nearest limit of int; a plain cast would be undefined for such
// values.
TEST_F(FontStoredFormTest, SizeIsReadByTruncationSaturatingPastAnInt)
{
    struct SizeCase
    {
        float stored;
        int size;
    };
    const SizeCase cases[] = {{12.9F, 12}, {-3.5F, -3}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e30F, INT_MAX},
                              {-1e30F, INT_MIN}, {std::numeric_limits<float>::infinity(), INT_MAX}};
    Font& font = StoredFont();
    const std::vector<uint8_t> original = WriteObject(font);
    // The size follows the font data: 3 bytes and a pad, then the float 12.
    const float written = 12.0F;
    // Finds the size by its bytes and not by a computed offset. The first match counts, so no
    // earlier field of StoredFont may hold 12.
    auto at = std::search(original.begin(), original.end(), (const uint8_t*)&written, (const uint8_t*)&written + 4);
    ASSERT_NE(original.end(), at);
    for (const SizeCase& c : cases)
    {
        std::vector<uint8_t> bytes = original;
        std::memcpy(&bytes[at - original.begin()], &c.stored, 4);
        Font& copy = NewFont();
        ReadObject(copy, bytes);
        // The copy is not woken, so the conversion has to happen while the object is read.
        EXPECT_EQ(c.size, copy.GetFontSize()) << c.stored;
    }
}

TEST_F(FontStoredFormTest, DynamicFontKeepsNoStoredCharacters)
{
    Font& font = StoredFont();
    font.SetConvertCase(kDynamicFont);
    std::vector<uint8_t> bytes = WriteObject(font);
    Font& copy = NewFont();
    ReadObject(copy, bytes);
    EXPECT_TRUE(copy.GetCharacterRects().empty());

    // A file whose dynamic font stores characters: they are read past and dropped.
    font.SetConvertCase(0);
    // Written in mode 0 so that the characters are in the bytes; the mode alone is then patched to
    // dynamic.
    std::vector<uint8_t> withCharacters = WriteObject(font);
    // A length of 4 and "Stored" padded to 8, then 20 for the numbers, then a count of 4 and a
    // pair of 8 make 44.
    const size_t convertCaseAt = 4 + 8 + 4 * 5 + 4 + 8; // name, five numbers, one advance pair
    ASSERT_LT(convertCaseAt + 4, withCharacters.size());
    const int32_t dynamic = kDynamicFont;
    std::memcpy(&withCharacters[convertCaseAt], &dynamic, 4);
    Font& loaded = NewFont();
    ReadObject(loaded, withCharacters);
    EXPECT_TRUE(loaded.IsDynamic());
    EXPECT_TRUE(loaded.GetCharacterRects().empty());
    // Names and size come after the characters in the data, so correct values here prove that the
    // characters were passed over by their exact length.
    EXPECT_EQ(FontArray<std::string>{"Sans"}, loaded.GetFontNames());
    EXPECT_EQ(12, loaded.GetFontSize());
}

TEST_F(FontStoredFormTest, CountsBeyondTheDataAreRefused)
{
    Font& font = StoredFont();
    std::vector<uint8_t> bytes = WriteObject(font);
    // The character count sits after the material reference.
    const size_t countAt = 4 + 8 + 4 * 5 + 4 + 8 + 4 + 8;
    int32_t count = 0;
    std::memcpy(&count, &bytes[countAt], 4);
    // Guards the offset: if the stored layout changes, the test stops here before it overwrites
    // some other field.
    ASSERT_EQ(2, count);
    const int32_t lie = 1000;
    std::memcpy(&bytes[countAt], &lie, 4);
    Font& copy = NewFont();
    m_Log.Clear();
    ReadObject(copy, bytes);
    // A font whose reading failed must still wake, with an empty table and widths of 0.
    copy.AwakeFromLoad(1);
    EXPECT_TRUE(copy.GetCharacterRects().empty());
    EXPECT_FLOAT_EQ(0, copy.GetCharacterWidth('A'));
    const std::vector<std::string> lines = LogLines(m_Log);
    // Other messages may be logged as well, so one line naming the damaged object is enough.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("'Stored' is damaged") != std::string::npos; }));
}

// No back end is installed here. Waking fills the missing names with "Arial" and sizes the texture
// to 256 x 256. EnsureCharacters then returns true although the table stays empty, so its result
// does not prove that a character has a width.
TEST_F(FontTest, DynamicFontWakesWithoutRendering)
{
    Font& font = NewFont();
    font.SetGridFont(false);
    font.SetConvertCase(kDynamicFont);
    Texture2D& texture = Track(NewTestObject<Texture2D>());
    font.SetTexture(PPtr<Texture>(&texture));
    m_Log.Clear();
    font.AwakeFromLoad(1);
    EXPECT_EQ((std::vector<std::string>{"Font does not contain font names!",
                  "Dynamic Font Rendering is not supported on this platform!"}),
        LogLines(m_Log));
    EXPECT_EQ(FontArray<std::string>{"Arial"}, font.GetFontNames());
    EXPECT_EQ(256, texture.GetDataWidth());
    EXPECT_EQ(256, texture.GetDataHeight());
    EXPECT_TRUE(texture.IsUnreloadable());

    const uint16_t text[] = {'H', 'i'};
    EXPECT_TRUE(font.EnsureCharacters(text, 2, 0, 0));
    EXPECT_TRUE(font.GetCharacterRects().empty());
    EXPECT_FLOAT_EQ(0, font.GetCharacterWidth('H'));
    m_Log.Clear();
    font.AwakeFromLoad(1);
    // The message about names is gone because the first waking stored "Arial"; the one about the
    // platform appears both times.
    EXPECT_EQ(std::vector<std::string>{"Dynamic Font Rendering is not supported on this platform!"}, LogLines(m_Log));
}
} // namespace
