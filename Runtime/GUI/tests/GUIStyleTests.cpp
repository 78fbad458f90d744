// Style states, content placement and measurement.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// The array exists only for its initialiser, which registers the class during static
// initialisation, before a test creates a texture.
[[maybe_unused]] const int s_Registrations[] = {
    AddTestClassRegistration(&RegisterClass<Texture2D>),
};

// A font of letters 10 wide and lines of 18; a few textures to use as backgrounds and images.
class GUIStyleTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Font = NewTestObject<Font>();
        m_Font->Reset();
        m_Font->SetGridFont(false);
        m_Font->SetLineSpacingValue(18);
        FontArray<CharacterInfo> characters;
        for (unsigned c = 'a'; c <= 'z'; ++c)
        {
            CharacterInfo info;
            info.index = c;
            // The glyph box is 9 wide while the advance is 10. The sizes expected in the tests
            // count advances, so "abc" measures 30, not 29.
            info.vert = Rectf(0, 0, 9, -12);
            info.width = 10;
            characters.push_back(info);
        }
        CharacterInfo space;
        space.index = ' ';
        space.width = 10;
        characters.push_back(space);
        m_Font->GetCharacterRectsForWriting() = characters;
        m_Font->AwakeFromLoad(1);
        m_Style.m_Font = PPtr<Font>(m_Font);
        SetGUIEnabled(true);
    }
    void TearDown() override
    {
        // The enabled flag is global and one test switches it off. It is restored here so that the
        // next test starts enabled even if an expectation failed.
        SetGUIEnabled(true);
        // Generators cached for m_Font are dropped while the font still exists.
        TextMeshGenerator2::Flush();
        for (Object* object : m_Objects)
            DestroyOneObject(object);
        DestroyOneObject(m_Font);
        GameObjectTest::TearDown();
    }
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32);
        // TearDown destroys whatever is listed here, so tests need not release their textures. The
        // font is kept out of the list because it is destroyed on its own.
        m_Objects.push_back(texture);
        return texture;
    }
    GUIContent Content(const std::string& text, Texture* image = nullptr)
    {
        GUIContent content;
        content.text = UTF16String::FromUTF8(text);
        content.image = image;
        return content;
    }
    Font* m_Font = nullptr;
    GUIStyle m_Style;
    std::vector<Object*> m_Objects;
};

TEST_F(GUIStyleTest, StateFollowsTheFlagsAndTheBackgroundsThatExist)
{
    Texture2D* texture = NewTexture(4, 4);
    m_Style.m_Normal.background = PPtr<Texture2D>(texture);
    m_Style.m_Hover.background = PPtr<Texture2D>(texture);
    m_Style.m_Active.background = PPtr<Texture2D>(texture);
    GUIStyle& s = m_Style;
    struct StateCase
    {
        bool hover, active, on, focus;
        const GUIStyleState* expected;
        const char* what;
    };
    // The first table needs an active state without a background. It is set again after the loop
    // to show that active then wins over hover.
    s.m_Active.background = PPtr<Texture2D>();
    const StateCase cases[] = {
        {true, true, false, false, &s.m_Hover, "active without a background shows hover"},
        {false, false, false, true, &s.m_Hover, "focus without a focused background shows hover"},
        {false, false, true, false, &s.m_Normal, "on with no on backgrounds shows normal"},
        {false, false, false, false, &s.m_Normal, "nothing"},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(c.expected, &s.GetStyleState(c.hover, c.active, c.on, c.focus)) << c.what;
    s.m_Active.background = PPtr<Texture2D>(texture);
    EXPECT_EQ(&s.m_Active, &s.GetStyleState(true, true, false, false));
    // Only the on-normal state gets an "on" background, so hover together with on falls back to it
    // rather than to the plain hover state.
    s.m_OnNormal.background = PPtr<Texture2D>(texture);
    EXPECT_EQ(&s.m_OnNormal, &s.GetStyleState(true, false, true, false));
    // Disabling the GUI makes the style ignore hover and active, while the on flag still chooses
    // between normal and on-normal.
    SetGUIEnabled(false);
    EXPECT_EQ(&s.m_Normal, &s.GetStyleState(true, true, false, false)) << "disabled";
    EXPECT_EQ(&s.m_OnNormal, &s.GetStyleState(true, true, true, false));
}

TEST_F(GUIStyleTest, ImageBesideTextIsScaledIntoTheContentArea)
{
    Texture2D* image = NewTexture(64, 64);
    m_Style.m_Padding = {2, 2, 5, 5};
    m_Style.m_Alignment = 3;
    // The padding is left, right, top, bottom, which leaves a content area of 196 by 40 at (2, 5).
    // The 64-pixel square image shrinks to 40 by 40 to fit the height. Text starts at 2 + 40 + 1 =
    // 43, and its line of 18 is centred at 5 + (40 - 18) / 2 = 16.
    const GUIStyle::ContentLayout layout = m_Style.LayoutContent(Rectf(0, 0, 200, 50), Content("ab", image));
    EXPECT_EQ(Rectf(2, 5, 40, 40), layout.image);
    // The text follows the image one pixel apart, centred on the block's height.
    EXPECT_EQ(Rectf(43, 16, 20, 18), layout.text);

    m_Style.m_ImagePosition = 1;
    m_Style.m_Alignment = 1;
    // With the image above the text, each is centred on its own: (200 - 30) / 2 = 85 and (200 -
    // 20) / 2 = 90. The text starts right at the image's lower edge, 5 + 20 = 25, without the
    // one-pixel gap of the side-by-side layout.
    const GUIStyle::ContentLayout above = m_Style.LayoutContent(Rectf(0, 0, 200, 100), Content("ab", NewTexture(30, 20)));
    EXPECT_EQ(Rectf(85, 5, 30, 20), above.image);
    EXPECT_EQ(Rectf(90, 25, 20, 18), above.text);
}

TEST_F(GUIStyleTest, Measurement)
{
    m_Style.m_Padding = {3, 4, 1, 2};
    // Padding alone gives the width 3 + 4 = 7, and one line plus padding gives the height 18 + 1 +
    // 2 = 21.
    EXPECT_EQ(Vector2f(7, 21), m_Style.CalcSize(Content(""))) << "an empty text is one line high";
    EXPECT_EQ(Vector2f(37, 21), m_Style.CalcSize(Content("abc")));
    // A non-zero fixed width replaces the measured one, padding included; zero turns it off again.
    m_Style.m_FixedWidth = 50;
    EXPECT_EQ(Vector2f(50, 21), m_Style.CalcSize(Content("abc")));
    m_Style.m_FixedWidth = 0;

    const std::string twenty(20, 'a');
    float minWidth = 0, maxWidth = 0;
    m_Style.CalcMinMaxWidth(Content(twenty), minWidth, maxWidth);
    // Without wrapping the text cannot get narrower, so both limits are 20 * 10 + 7 = 207. Word
    // wrap lowers only the minimum.
    EXPECT_EQ(207, minWidth);
    EXPECT_EQ(207, maxWidth);
    m_Style.m_WordWrap = true;
    m_Style.CalcMinMaxWidth(Content(twenty), minWidth, maxWidth);
    EXPECT_EQ(39, minWidth);
    EXPECT_EQ(207, maxWidth);
    // Wrapped at the content width: "abc abc" on two lines in 57 pixels.
    EXPECT_EQ(2 * 18 + 3, m_Style.CalcHeight(Content("abc abc"), 57));
    // The text is 70 wide. A width of 57 leaves 50 after padding and forces a second line, while
    // 100 leaves 93 and keeps it on one.
    EXPECT_EQ(18 + 3, m_Style.CalcHeight(Content("abc abc"), 100));
    EXPECT_FLOAT_EQ(18, m_Style.GetLineHeight());
}

TEST_F(GUIStyleTest, CursorPositionsAndIndices)
{
    m_Style.m_Padding = {5, 0, 2, 0};
    m_Style.m_ContentOffset = Vector2f(1, 0);
    const Rectf rect(10, 10, 200, 40);
    const GUIContent content = Content("abc");
    // x adds the rectangle's 10, the left padding 5, two letters of 10 and the content offset 1,
    // giving 36; y is 10 + 2. The next check feeds that x back and must get index 2 again.
    EXPECT_EQ(Vector2f(15 + 20 + 1, 12), m_Style.GetCursorPixelPosition(rect, content, 2));
    EXPECT_EQ(2, m_Style.GetCursorStringIndex(rect, content, Vector2f(36, 14)));
    // A point left of the text gives the first index, not a negative one.
    EXPECT_EQ(0, m_Style.GetCursorStringIndex(rect, content, Vector2f(0, 14)));
}
} // namespace
