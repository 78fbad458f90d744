/*
 * Keeps the texture, UV scale, mip bias and texture matrix of a texture property and turns them
 * into the fixed record that a device unit takes. The scale, offset, rotation and pivot setters
 * update the stored matrix at once. PrepareData later settles which texture is bound, chooses
 * between the stored matrix and a property's, and folds in the UV scale; ApplyToUnit sends the
 * result to the device. ResolveFromSheet follows the same path for a fixed-function stage. The
 * table of default textures is shared by all environments.
 */
#include "External/tintscape/Library/TexEnv.h"

#include <cmath>
#include <cstring>

#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/TexStage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Indexed by dimension. Slot 0 stays 0, as both accessors accept only 1 to kTexDimAny.
int s_DefaultTextures[kTexDimAny + 1] = {};
}

int GetDefaultTextureForDimension(int dimension)
{
    return dimension >= 1 && dimension <= kTexDimAny ? s_DefaultTextures[dimension] : 0;
}

void SetDefaultTextureForDimension(int dimension, int textureID)
{
    if (dimension >= 1 && dimension <= kTexDimAny)
        s_DefaultTextures[dimension] = textureID;
}

namespace Tintscape
{
namespace
{
const float kMatrixEpsilon = 1e-6f;
}

const char* TextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= 5 ? kNames[dimension] : "unknown";
}

bool IsTextureDimensionSupported(int dimension)
{
    if (dimension == kTexDim3D)
        return gGraphicsCaps.has3DTextures;
    if (dimension == kTexDimCUBE)
        return gGraphicsCaps.hasCubeMaps;
    return true;
}

TexEnv::TexEnv()
    : textureDimension(kTexDimNone), declaredDimension(kTexDimAny), textureID(0), effectiveTextureID(0),
      scaleOffsetTarget(nullptr), mipBias(0), texGenMode(0), defaultTexture(-1)
{
    uvScale[0] = uvScale[1] = 1;
    ResetMatrix();
}

TexEnv::TexEnv(const ParserTexEnvOptions& options) : TexEnv()
{
    textureDimension = declaredDimension = options.dimension;
    texGenMode = options.texGenMode;
    defaultTexture = FastPropertyName(options.defaultTexture.c_str()).index;
    if (!options.matrixName.empty())
    {
        matrixProperty = FastPropertyName(options.matrixName.c_str()).index;
        // The property's value is not known until the record is prepared, so the matrix can't be
        // assumed to be identity.
        identityMatrix = false;
    }
}

// The companion pointer starts out null, so that SetUVScale on the copy can't write into the
// vector that belongs to the source.
TexEnv::TexEnv(const TexEnv& o)
    : TextureUser(), textureDimension(o.textureDimension), declaredDimension(o.declaredDimension),
      textureID(o.textureID), effectiveTextureID(o.effectiveTextureID), scaleOffsetTarget(nullptr),
      mipBias(o.mipBias), matrix(o.matrix), matrixProperty(o.matrixProperty), rotation(o.rotation),
      identityMatrix(o.identityMatrix), texGenMode(o.texGenMode), defaultTexture(o.defaultTexture)
{
    for (int i = 0; i < 2; ++i)
    {
        uvScale[i] = o.uvScale[i];
        scale[i] = o.scale[i];
        offset[i] = o.offset[i];
        pivot[i] = o.pivot[i];
    }
    // Linking in beside the source puts the copy among the same texture's users, so it hears of
    // mip bias and UV scale changes too.
    if (o.IsInList())
        InsertInList(o.GetNext());
}

namespace
{
// The texture a default-texture name stands for: the device's built-in one, else the global sheet's.
int DefaultTextureID(int defaultTexture)
{
    if (defaultTexture == -1)
        return 0;
    FastPropertyName name;
    name.index = defaultTexture;
    if (name.IsBuiltinTexEnv())
    {
        GfxDevice* device = GetGfxDevicePtr();
        return device != nullptr ? device->GetBuiltinParamValues().GetWritableTexEnvParam(name.BuiltinIndex()).textureID : 0;
    }
    PropertySheet* global = GetGlobalProperties();
    const TexEnv* env = global != nullptr ? global->FindTexEnvObject(defaultTexture) : nullptr;
    // Taking the effective ID means that a global environment which itself fell back to a default
    // passes that texture on.
    return env != nullptr ? env->effectiveTextureID : 0;
}
}

void TexEnv::SetTexture(int id, int dimension, Texture* texture, float* scaleOffset)
{
    textureID = id;
    scaleOffsetTarget = scaleOffset;
    effectiveTextureID = id != 0 ? id : DefaultTextureID(defaultTexture);
    textureDimension = dimension;
    // Neutral values first: when only an ID is given, nothing of the previous texture's UV scale
    // or mip bias may linger.
    uvScale[0] = uvScale[1] = 1;
    mipBias = 0;
    if (texture == nullptr)
        return;
    uvScale[0] = texture->GetUVScaleX();
    uvScale[1] = texture->GetUVScaleY();
    mipBias = texture->GetSettings().m_MipBias;
    texture->AddTextureUser(*this);
    const int own = texture->GetDimension();
    // A mismatch is reported but not refused: the texture stays bound, with the dimension the
    // caller gave.
    if (declaredDimension != kTexDimAny && own != declaredDimension)
        ErrorString(Format("Error assigning %s texture to %s texture property: Dimensions must match",
            TextureDimensionName(own), TextureDimensionName(declaredDimension)));
}

// With no texture this unbinds and returns early, leaving outSizes and the built-in vector as they
// were.
void TexEnv::SetTextureWithInfo(Texture* texture, float* outSizes, int builtinIndex)
{
    if (texture == nullptr)
    {
        SetTexture(0, kTexDimNone, nullptr, nullptr);
        return;
    }
    SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, nullptr);
    const float sizes[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(),
        (float)texture->GetGLHeight()};
    if (outSizes != nullptr)
        std::memcpy(outSizes, sizes, sizeof(sizes));
    GfxDevice* device = GetGfxDevicePtr();
    if (builtinIndex != -1 && device != nullptr)
        device->GetBuiltinParamValues().SetVectorParam(builtinIndex, Vector4f(sizes[0], sizes[1], sizes[2], sizes[3]));
}

void TexEnv::ResetMatrix()
{
    matrixProperty = -1;
    matrix.SetIdentity();
    identityMatrix = true;
    scale[0] = scale[1] = 1;
    offset[0] = offset[1] = 0;
    pivot[0] = pivot[1] = 0;
    rotation = 0;
}

// Clears the property reference because PrepareData would prefer the property's matrix to this
// one. Scale, offset and rotation keep their values, so the next setter that calls ComputeMatrix
// overwrites the matrix given here.
void TexEnv::SetMatrix(const Matrix4x4f& m)
{
    matrixProperty = -1;
    matrix = m;
    identityMatrix = false;
}

// Scales and rotates about the pivot, then offsets.
void TexEnv::ComputeMatrix()
{
    float c = 1, s = 0;
    if (rotation != 0)
    {
        float radians = rotation / 360.0f * 2.0f * 3.1415927f;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    float* m = matrix.GetPtr();
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = c * scale[0];
    m[1] = -(s * scale[0]);
    m[4] = s * scale[1];
    m[5] = c * scale[1];
    m[10] = 1;
    m[15] = 1;
    // The translation makes the pivot land on itself plus the offset. With scale 2, no rotation,
    // pivot 0.5 and offset 0 it is 0.5 + 0 - 0.5 * 2 = -0.5, and the coordinate 0.5 maps to 0.5 *
    // 2 - 0.5 = 0.5.
    m[12] = pivot[0] + offset[0] - pivot[0] * (c * scale[0]) - (s * scale[1]) * pivot[1];
    m[13] = pivot[1] + offset[1] + pivot[0] * (s * scale[0]) - pivot[1] * (c * scale[1]);
}

void TexEnv::SetScale(float x, float y)
{
    // Values are snapped to exactly 1 only when both are close to it; (1, 2) is stored as given.
    // The identity flag is not set back here, since an offset or rotation may still be in force;
    // ResetMatrix does that.
    if (std::fabs(x - 1) < kMatrixEpsilon && std::fabs(y - 1) < kMatrixEpsilon)
        scale[0] = scale[1] = 1;
    else
    {
        scale[0] = x;
        scale[1] = y;
        identityMatrix = false;
    }
    ComputeMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < kMatrixEpsilon && std::fabs(y) < kMatrixEpsilon)
        offset[0] = offset[1] = 0;
    else
    {
        offset[0] = x;
        offset[1] = y;
        identityMatrix = false;
    }
    ComputeMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    rotation = degrees;
    if (!(std::fabs(degrees) < kMatrixEpsilon))
        identityMatrix = false;
    ComputeMatrix();
}

void TexEnv::SetPivot(float x, float y)
{
    pivot[0] = x;
    pivot[1] = y;
    ComputeMatrix();
}

void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    identityMatrix = false;
    if (index < 2)
        scale[index] = value;
    else
        offset[index - 2] = value;
    // Rotation mixes each scale into a sine term and into the translation, so the four direct
    // writes below would not be enough.
    if (rotation != 0)
    {
        ComputeMatrix();
        return;
    }
    float* m = matrix.GetPtr();
    m[0] = scale[0];
    m[5] = scale[1];
    m[12] = offset[0];
    m[13] = offset[1];
}

void TexEnv::SetUVScale(float x, float y)
{
    uvScale[0] = x;
    uvScale[1] = y;
    if (scaleOffsetTarget != nullptr)
    {
        scaleOffsetTarget[0] = scale[0] * x;
        scaleOffsetTarget[1] = scale[1] * y;
        scaleOffsetTarget[2] = offset[0];
        scaleOffsetTarget[3] = offset[1];
    }
}

void TexEnv::SetTextureInfo(int id, float uvScaleX, float uvScaleY)
{
    effectiveTextureID = id;
    // Leaving the user list keeps the earlier texture from overwriting the UV scale and mip bias
    // set here when its own change.
    RemoveFromList();
    scaleOffsetTarget = nullptr;
    uvScale[0] = uvScaleX;
    uvScale[1] = uvScaleY;
    mipBias = 0;
}

void TexEnv::TakeDefaultTextureIfNone()
{
    // A default taken once counts as the effective texture from then on, so later changes to the
    // table don't reach this environment until its texture is set again.
    if (effectiveTextureID != 0)
        return;
    effectiveTextureID = GetDefaultTextureForDimension(declaredDimension);
    if (textureDimension == kTexDimNone || textureDimension == kTexDimAny)
        textureDimension = kTexDim2D;
}

void TexEnv::PrepareData(int propertyID, const Matrix4x4f* propertyMatrix, TexEnvData& out)
{
    std::memset(&out, 0, sizeof(out));
    // Without a texture the declared dimension's default one is bound, as a
    // 2D texture when the dimension says nothing more.
    TakeDefaultTextureIfNone();
    out.textureID = effectiveTextureID;
    out.propertyID = propertyID;
    out.mipBias = mipBias;
    // Mode 3 with dimension 2 packs to 3 * 16 + 2 = 50, which TexGen and Dimension split into 3
    // and 2 again. Both must fit in four bits.
    out.dimensionAndTexGen = (uint8_t)(texGenMode * 16 + (textureDimension & 15));
    // Works on a copy, as scaling the member itself would apply the UV scale again on every call.
    Matrix4x4f m = matrix;
    bool identity = identityMatrix;
    if (matrixProperty != -1)
    {
        // The property's matrix replaces the one built from scale, offset and rotation. A property
        // without a value gives identity, though the record is still flagged as non-identity.
        m = propertyMatrix != nullptr ? *propertyMatrix : Matrix4x4f().SetIdentity();
        identity = false;
    }
    if (uvScale[0] != 1 || uvScale[1] != 1)
    {
        // Scales the whole of rows 0 and 1, translation included: scale 2 and offset 0.5 under a
        // UV scale of 0.5 become 1 and 0.25.
        for (int column = 0; column < 4; ++column)
        {
            m.Get(0, column) *= uvScale[0];
            m.Get(1, column) *= uvScale[1];
        }
        identity = false;
    }
    std::memcpy(out.matrix, m.GetPtr(), sizeof(out.matrix));
    out.identityMatrix = identity ? 1 : 0;
}

void TexEnv::ApplyToUnit(GfxDevice& device, int unit, const TexEnvData& data)
{
    device.SetTexture(unit, data.textureID, data.Dimension());
    // Units from 8 up get a texture and a bias but no transform.
    if (unit < 8)
        device.SetTextureTransform(unit, data.Dimension(), data.TexGen(), (data.identityMatrix & 1) != 0, data.matrix);
    device.SetTextureBias(unit, data.mipBias);
}
void TexEnv::ResolveFromSheet(const TexStage& stage, const PropertySheet* sheet, TexEnvData& out)
{
    TexEnv* env = PropertySheet::GetTexEnv(sheet, stage.textureProperty, kTexDimAny);
    // The stage's matrix applies to this stage only: the shared environment is left as it is.
    if (stage.matrixProperty == -1)
    {
        // The matrix looked up here is ignored by PrepareData when the environment names no matrix
        // property.
        env->PrepareData(stage.textureProperty, PropertySheet::GetMatrix(sheet, env->matrixProperty), out);
        return;
    }
    // Done on the shared environment before copying, so that the default texture is kept there and
    // not just in the temporary copy.
    env->TakeDefaultTextureIfNone();
    TexEnv withMatrix = *env;
    withMatrix.matrixProperty = stage.matrixProperty;
    withMatrix.identityMatrix = false;
    withMatrix.PrepareData(stage.textureProperty, PropertySheet::GetMatrix(sheet, stage.matrixProperty), out);
}
} // namespace Tintscape
