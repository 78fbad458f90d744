// The CPU skinning routines: the kernel dispatcher, the general routines for
// every layout, and the smooth normals. Nothing here needs the mesh object or
// the device, so the kernels and their tests build on their own for other
// processors.
#include "Runtime/Filters/Mesh/MeshSkinning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Filters/Mesh/SimdKernels.h"

// The fast path refuses a job before writing any output, so the general routine starts from
// untouched data.
void SkinMeshJob::Run()
{
    if (!SkinMeshOptimized(*this))
        SkinMeshGeneric(*this);
}

namespace
{
// Gives one cache hint per 32 bytes, so 100 bytes take 4 hints. Hints don't affect results.
void PrefetchRange(const void* start, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(start);
    for (size_t offset = 0; offset < bytes; offset += 32)
        __builtin_prefetch(p + offset);
}

// Indexed [bones 1, 2, 4][layout P, PN, PNT][copied 8, 16].
const SkinKernel kSkinKernels[3][3][2] = {
    {{Skin1P8_NEON, Skin1P16_NEON}, {Skin1PN8_NEON, Skin1PN16_NEON}, {Skin1PNT8_NEON, Skin1PNT16_NEON}},
    {{Skin2P8_NEON, Skin2P16_NEON}, {Skin2PN8_NEON, Skin2PN16_NEON}, {Skin2PNT8_NEON, Skin2PNT16_NEON}},
    {{Skin4P8_NEON, Skin4P16_NEON}, {Skin4PN8_NEON, Skin4PN16_NEON}, {Skin4PNT8_NEON, Skin4PNT16_NEON}},
};

// The blended rows 0 to 2 of the four columns, in a full matrix's element order.
struct SkinMatrix
{
    // Elements 3, 7, 11 and 15 may stay unset, since the two- and four-bone blends skip them.
    // TransformPoint3x4 and TransformDirection3x3 don't read them, and new code using this matrix
    // mustn't either.
    float m[16];
};

// The bone count also fixes the type behind record. It has definitions for 1, 2 and 4 alone, so
// another count doesn't build.
template<int Bones>
inline void Blend(const Matrix4x4f* bones, const void* record, SkinMatrix& s);

template<>
inline void Blend<1>(const Matrix4x4f* bones, const void* record, SkinMatrix& s)
{
    // A one-bone record is a bare index with no weight, so the bone's matrix is taken whole.
    std::memcpy(s.m, bones[*static_cast<const int32_t*>(record)].m_Data, sizeof(s.m));
}

template<>
inline void Blend<2>(const Matrix4x4f* bones, const void* record, SkinMatrix& s)
{
    const BoneInfluence2& r = *static_cast<const BoneInfluence2*>(record);
    const float* a = bones[r.boneIndex[0]].m_Data;
    const float* b = bones[r.boneIndex[1]].m_Data;
    // Weights are used as given: 0.75 and 0.25 of elements 2 and 6 give 3. They should sum to 1,
    // as a smaller sum pulls the vertex towards the origin.
    for (int i = 0; i < 16; ++i)
        if ((i & 3) != 3)
            s.m[i] = r.weight[0] * a[i] + r.weight[1] * b[i];
}

template<>
inline void Blend<4>(const Matrix4x4f* bones, const void* record, SkinMatrix& s)
{
    const BoneInfluence& r = *static_cast<const BoneInfluence*>(record);
    const float* m[4] = {bones[r.boneIndex[0]].m_Data, bones[r.boneIndex[1]].m_Data, bones[r.boneIndex[2]].m_Data,
                         bones[r.boneIndex[3]].m_Data};
    for (int i = 0; i < 16; ++i)
        if ((i & 3) != 3)
            s.m[i] = ((r.weight[0] * m[0][i] + r.weight[1] * m[1][i]) + r.weight[2] * m[2][i]) + r.weight[3] * m[3][i];
}

// Must agree with the type that Blend reads for the same count, or the record pointer drifts away
// from its vertex.
constexpr size_t RecordSize(int bones)
{
    return bones == 1 ? sizeof(int32_t) : bones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence);
}

// Skins one vertex at a time, with the layout choices settled at compile time so the loop carries
// no tests for them. Offsets and strides come from the job, which lets this routine handle
// arrangements the kernels refuse.
template<int Bones, bool Normals, bool Tangents>
void SkinGeneric(SkinMeshJob& job)
{
    const uint8_t* in = static_cast<const uint8_t*>(job.inVertices);
    uint8_t* out = static_cast<uint8_t*>(job.outVertices);
    const uint8_t* record = static_cast<const uint8_t*>(job.influences);
    const int words = job.copySize / 4;
    SkinMatrix s;
    for (int i = 0; i < job.vertexCount; ++i)
    {
        __builtin_prefetch(in + 256);
        Blend<Bones>(job.boneMatrices, record, s);
        Vector3f position;
        // Copying through memcpy avoids any demand on the alignment of the vertex data.
        std::memcpy(&position, in, sizeof(position));
        const Vector3f skinned = TransformPoint3x4(s.m, position);
        std::memcpy(out, &skinned, sizeof(skinned));
        if constexpr (Normals)
        {
            Vector3f normal;
            std::memcpy(&normal, in + job.normalOffset, sizeof(normal));
            // Directions leave out the translation. The result isn't renormalised, so a scale in
            // the bones shows in its length.
            const Vector3f n = TransformDirection3x3(s.m, normal);
            std::memcpy(out + job.normalOffset, &n, sizeof(n));
        }
        // Carries the unskinned bytes over in whole 4-byte words; a remainder of copySize below 4
        // is dropped.
        std::memcpy(out + job.copyOffset, in + job.copyOffset, size_t(words) * 4);
        if constexpr (Tangents)
        {
            float tangent[4];
            std::memcpy(tangent, in + job.tangentOffset, sizeof(tangent));
            const Vector3f t = TransformDirection3x3(s.m, Vector3f(tangent[0], tangent[1], tangent[2]));
            // The fourth tangent component isn't part of the direction, so it passes through
            // unchanged.
            const float result[4] = {t.x, t.y, t.z, tangent[3]};
            std::memcpy(out + job.tangentOffset, result, sizeof(result));
        }
        in += job.inStride;
        out += job.outStride;
        record += RecordSize(Bones);
    }
}
} // namespace

// These wrappers give each template instance a plain name for the table in SkinMeshGeneric; the
// digit is the bone count, and N and T add normals and tangents.
void SkinGenericP1(SkinMeshJob& job) { SkinGeneric<1, false, false>(job); }
void SkinGenericP2(SkinMeshJob& job) { SkinGeneric<2, false, false>(job); }
void SkinGenericP4(SkinMeshJob& job) { SkinGeneric<4, false, false>(job); }
void SkinGenericPN1(SkinMeshJob& job) { SkinGeneric<1, true, false>(job); }
void SkinGenericPN2(SkinMeshJob& job) { SkinGeneric<2, true, false>(job); }
void SkinGenericPN4(SkinMeshJob& job) { SkinGeneric<4, true, false>(job); }
void SkinGenericPNT1(SkinMeshJob& job) { SkinGeneric<1, true, true>(job); }
void SkinGenericPNT2(SkinMeshJob& job) { SkinGeneric<2, true, true>(job); }
void SkinGenericPNT4(SkinMeshJob& job) { SkinGeneric<4, true, true>(job); }

bool SkinMeshOptimized(SkinMeshJob& job)
{
    const int words = job.copySize / 4;
    if (words != 2 && words != 4)
        return false;
    if (job.hasTangents && !job.hasNormals)
        return false;
    // Kernels step by their packed vertex; any other arrangement takes the general routine.
    const int packed = 12 + (job.hasNormals ? 12 : 0) + job.copySize + (job.hasTangents ? 16 : 0);
    // With normals, tangents and 8 copied bytes, packed is 12 + 12 + 8 + 16 = 48, so the copied
    // block must start at 24 and the tangent at 32. Any gap or other order would make a kernel
    // read the wrong fields.
    if (job.inStride != packed || job.outStride != packed || job.copyOffset != 12 + (job.hasNormals ? 12 : 0) ||
        (job.hasNormals && job.normalOffset != 12) || (job.hasTangents && job.tangentOffset != packed - 16))
        return false;
    PrefetchRange(job.boneMatrices, std::min<size_t>(size_t(job.boneCount) * sizeof(Matrix4x4f), 4096));
    // The guard keeps count - 1 from going negative, which as a size_t would turn into a huge
    // length.
    if (job.vertexCount > 1)
        PrefetchRange(static_cast<const uint8_t*>(job.inVertices) + job.inStride,
                      std::min<size_t>(size_t(job.inStride) * size_t(job.vertexCount - 1), 512));

    int bones;
    switch (job.bonesPerVertex)
    {
    case 1: bones = 0; break;
    case 2: bones = 1; break;
    case 4: bones = 2; break;
    // True here ends the job with no output; SkinMeshGeneric does nothing for such a bone count
    // either.
    default: return true;
    }
    const int layout = !job.hasNormals ? 0 : job.hasTangents ? 2 : 1;
    const uint8_t* in = static_cast<const uint8_t*>(job.inVertices);
    // The kernel gets the end of the input instead of a count. Widening the stride first keeps the
    // product from overflowing an int.
    kSkinKernels[bones][layout][words == 4 ? 1 : 0](job.boneMatrices, in, in + size_t(job.inStride) * job.vertexCount,
                                                     job.influences, job.outVertices);
    return true;
}

void SkinMeshGeneric(SkinMeshJob& job)
{
    // Indexed by layout and then bones, the reverse of kSkinKernels. Normals with 4 bones give
    // [1][2], SkinGenericPN4.
    static void (*const kRoutines[3][3])(SkinMeshJob&) = {
        {SkinGenericP1, SkinGenericP2, SkinGenericP4},
        {SkinGenericPN1, SkinGenericPN2, SkinGenericPN4},
        {SkinGenericPNT1, SkinGenericPNT2, SkinGenericPNT4},
    };
    int bones;
    switch (job.bonesPerVertex)
    {
    case 1: bones = 0; break;
    case 2: bones = 1; break;
    case 4: bones = 2; break;
    default: return;
    }
    const int layout = !job.hasNormals ? 0 : job.hasTangents ? 2 : 1;
    kRoutines[layout][bones](job);
}

// Returning 0 lets a zero vector stay zero when scaled by the result; infinity times 0 would give
// NaN.
float InvSqrtSafe(float x)
{
    return x == 0.0F ? x : 1.0F / std::sqrt(x);
}

// Strides are in bytes, so both arrays may lie inside interleaved vertices as long as they don't
// overlap. Indices aren't checked and must be below vertexCount.
void CalculateSmoothNormals(const Vector3f* positions, size_t positionStride, const uint32_t* triangles,
                            uint32_t vertexCount, uint32_t triangleCount, Vector3f* normals, size_t normalStride)
{
    auto position = [&](uint32_t i) -> const Vector3f& {
        return *reinterpret_cast<const Vector3f*>(reinterpret_cast<const uint8_t*>(positions) + i * positionStride);
    };
    auto normal = [&](uint32_t i) -> Vector3f& {
        return *reinterpret_cast<Vector3f*>(reinterpret_cast<uint8_t*>(normals) + i * normalStride);
    };
    for (uint32_t i = 0; i < vertexCount; ++i)
        normal(i) = Vector3f(0.0F, 0.0F, 0.0F);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
        // The cross product's length is twice the triangle's area, and leaving it unnormalised
        // makes the weighting: right triangles with legs 1 and 2 add lengths 1 and 4. A degenerate
        // triangle adds nothing.
        const Vector3f face = Cross(position(b) - position(a), position(c) - position(a));
        normal(a) = normal(a) + face;
        normal(b) = normal(b) + face;
        normal(c) = normal(c) + face;
    }
    // Normalises after all faces are summed. A vertex that no triangle uses keeps its zero normal.
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        Vector3f& n = normal(i);
        n = n * InvSqrtSafe(n.x * n.x + n.y * n.y + n.z * n.z);
    }
}
