#pragma once
// How a control of the immediate-mode GUI is drawn and measured: eight visual
// states, four rectangle offsets, font settings, alignment, image placement
// and fixed sizes. Backgrounds and images are drawn nine-sliced through the
// clip material, texts through the text-mesh cache and the clip-text material.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Rect.h"
#include "Runtime/Numerics/Vector2.h"

class Font;
class Material;
class Texture;
class Texture2D;
class TextMeshGenerator2;

struct GUIStyleState
{
    PPtr<Texture2D> background;
    ColorRGBAf textColor = ColorRGBAf(0, 0, 0, 1);
};

struct RectOffset
{
    int left = 0, right = 0, top = 0, bottom = 0;
    Rectf Remove(const Rectf& r) const { return Rectf(r.x + left, r.y + top, r.width - left - right, r.height - top - bottom); }
    Rectf Add(const Rectf& r) const { return Rectf(r.x - left, r.y - top, r.width + left + right, r.height + top + bottom); }
};

// A content: a text and an optional image.
struct GUIContent
{
    UTF16String text;
    Texture* image = nullptr;
};

class GUIStyle
{
public:
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<Font> m_Font;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    int m_Clipping = 0;
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    Vector2f m_ClipOffset = Vector2f(0, 0);
    float m_FixedWidth = 0, m_FixedHeight = 0;
    int m_FontSize = 0, m_FontStyle = 0;

    const GUIStyleState& GetStyleState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    void Draw(const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void DrawWithTextSelection(const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
        bool hasKeyboardFocus, bool drawAsComposition, int first, int last, const ColorRGBAf& cursorColor,
        const ColorRGBAf& selectionColor);
    void DrawCursor(const Rectf& rect, const GUIContent& content, int index, const ColorRGBAf& cursorColor);

    Vector2f CalcSize(const GUIContent& content);
    float CalcHeight(const GUIContent& content, float width);
    void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth);
    float GetLineHeight();
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index);
    int GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point);

    Font* GetCurrentFont() const;
    static void SetDefaultFont(Font* font);
    // The generator for the text in the rectangle, or null (no font, or image only with word wrap).
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const GUIContent& content);

    // The rectangles of the image and the text of a drawn content (zero when not placed).
    struct ContentLayout
    {
        Rectf image, text;
        Vector2f imageSize;
    };
    ContentLayout LayoutContent(const Rectf& rect, const GUIContent& content);

private:
    void ApplyFixedSize(Rectf& rect) const;
    void DrawBackground(const Rectf& rect, const GUIStyleState& state);
    void DrawContent(const Rectf& rect, const GUIContent& content, const GUIStyleState& state);
    void DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color);
    void DrawTextSelection(const Rectf& rect, const GUIContent& content, int first, int last,
        const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
    void DrawCompositionUnderline(const Rectf& rect, const GUIContent& content, int first, int last,
        const GUIStyleState& state);
    Rectf ClippedContentArea(const Rectf& rect, Rectf& savedClip, bool& clipped);
};

namespace GUI
{
void InitializeClipTexture();
Material* GetClipMaterial();
Material* GetBlitMaterial();
Material* GetClipTextMaterial();
void DrawTextureClipped(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom, const ColorRGBAf& color);
}
