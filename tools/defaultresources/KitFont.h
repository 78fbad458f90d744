#pragma once
// Fonts for the widget kit's bitmap-font component: a glyph image and the records that say
// where each glyph lies in it and how it sits on a line, in pixels with y down from the top of
// the image. Rendered from a face with FreeType (with the face's kerning pairs), or the tiny
// block font whose glyphs are solid rectangles, so that printed pixels can be worked out by hand.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KitFontGlyph
{
    int code = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xOffset = 0, yOffset = 0, advance = 0;
    // (previous character, amount) pairs.
    std::vector<std::pair<int, int>> kerning;
};

struct KitFontSymbol
{
    std::string sequence;
    int x = 0, y = 0, width = 0, height = 0;
};

struct KitFont
{
    int lineHeight = 0;
    int baseline = 0;
    int width = 0;
    int height = 0;
    // RGBA, rows from the top of the image down.
    std::vector<uint8_t> rgba;
    std::vector<KitFontGlyph> glyphs;
    std::vector<KitFontSymbol> symbols;
};

// The printable ASCII characters of a face at a pixel height, white with the face's coverage in
// alpha, and one symbol: "(c)" drawn as the copyright sign. False with a message when the face
// cannot be read or the glyphs do not fit the image.
bool RenderKitFont(const std::string& facePath, int pixelHeight, KitFont& font, std::string& error);

// The digits 0-9 alone in an image that fits them, for numbers drawn large.
bool RenderKitDigits(const std::string& facePath, int pixelHeight, KitFont& font, std::string& error);

// The face the built-in font is made from.
const char* DefaultKitFontFace();

// Line height 10 in a 32 x 16 image. Every printable ASCII character but the space is a solid
// white rectangle: 4 wide and 8 high, offset (1, 1) from the pen, advance 6; "W" is 8 wide
// (advance 10) and "i" 2 wide (advance 4); the space advances 4. "V" after "A" is kerned by -2.
// The symbol ":)" is a solid red 8 x 8 square.
KitFont BlockKitFont();

// C# source of a static class whose Data() returns the font's records as the kit's glyph data
// (the font's image is written beside it), for scripts that build their screens in code.
std::string KitFontRecordsSource(const KitFont& font, const std::string& className);
