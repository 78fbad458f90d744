// Text layout against hand-worked quads, and the text mesh built from it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/tests/FontTestSupport.h"

namespace
{
// 'A' advances 10 with a quad (1, 0, 8, -12); 'B' 7 with (0, 0, 6, -12);
// space 4; 'C' has fractional metrics; line spacing 20.
class TextLayoutTest : public FontTest
{
protected:
    Font& LayoutFont()
    {
        // Each quad rectangle is x, y, width and height from the pen, and the negative heights
        // make quads hang below the line's top. 'A' alone gets a texture rectangle, so texture
        // coordinates are checked on that character.
        return NewRectangleFont({MakeCharacter('A', Rectf(1, 0, 8, -12), 10, Rectf(0.1F, 0.2F, 0.3F, 0.4F)),
            MakeCharacter('B', Rectf(0, 0, 6, -12), 7), MakeCharacter(' ', Rectf(), 4),
            MakeCharacter('C', Rectf(0.4F, 0, 3.3F, -5.6F), 4.6F)});
    }
    TextLayoutSettings Settings(Font& font, const std::string& text)
    {
        TextLayoutSettings settings;
        settings.Init();
        settings.SetFont(&font);
        settings.SetText(text);
        // Scales of one keep the line step at the font's own 20, and tab stops fall on multiples
        // of 16.
        settings.lineSpacing = 1;
        settings.tabWidth = 16;
        return settings;
    }
    // Lays the text out into the fixture's buffers, replacing what an earlier call left there, so
    // one test can lay out several texts in turn.
    void Layout(const TextLayoutSettings& settings)
    {
        // Room for four vertices and six indices per unit of text. The layout may use fewer
        // indices, as blanks get vertices but no triangles, so tests read indexCount rather than
        // the buffer's size.
        const size_t units = settings.text.size();
        vertices.assign(4 * units, TextVertex());
        indices.assign(6 * units, 0);
        LayoutTextMesh(settings, vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    }
    Vector3f At(int vertex) const { return vertices[vertex].position; }

    std::vector<TextVertex> vertices;
    std::vector<uint16_t> indices;
    // Starting at -1 keeps a layout that fails to write the counts from passing as one that
    // produced nothing.
    int vertexCount = -1, indexCount = -1;
    AABB bounds;
};

// The text passed as what names the failing case, since many callers check points inside loops.
void ExpectPoint(const Vector3f& expected, const Vector3f& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
}

TEST_F(TextLayoutTest, AnchorsPlaceTheBlock)
{
    Font& font = LayoutFont();
    // "AB": width 17 (kerning and the second quad's size do not count), one line of 20.
    struct AnchorCase
    {
        int anchor;
        float xOffset, yOffset;
    };
    // The anchor's remainder by 3 picks the column and its quotient the row. Anchor 4 is the
    // middle of both: x moves by -17 / 2 = -8.5 and y by 20 / 2 = 10.
    const AnchorCase cases[] = {
        {0, 0, 0}, {1, -8.5F, 0}, {2, -17, 0}, {3, 0, 10}, {4, -8.5F, 10}, {5, -17, 10}, {6, 0, 20}, {7, -8.5F, 20}, {8, -17, 20},
    };
    for (const AnchorCase& c : cases)
    {
        TextLayoutSettings settings = Settings(font, "AB");
        settings.anchor = (int16_t)c.anchor;
        settings.z = 3;
        Layout(settings);
        const std::string what = "anchor " + std::to_string(c.anchor);
        ExpectPoint(Vector3f(c.xOffset + 1, c.yOffset, 3), At(0), what);
        // Vertex 2 is the corner opposite vertex 0: x is 1 + 8 = 9 and y is 0 - 12.
        ExpectPoint(Vector3f(c.xOffset + 9, c.yOffset - 12, 3), At(2), what);
        ExpectPoint(Vector3f(c.xOffset + 10, c.yOffset, 3), At(4), what);
        // The bounds come from the measured block of 17 by 20, not from the quads, which reach
        // only 12 down. The centre is therefore half of each away from the block's corner.
        ExpectPoint(Vector3f(c.xOffset + 8.5F, c.yOffset - 10, 3), bounds.m_Center, what);
        ExpectPoint(Vector3f(8.5F, 10, 0), bounds.m_Extent, what);
    }
}

TEST_F(TextLayoutTest, QuadsTextureCoordinatesAndIndices)
{
    Font& font = LayoutFont();
    Layout(Settings(font, "A B\n"));
    EXPECT_EQ(16, vertexCount);
    EXPECT_EQ(12, indexCount);
    // The rectangle spans 0.1 to 0.4 across and 0.2 to 0.6 up. The first vertex takes the upper v,
    // 0.2 + 0.4 = 0.6, and the order runs top left, top right, bottom right, bottom left.
    const Vector2f uv[4] = {{0.1F, 0.6F}, {0.4F, 0.6F}, {0.4F, 0.2F}, {0.1F, 0.2F}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(uv[k].x, vertices[k].uv.x) << k;
        EXPECT_FLOAT_EQ(uv[k].y, vertices[k].uv.y) << k;
    }
    // The space's four vertices lie on the pen after 'A'; 'B' follows the space.
    for (int k = 4; k < 8; ++k)
        ExpectPoint(Vector3f(10, 0, 0), At(k), "space");
    ExpectPoint(Vector3f(14, 0, 0), At(8), "B");
    // The line feed's vertices lie at the start of the next line.
    for (int k = 12; k < 16; ++k)
        ExpectPoint(Vector3f(0, -20, 0), At(k), "line feed");
    // The two quads start at vertices 0 and 8. Vertices 4 to 7 and 12 to 15 belong to the space
    // and the line feed, which add no indices.
    const std::vector<uint16_t> expected = {1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8};
    EXPECT_EQ(expected, std::vector<uint16_t>(indices.begin(), indices.begin() + indexCount));
    // The trailing line feed ends the measure at the text's end: one line.
    EXPECT_FLOAT_EQ(10, bounds.m_Extent.y);
}

TEST_F(TextLayoutTest, LinesAlignWithinTheWidest)
{
    Font& font = LayoutFont();
    struct AlignCase
    {
        int alignment;
        float firstLineX;
    };
    // "A  " measures 10 (trailing blanks do not count), "ABA" 27.
    for (const AlignCase& c : {AlignCase{0, 0}, AlignCase{1, 8.5F}, AlignCase{2, 17}, AlignCase{7, 0}})
    {
        TextLayoutSettings settings = Settings(font, "A  \nABA");
        settings.alignment = (int16_t)c.alignment;
        Layout(settings);
        ExpectPoint(Vector3f(c.firstLineX + 1, 0, 0), At(0), "alignment " + std::to_string(c.alignment));
        // Four units precede the second line, blanks and line feed included, so its first quad
        // starts at vertex 4 * 4 = 16. Being the widest line, it stays at x = 1 under every
        // alignment.
        ExpectPoint(Vector3f(1, -20, 0), At(16), "second line");
    }
    TextLayoutSettings twoBreaks = Settings(font, "\n\nA");
    Layout(twoBreaks);
    ExpectPoint(Vector3f(1, -40, 0), At(8), "after two line feeds");
    // Leading line feeds do count: three lines of 20 are 60 high, half of which is 30.
    EXPECT_FLOAT_EQ(30, bounds.m_Extent.y);
}

TEST_F(TextLayoutTest, TabStopsAndMeasure)
{
    Font& font = LayoutFont();
    TextLayoutSettings settings = Settings(font, "AB\tA");
    size_t next = 0;
    // 17 wide before the tab; the stop after it is 32, counted as a position; then 10.
    EXPECT_FLOAT_EQ(17 + 32 + 10, MeasureTextLine(settings, 0, next));
    // The text has four units, so reaching its end leaves next one past its size.
    EXPECT_EQ(5u, next);
    Layout(settings);
    ExpectPoint(Vector3f(32, 0, 0), At(8), "tab");
    ExpectPoint(Vector3f(33, 0, 0), At(12), "after the tab");

    struct StopCase
    {
        float x, stop;
    };
    // A stop lies strictly beyond the pen: standing on 16 gives 32. Negative pens round the same
    // way, so -17 goes to -16 and not to 0.
    for (const StopCase& c : {StopCase{0, 16}, StopCase{15.9F, 16}, StopCase{16, 32}, StopCase{-1, 0}, StopCase{-17, -16}})
        EXPECT_FLOAT_EQ(c.stop, settings.NextTabStop(c.x)) << c.x;

    // Tab widths from stored values, and pens that no count of stops reaches: the pen stays.
    struct FarCase
    {
        float tabWidth, x;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const FarCase& c : {FarCase{1e-30F, 100}, FarCase{1e-30F, -100}, FarCase{16, 1e30F}, FarCase{nan, 5},
                             FarCase{16, nan}})
    {
        settings.tabWidth = c.tabWidth;
        const float stop = settings.NextTabStop(c.x);
        // NaN compares unequal even to itself, so an unchanged NaN pen needs its own test.
        EXPECT_TRUE(stop == c.x || (std::isnan(stop) && std::isnan(c.x))) << c.tabWidth << " " << c.x << " " << stop;
    }
}

TEST_F(TextLayoutTest, KerningAppliesToConsecutiveUnits)
{
    Font& font = LayoutFont();
    font.GetKerningValuesForWriting() = {{'\n', 'B', -3}, {'A', 'B', -2}};
    struct KerningCase
    {
        const char* text;
        int vertex;
        float x, y;
    };
    // The pair is the unit and the one directly before it. "AB" gives 10 - 2 = 8, while the space
    // in "A B" parts the pair and leaves 10 + 4 = 14. A line feed counts as the earlier unit, so
    // 'B' opens its line at -3.
    const KerningCase cases[] = {
        {"AB", 4, 8, 0},
        {"A B", 8, 14, 0},
        {"A\nB", 8, -3, -20},
    };
    for (const KerningCase& c : cases)
    {
        Layout(Settings(font, c.text));
        ExpectPoint(Vector3f(c.x, c.y, 0), At(c.vertex), c.text);
    }
}

TEST_F(TextLayoutTest, SnappingToWholeUnits)
{
    Font& font = LayoutFont();
    TextLayoutSettings settings = Settings(font, "CC");
    settings.pixelCorrect = true;
    Layout(settings);
    ExpectPoint(Vector3f(0, 0, 0), At(0), "first left");
    // Edges are rounded, not sizes: the right edge at 0.4 + 3.3 = 3.7 becomes 4, where a rounded
    // width of 3 would give 3. The bottom at -5.6 becomes -6.
    ExpectPoint(Vector3f(4, -6, 0), At(2), "first right");
    // The pen snaps to 5 after 4.6, so the second quad starts at floor(5.4 + 0.5).
    ExpectPoint(Vector3f(5, 0, 0), At(4), "second left");

    // A missing character: a quad of zero size, six indices, and no advance.
    Layout(Settings(font, "zA"));
    EXPECT_EQ(12, indexCount);
    ExpectPoint(Vector3f(0, 0, 0), At(2), "missing");
    ExpectPoint(Vector3f(1, 0, 0), At(4), "after the missing one");

    Layout(Settings(font, ""));
    EXPECT_EQ(0, vertexCount);
    EXPECT_EQ(0, indexCount);
    ExpectPoint(Vector3f(0, 0, 0), bounds.m_Extent, "empty");
}

TEST_F(TextLayoutTest, GridFontIsNeverSnapped)
{
    Font& font = NewFont();
    font.SetKerning(0.3F);
    font.AwakeFromLoad(1);
    TextLayoutSettings settings = Settings(font, "ab");
    settings.pixelCorrect = true;
    settings.characterSize = 1.5F;
    Layout(settings);
    // The kerning of 0.3 scales with the character size: 0.3 * 1.5 = 0.45. Snapping would have
    // moved this to a whole number.
    ExpectPoint(Vector3f(0.45F, 0, 0), At(4), "second quad");
    ExpectPoint(Vector3f(1.95F, -1.5F, 0), At(6), "second quad corner");
}

TEST_F(TextLayoutTest, TextMeshBuildsItsMesh)
{
    Font& font = LayoutFont();
    GameObject& go = NewGameObject("Text");
    TextMesh& text = *static_cast<TextMesh*>(AddComponent(go, ClassID(TextMesh)));
    text.m_Font = PPtr<Font>(&font);
    text.m_Text = "AB";
    text.m_CharacterScale = 2; // a rectangle font draws at a tenth: 0.2 per unit
    text.m_ZOffset = 1.5F;
    text.ApplyToMesh();
    Mesh* mesh = text.GetMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(8u, mesh->GetVertexCount());
    EXPECT_EQ(6u * 2, mesh->GetIndexCount());
    std::vector<Vector3f> positions(8);
    mesh->GetVertices(positions.data());
    ExpectPoint(Vector3f(0.2F, 0, 1.5F), positions[0], "first");
    ExpectPoint(Vector3f(2.0F, 0, 1.5F), positions[4], "second");
    // The block measures 17 * 0.2 = 3.4 by 20 * 0.2 = 4, so its centre lies at 1.7 and -2.
    ExpectPoint(Vector3f(1.7F, -2, 1.5F), mesh->GetBounds().m_Center, "bounds");

    // Applying again refills the same mesh object, so the pointer taken above stays in use. Empty
    // text must clear the old vertices yet keep one submesh and bounds at the z offset.
    text.m_Text = "";
    text.ApplyToMesh();
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    ExpectPoint(Vector3f(0, 0, 1.5F), mesh->GetBounds().m_Center, "empty");
    ExpectPoint(Vector3f(0, 0, 0), mesh->GetBounds().m_Extent, "empty");
}
} // namespace
