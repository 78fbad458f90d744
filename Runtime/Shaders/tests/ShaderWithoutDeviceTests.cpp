#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/tests/ShaderTestFixture.h"

// Tools write shaders and materials before any device exists: which
// sub-shaders run is unknown then, so the shader keeps its text, tells
// materials its property defaults, and parses once a device is there.
TEST_F(ShaderAssetTest, AShaderMadeWithoutADeviceParsesWhenOneExists)
{
    SetGfxDevice(nullptr);
    Shader* shader = MakeShader(kSolidShaderText);
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_TRUE(shader->GetNeedsParsing());
    EXPECT_STREQ("Test/Solid", shader->GetName());
    Material* material = Track(Material::CreateMaterial(*shader, 0));
    const int color = GetPropertyNameID("_Color");
    EXPECT_TRUE(material->HasProperty(color)) << "the defaults are known without a device";
    material->SetColor(color, ColorRGBAf(0.25F, 0.5F, 0.75F, 1));
    EXPECT_EQ(nullptr, shader->GetShaderLabShader()) << "still nothing to draw with";

    SetGfxDevice(device.get());
    ASSERT_NE(nullptr, shader->GetShaderLabShader());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_FALSE(shader->GetNeedsParsing());
    EXPECT_EQ(1, shader->GetPassCount());
    EXPECT_EQ(ColorRGBAf(0.25F, 0.5F, 0.75F, 1), material->GetColor(color)) << "the material kept its value";
}
