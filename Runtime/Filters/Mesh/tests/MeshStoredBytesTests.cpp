#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"
#include "tests/fixtures/GoldenBytes.h"

namespace
{
// Every channel, a skin of one to four bones and two bind poses, with values whose
// quantisation lands on many different rounding cases.
Mesh& FillEveryChannel(Mesh& mesh)
{
    const uint32_t count = 41;
    GoldenSpread spread(7);
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    Mesh::Skin skin(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions.push_back(Vector3f(spread.Next(-3.7F, 5.1F), spread.Next(0.0F, 1.0F), spread.Next(-100.0F, 0.3F)));
        normals.push_back(NormalizeSafe(Vector3f(spread.Next(-1, 1), spread.Next(-1, 1), spread.Next(-1, 1))));
        uv0.push_back(Vector2f(spread.Next(0, 1), spread.Next(-2, 3)));
        uv1.push_back(Vector2f(spread.Next(0, 0.25F), spread.Next(0, 1)));
        Vector3f t = NormalizeSafe(Vector3f(spread.Next(-1, 1), spread.Next(-1, 1), spread.Next(-1, 1)));
        tangents.push_back(Vector4f(t.x, t.y, t.z, i % 3 ? 1.0F : -1.0F));
        colors.push_back(ColorRGBA32(uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * i), uint8_t(i % 5 * 60)));
        float left = 1.0F;
        for (int j = 0; j < 4; ++j)
        {
            float w = j == 3 || j >= int(i % 4) ? left : left * spread.Next(0.2F, 0.9F);
            skin[i].weight[j] = w;
            skin[i].boneIndex[j] = int(i + j) % 6;
            left -= w;
        }
    }
    mesh.SetVertices(positions.data(), count);
    mesh.SetNormals(normals.data(), count);
    mesh.SetUv(0, uv0.data(), count);
    mesh.SetUv(1, uv1.data(), count);
    mesh.SetTangents(tangents.data(), count);
    mesh.SetColors32(colors.data(), count);
    std::vector<int32_t> triangles;
    for (uint32_t i = 0; i + 2 < count; ++i)
        for (uint32_t k : {i, i + 2, i + 1})
            triangles.push_back(int32_t(k));
    mesh.SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, false);
    Matrix4x4f poses[2];
    for (Matrix4x4f& pose : poses)
        for (int k = 0; k < 16; ++k)
            pose.m_Data[k] = spread.Next(-2, 2);
    mesh.SetBindposes(poses, 2);
    mesh.SetBoneWeights(skin.data(), count);
    return mesh;
}

class MeshStoredBytes : public MeshTest
{
};
} // namespace

// The stored form of meshes, compressed and plain, as the engine wrote it before: files
// written by earlier builds must keep loading, and new ones must read the same.
TEST_F(MeshStoredBytes, EveryLevelWritesTheBytesOfEarlierBuilds)
{
    for (int level : {0, 1, 2, 3})
    {
        Mesh& mesh = FillEveryChannel(NewMesh("Golden"));
        mesh.SetMeshCompression(level);
        ExpectGoldenBytes(WriteObject(mesh), std::string(ORVEX_MESH_FIXTURES) + "/mesh-level" +
                                                 std::to_string(level) + ".bin");
    }
}
