/*
 * Joins small hand-built meshes with CombineMeshes and compares the result index by index. The
 * expected numbers follow one rule: a source's vertices are appended after those before it, and
 * its indices are raised by the number already there. The third argument of CombineMeshes merges
 * the sources into one sub-mesh, the fourth applies the instance matrices. Instances hold pointers
 * to their meshes, so a mesh must outlive the call that combines it.
 */
#include <cmath>

#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"

namespace
{
class MeshCombiner : public MeshTest
{
protected:
    // A mesh of `count` vertices along x starting at x0, whose one sub-mesh is the index list.
    Mesh& Line(uint32_t count, float x0, const std::vector<int32_t>& indices, bool strip)
    {
        Mesh& mesh = NewMesh();
        std::vector<Vector3f> v(count);
        // y alternates between 0 and 1, so three neighbouring vertices form a real triangle and do
        // not lie on one line.
        for (uint32_t i = 0; i < count; ++i)
            v[i] = Vector3f(x0 + float(i), float(i % 2), 0);
        mesh.SetVertices(v.data(), count);
        mesh.SetTriangles(indices.data(), uint32_t(indices.size()), 0, strip);
        return mesh;
    }
    static std::vector<int> Indices(const Mesh& mesh)
    {
        std::vector<int> out;
        // The buffer is raw bytes, and the cast is right only while a mesh stores its indices in
        // 16 bits.
        const uint16_t* p = reinterpret_cast<const uint16_t*>(mesh.GetIndexBuffer().data());
        for (uint32_t i = 0; i < mesh.GetIndexCount(); ++i)
            out.push_back(p[i]);
        return out;
    }
    static CombineInstance Instance(Mesh& mesh, int subMesh = 0, const Matrix4x4f& m = Matrix4x4f::identity)
    {
        CombineInstance instance;
        instance.mesh = &mesh;
        instance.subMeshIndex = subMesh;
        instance.transform = m;
        return instance;
    }
};

TEST_F(MeshCombiner, StripsJoinWithRepeatedIndices)
{
    Mesh& a = Line(4, 0, {0, 1, 2, 3}, true);
    Mesh& b = Line(5, 10, {0, 1, 2, 3, 4}, true);
    Mesh& c = Line(3, 20, {0, 1, 2}, true);
    Mesh& out = NewMesh("Out");

    // b's vertices follow a's four, so its indices become 4 to 8. Repeating the last index 3 and
    // the first index 4 joins the strips through triangles without area, and b starts at position
    // 6, an even one, which keeps its winding.
    CombineMeshes({Instance(a), Instance(b)}, out, true, false);
    EXPECT_EQ(Indices(out), (std::vector<int>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8}));

    // After a and b the strip has 11 indices, an odd number, so the first index of c is repeated
    // once more: 8, 9, 9 fill positions 11 to 13 and c starts at the even position 14. The output
    // is used a second time, and its 12 vertices show that the earlier result was replaced.
    CombineMeshes({Instance(a), Instance(b), Instance(c)}, out, true, false);
    EXPECT_EQ(Indices(out), (std::vector<int>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8, 9, 9, 9, 10, 11}));
    ASSERT_EQ(out.GetSubMeshCount(), 1u);
    const SubMesh& merged = out.GetSubMesh(0);
    EXPECT_EQ(merged.indexCount, 17u);
    EXPECT_TRUE(merged.isTriStrip);
    EXPECT_EQ(merged.vertexCount, 12u);
    // A strip of 17 indices has 15 triples; the 9 that repeat an index are not counted.
    EXPECT_EQ(merged.triangleCount, 2u + 3u + 1u);
    EXPECT_EQ(out.GetVertexCount(), 12u);
}

TEST_F(MeshCombiner, OneListTurnsEverythingIntoLists)
{
    Mesh& strip = Line(4, 0, {0, 1, 2, 3}, true);
    Mesh& list = Line(3, 10, {0, 2, 1}, false);
    Mesh& out = NewMesh("Out");
    // The strip's second triangle 1, 2, 3 comes out as 2, 1, 3, because every other triangle of a
    // strip is wound the opposite way. The list is raised by the strip's 4 vertices, so 0, 2, 1
    // becomes 4, 6, 5.
    CombineMeshes({Instance(strip), Instance(list)}, out, true, false);
    EXPECT_EQ(Indices(out), (std::vector<int>{0, 1, 2, 2, 1, 3, 4, 6, 5}));
    EXPECT_FALSE(out.GetSubMesh(0).isTriStrip);
    EXPECT_EQ(out.GetSubMesh(0).triangleCount, 3u);
}

TEST_F(MeshCombiner, WithoutMergingEachInstanceGetsItsSubMesh)
{
    Mesh& a = Line(3, 0, {0, 1, 2}, false);
    Mesh& b = Line(4, 10, {0, 1, 2, 2, 1, 3}, false);
    Mesh& out = NewMesh("Out");
    // The default instance in second place adds no sub-mesh, so four instances give three. a is
    // named twice and its vertices are copied twice, at 0 and at 3.
    CombineMeshes({Instance(a), CombineInstance(), Instance(a), Instance(b)}, out, false, false);
    ASSERT_EQ(out.GetSubMeshCount(), 3u);
    struct Expected
    {
        // firstByte counts two bytes per index, so the third sub-mesh starts at (3 + 3) * 2 = 12;
        // its firstVertex is 3 + 3 = 6.
        uint32_t firstByte, indexCount, firstVertex, vertexCount;
    } expected[] = {{0, 3, 0, 3}, {6, 3, 3, 3}, {12, 6, 6, 4}};
    for (uint32_t s = 0; s < 3; ++s)
    {
        SCOPED_TRACE(s);
        const SubMesh& sub = out.GetSubMesh(s);
        EXPECT_EQ(sub.firstByte, expected[s].firstByte);
        EXPECT_EQ(sub.indexCount, expected[s].indexCount);
        EXPECT_EQ(sub.firstVertex, expected[s].firstVertex);
        EXPECT_EQ(sub.vertexCount, expected[s].vertexCount);
        EXPECT_EQ(sub.triangleCount, expected[s].indexCount / 3);
    }
    EXPECT_EQ(Indices(out), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 9}));
    EXPECT_FLOAT_EQ(out.GetSubMesh(2).localAABB.m_Center.x, 11.5F);
}

TEST_F(MeshCombiner, RefusalsLogAndLeaveTheOutput)
{
    Mesh& strip = Line(4, 0, {0, 1, 2, 3}, true);
    Mesh& list = Line(3, 0, {0, 1, 2}, false);
    // The output has contents of its own, so a refusal that had already cleared or resized it
    // would show.
    Mesh& out = Line(3, 5, {0, 1, 2}, false);
    struct Case
    {
        const char* name;
        std::vector<CombineInstance> instances;
        // The wording depends on the path taken: with strips alone the bad index is named, after a
        // list it is not.
        const char* message;
    } cases[] = {
        {"sub-mesh equal to the count, strips", {Instance(strip), Instance(strip, 1)}, "Submesh index out of range: 1!"},
        {"negative sub-mesh", {Instance(strip, -1)}, "Submesh index out of range: -1!"},
        {"sub-mesh out of range after a list", {Instance(list), Instance(strip, 1)}, "Submesh index out of range!"},
        {"output among the inputs", {Instance(strip), Instance(out)},
         "Output mesh can't be the same as one of the input meshes!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CombineMeshes(c.instances, out, true, false);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{std::string(c.message) + "\n"});
        EXPECT_EQ(out.GetVertexCount(), 3u);
        EXPECT_EQ(Indices(out), (std::vector<int>{0, 1, 2}));
    }
}

TEST_F(MeshCombiner, MatricesMovePointsAndTurnDirectionsWithoutLengthening)
{
    Mesh& lit = NewQuad(kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0);
    const Vector4f tangents[4] = {{0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}};
    lit.SetTangents(tangents, 4);
    const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    Mesh& plain = Line(3, 0, {0, 1, 2}, false);
    plain.SetColors32(colors, 3);

    Matrix4x4f scaleAndMove;
    scaleAndMove.SetScale(Vector3f(2, 2, 2));
    scaleAndMove.SetPosition(Vector3f(0, 0, 5));
    Mesh& out = NewMesh("Out");
    // lit fills vertices 0 to 3 and plain 4 to 6. Each lacks channels the other has, so the gaps
    // must be filled with defaults.
    CombineMeshes({Instance(lit, 0, scaleAndMove), Instance(plain)}, out, true, true);

    ASSERT_EQ(out.GetVertexCount(), 7u);
    std::vector<Vector3f> positions(7);
    out.GetVertices(positions.data());
    EXPECT_EQ(positions[3], Vector3f(2, 2, 5));
    EXPECT_EQ(positions[5], Vector3f(1, 1, 0));
    const VertexData& data = out.GetVertexData();
    StrideIterator<Vector3f> normals = data.MakeChannelIteratorVector3f(kShaderChannelNormal);
    StrideIterator<Vector4f> outTangents = data.MakeChannelIteratorVector4f();
    StrideIterator<Vector2f> uv = data.MakeChannelIteratorVector2f(kShaderChannelTexCoord0);
    StrideIterator<ColorRGBA32> outColors = data.MakeChannelIteratorColor();
    // The scale of 2 would turn this normal into (0, 0, 2) if its length were not restored.
    EXPECT_EQ(normals[0], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[4], Vector3f(0, 1, 0)) << "a source without normals points up";
    EXPECT_EQ(outTangents[1], Vector4f(0, 1, 0, -1));
    EXPECT_EQ(outTangents[6], Vector4f(1, 0, 0, 1));
    EXPECT_EQ(uv[3], Vector2f(1, 1));
    EXPECT_EQ(uv[4], Vector2f(0, 0));
    EXPECT_EQ(outColors[0], ColorRGBA32(255, 255, 255, 255)) << "a source without colours is white";
    EXPECT_EQ(outColors[6], ColorRGBA32(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(out.GetBounds().m_Center.z, 2.5F);
}

TEST_F(MeshCombiner, BoneIndicesFollowTheirBindPoses)
{
    Mesh& skinned = Line(2, 0, {0, 1, 1}, false);
    Mesh& plain = Line(1, 5, {0, 0, 0}, false);
    Mesh& other = Line(2, 9, {0, 1, 1}, false);
    Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    poses[1].SetPosition(Vector3f(1, 0, 0));
    // skinned brings two poses and plain none, so other's bone 0 becomes bone 2 of the output, and
    // its single pose lands at index 2.
    skinned.SetBindposes(poses, 2);
    other.SetBindposes(poses + 1, 1);
    const BoneInfluence a[2] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{0.5F, 0.5F, 0, 0}, {0, 1, 0, 0}}};
    const BoneInfluence b[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    skinned.SetBoneWeights(a, 2);
    other.SetBoneWeights(b, 2);

    Mesh& out = NewMesh("Out");
    CombineMeshes({Instance(skinned), Instance(plain), Instance(other)}, out, true, false);
    ASSERT_EQ(out.GetSkin().size(), 5u);
    ASSERT_EQ(out.GetBindposes().size(), 3u);
    EXPECT_EQ(out.GetSkin()[1].boneIndex[1], 1);
    EXPECT_EQ(out.GetSkin()[2].weight[0], 0.0F) << "an unskinned source weighs nothing";
    EXPECT_EQ(out.GetSkin()[3].boneIndex[0], 2);
    EXPECT_EQ(out.GetSkin()[4].weight[0], 1.0F);
    EXPECT_FLOAT_EQ(out.GetBindposes()[2].m_Data[12], 1.0F);
}
} // namespace
