// Particle systems drawn by their renderer through the ES 2 device into an 8x4 target and read
// back by pixels: billboards and mesh copies, in the colours the particles carry.
#include <gtest/gtest.h>

#include <memory>

#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/ParticleSystem/tests/ParticleTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The pass outputs the vertex colour unchanged. Cull Off makes the winding of the quads
// irrelevant, and with ZTest Always the quad drawn last wins, which the depth sorting test relies
// on.
const char* const kVertexColorShader =
    "Shader \"Test/VertexColor\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off\n"
    "  BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord }\n"
    "  SetTexture [_MainTex] { combine primary } } } }\n";

class ParticleDrawTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        // The context must exist before the device is created, and the device must be current
        // before the shader is parsed and the material built from it.
        ParticleTest::SetUp();
        ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
        m_Device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(m_Device.get());
        Tintscape::InitializeLibrary();
        m_Device->SetViewport(0, 0, 8, 4);
        m_Shader = NewTestObject<Shader>();
        m_Shader->SetScript(kVertexColorShader);
        m_Material = Material::CreateMaterial(*m_Shader, 0);
    }
    void TearDown() override
    {
        // Test objects and shaders go first, while the device and its context still exist. The
        // global device pointer is cleared before the device is freed, and the context is
        // destroyed last.
        ParticleTest::TearDown();
        if (Shader* shader = Shader::GetDefault())
            DestroyOneObject(shader);
        Shader::CleanupEmptyShaderData();
        Tintscape::CleanupLibrary();
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_GL.Destroy();
    }

    // A world-space system with a red particle left of the centre and a green one right of it.
    ParticleSystem& TwoParticles(float size)
    {
        // Identity matrices map x from -1..1 onto the 8 pixels. Size 0.6 at x = -0.5 spans -0.8 to
        // -0.2, or pixels 0.8 to 3.2, which covers the centres of pixels 1 and 2; the green quad
        // likewise covers 5 and 6.
        ParticleSystem& system = NewSystem("Drawn", true);
        system.GetSettings().moveWithTransform = false;
        AddRestingParticles(system, 2);
        ParticleArrays& p = system.GetParticles();
        p.position[0] = Vector3f(-0.5F, 0, 0);
        p.position[1] = Vector3f(0.5F, 0, 0);
        p.color[0] = ColorRGBA32(255, 0, 0, 255);
        p.color[1] = ColorRGBA32(0, 255, 0, 255);
        p.size[0] = p.size[1] = size;
        p.rotation[0] = p.rotation[1] = 0.0F;
        ParticleSystemRenderer& renderer = *system.QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterial(m_Material, 0);
        return system;
    }

    // Row 1 of the target after a draw of the renderer, as "r", "g" or "." per pixel.
    std::string DrawRow(ParticleSystemRenderer& renderer)
    {
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(1 | 2, black, 1.0F, 0);
        m_Device->SetViewMatrix(Matrix4x4f::identity.m_Data);
        m_Device->SetProjectionMatrix(Matrix4x4f::identity.m_Data);
        // SetPass makes the pass current and yields the channels that Render needs, so it has to
        // come right before the draw.
        const ChannelAssigns* channels = m_Material->SetPass(0);
        EXPECT_NE(channels, nullptr);
        if (channels)
            renderer.Render(0, *channels);
        uint8_t pixels[8 * 4 * 4];
        EXPECT_TRUE(m_Device->ReadScreenPixels(0, 0, 8, 4, pixels));
        std::string row;
        for (int x = 0; x < 8; ++x)
        {
            // Four bytes per pixel, eight pixels per row: x = 2 in row 1 starts at byte 40.
            const uint8_t* px = &pixels[(1 * 8 + x) * 4];
            // A blend or an unexpected colour, such as yellow, becomes '?' and so fails the
            // comparison instead of passing for a neighbour.
            row += px[0] > 200 && px[1] < 50 ? 'r' : px[1] > 200 && px[0] < 50 ? 'g' : px[0] < 50 && px[1] < 50 ? '.' : '?';
        }
        return row;
    }

    GLContextFixture m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
};
} // namespace

TEST_F(ParticleDrawTest, BillboardsLandWhereTheParticlesAre)
{
    ParticleSystem& system = TwoParticles(0.6F);
    ParticleSystemRenderer& renderer = *system.QueryComponent<ParticleSystemRenderer>();
    EXPECT_EQ(DrawRow(renderer), ".rr..gg.");

    // The colour module tints what is drawn, not the particles.
    system.GetColorModule().enabled = true;
    // Black times any particle colour is black, which reads the same as the cleared background.
    system.GetColorModule().gradient.maxColor = ColorRGBA32(0, 0, 0, 255);
    EXPECT_EQ(DrawRow(renderer), "........");
    EXPECT_EQ(system.GetParticles().color[0], ColorRGBA32(255, 0, 0, 255));
}

TEST_F(ParticleDrawTest, MeshModeDrawsOneCopyPerParticle)
{
    Mesh* quad = NewTestObject<Mesh>();
    quad->AwakeFromLoad(4);
    // The mesh is 2 units wide, so a particle size of 0.3 gives a width of 0.6 and the same row as
    // the billboards of size 0.6.
    const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    quad->SetVertices(corners, 4);
    const int32_t triangles[6] = {0, 1, 2, 2, 1, 3};
    quad->SetTriangles(triangles, 6, 0, false);

    ParticleSystem& system = TwoParticles(0.3F);
    ParticleSystemRenderer& renderer = *system.QueryComponent<ParticleSystemRenderer>();
    renderer.m_RenderMode = kParticleRenderMesh;
    renderer.m_Mesh = quad;
    // The renderer draws from a cached copy of the mesh data, so this has to be called after
    // m_Mesh is changed.
    renderer.UpdateCachedMesh();
    ASSERT_EQ(renderer.GetMeshIndices().size(), 6u);
    EXPECT_EQ(DrawRow(renderer), ".rr..gg.");
    EXPECT_TRUE(system.GetParticles().hasRotationAxis) << "mesh mode gives the particles rotation axes";

    // Without a usable mesh nothing is drawn.
    renderer.m_Mesh = nullptr;
    renderer.UpdateCachedMesh();
    // A mesh with two submeshes is not accepted: the cached mesh stays null and the draw leaves
    // the background.
    quad->SetSubMeshCount(2);
    renderer.m_Mesh = quad;
    renderer.UpdateCachedMesh();
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(DrawRow(renderer), "........");
    DestroyOneObject(quad);
}

TEST_F(ParticleDrawTest, AddingASystemAddsItsRendererAndTheUpdateHandsItTheBounds)
{
    ParticleSystem& system = TwoParticles(1.0F);
    ParticleSystemRenderer* renderer = system.QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    system.Play();
    Frame(0.02F);
    const AABB box = renderer->GetStoredWorldAABB();
    // The box reaches 0.71 times the size beyond each centre, just over half the diagonal of a
    // unit quad (0.7071), so it holds the quad at any rotation about its centre.
    EXPECT_NEAR(box.GetMin().x, -0.5F - 0.71F, 1e-4F);
    EXPECT_NEAR(box.GetMax().x, 0.5F + 0.71F, 1e-4F);
    EXPECT_TRUE(renderer->IsPendingUpdate());
    // Quads of size 1 span -1 to 0 and 0 to 1, so they meet in the middle and fill the row.
    EXPECT_EQ(DrawRow(*renderer), "rrrrgggg");
}

TEST_F(ParticleDrawTest, SubEmittersWithoutARendererAreDrawnByTheirParent)
{
    ParticleSystem& parent = TwoParticles(0.6F);
    // Drops the green particle, so any green in the rows below can only come from the sub-emitter.
    parent.GetParticles().Resize(1);
    // Made without the second argument, this system has no renderer of its own until
    // ResetAfterAttach is called below.
    ParticleSystem& sub = NewSystem("Sub");
    sub.GetSettings().moveWithTransform = false;
    AddRestingParticles(sub, 1);
    sub.GetParticles().position[0] = Vector3f(0.5F, 0, 0);
    sub.GetParticles().color[0] = ColorRGBA32(0, 255, 0, 255);
    sub.GetParticles().size[0] = 0.6F;
    sub.GetParticles().rotation[0] = 0.0F;
    parent.GetSubModule().subEmitters[kSubEmitterDeath] = &sub;
    parent.GetSubModule().subEmitters[kSubEmitterBirth] = &sub;
    ParticleSystemRenderer& renderer = *parent.QueryComponent<ParticleSystemRenderer>();
    EXPECT_EQ(DrawRow(renderer), ".rr..gg.");

    // Drawn by depth (deepest first) over the gathered particles: the nearer one ends on top.
    sub.GetParticles().position[0] = Vector3f(-0.5F, 0, 0.5F);
    // Both quads now cover the same pixels. With the identity view the larger z is nearer, so the
    // green one at 0.5 is drawn after the red one at -0.5.
    parent.GetParticles().position[0] = Vector3f(-0.5F, 0, -0.5F);
    renderer.m_SortMode = 1;
    EXPECT_EQ(DrawRow(renderer), ".gg.....");
    // At -0.7 the green particle is the deeper one, so it is drawn first and the red one covers
    // it.
    sub.GetParticles().position[0] = Vector3f(-0.5F, 0, -0.7F);
    EXPECT_EQ(DrawRow(renderer), ".rr.....");
    renderer.m_SortMode = 0;

    // A sub-emitter with its own renderer draws itself.
    sub.ResetAfterAttach();
    ASSERT_NE(sub.QueryComponent<ParticleSystemRenderer>(), nullptr);
    // Moved off the red particle, so that green would show at pixels 5 and 6 if the parent still
    // drew it.
    sub.GetParticles().position[0] = Vector3f(0.5F, 0, 0);
    EXPECT_EQ(DrawRow(renderer), ".rr.....");
}
