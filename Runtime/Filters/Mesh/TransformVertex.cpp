/*
 * Transforms the positions, normals and tangents of a vertex range by one matrix, copies colour
 * and UVs unchanged and writes each vertex tightly packed. TransformBatchVertices tests whether
 * the channels lie back to back, then chooses between TransformVerticesStrided, which picks a
 * kernel from a table, and TransformVerticesGeneric, which steps a separate pointer per channel
 * and so accepts any placement. TransformVerticesStrided itself hands some channel combinations to
 * the generic routine.
 */
#include "Runtime/Filters/Mesh/TransformVertex.h"

#include <cstring>

#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Filters/Mesh/SimdKernels.h"

void TransformVerticesStrided(const TransformVertexSource& source, void* destination, const Matrix4x4f& matrix,
                              int count, int stride)
{
    // Colour with UV1 alone would count 1 + 2 = 3 words, the same table entry as colour with UV0,
    // and tangents without normals have no table to choose below.
    if ((source.colors && source.uv1 && !source.uv0) || (source.tangents && !source.normals))
    {
        TransformVerticesGeneric(source, destination, matrix, count, stride);
        return;
    }
    // The table index is the size of the copied block in 4-byte words: colour and UV0 give 1 + 2 =
    // 3, all three channels 5. Only the block's first channel is passed, and normals get no
    // pointer, so the caller must ensure that the channels follow one another from the position.
    const int words = (source.colors ? 1 : 0) + (source.uv0 ? 2 : 0) + (source.uv1 ? 2 : 0);
    const void* copied = source.colors ? source.colors : source.uv0 ? source.uv0 : source.uv1;
    const TransformKernel* table = source.normals && source.tangents ? s_TransformKernelsPNT
                                   : source.normals                  ? s_TransformKernelsPN
                                                                     : s_TransformKernelsP;
    const uint8_t* begin = static_cast<const uint8_t*>(source.positions);
    table[words](begin, begin + size_t(count) * stride, copied, &matrix, destination, stride, source.tangents);
}

namespace
{
inline const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// Whether each present channel starts where the one before it ends, from the position on.
bool PackedInChannelOrder(const void* const channels[6])
{
    const int sizes[6] = {12, 12, 4, 8, 8, 16};
    const uint8_t* next = Bytes(channels[0]);
    for (int channel = 0; channel < 6; ++channel)
    {
        // An absent channel takes no room: with the position at byte 0 and no normals, colour must
        // start at byte 12 and UV0 at 16.
        if (!channels[channel])
            continue;
        if (Bytes(channels[channel]) != next)
            return false;
        next += sizes[channel];
    }
    return true;
}

inline void CopyAndAdvance(const uint8_t*& from, uint8_t*& to, size_t size, int stride)
{
    std::memcpy(to, from, size);
    // Both pointers are references: the output moves by the bytes written, the input by the
    // stride.
    to += size;
    from += stride;
}
} // namespace

void TransformVerticesGeneric(const TransformVertexSource& source, void* destination, const Matrix4x4f& matrix,
                              int count, int stride)
{
    const uint8_t* position = Bytes(source.positions);
    const uint8_t* normal = Bytes(source.normals);
    const uint8_t* color = Bytes(source.colors);
    const uint8_t* uv0 = Bytes(source.uv0);
    const uint8_t* uv1 = Bytes(source.uv1);
    const uint8_t* tangent = Bytes(source.tangents);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i)
    {
        Vector3f v;
        std::memcpy(&v, position, sizeof(v));
        const Vector3f p = TransformPoint3x4(matrix.m_Data, v);
        std::memcpy(out, &p, sizeof(p));
        out += sizeof(p);
        if (normal)
        {
            std::memcpy(&v, normal, sizeof(v));
            const Vector3f n = TransformDirection3x3(matrix.m_Data, v);
            std::memcpy(out, &n, sizeof(n));
            out += sizeof(n);
            normal += stride;
        }
        if (color)
            CopyAndAdvance(color, out, 4, stride);
        if (uv0)
            CopyAndAdvance(uv0, out, 8, stride);
        if (uv1)
            CopyAndAdvance(uv1, out, 8, stride);
        if (tangent)
        {
            float t[4];
            std::memcpy(t, tangent, sizeof(t));
            // Only the direction is transformed, without translation; the fourth component passes
            // through unchanged.
            const Vector3f d = TransformDirection3x3(matrix.m_Data, Vector3f(t[0], t[1], t[2]));
            const float result[4] = {d.x, d.y, d.z, t[3]};
            std::memcpy(out, result, sizeof(result));
            out += sizeof(result);
            tangent += stride;
        }
        position += stride;
    }
}

void TransformBatchVertices(const void* const channels[6], void* destination, const Matrix4x4f& matrix, int count,
                            int stride)
{
    const TransformVertexSource source = {channels[0], channels[1], channels[2],
                                          channels[3], channels[4], channels[5]};
    if (channels[0] && PackedInChannelOrder(channels))
        TransformVerticesStrided(source, destination, matrix, count, stride);
    else
        TransformVerticesGeneric(source, destination, matrix, count, stride);
}
