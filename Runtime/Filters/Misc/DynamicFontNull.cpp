/*
 * Passes the font code's glyph requests to a back end set from outside, and reports no glyphs
 * while none is set. Just the pointer is kept, so the back end must outlive its use here.
 */
#include "Runtime/Filters/Misc/DynamicFontNull.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
DynamicFontBackEnd* s_BackEnd = nullptr;
}

void SetDynamicFontBackEndForTests(DynamicFontBackEnd* backEnd)
{
    s_BackEnd = backEnd;
}

void DynamicFontInitFontData(Font& font) {}
void DynamicFontFreeFontData(Font& font) {}

void DynamicFontSetupFont(Font& font)
{
    if (s_BackEnd == nullptr)
        ErrorString("Dynamic Font Rendering is not supported on this platform!");
}

bool DynamicFontHasGlyph(Font& font, int character)
{
    return s_BackEnd != nullptr && s_BackEnd->HasGlyph(font, character);
}

uint8_t* DynamicFontRenderGlyph(Font& font, int character, int size, unsigned style, int& width, int& height,
    int& pitch, Rectf& vert, float& advance)
{
    // The outputs keep the caller's values, which is why AddCharacterToTexture initializes them.
    if (s_BackEnd == nullptr)
        return nullptr;
    return s_BackEnd->RenderGlyph(font, character, size, style, width, height, pitch, vert, advance);
}
