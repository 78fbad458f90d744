/*
 * Holds a whole movie as plain nested data, with no behaviour of its own. A Movie owns its
 * characters in order; the body of each is a sprite, a bitmap or a font, and a sprite owns frames
 * that own placements and actions. WriteMovie walks this tree from the top and takes the layout
 * from the version stored in it, so a field can be set here and still be absent from the bytes.
 */
#pragma once
// What a prepared movie holds, as the writer lays it out.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "tools/moviewriter/MovieBytes.h"

namespace moviewriter
{
// Declared ahead because the list type below names Value while Value in turn holds such a list;
// std::vector accepts an element type that is still incomplete here.
struct Value;
using ValueList = std::vector<Value>;
struct Value
{
    // int, float, text or a list of values
    std::variant<int32_t, float, std::string, ValueList> data;
};

struct Action
{
    std::string key;
    // A vector rather than a map, so parameters are written in the order they were added and a
    // repeated name is kept.
    std::vector<std::pair<std::string, Value>> parameters;
};

struct TextProperties
{
    int32_t alignment = 0;
    std::string initialText;
    std::string fontNote;
    int32_t entryKind = 0;
    int32_t lineBreaks = 0;
    int32_t reservedFlags = 0;
    std::array<float, 3> textColour{ 0, 0, 0 };
    int32_t characterLimit = 0;
    float letterSpacing = 0;
};

struct Placement
{
    uint32_t reservedWord = 0;
    int32_t kind = 1;
    int32_t characterId = 0;
    int32_t depth = 0;
    // The default is the identity: 1, 0, 0, 1 for the linear part and 0, 0 for the rest.
    std::array<float, 6> matrix{ 1, 0, 0, 1, 0, 0 };
    float offsetX = 0;
    float offsetY = 0;
    float alpha = 1;
    bool visible = true;
    std::string name;
    std::string secondName;
    // Reaches the bytes when kind is 3 and is ignored for other kinds.
    TextProperties text;
    std::array<int32_t, 3> reserved{ 0, 0, 0 };
    int32_t shaderMode = 0;
    std::array<float, 3> colour{ 255, 255, 255 };
};

struct Frame
{
    std::vector<Placement> placements;
    std::string name;
    std::vector<Action> actions;
};

struct Sprite
{
    bool isImport = false;
    bool hasGrid = false;
    // Written from version 7 on, and then just when hasGrid is set.
    std::array<float, 4> grid{ 0, 0, 0, 0 };
    std::vector<std::pair<std::string, int32_t>> labels;
    std::vector<Frame> frames;
};

struct Bitmap
{
    std::array<float, 4> sourceRect{ 0, 0, 0, 0 };
    std::array<float, 4> bounds{ 0, 0, 0, 0 };
    std::string textureName;
    float bitmapScale = 1;
    int32_t reservedA = 1;
    int32_t reservedB = -1;
    std::vector<uint8_t> imageData;
};

struct Glyph
{
    std::string character;
    int32_t bitmapId = 0;
    float offsetY = 0;
    float advance = 0;
    float height = 0;
    float bearing = 0;
    float bandOffset = 0;
    float offsetX = 0;
};

struct Font
{
    std::vector<Glyph> glyphs;
    float reservedSize = 0;
    float size = 0;
    float defaultLetterSpacing = 0;
    std::string faceName;
    std::string styleNote;
    std::string initialText;
    int32_t alignment = 0;
    int32_t referenceMode = 0;
    float glyphScale = 1;
    float spaceAdvance = 0;
    std::array<float, 3> colour{ 255, 255, 255 };
    std::array<int32_t, 3> reserved{ 0, 0, 0 };
    int32_t colouredGlyphs = 0;
    std::array<std::string, 4> notes;
};

enum CharacterKind : int32_t { kSprite = 0, kBitmap = 1, kFont = 2 };

struct Character
{
    // Written as it stands, while the layout that follows is picked from body, so the two must be
    // set together. The defaults agree: kSprite, and Sprite as the variant's first alternative.
    int32_t kind = kSprite;
    std::string name;
    int32_t id = 0;
    std::variant<Sprite, Bitmap, Font> body;
};

struct Movie
{
    std::string header = "prepared movie";
    int32_t version = 7;
    std::string preamble;
    std::vector<Character> characters;
    std::string trailer;
};

// The movie's bytes at its version: fields of later versions are left out, and
// version 8 is laid out as 7 (readers refuse it by its number).
std::vector<uint8_t> WriteMovie(const Movie& movie);
}
