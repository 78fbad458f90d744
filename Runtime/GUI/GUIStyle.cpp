/*
 * Measures and draws one GUI control from a style: a background, an image and text, plus cursor,
 * selection and composition underline. The drawing calls fix and round the rectangle, pick a state
 * for the interaction flags, and then draw the background before the content. Measuring, drawing
 * and cursor lookup share GetGenerator, so they must be given the same rectangle and content to
 * agree on line breaks. Clipping works through the process-wide GUI clip rectangle, which a method
 * narrows while it draws and then puts back. Materials, clip texture and fonts are cached in
 * file-level pointers and made on first need.
 */
#include "Runtime/GUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/TexEnv.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
PPtr<Font> s_DefaultGUIFont;
PPtr<Font> s_BuiltinFont;
PPtr<Material> s_ClipMaterial, s_BlitMaterial, s_ClipTextMaterial;
PPtr<Texture2D> s_ClipTexture;

// Halves go up for negative values too: 2.5 gives 3 and -1.5 gives -1.
float Round(float value)
{
    return std::floor(value + 0.5F);
}

ColorRGBAf HalveAlphaWhenDisabled(ColorRGBAf color)
{
    if (!GetGUIState().enabled)
        color.a *= 0.5F;
    return color;
}

bool Resolves(const PPtr<Texture2D>& texture)
{
    return texture.Dereference() != nullptr;
}

// Returns the cached material while it still resolves, else builds one. Without the shader it
// returns null and caches nothing, so the next call tries again.
Material* MaterialOf(PPtr<Material>& cache, const char* shaderName)
{
    if (Material* material = cache)
        return material;
    Shader* shader = GetBuiltinShader(shaderName);
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*shader, 13);
    cache = PPtr<Material>(material);
    // The clip texture is set up along with the material, before a caller can draw with it.
    GUI::InitializeClipTexture();
    return material;
}

Vector2f ImageSize(const GUIContent& content)
{
    return content.image ? Vector2f((float)content.image->GetDataWidth(), (float)content.image->GetDataHeight()) : Vector2f(0, 0);
}

// Leaves a transparent frame one texel wide: in a row of 16, texels 0 and 15 are 0 and the 14
// between are 255. MakeGUIClipTextureMatrix counts on exactly this frame, so size and frame must
// change together with its constants.
void ClipBorderFill(uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? 0 : 255;
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not overlap give a size of 0, never a negative one.
    return Rectf(x, y, std::max(right - x, 0.0F), std::max(bottom - y, 0.0F));
}

// Stretches the white texture over the rectangle and tints it. It goes through the clip material,
// as the backgrounds do.
void DrawRect(const Rectf& rect, const ColorRGBAf& color)
{
    if (Texture2D* white = GetWhiteTexture())
        DrawGUITexture(rect, white, 0, 0, 0, 0, ConvertColorToBytes(color), GUI::GetClipMaterial());
}
} // namespace

void GUI::InitializeClipTexture()
{
    if (s_ClipTexture.Dereference())
        return;
    Texture2D* texture = CreateBuiltinTexture(16, 16, kTexFormatAlpha8, &ClipBorderFill, false);
    if (texture == nullptr)
        return;
    // Nearest filtering yields either 0 or 255 and no blend of the two, so the clip edge is sharp.
    texture->SetFilterMode(kTexFilterNearest);
    s_ClipTexture = PPtr<Texture2D>(texture);
    if (Tintscape::PropertySheet* global = Tintscape::GetGlobalProperties())
    {
        static const int clipTexture = GetPropertyNameID("_GUIClipTexture");
        static const int clipMatrix = GetPropertyNameID("_GUIClipTextureMatrix");
        // Set as a global property, so the materials do not have to be given the clip texture one
        // by one.
        global->SetTexture(clipTexture, texture);
        if (Tintscape::TexEnv* env = global->FindTexEnvObject(clipTexture))
        {
            env->matrixProperty = clipMatrix;
            env->SetTexGen(3);
        }
    }
}

Material* GUI::GetClipMaterial()
{
    return MaterialOf(s_ClipMaterial, "Internal-GUITextureClip.shader");
}

Material* GUI::GetBlitMaterial()
{
    return MaterialOf(s_BlitMaterial, "Internal-GUITextureBlit.shader");
}

Material* GUI::GetClipTextMaterial()
{
    return MaterialOf(s_ClipTextMaterial, "Internal-GUITextureClipText.shader");
}

void GUI::DrawTextureClipped(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
    const ColorRGBAf& color)
{
    DrawGUITexture(rect, texture, left, right, top, bottom, ConvertColorToBytes(color), GetClipMaterial());
}

// Tries the style's own font, then the default set by SetDefaultFont, then the cached built-in
// one, and loads that last. The result is null when the load fails, so callers have to check it.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = m_Font)
        return font;
    if (Font* font = s_DefaultGUIFont)
        return font;
    if (Font* font = s_BuiltinFont)
        return font;
    Font* builtin = GetBuiltinFont("Arial.ttf");
    s_BuiltinFont = PPtr<Font>(builtin);
    if (builtin == nullptr)
        LogString("Couldn't load default font or font material!");
    return builtin;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // Null does not clear the default but makes the built-in font the default.
    s_DefaultGUIFont = PPtr<Font>(font ? font : GetBuiltinFont("Arial.ttf"));
}

// Later checks win over earlier ones: hover, then focus, then active. A state counts just when its
// background resolves, so one that sets nothing but a text colour is passed over. The plain normal
// state is the last resort and needs no background.
const GUIStyleState& GUIStyle::GetStyleState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const GUIStyleState& normal = on && Resolves(m_OnNormal.background) ? m_OnNormal : m_Normal;
    // A disabled GUI ignores hover, focus and press but still tells on from off.
    if (!GetGUIState().enabled)
        return normal;
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const GUIStyleState* candidate = nullptr;
    if (isHover && Resolves(hover.background))
        candidate = &hover;
    if (hasKeyboardFocus)
    {
        if (Resolves(focused.background))
            candidate = &focused;
        else if (Resolves(hover.background))
            candidate = &hover;
    }
    // A press shows just while the mouse is over the control; dragging off it brings back the
    // focused or normal look.
    if (isActive && isHover && Resolves(active.background))
        candidate = &active;
    return candidate ? *candidate : normal;
}

void GUIStyle::ApplyFixedSize(Rectf& rect) const
{
    // A fixed size of 0 means that the axis is not fixed.
    if (m_FixedWidth != 0)
        rect.width = m_FixedWidth;
    if (m_FixedHeight != 0)
        rect.height = m_FixedHeight;
}

TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const GUIContent& content)
{
    Font* font = GetCurrentFont();
    if (font == nullptr)
        return nullptr;
    // Without word wrap the mesh does not depend on the rectangle, so callers that just measure
    // may pass an empty one.
    if (!m_WordWrap)
        return &TextMeshGenerator2::Get(content.text, font, m_Alignment, 0, 16, m_FontSize, m_FontStyle);
    // Null here, as for a missing font, means that there is no text to lay out; callers must check
    // for it.
    if (m_ImagePosition == 2)
        return nullptr;
    const Rectf area = m_Padding.Remove(rect);
    float wrap = area.width;
    const Vector2f image = ImageSize(content);
    if (m_ImagePosition == 0 && image.x > 0)
    {
        // An image beside the text takes its share of the line first. Without padding, a 200 x 50
        // rectangle and a 100 x 100 image give a scale of 0.5, so the image is 50 wide and the
        // text wraps at 150.
        const float scale = std::clamp(std::min(rect.width / image.x, area.height / image.y), 0.0F, 1.0F);
        wrap -= Round(scale * image.x);
    }
    const bool own = m_Font.Dereference() != nullptr;
    return &TextMeshGenerator2::Get(content.text, font, m_Alignment, wrap, 16, own ? m_FontSize : 0, own ? m_FontStyle : 0);
}

// Works in two passes over the image position: the first measures the text and shrinks the image
// to find the total size, the second places both parts inside it. Position 0 puts the image left
// of the text, 1 puts it above, 2 shows just the image and 3 just the text. Parts that are not
// shown keep their default rectangle.
GUIStyle::ContentLayout GUIStyle::LayoutContent(const Rectf& rect, const GUIContent& content)
{
    ContentLayout layout;
    const Rectf c = m_Padding.Remove(rect);
    float tw = 0, th = 0;
    if (m_ImagePosition != 2 && content.text.length > 0)
        if (TextMeshGenerator2* generator = GetGenerator(rect, content))
        {
            tw = generator->GetWidth();
            th = generator->GetHeight();
        }
    Vector2f image = m_ImagePosition != 3 ? ImageSize(content) : Vector2f(0, 0);
    float iw = image.x, ih = image.y, W = 0, H = 0;
    auto scaled = [&](float scale) {
        if (iw > 0)
        {
            iw = Round(scale * iw);
            ih = Round(scale * ih);
        }
    };
    switch (m_ImagePosition)
    {
    case 0:
        // The text keeps its size and the image gets what is left, without being enlarged. In an
        // area of 100 x 20 with text 60 wide, an 80 x 40 image gets min(40 / 80, 20 / 40) = 0.5
        // and becomes 40 x 20. Text wider than the area gives a negative ratio, which the clamp
        // turns into 0.
        if (iw > 0)
            scaled(std::clamp(std::min((c.width - tw) / iw, c.height / ih), 0.0F, 1.0F));
        W = iw + tw;
        H = std::max(ih, th);
        break;
    case 1:
        // Stacked, so here the text takes away height instead of width.
        if (iw > 0)
            scaled(std::clamp(std::min(c.width / iw, (c.height - th) / ih), 0.0F, 1.0F));
        W = std::max(iw, tw);
        H = ih + th;
        break;
    case 2:
        if (iw > 0)
            scaled(std::min(std::min(c.width / iw, c.height / ih), 1.0F));
        W = iw;
        H = ih;
        break;
    case 3:
        W = tw;
        H = th;
        break;
    default:
        break;
    }
    // Read as a 3 x 3 grid, the column from the remainder and the row from the quotient. Alignment
    // 5 gives 2 and 1, so hx is 1 and vy 0.5: right edge, middle height. Values outside 0 to 8
    // fall back to the top left.
    const int alignment = m_Alignment >= 0 && m_Alignment <= 8 ? m_Alignment : 0;
    const float hx = (alignment % 3) * 0.5F, vy = (alignment / 3) * 0.5F;
    // Content larger than the area makes the slack negative, so centred content sticks out on both
    // sides: 140 in an area of 100 starts 20 to the left of it.
    const float x = Round((c.width - W) * hx + c.x + m_ContentOffset.x);
    const float y = Round((c.height - H) * vy + c.y + m_ContentOffset.y);
    // Despite its name this is the size of image and text together; DrawContent compares it with
    // the padded area to decide on clipping.
    layout.imageSize = Vector2f(W, H);
    switch (m_ImagePosition)
    {
    case 0:
        if (iw > 0)
            layout.image = Rectf(x, y + (H - ih) * 0.5F, iw, ih);
        // Text beside an image starts one pixel after it; without an image it starts at the
        // content's left edge.
        if (tw > 0)
            layout.text = Rectf(iw > 0 ? x + iw + 1 : x, y + (H - th) * 0.5F, tw, th);
        break;
    case 1:
        if (iw > 0)
            layout.image = Rectf(Round(x + (W - iw) * 0.5F), y, iw, ih);
        if (tw > 0)
            layout.text = Rectf(Round(x + (W - tw) * 0.5F), y + ih, tw, th);
        break;
    case 2:
        if (iw > 0)
            layout.image = Rectf(Round(x + (W - iw) * 0.5F), y, iw, ih);
        break;
    case 3:
        if (tw > 0)
            layout.text = Rectf(x, y, tw, th);
        break;
    default:
        break;
    }
    return layout;
}

void GUIStyle::DrawBackground(const Rectf& rect, const GUIStyleState& state)
{
    Texture2D* background = state.background;
    if (background == nullptr)
        return;
    const GUIState& gui = GetGUIState();
    // The overflow is added to the drawn rectangle alone, so it does not move or resize the
    // content.
    GUI::DrawTextureClipped(m_Overflow.Add(rect), background, m_Border.left, m_Border.right, m_Border.top,
        m_Border.bottom, HalveAlphaWhenDisabled(gui.color * gui.backgroundColor));
}

void GUIStyle::DrawContent(const Rectf& rect, const GUIContent& content, const GUIStyleState& state)
{
    const ContentLayout layout = LayoutContent(rect, content);
    const GUIState& gui = GetGUIState();
    const ColorRGBAf textColor = HalveAlphaWhenDisabled(state.textColor * gui.color * gui.contentColor);
    // The state's text colour tints the text but not the image.
    const ColorRGBAf imageColor = HalveAlphaWhenDisabled(gui.color * gui.contentColor);
    const Rectf c = m_Padding.Remove(rect);
    const Rectf saved = GetGUIClipRect();
    // The clip is narrowed just when the content is larger than the padded area. Content that fits
    // is drawn under the clip already in force.
    const bool clip = m_Clipping != 0 && (layout.imageSize.x > c.width || layout.imageSize.y > c.height);
    // Intersected with the clip in force, so a style can narrow the caller's clip but not widen
    // it.
    if (clip)
        SetGUIClipRect(Intersect(Rectf(c.x + m_ContentOffset.x + m_ClipOffset.x, c.y + m_ContentOffset.y + m_ClipOffset.y,
                                     c.width, c.height),
            saved));
    // A width of 0 is how LayoutContent marks a part that is not drawn. The generator is asked for
    // with the same rectangle and content as there, so the line breaks match the measured size.
    if (layout.text.width != 0)
        if (TextMeshGenerator2* generator = GetGenerator(rect, content))
            DrawText(layout.text, *generator, textColor);
    if (layout.image.width != 0)
        GUI::DrawTextureClipped(layout.image, content.image, 0, 0, 0, 0, imageColor);
    // The clip rectangle is shared by the whole GUI, so later controls would be cut to this one if
    // it were not put back.
    if (clip)
        SetGUIClipRect(saved);
}

// Draws a text mesh with the clip text material, placing it through the view matrix. Colour and
// texture are written into the shared material's property sheet on each call, so nothing may rely
// on values left there by an earlier one.
void GUIStyle::DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color)
{
    Material* material = GUI::GetClipTextMaterial();
    Font* font = generator.GetFont();
    GfxDevice* device = GetGfxDevicePtr();
    if (material == nullptr || font == nullptr || device == nullptr)
        return;
    static const int colorID = GetPropertyNameID("_Color");
    static const int mainTexID = GetPropertyNameID("_MainTex");
    // The sheet does not exist until it is built, and the line after this dereferences it.
    if (material->GetPropertiesIfBuilt() == nullptr)
        material->BuildProperties();
    Tintscape::PropertySheet& sheet = *material->GetPropertiesIfBuilt();
    sheet.SetVector(colorID, Vector4f(color.r, color.g, color.b, color.a));
    Texture* texture = font->GetTexture();
    // A font without a texture of its own falls back to the main texture of its material.
    if (texture == nullptr)
        if (Material* fontMaterial = font->GetMaterial())
            texture = fontMaterial->GetTexture(mainTexID);
    sheet.SetTexture(mainTexID, texture);

    // The values are copied out because the device's view matrix is replaced below and must be put
    // back for whatever is drawn next.
    Matrix4x4f savedView, savedWorld;
    std::copy(device->GetViewMatrix(), device->GetViewMatrix() + 16, savedView.GetPtr());
    std::copy(device->GetWorldMatrix(), device->GetWorldMatrix() + 16, savedWorld.GetPtr());
    const Vector2f offset = generator.GetRawTextOffset(rect);
    const float g = font->GetGridPixelScale();
    Matrix4x4f view, scale;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0));
    scale.SetScale(Vector3f(1 / g, 1 / g, 1));
    // Scales first and moves second, so the offset is not scaled. With a grid scale of 2 and an
    // offset of 100, a vertex at 30 lands at 30 / 2 + 100 = 115.
    view *= scale;
    device->SetViewMatrix(view.GetPtr());
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            generator.Render(*channels);
    device->SetViewMatrix(savedView.GetPtr());
    device->SetWorldMatrix(savedWorld.GetPtr());
}

void GUIStyle::Draw(const Rectf& inRect, const GUIContent& content, bool isHover, bool isActive, bool on,
    bool hasKeyboardFocus)
{
    Rectf rect = inRect;
    ApplyFixedSize(rect);
    const float left = Round(rect.x), top = Round(rect.y);
    // Rounds the edges and takes the size from them, so neighbours that share an edge meet without
    // a gap. For x 0.4 and width 10.3 the edges 0.4 and 10.7 become 0 and 11, so the width is 11.
    rect = Rectf(left, top, Round(rect.x + rect.width) - left, Round(rect.y + rect.height) - top);
    const GUIStyleState& state = GetStyleState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    DrawContent(rect, content, state);
}

void GUIStyle::DrawWithTextSelection(const Rectf& inRect, const GUIContent& content, bool isHover, bool isActive,
    bool on, bool hasKeyboardFocus, bool drawAsComposition, int first, int last, const ColorRGBAf& cursorColor,
    const ColorRGBAf& selectionColor)
{
    Rectf rect = inRect;
    ApplyFixedSize(rect);
    // The size is rounded on its own here: x 0.4 and width 10.3 give 0 and 10.
    rect = Rectf(Round(rect.x), Round(rect.y), Round(rect.width), Round(rect.height));
    const GUIStyleState& state = GetStyleState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    // Selection and cursor are drawn between background and content, so the text stays readable on
    // top of them.
    if (hasKeyboardFocus)
    {
        if (drawAsComposition)
        {
            DrawCompositionUnderline(rect, content, first, last, state);
            // Passing last twice makes the range empty, which DrawTextSelection draws as a plain
            // cursor at the end of the composition.
            DrawTextSelection(rect, content, last, last, cursorColor, selectionColor);
        }
        else
            DrawTextSelection(rect, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(rect, content, state);
}

// Returns the area the selection may fill and, for a clipping style, makes it the GUI clip
// rectangle. The caller owns the way back: when clipped comes out true it must set savedClip
// again, as both callers do at their end.
Rectf GUIStyle::ClippedContentArea(const Rectf& rect, Rectf& savedClip, bool& clipped)
{
    Rectf c = m_Padding.Remove(rect);
    savedClip = GetGUIClipRect();
    clipped = m_Clipping != 0;
    if (clipped)
    {
        c = Intersect(c, savedClip);
        c.x += m_ContentOffset.x + m_ClipOffset.x;
        c.y += m_ContentOffset.y + m_ClipOffset.y;
        SetGUIClipRect(c);
    }
    return c;
}

void GUIStyle::DrawTextSelection(const Rectf& rect, const GUIContent& content, int first, int last,
    const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    if (!GetGUIState().enabled)
        return;
    const float L = GetLineHeight();
    Rectf saved;
    bool clipped = false;
    const Rectf c = ClippedContentArea(rect, saved, clipped);
    const ColorRGBAf& guiColor = GetGUIState().color;
    auto position = [&](int index) {
        Vector2f p = GetCursorPixelPosition(rect, content, index);
        // GetCursorPixelPosition adds the clip offset, which is taken out again here.
        return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
    };
    if (first == last)
    {
        Vector2f p = position(first);
        // A cursor behind the last character can fall on the right edge, where it would not be
        // seen. In a rectangle from 10 to 110 a cursor at 110 moves to 109 and fills the last
        // pixel.
        if (first == content.text.length && p.x >= rect.x + rect.width)
            p.x -= 1;
        DrawRect(Rectf(p.x, p.y, 1, L), cursorColor * guiColor);
    }
    else
    {
        const ColorRGBAf color = selectionColor * guiColor;
        // The anchor may lie behind the cursor, so the two indices are put in order first.
        const Vector2f p1 = position(std::min(first, last)), p2 = position(std::max(first, last));
        if (p1.y == p2.y)
            DrawRect(Rectf(p1.x, p1.y, p2.x - p1.x + 1, L), color);
        else
        {
            // Over several lines the selection takes three parts: from the start to the right
            // edge, the full lines between, and from the left edge to the end. With a line height
            // of 16, p1.y 0 and p2.y 48, the middle part starts at 16 and is 32 high, which is two
            // lines. For neighbouring lines its height is 0.
            DrawRect(Rectf(p1.x, p1.y, c.x + c.width - p1.x, L), color);
            DrawRect(Rectf(c.x, p1.y + L, c.width, p2.y - p1.y - L), color);
            // When the selection ends at the very start of a line, the extra pixel of width would
            // leave a thin bar there.
            if (p2.x != c.x)
                DrawRect(Rectf(c.x, p2.y, p2.x - c.x + 1, L), color);
        }
    }
    if (clipped)
        SetGUIClipRect(saved);
}

void GUIStyle::DrawCompositionUnderline(const Rectf& rect, const GUIContent& content, int first, int last,
    const GUIStyleState& state)
{
    if (!GetGUIState().enabled)
        return;
    const float L = GetLineHeight();
    Rectf saved;
    bool clipped = false;
    const Rectf c = ClippedContentArea(rect, saved, clipped);
    const GUIState& gui = GetGUIState();
    const ColorRGBAf color = state.textColor * gui.color * gui.contentColor;
    // The line is 3% of the line height but at least one pixel, and its lower edge sits at 95%. A
    // height of 100 gives a thickness of 3 and a top at 92; a height of 20 gives 1 and 18.
    const float thickness = std::max(L * 0.03F, 1.0F);
    const float below = L * 0.95F - thickness;
    Vector2f p = GetCursorPixelPosition(rect, content, std::min(first, last));
    const Vector2f p2 = GetCursorPixelPosition(rect, content, std::max(first, last));
    // Underlines up to the right edge until the line of the end index is reached. The tolerance
    // keeps a tiny rounding difference in y from counting as another line.
    while ((double)p.y < (double)p2.y - 0.01)
    {
        DrawRect(Rectf(p.x, p.y + below, c.x + c.width + 1 - p.x, thickness), color);
        p.y += std::ceil(L);
        p.x = c.x;
    }
    DrawRect(Rectf(p.x, p.y + below, p2.x + 1 - p.x, thickness), color);
    if (clipped)
        SetGUIClipRect(saved);
}

void GUIStyle::DrawCursor(const Rectf& rect, const GUIContent& content, int index, const ColorRGBAf& cursorColor)
{
    if (!GetGUIState().enabled)
        return;
    const Vector2f p = GetCursorPixelPosition(rect, content, index);
    // Takes the clip offset out again, as DrawTextSelection does, but leaves the clip rectangle as
    // it is.
    DrawRect(Rectf(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y, 1, GetLineHeight()), cursorColor * GetGUIState().color);
}

float GUIStyle::GetLineHeight()
{
    Font* font = GetCurrentFont();
    // Without a font the height is 0, so a cursor drawn with it has no extent.
    return font ? font->GetLineSpacing(m_FontSize) : 0.0F;
}

Vector2f GUIStyle::CalcSize(const GUIContent& content)
{
    // With both sides fixed the content cannot change the result, so no text is measured.
    if (m_FixedWidth != 0 && m_FixedHeight != 0)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    float tw = 0, th = 0;
    if (content.text.length > 0 && m_ImagePosition != 2)
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(), content))
        {
            tw = generator->GetWidth();
            th = generator->GetHeight();
        }
    const Vector2f image = m_ImagePosition != 3 ? ImageSize(content) : Vector2f(0, 0);
    Vector2f size(0, 0);
    switch (m_ImagePosition)
    {
    case 0: size = Vector2f(image.x + tw, std::max(th, image.y)); break;
    case 1: size = Vector2f(std::max(tw, image.x), th + image.y); break;
    case 2: size = image; break;
    case 3: size = Vector2f(tw, th); break;
    default: break;
    }
    // An empty control still gets the height of one line and does not collapse to its padding;
    // image-only styles are the exception.
    if (content.text.length == 0 && content.image == nullptr && m_ImagePosition != 2)
        size.y = GetLineHeight();
    // A fixed size already includes the padding. Content 50 wide with padding 4 + 4 gives 58,
    // while a fixed width of 80 stays 80.
    size.x = m_FixedWidth != 0 ? m_FixedWidth : size.x + (float)(m_Padding.left + m_Padding.right);
    size.y = m_FixedHeight != 0 ? m_FixedHeight : size.y + (float)(m_Padding.top + m_Padding.bottom);
    return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width)
{
    if (m_FixedHeight != 0)
        return m_FixedHeight;
    // The height of 1000 matters just to the image scale in GetGenerator: it is large enough that
    // common images are not shrunk for lack of height before the wrap width is worked out.
    TextMeshGenerator2* generator = GetGenerator(Rectf(0, 0, width, 1000), content);
    const float th = generator ? generator->GetHeight() : 0;
    // Counted at full size, without the shrinking that LayoutContent applies.
    const float ih = ImageSize(content).y;
    float height = 0;
    switch (m_ImagePosition)
    {
    case 0: height = std::max(th, ih); break;
    case 1: height = th + ih; break;
    case 2: height = ih; break;
    case 3: height = th; break;
    default: break;
    }
    return height + (float)(m_Padding.top + m_Padding.bottom);
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth)
{
    if (m_FixedWidth != 0)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    float tw = 0;
    if (Font* font = GetCurrentFont())
    {
        const bool own = m_Font.Dereference() != nullptr;
        // Measured with a wrap width of 0, that is unwrapped, which gives the widest the text can
        // need.
        tw = TextMeshGenerator2::Get(content.text, font, m_Alignment, 0, 16, own ? m_FontSize : 0, own ? m_FontStyle : 0).GetWidth();
    }
    maxWidth = tw;
    // Wrapping text may be squeezed down to 32 but is not asked to be wider than it is: 200 gives
    // 32 and 200, 20 gives 20 and 20.
    minWidth = m_WordWrap ? std::min(tw, 32.0F) : tw;
    const float iw = ImageSize(content).x;
    if (content.image)
    {
        // An image above the text sets a lower bound, an image alone replaces the text width, and
        // an image beside the text adds to it. For text-only styles the image is ignored.
        if (m_ImagePosition == 1)
        {
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
        }
        else if (m_ImagePosition == 2)
            minWidth = maxWidth = iw;
        else if (m_ImagePosition == 0)
        {
            minWidth += iw;
            maxWidth += iw;
        }
    }
    // Wrapping text 200 wide beside an image of 16 with padding 4 + 4 ends at 32 + 16 + 8 = 56 and
    // 200 + 16 + 8 = 224.
    minWidth += (float)(m_Padding.left + m_Padding.right);
    maxWidth += (float)(m_Padding.left + m_Padding.right);
}

// The result includes both the content and the clip offset; the cursor and selection drawing take
// the clip offset out again. Without a generator it is (0, 0), not the corner of the rectangle.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int index)
{
    TextMeshGenerator2* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return Vector2f(0, 0);
    const Vector2f p = generator->GetCursorPosition(m_Padding.Remove(rect), index);
    return Vector2f(p.x + m_ContentOffset.x + m_ClipOffset.x, p.y + m_ContentOffset.y + m_ClipOffset.y);
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point)
{
    TextMeshGenerator2* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return 0;
    // The reverse of GetCursorPixelPosition: the same two offsets are subtracted from the point
    // before the lookup, so a position from there leads back to its place in the text. A change to
    // the offsets in one must be made in the other.
    return generator->GetCursorIndexAtPosition(m_Padding.Remove(rect),
        Vector2f(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y));
}
