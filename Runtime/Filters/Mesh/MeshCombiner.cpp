/*
 * Builds one output mesh from a list of instances, each giving a mesh, one of its sub-meshes and a
 * transform. CombineMeshes first surveys the inputs for totals and errors, then clears and sizes
 * the output, and then fills vertices and skin in one pass and indices in another. Both passes add
 * up the same vertex offset in instance order, so rebased indices land on the vertices copied for
 * them. An instance brings in all vertices of its mesh, though only the indices of its chosen
 * sub-mesh. The output is filled through raw accessors, so its dirty marks and bounds are brought
 * up to date at the end.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include <cmath>
#include <cstring>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The matrix's 3x3 part with each column scaled to unit length: turns normals
// and tangents without lengthening them.
Matrix4x4f DirectionMatrix(const Matrix4x4f& m)
{
    // Starting from identity leaves the translation at zero, as the loop writes only the 3x3 part.
    Matrix4x4f result = Matrix4x4f::identity;
    for (int column = 0; column < 3; ++column)
    {
        const float* c = m.m_Data + 4 * column;
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // A column (0, 2, 0) has length 2 and is scaled by 0.5 to (0, 1, 0). A zero column stays
        // zero instead of dividing by zero.
        const float scale = length > 0.0F ? 1.0F / length : 0.0F;
        for (int row = 0; row < 3; ++row)
            result.m_Data[4 * column + row] = c[row] * scale;
    }
    return result;
}

template<class T>
void FillChannel(StrideIterator<T> out, uint32_t count, const T& value)
{
    for (uint32_t i = 0; i < count; ++i, ++out)
        *out = value;
}

template<class T>
void CopyChannel(StrideIterator<T> in, StrideIterator<T> out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, ++in, ++out)
        *out = *in;
}

// Iterator placed on vertex `offset` of a channel. A channel without data gives a null iterator,
// not an address computed from null.
template<class T>
StrideIterator<T> Iterator(const VertexData& data, int channel, uint32_t offset)
{
    StrideIterator<T> it(data.GetChannelDataPtr(channel), data.GetChannelStride(channel));
    return StrideIterator<T>(it.GetPointer() ? &it[offset] : nullptr, it.GetStride());
}

// Writes the source's vertices into `out` from `offset` on. `out` must already be sized and hold
// every channel of the source; channels that only other instances have are filled with defaults
// here.
void CopyVertices(const Mesh& source, const Matrix4x4f& matrix, bool useMatrices, VertexData& out, uint32_t offset)
{
    const VertexData& in = source.GetVertexData();
    const uint32_t count = source.GetVertexCount();
    const Matrix4x4f directions = DirectionMatrix(matrix);

    // Positions have no default: a source without them leaves its range of the output unwritten
    // here.
    if (in.HasChannel(kShaderChannelVertex))
    {
        auto from = Iterator<Vector3f>(in, kShaderChannelVertex, 0);
        auto to = Iterator<Vector3f>(out, kShaderChannelVertex, offset);
        if (useMatrices)
            TransformPoints3x4(matrix, from.GetPointer(), from.GetStride(), to.GetPointer(), to.GetStride(), int(count));
        else
            CopyChannel(from, to, count);
    }
    if (out.HasChannel(kShaderChannelNormal))
    {
        auto to = Iterator<Vector3f>(out, kShaderChannelNormal, offset);
        if (!in.HasChannel(kShaderChannelNormal))
            FillChannel(to, count, Vector3f(0.0F, 1.0F, 0.0F));
        else if (useMatrices)
        {
            auto from = Iterator<Vector3f>(in, kShaderChannelNormal, 0);
            for (uint32_t i = 0; i < count; ++i, ++from, ++to)
                *to = TransformDirection3x3(directions.m_Data, *from);
        }
        else
            CopyChannel(Iterator<Vector3f>(in, kShaderChannelNormal, 0), to, count);
    }
    if (out.HasChannel(kShaderChannelTangent))
    {
        auto to = Iterator<Vector4f>(out, kShaderChannelTangent, offset);
        if (!in.HasChannel(kShaderChannelTangent))
            FillChannel(to, count, Vector4f(1.0F, 0.0F, 0.0F, 1.0F));
        else if (useMatrices)
        {
            auto from = Iterator<Vector4f>(in, kShaderChannelTangent, 0);
            for (uint32_t i = 0; i < count; ++i, ++from, ++to)
            {
                // Only x, y and z are a direction to turn; w is carried over as it is.
                Vector3f d = TransformDirection3x3(directions.m_Data, Vector3f(from->x, from->y, from->z));
                *to = Vector4f(d.x, d.y, d.z, from->w);
            }
        }
        else
            CopyChannel(Iterator<Vector4f>(in, kShaderChannelTangent, 0), to, count);
    }
    for (int channel : {int(kShaderChannelTexCoord0), int(kShaderChannelTexCoord1)})
    {
        if (!out.HasChannel(channel))
            continue;
        auto to = Iterator<Vector2f>(out, channel, offset);
        if (in.HasChannel(channel))
            CopyChannel(Iterator<Vector2f>(in, channel, 0), to, count);
        else
            FillChannel(to, count, Vector2f(0.0F, 0.0F));
    }
    if (out.HasChannel(kShaderChannelColor))
    {
        auto to = Iterator<ColorRGBA32>(out, kShaderChannelColor, offset);
        // Opaque white leaves whatever is multiplied by the vertex colour unchanged.
        if (in.HasChannel(kShaderChannelColor))
            CopyChannel(Iterator<ColorRGBA32>(in, kShaderChannelColor, 0), to, count);
        else
            FillChannel(to, count, ColorRGBA32(255, 255, 255, 255));
    }
}

// Moves indices from the source's own numbering to the output's: index 5 of a mesh placed at
// vertex 100 becomes 105. The sum must fit in 16 bits.
void AppendIndices(const uint16_t* indices, size_t count, uint32_t offset, std::vector<uint16_t>& out)
{
    for (size_t i = 0; i < count; ++i)
        out.push_back(uint16_t(indices[i] + offset));
}

void AppendIndices(const std::vector<int32_t>& indices, uint32_t offset, std::vector<uint16_t>& out)
{
    for (int32_t index : indices)
        out.push_back(uint16_t(uint32_t(index) + offset));
}
} // namespace

// Instances without a mesh are skipped in every pass. All error returns come before the output's
// geometry is cleared, so a refused call drops only its derived data. With mergeSubMeshes
// everything ends up in one sub-mesh, otherwise each instance with a mesh gets its own, in order.
void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& output, bool mergeSubMeshes, bool useMatrices)
{
    output.ClearDerivedData();

    // Survey: channels, totals, skin, and whether every sub-mesh is a strip.
    uint32_t channels = 0, vertexTotal = 0, bindPoseTotal = 0, stripTotal = 0, meshCount = 0;
    bool skinned = false, allStrips = true;
    for (const CombineInstance& instance : instances)
    {
        const Mesh* mesh = instance.mesh;
        if (!mesh)
            continue;
        // The output is cleared before the inputs are copied, so an input that is also the output
        // would lose its data first.
        if (mesh == &output)
        {
            ErrorStringInstanceID("Output mesh can't be the same as one of the input meshes!", output.GetInstanceID());
            return;
        }
        channels |= mesh->GetAvailableChannels();
        vertexTotal += mesh->GetVertexCount();
        ++meshCount;
        // A skin counts only together with bind poses. The vertex pass repeats this test; if the
        // two differed, the poses copied would not match the space reserved for them.
        if (!mesh->GetSkin().empty() && !mesh->GetBindposes().empty())
        {
            skinned = true;
            bindPoseTotal += uint32_t(mesh->GetBindposes().size());
        }
        // After the first non-strip sub-mesh the strip total no longer matters, and the triangle
        // pass below checks all sub-mesh indices itself.
        if (!allStrips)
            continue;
        if (instance.subMeshIndex < 0 || uint32_t(instance.subMeshIndex) >= mesh->GetSubMeshCount())
        {
            ErrorStringInstanceID(Format("Submesh index out of range: %d!", instance.subMeshIndex).c_str(),
                                  output.GetInstanceID());
            return;
        }
        const SubMesh& subMesh = mesh->GetSubMesh(instance.subMeshIndex);
        if (!subMesh.isTriStrip)
            allStrips = false;
        else if (subMesh.indexCount > 0)
        {
            // Room for the indices that join two strips, which must match what the index pass
            // inserts. Strips of 4 and 4 take 4 + 2 + 4 = 10 indices, strips of 5 and 4 take 5 + 3
            // + 4 = 12.
            if (stripTotal != 0)
                stripTotal += (stripTotal & 1) ? 3 : 2;
            stripTotal += subMesh.indexCount;
        }
    }

    std::vector<std::vector<int32_t>> triangleLists;
    uint32_t triangleTotal = 0;
    // One plain triangle list is enough to turn the whole output into lists. Strips are expanded
    // here, stored under their instance's position, and used again in the index pass.
    if (!allStrips)
    {
        triangleLists.resize(instances.size());
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const Mesh* mesh = instances[i].mesh;
            if (!mesh)
                continue;
            const int index = instances[i].subMeshIndex;
            if (index < 0 || uint32_t(index) >= mesh->GetSubMeshCount())
            {
                ErrorStringInstanceID("Submesh index out of range!", output.GetInstanceID());
                return;
            }
            const SubMesh& subMesh = mesh->GetSubMesh(index);
            if (subMesh.isTriStrip)
            {
                mesh->GetTrianglesOfSubMesh(triangleLists[i], index);
                // Despite its name the total counts indices, three to a triangle, hence the
                // division by 3 further down.
                triangleTotal += uint32_t(triangleLists[i].size());
            }
            else
                triangleTotal += subMesh.indexCount;
        }
    }

    output.Clear(true);
    std::vector<SubMesh>& subMeshes = output.GetSubMeshesForWriting();
    subMeshes.assign(mergeSubMeshes ? 1 : meshCount, SubMesh());
    output.ResizeVertices(vertexTotal, channels);
    if (mergeSubMeshes)
    {
        SubMesh& merged = subMeshes[0];
        merged.firstByte = 0;
        merged.indexCount = allStrips ? stripTotal : triangleTotal;
        merged.isTriStrip = allStrips ? 1 : 0;
        // The triangles of a merged strip can only be counted once the joined indices exist, so
        // that count is set at the end.
        merged.triangleCount = allStrips ? 0 : triangleTotal / 3;
    }
    if (skinned)
    {
        // Vertices of instances without a skin keep this default influence, since the vertex pass
        // writes only skinned ones.
        output.GetSkinForWriting().assign(vertexTotal, BoneInfluence());
        output.GetBindposesForWriting().assign(bindPoseTotal, Matrix4x4f::identity);
    }

    // Vertices and skin, instance by instance.
    VertexData& vertices = output.GetVertexDataForWriting();
    uint32_t vertexOffset = 0, bindPoseOffset = 0;
    for (const CombineInstance& instance : instances)
    {
        const Mesh* mesh = instance.mesh;
        if (!mesh)
            continue;
        CopyVertices(*mesh, instance.transform, useMatrices, vertices, vertexOffset);
        if (skinned)
        {
            const Mesh::Skin& skin = mesh->GetSkin();
            Mesh::Skin& outSkin = output.GetSkinForWriting();
            const bool hasSkin = !skin.empty() && !mesh->GetBindposes().empty();
            for (uint32_t v = 0; hasSkin && v < mesh->GetVertexCount() && v < skin.size(); ++v)
            {
                BoneInfluence& to = outSkin[vertexOffset + v];
                to = skin[v];
                // Poses are laid end to end, so bones shift by the poses placed before them: bone
                // 2 of a mesh that follows 30 poses becomes 32. Instances sharing a mesh each get
                // their own copy of its poses.
                for (int32_t& bone : to.boneIndex)
                    bone += int32_t(bindPoseOffset);
            }
            if (hasSkin)
            {
                const Mesh::BindPoses& poses = mesh->GetBindposes();
                std::copy(poses.begin(), poses.end(), output.GetBindposesForWriting().begin() + bindPoseOffset);
                bindPoseOffset += uint32_t(poses.size());
            }
        }
        vertexOffset += mesh->GetVertexCount();
    }

    // Indices, instance by instance.
    std::vector<uint16_t> indices;
    indices.reserve(allStrips ? stripTotal : triangleTotal);
    vertexOffset = 0;
    uint32_t record = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const Mesh* mesh = instances[i].mesh;
        if (!mesh)
            continue;
        // The index is known to be in range: the survey checked all of them if all are strips,
        // otherwise the triangle pass did.
        const SubMesh& source = mesh->GetSubMesh(instances[i].subMeshIndex);
        const uint16_t* sourceIndices = mesh->GetSubMeshIndices(instances[i].subMeshIndex);
        SubMesh filled;
        if (allStrips)
        {
            // Repeating the last index and the next first one makes only triangles without area: 7
            // 8 joined to 20 21 22 gives 7 8 8 20 20 21 22. Winding alternates with position in a
            // strip, so an odd length takes one more index to let the next strip start at an even
            // position.
            if (!indices.empty() && source.indexCount > 0)
            {
                const bool odd = (indices.size() & 1) != 0;
                const uint16_t first = uint16_t(sourceIndices[0] + vertexOffset);
                indices.push_back(indices.back());
                indices.push_back(first);
                if (odd)
                    indices.push_back(first);
            }
            // Taken after the joining indices, so a separate sub-mesh starts at its own first
            // index. Offsets are in bytes, two per index: 8 indices before it give 16.
            filled.firstByte = uint32_t(indices.size() * 2);
            filled.indexCount = source.indexCount;
            filled.isTriStrip = 1;
            filled.triangleCount = sourceIndices ? CountTrianglesInStrip(sourceIndices, source.indexCount) : 0;
            if (sourceIndices)
                AppendIndices(sourceIndices, source.indexCount, vertexOffset, indices);
        }
        else
        {
            filled.firstByte = uint32_t(indices.size() * 2);
            if (source.isTriStrip)
            {
                filled.indexCount = uint32_t(triangleLists[i].size());
                AppendIndices(triangleLists[i], vertexOffset, indices);
            }
            else
            {
                filled.indexCount = source.indexCount;
                if (sourceIndices)
                    AppendIndices(sourceIndices, source.indexCount, vertexOffset, indices);
            }
            filled.triangleCount = filled.indexCount / 3;
        }
        // The range covers all vertices copied for this instance, not just those its sub-mesh
        // uses.
        filled.firstVertex = vertexOffset;
        filled.vertexCount = mesh->GetVertexCount();
        // The record advances only for instances with a mesh, which is how the sub-mesh array was
        // sized.
        if (!mergeSubMeshes)
            subMeshes[record++] = filled;
        vertexOffset += mesh->GetVertexCount();
    }
    Mesh::IndexBuffer& buffer = output.GetIndexBufferForWriting();
    buffer.resize(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(buffer.data(), indices.data(), buffer.size());

    if (mergeSubMeshes)
    {
        subMeshes[0].vertexCount = vertexTotal;
        // Counted over the joined strip as stored, replacing the 0 set earlier.
        if (allStrips)
            subMeshes[0].triangleCount = CountTrianglesInStrip(indices.data(), uint32_t(indices.size()));
    }
    // Writing through the raw accessors does not mark the channels or indices dirty, so it is done
    // here. Bounds come last because they depend on the finished vertices and sub-meshes.
    output.ClearDerivedData();
    output.SetChannelsDirty(channels, true);
    output.RecalculateBounds();
}
