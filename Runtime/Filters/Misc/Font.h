#pragma once
// The font asset: per character, where its quad lies relative to the pen, where
// its glyph lies in the font texture and how far the pen advances; the line
// spacing and the kerned pairs. Grid fonts cut their texture into an even grid,
// rectangle fonts store every character, dynamic fonts render their glyphs at
// run time into a texture they pack themselves.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Numerics/Rect.h"

class Material;
class Texture;
class Texture2D;

enum { kDynamicFont = -2 };

struct CharacterInfo
{
    unsigned int index = 0xFFFFFFFFu;
    Rectf uv;
    Rectf vert;
    float width = 0;
    int size = 0;
    int style = 0;
    int lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.TransferWithTypeString(index, "index", "unsigned int");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
    }
};

// A kerned pair as the font holds it: the two characters and the kerning in font units.
struct KerningPair
{
    uint16_t first;
    uint16_t second;
    float kerning;
};

struct IntRect
{
    int x, y, width, height;
};
struct AtlasPosition
{
    int x, y;
    bool operator<(const AtlasPosition& other) const
    {
        int sum = x + y, otherSum = other.x + other.y;
        return sum != otherSum ? sum < otherSum : x < other.x;
    }
    bool operator==(const AtlasPosition& other) const { return x == other.x && y == other.y; }
};

// The font's own arrays carry its memory label; the kerning tables and the character cache
// use the global new.
template<class T>
using FontArray = std::vector<T, stl_allocator<T, kMemFont>>;

class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Font)
public:
    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;

    int CharacterToIndex(int character) const;
    void GetCharacterRenderInfo(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const;
    float GetCharacterWidth(int character, int size = 0, int style = 0) const;
    float GetTabUnitWidth() const;
    float GetLineSpacing(int size = 0) const;
    float GetGridPixelScale() const;

    void RebuildCharacterTables();
    void StoreCharacter(const CharacterInfo& info);

    // Dynamic fonts: every character of the text in the atlas before a layout.
    bool EnsureCharacters(const uint16_t* text, int count, int size, int style);
    bool HasCharacter(int character, int size, int style);
    bool AddCharacterToTexture(int character, int size, int style);
    void RegisterCharacter(int character, const Rectf& uv, const Rectf& vert, float advance, bool flipped, int size, int style);
    bool ResetAtlasTexture();
    bool AtlasRectFree(const IntRect& rect) const;

    bool IsGridFont() const { return m_GridFont; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    int GetConvertCase() const { return m_ConvertCase; }
    int GetFontSize() const { return m_FontSize; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    const std::vector<KerningPair>& GetKerningValues() const { return m_KerningValues; }
    const FontArray<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    const FontArray<std::string>& GetFontNames() const { return m_FontNames; }
    const FontArray<char>& GetFontData() const { return m_FontData; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    unsigned GetAtlasWidth() const { return m_AtlasWidth; }
    unsigned GetAtlasHeight() const { return m_AtlasHeight; }
    const FontArray<IntRect>& GetAtlasUsedRects() const { return m_AtlasUsedRects; }

    // Setters for fonts built in code (tools and tests); a loaded font takes them from its file.
    void SetGridFont(bool grid) { m_GridFont = grid; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    void SetGridSize(int countX, int countY) { m_FontCountX = countX; m_FontCountY = countY; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetLineSpacingValue(float spacing) { m_LineSpacing = spacing; }
    void SetFontSize(int size) { m_FontSize = size; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    FontArray<CharacterInfo>& GetCharacterRectsForWriting() { return m_CharacterRects; }
    FontArray<std::pair<int, float>>& GetPerCharacterKerningForWriting() { return m_PerCharacterKerning; }
    std::vector<KerningPair>& GetKerningValuesForWriting() { return m_KerningValues; }
    FontArray<std::string>& GetFontNamesForWriting() { return m_FontNames; }
    FontArray<char>& GetFontDataForWriting() { return m_FontData; }
    void SetAtlasSize(unsigned width, unsigned height) { m_AtlasWidth = width; m_AtlasHeight = height; }

    // The back end's per-font data.
    void* m_BackEndData = nullptr;

private:
    template<class TransferFunction> void TransferCharacterRects(TransferFunction& transfer);
    template<class TransferFunction> void TransferKerningValues(TransferFunction& transfer);
    void RebuildKerningLookup();
    // Drops overrides on fonts that are not dynamic (with the message); a size equal to the font's is none.
    void NormalizeOverrides(int& size, int& style) const;
    const CharacterInfo* FindCharacter(unsigned index, int size, int style) const;
    CharacterInfo* FindCharacterForWriting(unsigned index, int size, int style);
    bool FindAtlasPlace(int width, int height, IntRect& place);
    Texture2D* GetAtlasTexture() const;

    int m_AsciiStartOffset = 0;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    float m_Kerning = 1.0F;
    float m_LineSpacing = 0.1F;
    FontArray<std::pair<int, float>> m_PerCharacterKerning;
    int m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    FontArray<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    std::vector<KerningPair> m_KerningValues;
    bool m_GridFont = true;
    FontArray<char> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0;
    unsigned m_DefaultStyle = 0;
    FontArray<std::string> m_FontNames;

    std::vector<std::pair<unsigned, float>> m_KerningLookup;
    FontArray<CharacterInfo> m_CharacterTable;
    std::vector<CharacterInfo> m_CharacterCache;

    unsigned m_AtlasWidth = 256;
    unsigned m_AtlasHeight = 256;
    int m_GlyphMargin = 1;
    FontArray<IntRect> m_AtlasUsedRects;
    FontArray<AtlasPosition> m_AtlasFreePositions;
    size_t m_AtlasCursor = 0;
};

// The kerned pair for two consecutive UTF-16 code units, or null.
const KerningPair* FindKerningPair(const Font& font, uint16_t first, uint16_t second);

// Rebuilds every text mesh (after a font's characters changed).
void RefreshAllTextMeshes();

bool IntRectsOverlap(const IntRect& a, const IntRect& b);

// The built-in resource of class Font of that file name, or null.
Font* GetBuiltinFont(const char* fileName);

// The player-loop frame counter (0 before the time manager exists).
int GetCurrentFontFrame();
