// The built-in textures live until the process ends, so they have a test program of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "External/tintscape/Library/TexEnv.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/tests/RecordingGfxDevice.h"

// Generates the built-in textures once against a recording device, then checks their pixels and
// sampler settings and the texture IDs and vectors that the device's shader parameters hold for
// them. The capability flags have to be set before the generation, and the later checks read what
// that one call made. A second call at the end must add no upload and leave the white texture the
// same object.
void RegisterTestClassCallbacks()
{
    RegisterClass<Texture2D>();
    RegisterClass<Cubemap>();
    RegisterClass<Texture3D>();
}

// Built once per process, so one case sees everything: a device with 3D textures and no cube maps.
TEST(BuiltinTextures, AreMadeOnceWithTheirEnvironments)
{
    EnsureObjectModelInitialized();
    RecordingGfxDevice device;
    gGraphicsCaps.has3DTextures = true;
    gGraphicsCaps.hasCubeMaps = false;
    GenerateBuiltinTextures();
    gGraphicsCaps.has3DTextures = false;

    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(nullptr, white);
    EXPECT_EQ(4, white->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, white->GetTextureFormat());
    EXPECT_EQ(13, white->GetHideFlags());
    const uint8_t* bytes = white->GetRawImageData();
    // 4x4 pixels of four bytes make the 64 bytes checked.
    EXPECT_TRUE(std::all_of(bytes, bytes + 64, [](uint8_t b) { return b == 255; }));

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_EQ(white->GetTextureID(), values.texEnvs[kShaderTexEnvWhite].textureID);
    // The vector holds one over the width and height, then the width and height: 1/4, 1/4, 4, 4.
    EXPECT_EQ(Vector4f(0.25f, 0.25f, 4.0f, 4.0f), values.GetVectorParam(kShaderVecWhiteTexelSize));
    EXPECT_EQ(GetBuiltinTextureC(), values.texEnvs[kShaderTexEnvLightmap].textureID);
    EXPECT_EQ(256.0f, values.GetVectorParam(68).z);

    EXPECT_EQ(0, GetDefaultTextureForDimension(1));
    EXPECT_NE(0, GetDefaultTextureForDimension(2));
    EXPECT_EQ(GetDefaultTextureForDimension(2), GetDefaultTextureForDimension(5));
    EXPECT_NE(0, GetDefaultTextureForDimension(3));
    EXPECT_EQ(0, GetDefaultTextureForDimension(4));

    // The falloff spot: full at its centre, empty at the corner.
    Texture2D* falloff = GetBuiltinTextureB();
    ASSERT_NE(nullptr, falloff);
    // One byte per pixel, 64 to a row: byte 2080 is column 32 of row 32.
    EXPECT_EQ(255, falloff->GetRawImageData()[32 * 64 + 32]);
    EXPECT_EQ(0, falloff->GetRawImageData()[0]);
    EXPECT_EQ(1, falloff->GetSettings().m_WrapMode);
    Texture2D* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_NE(nullptr, attenuation);
    EXPECT_EQ(1024, attenuation->GetDataWidth());
    const bool sixteenBit = attenuation->GetTextureFormat() == kTexFormatAlpha16;
    // The ramp may be stored with 16 or 8 bits per pixel, so values are read by the format found
    // and compared with that format's maximum.
    auto ramp = [&](int x) {
        const uint8_t* p = attenuation->GetRawImageData();
        return sixteenBit ? int(reinterpret_cast<const uint16_t*>(p)[x]) : int(p[x]);
    };
    EXPECT_EQ(sixteenBit ? 65535 : 255, ramp(0));
    // Integer division makes the limit 655 for 16-bit pixels and 2 for 8-bit ones.
    EXPECT_LT(ramp(1023), ramp(0) / 100);
    EXPECT_GT(ramp(512), 0);

    // The dither mask lights the pixels of each slice in the order of its table.
    Texture3D* dither = nullptr;
    std::vector<Object*> volumes;
    Object::FindObjectsOfType(ClassID(Texture3D), &volumes);
    // The volume is found by matching its texture ID with the one bound in the shader parameters.
    for (Object* volume : volumes)
        if (static_cast<Texture3D*>(volume)->GetTextureID() == values.texEnvs[kShaderTexEnvDitherMaskLOD].textureID)
            dither = static_cast<Texture3D*>(volume);
    ASSERT_NE(nullptr, dither);
    // A slice is 16 one-byte pixels, so slice 1 starts at byte 16.
    auto lit = [&](int slice) {
        const uint8_t* p = dither->GetRawImageData() + slice * 16;
        return std::count(p, p + 16, uint8_t(255));
    };
    EXPECT_EQ(0, lit(0));
    EXPECT_EQ(1, lit(1));
    EXPECT_EQ(255, dither->GetRawImageData()[16]);
    // The count is not the slice number throughout: slice 1 has one lit pixel, slice 14 has
    // fifteen and slice 15 has all sixteen.
    EXPECT_EQ(15, lit(14));
    EXPECT_EQ(16, lit(15));
    EXPECT_EQ(0, dither->GetSettings().m_FilterMode);

    const size_t uploads = device.uploads.size();
    GenerateBuiltinTextures();
    EXPECT_EQ(uploads, device.uploads.size());
    EXPECT_EQ(white, GetWhiteTexture());
}
