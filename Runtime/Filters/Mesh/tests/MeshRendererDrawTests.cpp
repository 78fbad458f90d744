// Mesh renderers drawing through the ES 2 device into an 8x4 target, read back by pixels.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "External/tintscape/Library/ShaderBuilder.h"

void RegisterTestClassCallbacks()
{
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClass<EditorExtension>();
    RegisterClass<NamedObject>();
    RegisterClass<Mesh>();
    RegisterClass<Shader>();
    RegisterClass<Material>();
    RegisterClassWithCallbacks<Renderer>();
    RegisterClassWithCallbacks<MeshRenderer>();
    RegisterClassWithCallbacks<MeshFilter>();
}

namespace
{
const char* const kSolidText = "Shader \"Test/Green\" { SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } } }\n";

class MeshRendererDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool initialized = false;
        if (!initialized)
        {
            initialized = true;
            EnsureObjectModelInitialized();
            GetMessageHandler().InitializeMessageIdentifiers();
            Object::CallInitializeClasses();
            InitializeMessageHandlers();
        }
        ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
        m_Device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(m_Device.get());
        Tintscape::InitializeLibrary();
        m_Device->SetViewport(0, 0, 8, 4);
    }
    void TearDown() override
    {
        if (m_GameObject)
            DestroyObjectWithComponents(m_GameObject);
        for (Object* object : {static_cast<Object*>(m_Material), static_cast<Object*>(m_Shader),
                               static_cast<Object*>(m_Mesh)})
            if (object)
                DestroyOneObject(object);
        if (Shader* shader = Shader::GetDefault())
            DestroyOneObject(shader);
        Shader::CleanupEmptyShaderData();
        Tintscape::CleanupLibrary();
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_GL.Destroy();
    }

    // A quad over the whole clip square, drawn by a mesh renderer with a green material.
    MeshRenderer& BuildQuad()
    {
        m_Mesh = NewTestObject<Mesh>();
        m_Mesh->AwakeFromLoad(4);
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        m_Mesh->SetVertices(corners, 4);
        const int32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        m_Mesh->SetTriangles(triangles, 6, 0, false);
        m_Shader = NewTestObject<Shader>();
        m_Shader->SetScript(kSolidText);
        m_Material = Material::CreateMaterial(*m_Shader, 0);
        m_GameObject = &CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_GameObject->QueryComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
        MeshRenderer& renderer = *m_GameObject->QueryComponent<MeshRenderer>();
        renderer.SetMaterial(m_Material, 0);
        return renderer;
    }

    // Clears to black, draws the renderer's sub-mesh 0 with its material, returns row 1 as G values.
    std::vector<int> DrawRow(MeshRenderer& renderer)
    {
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(1 | 2, black, 1.0F, 0);
        m_Device->SetViewMatrix(Matrix4x4f::identity.m_Data);
        m_Device->SetProjectionMatrix(Matrix4x4f::identity.m_Data);
        const TransformInfo& info = renderer.GetTransformInfo();
        m_Device->SetWorldMatrixAndType(info.worldMatrix.m_Data, info.transformType);
        Material* material = renderer.GetMaterial(0);
        const ChannelAssigns* channels = material->SetPass(0);
        EXPECT_NE(channels, nullptr);
        if (channels)
            renderer.Render(renderer.GetSubsetIndex(0), *channels);
        uint8_t pixels[8 * 4 * 4];
        EXPECT_TRUE(m_Device->ReadScreenPixels(0, 0, 8, 4, pixels));
        std::vector<int> green;
        for (int x = 0; x < 8; ++x)
            green.push_back(pixels[(1 * 8 + x) * 4 + 1]);
        return green;
    }

    GLContextFixture m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    GameObject* m_GameObject = nullptr;
    Mesh* m_Mesh = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
};

TEST_F(MeshRendererDraw, DrawsItsMeshAndThePrescaledCopyUnderNonUniformScale)
{
    MeshRenderer& renderer = BuildQuad();
    EXPECT_EQ(DrawRow(renderer), std::vector<int>(8, 255));

    m_GameObject->GetTransform().SetLocalScale(Vector3f(0.5F, 1, 1));
    EXPECT_EQ(DrawRow(renderer), (std::vector<int>{0, 0, 255, 255, 255, 255, 0, 0}));
    EXPECT_NE(renderer.GetScaledMeshCopy(), nullptr) << "drawn through the hidden copy";

    m_GameObject->GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    m_GameObject->GetTransform().SetLocalPosition(Vector3f(1.5F, 0, 0));
    EXPECT_EQ(DrawRow(renderer), (std::vector<int>{0, 0, 0, 0, 0, 0, 255, 255}));
}

TEST_F(MeshRendererDraw, WithoutAMeshNothingIsDrawn)
{
    MeshRenderer& renderer = BuildQuad();
    m_GameObject->QueryComponent<MeshFilter>()->SetSharedMesh(nullptr);
    EXPECT_EQ(DrawRow(renderer), std::vector<int>(8, 0));
}
} // namespace

namespace
{
TEST_F(MeshRendererDraw, InstantiatedMaterialsAndPropertyBlocks)
{
    MeshRenderer& renderer = BuildQuad();
    Material* copy = renderer.GetAndAssignInstantiatedMaterial(0, true);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, m_Material);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), PPtr<Material>(copy));
    EXPECT_EQ(copy->GetOwnerRendererID(), renderer.GetInstanceID());
    EXPECT_EQ(renderer.GetAndAssignInstantiatedMaterial(0, true), copy) << "the renderer's own copy is kept";
    EXPECT_EQ(renderer.GetAndAssignInstantiatedMaterial(3, true), nullptr)
        << "past the list stands for the built-in default material, absent here";

    const int shininess = GetPropertyNameID("_Shininess"), tint = GetPropertyNameID("_Tint"),
              unused = GetPropertyNameID("_Unused");
    EXPECT_FALSE(renderer.ApplyPropertyBlock(*copy, {shininess})) << "no block";
    auto* block = new MaterialPropertyBlock();
    block->AddFloat(shininess, 0.25F);
    block->AddVector(tint, Vector4f(1, 0, 0.5F, 1));
    block->AddFloat(unused, 3.0F);
    renderer.SetPropertyBlock(block);
    EXPECT_TRUE(renderer.ApplyPropertyBlock(*copy, {shininess, tint}));
    EXPECT_FLOAT_EQ(copy->GetFloat(shininess), 0.25F);
    EXPECT_EQ(copy->GetColor(tint), ColorRGBAf(1, 0, 0.5F, 1));
    EXPECT_FALSE(copy->HasProperty(unused)) << "only what the pass reads is set";
    DestroyOneObject(copy);
}
} // namespace
