/*
 * Holds a text element's string, layout values and font and material references;
 * GetFontAndMaterial looks up the pair in one step, GetMaterial hands out its second half, and
 * FillTextLayoutSettings is given a font by its caller.
 */
#pragma once
// A text drawn over a camera's scene by its GUI layer.

#include <string>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Numerics/Vector2.h"

class Font;
class Material;
struct TextLayoutSettings;

class GUIText : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE(GUIText)
public:
    GUIText(MemLabelId label, ObjectCreationMode mode);
    // The behaviour class's start-up covers this class.
    static void InitializeClass() = delete;

    void Reset() override;
    void Render(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    std::pair<Font*, Material*> GetFontAndMaterial();
    Material* GetMaterial() { return GetFontAndMaterial().second; }
    void SetMaterial(Material* material);
    Font* GetFont();
    void SetText(const std::string& text) { m_Text = text; }
    const std::string& GetText() const { return m_Text; }
    void FillTextLayoutSettings(TextLayoutSettings& settings, Font& font);

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    float m_LineSpacing = 1.0F;
    float m_TabSize = 4.0F;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    // Zero means no override; when the font is not dynamic, GetScreenRect logs one error and puts
    // this and the style back to zero.
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_PixelCorrect = true;
};
