/*
 * Packs a mesh's channels, indices and skin into bit vectors and rebuilds a mesh from them.
 * Packing leaves out what can be derived: the z of normals and tangents shrinks to a sign bit, and
 * a fourth skin weight is implied by a fixed sum. Unpacking first checks item counts and index
 * values against the vertex count, then lays out the mesh's channels, and only then writes through
 * the channel pointers. The order of items in a vector is all that links the two directions, so a
 * change to one side needs its mirror in the other.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kPositionBits = 20;
const int kUVBits = 16;
const int kNormalBits = 8;
const int kTangentBits = 8;
// Weights are stored as whole 31sts, and those of one vertex add up to 31. The reader relies on
// that sum to see where a vertex ends, as no count per vertex is stored.
const int kWeightQuanta = 31;

struct PackSizes
{
    int positions = 0, uvs = 0, normals = 0, tangents = 0;
};

// Levels 1 to 3 share one set of sizes, so moving between them changes nothing in the packed
// result. Other levels leave all sizes at zero.
PackSizes GetPackSizes(int level)
{
    PackSizes sizes;
    if (level >= 1 && level <= 3)
        sizes = {kPositionBits, kUVBits, kNormalBits, kTangentBits};
    return sizes;
}

// Only a shortfall fails; surplus items pass. The need is 64-bit, so twice a 32-bit vertex count
// cannot wrap before it is compared.
bool RequireItems(const char* name, uint32_t items, uint64_t needed)
{
    if (items >= needed)
        return true;
    ErrorString(Format("Compressed mesh stream %s holds %u items, but the mesh needs %llu.", name, items,
                       (unsigned long long)needed));
    return false;
}

// Writes two streams that are read in step: up to three weights per vertex, and one bone index for
// each weight plus one for an implied fourth. Weights 0.5, 0.3 and 0.2 become 15, 9 and 6; their
// sum is 30, so a fourth bone index follows and its weight reads back as 1/31.
void PackSkin(CompressedMesh& compressed, const Mesh::Skin& skin)
{
    std::vector<uint32_t> weights, bones;
    for (const BoneInfluence& influence : skin)
    {
        // Zero weights after the last used slot are not written, but a zero between used slots is,
        // because a weight's position decides its slot.
        int last = influence.weight[3] != 0 ? 3 : influence.weight[2] != 0 ? 2 : influence.weight[1] != 0 ? 1 : 0;
        int sum = 0, stored = 0;
        // Stops as soon as the sum reaches 31: a single weight of 1.0 gives 31 and costs one
        // weight and one bone index.
        for (int j = 0; j <= last && j <= 2 && sum <= 30; ++j, ++stored)
        {
            // Truncation can leave the sum below 31 even for weights that add up to 1; the
            // remainder is placed after the loop.
            int q = int(influence.weight[j] * kWeightQuanta);
            weights.push_back(uint32_t(q));
            bones.push_back(uint32_t(influence.boneIndex[j]));
            sum += q;
        }
        // With three weights stored, the remainder becomes the implied fourth weight and just its
        // bone is written. With fewer, the reader would go on and take the next vertex's weight
        // for this one, so the last weight absorbs the remainder: 0.5 and 0.5 become 15 and 16. A
        // vertex whose weights are all zero ends with 31 on its first bone.
        if (stored == 3 && sum <= 30)
            bones.push_back(uint32_t(influence.boneIndex[3]));
        else if (stored < 3 && sum <= 30)
            weights.back() += uint32_t(kWeightQuanta - sum);
    }
    PackIntBitVector(compressed.m_Weights, weights.data(), uint32_t(weights.size()));
    PackIntBitVector(compressed.m_BoneIndices, bones.data(), uint32_t(bones.size()));
}

// False when the weights ask for more bone indices than are stored.
bool UnpackSkin(const CompressedMesh& compressed, Mesh::Skin& skin, uint32_t vertexCount)
{
    std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems), bones(compressed.m_BoneIndices.m_NumItems);
    UnpackIntBitVector(compressed.m_Weights, weights.data());
    UnpackIntBitVector(compressed.m_BoneIndices, bones.data());
    // Vertices that the stored weights do not reach keep this default influence, so the skin has
    // one entry per vertex either way.
    skin.assign(vertexCount, BoneInfluence());
    size_t bone = 0;
    uint32_t vertex = 0;
    int slot = 0, sum = 0;
    for (size_t w = 0; w < weights.size() && vertex < vertexCount; ++w)
    {
        // Validation does not compare the two skin streams, and how many bones are needed shows
        // only while the weights are walked, so the bound is tested before each read.
        if (bone >= bones.size())
            return false;
        BoneInfluence& influence = skin[vertex];
        influence.weight[slot] = float(weights[w]) / kWeightQuanta;
        influence.boneIndex[slot] = int32_t(bones[bone++]);
        sum += int(weights[w]);
        // A vertex is complete when its sum reaches 31 or its third weight is read. The weights 15
        // and 16 end at the second slot; 15, 9 and 6 end at the third with 1 left over, which goes
        // to the fourth slot.
        if (sum > 30 || slot == 2)
        {
            if (sum <= 30)
            {
                if (bone >= bones.size())
                    return false;
                influence.weight[3] = float(kWeightQuanta - sum) / kWeightQuanta;
                influence.boneIndex[3] = int32_t(bones[bone++]);
            }
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else
            ++slot;
    }
    return true;
}

// Recovers z from unit length: x 0.6 and y 0 give 0.8, negated when the stored sign is 0.
// Quantising can push x and y slightly outside the unit circle, where the root has no real value;
// the vector is then laid flat and scaled back to length 1.
Vector3f UnpackNormalZ(float x, float y, bool positive)
{
    float zz = 1.0F - x * x - y * y;
    Vector3f n(x, y, 0.0F);
    if (zz >= 0.0F)
        n.z = std::sqrt(zz);
    else
    {
        float length = std::sqrt(x * x + y * y);
        if (length > 0.0F)
            n = Vector3f(x / length, y / length, 0.0F);
    }
    if (!positive)
        n.z = -n.z;
    return n;
}
}

// Starts from empty streams, so a channel the mesh lacks keeps zero items, which unpacking takes
// as absent. Bind poses are not packed here; the mesh's own transfer writes them separately.
void CompressedMesh::Compress(Mesh& mesh, int level)
{
    *this = CompressedMesh();
    const PackSizes sizes = GetPackSizes(level);
    const VertexData& data = mesh.GetVertexData();
    const uint32_t count = data.GetVertexCount();

    if (data.HasChannel(kShaderChannelVertex))
        PackFloatBitVector(m_Vertices, (const float*)data.GetChannelDataPtr(kShaderChannelVertex), 3,
                           data.GetChannelStride(kShaderChannelVertex), count, sizes.positions, false);
    const Mesh::IndexBuffer& indices = mesh.GetIndexBuffer();
    // The index buffer is held as bytes, two per index, so the values are copied out rather than
    // read through a pointer of another type.
    std::vector<uint16_t> indexValues(indices.size() / 2);
    if (!indexValues.empty())
        std::memcpy(indexValues.data(), indices.data(), indexValues.size() * 2);
    PackInt16BitVector(m_Triangles, indexValues.data(), uint32_t(indexValues.size()));

    if (data.HasChannel(kShaderChannelTexCoord0))
    {
        // Both UV sets share one stream, the whole first set before the second. For 100 vertices
        // the second set starts at item 200, and the total of 400 items is what tells the reader
        // that it exists.
        if (data.HasChannel(kShaderChannelTexCoord1))
        {
            std::vector<Vector2f> both;
            both.reserve(size_t(count) * 2);
            for (int set = kShaderChannelTexCoord0; set <= kShaderChannelTexCoord1; ++set)
            {
                StrideIterator<Vector2f> uv = data.MakeChannelIteratorVector2f(set);
                for (uint32_t i = 0; i < count; ++i, ++uv)
                    both.push_back(*uv);
            }
            // Through data(): a mesh without vertices has no first element.
            PackFloatBitVector(m_UV, reinterpret_cast<const float*>(both.data()), 2, sizeof(Vector2f), count * 2,
                               sizes.uvs, true);
        }
        else
            PackFloatBitVector(m_UV, (const float*)data.GetChannelDataPtr(kShaderChannelTexCoord0), 2,
                               data.GetChannelStride(kShaderChannelTexCoord0), count, sizes.uvs, true);
    }
    else if (data.HasChannel(kShaderChannelTexCoord1))
        WarningStringInstanceID("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 "
                                "channel. UVs will be dropped.",
                                mesh.GetInstanceID());

    if (data.HasChannel(kShaderChannelNormal))
    {
        // Packs x and y only; the stride steps over z, whose sign is kept in a separate bit per
        // vertex.
        PackFloatBitVector(m_Normals, (const float*)data.GetChannelDataPtr(kShaderChannelNormal), 2,
                           data.GetChannelStride(kShaderChannelNormal), count, sizes.normals, false);
        std::vector<uint32_t> signs;
        StrideIterator<Vector3f> n = data.MakeChannelIteratorVector3f(kShaderChannelNormal);
        for (uint32_t i = 0; i < count; ++i, ++n)
            signs.push_back(n->z > 0.0F ? 1 : 0);
        PackIntBitVector(m_NormalSigns, signs.data(), count);
    }
    if (data.HasChannel(kShaderChannelTangent))
    {
        PackFloatBitVector(m_Tangents, (const float*)data.GetChannelDataPtr(kShaderChannelTangent), 2,
                           data.GetChannelStride(kShaderChannelTangent), count, sizes.tangents, false);
        std::vector<uint32_t> signs;
        StrideIterator<Vector4f> t = data.MakeChannelIteratorVector4f();
        // Two bits per vertex, z at 2i and w at 2i + 1. Only the sign of w survives, so it reads
        // back as 1 or -1.
        for (uint32_t i = 0; i < count; ++i, ++t)
        {
            signs.push_back(t->z > 0.0F ? 1 : 0);
            signs.push_back(t->w > 0.0F ? 1 : 0);
        }
        PackIntBitVector(m_TangentSigns, signs.data(), count * 2);
    }
    if (data.HasChannel(kShaderChannelColor))
    {
        std::vector<uint32_t> colors;
        StrideIterator<ColorRGBA32> c = data.MakeChannelIteratorColor();
        // Red takes the lowest byte: the channels 1, 2, 3, 4 become 0x04030201. Unpacking shifts
        // by the same amounts.
        for (uint32_t i = 0; i < count; ++i, ++c)
            colors.push_back(uint32_t(c->r) | uint32_t(c->g) << 8 | uint32_t(c->b) << 16 | uint32_t(c->a) << 24);
        PackIntBitVector(m_Colors, colors.data(), count);
    }
    if (!mesh.GetSkin().empty())
        PackSkin(*this, mesh.GetSkin());
}

// Lets each stream check itself before its item count is used, then compares the counts with the
// vertex count. An empty optional stream passes as an absent channel. Index values and skin
// streams need decoding first and are checked by the unpacking code.
bool CompressedMesh::Validate(uint32_t vertexCount) const
{
    const bool streamsValid = m_Vertices.Validate("m_Vertices") && m_UV.Validate("m_UV") &&
                              m_BindPoses.Validate("m_BindPoses") && m_Normals.Validate("m_Normals") &&
                              m_Tangents.Validate("m_Tangents") && m_Weights.Validate("m_Weights") &&
                              m_NormalSigns.Validate("m_NormalSigns") && m_TangentSigns.Validate("m_TangentSigns") &&
                              m_BoneIndices.Validate("m_BoneIndices") && m_Triangles.Validate("m_Triangles") &&
                              m_Colors.Validate("m_Colors");
    if (!streamsValid)
        return false;
    if (vertexCount > kMaxIndexableVertices)
    {
        ErrorString(Format("Compressed mesh has %u vertices; 16-bit indices reach at most %u.", vertexCount,
                           unsigned(kMaxIndexableVertices)));
        return false;
    }
    const uint64_t n = vertexCount;
    if (m_UV.m_NumItems && !RequireItems("m_UV", m_UV.m_NumItems, 2 * n))
        return false;
    // Signs are required only where normals are stored, since the unpacking loop reads one sign
    // for each vertex.
    if (m_Normals.m_NumItems &&
        !(RequireItems("m_Normals", m_Normals.m_NumItems, 2 * n) &&
          RequireItems("m_NormalSigns", m_NormalSigns.m_NumItems, n)))
        return false;
    if (m_Tangents.m_NumItems &&
        !(RequireItems("m_Tangents", m_Tangents.m_NumItems, 2 * n) &&
          RequireItems("m_TangentSigns", m_TangentSigns.m_NumItems, 2 * n)))
        return false;
    if (m_Colors.m_NumItems && !RequireItems("m_Colors", m_Colors.m_NumItems, n))
        return false;
    return true;
}

// The position stream decides the vertex count: 300 items make 100 vertices. The mesh is not
// touched until the streams and the decoded indices have been checked.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    const uint32_t vertexCount = m_Vertices.m_NumItems / 3;
    // Sized only once validated: an item count of zero-bit items is bounded by nothing else.
    std::vector<uint16_t> indices;
    bool valid = Validate(vertexCount);
    if (valid)
    {
        indices.resize(m_Triangles.m_NumItems);
        UnpackInt16BitVector(m_Triangles, indices.data());
        for (uint16_t index : indices)
            if (index >= vertexCount)
            {
                ErrorString(Format("Compressed mesh index %u is beyond its %u vertices.", index, vertexCount));
                valid = false;
                break;
            }
    }
    // Clears indices, skin and vertices together, so no index is left pointing at a removed
    // vertex. Sub-meshes and bind poses stay as they were; the mesh's check after loading drops
    // sub-meshes that no longer fit.
    if (!valid)
    {
        mesh.m_IndexBuffer.clear();
        mesh.m_Skin.clear();
        mesh.ResizeVertices(0, 0);
        return false;
    }

    mesh.m_IndexBuffer.resize(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), mesh.m_IndexBuffer.size());

    // Non-empty streams choose the channels, so the mesh gets storage for just what can be filled.
    uint32_t channels = 0;
    if (m_Vertices.m_NumItems)
        channels |= kVertexChannelMaskVertex;
    if (m_Normals.m_NumItems)
        channels |= kVertexChannelMaskNormal;
    if (m_UV.m_NumItems)
        channels |= kVertexChannelMaskTexCoord0;
    // Exactly four floats per vertex mean a second UV set. Without the test for vertices, an empty
    // stream on an empty mesh would match as 0 == 0.
    if (m_UV.m_NumItems == 4ull * vertexCount && vertexCount)
        channels |= kVertexChannelMaskTexCoord1;
    if (m_Tangents.m_NumItems)
        channels |= kVertexChannelMaskTangent;
    if (m_Colors.m_NumItems)
        channels |= kVertexChannelMaskColor;
    // Has to come before the channel pointers below are fetched, because it sets up the storage
    // they point into.
    mesh.ResizeVertices(vertexCount, channels);
    VertexData& data = mesh.m_VertexData;

    if (vertexCount)
        UnpackFloatBitVector(m_Vertices, (float*)data.GetChannelDataPtr(kShaderChannelVertex), 3,
                             data.GetChannelStride(kShaderChannelVertex), 0, int(vertexCount));
    if (channels & kVertexChannelMaskTexCoord0)
        UnpackFloatBitVector(m_UV, (float*)data.GetChannelDataPtr(kShaderChannelTexCoord0), 2,
                             data.GetChannelStride(kShaderChannelTexCoord0), 0, int(vertexCount));
    if (channels & kVertexChannelMaskTexCoord1)
        UnpackFloatBitVector(m_UV, (float*)data.GetChannelDataPtr(kShaderChannelTexCoord1), 2,
                             data.GetChannelStride(kShaderChannelTexCoord1), 2 * vertexCount, int(vertexCount));
    // Replaces the poses only when the stream holds some, so those the mesh already read are kept
    // otherwise. Sixteen floats make one matrix.
    if (m_BindPoses.m_NumItems)
    {
        mesh.m_BindPose.resize(m_BindPoses.m_NumItems / 16);
        if (!mesh.m_BindPose.empty())
            UnpackFloatBitVector(m_BindPoses, mesh.m_BindPose[0].GetPtr(), 16, sizeof(Matrix4x4f), 0,
                                 int(mesh.m_BindPose.size()));
    }
    if (channels & kVertexChannelMaskNormal)
    {
        // x and y go to a scratch array with a stride of 8 bytes, as z has to be worked out before
        // a whole vector can be stored.
        std::vector<float> xy(size_t(vertexCount) * 2);
        std::vector<uint32_t> signs(m_NormalSigns.m_NumItems);
        UnpackFloatBitVector(m_Normals, xy.data(), 2, 8, 0, int(vertexCount));
        UnpackIntBitVector(m_NormalSigns, signs.data());
        StrideIterator<Vector3f> n = data.MakeChannelIteratorVector3f(kShaderChannelNormal);
        for (uint32_t i = 0; i < vertexCount; ++i, ++n)
            *n = UnpackNormalZ(xy[2 * i], xy[2 * i + 1], signs[i] != 0);
    }
    if (channels & kVertexChannelMaskTangent)
    {
        std::vector<float> xy(size_t(vertexCount) * 2);
        std::vector<uint32_t> signs(m_TangentSigns.m_NumItems);
        UnpackFloatBitVector(m_Tangents, xy.data(), 2, 8, 0, int(vertexCount));
        UnpackIntBitVector(m_TangentSigns, signs.data());
        StrideIterator<Vector4f> t = data.MakeChannelIteratorVector4f();
        for (uint32_t i = 0; i < vertexCount; ++i, ++t)
        {
            Vector3f v = UnpackNormalZ(xy[2 * i], xy[2 * i + 1], signs[2 * i] != 0);
            *t = Vector4f(v.x, v.y, v.z, signs[2 * i + 1] == 1 ? 1.0F : -1.0F);
        }
    }
    if (channels & kVertexChannelMaskColor)
    {
        std::vector<uint32_t> colors(m_Colors.m_NumItems);
        UnpackIntBitVector(m_Colors, colors.data());
        StrideIterator<ColorRGBA32> c = data.MakeChannelIteratorColor();
        for (uint32_t i = 0; i < vertexCount; ++i, ++c)
            *c = ColorRGBA32(uint8_t(colors[i]), uint8_t(colors[i] >> 8), uint8_t(colors[i] >> 16),
                             uint8_t(colors[i] >> 24));
    }
    Mesh::Skin& skin = mesh.GetSkinForWriting();
    skin.clear();
    // A bad skin costs only the skin: the geometry is already in place, so the result is still
    // true.
    if (m_Weights.m_NumItems && !UnpackSkin(*this, skin, vertexCount))
    {
        ErrorString("Compressed mesh weights ask for more bone indices than are stored; the skin is dropped.");
        skin.clear();
    }
    return true;
}
