// Meshes drawn now with the current pass through the ES 2 device into an 8x4 target.
#include <gtest/gtest.h>

#include <cstring>

#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Filters/Mesh/DrawUtil.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Gives each test a current device, a material that paints plain green, and a mesh whose
// sub-meshes cover separate pixel columns. A test draws, then reads one row back: the green values
// tell which sub-meshes were drawn and where. SetUp has already set the pass, so tests pass
// m_Channels straight to the draw functions.
class DrawUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        // The context has to exist before the device is created on it, and TearDown releases the
        // two in the opposite order.
        ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
        m_Device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(m_Device.get());
        Tintscape::InitializeLibrary();
        m_Device->SetViewport(0, 0, 8, 4);
        m_Device->SetProjectionMatrix(Matrix4x4f::identity.m_Data);
        m_Device->SetViewMatrix(Matrix4x4f::identity.m_Data);
        m_Device->SetWorldMatrix(Matrix4x4f::identity.m_Data);
        m_Shader = NewTestObject<Shader>();
        // The combiner outputs the constant alone, so no texture content affects the pixels, and
        // Cull Off makes the winding of the quads irrelevant.
        m_Shader->SetScript("Shader \"Test/Green\" { SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } } }\n");
        m_Material = Material::CreateMaterial(*m_Shader, 0);
        // Quarters of the clip square from left to right, one sub-mesh each.
        m_Mesh = NewTestObject<Mesh>();
        m_Mesh->AwakeFromLoad(4);
        Vector3f corners[16];
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            // Quarter 1 runs from -0.5 to 0 in clip space, which is pixels 2 and 3 of the 8
            // across.
            const float left = -1 + quarter * 0.5F, right = left + 0.5F;
            const Vector3f quad[4] = {{left, -1, 0}, {right, -1, 0}, {left, 1, 0}, {right, 1, 0}};
            std::memcpy(corners + quarter * 4, quad, sizeof(quad));
        }
        m_Mesh->SetVertices(corners, 16);
        // There are four quads but three sub-meshes, so the last four vertices are not indexed and
        // pixels 6 and 7 stay black unless a matrix moves a quad there.
        m_Mesh->SetSubMeshCount(3);
        for (int sub = 0; sub < 3; ++sub)
        {
            // Sub-mesh 1 uses vertices 4 to 7, as two triangles that share the edge from 5 to 6.
            const int32_t v = sub * 4;
            const int32_t triangles[6] = {v, v + 1, v + 2, v + 2, v + 1, v + 3};
            m_Mesh->SetTriangles(triangles, 6, sub, false);
        }
        const float black[4] = {0, 0, 0, 1};
        // The clear colour has no green, so a pixel that no draw covers reads 0 in Row.
        m_Device->Clear(1 | 2, black, 1.0F, 0);
        m_Channels = m_Material->SetPass(0);
        ASSERT_NE(nullptr, m_Channels);
    }
    void TearDown() override
    {
        for (Object* object : {static_cast<Object*>(m_Material), static_cast<Object*>(m_Shader), static_cast<Object*>(m_Mesh)})
            DestroyOneObject(object);
        // The default shader is not among the objects created in SetUp, so it is destroyed
        // separately when there is one.
        if (Shader* shader = Shader::GetDefault())
            DestroyOneObject(shader);
        // Shader data and the library are cleaned up while the device is still current; after that
        // the device goes, and its context last.
        Shader::CleanupEmptyShaderData();
        Tintscape::CleanupLibrary();
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_GL.Destroy();
    }
    // Green of each pixel of row 1.
    std::vector<int> Row()
    {
        uint8_t pixels[8 * 4 * 4];
        EXPECT_TRUE(m_Device->ReadScreenPixels(0, 0, 8, 4, pixels));
        std::vector<int> green;
        for (int x = 0; x < 8; ++x)
            green.push_back(pixels[(8 + x) * 4 + 1]);
        return green;
    }
    uint32_t DrawCalls() const { return m_Device->GetFrameStats().counters.drawCalls; }

    // Declared ahead of the device, so that it is also destroyed after it.
    GLContextFixture m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    const ChannelAssigns* m_Channels = nullptr;
};
} // namespace

TEST_F(DrawUtilTest, ASubMeshPastTheLastDrawsTheLastAndRawDrawsFromTheMeshBuffer)
{
    m_Mesh->SetSubMeshCount(2);
    uint32_t channelSet = 0;
    VBO* vbo = m_Mesh->GetSharedVBO(m_Channels->GetSourceMap(), channelSet);
    ASSERT_NE(nullptr, vbo);
    // Sub-mesh 5 of 2 falls back to index 1, the quad on pixels 2 and 3.
    DrawUtil::DrawMeshSubsetWithVBO(*vbo, *m_Mesh, *m_Channels, 5, channelSet, -1);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255, 0, 0, 0, 0}), Row());
    // Nothing is cleared in between. The raw draw covers both remaining sub-meshes, which adds
    // pixels 0 and 1 to the row.
    DrawUtil::DrawMeshRaw(*m_Channels, *m_Mesh, 0);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255, 0, 0, 0, 0}), Row());
}

TEST_F(DrawUtilTest, DrawMeshDrawsEverySubMeshAtTheMatrixAndRestoresTheMatrices)
{
    Matrix4x4f view, world, shift;
    // The view shifts depth only, so the columns stay put, yet it differs from the identity: a
    // draw that reset the view instead of restoring it would fail the comparison below.
    view.SetTranslate(Vector3f(0, 0, 0.25F));
    world.SetScale(Vector3f(1, 1, 1));
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    // A quarter of the square to the right: quarters 1 to 3 land on 2 to 4 (the last is off the target).
    shift.SetTranslate(Vector3f(0.5F, 0, 0));
    const uint32_t before = DrawCalls();
    // A sub-mesh of -1 draws all three, with one draw call each.
    DrawUtil::DrawMesh(*m_Channels, *m_Mesh, shift, -1);
    EXPECT_EQ(3u, DrawCalls() - before);
    // Sub-mesh 2 moves from 0..0.5 to 0.5..1, pixels 6 and 7, while nothing lands on pixels 0 and
    // 1.
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255, 255, 255, 255, 255}), Row());
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), m_Device->GetViewMatrix(), sizeof(float) * 16));
    EXPECT_EQ(0, std::memcmp(world.GetPtr(), m_Device->GetWorldMatrix(), sizeof(float) * 16));

    const float black[4] = {0, 0, 0, 1};
    // Without this clear the green of the first draw would hide which quad the second one paints.
    m_Device->Clear(1 | 2, black, 1.0F, 0);
    DrawUtil::DrawMesh(*m_Channels, *m_Mesh, Matrix4x4f::identity, 1);
    // The count still starts from before the first draw, so its three calls are taken off.
    EXPECT_EQ(1u, DrawCalls() - before - 3);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255, 0, 0, 0, 0}), Row());
}

// A new stack already has a top element, so GetMatrix can be called before anything is pushed.
TEST(MatrixStack, StartsOneDeepWithTheIdentity)
{
    MatrixStack stack;
    EXPECT_EQ(1, stack.GetDepth());
    EXPECT_EQ(0, std::memcmp(Matrix4x4f::identity.GetPtr(), stack.GetMatrix().GetPtr(), sizeof(float) * 16));
}
