#include <cstring>


#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Shaders/tests/ShaderTestFixture.h"

namespace
{
// Passes applied through materials on the ES 2 device, drawn as a full-target quad.
class MaterialDrawTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetViewport(0, 0, 8, 4);
        device->SetProjectionMatrix(identity.GetPtr());
        device->SetViewMatrix(identity.GetPtr());
        const float black[4] = {0, 0, 0, 1};
        device->Clear(7, black, 1.0F, 0);
    }
    uint32_t DrawWith(Material& material, int pass = 0)
    {
        EXPECT_NE(nullptr, material.SetPass(pass, 0));
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(1, 1, 1, 1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0);
            device->ImmediateVertex(corner[0], corner[1], 0);
        }
        device->ImmediateEnd();
        uint8_t rgba[4] = {};
        device->ReadScreenPixels(4, 2, 1, 1, rgba);
        return (uint32_t)rgba[0] << 24 | (uint32_t)rgba[1] << 16 | (uint32_t)rgba[2] << 8 | rgba[3];
    }
};
}

TEST_F(MaterialDrawTest, BrokenShaderAndMissingShaderDrawMagenta)
{
    Shader* broken = MakeShader("Shader \"Test/Broken\" { SubShader { Pass { Blend Nonsense } } }");
    Material* magenta = Track(Material::CreateMaterial(*broken, 0));
    EXPECT_EQ(0xFF00FFFFu, DrawWith(*magenta));
    // A material without a shader draws with the default one.
    Material* material = Track(Material::CreateMaterial(*MakeShader(kSolidShaderText), 0));
    material->SetShader(nullptr);
    EXPECT_EQ(0xFF00FFFFu, DrawWith(*material));
}
