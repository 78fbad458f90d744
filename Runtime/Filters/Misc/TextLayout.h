#pragma once
// Lays a UTF-16 text out in a font into textured quads: four vertices and six
// indices per visible character, anchored at one of nine points of the block,
// each line aligned within the widest, with tab stops, line breaks, pair
// kerning and optional snapping to whole units.

#include <cstdint>
#include <string>

#include "Runtime/Numerics/AABB.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Font;

// One vertex of a laid-out text: position, then the first texture coordinate.
struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 20, "text vertices are 20 bytes");

struct TextLayoutSettings
{
    float z;
    int16_t alignment;
    int16_t anchor;
    float characterSize;
    float lineSpacing;
    float tabWidth;
    bool pixelCorrect;
    int fontSize;
    int fontStyle;
    dynamic_array<uint16_t> text;
    Font* font;

    void Init();
    void SetText(const std::string& utf8);
    // Null stores the built-in default font.
    void SetFont(Font* newFont);
    Font* GetFont() const;
    float GetLineHeight() const;
    float NextTabStop(float x) const;
    void CacheCharacters();
};

// The built-in "Arial.ttf", looked up on first need and kept once found.
Font* GetDefaultFont();

// The width of the line starting at start (trailing blanks and kerning not counted) and the index after it.
float MeasureTextLine(const TextLayoutSettings& settings, size_t start, size_t& next);
AABB GetTextBounds(TextLayoutSettings& settings);
// The buffers hold 4 vertices and 6 indices per code unit.
void LayoutTextMesh(const TextLayoutSettings& settings, TextVertex* vertices, uint16_t* indices, int& vertexCount,
    int& indexCount, AABB& bounds);
