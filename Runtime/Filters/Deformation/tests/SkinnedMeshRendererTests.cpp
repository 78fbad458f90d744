/*
 * Runs the skinning pass against a device that logs its calls and vertex buffers that map into
 * plain memory, so the tests can compare call order and deformed vertices exactly. The fixture
 * builds a small two-bone mesh and renderers already enlisted in the pass; each test then runs a
 * pass and reads the log, the buffers and the list of last skinned renderers. Since that list, the
 * device and the cloth callback are global, the fixture and the tests put back what they install.
 */
#include <cstring>

#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace
{
// The array exists for its initializers, which register both classes during static initialization,
// before a test can create components of them.
const int kRegistrations[] = {
    AddTestClassRegistration(&RegisterClassWithCallbacks<Renderer>),
    AddTestClassRegistration(&RegisterClassWithCallbacks<SkinnedMeshRenderer>),
};

// A dynamic buffer that maps into memory the test reads.
class MappingVBO : public CountingVBO
{
public:
    bool MapVertexStream(VertexBufferData& out) override
    {
        // Counted even when the mapping fails, so a test can tell a refused map from one that was
        // not tried.
        ++maps;
        if (failMapping)
            return false;
        out.channelData[0] = memory.data();
        return true;
    }
    void UnmapVertexStream() override { ++unmaps; }
    // Large enough for the meshes here: two vertices of 32 bytes need 64.
    std::vector<uint8_t> memory = std::vector<uint8_t>(4096, 0);
    int maps = 0, unmaps = 0;
    bool failMapping = false;
};

class SkinningDevice : public CountingDevice
{
public:
    VBO* CreateVBO() override
    {
        // The list keeps the address even after the device deletes the buffer, so older entries
        // are fit for comparing, not for reading.
        buffers.push_back(new MappingVBO());
        return buffers.back();
    }
    void BeginSkinning(int count) override
    {
        calls.push_back("begin " + std::to_string(count));
        CountingDevice::BeginSkinning(count);
    }
    bool SkinMesh(const SkinMeshJob& job, VBO* vbo) override
    {
        // The null buffer is how the pass asks for output in memory, so the log tells the cloth
        // pass from the render pass.
        calls.push_back(vbo ? "skin to buffer" : "skin to memory");
        return CountingDevice::SkinMesh(job, vbo);
    }
    void EndSkinning() override
    {
        calls.push_back("end");
        CountingDevice::EndSkinning();
    }
    std::vector<MappingVBO*> buffers;
    std::vector<std::string> calls;
};

class SkinnedMeshPass : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    // The device stays set while MeshTest::TearDown runs, so that a renderer destroyed there can
    // still delete its buffer through it. It is unset last because m_Device dies with the fixture.
    void TearDown() override
    {
        GetPendingRenderers().clear();
        MeshTest::TearDown();
        GetSkinnedRenderers().clear();
        SetGfxDevice(nullptr);
    }
    Transform& Bone(const Vector3f& position)
    {
        GameObject& go = NewGameObject("Bone");
        go.GetTransform().SetLocalPosition(position);
        return go.GetTransform();
    }
    // Two vertices with normals and one UV set; vertex 0 follows bone 0, vertex 1 both bones by half.
    Mesh& SkinnedMesh(int bindPoses = 2)
    {
        Mesh& mesh = NewMesh("Skinned");
        const Vector3f positions[2] = {{1, 0, 0}, {0, 1, 0}};
        const Vector3f normals[2] = {{0, 0, 1}, {0, 0, 1}};
        const Vector2f uv[2] = {{0.25F, 0.5F}, {0.75F, 1}};
        mesh.SetVertices(positions, 2);
        mesh.SetNormals(normals, 2);
        mesh.SetUv(0, uv, 2);
        // The triangle is degenerate, which does no harm: these tests look at vertices, not at
        // drawn faces.
        const int32_t triangle[3] = {0, 1, 1};
        mesh.SetTriangles(triangle, 3, 0, false);
        std::vector<Matrix4x4f> poses(bindPoses, Matrix4x4f::identity);
        mesh.SetBindposes(poses.data(), bindPoses);
        // Vertex 1 names bone 1, so this mesh needs at least two bones. Asking for a single bind
        // pose therefore gives a mesh that PrepareSkin must refuse.
        const BoneInfluence weights[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5F, 0.5F, 0, 0}, {0, 1, 0, 0}}};
        mesh.SetBoneWeights(weights, 2);
        return mesh;
    }
    SkinnedMeshRenderer& NewSkinned(Mesh& mesh, const std::vector<PPtr<Transform>>& bones)
    {
        GameObject& go = NewGameObject("Skinned");
        auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(go, ClassID(SkinnedMeshRenderer)));
        renderer->SetMesh(&mesh);
        renderer->SetBones(bones);
        // An explicit quality keeps the results independent of the quality settings, and two bones
        // are what vertex 1 needs for its half-and-half blend.
        renderer->SetQuality(2);
        // These channels make a stride of 12 + 12 + 8 = 32 bytes, or 8 floats a vertex.
        renderer->SetChannels(kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0);
        renderer->SetSkinnedInPass(true);
        return *renderer;
    }
    static std::vector<float> Floats(const MappingVBO& vbo, int count)
    {
        std::vector<float> out(count);
        std::memcpy(out.data(), vbo.memory.data(), count * 4);
        return out;
    }

    SkinningDevice m_Device;
};

// The pass returns before it fetches the device, and it has already cleared the list of last
// skinned renderers by then.
TEST_F(SkinnedMeshPass, AnEmptyListCallsNoDevice)
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_TRUE(m_Device.calls.empty());
    EXPECT_TRUE(SkinnedMeshRenderer::GetLastSkinnedRenderers().empty());
}

TEST_F(SkinnedMeshPass, SkinsIntoTheRenderersBufferInRootSpace)
{
    Mesh& mesh = SkinnedMesh();
    SkinnedMeshRenderer& renderer = NewSkinned(mesh, {&Bone({10, 0, 0}), &Bone({0, 5, 0})});
    renderer.GetTransform().SetLocalPosition(Vector3f(0, 0, 2));  // the root bone: the renderer's own transform

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(m_Device.calls, (std::vector<std::string>{"begin 1", "skin to buffer", "end"}));
    ASSERT_EQ(SkinnedMeshRenderer::GetLastSkinnedRenderers().size(), 1u);
    ASSERT_EQ(m_Device.buffers.size(), 1u) << "the skin buffer";
    MappingVBO& skin = *static_cast<MappingVBO*>(renderer.GetSkinVBO());
    EXPECT_TRUE(skin.IsSkinTarget());
    EXPECT_EQ(skin.GetVertexStreamMode(), int(kStreamModeDynamic));
    EXPECT_EQ(skin.vertexUploads, 1) << "mesh data uploaded on the first pass";
    // Vertex 0 is (1, 0, 0) + (10, 0, 0) - (0, 0, 2) = (11, 0, -2). Vertex 1 averages (10, 1, 0)
    // and (0, 6, 0) to (5, 3.5, 0), then loses 2 in z. The matrices only translate, so the normals
    // stay as they were, and the UVs are copied.
    EXPECT_EQ(Floats(skin, 16), (std::vector<float>{11, 0, -2, 0, 0, 1, 0.25F, 0.5F, 5, 3.5F, -2, 0, 0, 1, 0.75F, 1}));
    EXPECT_EQ(skin.maps, 1);
    EXPECT_EQ(skin.unmaps, 1);
    EXPECT_TRUE(mesh.HasSkinHandle());

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(skin.vertexUploads, 1) << "later passes write only the deformed vertices";
    // The second render pass accounts for the second map; this call adds none, because the
    // renderer's CPU buffer is still empty.
    SkinnedMeshRenderer::PhysicsSkinPass();
    EXPECT_EQ(skin.maps, 2) << "no CPU buffer to copy after a render pass";
}

TEST_F(SkinnedMeshPass, MismatchedBonesAreRefusedWithTheMessage)
{
    Mesh& tooFewPoses = SkinnedMesh(1);
    Mesh& enough = SkinnedMesh(2);
    // Two bones against one bind pose: the counts differ.
    NewSkinned(tooFewPoses, {&Bone({0, 0, 0}), &Bone({0, 0, 0})});
    // One bone and one pose, but the skin names bone 1.
    Mesh& namesMissingBone = SkinnedMesh(1);
    NewSkinned(namesMissingBone, {&Bone({0, 0, 0})});
    // Counts and indices fit here, so the message check passes. No bone resolves, though, and
    // PrepareSkin gives up before it creates a buffer.
    SkinnedMeshRenderer& goneBones = NewSkinned(enough, {PPtr<Transform>(), PPtr<Transform>()});

    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u) << "bones that are all gone are skipped silently";
    for (const LogCapture::Entry& entry : entries)
    {
        EXPECT_EQ(entry.message, "Number of bind poses doesn't match number of bones in skinned mesh.\n");
        EXPECT_EQ(entry.file, "Runtime/Filters/Deformation/SkinnedMeshFilter");
        EXPECT_EQ(entry.line, 312);
    }
    EXPECT_TRUE(m_Device.calls.empty());
    EXPECT_EQ(goneBones.GetSkinVBO(), nullptr);
}

// Goes just past both stack limits: 32 renderers against 31 jobs, and 31 bones against 30.
TEST_F(SkinnedMeshPass, ManyRenderersAndBonesUseHeapArraysWithTheSameResults)
{
    Mesh& mesh = NewMesh("Wide");
    const Vector3f positions[1] = {{1, 2, 3}};
    mesh.SetVertices(positions, 1);
    const int32_t triangle[3] = {0, 0, 0};
    mesh.SetTriangles(triangle, 3, 0, false);
    std::vector<Matrix4x4f> poses(31, Matrix4x4f::identity);
    mesh.SetBindposes(poses.data(), 31);
    const BoneInfluence weight = {{1, 0, 0, 0}, {30, 0, 0, 0}};
    mesh.SetBoneWeights(&weight, 1);
    // Only bone 30 exists. The other 30 get identity matrices, and one resolved bone is enough for
    // the skinning to go ahead.
    std::vector<PPtr<Transform>> bones(31);
    bones[30] = &Bone({0, 0, 7});
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < 32; ++i)
    {
        renderers.push_back(&NewSkinned(mesh, bones));
        renderers.back()->SetQuality(1);
        renderers.back()->SetChannels(kVertexChannelMaskVertex);
    }
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(SkinnedMeshRenderer::GetLastSkinnedRenderers().size(), 32u);
    // The root is at the origin, so only bone 30 moves the vertex: z is 3 + 7 = 10.
    for (SkinnedMeshRenderer* renderer : renderers)
        EXPECT_EQ(Floats(*static_cast<MappingVBO*>(renderer->GetSkinVBO()), 3), (std::vector<float>{1, 2, 10}));
}

// Follows one clothed renderer through the frame: left out of the render pass, skinned into memory
// by the cloth pass, heard by the callback and at last copied into its vertex buffer.
TEST_F(SkinnedMeshPass, ClothRenderersSkinInTheClothPassIntoMemory)
{
    Mesh& mesh = SkinnedMesh();
    SkinnedMeshRenderer& plain = NewSkinned(mesh, {&Bone({10, 0, 0}), &Bone({0, 5, 0})});
    SkinnedMeshRenderer& clothed = NewSkinned(mesh, {&Bone({10, 0, 0}), &Bone({0, 5, 0})});
    clothed.GetTransform().SetLocalPosition(Vector3f(1, 1, 1));
    // Static because the callback is a plain function pointer: a lambda converts to one only
    // without captures, and a static local needs none.
    static std::vector<float> heard;
    heard.clear();
    SetSkinnedClothUpdate([](SkinnedCloth&, const void* positions, const void* normals, const void* tangents,
                             int stride) {
        heard.assign(static_cast<const float*>(positions), static_cast<const float*>(positions) + 3);
        heard.push_back(float(stride));
        heard.push_back(normals ? 1.0F : 0.0F);
        heard.push_back(tangents ? 1.0F : 0.0F);
    });
    // The pass only tests this pointer for null and passes it on, and the callback above ignores
    // it, so any non-null address will do.
    clothed.SetCloth(reinterpret_cast<SkinnedCloth*>(&clothed));

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(SkinnedMeshRenderer::GetLastSkinnedRenderers(), std::vector<SkinnedMeshRenderer*>{&plain})
        << "while the game plays a clothed renderer waits for the cloth pass";
    m_Device.calls.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_EQ(m_Device.calls, (std::vector<std::string>{"begin 1", "skin to memory", "end"}));
    // World orientation with the root position (1, 1, 1) as origin.
    EXPECT_EQ(heard, (std::vector<float>{10, -1, -1, 32, 1, 0}));
    SkinnedMeshRenderer::PhysicsSkinPass();
    MappingVBO& skin = *static_cast<MappingVBO*>(clothed.GetSkinVBO());
    EXPECT_EQ(Floats(skin, 3), (std::vector<float>{10, -1, -1})) << "the CPU buffer reaches the skin buffer";
    // The callback is global and would otherwise stay installed for later tests.
    SetSkinnedClothUpdate(nullptr);
}

// Covers two buffer cases: an unmarked buffer is deleted and a new one created in its place, and a
// map that fails leaves the vertices untouched.
TEST_F(SkinnedMeshPass, ABufferWithoutTheSkinMarkIsReplacedAndAFailedMapDropsTheJob)
{
    Mesh& mesh = SkinnedMesh();
    SkinnedMeshRenderer& renderer = NewSkinned(mesh, {&Bone({10, 0, 0}), &Bone({0, 5, 0})});
    VBO* unmarked = m_Device.CreateVBO();
    renderer.SetSkinVBO(unmarked);
    const size_t buffersBefore = m_Device.buffers.size();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // A fresh buffer; the allocator may give it the freed one's address again.
    ASSERT_EQ(m_Device.buffers.size(), buffersBefore + 1);
    EXPECT_EQ(renderer.GetSkinVBO(), m_Device.buffers.back());
    EXPECT_EQ(m_Device.deleted, std::vector<VBO*>{unmarked});

    MappingVBO& skin = *static_cast<MappingVBO*>(renderer.GetSkinVBO());
    skin.failMapping = true;
    // Zeroed so that any write by the second pass would show.
    std::fill(skin.memory.begin(), skin.memory.end(), 0);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(Floats(skin, 3), (std::vector<float>{0, 0, 0})) << "the buffer keeps its vertices";
    // The one unmap belongs to the first pass; the failed map must not be followed by another.
    EXPECT_EQ(skin.unmaps, 1);
}
} // namespace
