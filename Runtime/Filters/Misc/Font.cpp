/*
 * Tells how a character is drawn and how far it advances, using lookup tables derived from the
 * stored font. Transfer moves the stored records, and AwakeFromLoad then builds the kerning lookup
 * and the character tables from them; later edits to the records show after a rebuild. A query
 * turns its character into an index, then computes a grid cell or searches by index, size and
 * style. Indices below 256 without overrides live in a direct table and the rest in a sorted
 * cache, a split that storing and finding must share.
 */
#include "Runtime/Filters/Misc/Font.h"

#include <algorithm>
#include <map>

#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The table has this many slots from construction on, so FindCharacter may index it without
// checking its size.
const int kCharacterTableSize = 256;
const char kOverrideMessage[] = "Font size and style overrides are only supported for dynamic fonts.";

// One element of the kerning map as the file holds it.
struct KerningRecord
{
    std::pair<uint16_t, uint16_t> characters;
    float kerning = 0;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(characters, "first");
        transfer.Transfer(kerning, "second");
    }
};

// One element of the per-character advances as the file holds it.
struct AdvanceRecord
{
    int32_t character = 0;
    float advance = 0;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(character, "first", "int");
        transfer.Transfer(advance, "second");
    }
};

// Orders the cache by index, then size, then style. StoreCharacter and FindCharacter both bisect
// with it, so a change here must serve both. Styles compare as unsigned, which puts a negative one
// last.
bool CharacterKeyLess(const CharacterInfo& a, unsigned index, int size, int style)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    return (unsigned)a.style < (unsigned)style;
}

int ToUpperChar(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
int ToLowerChar(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
} // namespace

Font::Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_CharacterTable.resize(kCharacterTableSize);
    m_AtlasFreePositions.push_back({0, 0});
    DynamicFontInitFontData(*this);
}

Font::~Font()
{
    DynamicFontFreeFontData(*this);
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0F;
    m_LineSpacing = 0.1F;
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_ConvertCase = 0;
}

template<class TransferFunction>
void Font::TransferCharacterRects(TransferFunction& transfer)
{
    // A dynamic font's characters exist only at run time.
    if (m_ConvertCase != kDynamicFont)
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects", kHideInEditorMask);
        return;
    }
    // The field is still transferred to keep the stream in step: reading discards the records, and
    // writing stores an empty list.
    std::vector<CharacterInfo> stored;
    transfer.Transfer(stored, "m_CharacterRects", kHideInEditorMask);
}

template<class TransferFunction>
void Font::TransferKerningValues(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsTypeTreeTransfer())
    {
        // A type description needs the shape of the field and not its values, so an empty map
        // stands in for the records.
        std::map<std::pair<uint16_t, uint16_t>, float> shape;
        transfer.Transfer(shape, "m_KerningValues", kHideInEditorMask);
        return;
    }
    // Held in the order of the file: the lookups bisect it as stored.
    std::vector<KerningRecord> records;
    if constexpr (TransferFunction::IsWriting())
        for (const KerningPair& pair : m_KerningValues)
            records.push_back({{pair.first, pair.second}, pair.kerning});
    transfer.Transfer(records, "m_KerningValues", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
    {
        m_KerningValues.clear();
        for (const KerningRecord& record : records)
            m_KerningValues.push_back({record.characters.first, record.characters.second, record.kerning});
    }
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.TransferWithTypeString(m_AsciiStartOffset, "m_AsciiStartOffset", "int");
    transfer.TransferWithTypeString(m_FontCountX, "m_FontCountX", "int");
    transfer.TransferWithTypeString(m_FontCountY, "m_FontCountY", "int");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");

    std::vector<AdvanceRecord> advances;
    if constexpr (TransferFunction::IsWriting())
        for (const std::pair<int, float>& entry : m_PerCharacterKerning)
            advances.push_back({entry.first, entry.second});
    transfer.Transfer(advances, "m_PerCharacterKerning", 0x40000);
    if constexpr (TransferFunction::IsReading())
    {
        m_PerCharacterKerning.clear();
        for (const AdvanceRecord& record : advances)
            m_PerCharacterKerning.push_back({record.character, record.advance});
    }

    // This must come before the character rectangles, because TransferCharacterRects looks at
    // m_ConvertCase to decide whether to keep them.
    transfer.TransferWithTypeString(m_ConvertCase, "m_ConvertCase", "int");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    TransferCharacterRects(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kHideInEditorMask);
    TransferKerningValues(transfer);
    transfer.Transfer(m_GridFont, "m_GridFont", kHideInEditorMask);
    // The bool before this and the bytes of m_FontData below can end off an alignment boundary, so
    // each is followed by an alignment that belongs to the stored layout.
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", kHideInEditorMask);
    transfer.Align();

    // The size is stored as a float but compared as an int, so it passes through a local and
    // m_FontSize changes on reading alone.
    float fontSize = (float)m_FontSize;
    transfer.Transfer(fontSize, "m_FontSize", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
        m_FontSize = SaturateToInt(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", kHideInEditorMask);
    transfer.TransferWithTypeString(m_DefaultStyle, "m_DefaultStyle", "unsigned int", kHideInEditorMask);
    transfer.Transfer(m_FontNames, "m_FontNames", kHideInEditorMask);

    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.HasError())
        {
            // Counts that claim more than the object holds: keep nothing of the tables.
            ErrorStringInstanceID(std::string("The font '") + m_Name +
                "' is damaged: its character tables claim more entries than its data holds. The font is loaded without characters.",
                GetInstanceID());
            m_CharacterRects.clear();
            m_KerningValues.clear();
            m_PerCharacterKerning.clear();
            m_FontData.clear();
            m_FontNames.clear();
        }
    }
}

// Turns the stored advances into a list sorted by character index, which GetCharacterWidth bisects
// for grid fonts. With an offset of 32, character 65 gets key 33.
void Font::RebuildKerningLookup()
{
    m_KerningLookup.clear();
    for (const std::pair<int, float>& entry : m_PerCharacterKerning)
    {
        // Unsigned arithmetic: stored characters and offsets may be anything.
        unsigned key = (unsigned)entry.first - (unsigned)m_AsciiStartOffset;
        auto place = std::lower_bound(m_KerningLookup.begin(), m_KerningLookup.end(), key,
            [](const std::pair<unsigned, float>& e, unsigned k) { return e.first < k; });
        // The first stored entry wins when two characters give the same key.
        if (place != m_KerningLookup.end() && place->first == key)
            continue;
        m_KerningLookup.insert(place, {key, entry.second});
    }
}

void Font::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    RebuildKerningLookup();
    RebuildCharacterTables();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            // A fallback name, added before the back end sets up the font, so that the list is not
            // empty by then.
            m_FontNames.push_back("Arial");
        }
        DynamicFontSetupFont(*this);
        // Run after the tables are built, since it clears them again: a dynamic font starts with a
        // blank atlas and gains characters through EnsureCharacters.
        ResetAtlasTexture();
    }
    if ((awakeMode & 1) == 0)
        RefreshAllTextMeshes();
}

int Font::CharacterToIndex(int character) const
{
    // Case conversion takes the low byte as a signed character, as the stored fonts' tables
    // were made: a character above eight bits stands for its low byte's letter, one of
    // 0x80-0xFF becomes negative and so an index above 255.
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // With upper-casing and an offset of 32, 'a' (97) becomes 65 and gives index 33. Character
        // 0x161 has the low byte 0x61 and gives 33 as well.
        int8_t c = (int8_t)character;
        c = (int8_t)(m_ConvertCase == 1 ? ToUpperChar(c) : ToLowerChar(c));
        return (int)((unsigned)(int)c - (unsigned)m_AsciiStartOffset);
    }
    // A character below the offset wraps: 10 with an offset of 32 gives -22, which callers cast to
    // a huge unsigned index that lies outside the table.
    return (int)((unsigned)(uint16_t)character - (unsigned)m_AsciiStartOffset);
}

void Font::NormalizeOverrides(int& size, int& style) const
{
    // This comes first so that a font that is not dynamic accepts its own size without the
    // message.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString(kOverrideMessage);
        size = 0;
        style = 0;
    }
}

// Returns a pointer into the font's own storage, so it must not be kept across a StoreCharacter or
// a rebuild. A table slot is returned even when empty, with zero width and rectangles; null comes
// from the cache search alone.
const CharacterInfo* Font::FindCharacter(unsigned index, int size, int style) const
{
    if (index < (unsigned)kCharacterTableSize && size == 0 && style == 0)
        return &m_CharacterTable[index];
    // The 0 is a placeholder that the comparison ignores; the real key is captured by the lambda.
    auto place = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), 0,
        [&](const CharacterInfo& e, int) { return CharacterKeyLess(e, index, size, style); });
    if (place != m_CharacterCache.end() && place->index == index && place->size == size && place->style == style)
        return &*place;
    return nullptr;
}

CharacterInfo* Font::FindCharacterForWriting(unsigned index, int size, int style)
{
    return const_cast<CharacterInfo*>(FindCharacter(index, size, style));
}

void Font::GetCharacterRenderInfo(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    unsigned index = (unsigned)CharacterToIndex(character);
    flipped = false;
    if (m_GridFont)
    {
        vert = Rectf(0, 0, 1, -1);
        // Checked before the modulo and the divisions below, which a zero count would break.
        if (m_FontCountX <= 0 || m_FontCountY <= 0)
        {
            uv = Rectf();
            return;
        }
        // With a 16 x 16 grid, index 65 is column 1, row 4: the cell spans 0.0625 to 0.125 in x
        // and 0.6875 to 0.75 in y. Rows count down from the top of the texture. The 16-bit casts
        // bring a wrapped index back to a small number, so -22 becomes column 10, row -2.
        float column = (float)(int16_t)(index % (unsigned)m_FontCountX);
        float row = (float)(int16_t)(index / (unsigned)m_FontCountX);
        float cellWidth = 1.0F / m_FontCountX;
        float cellHeight = 1.0F / m_FontCountY;
        float top = 1.0F - row * cellHeight;
        uv.x = column * cellWidth;
        uv.y = top - cellHeight;
        // Both sizes are differences of the cell's edges, so they carry the same rounding as the
        // edges themselves.
        uv.width = (cellWidth + uv.x) - uv.x;
        uv.height = top - uv.y;
        return;
    }
    NormalizeOverrides(size, style);
    const CharacterInfo* info = FindCharacter(index, size, style);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

// A grid font advances by m_Kerning, multiplied by the character's own entry if it has one. Other
// fonts scale the stored width by m_Kerning, and a missing character advances by 0.
float Font::GetCharacterWidth(int character, int size, int style) const
{
    unsigned index = (unsigned)CharacterToIndex(character);
    if (m_GridFont)
    {
        auto place = std::lower_bound(m_KerningLookup.begin(), m_KerningLookup.end(), index,
            [](const std::pair<unsigned, float>& e, unsigned k) { return e.first < k; });
        if (place != m_KerningLookup.end() && place->first == index)
            return place->second * m_Kerning;
        return m_Kerning;
    }
    NormalizeOverrides(size, style);
    const CharacterInfo* info = FindCharacter(index, size, style);
    return info ? info->width * m_Kerning : 0.0F;
}

float Font::GetTabUnitWidth() const
{
    // Grid fonts measure the tab character itself (9), the others the space (32); a dynamic font
    // therefore needs its space in the atlas to give a width here.
    return GetCharacterWidth(m_GridFont ? 9 : 32, 0, 0);
}

float Font::GetLineSpacing(int size) const
{
    // Scales the spacing in proportion to the requested size: a spacing of 20 at font size 16
    // gives 40 for size 32. A zero on either side skips the division and returns the plain
    // spacing.
    if (size != 0 && m_FontSize != 0)
        return (float)size * m_LineSpacing / (float)m_FontSize;
    return m_LineSpacing;
}

float Font::GetGridPixelScale() const
{
    if (!m_GridFont)
        return 1.0F;
    Texture* texture = m_Texture;
    // Without a texture of its own, the font takes the one its material uses.
    if (texture == nullptr)
    {
        static const int mainTex = GetPropertyNameID("_MainTex");
        Material* material = m_DefaultMaterial;
        if (material)
            texture = material->GetTexture(mainTex);
    }
    if (texture == nullptr)
    {
        ErrorStringInstanceID("Unable to find texture for font", GetInstanceID());
        return 1.0F;
    }
    // A texture 256 wide with 16 columns has cells of 16 pixels and gives 0.0625. A missing column
    // count or a cell narrower than one pixel falls back to 1.
    int cellWidth = m_FontCountX > 0 ? texture->GetDataWidth() / m_FontCountX : 0;
    return cellWidth > 0 ? 1.0F / (float)cellWidth : 1.0F;
}

// Starts from empty slots and copies each stored character in, so characters dropped from
// m_CharacterRects vanish from lookups too.
void Font::RebuildCharacterTables()
{
    m_CharacterTable.assign(kCharacterTableSize, CharacterInfo());
    m_CharacterCache.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        // A record still holding the default index takes its position in the list. The number is
        // written back to the record, so it stays the same on the next rebuild.
        if (m_CharacterRects[i].index == 0xFFFFFFFFu)
            m_CharacterRects[i].index = (unsigned)i;
        StoreCharacter(m_CharacterRects[i]);
    }
}

void Font::StoreCharacter(const CharacterInfo& info)
{
    if (info.index < (unsigned)kCharacterTableSize && info.size == 0 && info.style == 0)
    {
        // In the table the last character stored for a slot wins, while the cache below keeps the
        // first one for a key.
        m_CharacterTable[info.index] = info;
        return;
    }
    auto place = std::lower_bound(m_CharacterCache.begin(), m_CharacterCache.end(), 0,
        [&](const CharacterInfo& e, int) { return CharacterKeyLess(e, info.index, info.size, info.style); });
    if (place != m_CharacterCache.end() && place->index == info.index && place->size == info.size &&
        place->style == info.style)
        return;
    m_CharacterCache.insert(place, info);
}

// Bisects the pairs for the first one that does not order before the key, then checks that it
// matches. The result points into the font's vector and is valid until that changes.
const KerningPair* FindKerningPair(const Font& font, uint16_t first, uint16_t second)
{
    const std::vector<KerningPair>& pairs = font.GetKerningValues();
    if (pairs.empty())
        return nullptr;
    // Pairs compare by the low byte of each character taken as signed, and the stored order must
    // agree. 0xE9 counts as -23 and comes before 'A', while 0x141 and 0x41 are the same key.
    auto less = [](const KerningPair& a, uint16_t keyFirst, uint16_t keySecond) {
        int8_t af = (int8_t)(a.first & 0xFF), kf = (int8_t)(keyFirst & 0xFF);
        if (af != kf)
            return af < kf;
        return (int8_t)(a.second & 0xFF) < (int8_t)(keySecond & 0xFF);
    };
    size_t low = 0, count = pairs.size();
    while (count > 0)
    {
        size_t step = count / 2;
        if (less(pairs[low + step], first, second))
        {
            low += step + 1;
            count -= step + 1;
        }
        else
            count = step;
    }
    if (low == pairs.size())
        return nullptr;
    // The bound matches when the key does not order before it.
    const KerningPair& found = pairs[low];
    bool keyBefore = (int8_t)(first & 0xFF) != (int8_t)(found.first & 0xFF)
        ? (int8_t)(first & 0xFF) < (int8_t)(found.first & 0xFF)
        : (int8_t)(second & 0xFF) < (int8_t)(found.second & 0xFF);
    return keyBefore ? nullptr : &found;
}

bool IntRectsOverlap(const IntRect& a, const IntRect& b)
{
    // The edges are half-open, so rectangles that just touch do not overlap: one from x = 0 with
    // width 11 leaves x = 11 free. The atlas packing depends on this, as it places new corners
    // exactly on those edges.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Font* GetBuiltinFont(const char* fileName)
{
    return GetBuiltinResource<Font>(fileName);
}

int GetCurrentFontFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

IMPLEMENT_CLASS(Font)
IMPLEMENT_OBJECT_SERIALIZE(Font)
