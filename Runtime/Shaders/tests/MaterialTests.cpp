/*
 * Checks a material's values from creation through setters, colour spaces, saving, renderer copies
 * and the loss of its shader. Two stores matter throughout: the saved maps, which keep values by
 * name even when the shader changes, and the property sheet, which is built from the shader and
 * those maps and which the getters answer from. A setter reaches the sheet at once but changes
 * only entries that the saved maps already hold, so several tests look at both stores after one
 * call.
 */
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/tests/ShaderTestFixture.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
// Gives each test a new solid shader and the IDs of the three properties that shader declares.
class MaterialTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        color = GetPropertyNameID("_Color");
        mainTex = GetPropertyNameID("_MainTex");
        shininess = GetPropertyNameID("_Shininess");
        shader = MakeShader(kSolidShaderText);
    }
    void TearDown() override
    {
        // The active colour space is global, so a test that chose linear would otherwise change
        // the results of the tests after it.
        SetActiveColorSpace(kGammaColorSpace);
        ShaderAssetTest::TearDown();
    }
    Material* Make() { return Track(Material::CreateMaterial(*shader, 0)); }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = Track(NewTestObject<Texture2D>());
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32));
        return texture;
    }

    int color = 0, mainTex = 0, shininess = 0;
    Shader* shader = nullptr;
};
}

TEST_F(MaterialTest, CreatedMaterialSavesTheShaderDefaultsAndBuildsItsSheet)
{
    Material* material = Make();
    EXPECT_STREQ("Test/Solid", material->GetName());
    EXPECT_EQ(shader, material->GetShader());
    EXPECT_TRUE(material->IsInShaderList());
    // The shader keeps a list of the materials that use it, and this one is its first entry.
    EXPECT_EQ(&*shader->GetMaterialList().begin()->GetData(), material);

    const OrvexPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(1u, saved.m_Floats.size());
    EXPECT_FLOAT_EQ(0.7F, saved.m_Floats.at(FastPropertyName("_Shininess")));
    // Texture companions are not saved as colours.
    EXPECT_EQ(1u, saved.m_Colors.size());
    EXPECT_EQ(ColorRGBAf(1, 0.5F, 0.25F, 1), saved.m_Colors.at(FastPropertyName("_Color")));
    ASSERT_EQ(1u, saved.m_TexEnvs.size());
    EXPECT_EQ(Vector2f(1, 1), saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale);

    EXPECT_TRUE(material->HasProperty(mainTex));
    EXPECT_FALSE(material->HasProperty(GetPropertyNameID("_Missing")));
    // The material sets no queue of its own, so it answers with the shader's 2000.
    EXPECT_EQ(2000, material->GetActualRenderQueue());
    EXPECT_EQ(1, material->GetPassCount());
}

TEST_F(MaterialTest, SettersChangeSavedEntriesOnlyWhenTheyExist)
{
    Material* material = Make();
    material->SetFloat(shininess, 0.25F);
    const int extra = GetPropertyNameID("_Extra");
    // The shader does not declare _Extra, so the value goes into the sheet alone and is gone after
    // the next build.
    material->SetFloat(extra, 3.0F);
    EXPECT_FLOAT_EQ(0.25F, material->GetFloat(shininess));
    EXPECT_FLOAT_EQ(3.0F, material->GetFloat(extra));
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(FastPropertyName("_Extra")));

    material->SetColor(color, ColorRGBAf(0, 1, 0, 0.5F));
    // Index 0 is red: (0, 1, 0, 0.5) becomes (0.75, 1, 0, 0.5).
    material->SetColorIndexed(color, 0, 0.75F);
    material->SetTexture(mainTex, MakeTexture(4, 4));
    material->SetTextureScale(mainTex, Vector2f(2, 3));
    // The four components are scale x, scale y, offset x and offset y, so index 3 sets the
    // offset's y and _MainTex_ST becomes (2, 3, 0, 0.5).
    material->SetTextureScaleOffsetIndexed(mainTex, 3, 0.5F);

    // The next build drops what the saved maps do not hold and keeps the rest.
    material->BuildProperties();
    EXPECT_FLOAT_EQ(0.25F, material->GetFloat(shininess));
    EXPECT_FLOAT_EQ(0.0F, material->GetFloat(extra));
    EXPECT_EQ(ColorRGBAf(0.75F, 1, 0, 0.5F), material->GetColor(color));
    const Tintscape::PropertySheet& sheet = material->GetProperties();
    EXPECT_EQ(Vector4f(2, 3, 0, 0.5F), *sheet.FindVector(GetPropertyNameID("_MainTex_ST")));
    // A name that is not in the sheet reads as all zeros.
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), material->GetColor(GetPropertyNameID("_NotThere")));
}

TEST_F(MaterialTest, ColoursAreLinearInTheSheetAndGammaToTheCaller)
{
    // Chosen before Make, because the defaults are converted while the sheet is built.
    SetActiveColorSpace(kLinearColorSpace);
    Material* material = Make();
    // The default (1, 0.5, 0.25, 1) reaches the sheet converted.
    const Vector4f& linear = *material->GetProperties().FindVector(color);
    EXPECT_NEAR(GammaToLinearSpace(0.5F), linear.y, 1e-6F);
    // The getter converts back to gamma. The way there and back is not exact, hence the wider
    // tolerance.
    EXPECT_NEAR(0.5F, material->GetColor(color).g, 1e-3F);

    // Alpha is stored as given, 0.3, while index 1, green, goes through the gamma conversion.
    material->SetColorIndexed(color, 3, 0.3F);
    material->SetColorIndexed(color, 1, 0.2F);
    EXPECT_FLOAT_EQ(0.3F, material->GetProperties().FindVector(color)->w);
    EXPECT_FLOAT_EQ(0.3F, material->GetColor(color).a);
    EXPECT_NEAR(GammaToLinearSpace(0.2F), material->GetProperties().FindVector(color)->y, 1e-6F);
    // Plain vectors are never converted.
    const int plain = GetPropertyNameID("_Plain");
    // The shader declares no colour called _Plain, so the sheet holds it as a plain vector.
    material->SetColor(plain, ColorRGBAf(0.5F, 0.5F, 0.5F, 1));
    EXPECT_EQ(ColorRGBAf(0.5F, 0.5F, 0.5F, 1), material->GetColor(plain));
}

TEST_F(MaterialTest, TexturesFillTheCompanionsAndReportDimensionMismatches)
{
    Material* material = Make();
    Texture2D* texture = MakeTexture(64, 32);
    material->SetTexture(mainTex, texture);
    EXPECT_EQ(texture, material->GetTexture(mainTex));
    const Tintscape::PropertySheet& sheet = material->GetProperties();
    // The order is 1 / width, 1 / height, width, height.
    EXPECT_EQ(Vector4f(1.0F / 64, 1.0F / 32, 64, 32), *sheet.FindVector(GetPropertyNameID("_MainTex_TexelSize")));
    const Tintscape::TexEnv* env = sheet.FindTexEnvObject(mainTex);
    EXPECT_EQ(texture->GetTextureID(), env->textureID);
    // Asking for the declared dimension gives the material's own entry; asking for a cube map
    // gives a different one.
    EXPECT_EQ(env, Tintscape::PropertySheet::GetTexEnv(&sheet, mainTex, kTexDim2D));
    EXPECT_NE(env, Tintscape::PropertySheet::GetTexEnv(&sheet, mainTex, kTexDimCUBE));

    // The texture tells its users of a new mip bias.
    texture->GetSettings().m_MipBias = -1.5F;
    // The setting was written straight into the field, so this call is what carries it into the
    // sheet's entry.
    texture->NotifyMipBiasChanged();
    EXPECT_FLOAT_EQ(-1.5F, env->mipBias);

    // A null texture resets the companions but keeps the placement.
    material->SetTextureScale(mainTex, Vector2f(2, 2));
    material->SetTexture(mainTex, nullptr);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), *sheet.FindVector(GetPropertyNameID("_MainTex_ST")));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), *sheet.FindVector(GetPropertyNameID("_MainTex_TexelSize")));
    // The entry keeps its scale of 2 although the _ST vector is back at 1, so the two differ while
    // no texture is set.
    EXPECT_FLOAT_EQ(2, env->scale[0]);
    EXPECT_EQ(nullptr, material->GetTexture(mainTex));

    Cubemap* cube = Track(NewTestObject<Cubemap>());
    LogCapture log;
    // The mismatch is only logged, once without and once with the property's name. The cube map is
    // assigned all the same, as the last check shows.
    material->SetTexture(mainTex, cube);
    EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property: Dimensions must match"));
    EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"));
    EXPECT_EQ(cube->GetTextureID(), sheet.FindTexEnvObject(mainTex)->textureID);
}

TEST_F(MaterialTest, SavedPropertiesSurviveWritingReadingAndAShaderSwitch)
{
    Material* material = Make();
    Texture2D* texture = MakeTexture(8, 8);
    material->SetTexture(mainTex, texture);
    material->SetTextureOffset(mainTex, Vector2f(0.25F, 0.5F));
    material->SetTexEnvValue(mainTex, 45);
    material->SetFloat(shininess, 0.125F);

    // Another shader without these names: the saved values stay.
    Shader* other = MakeShader("Shader \"Test/Other\" { Properties { _Glow (\"Glow\", Float) = 2 } SubShader { Pass { } } }");
    material->SetShader(other);
    EXPECT_FALSE(material->HasProperty(shininess));
    // _Shininess stays from the first shader and _Glow comes from the second, which makes two.
    EXPECT_EQ(2u, material->GetSavedProperties().m_Floats.size());

    std::vector<uint8_t> bytes = WriteObjectBytes(*material);
    Material* read = Track(NewTestObject<Material>());
    // ReadObjectBytes answers how much it consumed, so equal sizes show that reading and writing
    // agree on the layout.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*read, bytes));
    read->AwakeFromLoad(0);
    // Loading leaves the sheet unbuilt; it is made on demand, here by the time GetFloat answers.
    EXPECT_EQ(nullptr, read->GetPropertiesIfBuilt());
    EXPECT_EQ(other, read->GetShader());
    EXPECT_FLOAT_EQ(2, read->GetFloat(GetPropertyNameID("_Glow")));

    read->SetShader(shader);
    // The value saved under the first shader returns, not that shader's default of 0.7.
    EXPECT_FLOAT_EQ(0.125F, read->GetFloat(shininess));
    EXPECT_EQ(texture, read->GetTexture(mainTex));
    const OrvexTexEnv& env = read->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_EQ(Vector2f(0.25F, 0.5F), env.m_Offset);
    // The rotation does not survive the write, so the object read back has 0.
    EXPECT_EQ(0, env.rotation);

    TypeTree tree;
    // This transfer moves no values: the same TransferVirtual describes the fields' names and
    // types in the tree.
    TypeTreeTransfer transfer(tree, 0);
    material->TransferVirtual(transfer);
    EXPECT_EQ("Material", tree.m_Type);
    ASSERT_NE(nullptr, tree.FindChild("m_SavedProperties"));
    EXPECT_EQ("OrvexPropertySheet", tree.FindChild("m_SavedProperties")->m_Type);
    EXPECT_NE(nullptr, tree.FindChild("m_SavedProperties.m_TexEnvs"));
    EXPECT_EQ("PPtr<Shader>", tree.FindChild("m_Shader")->m_Type);
}

TEST_F(MaterialTest, InstancesAreMadeOncePerRendererAndCopyTheSheet)
{
    Material* shared = Make();
    shared->SetFloat(shininess, 0.5F);
    // Any object can play the renderer, as the copy only has to record its instance ID as owner.
    Material* renderer = Track(NewTestObject<Material>());

    Material* copy = Track(Material::GetInstantiatedMaterial(shared, renderer, true));
    ASSERT_NE(shared, copy);
    EXPECT_STREQ("Test/Solid (Instance)", copy->GetName());
    EXPECT_EQ(renderer->GetInstanceID(), copy->GetOwnerRendererID());
    EXPECT_NE(shared->GetPropertiesIfBuilt(), copy->GetPropertiesIfBuilt());
    EXPECT_EQ(copy, copy->GetPropertiesIfBuilt()->GetOwner());
    EXPECT_FLOAT_EQ(0.5F, copy->GetFloat(shininess));
    EXPECT_TRUE(copy->IsInShaderList());
    // A material that the renderer already owns comes back as it is. Asking again with the shared
    // material makes another copy, so a caller has to keep the first one.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, renderer, true));
    Material* second = Track(Material::GetInstantiatedMaterial(shared, renderer, true));
    EXPECT_NE(copy, second);
    EXPECT_STREQ("Test/Solid (Instance)", second->GetName());

    // The copy has its own sheet, so the change must not show in the shared material.
    copy->SetFloat(shininess, 0.9F);
    EXPECT_FLOAT_EQ(0.5F, shared->GetFloat(shininess));

    // A plain duplicate, unlike the renderer's copy, gets no name suffix and no owner.
    Material* duplicate = Track(Material::CreateCopy(*shared, 0));
    EXPECT_STREQ("Test/Solid", duplicate->GetName());
    EXPECT_FLOAT_EQ(0.5F, duplicate->GetFloat(shininess));
    EXPECT_EQ(0, duplicate->GetOwnerRendererID());
}

TEST_F(MaterialTest, WithoutAShaderTheDefaultShaderDraws)
{
    Material* material = Make();
    material->SetShader(nullptr);
    // The default shader fills in for the missing one, but the material does not join a shader's
    // list for that.
    EXPECT_EQ(Shader::GetDefault(), material->GetShader());
    EXPECT_FALSE(material->IsInShaderList());
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_NE(nullptr, material->SetPass(0, 0));

    Material* fallback = Material::GetDefault();
    EXPECT_EQ(fallback, Material::GetDefault());
    EXPECT_EQ(13, fallback->GetHideFlags());
    EXPECT_EQ(Shader::GetDefault(), fallback->GetShader());

    // A destroyed shader leaves its materials unlinked.
    Material* user = Make();
    // The materials must let go of the shader as it dies, or they would keep a link into freed
    // memory. The fixture's shader pointer is stale from here on.
    DestroyOneObject(shader);
    EXPECT_FALSE(user->IsInShaderList());
    EXPECT_EQ(Shader::GetDefault(), user->GetShader());
}
