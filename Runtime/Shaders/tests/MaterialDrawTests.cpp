/*
 * Checks materials by the pixels they produce. A test builds a shader from text, applies a pass
 * through a material, draws one quad over the whole 8x4 target and compares pixels read back from
 * it. The cases cover the magenta default, constant and texture stages, drawing after a lost
 * context, and the blending, alpha test and lighting of built-in shaders. SetUp leaves a black
 * target, so a test that needs another background clears again before it draws.
 */
#include <cstring>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/tests/TexturedProgramShader.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTexturePlayerLoop.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderPlayerLoop.h"
#include "Runtime/Shaders/tests/ShaderTestFixture.h"
#include "tools/defaultresources/DefaultResourcesFixture.h"

namespace
{
// Passes applied through materials on the ES 2 device, drawn as a full-target quad.
class MaterialDrawTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        // With identity matrices the quad's corners at -1 and 1 land exactly on the edges of the
        // viewport.
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetViewport(0, 0, 8, 4);
        device->SetProjectionMatrix(identity.GetPtr());
        device->SetViewMatrix(identity.GetPtr());
        const float black[4] = {0, 0, 0, 1};
        device->Clear(7, black, 1.0F, 0);
    }
    // Reads the pixel at (x, y) of the 8x4 target as 0xRRGGBBAA.
    uint32_t Pixel(int x, int y)
    {
        // Zero-filled, so a read that writes nothing gives 0 and not stray memory.
        uint8_t rgba[4] = {};
        device->ReadScreenPixels(x, y, 1, 1, rgba);
        // Each byte is widened before its shift: 255 << 24 would not fit a signed int.
        return (uint32_t)rgba[0] << 24 | (uint32_t)rgba[1] << 16 | (uint32_t)rgba[2] << 8 | rgba[3];
    }
    // Draws a white quad with the given pass and returns the pixel at (4, 2). The target keeps the
    // picture, so a test can read more pixels with Pixel afterwards.
    uint32_t DrawWith(Material& material, int pass = 0)
    {
        // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_NE(nullptr, material.SetPass(pass, 0));
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(1, 1, 1, 1);
        // Clockwise, the device's front face: passes that cull back faces draw it.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& corner : corners)
        {
            // Maps corners to texture coordinates: -1 gives (-1 + 1) / 2 = 0 and 1 gives (1 + 1) /
            // 2 = 1, so the texture covers the target once.
            device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0);
            device->ImmediateVertex(corner[0], corner[1], 0);
        }
        device->ImmediateEnd();
        return Pixel(4, 2);
    }
};
}

TEST_F(MaterialDrawTest, BrokenShaderAndMissingShaderDrawMagenta)
{
    // The text does not parse, so the shader uses the shared default data, whose constant (1, 0,
    // 1, 1) reads back as 0xFF00FFFF.
    Shader* broken = MakeShader("Shader \"Test/Broken\" { SubShader { Pass { Blend Nonsense } } }");
    Material* magenta = Track(Material::CreateMaterial(*broken, 0));
    EXPECT_EQ(0xFF00FFFFu, DrawWith(*magenta));
    // A material without a shader draws with the default one.
    Material* material = Track(Material::CreateMaterial(*MakeShader(kSolidShaderText), 0));
    // The material starts with a working shader, so the magenta can only come from taking that
    // shader away.
    material->SetShader(nullptr);
    EXPECT_EQ(0xFF00FFFFu, DrawWith(*material));
}

TEST_F(MaterialDrawTest, ConstantColourStageDrawsTheMaterialColourAfterAMagentaPass)
{
    Material* solid = Track(Material::CreateMaterial(*MakeShader(kSolidShaderText), 0));
    // The shader's default colour is (1, 0.5, 0.25, 1): 0.5 * 255 = 127.5 reads back as 0x80 and
    // 0.25 * 255 = 63.75 as 0x40.
    EXPECT_EQ(0xFF8040FFu, DrawWith(*solid));
    const int color = GetPropertyNameID("_Color");
    solid->SetColor(color, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(0x00FF00FFu, DrawWith(*solid));

    Shader* broken = MakeShader("Shader \"Test/Broken\" { SubShader { Pass { Blend Nonsense } } }");
    Material* magenta = Track(Material::CreateMaterial(*broken, 0));
    EXPECT_EQ(0xFF00FFFFu, DrawWith(*magenta));
    // The same green as before the magenta draw: state set by another material's pass must not
    // leak into this one.
    EXPECT_EQ(0x00FF00FFu, DrawWith(*solid));
}

TEST_F(MaterialDrawTest, TextureStageSamplesTheMaterialTexture)
{
    Shader* shader = MakeShader(
        "Shader \"Test/Textured\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1,1,1,0.5) }\n"
        " SubShader { Pass { SetTexture [_MainTex] { combine texture }\n"
        "   SetTexture [_MainTex] { constantColor [_Color] combine previous * constant } } } }");
    Material* material = Track(Material::CreateMaterial(*shader, 0));
    Texture2D* texture = Track(NewTestObject<Texture2D>());
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    // Bottom row red, green; top row blue, white.
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::memcpy(texture->GetRawImageData(), pixels, sizeof(pixels));
    // Nearest filtering keeps the four texels unmixed, so the checks can ask for exact colours.
    texture->SetFilterMode(kTexFilterNearest);
    texture->UpdateImageData();
    material->SetTexture(GetPropertyNameID("_MainTex"), texture);
    // The returned pixel is not needed. Each texel covers 4x2 pixels, so the reads below hit one
    // texel each: (1, 0) bottom left, (6, 1) bottom right, (1, 3) top left and (6, 2) top right.
    // The alpha is 1 * 0.5, read back as 0x80.
    DrawWith(*material);
    // The second stage keeps the colour and halves the alpha with the tint.
    EXPECT_EQ(0xFF000080u, Pixel(1, 0));
    EXPECT_EQ(0x00FF0080u, Pixel(6, 1));
    EXPECT_EQ(0x0000FF80u, Pixel(1, 3));
    EXPECT_EQ(0xFFFFFF80u, Pixel(6, 2));
}

// After the context lost its objects, a reload of the device brings back the texture, the
// shader's GPU program and the render texture's surfaces (made again on next use).
TEST_F(MaterialDrawTest, AReloadAfterTheContextLostItsObjectsDrawsAsBefore)
{
    InstallRenderTexturePlayerLoopServices();
    // Registers Shader::ReloadAllShaders as a reload step; without it ReloadResources would not
    // parse the shaders again.
    InstallShaderPlayerLoopServices();
    Shader* shader = MakeShader(kTexturedProgramShaderText);
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Track(Material::CreateMaterial(*shader, 0));
    Texture2D* texture = Track(NewTestObject<Texture2D>());
    ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 1));
    const uint8_t texel[4] = {200, 100, 40, 255};
    std::memcpy(texture->GetRawImageData(), texel, sizeof(texel));
    texture->UpdateImageData();
    material->SetTexture(GetPropertyNameID("_MainTex"), texture);
    material->SetFloat(GetPropertyNameID("_Scale"), 1);
    RenderTexture* target = Track(NewTestObject<RenderTexture>());
    target->SetWidth(8);
    target->SetHeight(4);
    target->AwakeFromLoad(4);
    // Making the target active creates its surfaces. The null that follows puts drawing back on
    // the screen, where DrawWith reads its pixel.
    ASSERT_TRUE(RenderTexture::SetActive(target));
    RenderTexture::SetActive(nullptr);
    ASSERT_TRUE(target->IsCreated());
    const uint32_t before = DrawWith(*material);
    // The texel 200, 100, 40, 255 is C8, 64, 28, FF in hex, so a scale of 1 returns it unchanged.
    EXPECT_EQ(0xC86428FFu, before);

    ReplaceGLContext();
    device->ReloadResources();
    EXPECT_FALSE(target->IsCreated()) << "the surfaces were released";
    // Only the viewport and the target's contents are set up again. The matrices from SetUp and
    // the material are left as they were, so the second draw also shows that they still apply.
    device->SetViewport(0, 0, 8, 4);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(7, black, 1.0F, 0);
    EXPECT_EQ(before, DrawWith(*material));
    EXPECT_TRUE(RenderTexture::SetActive(target)) << "made again on use";
    RenderTexture::SetActive(nullptr);
    // The steps are registered outside the fixture, so they are taken out here; otherwise a reload
    // in a later test would still run them.
    for (int step = 0; step < kGfxReloadStepCount; ++step)
        SetGfxDeviceReloadStep(GfxDeviceReloadStep(step), nullptr);
}

TEST_F(MaterialDrawTest, BuiltinShadersBlendCutAndLightAsTheirPassesSay)
{
    struct Case
    {
        const char* file;
        const char* property;
        ColorRGBAf color;
        // Expected red, green and blue from 0 to 255. In the first case the alpha of 0.5 halves
        // both the lit red 255 and the background's blue 128, giving 128 and 64. In the additive
        // case red 0.25 doubles to 0.5, which is 128, and the background's blue stays.
        int rgb[3];
        const char* what;
    };
    // Over a (0, 0, 128) background, with the light model's ambient at half.
    const Case cases[] = {
        {"Alpha-Diffuse", "_Color", ColorRGBAf(1, 0, 0, 0.5F), {128, 0, 64}, "ambient-lit red blended at half"},
        {"AlphaTest-Diffuse", "_Color", ColorRGBAf(1, 0, 0, 0.4F), {0, 0, 128}, "alpha under the cut-off discarded"},
        {"AlphaTest-Diffuse", "_Color", ColorRGBAf(1, 0, 0, 0.6F), {255, 0, 0}, "alpha over the cut-off drawn"},
        {"Particle Add", "_TintColor", ColorRGBAf(0.25F, 0, 0, 0.5F), {128, 0, 128}, "doubled tint added"},
        {"Illumin-Diffuse", "_Color", ColorRGBAf(0.25F, 0.5F, 0, 1), {128, 255, 0}, "self-illumination without lights"},
        {"Normal-VertexLit", "_Emission", ColorRGBAf(0, 0.25F, 0, 0), {0, 128, 0}, "emission alone, ambient off"},
    };
    Texture2D* white = Track(NewTestObject<Texture2D>());
    ASSERT_TRUE(white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    // 2 * 2 texels of 4 bytes are 16 bytes. White leaves the result to the colour property under
    // test.
    std::memset(white->GetRawImageData(), 0xFF, 16);
    white->UpdateImageData();
    for (const Case& c : cases)
    {
        std::string text;
        for (const BuiltinShaderText& builtin : BuiltinShaderTexts())
            if (std::strcmp(builtin.fileName, c.file) == 0)
                text = builtin.text;
        // An empty text means that no built-in shader has the case's file name.
        ASSERT_FALSE(text.empty()) << c.file;
        Material* material = Track(Material::CreateMaterial(*MakeShader(text), 0));
        material->SetColor(GetPropertyNameID(c.property), c.color);
        for (const char* texture : {"_MainTex", "_Illum"})
            material->SetTexture(GetPropertyNameID(texture), white);
        // Only the emission case turns the ambient light off, so its green cannot come from
        // anything but the emission.
        const bool ambientOff = std::strcmp(c.property, "_Emission") == 0;
        const float ambient[4] = {ambientOff ? 0.0F : 0.5F, ambientOff ? 0.0F : 0.5F, ambientOff ? 0.0F : 0.5F, 1};
        device->SetAmbient(ambient);
        const float background[4] = {0, 0, 128 / 255.0F, 1};
        device->Clear(7, background, 1.0F, 0);
        const uint32_t pixel = DrawWith(*material);
        // A difference of 2 leaves room for rounding in lighting and blending. The alpha is not
        // compared.
        EXPECT_NEAR(c.rgb[0], (int)(pixel >> 24), 2) << c.what;
        // The shift binds tighter than &, so the byte is moved down first and masked after.
        EXPECT_NEAR(c.rgb[1], (int)(pixel >> 16 & 0xFF), 2) << c.what;
        EXPECT_NEAR(c.rgb[2], (int)(pixel >> 8 & 0xFF), 2) << c.what;
    }
}
