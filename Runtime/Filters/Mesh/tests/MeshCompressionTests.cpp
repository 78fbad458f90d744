/*
 * Packs meshes into quantised bit streams and checks what comes back, both in the streams
 * themselves and after a full write and read. Compress fills a CompressedMesh, and Decompress
 * turns it into a mesh again or refuses streams that contradict each other, leaving the target
 * empty. The last test covers the welding and cooking of collision geometry, and which changes
 * mark the cooked data for a rebuild.
 */
#include <sys/resource.h>

#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"

namespace
{
class MeshCompression : public MeshTest
{
protected:
    // Writes the mesh at the level and reads it into a new mesh.
    Mesh& RoundTrip(Mesh& source, int level)
    {
        // The level stays set on the source and also travels with the data, so the copy reports it
        // too.
        source.SetMeshCompression(level);
        Mesh& copy = NewMesh();
        ReadObject(copy, WriteObject(source));
        return copy;
    }
};

TEST_F(MeshCompression, SkinWeightsAreStoredInThirtyFirsts)
{
    struct Case
    {
        float weights[4];
        // Weights are stored as parts of 31 until a vertex reaches that total. A full weight is 31
        // and ends the vertex after one item; two halves are 15 and 16; four quarters store 7, 7,
        // 7, and the fourth is implied as 31 - 21 = 10, though its bone index is still stored.
        std::vector<uint32_t> stored;
        std::vector<uint32_t> bones;
        float decoded[4];
    } cases[] = {
        {{1, 0, 0, 0}, {31}, {5}, {1, 0, 0, 0}},
        {{0.5F, 0.5F, 0, 0}, {15, 16}, {5, 6}, {15 / 31.0F, 16 / 31.0F, 0, 0}},
        {{0.25F, 0.25F, 0.25F, 0.25F}, {7, 7, 7}, {5, 6, 7, 8}, {7 / 31.0F, 7 / 31.0F, 7 / 31.0F, 10 / 31.0F}},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = NewQuad(0);
        // The four vertices share one influence, so the streams repeat one pattern. Its first run
        // is compared below, and the last vertex of the copy shows that the reader stayed in step.
        Mesh::Skin skin(4);
        for (BoneInfluence& influence : skin)
            for (int i = 0; i < 4; ++i)
            {
                influence.weight[i] = c.weights[i];
                influence.boneIndex[i] = 5 + i;
            }
        ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 4));
        CompressedMesh compressed;
        compressed.Compress(mesh, 2);
        // Unpacking writes m_NumItems values, so both vectors are sized beforehand.
        std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems), bones(compressed.m_BoneIndices.m_NumItems);
        UnpackIntBitVector(compressed.m_Weights, weights.data());
        UnpackIntBitVector(compressed.m_BoneIndices, bones.data());
        ASSERT_EQ(weights.size(), c.stored.size() * 4);
        EXPECT_EQ(std::vector<uint32_t>(weights.begin(), weights.begin() + c.stored.size()), c.stored);
        EXPECT_EQ(std::vector<uint32_t>(bones.begin(), bones.begin() + c.bones.size()), c.bones);

        Mesh& copy = RoundTrip(mesh, 2);
        ASSERT_EQ(copy.GetSkin().size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(copy.GetSkin()[3].weight[i], c.decoded[i]) << i;
    }
}

TEST_F(MeshCompression, ChannelsSurviveQuantisation)
{
    Mesh& mesh = NewQuad(kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0);
    const ColorRGBA32 colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    mesh.SetColors32(colors, 4);
    const Vector4f tangents[4] = {{1, 0, 0, -1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, -1, 1}};
    mesh.SetTangents(tangents, 4);
    const Matrix4x4f pose;
    mesh.SetBindposes(&pose, 1);

    Mesh& copy = RoundTrip(mesh, 3);
    EXPECT_TRUE(m_Log.Empty()) << m_Log.All();
    // The bits stand for positions 1, normals 2, colours 4, the first UV set 8 and tangents 32.
    EXPECT_EQ(copy.GetAvailableChannels(), 1u | 2u | 4u | 8u | 32u);
    ColorRGBA32 out[4];
    copy.GetColors32(out);
    EXPECT_EQ(out[2].g, 10);
    EXPECT_EQ(out[3].a, 16);
    StrideIterator<Vector3f> n = copy.GetVertexData().MakeChannelIteratorVector3f(kShaderChannelNormal);
    StrideIterator<Vector4f> t = copy.GetVertexData().MakeChannelIteratorVector4f();
    // A zero range quantises every x and y to the start; z comes back from the sign.
    EXPECT_FLOAT_EQ(n[1].z, 1.0F);
    EXPECT_EQ(t[0].w, -1.0F);
    EXPECT_EQ(t[1].w, 1.0F);
    // The direction is quantised and needs a tolerance, while w is just a sign and is compared
    // exactly above.
    EXPECT_NEAR(t[3].z, -1.0F, 0.01F);
    EXPECT_EQ(copy.GetBindposes().size(), 1u);
    EXPECT_EQ(copy.GetMeshCompression(), 3);
}

TEST_F(MeshCompression, OnlyTheSecondUvSetIsDroppedWithAWarning)
{
    Mesh& mesh = NewQuad(0);
    const Vector2f uv[4] = {};
    mesh.SetUv(1, uv, 4);
    LogCapture log;
    Mesh& copy = RoundTrip(mesh, 1);
    EXPECT_FALSE(log.Find("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. "
                          "UVs will be dropped.").message.empty());
    EXPECT_EQ(copy.GetAvailableChannels(), 1u);
}

// The two UV sets are packed from one joined copy; without vertices that copy is empty
// (the sanitizer build reports any access to its first element).
TEST_F(MeshCompression, AMeshWithoutVerticesButWithBothUvSetsCompressesToEmptyStreams)
{
    Mesh& mesh = NewMesh();
    // The layout names both UV sets although there is no vertex to fill them.
    mesh.ResizeVertices(0, kVertexChannelMaskVertex | kVertexChannelMaskTexCoord0 | kVertexChannelMaskTexCoord1);
    CompressedMesh compressed;
    compressed.Compress(mesh, 2);
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
    EXPECT_TRUE(compressed.m_UV.m_Data.empty());
    Mesh& copy = NewMesh();
    // Zero vertices need zero items, so empty streams count as valid input and not as a refusal.
    EXPECT_TRUE(compressed.Decompress(copy));
    EXPECT_EQ(copy.GetVertexCount(), 0u);
}

TEST_F(MeshCompression, StreamsThatDoNotFitAreRefusedBeforeDecoding)
{
    struct Case
    {
        const char* name;
        // Damages one stream of a sound CompressedMesh made from a quad of 4 vertices and 6
        // indices.
        std::function<void(CompressedMesh&)> spoil;
        const char* message;
    } cases[] = {
        {"bit width", [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 40; }, "m_Vertices asks for a bit size of 40"},
        {"short data", [](CompressedMesh& c) { c.m_Triangles.m_Data.resize(1); }, "m_Triangles holds 1 bytes"},
        {"index beyond the vertices",
         [](CompressedMesh& c) {
             const uint16_t indices[3] = {0, 1, 9};
             PackInt16BitVector(c.m_Triangles, indices, 3);
         },
         "index 9 is beyond its 4 vertices"},
        {"too few normals", [](CompressedMesh& c) { c.m_NormalSigns = PackedIntVector(); },
         "m_NormalSigns holds 0 items, but the mesh needs 4"},
        {"a huge count of zero-bit indices",
         [](CompressedMesh& c) {
             // Items of zero bits need no bytes, so a check of the count against the data length
             // finds nothing amiss; the upper limit on items has to stop it. At two bytes an index
             // the count would take about 1.19 GB.
             c.m_Triangles.m_NumItems = 0x23812849;
             c.m_Triangles.m_BitSize = 0;
             c.m_Triangles.m_Data.clear();
         },
         "m_Triangles holds 595667017 items; at most 16777216 are allowed"},
    };
    // A refused stream must not have been sized first (the count above asks for over a gigabyte).
    auto peakResidentKiB = [] {
        rusage usage{};
        // ru_maxrss is the highest resident size the process has reached, in KiB on Linux. It does
        // not fall when memory is freed, so a large buffer that was filled and dropped again still
        // shows.
        getrusage(RUSAGE_SELF, &usage);
        return long(usage.ru_maxrss);
    };
    const long peakBefore = peakResidentKiB();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = NewQuad(kVertexChannelMaskNormal);
        CompressedMesh compressed;
        compressed.Compress(mesh, 2);
        c.spoil(compressed);
        LogCapture log;
        Mesh& target = NewMesh();
        EXPECT_FALSE(compressed.Decompress(target));
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        EXPECT_EQ(target.GetVertexCount(), 0u);
        EXPECT_EQ(target.GetIndexCount(), 0u);
    }
    // The margin is 256 MiB: room for ordinary work, but far below what the refused index count
    // asks for.
    EXPECT_LT(peakResidentKiB(), peakBefore + 256 * 1024);
}

TEST_F(MeshCompression, CollisionDataIsCookedWeldedAndMarked)
{
    Mesh& mesh = NewMesh();
    // Two corners share positions: four vertices weld to three.
    const Vector3f v[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.SetVertices(v, 4);
    const int32_t one[3] = {0, 2, 3};
    mesh.SetTriangles(one, 3, 0, false);
    std::vector<Vector3f> welded;
    std::vector<uint16_t> triangles;
    std::vector<int> remap;
    ASSERT_TRUE(ExtractCollisionGeometry(mesh, welded, triangles, remap));
    EXPECT_EQ(welded.size(), 3u);
    // Vertex 3 repeats the position of vertex 1, so the triangle 0, 2, 3 becomes 0, 2, 1 in the
    // welded numbering.
    EXPECT_EQ(triangles, (std::vector<uint16_t>{0, 2, 1}));

    mesh.CookCollisionMeshes();
    // Without usage flags cooking makes no triangle stream, so the flags must be set before the
    // call that should produce one.
    EXPECT_EQ(mesh.GetCollisionMeshData().GetTriangleStream(), nullptr);
    mesh.SetMeshUsageFlags(kMeshUsageTriangleMesh | kMeshUsageConvexMesh);
    mesh.CookCollisionMeshes();
    ASSERT_NE(mesh.GetCollisionMeshData().GetTriangleStream(), nullptr);
    EXPECT_GT(mesh.GetCollisionMeshData().GetTriangleStream()->GetWritePosition(), 0u);
    ASSERT_NE(mesh.GetCollisionMeshData().GetConvexStream(), nullptr);

    EXPECT_FALSE(mesh.GetCollisionMeshData().NeedsRebuild());
    const Vector2f uv[4] = {};
    // Collision shapes depend on positions: new UVs leave the cooked data valid, while setting
    // vertices marks it even when the values are the same.
    mesh.SetUv(0, uv, 4);
    EXPECT_FALSE(mesh.GetCollisionMeshData().NeedsRebuild());
    mesh.SetVertices(v, 4);
    EXPECT_TRUE(mesh.GetCollisionMeshData().NeedsRebuild());

    Mesh& empty = NewMesh();
    EXPECT_FALSE(ExtractCollisionGeometry(empty, welded, triangles, remap));
}
}
