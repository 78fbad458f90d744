/*
 * Pins down how a TexEnv turns declared options and calls for scale, offset, rotation and pivot
 * into a column-major texture matrix, and how PrepareData carries that state into the device
 * record. Matrix checks go together with checks of identityMatrix, since the flag and the values
 * have to agree after a setter has run. Elements are read by raw index: 0 and 5 hold the scale, 12
 * and 13 the translation. The last test builds no TexEnv; it switches the global graphics caps and
 * asks which texture dimensions are then supported.
 */
#include <gtest/gtest.h>

#include "External/tintscape/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

using namespace Tintscape;

namespace
{
// Texture coordinate (u, v) through a column-major texture matrix.
void Transform(const Matrix4x4f& m, float u, float v, float& outU, float& outV)
{
    outU = m[0] * u + m[4] * v + m[12];
    outV = m[1] * u + m[5] * v + m[13];
}

// The comparison is exact, so a matrix that is merely close to identity fails. The diagonal
// elements are 0, 5, 10 and 15, the multiples of 5.
bool IsIdentity(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    return true;
}
} // namespace

TEST(TexEnv, DefaultsAndDeclaredOptions)
{
    TexEnv plain;
    EXPECT_EQ(0, plain.textureDimension);
    EXPECT_EQ(kTexDimAny, plain.declaredDimension);
    EXPECT_TRUE(plain.identityMatrix);
    EXPECT_TRUE(IsIdentity(plain.matrix));
    // -1 stands for no matrix property and no default texture.
    EXPECT_EQ(-1, plain.matrixProperty);
    EXPECT_EQ(-1, plain.defaultTexture);

    ParserTexEnvOptions options;
    options.dimension = kTexDimCUBE;
    options.texGenMode = kTexGenCubeReflect;
    options.defaultTexture = "white";
    TexEnv declared(options);
    EXPECT_EQ(kTexDimCUBE, declared.textureDimension);
    EXPECT_EQ(kTexDimCUBE, declared.declaredDimension);
    EXPECT_EQ(kTexGenCubeReflect, declared.texGenMode);
    EXPECT_EQ(FastPropertyName("white").index, declared.defaultTexture);
    EXPECT_TRUE(declared.identityMatrix);

    // With a matrix name the environment may not claim identity, even though its own scale and
    // offset are untouched: PrepareData can be given the property's matrix instead.
    options.matrixName = "_Rotation";
    TexEnv withMatrix(options);
    EXPECT_EQ(FastPropertyName("_Rotation").index, withMatrix.matrixProperty);
    EXPECT_FALSE(withMatrix.identityMatrix);

    EXPECT_STREQ("cubemap", TextureDimensionName(kTexDimCUBE));
    EXPECT_STREQ("2D", TextureDimensionName(kTexDim2D));
    EXPECT_STREQ("NONE", TextureDimensionName(kTexDimNone));
}

TEST(TexEnv, TextureMatrixFromScaleOffsetRotationAndPivot)
{
    // 1.0000005 is a different float from 1, yet the setter must leave an exact identity matrix
    // and a set flag. The tiny offset falls within the tolerance too.
    TexEnv nearOne;
    nearOne.SetScale(1.0000005f, 1);
    EXPECT_TRUE(nearOne.identityMatrix);
    EXPECT_TRUE(IsIdentity(nearOne.matrix));
    nearOne.SetOffset(0.0000001f, 0);
    EXPECT_TRUE(nearOne.identityMatrix);

    TexEnv rotated;
    rotated.SetPivot(0.5f, 0.5f);
    rotated.SetRotation(90);
    EXPECT_FALSE(rotated.identityMatrix);
    float u, v;
    Transform(rotated.matrix, 0.5f, 0.5f, u, v);
    EXPECT_NEAR(0.5f, u, 1e-6f);
    EXPECT_NEAR(0.5f, v, 1e-6f);
    // Relative to the pivot the point is (0.5, 0); the turn takes it to (0, -0.5), which is (0.5,
    // 0) once the pivot is added back.
    Transform(rotated.matrix, 1, 0.5f, u, v); // a quarter turn about the centre
    EXPECT_NEAR(0.5f, u, 1e-6f);
    EXPECT_NEAR(0.0f, v, 1e-6f);

    // The fast path of a component ignores the pivot; the full matrix does not.
    TexEnv component;
    component.SetPivot(0.5f, 0.5f);
    component.SetScaleOffsetComponent(0, 2);
    EXPECT_FALSE(component.identityMatrix);
    EXPECT_EQ(2, component.matrix[0]);
    // With the pivot counted this would be 0.5 - 0.5 * 2 = -0.5.
    EXPECT_EQ(0, component.matrix[12]);
    TexEnv scaled;
    scaled.SetPivot(0.5f, 0.5f);
    scaled.SetOffset(0.25f, 0);
    scaled.SetScale(2, 1);
    // Pivot plus offset minus pivot times scale: 0.5 + 0.25 - 0.5 * 2 = -0.25.
    EXPECT_FLOAT_EQ(0.5f + 0.25f - 1, scaled.matrix[12]);
    EXPECT_FLOAT_EQ(2, scaled.matrix[0]);

    scaled.ResetMatrix();
    EXPECT_TRUE(scaled.identityMatrix);
    EXPECT_TRUE(IsIdentity(scaled.matrix));
}

TEST(TexEnv, DeviceRecordCarriesDimensionTexGenAndUVScale)
{
    TexEnv env;
    env.effectiveTextureID = 17;
    env.textureDimension = kTexDim2D;
    env.texGenMode = kTexGenSphereMap;
    env.mipBias = -0.5f;
    TexEnvData data;
    env.PrepareData(123, nullptr, data);
    EXPECT_EQ(17, data.textureID);
    EXPECT_EQ(123, data.propertyID);
    EXPECT_EQ(-0.5f, data.mipBias);
    // One integer carries both values: the dimension in the low four bits, the generation mode
    // above them.
    EXPECT_EQ(kTexGenSphereMap * 16 + kTexDim2D, data.dimensionAndTexGen);
    EXPECT_EQ(1, data.identityMatrix);
    EXPECT_EQ(1, data.matrix[0]);

    // A UV scale scales rows 0 and 1 and clears the identity bit.
    env.SetOffset(0.5f, 0.25f);
    float companion[4] = {0, 0, 0, 0};
    env.scaleOffsetTarget = companion;
    env.SetUVScale(2, 0.5f);
    // Only SetUVScale runs after the target is attached, so it has to write the offset as well.
    // The offset stays 0.5 here, while the record below holds it multiplied by the UV scale.
    EXPECT_EQ(2, companion[0]);
    EXPECT_EQ(0.5f, companion[1]);
    EXPECT_EQ(0.5f, companion[2]);
    env.PrepareData(123, nullptr, data);
    EXPECT_EQ(0, data.identityMatrix);
    EXPECT_EQ(2, data.matrix[0]);
    EXPECT_EQ(0.5f, data.matrix[5]);
    EXPECT_EQ(1.0f, data.matrix[12]);   // offset x 0.5 times 2
    EXPECT_EQ(0.125f, data.matrix[13]); // offset y 0.25 times 0.5

    // A matrix property replaces the environment's own matrix.
    TexEnv fromProperty;
    fromProperty.matrixProperty = FastPropertyName("_TexMatrix").index;
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = 3;
    fromProperty.PrepareData(5, &m, data);
    EXPECT_EQ(3, data.matrix[12]);
    EXPECT_EQ(0, data.identityMatrix);
}

TEST(TexEnv, DimensionsNeedTheDeviceOnlyFor3DAndCube)
{
    // The caps are global, so the copy goes back at the end. EXPECT macros do not leave the loop,
    // so the restore is reached after a mismatch too.
    const GraphicsCaps saved = gGraphicsCaps;
    struct Case { bool has3D, hasCube; int dimension; bool supported; };
    const Case cases[] = {
        {false, false, kTexDim3D, false}, {true, false, kTexDim3D, true},
        {false, false, kTexDimCUBE, false}, {false, true, kTexDimCUBE, true},
        {false, false, kTexDim2D, true}, {false, false, kTexDimAny, true},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.has3DTextures = c.has3D;
        gGraphicsCaps.hasCubeMaps = c.hasCube;
        EXPECT_EQ(c.supported, IsTextureDimensionSupported(c.dimension)) << c.dimension << " " << c.has3D << c.hasCube;
    }
    gGraphicsCaps = saved;
}
