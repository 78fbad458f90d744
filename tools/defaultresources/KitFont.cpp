/*
 * Makes bitmap fonts as one RGBA image plus a record per glyph, and prints those records as C#
 * source. The FreeType path opens a face, packs each rendered bitmap into the image in rows, turns
 * its metrics into pixels with y down, and adds kerning once the glyph list is complete. The block
 * font fills the same KitFont structure by hand and needs no face. The source writer reads only a
 * finished KitFont, so it serves either kind.
 */
#include "tools/defaultresources/KitFont.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
const int kKitFontImageWidth = 256;
const int kKitFontImageHeight = 128;
const int kCopyrightSign = 0xA9;

// Places glyph bitmaps left to right in rows with a pixel of space round each.
class ShelfPacker
{
public:
    ShelfPacker(KitFont& font) : font_(font) {}

    // Copies the bitmap in and returns its corner in x and y; on false, x, y and the image are
    // untouched. An empty bitmap, such as a space's, still gets a corner and moves the shelf on by
    // one pixel.
    bool Place(const FT_Bitmap& bitmap, int& x, int& y)
    {
        const int w = (int)bitmap.width, h = (int)bitmap.rows;
        // The extra 1 keeps a free column at the right edge. In an image 256 wide, a 10 wide glyph
        // at x 246 would need 257, so it starts a new row at x 1, below the tallest glyph of the
        // row just ended.
        if (x_ + w + 1 > font_.width)
        {
            x_ = 1;
            y_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (y_ + h + 1 > font_.height)
            return false;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                uint8_t* p = &font_.rgba[((size_t)(y_ + j) * font_.width + x_ + i) * 4];
                p[0] = p[1] = p[2] = 255;
                // Rows are stepped by the pitch, which in FreeType bitmaps can differ from the
                // width. The coverage byte goes into alpha alone.
                p[3] = bitmap.buffer[(ptrdiff_t)j * bitmap.pitch + i];
            }
        x = x_;
        y = y_;
        x_ += w + 1;
        rowHeight_ = std::max(rowHeight_, h);
        return true;
    }

private:
    KitFont& font_;
    int x_ = 1, y_ = 1, rowHeight_ = 0;
};

// Asks the face about each ordered pair of rendered glyphs, so it needs the finished glyph list
// and a face that is still open. The amount is stored on the right-hand glyph, under the code of
// the character before it.
void AddKerning(FT_Face face, KitFont& font)
{
    if (!FT_HAS_KERNING(face))
        return;
    for (KitFontGlyph& glyph : font.glyphs)
    {
        const FT_UInt index = FT_Get_Char_Index(face, glyph.code);
        for (const KitFontGlyph& previous : font.glyphs)
        {
            FT_Vector delta;
            if (FT_Get_Kerning(face, FT_Get_Char_Index(face, previous.code), index, FT_KERNING_DEFAULT, &delta) != 0)
                continue;
            // FreeType measures in 64ths of a pixel, so a delta of -128 becomes -2. Pairs that
            // come to zero are not stored.
            const int amount = (int)(delta.x >> 6);
            if (amount != 0)
                glyph.kerning.emplace_back(previous.code, amount);
        }
    }
}
} // namespace

const char* DefaultKitFontFace() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

namespace
{
// The characters first to last of a face at a pixel height in an image of the size, and the
// copyright sign's symbol when asked for.
bool RenderGlyphs(const std::string& facePath, int pixelHeight, int first, int last, int imageWidth, int imageHeight,
                  bool withSymbol, KitFont& font, std::string& error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        error = "FreeType did not start";
        return false;
    }
    FT_Face face = nullptr;
    // FT_Done_FreeType also releases a face that opened but refused the size, so this path needs
    // no FT_Done_Face.
    if (FT_New_Face(library, facePath.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, pixelHeight) != 0)
    {
        FT_Done_FreeType(library);
        error = "The face " + facePath + " cannot be read at that size";
        return false;
    }
    font = KitFont();
    font.width = imageWidth;
    font.height = imageHeight;
    font.rgba.assign((size_t)font.width * font.height * 4, 0);
    // Empty pixels are white with zero alpha, so that filtering at a glyph's edge mixes in white
    // and not black.
    for (size_t i = 0; i < font.rgba.size(); i += 4)
        font.rgba[i] = font.rgba[i + 1] = font.rgba[i + 2] = 255;
    const int ascent = (int)(face->size->metrics.ascender >> 6);
    font.lineHeight = (int)(face->size->metrics.height >> 6);
    font.baseline = ascent;
    ShelfPacker packer(font);
    bool fits = true;
    // Stops at the first glyph that does not fit. A character that fails to load is skipped and
    // leaves no record.
    for (int c = first; c <= last && fits; ++c)
    {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        KitFontGlyph glyph;
        glyph.code = c;
        fits = packer.Place(slot->bitmap, glyph.x, glyph.y);
        glyph.width = (int)slot->bitmap.width;
        glyph.height = (int)slot->bitmap.rows;
        glyph.xOffset = slot->bitmap_left;
        // FreeType counts bitmap_top upwards from the baseline, while the record counts down from
        // the top of the line. With an ascent of 15 and a glyph top 12 above the baseline, the
        // offset is 3.
        glyph.yOffset = ascent - slot->bitmap_top;
        glyph.advance = (int)(slot->advance.x >> 6);
        font.glyphs.push_back(glyph);
    }
    if (fits && withSymbol && FT_Load_Char(face, kCopyrightSign, FT_LOAD_RENDER) == 0)
    {
        KitFontSymbol symbol;
        symbol.sequence = "(c)";
        fits = packer.Place(face->glyph->bitmap, symbol.x, symbol.y);
        symbol.width = (int)face->glyph->bitmap.width;
        symbol.height = (int)face->glyph->bitmap.rows;
        font.symbols.push_back(symbol);
    }
    // Kerning is read from the face, so this has to come before FT_Done_Face.
    if (fits)
        AddKerning(face, font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!fits)
    {
        error = "The glyphs do not fit a " + std::to_string(imageWidth) + " x " + std::to_string(imageHeight) + " image at that size";
        return false;
    }
    return true;
}
} // namespace

bool RenderKitFont(const std::string& facePath, int pixelHeight, KitFont& font, std::string& error)
{
    return RenderGlyphs(facePath, pixelHeight, 32, 126, kKitFontImageWidth, kKitFontImageHeight, true, font, error);
}

// The image grows with the height: 56 pixels give 581 x 114, and 200 pixels give 2021 x 402.
bool RenderKitDigits(const std::string& facePath, int pixelHeight, KitFont& font, std::string& error)
{
    // Ten glyphs in a row, each at most a square of the height with its spacing.
    return RenderGlyphs(facePath, pixelHeight, '0', '9', 10 * (pixelHeight + 2) + 1, 2 * pixelHeight + 2, false, font, error);
}

KitFont BlockKitFont()
{
    KitFont font;
    font.lineHeight = 10;
    font.baseline = 9;
    font.width = 32;
    font.height = 16;
    font.rgba.assign((size_t)font.width * font.height * 4, 0);
    // White at (0, 0) to (8, 8), red at (16, 0) to (24, 8); every glyph shares the white block.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* white = &font.rgba[((size_t)y * font.width + x) * 4];
            white[0] = white[1] = white[2] = white[3] = 255;
            uint8_t* red = &font.rgba[((size_t)y * font.width + 16 + x) * 4];
            red[0] = red[3] = 255;
        }
    for (int c = 32; c < 127; ++c)
    {
        KitFontGlyph glyph;
        glyph.code = c;
        glyph.xOffset = 1;
        glyph.yOffset = 1;
        glyph.height = 8;
        // The glyph's x and y stay 0, which is the corner of the white block; narrower glyphs
        // simply use its left part.
        glyph.width = c == 'W' ? 8 : c == 'i' ? 2 : 4;
        glyph.advance = glyph.width + 2;
        if (c == ' ')
        {
            // Replaces the size and advance worked out above, so the space draws nothing but still
            // moves the pen.
            glyph.width = glyph.height = 0;
            glyph.advance = 4;
        }
        if (c == 'V')
            glyph.kerning.emplace_back('A', -2);
        font.glyphs.push_back(glyph);
    }
    KitFontSymbol smile;
    smile.sequence = ":)";
    smile.x = 16;
    smile.width = smile.height = 8;
    font.symbols.push_back(smile);
    return font;
}

// Each glyph becomes one call of the generated helper G. The block font's "V" comes out as {
// BMGlyph k = G(d, 86, 0, 0, 4, 8, 1, 1, 6); k.StoreKerning(65, -2); }.
std::string KitFontRecordsSource(const KitFont& font, const std::string& className)
{
    std::string s = "// Written by the font tool: the glyph records of a kit font.\n";
    s += "public static class " + className + "\n{\n";
    s += "\tstatic BMGlyph G(UIBitmapFontData d, int code, int x, int y, int w, int h, int xo, int yo, int advance)\n\t{\n";
    s += "\t\tBMGlyph g = d.FindGlyph(code, true);\n";
    s += "\t\tg.x = x; g.y = y; g.width = w; g.height = h; g.xOffset = xo; g.yOffset = yo; g.advance = advance;\n";
    s += "\t\treturn g;\n\t}\n\n";
    s += "\tpublic static UIBitmapFontData Data()\n\t{\n\t\tUIBitmapFontData d = new UIBitmapFontData();\n";
    s += "\t\td.lineHeight = " + std::to_string(font.lineHeight) + ";\n";
    s += "\t\td.baseline = " + std::to_string(font.baseline) + ";\n";
    s += "\t\td.imageWidth = " + std::to_string(font.width) + ";\n";
    s += "\t\td.imageHeight = " + std::to_string(font.height) + ";\n";
    for (const KitFontGlyph& g : font.glyphs)
    {
        // A kerned glyph gets braces of its own, so that the local name k can be declared again
        // for the next one.
        const bool kerned = !g.kerning.empty();
        s += std::string("\t\t") + (kerned ? "{ BMGlyph k = " : "") + "G(d, " + std::to_string(g.code) + ", " + std::to_string(g.x) + ", " +
            std::to_string(g.y) + ", " + std::to_string(g.width) + ", " + std::to_string(g.height) + ", " + std::to_string(g.xOffset) +
            ", " + std::to_string(g.yOffset) + ", " + std::to_string(g.advance) + ");";
        for (const auto& pair : g.kerning)
            s += " k.StoreKerning(" + std::to_string(pair.first) + ", " + std::to_string(pair.second) + ");";
        s += kerned ? " }\n" : "\n";
    }
    for (const KitFontSymbol& symbol : font.symbols)
    {
        std::string sequence;
        for (char c : symbol.sequence)
        {
            // Quotes and backslashes are escaped because the sequence lands inside a C# string
            // literal.
            if (c == '"' || c == '\\')
                sequence += '\\';
            sequence += c;
        }
        s += "\t\t{ UIFontSymbol s = d.GetSymbol(\"" + sequence + "\", true); s.x = " + std::to_string(symbol.x) + "; s.y = " +
            std::to_string(symbol.y) + "; s.width = " + std::to_string(symbol.width) + "; s.height = " + std::to_string(symbol.height) +
            "; }\n";
    }
    s += "\t\treturn d;\n\t}\n}\n";
    return s;
}
