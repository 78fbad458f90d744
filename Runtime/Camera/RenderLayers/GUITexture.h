#pragma once
// A texture drawn over a camera's scene by its GUI layer, optionally with
// fixed borders (nine-slice), and the immediate-mode texture quad drawing.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Numerics/Color.h"

class Material;
class Shader;
class Texture;
namespace Tintscape
{
class PropertySheet;
}

class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE(GUITexture)
public:
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(int awakeMode) override;
    void Render(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    void BuildPropertySheet();

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F);
    Rectf m_PixelInset;
    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;

private:
    Tintscape::PropertySheet* m_Sheet = nullptr;
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedTextureLimit = 0;
};

// The vertex of both texture drawers.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// Fills the 4 x 4 grid of a nine-sliced quad; downwards gives the rows of a space whose y grows down.
void FillGUITextureGrid(GUITextureVertex* vertices, const Rectf& rect, const Rectf& source, int textureWidth,
    int textureHeight, int left, int right, int top, int bottom, ColorRGBA32 color, bool downwards);
extern const uint16_t kGUITextureQuadIndices[6];
extern const uint16_t kGUITextureGridIndices[54];

// Draws the texture into the rectangle with the current matrices (y grows downwards).
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
    int bottomBorder, ColorRGBA32 color, Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material = nullptr);

ColorRGBA32 ConvertColorToBytes(const ColorRGBAf& color);
void InitGUITextureMaterial();
Material* GetGUITextureMaterial();
Shader* GetBuiltinShader(const char* fileName);
