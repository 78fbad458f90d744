/*
 * Draws textures as screen rectangles in two ways that share one lazily made material, one vertex
 * layout and one grid filler. The component keeps its own property sheet, rebuilds it when the
 * texture's size or mip limit changes, and draws in a projection whose y grows up. The free
 * DrawGUITexture functions draw at once with the caller's matrices, where y grows down, and write
 * the texture into the material's own sheet. Both fill a dynamic vertex chunk, release it, and
 * then draw it once for each usable shader pass.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include <algorithm>
#include <cmath>

#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

// The two triangles share the edge between vertices 1 and 2, so the four corners must be written
// in two rows of two.
const uint16_t kGUITextureQuadIndices[6] = {0, 2, 1, 1, 2, 3};
// Nine cells of six indices over a 4 x 4 vertex grid. The cell starting at vertex i uses i, i+4,
// i+1 and i+1, i+4, i+5; the centre cell starts at 5 and gives 5, 9, 6, 6, 9, 10.
const uint16_t kGUITextureGridIndices[54] = {
    0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6, 2, 6, 3, 3, 6, 7,
    4, 8, 5, 5, 8, 9, 5, 9, 6, 6, 9, 10, 6, 10, 7, 7, 10, 11,
    8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15,
};

namespace
{
// Must list just what GUITextureVertex holds, in step with it: position, colour and one pair of
// texture coordinates.
const uint32_t kGUITextureChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// Held by instance ID: the material is made once and found again as long as it lives.
PPtr<Material> s_GUITextureMaterial;

// Does not create the material, so it returns null until InitGUITextureMaterial has succeeded.
Shader* GUITextureShader()
{
    Material* material = s_GUITextureMaterial;
    return material ? material->GetShader() : nullptr;
}

int MainTexID()
{
    static const int id = GetPropertyNameID("_MainTex");
    return id;
}

bool IsPowerOfTwo(int value)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 48 & 47
    // is 32. The first test keeps out zero and negative sizes.
    return value > 0 && (value & (value - 1)) == 0;
}

// Non-power-of-two textures sit in a larger device texture: scale the coordinates to the used part.
void SetMainTexture(Tintscape::PropertySheet& sheet, Texture& texture, int testWidth, int testHeight, bool useUVScale)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    float sx = useUVScale ? texture.GetUVScaleX() : 1.0F;
    float sy = useUVScale ? texture.GetUVScaleY() : 1.0F;
    // The sizes tested come from the caller and may be the component's cached ones, which start at
    // zero; zero is not a power of two, so the scale is then measured from the texture itself.
    if (texture.GetDimension() == 2 && (!IsPowerOfTwo(testWidth) || !IsPowerOfTwo(testHeight)))
    {
        // Both sizes are shifted by the mip limit so that they describe the same level. A 100 wide
        // image in a 128 wide device texture gives 100/128 = 0.78125, and with a limit of 1 it
        // gives 50/64, the same. A device size shifted down to zero falls back to 1.
        const int k = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
        const int deviceWidth = texture.GetGLWidth() >> k, deviceHeight = texture.GetGLHeight() >> k;
        sx = (deviceWidth >= 1 ? (float)(width >> k) / deviceWidth : 1.0F) * texture.GetUVScaleX();
        sy = (deviceHeight >= 1 ? (float)(height >> k) / deviceHeight : 1.0F) * texture.GetUVScaleY();
    }
    sheet.SetTextureWithScaleOffset(MainTexID(), &texture, sx, sy, 0, 0, 0, 0, 0);
}

float Snap(float value)
{
    // Halves go up on both sides of zero, so 10.5 becomes 11 and -0.5 becomes 0; std::round would
    // take -0.5 to -1.
    return std::floor(value + 0.5F);
}

void DrawChunkWithPasses(Material& material, uint32_t triangles)
{
    // DrawChunk is told only the channels and the triangle count, so the chunk to draw must be the
    // one released just before. A pass for which SetPass returns null is skipped.
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    for (int pass = 0; pass < material.GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material.SetPass(pass))
            vbo.DrawChunk(*channels, triangles);
}
} // namespace

ColorRGBA32 ConvertColorToBytes(const ColorRGBAf& color)
{
    // The clamp comes first because converting a float outside the byte's range is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto byte = [](float v) { return (uint8_t)(std::clamp(v, 0.0F, 1.0F) * 255.0F + 0.5F); };
    return ColorRGBA32(byte(color.r), byte(color.g), byte(color.b), byte(color.a));
}

Shader* GetBuiltinShader(const char* fileName)
{
    return GetBuiltinResource<Shader>(fileName);
}

void InitGUITextureMaterial()
{
    if (s_GUITextureMaterial.Dereference())
        return;
    Shader* shader = GetBuiltinShader("Internal-GUITexture.shader");
    // With no shader the pointer stays empty, so the next call tries again.
    if (shader == nullptr)
        return;
    s_GUITextureMaterial = PPtr<Material>(Material::CreateMaterial(*shader, 13));
}

Material* GetGUITextureMaterial()
{
    InitGUITextureMaterial();
    // Still null when the built-in shader could not be loaded; callers have to check.
    return s_GUITextureMaterial.Dereference();
}

void FillGUITextureGrid(GUITextureVertex* vertices, const Rectf& rect, const Rectf& source, int textureWidth,
    int textureHeight, int left, int right, int top, int bottom, ColorRGBA32 color, bool downwards)
{
    // The right and top edges are snapped themselves instead of the width and height, so two
    // rectangles that share an edge still meet after snapping.
    const float x0 = Snap(rect.x), x3 = Snap(rect.x + rect.width);
    const float y0 = Snap(rect.y), y3 = Snap(rect.y + rect.height);
    const float tw = (float)textureWidth, th = (float)textureHeight;
    // Borders are whole pixels and keep the inner columns on whole pixels too. The columns stay in
    // order only while left + right fits the snapped width.
    const float xs[4] = {x0, x0 + left, x3 - right, x3};
    // A border covers as many texels as screen pixels: 10 pixels of a 100 wide texture reach u =
    // 0.1. The fraction is of the whole texture, also when source is only a part of it.
    const float us[4] = {source.x, source.x + left / tw, source.x + source.width - right / tw, source.x + source.width};
    const float vs[4] = {source.y, source.y + bottom / th, source.y + source.height - top / th, source.y + source.height};
    float ys[4] = {y0, y0 + bottom, y3 - top, y3};
    // Row 0 carries the bottom of the texture in both modes. Where y grows down the bottom is the
    // larger y, so only the positions are turned round and the v values stay.
    if (downwards)
    {
        ys[0] = y3;
        ys[1] = y3 - bottom;
        ys[2] = y0 + top;
        ys[3] = y0;
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = {xs[column], ys[row], 0, color, us[column], vs[row]};
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material)
{
    InitGUITextureMaterial();
    if (texture == nullptr)
    {
        // A fixed source and line that log readers match, whatever the layout of this file.
        WriteLogEntry("DrawGUITexture: texture is null", 0, "Runtime/Camera/RenderLayers/GUITexture", 522, kError, 0, 0);
        return;
    }
    if (material == nullptr)
        material = s_GUITextureMaterial.Dereference();
    if (material == nullptr)
        return;
    // Without borders a single quad is enough: 4 vertices and 2 triangles instead of 16 and 18.
    const bool plain = leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0;
    const uint32_t vertexCount = plain ? 4 : 16, indexCount = plain ? 6 : 54;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!vbo.GetChunk(kGUITextureChannels, vertexCount, indexCount, kDrawIndexedTriangles, &vertexData, &indexData))
        return;
    GUITextureVertex* vertices = static_cast<GUITextureVertex*>(vertexData);
    if (plain)
    {
        const float x0 = Snap(screenRect.x), x3 = Snap(screenRect.x + screenRect.width);
        const float y0 = Snap(screenRect.y), y3 = Snap(screenRect.y + screenRect.height);
        const Rectf& s = sourceRect;
        // With y growing down, y3 is the lower edge, so it takes the lowest v, as row 0 of the
        // grid does.
        vertices[0] = {x0, y3, 0, color, s.x, s.y};
        vertices[1] = {x3, y3, 0, color, s.x + s.width, s.y};
        vertices[2] = {x0, y0, 0, color, s.x, s.y + s.height};
        vertices[3] = {x3, y0, 0, color, s.x + s.width, s.y + s.height};
        std::copy(kGUITextureQuadIndices, kGUITextureQuadIndices + 6, static_cast<uint16_t*>(indexData));
    }
    else
    {
        FillGUITextureGrid(vertices, screenRect, sourceRect, texture->GetDataWidth(), texture->GetDataHeight(),
            leftBorder, rightBorder, topBorder, bottomBorder, color, true);
        std::copy(kGUITextureGridIndices, kGUITextureGridIndices + 54, static_cast<uint16_t*>(indexData));
    }
    // The written data has to be handed back before the chunk can be drawn.
    vbo.ReleaseChunk(vertexCount, indexCount);
    // The sheet is dereferenced just below, so a material that has none yet must build it first.
    if (material->GetPropertiesIfBuilt() == nullptr)
        material->BuildProperties();
    // This writes into the material itself, which may be shared between calls, so the texture is
    // set again before each draw.
    SetMainTexture(*material->GetPropertiesIfBuilt(), *texture, texture->GetDataWidth(), texture->GetDataHeight(), true);
    DrawChunkWithPasses(*material, plain ? 2 : 18);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
    int bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

// The cached width and height start at zero, so the first Render with a texture of real size
// builds the sheet.
GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_CachedTextureLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    if (m_Sheet)
        m_Sheet->Release();
}

void GUITexture::InitializeClass() {}

void GUITexture::CleanupClass()
{
    // The material lives with the other loaded objects; only the pointers are forgotten.
    s_GUITextureMaterial = PPtr<Material>();
}

void GUITexture::Reset()
{
    Super::Reset();
    // Half grey is the neutral tint: the drawn colour is doubled, which gives back the texture's
    // own.
    m_Color = ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F);
    m_PixelInset = Rectf();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored form, base fields first. The sheet and cached sizes
    // are not stored, since they are built again from the texture.
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Texture, "m_Texture", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.TransferWithTypeString(m_LeftBorder, "m_LeftBorder", "int");
    transfer.TransferWithTypeString(m_RightBorder, "m_RightBorder", "int");
    transfer.TransferWithTypeString(m_TopBorder, "m_TopBorder", "int");
    transfer.TransferWithTypeString(m_BottomBorder, "m_BottomBorder", "int");
}

void GUITexture::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    BuildPropertySheet();
}

void GUITexture::BuildPropertySheet()
{
    InitGUITextureMaterial();
    Texture* texture = m_Texture;
    Shader* shader = GUITextureShader();
    // An existing sheet is kept when the texture or shader is missing; Render makes its own check
    // for both.
    if (texture == nullptr || shader == nullptr)
        return;
    if (m_Sheet)
        m_Sheet->Release();
    m_Sheet = shader->MakeProperties();
    SetMainTexture(*m_Sheet, *texture, m_CachedWidth, m_CachedHeight, false);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const Vector3f p = QueryComponent<Transform>()->GetPosition();
    const Vector3f s = QueryComponent<Transform>()->GetLossyScale();
    const float W = cameraRect.width, H = cameraRect.height;
    // Position and scale are fractions of the camera's size, and the inset adds pixels. At x = 0.5
    // with zero scale and an inset of -32 and width 64 on a 320 wide camera, left is 160 - 32 =
    // 128 and right 192. Only the camera rectangle's size counts, not its origin.
    const float left = W * (p.x - 0.5F * s.x) + m_PixelInset.x;
    const float right = W * (p.x + 0.5F * s.x) + m_PixelInset.x + m_PixelInset.width;
    const float bottom = H * (p.y - 0.5F * s.y) + m_PixelInset.y;
    const float top = H * (p.y + 0.5F * s.y) + m_PixelInset.y + m_PixelInset.height;
    return Rectf(left, bottom, right - left, top - bottom);
}

void GUITexture::Render(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    // A texture without mip maps ignores the limit, so changing the limit does not rebuild its
    // sheet.
    const int limit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight || limit != m_CachedTextureLimit)
    {
        // The cache is updated first because BuildPropertySheet reads the width and height from
        // it.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedTextureLimit = limit;
        BuildPropertySheet();
    }
    Shader* shader = GUITextureShader();
    if (m_Sheet == nullptr || shader == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatricesState savedMatrices;
    // The origin is the camera's own corner and y grows up, which matches GetScreenRect and the
    // false passed for downwards below.
    LoadOrthoProjection(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);
    const Rectf rect = GetScreenRect(cameraRect);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // The full grid is used even with no borders; the outer cells then have no area.
    if (!vbo.GetChunk(kGUITextureChannels, 16, 54, kDrawIndexedTriangles, &vertexData, &indexData))
        return;
    FillGUITextureGrid(static_cast<GUITextureVertex*>(vertexData), rect, Rectf(0, 0, 1, 1), texture->GetDataWidth(),
        texture->GetDataHeight(), m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder, ConvertColorToBytes(m_Color), false);
    std::copy(kGUITextureGridIndices, kGUITextureGridIndices + 54, static_cast<uint16_t*>(indexData));
    vbo.ReleaseChunk(16, 54);
    for (int pass = 0; pass < shader->GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = shader->SetPass(0, pass, m_Sheet))
            vbo.DrawChunk(*channels, 18);
}

IMPLEMENT_CLASS(GUITexture)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)
