#pragma once
// Texture environments: what a texture property binds to a unit (texture,
// dimension, texture-coordinate generation, mip bias, texture matrix), and
// the fixed record the device receives.

#include <cstdint>

#include "External/tintscape/Library/ParseTree.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Numerics/Matrix4x4.h"

class GfxDevice;

// The device texture bound where a property has no texture, per dimension
// 1 to 5 (0 when none); the built-in textures fill the table.
int GetDefaultTextureForDimension(int dimension);
void SetDefaultTextureForDimension(int dimension, int textureID);

namespace Tintscape
{
class PropertySheet;
struct TexStage;
// The record a device binds to a texture unit.
struct TexEnvData
{
    int32_t textureID;
    int32_t propertyID;
    float mipBias;
    uint8_t dimensionAndTexGen; // bits 0-3 dimension, 4-7 texture-coordinate generation
    uint8_t identityMatrix;     // bit 0
    uint8_t padding[2];
    float matrix[16];           // column-major

    int Dimension() const { return dimensionAndTexGen & 15; }
    int TexGen() const { return dimensionAndTexGen >> 4; }
};
static_assert(sizeof(TexEnvData) == 80, "the device reads this record by its layout");

// "NONE", "1D", "2D", "3D", "cubemap", "any" for dimensions 0 to 5.
const char* TextureDimensionName(int dimension);
// 3D and cube textures need the device's support; every other dimension is fine.
bool IsTextureDimensionSupported(int dimension);

// Joins the list of users of the texture it binds, which tells it of mip bias
// and UV scale changes.
class TexEnv : public TextureUser
{
public:
    TexEnv();
    // From a texture property's declaration.
    explicit TexEnv(const ParserTexEnvOptions& options);
    // Copies every value but the companion target; joins the source's texture users.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;

    // Binds a texture by ID (0: none, the default texture's then); a given texture
    // lends its UV scale and mip bias and is checked against the declared dimension.
    void SetTexture(int id, int dimension, Texture* texture, float* scaleOffset);
    // The same from a texture (or none); its texel and device sizes go to outSizes
    // when given and into the device's built-in vector builtinIndex when not -1.
    void SetTextureWithInfo(Texture* texture, float* outSizes, int builtinIndex);
    void TextureMipBiasChanged(float bias) override { SetMipBias(bias); }
    void TextureUVScaleChanged(float x, float y) override { SetUVScale(x, y); }

    void ResetMatrix();
    void SetMatrix(const Matrix4x4f& matrix);
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetRotation(float degrees);
    void SetPivot(float x, float y);
    // 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetScaleOffsetComponent(int index, float value);
    void SetTexGen(int mode) { texGenMode = mode; }
    void SetMipBias(float bias) { mipBias = bias; }
    // Stores the texture's UV scale; writes the scale-offset companion vector when there is one.
    void SetUVScale(float x, float y);
    // Binds a texture by its device ID (the GUI code's shortcut).
    void SetTextureInfo(int textureID, float uvScaleX, float uvScaleY);

    // Fills the device record; propertyMatrix is the matrix property's value when matrixProperty is set.
    void PrepareData(int propertyID, const Matrix4x4f* propertyMatrix, TexEnvData& out);
    // Without a texture of its own the environment takes its declared dimension's default
    // texture, as a 2D texture when its dimension says nothing more, and keeps it.
    void TakeDefaultTextureIfNone();
    static void ApplyToUnit(GfxDevice& device, int unit, const TexEnvData& data);
    // The record of a fixed-function stage: its property's environment in the
    // sheet (any dimension), with the stage's own matrix property when it names one.
    static void ResolveFromSheet(const TexStage& stage, const PropertySheet* sheet, TexEnvData& out);

    int textureDimension;
    int declaredDimension;
    int textureID;
    int effectiveTextureID;
    float* scaleOffsetTarget;
    float uvScale[2];
    float mipBias;
    Matrix4x4f matrix;
    int matrixProperty;
    float scale[2];
    float offset[2];
    float pivot[2];
    float rotation;
    bool identityMatrix;
    int texGenMode;
    int defaultTexture;

private:
    void ComputeMatrix();
};
} // namespace Tintscape
