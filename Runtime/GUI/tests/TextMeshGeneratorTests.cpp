// The GUI's text generation against hand-worked positions, and its cache.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextMeshGenerator2.h"

namespace
{
// Registration happens in the initialiser, before any test runs; the array's values are not read.
[[maybe_unused]] const int s_Registrations[] = {
    AddTestClassRegistration(&RegisterClass<Font>),
    AddTestClassRegistration(&RegisterClass<Mesh>),
};

// Makes a glyph whose box is one pixel narrower than its advance, so that mesh corners and cursor
// positions can be told apart in the expectations.
CharacterInfo Character(unsigned index, float advance)
{
    CharacterInfo info;
    info.index = index;
    info.vert = Rectf(0, 0, advance - 1, -12);
    info.width = advance;
    return info;
}

// Letters 'a'-'z' advance 10, 'W' 30, space 5, tab stops every 16, lines of 20.
class TextMeshGeneratorTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Font = NewTestObject<Font>();
        m_Font->Reset();
        m_Font->SetGridFont(false);
        m_Font->SetLineSpacingValue(20);
        FontArray<CharacterInfo> characters = {Character(' ', 5), Character('W', 30)};
        for (unsigned c = 'a'; c <= 'z'; ++c)
            characters.push_back(Character(c, 10));
        m_Font->GetCharacterRectsForWriting() = characters;
        m_Font->AwakeFromLoad(1);
    }
    void TearDown() override
    {
        // The cache outlives a single test. Flushing it keeps generators made for this font from
        // being found by the next test and gives the cache test an empty start.
        TextMeshGenerator2::Flush();
        DestroyOneObject(m_Font);
        GameObjectTest::TearDown();
    }
    TextMeshGenerator2& Get(const std::string& text, int alignment = 0, float wrap = 0, int size = 0)
    {
        // Each call overwrites m_Text. The tab size is fixed at 16, which the tab expectation
        // relies on.
        m_Text = UTF16String::FromUTF8(text);
        return TextMeshGenerator2::Get(m_Text, m_Font, alignment, wrap, 16, size, 0);
    }
    static void ExpectPositions(const std::vector<Vector2f>& expected, const TextMeshGenerator2& generator, const std::string& what)
    {
        // A size mismatch returns from this helper before the loop can index past the end; the
        // calling test carries on.
        ASSERT_EQ(expected.size(), generator.GetCursorPositions().size()) << what;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_FLOAT_EQ(expected[i].x, generator.GetCursorPositions()[i].x) << what << " " << i;
            EXPECT_FLOAT_EQ(expected[i].y, generator.GetCursorPositions()[i].y) << what << " " << i;
        }
    }
    Font* m_Font = nullptr;
    UTF16String m_Text;
};

TEST_F(TextMeshGeneratorTest, LinesTabsAndWrapping)
{
    TextMeshGenerator2& lines = Get("a\nb");
    // Three characters give four positions: one in front of each character and one after the last.
    // The line break has its own slot at the end of its line, (10, 0).
    ExpectPositions({{0, 0}, {10, 0}, {0, 20}, {10, 20}}, lines, "line break");
    EXPECT_FLOAT_EQ(40, lines.GetHeight());
    EXPECT_FLOAT_EQ(10, lines.GetWidth());

    // The tab starts at x 10 and moves on to the next multiple of 16.
    ExpectPositions({{0, 0}, {10, 0}, {16, 0}, {26, 0}}, Get("a\tb"), "tab");

    // Two words of 30 with wrapping at 50: the second moves down to x 0.
    TextMeshGenerator2& words = Get("abc def", 0, 50);
    // Index 4 is the 'd'. It would first fit from 35 to 45, but 'e' would reach 55 and cross 50,
    // so the whole word moves down. The 45 reached before that stays as the width.
    const std::vector<Vector2f>& p = words.GetCursorPositions();
    EXPECT_FLOAT_EQ(0, p[4].x);
    EXPECT_FLOAT_EQ(20, p[4].y);
    EXPECT_FLOAT_EQ(20, p[6].x);
    EXPECT_FLOAT_EQ(40, words.GetHeight());
    EXPECT_FLOAT_EQ(45, words.GetWidth()) << "the widest line counts the part of the word that moved";

    // One word wider than the wrap width breaks before the first character that crosses it.
    TextMeshGenerator2& longWord = Get("abcdef", 0, 35);
    // Three letters reach 30 and the fourth would reach 40, past 35. With no space to break at,
    // the line ends in front of 'd', index 3.
    EXPECT_FLOAT_EQ(0, longWord.GetCursorPositions()[3].x);
    EXPECT_FLOAT_EQ(20, longWord.GetCursorPositions()[3].y);
    EXPECT_FLOAT_EQ(20, longWord.GetCursorPositions()[2].x);
}

TEST_F(TextMeshGeneratorTest, RightAlignedLinesEndAtZero)
{
    TextMeshGenerator2& right = Get("ab\nabcd", 2);
    // Each line is shifted by its own width, so "ab" starts at -20 and "abcd" at -40, and both end
    // at x 0.
    ExpectPositions({{-20, 0}, {-10, 0}, {0, 0}, {-40, 20}, {-30, 20}, {-20, 20}, {-10, 20}, {0, 20}}, right, "right");
    EXPECT_EQ(Rectf(-40, 0, 40, 40), right.GetTextRect());
    TextMeshGenerator2& centre = Get("ab\nabcd", 4);
    // Centred lines lie half on each side of x 0, so the block's left edge is half of the widest
    // line, -20.
    EXPECT_FLOAT_EQ(-10, centre.GetCursorPositions()[0].x);
    EXPECT_FLOAT_EQ(-20, centre.GetTextRect().x);

    // Offsets of the block in a rectangle by the alignment's row and column.
    EXPECT_EQ(Vector2f(100, 10), right.GetRawTextOffset(Rectf(10, 10, 90, 100)));
    EXPECT_EQ(Vector2f(55, 40), centre.GetRawTextOffset(Rectf(10, 10, 90, 100)));
}

TEST_F(TextMeshGeneratorTest, CursorIndexAtPosition)
{
    TextMeshGenerator2& text = Get("abc\nde");
    const Rectf rect(0, 0, 200, 100);
    struct HitCase
    {
        Vector2f point;
        int index;
    };
    // The nearest gap between letters wins, so x 4 gives 0 and x 6 gives 1. Index 3 is the line
    // break, the last place on line one, and 'd' starts line two at 4. Below the text the end
    // index 6 is returned whatever x is.
    const HitCase cases[] = {
        {{-5, 5}, 0},   // left of the first line
        {{4, 5}, 0},
        {{6, 5}, 1},
        {{29, 5}, 3},
        {{500, 5}, 3},  // right of the first line
        {{-5, 25}, 4},
        {{16, 25}, 6},
        {{3, 500}, 6},  // far below the text
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(c.index, text.GetCursorIndexAtPosition(rect, c.point)) << c.point.x << "," << c.point.y;
    EXPECT_EQ(Vector2f(10, 20), text.GetCursorPosition(rect, 5));
    // Indices outside the text are clamped: -3 acts as 0, and 99 as the end position 6.
    EXPECT_EQ(Vector2f(0, 0), text.GetCursorPosition(rect, -3));
    EXPECT_EQ(Vector2f(20, 20), text.GetCursorPosition(rect, 99));
}

TEST_F(TextMeshGeneratorTest, MeshHoldsAQuadPerSlot)
{
    TextMeshGenerator2& text = Get("a b");
    Mesh* mesh = text.GetMesh();
    ASSERT_NE(nullptr, mesh);
    // Three characters and one extra quad make 4 * 4 vertices, but only 'a' and 'b' get six
    // indices each.
    EXPECT_EQ(16u, mesh->GetVertexCount());
    EXPECT_EQ(12u, mesh->GetIndexCount()) << "spaces and the extra quad have no indices";
    std::vector<Vector3f> positions(16);
    mesh->GetVertices(positions.data());
    // Vertex 8 opens the third quad, the 'b', at 10 + 5 = 15. Vertex 10 is its opposite corner, 9
    // further right and 12 down.
    EXPECT_EQ(Vector3f(15, 0, 0), positions[8]);
    EXPECT_EQ(Vector3f(24, 12, 0), positions[10]) << "y grows downwards";
}

TEST_F(TextMeshGeneratorTest, CacheReusesAndCollects)
{
    TextMeshGenerator2& first = Get("abc");
    EXPECT_EQ(&first, &Get("abc"));
    // Another wrap width needs another generator, which makes the second cache entry; the request
    // with alignment 9 adds none.
    EXPECT_NE(&first, &Get("abc", 0, 100));
    EXPECT_EQ(&first, &Get("abc", 9)) << "alignment 9 matches any";
    EXPECT_EQ(2u, TextMeshGenerator2::GetCacheSize());

    // The log is cleared so that the count below covers only the three "xyz" requests. The last of
    // them asks for size 0 and still gets the generator made with size 20.
    m_Log.Clear();
    TextMeshGenerator2& overridden = Get("xyz", 0, 0, 20);
    EXPECT_EQ(&overridden, &Get("xyz", 0, 0, 20));
    EXPECT_EQ(&overridden, &Get("xyz"));
    EXPECT_EQ(1u, m_Log.Entries().size()) << "the warning only when a generator is made";

    // Used every frame it stays; one last used six frames ago is freed.
    for (int frame = 0; frame < 6; ++frame)
    {
        // "abc" is requested before each collection and so stays fresh, while the "abc" wrapped at
        // 100 and "xyz" are not touched again and age out.
        AdvanceGameTime(0.1);
        Get("abc");
        TextMeshGenerator2::GarbageCollect();
    }
    EXPECT_EQ(1u, TextMeshGenerator2::GetCacheSize());
    EXPECT_EQ(&first, &Get("abc"));
    TextMeshGenerator2::Flush();
    EXPECT_EQ(0u, TextMeshGenerator2::GetCacheSize());
}
} // namespace
