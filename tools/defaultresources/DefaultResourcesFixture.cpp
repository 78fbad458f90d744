/*
 * Builds the rows of a default resources file as raw object bytes and writes them to disk. Bytes
 * lays out each object field by field, so the order of calls in the builder functions is the file
 * format. The shading rows come from BuiltinShaderTexts, the font rows from glyphs that FreeType
 * renders into one texture, and merging lays them over a small table of name-only rows, the later
 * row winning for each path ID. References between objects use fixed path IDs, such as 10100 for
 * the font material.
 */
#include "tools/defaultresources/DefaultResourcesFixture.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/BaseClasses/ClassIDs.h"
#include "tools/assetwriter/SerializedFileWriter.h"

std::vector<DefaultResourceEntry> SmallDefaultResourceEntries()
{
    return {
        { 10100, ClassID_Material, "Arial.ttf" },
        { 10101, ClassID_Shader, "Font.shader" },
        { 10102, ClassID_Font, "Arial.ttf" },
        { 10103, ClassID_Texture2D, "Arial.ttf" },
        { 10202, ClassID_Mesh, "Cube.fbx" },
        { 10207, ClassID_Mesh, "New-Sphere.fbx" },
        { 10302, ClassID_Material, "Default-Diffuse.mat" },
    };
}

namespace
{
// Appends fields to a growing buffer, and calls chain. Numbers are copied in the host's byte
// order. Take moves the buffer out, so call it last.
class Bytes
{
public:
    Bytes& Int(int32_t value) { return Raw(&value, 4); }
    Bytes& Byte(uint8_t value) { return Raw(&value, 1); }
    Bytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    Bytes& Block(const void* data, size_t size) { return Raw(data, size); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& String(const std::string& text)
    {
        // Length, characters, then zeros to a multiple of four: on an aligned buffer, Arial takes
        // 4 + 5 + 3 = 12 bytes and an empty string just 4.
        Int((int32_t)text.size());
        Raw(text.data(), text.size());
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    // File index 0 means this same file; path ID 0 with it is a null reference.
    Bytes& Reference(int32_t pathID) { return Int(0).Int(pathID); }
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    Bytes& Raw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// The named-object part, the text and an empty path name.
std::vector<uint8_t> ShaderBytes(const std::string& name, const char* text)
{
    return Bytes().String(name).String(text).String("").Take();
}

// A material of a shader in this file, its texture property with the texture
// of that path ID (0: none) and its colour property at the given value.
std::vector<uint8_t> MaterialBytes(const std::string& name, int shaderPathID, const char* texture,
    const char* color, float r, float g, float b, float a, int texturePathID = 0)
{
    Bytes bytes;
    bytes.String(name).Reference(shaderPathID);
    bytes.Int(1).String(texture).Reference(texturePathID).Float(1).Float(1).Float(0).Float(0);
    // An empty list still needs its count, or the colour list after it would be read from the
    // wrong place.
    bytes.Int(0);
    bytes.Int(1).String(color).Float(r).Float(g).Float(b).Float(a);
    return bytes.Take();
}
} // namespace

std::vector<DefaultResourceEntry> BuiltinShadingResourceEntries()
{
    std::vector<DefaultResourceEntry> entries;
    for (const BuiltinShaderText& shader : BuiltinShaderTexts())
        entries.push_back({ shader.pathID, ClassID_Shader, shader.fileName, ShaderBytes(shader.fileName, shader.text.c_str()) });
    entries.push_back({ 10302, ClassID_Material, "Default-Diffuse",
        MaterialBytes("Default-Diffuse", 7, "_MainTex", "_Color", 1, 1, 1, 1) });
    entries.push_back({ 10301, ClassID_Material, "Default-Particle",
        MaterialBytes("Default-Particle", 203, "_MainTex", "_TintColor", 0.5F, 0.5F, 0.5F, 0.5F) });
    // This version has no texture. RenderBuiltinFont adds another row 10100 that points at texture
    // 10103, and merging keeps that later one.
    entries.push_back({ 10100, ClassID_Material, "Font Material",
        MaterialBytes("Font Material", 10101, "_MainTex", "_Color", 1, 1, 1, 1) });
    return entries;
}

namespace
{
const char kBuiltinFontFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kBuiltinFontPixels = 16;
const int kFontTextureWidth = 256;
const int kFontTextureHeight = 128;

struct RenderedGlyph
{
    int character;
    float vert[4];
    float uv[4];
    float advance;
};

// An 8-bit alpha texture: the named-object part, the size, format 1, no
// mip maps, point filtering, clamped, then the pixels (row 0 at v = 0).
std::vector<uint8_t> AlphaTextureBytes(const std::string& name, int width, int height, const std::vector<uint8_t>& pixels)
{
    Bytes bytes;
    // The product width * height is the image's byte size, as each texel is one byte.
    bytes.String(name).Int(width).Int(height).Int(width * height).Int(1);
    bytes.Byte(0).Byte(1).Byte(1).Align();
    bytes.Int(1).Int(2);
    bytes.Int(0).Int(1).Float(0).Int(1);
    bytes.Int(0).Int(0);
    bytes.Int((int32_t)pixels.size()).Block(pixels.data(), pixels.size()).Align();
    return bytes.Take();
}

// A rectangle font: its characters, line spacing and size, the material and texture of this file.
std::vector<uint8_t> RectangleFontBytes(const std::string& name, const std::vector<RenderedGlyph>& glyphs,
    float lineSpacing, int fontSize, float ascent)
{
    Bytes bytes;
    bytes.String(name).Int(0).Int(16).Int(16).Float(1).Float(lineSpacing);
    bytes.Int(0);     // no per-character advances
    bytes.Int(0);     // no case conversion
    bytes.Reference(10100);
    bytes.Int((int32_t)glyphs.size());
    // The file takes uv before vert, the reverse of the struct's order.
    for (const RenderedGlyph& glyph : glyphs)
    {
        bytes.Int(glyph.character);
        for (float v : glyph.uv)
            bytes.Float(v);
        for (float v : glyph.vert)
            bytes.Float(v);
        bytes.Float(glyph.advance);
    }
    bytes.Reference(10103);
    bytes.Int(0);     // no kerning pairs
    bytes.Byte(0).Align();
    bytes.Int(0);     // no font file
    bytes.Float((float)fontSize).Float(ascent).Int(0);
    bytes.Int(1).String("DejaVu Sans");
    return bytes.Take();
}
} // namespace

// Adds the font, its texture and its material, or returns false and leaves entries as they were,
// since rows are added only after the glyphs are known to fit.
bool RenderBuiltinFont(std::vector<DefaultResourceEntry>& entries)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // FT_Done_FreeType also frees a face that opened but refused the size.
    if (FT_New_Face(library, kBuiltinFontFace, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kBuiltinFontPixels) != 0)
    {
        FT_Done_FreeType(library);
        return false;
    }
    // FreeType gives these metrics in 64ths of a pixel, so 960 >> 6 is 15.
    const float ascent = (float)(face->size->metrics.ascender >> 6);
    const float lineSpacing = (float)(face->size->metrics.height >> 6);
    std::vector<uint8_t> pixels((size_t)kFontTextureWidth * kFontTextureHeight, 0);
    std::vector<RenderedGlyph> glyphs;
    // Glyphs fill rows from left to right with a one-pixel gap, which keeps neighbours out of each
    // other's samples.
    int x = 1, y = 1, rowHeight = 0;
    bool fits = true;
    for (int c = 32; c < 127 && fits; ++c)
    {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const int w = (int)slot->bitmap.width, h = (int)slot->bitmap.rows;
        // At x = 250 a glyph 8 wide needs 259 columns with its gap, so it starts a new row, placed
        // below the tallest glyph of the current one.
        if (x + w + 1 > kFontTextureWidth)
        {
            x = 1;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        if (y + h + 1 > kFontTextureHeight)
        {
            fits = false;
            break;
        }
        // The glyph's top row goes to the highest texture row of its place.
        for (int j = 0; j < h; ++j)
            std::memcpy(&pixels[(size_t)(y + h - 1 - j) * kFontTextureWidth + x],
                slot->bitmap.buffer + (ptrdiff_t)j * slot->bitmap.pitch, w);
        RenderedGlyph glyph;
        glyph.character = c;
        glyph.uv[0] = (float)x / kFontTextureWidth;
        glyph.uv[1] = (float)y / kFontTextureHeight;
        glyph.uv[2] = (float)w / kFontTextureWidth;
        glyph.uv[3] = (float)h / kFontTextureHeight;
        glyph.vert[0] = (float)slot->bitmap_left;
        // Vertical place is measured down from the line's top as negative values: ascent 15 and
        // bitmap_top 12 give -3. The height is negative for the same reason.
        glyph.vert[1] = -(ascent - (float)slot->bitmap_top);
        glyph.vert[2] = (float)w;
        glyph.vert[3] = -(float)h;
        glyph.advance = (float)(slot->advance.x >> 6);
        glyphs.push_back(glyph);
        x += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!fits)
        return false;
    entries.push_back({ 10103, ClassID_Texture2D, "Font Texture", AlphaTextureBytes("Font Texture", kFontTextureWidth, kFontTextureHeight, pixels) });
    entries.push_back({ 10102, ClassID_Font, "Arial", RectangleFontBytes("Arial", glyphs, lineSpacing, kBuiltinFontPixels, ascent) });
    entries.push_back({ 10100, ClassID_Material, "Font Material",
        MaterialBytes("Font Material", 10101, "_MainTex", "_Color", 1, 1, 1, 1, 10103) });
    return true;
}

std::vector<DefaultResourceEntry> BuiltinFontResourceEntries()
{
    std::vector<DefaultResourceEntry> entries = BuiltinShadingResourceEntries();
    // If the font cannot be rendered, the shading rows are returned alone and the sample keeps its
    // name-only font and texture rows.
    RenderBuiltinFont(entries);
    return entries;
}

std::vector<DefaultResourceEntry> MergeDefaultResourceEntries(std::vector<DefaultResourceEntry> entries,
                                                              const std::vector<DefaultResourceEntry>& rows)
{
    // A row with a known path ID takes the place of the old one; a new ID goes to the end. Rows
    // may repeat an ID, and the last wins.
    for (const DefaultResourceEntry& row : rows)
    {
        bool replaced = false;
        for (DefaultResourceEntry& entry : entries)
            if (entry.pathID == row.pathID)
            {
                entry = row;
                replaced = true;
            }
        if (!replaced)
            entries.push_back(row);
    }
    return entries;
}

std::vector<DefaultResourceEntry> SampleDefaultResourceEntries()
{
    // Font row 10102 gets its full data here, while the mesh rows have no match and stay
    // name-only.
    return MergeDefaultResourceEntries(SmallDefaultResourceEntries(), BuiltinFontResourceEntries());
}

std::vector<uint8_t> NamedObjectBytes(const std::string& name)
{
    // The length, the characters, then zeros up to a multiple of four.
    const uint32_t length = (uint32_t)name.size();
    // Adding 3 and clearing the low two bits rounds up: Cube.fbx needs 4 + 8 = 12 bytes and stays
    // at 12, Arial.ttf needs 13 and becomes 16.
    std::vector<uint8_t> bytes((4 + name.size() + 3) & ~size_t(3), 0);
    std::memcpy(bytes.data(), &length, 4);
    std::memcpy(bytes.data() + 4, name.data(), name.size());
    return bytes;
}

bool WriteDefaultResourcesFile(const std::string& path, const std::vector<DefaultResourceEntry>& entries)
{
    SerializedFileWriter writer;
    for (const DefaultResourceEntry& entry : entries)
        writer.AddObjectData(entry.pathID, entry.classID, entry.data.empty() ? NamedObjectBytes(entry.name) : entry.data);
    return writer.WriteToFile(path);
}
