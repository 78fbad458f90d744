// The atlas of dynamic fonts: glyphs from the back end packed into the font's
// alpha texture; compacted to the current frame's characters on the first
// overflow, grown on the next ones.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGeneratorHook.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A side may equal this value; ResetAtlasTexture refuses a larger one. Doubling from 256 x 256
// reaches 4096 x 4096, and the next step, 8192 high, fails.
const unsigned kMaxAtlasSide = 4096;

struct WorkEntry
{
    int character;
    int size;
    int style;
};

void UploadAlpha(Texture2D& texture, const uint8_t* data, int x, int y, int width, int height)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTextureSubData2D(texture.GetTextureID(), data, width * height, 0, x, y, width, height, kTexFormatAlpha8);
}

// Wider than tall glyphs go in transposed; rows are made tight.
std::vector<uint8_t> PrepareBitmap(const uint8_t* bitmap, int& width, int& height, int& pitch, bool& flipped)
{
    flipped = false;
    std::vector<uint8_t> out;
    if (bitmap == nullptr)
        return out;
    if (width > height)
    {
        out.resize((size_t)width * height);
        // Source pixel (i, j) lands in column height - 1 - j of row width - 1 - i. For a 3 x 2
        // bitmap, (0, 0) goes to index 5 and (2, 1) to index 0.
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                out[(size_t)height * (width - i) - 1 - j] = bitmap[i + j * pitch];
        std::swap(width, height);
        pitch = width;
        flipped = true;
        return out;
    }
    out.resize((size_t)width * height);
    for (int j = 0; j < height; ++j)
        std::memcpy(out.data() + (size_t)j * width, bitmap + (size_t)j * pitch, width);
    pitch = width;
    return out;
}
} // namespace

Texture2D* Font::GetAtlasTexture() const
{
    // A font texture of another kind is left alone: the font then has no atlas.
    return CastToTexture2D(static_cast<Texture*>(m_Texture));
}

// Works through a list that starts as the text itself. When a glyph finds no room the atlas is
// reset and the whole list is started again, so on success the list has been walked from its start
// without a failure.
bool Font::EnsureCharacters(const uint16_t* text, int count, int size, int style)
{
    if (!IsDynamic())
        return true;
    if (GetAtlasTexture() == nullptr && !ResetAtlasTexture())
        return false;
    std::vector<WorkEntry> work;
    for (int i = 0; i < count; ++i)
        work.push_back({text[i], size, style});
    bool retrying = false;
    for (size_t i = 0; i < work.size(); ++i)
    {
        // This reference is stale once the list grows below, so entry must not be read after the
        // test that follows.
        const WorkEntry& entry = work[i];
        // Characters the back end lacks are skipped, and ones already present are not packed
        // twice. A false from AddCharacterToTexture means that no place was free.
        if (!DynamicFontHasGlyph(*this, entry.character) || HasCharacter(entry.character, entry.size, entry.style) ||
            AddCharacterToTexture(entry.character, entry.size, entry.style))
            continue;
        if (retrying)
        {
            // The shorter side doubles, height first when they are equal: 256 x 256, 256 x 512,
            // 512 x 512. The size limit in ResetAtlasTexture ends this loop.
            if (m_AtlasWidth < m_AtlasHeight)
                m_AtlasWidth *= 2;
            else
                m_AtlasHeight *= 2;
        }
        else
        {
            // The list is gathered before the reset below, which empties m_CharacterRects.
            const int frame = GetCurrentFontFrame();
            work.resize(count);
            for (const CharacterInfo& info : m_CharacterRects)
                if (info.lastUsedFrame == frame)
                    work.push_back({(int)(info.index & 0xFFFF), info.size, info.style});
            retrying = true;
        }
        if (!ResetAtlasTexture())
            return false;
        // The loop's increment wraps this to 0: the reset dropped the glyphs placed so far, so the
        // list must be placed from its beginning.
        i = (size_t)-1;
    }
    // A reset moves glyphs, so meshes built earlier hold outdated texture coordinates.
    if (retrying)
        RefreshAllTextMeshes();
    return true;
}

bool Font::HasCharacter(int character, int size, int style)
{
    unsigned index = (unsigned)CharacterToIndex(character);
    // The product is taken in 64 bits so that large grid counts cannot overflow. A negative index
    // has become a huge unsigned one and fails the comparison.
    if (m_GridFont)
        return m_FontCountX > 0 && m_FontCountY > 0 && index < uint64_t(m_FontCountX) * uint64_t(m_FontCountY);
    NormalizeOverrides(size, style);
    CharacterInfo* info = FindCharacterForWriting(index, size, style);
    // Below index 256 without overrides, the lookup returns a table slot and not null, so a zero
    // width is what marks the slot as empty.
    bool present = info != nullptr && (index >= 256 || size != 0 || style != 0 || info->width != 0);
    if (present)
        info->lastUsedFrame = GetCurrentFontFrame();
    return present;
}

// Tries the free corners from the cursor to the end, then once more from the start of the list. On
// success m_AtlasCursor is the index of the corner taken, which AddCharacterToTexture reads to
// remove it.
bool Font::FindAtlasPlace(int width, int height, IntRect& place)
{
    const size_t start = std::min(m_AtlasCursor, m_AtlasFreePositions.size());
    for (int round = 0; round < 2; ++round)
    {
        for (size_t i = round == 0 ? start : 0; i < m_AtlasFreePositions.size(); ++i)
        {
            // The margin is reserved on the right and bottom: with a margin of 1, a 10 x 12 glyph
            // claims 11 x 13.
            IntRect r{m_AtlasFreePositions[i].x, m_AtlasFreePositions[i].y, width + m_GlyphMargin, height + m_GlyphMargin};
            if (!AtlasRectFree(r))
                continue;
            m_AtlasCursor = i;
            place = r;
            return true;
        }
        if (start == 0)
            break;
    }
    return false;
}

// Renders, packs, uploads and registers one glyph. A glyph without a bitmap is registered with no
// size or advance; it still needs a free place but reserves none of the atlas.
bool Font::AddCharacterToTexture(int character, int size, int style)
{
    int width = 0, height = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    uint8_t* rendered = DynamicFontRenderGlyph(*this, character, size, (unsigned)style | m_DefaultStyle, width, height,
        pitch, vert, advance);
    if (rendered == nullptr)
        width = height = 0, advance = 0;
    bool flipped = false;
    std::vector<uint8_t> bitmap = PrepareBitmap(rendered, width, height, pitch, flipped);

    IntRect r;
    if (!FindAtlasPlace(width, height, r))
        return false;
    const size_t found = m_AtlasCursor;
    auto free = [&](IntRect moved) { return AtlasRectFree(moved); };
    // The corner may have room to its left or above, and sliding the rectangle closes that gap.
    // The loops stop at 1, so coordinate 0 is used when the corner itself lies there.
    while (r.x - 1 > 0 && free({r.x - 1, r.y, r.width, r.height}))
        --r.x;
    while (r.y - 1 > 0 && free({r.x, r.y - 1, r.width, r.height}))
        --r.y;

    if (rendered != nullptr)
    {
        if (Texture2D* texture = GetAtlasTexture())
            UploadAlpha(*texture, bitmap.data(), r.x, r.y, pitch, height);
        m_AtlasUsedRects.push_back(r);
        // The taken corner is erased before new ones are inserted, because an insertion would
        // shift its index.
        m_AtlasFreePositions.erase(m_AtlasFreePositions.begin() + found);
        m_AtlasCursor = found;
        // The right and lower neighbours become new corners: an 11 x 13 rectangle at (0, 0) gives
        // (11, 0) and (0, 13). The list stays sorted by x + y without duplicates, as lower_bound
        // requires.
        for (AtlasPosition p : {AtlasPosition{r.x + r.width, r.y}, AtlasPosition{r.x, r.y + r.height}})
        {
            auto place = std::lower_bound(m_AtlasFreePositions.begin(), m_AtlasFreePositions.end(), p);
            if (place != m_AtlasFreePositions.end() && *place == p)
                continue;
            // Keeps the cursor behind an entry inserted at or before it. After the first glyph it
            // ends at 2, the end of the list, so the next search finds its place in the second
            // round.
            if ((size_t)(place - m_AtlasFreePositions.begin()) <= m_AtlasCursor)
                ++m_AtlasCursor;
            m_AtlasFreePositions.insert(place, p);
        }
    }
    // The rectangle starts at the glyph's last row and has a negative height, and it leaves out
    // the margin. For a 10 x 12 glyph at (0, 0) in a 256 x 256 atlas, y is 12/256 and the height
    // -12/256.
    Rectf uv((float)r.x / m_AtlasWidth, (float)(r.y + height) / m_AtlasHeight, (float)width / m_AtlasWidth,
        -(float)height / m_AtlasHeight);
    RegisterCharacter(character, uv, vert, advance, flipped, size, style);
    return true;
}

void Font::RegisterCharacter(int character, const Rectf& uv, const Rectf& vert, float advance, bool flipped, int size,
    int style)
{
    CharacterInfo info;
    info.index = (unsigned)(character - m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    info.flipped = flipped;
    // The font's own size is stored as 0, the form NormalizeOverrides gives to a lookup; otherwise
    // the character would not be found again.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = GetCurrentFontFrame();
    m_CharacterRects.push_back(info);
    StoreCharacter(info);
}

bool Font::AtlasRectFree(const IntRect& r) const
{
    // Negative corners are rejected before the casts to unsigned. A rectangle may end exactly on
    // the atlas edge.
    if (r.x < 0 || r.y < 0 || (unsigned)(r.x + r.width) > m_AtlasWidth || (unsigned)(r.y + r.height) > m_AtlasHeight)
        return false;
    for (const IntRect& used : m_AtlasUsedRects)
        if (IntRectsOverlap(r, used))
            return false;
    return true;
}

// Empties the characters, the lookup tables and the packing state together, since each describes
// the same pixels. On failure the characters are already gone.
bool Font::ResetAtlasTexture()
{
    m_CharacterRects.clear();
    RebuildCharacterTables();
    if (m_AtlasWidth > kMaxAtlasSide || m_AtlasHeight > kMaxAtlasSide)
    {
        ErrorString("Failed to generate dynamic font texture, because all the needed characters do not fit onto a single "
                    "texture. Try using less text or a smaller font size.");
        // Back to the largest permitted size, so that a later reset with fewer characters passes
        // the check above.
        m_AtlasWidth = m_AtlasHeight = kMaxAtlasSide;
        return false;
    }
    Texture2D* texture = GetAtlasTexture();
    if (texture == nullptr)
        return false;
    texture->SetIsUnreloadable(true);
    if ((unsigned)texture->GetDataWidth() != m_AtlasWidth || (unsigned)texture->GetDataHeight() != m_AtlasHeight)
    {
        if (!texture->InitTexture((int)m_AtlasWidth, (int)m_AtlasHeight, kTexFormatAlpha8, 0, 1))
            return false;
        if (GetGfxDevicePtr())
            texture->UpdateImageDataDontTouchMipmap();
    }
    std::vector<uint8_t> zeros((size_t)m_AtlasWidth * m_AtlasHeight, 0);
    // Blank pixels overwrite the old glyphs, which would otherwise show in the margins of the new
    // ones.
    UploadAlpha(*texture, zeros.data(), 0, 0, (int)m_AtlasWidth, (int)m_AtlasHeight);
    m_AtlasFreePositions.assign(1, AtlasPosition{0, 0});
    m_AtlasUsedRects.clear();
    m_AtlasCursor = 0;
    FlushTextMeshGenerators();
    return true;
}

namespace
{
void (*s_FlushTextMeshGenerators)() = nullptr;
}

void SetTextMeshGeneratorFlush(void (*flush)())
{
    s_FlushTextMeshGenerators = flush;
}

void FlushTextMeshGenerators()
{
    if (s_FlushTextMeshGenerators)
        s_FlushTextMeshGenerators();
}
