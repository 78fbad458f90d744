/*
 * Lays texts out into meshes of one quad per character and serves them from a process-wide cache.
 * Get is the way in: it returns a cached generator whose parameters match, or builds one, runs
 * Generate once and stores it. Generate works relative to an anchor at x = 0, so the same mesh
 * serves rectangles at different places; GetRawTextOffset supplies the anchor for a rectangle, and
 * the cursor queries add or subtract it. Render and cache hits stamp the frame that GarbageCollect
 * compares, while Flush empties the cache at once.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/DrawUtil.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Filters/Misc/TextMeshGeneratorHook.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Has to agree with the TextVertex layout, since Generate writes the vertex buffer through a cast
// to that type.
const uint32_t kTextChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
std::vector<TextMeshGenerator2*>& Cache()
{
    static std::vector<TextMeshGenerator2*> cache;
    return cache;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Round(float value)
{
    return std::floor(value + 0.5F);
}

// Alignments 0 to 8 run row by row, so 5 gives column 2 (right); other values count as left.
int Column(int alignment)
{
    return alignment >= 0 && alignment <= 8 ? alignment % 3 : 0;
}
} // namespace

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font* font, int alignment, float wrapWidth,
    float tabSize, int fontSize, int fontStyle)
    : m_WrapWidth(wrapWidth), m_Alignment(alignment == 9 ? 0 : alignment), m_TabSize(tabSize), m_Font(font),
      m_FontSize(fontSize), m_FontStyle(fontStyle), m_Text(text)
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh)
        DestroyOneObject(m_Mesh);
}

Font* TextMeshGenerator2::GetFont() const
{
    Font* font = m_Font;
    return font ? font : GetDefaultFont();
}

// The reference stays valid only until GarbageCollect or Flush deletes the generator, so callers
// must not keep it across frames.
TextMeshGenerator2& TextMeshGenerator2::Get(const UTF16String& text, Font* font, int alignment, float wrapWidth,
    float tabSize, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    bool dropped = false;
    // Overrides are zeroed before the lookup, so requests that differ only in unsupported
    // overrides share one entry, and the warning appears only when that entry has to be built.
    if ((font == nullptr || !font->IsDynamic()) && (fontSize != 0 || fontStyle != 0))
    {
        fontSize = fontStyle = 0;
        dropped = true;
    }
    const int fontID = font ? font->GetInstanceID() : 0;
    for (TextMeshGenerator2* generator : Cache())
    {
        if (generator->m_Font.GetInstanceID() != fontID || (alignment != 9 && generator->m_Alignment != alignment) ||
            generator->m_WrapWidth != wrapWidth || generator->m_TabSize != tabSize ||
            generator->m_FontSize != fontSize || generator->m_FontStyle != fontStyle || !(generator->m_Text == text))
            continue;
        generator->m_LastUsedFrame = GetCurrentFontFrame();
        return *generator;
    }
    if (dropped)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    std::unique_ptr<TextMeshGenerator2> generator(
        new TextMeshGenerator2(text, font, alignment, wrapWidth, tabSize, fontSize, fontStyle));
    // Laid out before it joins the cache, so a Flush that runs during the layout cannot delete it.
    generator->Generate();
    Cache().push_back(generator.release());
    return *Cache().back();
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = GetCurrentFontFrame();
    std::vector<TextMeshGenerator2*>& cache = Cache();
    // Walks backwards so that erasing an entry does not shift the ones still to be visited. An
    // entry last used in frame 10 survives frame 15 and goes in frame 16.
    for (size_t i = cache.size(); i-- > 0;)
        if (frame - cache[i]->m_LastUsedFrame > 5)
        {
            delete cache[i];
            cache.erase(cache.begin() + i);
        }
}

void TextMeshGenerator2::Flush()
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    while (!cache.empty())
    {
        delete cache.back();
        cache.pop_back();
    }
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return Cache().size();
}

void RegisterTextMeshGeneratorFlush()
{
    SetTextMeshGeneratorFlush(&TextMeshGenerator2::Flush);
}

float TextMeshGenerator2::LineHeight() const
{
    Font* font = GetFont();
    return font ? Round(font->GetLineSpacing(m_FontSize)) : 0.0F;
}

// Cursor positions move together with their quads; otherwise hit testing would no longer match the
// drawn text.
void TextMeshGenerator2::OffsetQuads(int first, int count, float dx, float dy)
{
    for (int k = first; k < first + count; ++k)
    {
        for (int v = 0; v < 4; ++v)
        {
            m_Positions[4 * k + v].x += dx;
            m_Positions[4 * k + v].y += dy;
        }
        m_CursorPositions[k].x += dx;
        m_CursorPositions[k].y += dy;
    }
}

// Lines are laid out from x = 0, then shifted left by half or all of their width, which puts the
// anchor at their centre or right edge.
void TextMeshGenerator2::AlignLine(float width, int first, int count)
{
    const int column = Column(m_Alignment);
    if (column == 0 || count <= 0)
        return;
    const float dx = column == 1 ? Round(width * -0.5F) : -width;
    OffsetQuads(first, count, dx, 0);
}

void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    // Without a font there is no mesh and there are no cursor positions; Render and the cursor
    // queries handle that state.
    if (font == nullptr)
        return;
    font->EnsureCharacters(m_Text.text, m_Text.length, m_FontSize, m_FontStyle);
    int n = m_Text.length;
    // Indices have 16 bits. The cap gives 4 * 16383 = 65532 vertices; characters beyond it get
    // neither a quad nor a cursor position.
    if (4 * (n + 1) > 65535)
        n = 16382;

    // The slot after the last character holds the cursor position at the end of the text.
    m_Positions.assign(4 * (n + 1), Vector3f(0, 0, 0));
    std::vector<Vector2f> uvs(4 * (n + 1), Vector2f(0, 0));
    m_CursorPositions.assign(n + 1, Vector2f(0, 0));
    std::vector<uint16_t> indices;
    indices.reserve(6 * n);

    const float L = LineHeight();
    const bool wrapping = m_WrapWidth != 0;
    // x and y are the pen, w the line's width up to its last visible character, M the widest line
    // and p the blanks not yet counted in w. bx and wx are the pen before and after the last run
    // of blanks, ww is the width of the word since then. s and ws are the indices where the line
    // and that word start.
    float x = 0, y = 0, w = 0, M = 0, p = 0, bx = 0, wx = 0, ww = 0;
    int s = 0, ws = 0;
    // Characters without a glyph still take four vertices, collapsed to a point, so that character
    // k stays at vertex 4 * k. They get no indices.
    auto quadAt = [&](int k, float px, float py) {
        for (int v = 0; v < 4; ++v)
            m_Positions[4 * k + v] = Vector3f(px, py, 0);
    };
    for (int k = 0; k <= n; ++k)
    {
        m_CursorPositions[k] = Vector2f(x, y);
        const uint16_t c = k < n ? m_Text.text[k] : 0;
        // The end of the text closes a line just as a newline does, so an empty text is one line
        // high and a trailing newline adds another line.
        if (k == n || c == '\n')
        {
            quadAt(k, x, y);
            AlignLine(w, s, k - s + 1);
            M = std::max(M, w);
            y += L;
            x = 0;
            w = 0;
            p = 0;
            // Equal s and ws mean that the line has no break point yet. bx, wx and ww may stay
            // stale, because the wrap code resets them in that case.
            s = ws = k + 1;
            continue;
        }
        if (c == ' ')
        {
            quadAt(k, x, y);
            if (p == 0)
                bx = x;
            const float a = font->GetCharacterWidth(' ', m_FontSize, m_FontStyle);
            x += a;
            p += a;
            wx = x;
            ws = k + 1;
            ww = 0;
            continue;
        }
        if (c == '\t')
        {
            if (p == 0)
                bx = x;
            // Goes to the next stop strictly after the pen: with a tab size of 20, both 20 and 25
            // lead to 40.
            const float next = m_TabSize != 0 ? (std::floor(x / m_TabSize) + 1) * m_TabSize : x;
            if (wrapping && next > m_WrapWidth)
            {
                AlignLine(w, s, k - s);
                M = std::max(M, w);
                y += L;
                x = m_TabSize;
                w = m_TabSize;
                s = ws = k + 1;
            }
            else
            {
                x = next;
                w = next;
                wx = next;
                ws = k + 1;
                ww = 0;
            }
            quadAt(k, x, y);
            p = 0;
            continue;
        }
        Rectf vert, uv;
        bool flipped = false;
        font->GetCharacterRenderInfo(c, m_FontSize, m_FontStyle, vert, uv, flipped);
        const float vx = Round(vert.x), vy = Round(vert.y), vw = Round(vert.width), vh = Round(vert.height);
        const float a = Round(font->GetCharacterWidth(c, m_FontSize, m_FontStyle));
        // Kerning is given for the font's own size: -2 in a font of size 16 becomes -4 at size 32.
        if (k > 0 && !font->GetKerningValues().empty())
            if (const KerningPair* pair = FindKerningPair(*font, m_Text.text[k - 1], c))
                x += m_FontSize != 0 && font->GetFontSize() != 0 ? Round(m_FontSize * pair->kerning / font->GetFontSize())
                                                                 : pair->kerning;
        Vector3f* q = &m_Positions[4 * k];
        // The pen's y grows downwards while the glyph rectangle's y grows upwards, hence the
        // subtractions.
        q[0] = Vector3f(x + vx, y - vy, 0);
        q[1] = Vector3f(x + vx + vw, y - vy, 0);
        q[2] = Vector3f(x + vx + vw, y - vy - vh, 0);
        q[3] = Vector3f(x + vx, y - vy - vh, 0);
        Vector2f* t = &uvs[4 * k];
        t[0] = Vector2f(uv.x, uv.y + uv.height);
        t[1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
        t[2] = Vector2f(uv.x + uv.width, uv.y);
        t[3] = Vector2f(uv.x, uv.y);
        // Exchanging two opposite corners mirrors the glyph along the diagonal through the other
        // two.
        if (flipped)
            std::swap(t[0], t[2]);
        const uint16_t b = uint16_t(4 * k);
        for (uint16_t index : {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b})
            indices.push_back(index);
        // With a wrap width of 50 and characters 10 wide, the second b of "aaa bbb" would end at
        // 60. The line is aligned with bx = 30, both b quads move by -40 and one line down, and
        // the pen continues from 10.
        if (wrapping && x + a > m_WrapWidth)
        {
            // A word that fills the line by itself is broken before the current character.
            if (ws == s)
            {
                ws = k;
                bx = wx = x;
                ww = 0;
            }
            AlignLine(bx, s, ws - s);
            OffsetQuads(ws, k - ws + 1, -wx, L);
            M = std::max(M, w);
            w = ww;
            s = ws;
            x -= wx;
            y += L;
            wx = 0;
            p = 0;
        }
        x += a;
        ww += a;
        w += p + a;
        p = 0;
    }
    const float width = Round(M);
    const int column = Column(m_Alignment);
    const float xOffset = column == 0 ? 0 : column == 1 ? -Round(M * 0.5F) : -width;
    m_TextRect = Rectf(xOffset, 0, width, y);

    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->Reset();
        m_Mesh->AwakeFromLoad(4);
        m_Mesh->SetHideFlags(13);
    }
    else
        m_Mesh->Clear(true);
    m_Mesh->ResizeVertices((uint32_t)m_Positions.size(), kTextChannels);
    TextVertex* vertices = reinterpret_cast<TextVertex*>(m_Mesh->GetVertexDataForWriting().GetDataPtr());
    for (size_t i = 0; i < m_Positions.size(); ++i)
        vertices[i] = {m_Positions[i], uvs[i]};
    m_Mesh->SetSubMeshCount(1);
    m_Mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, 1);
    m_Mesh->SetChannelsDirty(m_Mesh->GetAvailableChannels(), true);
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    m_LastUsedFrame = GetCurrentFontFrame();
    if (m_Mesh)
        DrawUtil::DrawMeshRaw(channels, *m_Mesh, 0);
}

// For alignment 4, a rectangle (10, 20, 100, 50) and a text 30 high, the anchor is (60, 30).
Vector2f TextMeshGenerator2::GetRawTextOffset(const Rectf& rect) const
{
    if (m_Alignment < 0 || m_Alignment > 8)
        return Vector2f(0, 0);
    const int column = m_Alignment % 3, row = m_Alignment / 3;
    const float H = m_TextRect.height;
    const float x = column == 0 ? Round(rect.x) : column == 1 ? Round(rect.x + rect.width * 0.5F) : Round(rect.x + rect.width);
    const float y = row == 0 ? Round(rect.y)
        : row == 1           ? Round((rect.y + rect.y + rect.height - H) * 0.5F)
                             : Round(rect.y + rect.height - H);
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    if (m_CursorPositions.empty())
        return GetRawTextOffset(rect);
    index = std::clamp(index, 0, (int)m_CursorPositions.size() - 1);
    const Vector2f offset = GetRawTextOffset(rect);
    return Vector2f(m_CursorPositions[index].x + offset.x, m_CursorPositions[index].y + offset.y);
}

// Binary search, which relies on the cursor positions being in reading order: first by line, then
// by x. With positions 0, 10 and 20 on one line, x = 12 lies between the midpoints 5 and 15 and
// gives 1.
int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetRawTextOffset(rect);
    const Vector2f q(point.x - offset.x, point.y - offset.y);
    const float L = LineHeight();
    const int n = (int)m_CursorPositions.size() - 1;
    int lo = 0, hi = n;
    while (lo <= hi)
    {
        const int m = (lo + hi) >> 1;
        const Vector2f& P = m_CursorPositions[m];
        if (q.y - L >= P.y)
        {
            lo = m + 1;
            continue;
        }
        if (q.y < P.y)
        {
            hi = m - 1;
            continue;
        }
        const Vector2f& next = m_CursorPositions[m < n ? m + 1 : m];
        // A neighbour on another line counts as very far away, so points beyond a line's end still
        // resolve to that line.
        const float nextX = next.y == P.y ? next.x : 10000.0F;
        if (q.x >= (P.x + nextX) * 0.5F)
        {
            lo = m + 1;
            continue;
        }
        const Vector2f& prev = m_CursorPositions[m > 0 ? m - 1 : 0];
        const float prevX = prev.y == P.y ? prev.x : -10000.0F;
        if (q.x >= (P.x + prevX) * 0.5F)
            return m;
        hi = m - 1;
    }
    // A point past the last position ends with hi = n; a point before the first, or a text without
    // positions, ends with -1 and gives 0.
    return std::max(hi, 0);
}
