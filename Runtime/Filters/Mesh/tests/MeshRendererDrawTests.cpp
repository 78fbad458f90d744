// Mesh renderers and meshes drawn now through the ES 2 device into an 8x4 target, read back by pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Filters/Mesh/DrawUtil.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "External/tintscape/Library/ShaderBuilder.h"

// Lists the classes the fixtures below create, either directly as with Mesh or by component name
// as with "MeshFilter". A component type added to a test's game object needs a line here too.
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
    RegisterClass<BuildSettings>();
}

namespace
{
// The constant color makes the result independent of textures and lighting, and Cull Off makes it
// independent of triangle winding. Green is 1 without blending, so a covered pixel reads exactly
// 255 in G and an uncovered one keeps the 0 of the clear.
const char* const kSolidText = "Shader \"Test/Green\" { SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } } }\n";

// Owns the GL context, the device and the objects of one test. The draw helpers work in clip units
// on a target 8 pixels wide, so one column is 0.25 units and the expected rows can be worked out
// by hand.
class MeshRendererDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object model is set up once per process and outlives each test, while the context
        // and the device below are made anew. Fixtures that derive from this one share the flag,
        // since they call this same function.
        static bool initialized = false;
        if (!initialized)
        {
            initialized = true;
            EnsureObjectModelInitialized();
            // Message identifiers come before the class initializers, because an InitializeClass
            // may register handlers for them. The handler tables are initialized last, when those
            // registrations are known.
            GetMessageHandler().InitializeMessageIdentifiers();
            Object::CallInitializeClasses();
            InitializeMessageHandlers();
        }
        // The context has to exist before a device is created on it, and the device has to be the
        // current one before shaders and meshes use it.
        ASSERT_TRUE(m_GL.Create(kEAGLRenderingAPIOpenGLES2));
        m_Device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(m_Device.get());
        Tintscape::InitializeLibrary();
        m_Device->SetViewport(0, 0, 8, 4);
    }
    // Takes things down in the reverse order of use: the game object, whose components refer to
    // the mesh and the material, then those objects, then the shader data, the device and at last
    // the context.
    void TearDown() override
    {
        if (m_GameObject)
            DestroyObjectWithComponents(m_GameObject);
        // The material goes before the shader it was created from. Members a test left null are
        // skipped, so fixtures that build only some of them can share this teardown.
        for (Object* object : {static_cast<Object*>(m_Material), static_cast<Object*>(m_Shader),
                               static_cast<Object*>(m_Mesh)})
            if (object)
                DestroyOneObject(object);
        // The default shader is not held by a member, so it is looked up and destroyed here while
        // the device still exists.
        if (Shader* shader = Shader::GetDefault())
            DestroyOneObject(shader);
        Shader::CleanupEmptyShaderData();
        Tintscape::CleanupLibrary();
        // The global pointer is cleared before the device is deleted, so that it never refers to a
        // dead device.
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_GL.Destroy();
    }

    // A quad over the whole clip square, drawn by a mesh renderer with a green material.
    MeshRenderer& BuildQuad()
    {
        // The objects are stored in the members because TearDown destroys what it finds there.
        // Call this once per test: a second call would replace the pointers and leave the first
        // set undestroyed.
        m_Mesh = NewTestObject<Mesh>();
        m_Mesh->AwakeFromLoad(4);
        // With the identity matrices of ClearTarget these corners are already clip coordinates, so
        // the quad covers all 8 columns.
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        m_Mesh->SetVertices(corners, 4);
        // The two triangles share the diagonal from vertex 1 to vertex 2, so the quad has no gap.
        const int32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        m_Mesh->SetTriangles(triangles, 6, 0, false);
        m_Shader = NewTestObject<Shader>();
        m_Shader->SetScript(kSolidText);
        m_Material = Material::CreateMaterial(*m_Shader, 0);
        m_GameObject = &CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // The renderer has no mesh of its own to set here; it draws the one its game object's
        // filter holds.
        m_GameObject->QueryComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
        MeshRenderer& renderer = *m_GameObject->QueryComponent<MeshRenderer>();
        renderer.SetMaterial(m_Material, 0);
        return renderer;
    }

    // Black target, identity view and projection.
    void ClearTarget()
    {
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(1 | 2, black, 1.0F, 0);
        // With both matrices at identity a world x lands on column (x + 1) * 4: -0.5 starts column
        // 2 and 0.5 starts column 6.
        m_Device->SetViewMatrix(Matrix4x4f::identity.m_Data);
        m_Device->SetProjectionMatrix(Matrix4x4f::identity.m_Data);
    }

    // Row 1 of the target as G values.
    std::vector<int> GreenRow()
    {
        // Four bytes per pixel, rows of 8 pixels without padding. The G byte of column x in row 1
        // is at (8 + x) * 4 + 1, which runs from 33 for the first column to 61 for the last. One
        // row is enough, as the quads span the full height.
        uint8_t pixels[8 * 4 * 4];
        EXPECT_TRUE(m_Device->ReadScreenPixels(0, 0, 8, 4, pixels));
        std::vector<int> green;
        for (int x = 0; x < 8; ++x)
            green.push_back(pixels[(1 * 8 + x) * 4 + 1]);
        return green;
    }

    // Clears to black, draws the renderer's sub-mesh 0 with its material, returns row 1 as G values.
    std::vector<int> DrawRow(MeshRenderer& renderer)
    {
        ClearTarget();
        // The matrix comes from the renderer and not from the transform. Under non-uniform scale
        // the renderer draws vertices that are already scaled and leaves the scale out of this
        // matrix; the transform's own matrix would scale them twice.
        const TransformInfo& info = renderer.GetTransformInfo();
        m_Device->SetWorldMatrixAndType(info.worldMatrix.m_Data, info.transformType);
        Material* material = renderer.GetMaterial(0);
        // Applies the pass and returns the vertex channels it reads, so it has to come before
        // Render, which needs both.
        const ChannelAssigns* channels = material->SetPass(0);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. That is why the pointer is tested again before the draw.
        EXPECT_NE(channels, nullptr);
        if (channels)
            renderer.Render(renderer.GetSubsetIndex(0), *channels);
        return GreenRow();
    }

    // Declared before the device, so the members' reverse destruction order also ends the device
    // before its context.
    GLContextFixture m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    // These four stay null until a test or a derived SetUp fills them; TearDown destroys those
    // that are set.
    GameObject* m_GameObject = nullptr;
    Mesh* m_Mesh = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
};

// Checks the pixels for uniform scale, non-uniform scale and translation with one renderer, so
// each step also shows that nothing of the step before is left over.
TEST_F(MeshRendererDraw, DrawsItsMeshAndThePrescaledCopyUnderNonUniformScale)
{
    MeshRenderer& renderer = BuildQuad();
    EXPECT_EQ(DrawRow(renderer), std::vector<int>(8, 255));

    // The quad shrinks to x from -0.5 to 0.5, which is columns 2 to 5.
    m_GameObject->GetTransform().SetLocalScale(Vector3f(0.5F, 1, 1));
    EXPECT_EQ(DrawRow(renderer), (std::vector<int>{0, 0, 255, 255, 255, 255, 0, 0}));
    EXPECT_NE(renderer.GetScaledMeshCopy(), nullptr) << "drawn through the hidden copy";

    // The scale returns to uniform before the move. Shifted by 1.5 the quad runs from 0.5 to 2.5,
    // so columns 6 and 7 are covered and the rest is clipped.
    m_GameObject->GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    m_GameObject->GetTransform().SetLocalPosition(Vector3f(1.5F, 0, 0));
    EXPECT_EQ(DrawRow(renderer), (std::vector<int>{0, 0, 0, 0, 0, 0, 255, 255}));
}

// The renderer keeps its material, so the pass is still applied and Render is still called; with
// the filter emptied it has to leave the clear color alone.
TEST_F(MeshRendererDraw, WithoutAMeshNothingIsDrawn)
{
    MeshRenderer& renderer = BuildQuad();
    m_GameObject->QueryComponent<MeshFilter>()->SetSharedMesh(nullptr);
    EXPECT_EQ(DrawRow(renderer), std::vector<int>(8, 0));
}
} // namespace

namespace
{
// Covers the two ways a renderer departs from its shared material: a copy of its own in the
// material slot, and a property block whose values are written into a material just before
// drawing.
TEST_F(MeshRendererDraw, InstantiatedMaterialsAndPropertyBlocks)
{
    MeshRenderer& renderer = BuildQuad();
    // The first call clones the material in slot 0, puts the clone in that slot and marks it with
    // the renderer's instance ID. A later call finds the clone there and returns it instead of
    // making another.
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
    // Added as a vector and read back below as a color: x, y, z, w become r, g, b, a with the
    // values unchanged.
    block->AddVector(tint, Vector4f(1, 0, 0.5F, 1));
    block->AddFloat(unused, 3.0F);
    renderer.SetPropertyBlock(block);
    // The list holds the property names a pass would read. The block has three values but only two
    // are asked for, so the third must not reach the material.
    EXPECT_TRUE(renderer.ApplyPropertyBlock(*copy, {shininess, tint}));
    EXPECT_FLOAT_EQ(copy->GetFloat(shininess), 0.25F);
    EXPECT_EQ(copy->GetColor(tint), ColorRGBAf(1, 0, 0.5F, 1));
    EXPECT_FALSE(copy->HasProperty(unused)) << "only what the pass reads is set";
    // The clone is held by no member, and TearDown destroys just the original in m_Material, so
    // the test has to destroy it.
    DestroyOneObject(copy);
}
} // namespace

namespace
{
// Quads of 0.25 x 2 clip units side by side, drawn through the batcher and one by one.
class MeshRendererBatchDraw : public MeshRendererDraw
{
protected:
    void SetUp() override
    {
        // The base comes first, as creating objects and parsing the shader need the object model
        // and the device.
        MeshRendererDraw::SetUp();
        m_Settings = NewTestObject<BuildSettings>();
        m_Settings->enableDynamicBatching = true;
        // The batcher takes its setting from this manager slot, so tests switch dynamic batching
        // by changing m_Settings between draws.
        SetManagerByIndex(ManagerContext::kBuildSettings, m_Settings);
        m_Shader = NewTestObject<Shader>();
        m_Shader->SetScript(kSolidText);
        // The renderers all share this one material and therefore one pass, so what splits a batch
        // in these tests is the transform type, the mesh size or the setting.
        m_Material = Material::CreateMaterial(*m_Shader, 0);
    }
    void TearDown() override
    {
        // Game objects go before the meshes their filters refer to. The base teardown runs last,
        // for it destroys the material and the shader and then the device; m_GameObject and m_Mesh
        // stay null in this fixture, so nothing is destroyed twice.
        for (GameObject* go : m_Objects)
            DestroyObjectWithComponents(go);
        for (Mesh* mesh : m_Meshes)
            DestroyOneObject(mesh);
        // The slot is emptied before the settings object is destroyed, so it never holds a dead
        // pointer.
        SetManagerByIndex(ManagerContext::kBuildSettings, nullptr);
        DestroyOneObject(m_Settings);
        MeshRendererDraw::TearDown();
    }

    // A quad 0.5 clip units wide (two pixel columns) from the left edge given, padded with
    // extra vertices up to the given count.
    Mesh& QuadMesh(float left, uint32_t vertexCount = 4)
    {
        Mesh& mesh = *NewTestObject<Mesh>();
        mesh.AwakeFromLoad(4);
        // Each vertex starts at the lower left corner, so vertex 0 is already right and the
        // padding from vertex 4 on lies on top of it. A count below 4 is raised to 4, since the
        // next lines write up to index 3.
        std::vector<Vector3f> vertices(std::max<uint32_t>(vertexCount, 4), Vector3f(left, -1, 0));
        vertices[1] = Vector3f(left + 0.5F, -1, 0);
        vertices[2] = Vector3f(left, 1, 0);
        vertices[3] = Vector3f(left + 0.5F, 1, 0);
        mesh.SetVertices(vertices.data(), uint32_t(vertices.size()));
        // The pass reads texture coordinates: a mesh without them never batches dynamically.
        const std::vector<Vector2f> uvs(vertices.size(), Vector2f(0, 0));
        mesh.SetUv(0, uvs.data(), uint32_t(uvs.size()));
        // A degenerate triangle takes the padding into the sub-mesh's vertex range.
        const int32_t last = int32_t(vertices.size()) - 1;
        // With 4 vertices last is 3 and just the first six indices are passed. With 10 vertices
        // last is 9 and all nine go in; the extra triangle uses vertex 0 twice, has no area and
        // colors no pixel.
        const int32_t triangles[9] = {0, 1, 2, 2, 1, 3, 0, 0, last};
        mesh.SetTriangles(triangles, last > 3 ? 9 : 6, 0, false);
        m_Meshes.push_back(&mesh);
        return mesh;
    }

    // Makes a new game object for each call, so several renderers may share a mesh, as the static
    // batch tests need.
    MeshRenderer& RendererOf(Mesh& mesh)
    {
        GameObject& go = CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(&go);
        go.QueryComponent<MeshFilter>()->SetSharedMesh(&mesh);
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        renderer.SetMaterial(m_Material, 0);
        return renderer;
    }

    // One sub-mesh per source, as the static batching of the sources would combine them.
    Mesh& CombinedOf(const std::vector<Mesh*>& sources)
    {
        // The combined mesh gets its own copy of the vertices. Moving a source afterwards does not
        // move it, which the buffer upload test below relies on.
        Mesh& combined = *NewTestObject<Mesh>();
        combined.AwakeFromLoad(4);
        m_Meshes.push_back(&combined);
        std::vector<CombineInstance> instances(sources.size());
        for (size_t i = 0; i < sources.size(); i++)
            instances[i].mesh = sources[i];
        CombineMeshes(instances, combined, false, true);
        return combined;
    }

    // A statically batched renderer of one sub-mesh of a combined mesh.
    MeshRenderer& SubsetRendererOf(Mesh& combined, uint32_t subset)
    {
        MeshRenderer& renderer = RendererOf(combined);
        // Maps material slot 0 to the given sub-mesh. Having subset indices is also what makes the
        // renderer count as statically batched, even when the index is 0.
        renderer.SetSubsetIndices({subset});
        return renderer;
    }

    // Row 1 as G values after the renderers were drawn through the batcher (or one by one).
    std::vector<int> Draw(const std::vector<MeshRenderer*>& renderers, bool batched)
    {
        ClearTarget();
        // Resets the counters, so Batches() and BatchedMeshes() describe the latest Draw and
        // nothing before it.
        m_Device->ResetFrameStats();
        // One SetPass serves the whole list; with a pass per renderer there would be nothing to
        // batch.
        const ChannelAssigns* channels = m_Material->SetPass(0);
        EXPECT_NE(channels, nullptr);
        BatchRenderer batch;
        for (MeshRenderer* renderer : renderers)
        {
            // The matrix and the transform type travel with each renderer, because the batcher
            // compares the types to decide which neighbors may share a batch.
            const TransformInfo& info = renderer->GetTransformInfo();
            if (batched)
                batch.Add(renderer, renderer->GetSubsetIndex(0), channels, info.worldMatrix, int(info.transformType));
            else
            {
                m_Device->SetWorldMatrixAndType(info.worldMatrix.m_Data, info.transformType);
                renderer->Render(renderer->GetSubsetIndex(0), *channels);
            }
        }
        // The batcher may hold back what was added until it is flushed, so this has to come before
        // the pixels or the counters are read. In the one by one case nothing was added.
        batch.Flush();
        return GreenRow();
    }

    // Counts batches and not draws: renderers drawn one by one leave it at 0.
    uint32_t Batches() const { return m_Device->GetFrameStats().counters.batches; }
    // Counts the meshes inside batches, so a mesh the batcher draws by itself is not included.
    uint32_t BatchedMeshes() const { return m_Device->GetFrameStats().counters.batchedMeshes; }

    BuildSettings* m_Settings = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshRendererBatchDraw, DynamicBatchesDrawWhatOneByOneDraws)
{
    // Three separate meshes with the same content, so that the batched mark can be checked on
    // each.
    Mesh* meshes[3] = {&QuadMesh(-1), &QuadMesh(-1), &QuadMesh(-1)};
    MeshRenderer& a = RendererOf(*meshes[0]);
    MeshRenderer& b = RendererOf(*meshes[1]);
    MeshRenderer& c = RendererOf(*meshes[2]);
    // The quads start at x = -1. Moved by 1 and 1.5 they start at 0 and 0.5, so a, b and c cover
    // columns 0-1, 4-5 and 6-7.
    b.GetGameObject().GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    c.GetGameObject().GetTransform().SetLocalPosition(Vector3f(1.5F, 0, 0));
    const std::vector<int> expected{255, 255, 0, 0, 255, 255, 255, 255};
    // The plain draw comes first, to prove the expected row before the batcher is held to it.
    EXPECT_EQ(expected, Draw({&a, &b, &c}, false));
    EXPECT_EQ(0u, Batches());
    for (Mesh* mesh : meshes)
        EXPECT_FALSE(mesh->IsMarkedBatched()) << "drawn one by one";
    EXPECT_EQ(expected, Draw({&a, &b, &c}, true));
    EXPECT_EQ(1u, Batches()) << "one chunk";
    EXPECT_EQ(3u, BatchedMeshes());
    for (Mesh* mesh : meshes)
    {
        EXPECT_TRUE(mesh->IsMarkedBatched()) << "every mesh of the chunk";
        EXPECT_EQ(m_Device->GetBatchFrameValue(), mesh->GetBatchFrameValue());
    }

    // Doubled, the quad spans -2 to -1, and the move by 2.5 puts it at 0.5 to 1.5. It still covers
    // columns 6 and 7, so the row stays the same and only the counters show that c left the batch.
    c.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    c.GetGameObject().GetTransform().SetLocalPosition(Vector3f(2.5F, 0, 0));
    EXPECT_EQ(expected, Draw({&a, &b, &c}, true));
    EXPECT_EQ(1u, Batches()) << "another transform type never shares the batch";
    EXPECT_EQ(2u, BatchedMeshes());

    m_Settings->enableDynamicBatching = false;
    EXPECT_EQ(expected, Draw({&a, &b, &c}, true));
    EXPECT_EQ(0u, Batches()) << "dynamic batching is a build setting";
}

TEST_F(MeshRendererBatchDraw, DynamicBatchesTakeMeshesUpToTheirVertexLimit)
{
    const ChannelAssigns* channels = m_Material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    uint32_t channelCount = 0;
    // Clearing the lowest set bit on each turn counts the channels: binary 101 becomes 100 and
    // then 0, which makes two.
    for (uint32_t mask = channels->GetSourceMap(); mask; mask &= mask - 1)
        channelCount++;
    // The limit applies to vertices times channels. With two channels, for example, a mesh of 450
    // vertices still batches and one of 451 does not.
    const uint32_t largest = 900 / channelCount;
    struct Case
    {
        uint32_t vertices;
        uint32_t batches;
    };
    // Both meshes of a case have the same size, so one vertex too many keeps both out and the
    // batch count drops to 0 while the pixels stay the same.
    for (const Case c : { Case{largest, 1}, Case{largest + 1, 0} })
    {
        MeshRenderer& a = RendererOf(QuadMesh(-1, c.vertices));
        MeshRenderer& b = RendererOf(QuadMesh(0, c.vertices));
        EXPECT_EQ((std::vector<int>{255, 255, 0, 0, 255, 255, 0, 0}), Draw({&a, &b}, true)) << c.vertices;
        EXPECT_EQ(c.batches, Batches()) << c.vertices << " vertices of " << channelCount << " channels";
    }
}

TEST_F(MeshRendererBatchDraw, StaticBatchesDrawTheirSubMeshesOfTheCombinedMeshInOneDraw)
{
    // Sub-mesh 0 covers columns 0-1 and sub-mesh 1 covers columns 6-7, so a draw of the wrong
    // index range would show in the row.
    Mesh& combined = CombinedOf({&QuadMesh(-1), &QuadMesh(0.5F)});
    ASSERT_EQ(2u, combined.GetSubMeshCount());

    MeshRenderer& a = SubsetRendererOf(combined, 0);
    MeshRenderer& b = SubsetRendererOf(combined, 1);
    // Checked on sub-mesh 0, where an index taken straight from the sub-mesh number would be 0 and
    // look like no static batch.
    ASSERT_NE(0, a.GetStaticBatchIndex());
    const std::vector<int> expected{255, 255, 0, 0, 0, 0, 255, 255};
    EXPECT_EQ(expected, Draw({&a, &b}, false));
    EXPECT_FALSE(combined.IsMarkedBatched());
    EXPECT_EQ(expected, Draw({&a, &b}, true));
    EXPECT_EQ(1u, Batches());
    EXPECT_EQ(2u, BatchedMeshes());
    EXPECT_TRUE(combined.IsMarkedBatched());
    EXPECT_EQ(m_Device->GetBatchFrameValue(), combined.GetBatchFrameValue());
}

// The batch's look-up of a mesh's buffer writes what changed, whichever way the mesh is then
// drawn: also a mesh drawn only through dynamic batches has a buffer that matches it.
TEST_F(MeshRendererBatchDraw, ABatchLookUpWritesAChangedMeshToItsBuffer)
{
    Mesh& leftMesh = QuadMesh(-1);
    Mesh& rightMesh = QuadMesh(0);
    MeshRenderer& left = RendererOf(leftMesh);
    MeshRenderer& right = RendererOf(rightMesh);
    Mesh& combined = CombinedOf({&leftMesh, &rightMesh});
    MeshRenderer& first = SubsetRendererOf(combined, 0);
    MeshRenderer& second = SubsetRendererOf(combined, 1);
    // Moves the left quad from columns 0-1 to columns 6-7. The vertex count stays 4 and the
    // triangles are untouched, so just the vertex buffer is out of date afterwards.
    auto moveLeftQuad = [&leftMesh] {
        const Vector3f corners[4] = {{0.5F, -1, 0}, {1, -1, 0}, {0.5F, 1, 0}, {1, 1, 0}};
        leftMesh.SetVertices(corners, 4);
    };

    // The steps build on one another and must stay in this order: each expects uploads for what
    // changed since the step before. The first makes two meshes' buffers, the move rewrites one
    // vertex buffer, and the combined mesh gets its buffers on its first use in the last step.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        std::vector<MeshRenderer*> renderers;
        bool dynamicBatching;
        std::vector<int> row;
        // Uploads of mesh buffers during the step's draw. The geometry a dynamic batch builds for
        // itself is not part of them, or the second step could not expect 1 and 0.
        uint32_t vertexUploads, indexUploads;
    } steps[] = {
        {"a dynamic batch", [] {}, {&left, &right}, true, {255, 255, 0, 0, 255, 255, 0, 0}, 2, 2},
        {"a moved quad in a dynamic batch", moveLeftQuad, {&left, &right}, true, {0, 0, 0, 0, 255, 255, 255, 255}, 1, 0},
        {"one by one from the buffers", [] {}, {&left, &right}, false, {0, 0, 0, 0, 255, 255, 255, 255}, 0, 0},
        {"one by one again", [] {}, {&left, &right}, false, {0, 0, 0, 0, 255, 255, 255, 255}, 0, 0},
        {"a static run of the combined mesh", [] {}, {&first, &second}, true, {255, 255, 0, 0, 255, 255, 0, 0}, 1, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        // The renderers go through the batcher in each step; with the setting off it draws them
        // singly from their own buffers.
        m_Settings->enableDynamicBatching = step.dynamicBatching;
        EXPECT_EQ(step.row, Draw(step.renderers, true));
        const GfxDeviceStats::Counters& counters = m_Device->GetFrameStats().counters;
        EXPECT_EQ(step.vertexUploads, counters.vertexBufferUploads);
        EXPECT_EQ(step.indexUploads, counters.indexBufferUploads);
    }
}

TEST_F(MeshRendererBatchDraw, AStaticRunStopsBeforeTheIndexLimit)
{
    // Three sub-meshes of 20004 indices each: two fit in 49152, the third would not.
    Mesh& heavy = QuadMesh(-1);
    std::vector<int32_t> triangles{0, 1, 2, 2, 1, 3};
    // Pads with index 0, which gives triangles without area: the index count grows to 6668
    // triangles while the pixels stay those of one quad.
    triangles.resize(20004, 0);
    heavy.SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, false);
    // The three sub-meshes lie on the same two columns, so the row cannot tell how they were
    // grouped; the counters below do.
    Mesh& combined = CombinedOf({&heavy, &heavy, &heavy});
    std::vector<MeshRenderer*> renderers;
    for (uint32_t i = 0; i < 3; i++)
        renderers.push_back(&SubsetRendererOf(combined, i));
    EXPECT_EQ((std::vector<int>{255, 255, 0, 0, 0, 0, 0, 0}), Draw(renderers, true));
    EXPECT_EQ(1u, Batches());
    EXPECT_EQ(2u, BatchedMeshes()) << "the third is drawn by itself";
}
} // namespace

namespace
{
// A mesh of three sub-meshes, the quarters of the clip square from the left,
// with the green material's pass applied over a black target.
class DrawUtilTest : public MeshRendererDraw
{
protected:
    void SetUp() override
    {
        MeshRendererDraw::SetUp();
        ClearTarget();
        m_Device->SetWorldMatrix(Matrix4x4f::identity.m_Data);
        m_Shader = NewTestObject<Shader>();
        m_Shader->SetScript(kSolidText);
        m_Material = Material::CreateMaterial(*m_Shader, 0);
        m_Mesh = NewTestObject<Mesh>();
        m_Mesh->AwakeFromLoad(4);
        Vector3f corners[16];
        // Four quads of vertices but three sub-meshes, so vertices 12 to 15 are never drawn.
        // Quarter q covers columns 2q and 2q + 1.
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            const float left = -1 + quarter * 0.5F, right = left + 0.5F;
            const Vector3f quad[4] = {{left, -1, 0}, {right, -1, 0}, {left, 1, 0}, {right, 1, 0}};
            std::memcpy(corners + quarter * 4, quad, sizeof(quad));
        }
        m_Mesh->SetVertices(corners, 16);
        // The sub-meshes have to exist before the loop fills them by index.
        m_Mesh->SetSubMeshCount(3);
        for (int sub = 0; sub < 3; ++sub)
        {
            // Each sub-mesh indexes its own four vertices: sub-mesh 1 uses 4, 5, 6 and 6, 5, 7.
            const int32_t v = sub * 4;
            const int32_t triangles[6] = {v, v + 1, v + 2, v + 2, v + 1, v + 3};
            m_Mesh->SetTriangles(triangles, 6, sub, false);
        }
        // The pass stays applied when SetUp ends, so the tests can call the draw functions
        // directly with these channels.
        m_Channels = m_Material->SetPass(0);
        ASSERT_NE(nullptr, m_Channels);
    }
    // A running total that this fixture does not reset, so tests compare differences.
    uint32_t DrawCalls() const { return m_Device->GetFrameStats().counters.drawCalls; }

    const ChannelAssigns* m_Channels = nullptr;
};
} // namespace

TEST_F(DrawUtilTest, ASubMeshPastTheLastDrawsTheLastAndRawDrawsFromTheMeshBuffer)
{
    // With two sub-meshes left the last is number 1, on columns 2-3, so asking for number 5 below
    // must color those.
    m_Mesh->SetSubMeshCount(2);
    uint32_t channelSet = 0;
    // Gets the buffer for the channels the pass reads and fills in the channel set that the draw
    // call has to be given along with it.
    VBO* vbo = m_Mesh->GetSharedVBO(m_Channels->GetSourceMap(), channelSet);
    ASSERT_NE(nullptr, vbo);
    DrawUtil::DrawMeshSubsetWithVBO(*vbo, *m_Mesh, *m_Channels, 5, channelSet, -1);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255, 0, 0, 0, 0}), GreenRow());
    // The target is not cleared in between: columns 2 and 3 are still green from the first draw,
    // and this one adds columns 0 and 1.
    DrawUtil::DrawMeshRaw(*m_Channels, *m_Mesh, 0);
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255, 0, 0, 0, 0}), GreenRow());
}

TEST_F(DrawUtilTest, DrawMeshDrawsEverySubMeshAtTheMatrixAndRestoresTheMatrices)
{
    Matrix4x4f view, world, shift;
    // The shift in depth changes no column but makes the view differ from identity, so a draw that
    // reset the view instead of restoring it would be caught.
    view.SetTranslate(Vector3f(0, 0, 0.25F));
    world.SetScale(Vector3f(1, 1, 1));
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    // A quarter of the square to the right: quarters 1 to 3 land on 2 to 4 (the last is off the target).
    shift.SetTranslate(Vector3f(0.5F, 0, 0));
    const uint32_t before = DrawCalls();
    // A sub-mesh index of -1 draws them all, one draw call each.
    DrawUtil::DrawMesh(*m_Channels, *m_Mesh, shift, -1);
    EXPECT_EQ(3u, DrawCalls() - before);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255, 255, 255, 255, 255}), GreenRow());
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), m_Device->GetViewMatrix(), sizeof(float) * 16));
    EXPECT_EQ(0, std::memcmp(world.GetPtr(), m_Device->GetWorldMatrix(), sizeof(float) * 16));

    // Also sets the view back to identity. Sub-mesh 1 is then drawn alone and without the shift,
    // so it lands on its own columns 2-3.
    ClearTarget();
    DrawUtil::DrawMesh(*m_Channels, *m_Mesh, Matrix4x4f::identity, 1);
    EXPECT_EQ(1u, DrawCalls() - before - 3);
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255, 0, 0, 0, 0}), GreenRow());
}

// A new stack already has a current matrix, so it can be read without a push first.
TEST(MatrixStack, StartsOneDeepWithTheIdentity)
{
    MatrixStack stack;
    EXPECT_EQ(1, stack.GetDepth());
    EXPECT_EQ(0, std::memcmp(Matrix4x4f::identity.GetPtr(), stack.GetMatrix().GetPtr(), sizeof(float) * 16));
}
