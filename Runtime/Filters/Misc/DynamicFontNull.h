#pragma once
// The glyph back end of dynamic fonts. This platform's renders nothing: a
// dynamic font loads, says so once per wake, and has no characters.

#include <cstdint>

#include "Runtime/Numerics/Rect.h"

class Font;

void DynamicFontInitFontData(Font& font);
void DynamicFontFreeFontData(Font& font);
void DynamicFontSetupFont(Font& font);
bool DynamicFontHasGlyph(Font& font, int character);
// The glyph's coverage bitmap (null when there is none); the outputs stay untouched without one.
uint8_t* DynamicFontRenderGlyph(Font& font, int character, int size, unsigned style, int& width, int& height,
    int& pitch, Rectf& vert, float& advance);

// A back end that renders, for tests of the atlas; null restores the platform's own.
struct DynamicFontBackEnd
{
    virtual ~DynamicFontBackEnd() {}
    virtual bool HasGlyph(Font& font, int character) = 0;
    virtual uint8_t* RenderGlyph(Font& font, int character, int size, unsigned style, int& width, int& height,
        int& pitch, Rectf& vert, float& advance) = 0;
};
void SetDynamicFontBackEndForTests(DynamicFontBackEnd* backEnd);
