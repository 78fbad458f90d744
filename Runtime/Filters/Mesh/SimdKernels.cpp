/*
 * Multiplies 4x4 matrices, skins packed vertices by one, two or four bones, and transforms strided
 * vertices by a single matrix into packed output. Macros stamp out one plain function per layout
 * from the templates SkinVertices and TransformVertices, so layout choices are settled at compile
 * time. A skinning call may first hand whole pairs of vertices to an AVX twin, which returns how
 * many it finished; SkinVertices then continues from there. The transform kernels are reached
 * through tables indexed by the number of copied words.
 */
#include "Runtime/Filters/Mesh/SimdKernels.h"

#include <cstring>
#include <utility>

#include "Runtime/Filters/Mesh/SimdKernelsWide.h"
#include "Runtime/Filters/Mesh/SimdLanes.h"

namespace
{
inline Columns LoadColumns(const Matrix4x4f& m)
{
    return {{Load4(m.m_Data), Load4(m.m_Data + 4), Load4(m.m_Data + 8), Load4(m.m_Data + 12)}};
}

// Reads three single floats, not a vector of four, so nothing past v[2] is touched.
inline V4 TransformPoint(const Columns& m, const float* v) { return PointOf(m, Splat(v[0]), Splat(v[1]), Splat(v[2])); }
inline V4 TransformDirection(const Columns& m, const float* v)
{
    return DirectionOf(m, Splat(v[0]), Splat(v[1]), Splat(v[2]));
}

// The skin matrix of one vertex: its bone's matrix, or the weighted sum of its bones' matrices.
template<int Bones>
inline Columns Blend(const Matrix4x4f* bones, const typename Influence<Bones>::Record& r)
{
    const int32_t* index = Influence<Bones>::Indices(r);
    if constexpr (Bones == 1)
        return LoadColumns(bones[index[0]]);
    else
    {
        const float* weight = Influence<Bones>::Weights(r);
        return BlendOf([&](int k) { return LoadColumns(bones[index[k]]); }, [&](int k) { return Splat(weight[k]); },
                       std::make_index_sequence<Bones>());
    }
}

// Starts behind the vertices already skinned in pairs: of 7 vertices, pairedVertices is 6 and the
// loop does the last. Source, records and destination must skip the same number. The source must
// hold whole vertices, since a partial one would still be processed in full.
template<int Bones, Layout L, int Copied>
void SkinVertices(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                  void* destination, size_t pairedVertices)
{
    typedef SkinVertex<L, Copied> Vertex;
    typedef typename Influence<Bones>::Record Record;

    const uint8_t* in = static_cast<const uint8_t*>(source) + pairedVertices * Vertex::kSize;
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const Record* record = static_cast<const Record*>(influences) + pairedVertices;
    uint8_t* out = static_cast<uint8_t*>(destination) + pairedVertices * Vertex::kSize;
    for (; in < end; in += Vertex::kSize, out += Vertex::kSize, ++record)
    {
        Prefetch(in + SkinPrefetchDistance(Bones));
        const Columns s = Blend<Bones>(bones, *record);
        const float* v = reinterpret_cast<const float*>(in);
        // Everything is read before anything is written, so that skinning in place works.
        const V4 position = TransformPoint(s, v);
        // The position is only a filler here, for layouts without a normal or tangent.
        V4 normal = position, tangent = position;
        if constexpr (L != kLayoutP)
            normal = TransformDirection(s, v + 3);
        if constexpr (L == kLayoutPNT)
        {
            const float* t = reinterpret_cast<const float*>(in + Vertex::kTangentOffset);
            // The tangent's fourth float is carried over from the source and does not go through
            // the matrix.
            tangent = WithW(TransformDirection(s, t), t[3]);
        }
        uint8_t copied[Copied];
        std::memcpy(copied, in + Vertex::kCopyOffset, Copied);
        StoreSkinned<L, Copied>(out, position, normal, copied, tangent);
    }
}

#if ORVEX_SIMD_VERTEX_PAIRS
bool gVertexPairsAllowed = true;

// The twins contain AVX instructions, which a processor without them cannot run. That test is made
// once and kept; the flag is read again at each call, so AllowWideSkinKernels takes effect from
// the next kernel call.
bool UseVertexPairs()
{
    static const bool available = __builtin_cpu_supports("avx");
    return available && gVertexPairsAllowed;
}
#endif

// Source, copied and tangents are separate pointers that all advance by the stride, which must be
// positive, while the output advances by kSize. PNT with 8 copied bytes puts the normal at 12, the
// copied block at 24 and the tangent at 32, for 48 bytes in all. The position is stored before the
// other inputs are read, so the in-place guarantee of SkinVertices does not hold here.
template<Layout L, int Copied>
void TransformVertices(const void* source, const void* sourceEnd, const void* copied, const Matrix4x4f* matrix,
                       void* destination, int stride, const void* tangents)
{
    constexpr int kNormal = L != kLayoutP ? 12 : 0;
    constexpr int kCopyOffset = 12 + kNormal;
    constexpr int kTangentOffset = kCopyOffset + Copied;
    constexpr int kSize = kTangentOffset + (L == kLayoutPNT ? 16 : 0);

    const Columns m = LoadColumns(*matrix);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* words = static_cast<const uint8_t*>(copied);
    const uint8_t* tangent = static_cast<const uint8_t*>(tangents);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (; in < end; in += stride, out += kSize)
    {
        Prefetch(in + 512);
        const float* v = reinterpret_cast<const float*>(in);
        Store3(reinterpret_cast<float*>(out), TransformPoint(m, v));
        if constexpr (L != kLayoutP)
            Store3(reinterpret_cast<float*>(out + 12), TransformDirection(m, v + 3));
        // With nothing to copy, the copied pointer is not used at all; the same goes for tangents
        // in layouts without one.
        if constexpr (Copied > 0)
        {
            std::memcpy(out + kCopyOffset, words, Copied);
            words += stride;
        }
        if constexpr (L == kLayoutPNT)
        {
            const float* t = reinterpret_cast<const float*>(tangent);
            Store4(reinterpret_cast<float*>(out + kTangentOffset), WithW(TransformDirection(m, t), t[3]));
            tangent += stride;
        }
    }
}

// Column j of the result is the sum of a's columns weighted by column j of b: a last column of (2,
// 0, 0, 1) gives twice a's first column plus its last. Taking a already loaded lets out alias it
// too.
inline void MultiplyColumns(const Columns& a, const float* b, Matrix4x4f* out)
{
    // Every column of b is read before out is written.
    V4 result[4];
    for (int j = 0; j < 4; ++j)
        result[j] = Add(Add(Add(Mul(a.c[0], Splat(b[4 * j])), Mul(a.c[1], Splat(b[4 * j + 1]))),
                            Mul(a.c[2], Splat(b[4 * j + 2]))),
                        Mul(a.c[3], Splat(b[4 * j + 3])));
    for (int j = 0; j < 4; ++j)
        Store4(out->m_Data + 4 * j, result[j]);
}
} // namespace

void MultiplyMatrices4x4NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyColumns(LoadColumns(*a), b->m_Data, out);
}

// Element i is read in full before out[i] is written, so out may be the same array as a or b, but
// not one shifted so that it overwrites later inputs.
void MultiplyMatrixArray4x4NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyColumns(LoadColumns(a[i]), b[i].m_Data, &out[i]);
}

void MultiplyMatrixArrayWithBase4x4NEON(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, int count)
{
    // Loaded once, before the first write to out.
    const Columns baseColumns = LoadColumns(*base);
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f product;
        MultiplyColumns(LoadColumns(a[i]), b[i].m_Data, &product);
        MultiplyColumns(baseColumns, product.m_Data, &out[i]);
    }
}

// The pair twins, where the processor has them, skin every whole pair; the four-lane kernel the rest.
#if ORVEX_SIMD_VERTEX_PAIRS
#define ORVEX_SKIN_PAIRS(BONES, LAYOUT, COPIED) \
    (UseVertexPairs() ? Skin##BONES##LAYOUT##COPIED##_Pairs(bones, source, sourceEnd, influences, destination) : 0)
#else
#define ORVEX_SKIN_PAIRS(BONES, LAYOUT, COPIED) size_t(0)
#endif

// ORVEX_SKIN_PAIRS refers to this function's parameters by name, so renaming them here means
// renaming them there.
#define ORVEX_DEFINE_SKIN_KERNEL(BONES, LAYOUT, COPIED) \
    void Skin##BONES##LAYOUT##COPIED##_NEON(const Matrix4x4f* bones, const void* source, const void* sourceEnd, \
                                            const void* influences, void* destination) \
    { \
        const size_t paired = ORVEX_SKIN_PAIRS(BONES, LAYOUT, COPIED); \
        SkinVertices<BONES, kLayout##LAYOUT, COPIED>(bones, source, sourceEnd, influences, destination, paired); \
    }
// Gives 18 kernels. The header's list also drives the declarations and the pair twins, which keeps
// all three in step.
ORVEX_SKIN_KERNELS(ORVEX_DEFINE_SKIN_KERNEL)
#undef ORVEX_DEFINE_SKIN_KERNEL
#undef ORVEX_SKIN_PAIRS

bool AllowWideSkinKernels(bool allowed)
{
#if ORVEX_SIMD_VERTEX_PAIRS
    gVertexPairsAllowed = allowed;
    // Returns false even after allowing the twins when the processor lacks AVX.
    return UseVertexPairs();
#else
    return false;
#endif
}

#define ORVEX_DEFINE_TRANSFORM_KERNEL(LAYOUT, COPIED) \
    void Transform##LAYOUT##COPIED##_NEON(const void* source, const void* sourceEnd, const void* copied, \
                                          const Matrix4x4f* matrix, void* destination, int stride, \
                                          const void* tangents) \
    { \
        TransformVertices<kLayout##LAYOUT, COPIED>(source, sourceEnd, copied, matrix, destination, stride, tangents); \
    }
ORVEX_TRANSFORM_KERNELS(ORVEX_DEFINE_TRANSFORM_KERNEL)
#undef ORVEX_DEFINE_TRANSFORM_KERNEL

const TransformKernel s_TransformKernelsP[6] = {TransformP0_NEON, TransformP4_NEON, TransformP8_NEON,
                                                TransformP12_NEON, TransformP16_NEON, TransformP20_NEON};
// Entry i copies 4 * i bytes, so the order must not change: entry 3 is TransformPN12_NEON.
const TransformKernel s_TransformKernelsPN[6] = {TransformPN0_NEON, TransformPN4_NEON, TransformPN8_NEON,
                                                 TransformPN12_NEON, TransformPN16_NEON, TransformPN20_NEON};
const TransformKernel s_TransformKernelsPNT[6] = {TransformPNT0_NEON, TransformPNT4_NEON, TransformPNT8_NEON,
                                                  TransformPNT12_NEON, TransformPNT16_NEON, TransformPNT20_NEON};

// The kernels are named NEON in every build, so their names do not tell which instructions they
// use.
const char* GetSimdKernelFlavour()
{
#if ORVEX_SIMD_NEON
    return "NEON";
#elif ORVEX_SIMD_SSE
    return "SSE";
#else
    return "scalar";
#endif
}
