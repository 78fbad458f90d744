/*
 * Checks when a mesh fills its vertex and index buffers, what it tells its listeners, and how
 * instantiated copies are owned. A counting device stands in for the real one, and the buffers it
 * hands out record each upload, so the tests compare running totals after a change and a request
 * for the shared buffer. Meshes must be awoken before their buffer is looked at, because loading
 * creates and first fills it.
 */
#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"

namespace
{
class MeshBuffers : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The base class tears down first, while the counting device is still the current one.
        MeshTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A quad awoken as if loaded: its buffer created and filled once.
    Mesh& LoadedQuad(uint32_t channels)
    {
        Mesh& mesh = NewQuad(channels);
        mesh.AwakeFromLoad(0);
        return mesh;
    }
    // The cast holds because the fixture's device creates the buffers; the mesh must already have
    // one.
    CountingVBO& Buffer(Mesh& mesh) { return *static_cast<CountingVBO*>(mesh.GetVBO()); }

    CountingDevice m_Device;
};

TEST_F(MeshBuffers, UploadsOnlyAfterChanges)
{
    Mesh& mesh = LoadedQuad(kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0);
    CountingVBO& vbo = Buffer(mesh);
    EXPECT_EQ(vbo.vertexUploads, 1);
    EXPECT_EQ(vbo.indexUploads, 1);
    EXPECT_EQ(mesh.GetUploadedChannels(), 1u | 2u | 8u);
    // Position, normal and one texture coordinate take 12 + 12 + 8 = 32 bytes.
    EXPECT_EQ(vbo.lastVertices.channelStrides[kShaderChannelNormal], 32);
    EXPECT_EQ(vbo.lastVertices.vertexCount, 4);
    EXPECT_EQ(vbo.lastIndices.count, 6);

    // The steps run in order on one mesh and the upload counts are totals since loading, so moving
    // or adding a step shifts the numbers of those after it.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        uint32_t asked;
        int vertexUploads, indexUploads;
        uint32_t missing;
    } steps[] = {
        {"fewer channels, nothing changed", [] {}, 1, 1, 1, 0},
        {"tangents are reported missing", [] {}, 1 | 32, 2, 1, 32},
        {"the same again reuses the upload", [] {}, 1 | 32, 2, 1, 32},
        {"indices only",
         [&] {
             const int32_t t[3] = {0, 1, 2};
             mesh.SetTriangles(t, 3, 0, false);
         },
         1, 2, 2, 0},
        {"colour is added white",
         [] {}, 1 | 4, 3, 2, 0},
        {"lost storage is refilled", [&] { vbo.lost = true; }, 1, 4, 2, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.change();
        // A value that no step expects, so a call that leaves the output unwritten fails.
        uint32_t missing = 99;
        EXPECT_EQ(mesh.GetSharedVBO(s.asked, missing), &vbo);
        // Reset after the request, otherwise the buffer would still report its storage as lost.
        vbo.lost = false;
        EXPECT_EQ(vbo.vertexUploads, s.vertexUploads);
        EXPECT_EQ(vbo.indexUploads, s.indexUploads);
        EXPECT_EQ(missing, s.missing);
    }
    ColorRGBA32 colors[4];
    mesh.GetColors32(colors);
    EXPECT_EQ(colors[3].r, 255);
    EXPECT_EQ(colors[3].a, 255);
    // The colour requested above was added to the mesh's own data: 32 bytes plus 4.
    EXPECT_EQ(mesh.GetVertexData().GetVertexSize(), 36u);
    EXPECT_EQ(vbo.lastVertices.extraWords[kShaderChannelColor], 7);
}

TEST_F(MeshBuffers, NoIndicesNoBuffer)
{
    Mesh& mesh = NewMesh();
    const Vector3f v[3] = {};
    mesh.SetVertices(v, 3);
    mesh.AwakeFromLoad(0);
    uint32_t missing = 0;
    EXPECT_EQ(mesh.GetSharedVBO(1, missing), nullptr);
    // Nothing was uploaded, so the changes must stay pending for a later request.
    EXPECT_TRUE(mesh.IsVertexDataDirty());
    CountingVBO other;
    EXPECT_FALSE(mesh.UploadToVBO(1, missing, other));
    EXPECT_EQ(other.vertexUploads, 0);
}

TEST_F(MeshBuffers, UsersHearChangesAndTheDeletionOnce)
{
    Mesh& mesh = LoadedQuad(0);
    MeshListener& first = NewListener(mesh);
    MeshListener& second = NewListener(mesh);
    mesh.RecalculateBounds();
    EXPECT_EQ(first.heard, (std::vector<std::string>{"OnDidModifyMeshBounds"}));
    // Taken before the mesh is destroyed, to compare with what the device was told to delete.
    VBO* vbo = mesh.GetVBO();

    first.heard.clear();
    second.heard.clear();
    DestroyOneObject(&mesh);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"OnDidModifyMeshDelete"}));
    EXPECT_EQ(second.heard, (std::vector<std::string>{"OnDidModifyMeshDelete"}));
    EXPECT_FALSE(first.node.IsInList());
    EXPECT_EQ(m_Device.deleted, (std::vector<VBO*>{vbo}));
}

TEST_F(MeshBuffers, InstantiatedCopiesBelongToTheirOwner)
{
    Mesh& rock = LoadedQuad(0);
    rock.SetName("Rock");
    rock.SetMeshCompression(1);
    Mesh& ownerObject = NewMesh("Owner");
    Mesh* copy = Mesh::GetInstantiatedMesh(&rock, ownerObject);
    ASSERT_NE(copy, &rock);
    EXPECT_STREQ(copy->GetName(), "Rock Instance");
    EXPECT_EQ(copy->GetOwnerInstanceID(), ownerObject.GetInstanceID());
    // Asking again with a copy the owner already holds returns that copy and makes no second one.
    EXPECT_EQ(Mesh::GetInstantiatedMesh(copy, ownerObject), copy);
    // The copy went through the compressed form: 20-bit positions over a range of 1.
    std::vector<Vector3f> positions(4);
    copy->GetVertices(positions.data());
    // One step of 20 bits over a range of 1 is about 9.5e-7, just inside the tolerance.
    EXPECT_NEAR(positions[3].x, 1.0F, 1e-6);
    EXPECT_NE(copy->GetVBO(), nullptr);

    // With no source mesh the result is an empty one named after the owner.
    Mesh* fresh = Mesh::GetInstantiatedMesh(nullptr, ownerObject);
    EXPECT_STREQ(fresh->GetName(), "Owner");
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
}
}
