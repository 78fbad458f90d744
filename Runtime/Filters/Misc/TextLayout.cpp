/*
 * Works in two passes. The first measures the lines to find how wide and tall the block is and
 * where the anchor puts its corner, the second walks the text with a pen and writes the quads from
 * that corner. MeasureTextLine serves both, for the block's width and again at each line start for
 * alignment. Character widths come from the font, so CacheCharacters has to run on the settings
 * first; GetTextBounds does this itself, while LayoutTextMesh takes const settings and leaves it
 * to its caller.
 */
#include "Runtime/Filters/Misc/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Misc/UTF8.h"
#include "Runtime/Numerics/FloatConversion.h"

namespace
{
PPtr<Font> s_DefaultFont;

// Size of the whole text and its upper left corner relative to the origin. As y grows upward, the
// block reaches from yOffset down to yOffset - totalHeight.
struct BlockPlacement
{
    float maxWidth = 0;
    float totalHeight = 0;
    float xOffset = 0;
    float yOffset = 0;
};

// Lines are counted by following next from MeasureTextLine, so a line break at the very end adds
// no line: "ab\n" gives next 3, equal to the length, and the loop stops after one. Empty text
// skips the loop and yields a block of zero size.
BlockPlacement PlaceBlock(const TextLayoutSettings& settings)
{
    BlockPlacement block;
    int lines = 0;
    size_t index = 0;
    const size_t length = settings.text.size();
    if (length > 0)
    {
        do
        {
            size_t next = 0;
            block.maxWidth = std::max(block.maxWidth, MeasureTextLine(settings, index, next));
            index = next;
            ++lines;
        } while (index < length);
    }
    block.totalHeight = settings.GetLineHeight() * lines;
    // Anchors run row by row from the upper left. Anchor 5 is column 2 of row 1, so a block 40
    // wide and 20 high gets the offsets -40 and 10 and spans y from -10 to 10. Values outside 0 to
    // 8 count as the upper left.
    int column = settings.anchor % 3, row = settings.anchor / 3;
    if (settings.anchor < 0 || settings.anchor > 8)
        column = row = 0;
    block.xOffset = column == 0 ? 0 : column == 1 ? -block.maxWidth * 0.5F : -block.maxWidth;
    block.yOffset = row == 0 ? 0 : row == 1 ? block.totalHeight * 0.5F : block.totalHeight;
    return block;
}

AABB BoundsOf(const BlockPlacement& block, float z)
{
    Vector3f minimum(block.xOffset, block.yOffset - block.totalHeight, z);
    Vector3f maximum(block.xOffset + block.maxWidth, block.yOffset, z);
    return AABB((minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F);
}

Vector3f SnapTextVertex(float x, float y, float z, bool snap)
{
    if (snap)
        return Vector3f(std::floor(x + 0.5F), std::floor(y + 0.5F), z);
    return Vector3f(x, y, z);
}

// A blank still takes four vertices, all at the pen, so code unit i owns vertices 4 * i to 4 * i +
// 3. It gets no indices, and only the positions are written.
void PutBlank(TextVertex* vertices, int& vertexCount, const Vector2f& pen, float z, bool snap)
{
    for (int k = 0; k < 4; ++k)
        vertices[vertexCount + k].position = SnapTextVertex(pen.x, pen.y, z, snap);
    vertexCount += 4;
}
} // namespace

Font* GetDefaultFont()
{
    // Kept by instance ID, so that a font unloaded since is looked up again.
    if (Font* font = s_DefaultFont)
        return font;
    Font* font = GetBuiltinFont("Arial.ttf");
    s_DefaultFont = PPtr<Font>(font);
    return font;
}

// Leaves tabWidth and font as they are, so the caller sets both.
void TextLayoutSettings::Init()
{
    z = 0;
    alignment = 0;
    anchor = 0;
    characterSize = 1.0F;
    lineSpacing = 0;
    pixelCorrect = false;
    fontSize = 0;
    fontStyle = 0;
    text.clear();
}

void TextLayoutSettings::SetText(const std::string& utf8)
{
    UTF8ToUTF16(utf8, text);
}

void TextLayoutSettings::SetFont(Font* newFont)
{
    font = newFont ? newFont : GetDefaultFont();
}

// GetLineHeight and the layout functions need a font, so ApplyToMesh tests this result for null
// before it lays out.
Font* TextLayoutSettings::GetFont() const
{
    return font ? font : GetDefaultFont();
}

float TextLayoutSettings::GetLineHeight() const
{
    return characterSize * (lineSpacing * GetFont()->GetLineSpacing(fontSize));
}

// With a tab width of 8, x = 10 gives q = 1.25 and the stop 16; x = 16, already on a stop, moves
// on to 24.
float TextLayoutSettings::NextTabStop(float x) const
{
    // A tab width of 0 keeps the pen where it is.
    if (tabWidth == 0)
        return x;
    float q = x / tabWidth;
    // The cast to int below cuts toward zero, so a negative quotient is first lowered by just
    // under 1 to act as a floor: x = -12 with width 8 gives -1.5, then about -2.5, cut to -2, and
    // the stop is -8.
    if (q < 0)
        q -= 0.99999994F;
    // So does a stop that no int counts (not-a-number from stored widths, a pen gone far out).
    if (!FloatFitsInt(q))
        return x;
    return tabWidth * (float)((int)q + 1);
}

// A dynamic font adds characters to its table here; read earlier, their widths would be 0, as for
// missing characters.
void TextLayoutSettings::CacheCharacters()
{
    if (Font* f = GetFont())
        f->EnsureCharacters(text.data(), (int)text.size(), fontSize, fontStyle);
}

// Blanks collect in pending and join the width when a visible character follows, which is how
// trailing ones drop out. With characters 6 wide, a space of 3 and characterSize 0.5, "a b "
// measures 3, then (3 + 6) * 0.5 = 4.5 more, 7.5 in all.
float MeasureTextLine(const TextLayoutSettings& settings, size_t start, size_t& next)
{
    const size_t length = settings.text.size();
    if (start >= length || settings.text[start] == '\n')
    {
        next = start + 1;
        return 0;
    }
    const Font& font = *settings.GetFont();
    float width = 0, pending = 0;
    size_t i = start;
    for (; i < length && settings.text[i] != '\n'; ++i)
    {
        const uint16_t c = settings.text[i];
        if (c == ' ')
            pending += font.GetCharacterWidth(' ', settings.fontSize, settings.fontStyle);
        else if (c == '\t')
            pending += settings.NextTabStop(width + pending);
        else
        {
            width += (pending + font.GetCharacterWidth(c, settings.fontSize, settings.fontStyle)) * settings.characterSize;
            pending = 0;
        }
    }
    // Steps over the line break. At the end of the text this is length + 1, so callers compare
    // with < and not for equality.
    next = i + 1;
    return width;
}

AABB GetTextBounds(TextLayoutSettings& settings)
{
    settings.CacheCharacters();
    return BoundsOf(PlaceBlock(settings), settings.z);
}

void LayoutTextMesh(const TextLayoutSettings& settings, TextVertex* vertices, uint16_t* indices, int& vertexCount,
    int& indexCount, AABB& bounds)
{
    const BlockPlacement block = PlaceBlock(settings);
    // Taken from the measured block and not from the quads, so kerning and glyph parts that
    // overhang their advance are not reflected.
    bounds = BoundsOf(block, settings.z);
    vertexCount = 0;
    indexCount = 0;
    const Font& font = *settings.GetFont();
    const bool snap = settings.pixelCorrect && !font.IsGridFont();
    const bool kerned = !font.GetKerningValues().empty();
    Vector2f pen(block.xOffset, block.yOffset);
    bool lineStart = true;
    for (size_t i = 0; i < settings.text.size(); ++i)
    {
        const uint16_t c = settings.text[i];
        if (lineStart)
        {
            // In a block 40 wide, a line of 30 starts 5 further right when centred and 10 when
            // right-aligned.
            size_t next = 0;
            const float w = MeasureTextLine(settings, i, next);
            if (settings.alignment == 1)
                pen.x += (block.maxWidth - w) * 0.5F;
            else if (settings.alignment == 2)
                pen.x += block.maxWidth - w;
        }
        lineStart = false;
        if (c == ' ')
        {
            PutBlank(vertices, vertexCount, pen, settings.z, snap);
            pen.x += settings.characterSize * font.GetCharacterWidth(' ', settings.fontSize, settings.fontStyle);
            continue;
        }
        if (c == '\t')
        {
            // Stops count from the block's left edge, so the offset is taken off and put back;
            // otherwise they would shift with the anchor.
            pen.x = block.xOffset + settings.NextTabStop(pen.x - block.xOffset);
            PutBlank(vertices, vertexCount, pen, settings.z, snap);
            continue;
        }
        if (c == '\n')
        {
            pen.y -= settings.GetLineHeight();
            pen.x = block.xOffset;
            PutBlank(vertices, vertexCount, pen, settings.z, snap);
            lineStart = true;
            continue;
        }
        Rectf vert, uv;
        bool flipped = false;
        font.GetCharacterRenderInfo(c, settings.fontSize, settings.fontStyle, vert, uv, flipped);
        vert = Rectf(vert.x * settings.characterSize, vert.y * settings.characterSize,
            vert.width * settings.characterSize, vert.height * settings.characterSize);
        if (i > 0 && kerned)
            if (const KerningPair* pair = FindKerningPair(font, settings.text[i - 1], c))
                pen.x += settings.characterSize * pair->kerning;
        const int k = vertexCount;
        TextVertex* v = vertices + k;
        v[0].position = SnapTextVertex(pen.x + vert.x, pen.y + vert.y, settings.z, snap);
        v[1].position = SnapTextVertex(pen.x + vert.x + vert.width, pen.y + vert.y, settings.z, snap);
        v[2].position = SnapTextVertex(pen.x + vert.x + vert.width, pen.y + vert.y + vert.height, settings.z, snap);
        v[3].position = SnapTextVertex(pen.x + vert.x, pen.y + vert.y + vert.height, settings.z, snap);
        if (!flipped)
        {
            v[0].uv = Vector2f(uv.x, uv.y + uv.height);
            v[1].uv = Vector2f(uv.x + uv.width, uv.y + uv.height);
            v[2].uv = Vector2f(uv.x + uv.width, uv.y);
            v[3].uv = Vector2f(uv.x, uv.y);
        }
        else
        {
            // The glyph lies transposed in the atlas: from vertex 0 to 1 the vertical texture
            // coordinate changes instead of the horizontal one. Vertex 3 keeps the same corner in
            // both cases.
            v[0].uv = Vector2f(uv.x + uv.width, uv.y);
            v[1].uv = Vector2f(uv.x + uv.width, uv.y + uv.height);
            v[2].uv = Vector2f(uv.x, uv.y + uv.height);
            v[3].uv = Vector2f(uv.x, uv.y);
        }
        const uint16_t quad[6] = {uint16_t(k + 1), uint16_t(k + 2), uint16_t(k), uint16_t(k + 2), uint16_t(k + 3), uint16_t(k)};
        std::copy(quad, quad + 6, indices + indexCount);
        vertexCount += 4;
        indexCount += 6;
        pen.x += settings.characterSize * font.GetCharacterWidth(c, settings.fontSize, settings.fontStyle);
        // Rounding the pen as well keeps fractions from adding up: advances of 6.4 put characters
        // at 0, 6 and 12, while rounding the vertices alone would give 0, 6 and 13.
        if (snap)
            pen.x = std::floor(pen.x + 0.5F);
    }
}
