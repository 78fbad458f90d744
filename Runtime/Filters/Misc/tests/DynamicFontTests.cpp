// The dynamic-font atlas with a back end that renders boxes of given sizes.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/Filters/Misc/TextMeshGeneratorHook.h"
#include "Runtime/Filters/Misc/tests/FontTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Glyphs as boxes: per character a width and height; characters without a
// size have a glyph but no bitmap.
class BoxBackEnd : public DynamicFontBackEnd
{
public:
    // Claims a glyph for any character; whether it has a bitmap is decided in RenderGlyph by the
    // sizes table.
    bool HasGlyph(Font&, int character) override { return true; }
    // The result points into bitmap, which the next call overwrites, so the pixels have to be
    // copied before another glyph is rendered. On null the output arguments are left untouched.
    uint8_t* RenderGlyph(Font&, int character, int size, unsigned style, int& width, int& height, int& pitch,
        Rectf& vert, float& advance) override
    {
        auto found = sizes.find(character);
        if (found == sizes.end())
            return nullptr;
        width = found->second.first;
        height = found->second.second;
        // Three unused bytes end each row, so a copy that steps by width instead of pitch would
        // come out skewed.
        pitch = width + 3;
        bitmap.assign((size_t)pitch * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap[y * pitch + x] = (uint8_t)(x + 16 * y);
        vert = Rectf(0, 0, (float)width, -(float)height);
        advance = (float)width + 1;
        return bitmap.data();
    }
    std::map<int, std::pair<int, int>> sizes;
    std::vector<uint8_t> bitmap;
};

int s_Flushes = 0;

class DynamicFontTest : public FontTest
{
protected:
    // Both hooks are global, so TearDown takes them out before the fixture, which holds m_BackEnd,
    // goes away. The counter outlives a single test and is therefore reset.
    void SetUp() override
    {
        FontTest::SetUp();
        SetDynamicFontBackEndForTests(&m_BackEnd);
        SetTextMeshGeneratorFlush([] { ++s_Flushes; });
        s_Flushes = 0;
    }
    void TearDown() override
    {
        SetTextMeshGeneratorFlush(nullptr);
        SetDynamicFontBackEndForTests(nullptr);
        FontTest::TearDown();
    }
    // The texture is set before waking, since a dynamic font without one has no atlas. The atlas
    // starts at 256 x 256 with no characters.
    Font& NewDynamicFont()
    {
        Font& font = NewFont();
        font.SetGridFont(false);
        font.SetConvertCase(kDynamicFont);
        font.GetFontNamesForWriting() = {"Sans"};
        m_Texture = &Track(NewTestObject<Texture2D>());
        font.SetTexture(PPtr<Texture>(m_Texture));
        font.AwakeFromLoad(1);
        return font;
    }
    bool Ensure(Font& font, const std::u16string& text)
    {
        return font.EnsureCharacters(reinterpret_cast<const uint16_t*>(text.data()), (int)text.size(), 0, 0);
    }
    BoxBackEnd m_BackEnd;
    Texture2D* m_Texture = nullptr;
};

TEST_F(DynamicFontTest, WideGlyphIsStoredTransposed)
{
    m_BackEnd.sizes['w'] = {10, 4};
    m_BackEnd.sizes['t'] = {3, 6};
    Font& font = NewDynamicFont();
    // Waking the font has already flushed once.
    EXPECT_EQ(1, s_Flushes);
    ASSERT_TRUE(Ensure(font, u"wt"));
    ASSERT_EQ(2u, font.GetCharacterRects().size());
    const CharacterInfo& wide = font.GetCharacterRects()[0];
    EXPECT_TRUE(wide.flipped);
    // The 10 x 4 glyph lies in the atlas 4 wide and 10 high, hence 4 / 256 and 10 / 256. The
    // rectangle it takes is one larger each way, 5 x 11.
    EXPECT_EQ(Rectf(0, 10.0F / 256, 4.0F / 256, -10.0F / 256), wide.uv);
    ASSERT_EQ(2u, font.GetAtlasUsedRects().size());
    const IntRect first = font.GetAtlasUsedRects()[0];
    EXPECT_EQ(0, first.x);
    EXPECT_EQ(0, first.y);
    EXPECT_EQ(5, first.width);
    EXPECT_EQ(11, first.height);
    // The second goes to the next free corner, (0, 11) or (5, 0), whichever lies nearer the origin.
    const IntRect second = font.GetAtlasUsedRects()[1];
    EXPECT_EQ(5, second.x);
    EXPECT_EQ(0, second.y);
    EXPECT_FALSE(font.GetCharacterRects()[1].flipped);
    Rectf vert, uv;
    bool flipped = false;
    font.GetCharacterRenderInfo('w', 0, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    // Transposing affects the storage alone: the advance stays 10 + 1.
    EXPECT_FLOAT_EQ(11, font.GetCharacterWidth('w'));
    // Present characters are not added again.
    ASSERT_TRUE(Ensure(font, u"tw"));
    EXPECT_EQ(2u, font.GetCharacterRects().size());
}

TEST_F(DynamicFontTest, GlyphWithoutBitmapTakesNoSpace)
{
    Font& font = NewDynamicFont();
    ASSERT_TRUE(Ensure(font, u"?"));
    ASSERT_EQ(1u, font.GetCharacterRects().size());
    // An entry is still recorded, with empty coordinates; -0.0 compares equal to 0.
    EXPECT_EQ(Rectf(0, 0, 0, -0.0F), font.GetCharacterRects()[0].uv);
    EXPECT_TRUE(font.GetAtlasUsedRects().empty());
    EXPECT_FALSE(font.HasCharacter('?', 0, 0)); // advance 0: counts as missing
}

// Checks the bounds and overlap tests for atlas rectangles. In an atlas 256 wide, x = -1 lies
// outside and 250 + 7 = 257 passes the right edge. Rectangles are half-open: height 5 from y = 0
// covers rows 0 to 4 and misses a blocker in row 5, while height 6 hits it.
TEST_F(DynamicFontTest, SlidingNeverTakesTheLeftColumn)
{
    Font& font = NewDynamicFont();
    IntRect blocker{0, 5, 1, 1};
    EXPECT_TRUE(font.AtlasRectFree({0, 0, 256, 256}));
    EXPECT_FALSE(font.AtlasRectFree({-1, 0, 2, 2}));
    EXPECT_FALSE(font.AtlasRectFree({250, 0, 7, 2}));
    EXPECT_TRUE(IntRectsOverlap(blocker, {0, 0, 1, 6}));
    EXPECT_FALSE(IntRectsOverlap(blocker, {0, 0, 1, 5}));
    EXPECT_FALSE(IntRectsOverlap(blocker, {1, 5, 1, 1}));
}

TEST_F(DynamicFontTest, OverflowCompactsThenGrows)
{
    // Glyphs of 127 x 127 take 128 x 128: four fill a 256 x 256 atlas.
    for (int c = 'a'; c <= 'l'; ++c)
        m_BackEnd.sizes[c] = {127, 127};
    Font& font = NewDynamicFont();
    ASSERT_TRUE(Ensure(font, u"abcd"));
    EXPECT_EQ(4u, font.GetCharacterRects().size());
    // In a later frame only "e" is needed: the compaction drops a-d and it fits.
    AdvanceGameTime(0.1);
    ASSERT_TRUE(Ensure(font, u"e"));
    EXPECT_EQ(256u, font.GetAtlasWidth());
    EXPECT_EQ(256u, font.GetAtlasHeight());
    ASSERT_EQ(1u, font.GetCharacterRects().size());
    // Six at once in one frame: compaction, then 256 x 512.
    AdvanceGameTime(0.1);
    ASSERT_TRUE(Ensure(font, u"fghijk"));
    EXPECT_EQ(256u, font.GetAtlasWidth());
    EXPECT_EQ(512u, font.GetAtlasHeight());
    // Six and not seven, because "e" came from an earlier frame and went in the compaction. 256 x
    // 512 has room for eight tiles.
    EXPECT_EQ(6u, font.GetCharacterRects().size());
    // The texture is resized along with the font's own record of the atlas size.
    EXPECT_EQ(512, m_Texture->GetDataHeight());
    // Nine more in the same frame: the current frame's six stay, then 512 x 512.
    ASSERT_TRUE(Ensure(font, u"abcdel"));
    // "e" was dropped before, so all of "abcdel" are new and 6 + 6 = 12 tiles are needed: 256 x
    // 512 holds 8, 512 x 512 holds 16.
    EXPECT_EQ(512u, font.GetAtlasWidth());
    EXPECT_EQ(512u, font.GetAtlasHeight());
    EXPECT_EQ(12u, font.GetCharacterRects().size());
}

TEST_F(DynamicFontTest, AtlasStopsAtTheLargestSide)
{
    m_BackEnd.sizes['a'] = {127, 127};
    Font& font = NewDynamicFont();
    font.SetAtlasSize(8192, 4096);
    // Cleared after waking, so the one line checked below comes from the reset.
    m_Log.Clear();
    // A side of 8192 is above the limit of 4096, so the reset fails and leaves the atlas at 4096 x
    // 4096.
    EXPECT_FALSE(font.ResetAtlasTexture());
    EXPECT_EQ(4096u, font.GetAtlasWidth());
    EXPECT_EQ(4096u, font.GetAtlasHeight());
    ASSERT_EQ(1u, LogLines(m_Log).size());
    EXPECT_EQ(0u, LogLines(m_Log)[0].find("Failed to generate dynamic font texture"));
}

TEST_F(DynamicFontTest, FontWithoutTextureHasNoAtlas)
{
    Font& font = NewFont();
    font.SetConvertCase(kDynamicFont);
    font.GetFontNamesForWriting() = {"Sans"};
    font.AwakeFromLoad(1);
    EXPECT_FALSE(font.ResetAtlasTexture());
    EXPECT_FALSE(Ensure(font, u"a"));
}
} // namespace
