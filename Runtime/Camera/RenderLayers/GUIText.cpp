/*
 * Lays out a string as textured quads and draws it, or reports the rectangle it covers. Render and
 * GetScreenRect share the same preparation: GetFontAndMaterial chooses the font and
 * FillTextLayoutSettings turns the fields into layout settings. Both then place the text in one of
 * two ways, in whole pixels when m_PixelCorrect is set and otherwise scaled by the transform in
 * viewport units. The placement formulas appear in both methods and have to stay in step, or the
 * reported rectangle drifts from the drawn text.
 */
#include "Runtime/Camera/RenderLayers/GUIText.h"

#include <cmath>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const uint32_t kTextChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
// Shared by all texts and filled when one first needs a fallback. If the font stops resolving, it
// is fetched again.
PPtr<Font> s_DefaultFont;

// These reports carry a fixed source and line that log readers match, whatever the layout of
// this file.
enum GUITextReportLine
{
    kOverridesReportLine = 44,
    kNoDefaultFontReportLine = 314,
    kNoDefaultFontMaterialReportLine = 319,
};

void ReportGUIText(const char* message, int mode, GUITextReportLine line, int instanceID = 0)
{
    WriteLogEntry(message, 0, "Runtime/Camera/RenderLayers/GUIText", line, mode, instanceID, 0);
}

// The scale applies to the point first and the translation afterwards, so the translation is not
// scaled: a point v ends at scale * v + translation.
Matrix4x4f TranslateScale(const Vector3f& translation, const Vector3f& scale)
{
    Matrix4x4f translate, scaleMatrix;
    translate.SetTranslate(translation);
    scaleMatrix.SetScale(scale);
    translate *= scaleMatrix;
    return translate;
}
} // namespace

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}

void GUIText::Reset()
{
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_LineSpacing = 1.0F;
    m_TabSize = 4.0F;
    m_PixelCorrect = true;
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 2048);
    // The string can end at any byte, so the stream is padded before the fields that follow. Names
    // and order here define the saved format.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", 2048);
    transfer.Transfer(m_Alignment, "m_Alignment", 2048);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.TransferWithTypeString(m_FontSize, "m_FontSize", "int");
    transfer.TransferWithTypeString(m_FontStyle, "m_FontStyle", "int");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

Font* GUIText::GetFont()
{
    Font* font = m_Font;
    return font ? font : GetFontAndMaterial().first;
}

// The text's own material wins, then its font's. If either half is still missing, the default font
// supplies only that half: a font without a material keeps its glyphs and borrows the default
// material. When the default font can't be loaded, both results are null even if one half was set.
std::pair<Font*, Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font;
    Material* material = m_Material;
    if (material == nullptr && font != nullptr)
        material = font->GetMaterial();
    if (font && material)
        return {font, material};
    if (s_DefaultFont.Dereference() == nullptr)
    {
        Font* builtin = GetBuiltinFont("Arial.ttf");
        if (builtin == nullptr)
        {
            ReportGUIText("Couldn't load default font!", kLog, kNoDefaultFontReportLine);
            return {nullptr, nullptr};
        }
        s_DefaultFont = PPtr<Font>(builtin);
        if (builtin->GetMaterial().Dereference() == nullptr)
        {
            ReportGUIText("Couldn't load default font material!", kLog, kNoDefaultFontMaterialReportLine);
            return {nullptr, nullptr};
        }
    }
    Font* defaultFont = s_DefaultFont;
    if (font == nullptr)
        font = defaultFont;
    if (material == nullptr)
        material = defaultFont->GetMaterial();
    return {font, material};
}

void GUIText::FillTextLayoutSettings(TextLayoutSettings& settings, Font& font)
{
    // The overrides are cleared in the component itself, not just in the settings, so the error is
    // reported once rather than at each draw.
    if ((m_FontSize != 0 || m_FontStyle != 0) && !font.IsDynamic())
    {
        ReportGUIText("Font size and style overrides are only supported for dynamic fonts.", kError, kOverridesReportLine,
                      GetInstanceID());
        m_FontSize = 0;
        m_FontStyle = 0;
    }
    settings.Init();
    settings.SetFont(&font);
    settings.SetText(m_Text);
    settings.z = 0;
    settings.alignment = m_Alignment;
    settings.anchor = m_Anchor;
    // Only text that is neither pixel-correct nor in a grid font is laid out at a tenth of the
    // size.
    settings.characterSize = (!m_PixelCorrect && !font.IsGridFont()) ? 0.1F : 1.0F;
    settings.lineSpacing = m_LineSpacing;
    settings.tabWidth = m_TabSize * font.GetTabUnitWidth();
    settings.pixelCorrect = m_PixelCorrect;
    settings.fontSize = m_FontSize;
    settings.fontStyle = m_FontStyle;
}

void GUIText::Render(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    std::pair<Font*, Material*> pair = GetFontAndMaterial();
    if (pair.first == nullptr || pair.second == nullptr)
        return;
    Font& font = *pair.first;
    Material& material = *pair.second;
    TextLayoutSettings settings;
    FillTextLayoutSettings(settings, font);
    settings.CacheCharacters();

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t units = (uint32_t)settings.text.size();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Reserves one quad per unit of text, four vertices and six indices: three units need 12 and
    // 18. This is an upper limit, and the layout reports how many it really wrote.
    if (units == 0 || !vbo.GetChunk(kTextChannels, 4 * units, 6 * units, kDrawIndexedTriangles, &vertices, &indices))
        return;
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    LayoutTextMesh(settings, static_cast<TextVertex*>(vertices), static_cast<uint16_t*>(indices), vertexCount, indexCount,
        bounds);
    // The chunk is released with the real counts before it is drawn.
    vbo.ReleaseChunk(vertexCount, indexCount);

    // Declared before the first matrix change and alive until after the last draw, since its
    // constructor and destructor do its work.
    DeviceMatricesState savedMatrices;
    const Vector3f p = QueryComponent<Transform>()->GetPosition();
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        // The projection spans the camera's rectangle in pixels, so one unit of the view matrix is
        // one pixel.
        LoadOrthoProjection(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);
        const float s = GetFont()->GetGridPixelScale();
        // Adding 0.5 before floor rounds to the nearest whole pixel, which keeps glyphs from
        // straddling pixels: 30.3 gives 30 and 30.5 gives 31.
        view = TranslateScale(Vector3f(std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5F),
                                  std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5F), 0),
            Vector3f(1 / s, 1 / s, 1));
    }
    else
    {
        Matrix4x4f projection;
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device.SetProjectionMatrix(projection.GetPtr());
        const Vector3f c = QueryComponent<Transform>()->GetLossyScale();
        // The projection runs from 0 to 1 here, so the pixel offset is divided by the rectangle's
        // size: 10 pixels in a width of 800 become 0.0125.
        view = TranslateScale(Vector3f(p.x + m_PixelOffset.x / cameraRect.width, p.y + m_PixelOffset.y / cameraRect.height, 0),
            Vector3f(0.05F * c.x, 0.05F * c.y, 1));
    }
    device.SetViewMatrix(view.GetPtr());
    // A pass that yields no channels is skipped. The draw call takes triangles, hence a third of
    // the index count.
    for (int pass = 0; pass < material.GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material.SetPass(pass))
            vbo.DrawChunk(*channels, indexCount / 3);
}

Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return Rectf();
    // Measuring needs only the font, so a missing material doesn't matter here as it does in
    // Render.
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf();
    TextLayoutSettings settings;
    FillTextLayoutSettings(settings, *font);
    const AABB box = GetTextBounds(settings);
    const float cx = box.m_Center.x, cy = box.m_Center.y, ex = box.m_Extent.x, ey = box.m_Extent.y;
    // The result is in pixels of the window, while cameraRect serves only to convert the pixel
    // offset in the scaled case.
    const Rectf& window = GetRenderManager().GetWindowRect();
    const float W = window.width, H = window.height;
    const Vector3f p = QueryComponent<Transform>()->GetPosition();
    if (m_PixelCorrect)
    {
        const float k = 1.0F / font->GetGridPixelScale();
        const float px = std::floor(W * p.x + m_PixelOffset.x + 0.5F);
        const float py = std::floor(H * p.y + m_PixelOffset.y + 0.5F);
        // The bounds give a centre and half sizes, so the corner is centre minus extent and the
        // size is twice the extent. With k = 1, cx = 20, ex = 20 and px = 100, the rectangle
        // starts at 100 and is 40 wide.
        return Rectf(cx * k + px - ex * k, cy * k + py - ey * k, 2 * ex * k, 2 * ey * k);
    }
    const Vector3f lossy = QueryComponent<Transform>()->GetLossyScale();
    const float sx = lossy.x * 0.05F, sy = lossy.y * 0.05F;
    // Centre and extent are worked out in viewport units and turned into pixels at the end: X =
    // 0.5 and EX = 0.1 in a window 800 wide give a left edge of 320 and a width of 160.
    const float X = cx * sx + m_PixelOffset.x / cameraRect.width + p.x;
    const float Y = cy * sy + m_PixelOffset.y / cameraRect.height + p.y;
    const float EX = ex * sx, EY = ey * sy;
    return Rectf((X - EX) * W, (Y - EY) * H, 2 * EX * W, 2 * EY * H);
}

IMPLEMENT_CLASS(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUIText)
