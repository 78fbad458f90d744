// Built with AVX on x86 (see CMakeLists.txt); elsewhere this unit is empty.
#include "Runtime/Filters/Mesh/SimdKernelsWide.h"

#if ORVEX_SIMD_VERTEX_PAIRS
#if !defined(__AVX__) || defined(__FMA__)
#error "this unit must be built with AVX and without fused multiply-adds"
#endif

#include <immintrin.h>

#include <utility>

#include "Runtime/Filters/Mesh/SimdLanes.h"

namespace
{
// Two vertices: vertex a in the low 128 bits, vertex b in the high. A class of this unit, so that
// the shared math finds its Mul and Add by argument-dependent lookup.
struct V8
{
    __m256 v;
};
inline V8 Mul(V8 a, V8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline V8 Add(V8 a, V8 b) { return {_mm256_add_ps(a.v, b.v)}; }

inline V8 LoadPair(const void* a, const void* b)
{
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(static_cast<const float*>(a))),
                                 _mm_loadu_ps(static_cast<const float*>(b)), 1)};
}
// Lane K of each half, across its half.
template<int K>
inline V8 SplatLane(V8 v)
{
    return {_mm256_permute_ps(v.v, K * 0x55)};
}
inline V4 LowHalf(V8 v) { return _mm256_castps256_ps128(v.v); }
inline V4 HighHalf(V8 v) { return _mm256_extractf128_ps(v.v, 1); }
// (x, y, z) of each half of v, w of each half of source.
inline V8 WithSourceW(V8 v, V8 source) { return {_mm256_blend_ps(v.v, source.v, 0x88)}; }

// A vertex's matrix, columns 0 and 1 in one vector, 2 and 3 in the other: a bone's matrix loads
// and blends without shuffles, its weights broadcast straight from the record.
struct HalfColumns
{
    V8 c[2];
};

// The same column of two vertices' matrices in each vector, for the point and direction.
struct ColumnPairs
{
    V8 c[4];
};

inline HalfColumns LoadHalfColumns(const Matrix4x4f& m)
{
    return {{{_mm256_loadu_ps(m.m_Data)}, {_mm256_loadu_ps(m.m_Data + 8)}}};
}

inline ColumnPairs LoadColumnPair(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return {{LoadPair(a.m_Data, b.m_Data), LoadPair(a.m_Data + 4, b.m_Data + 4), LoadPair(a.m_Data + 8, b.m_Data + 8),
             LoadPair(a.m_Data + 12, b.m_Data + 12)}};
}

inline ColumnPairs Interleave(const HalfColumns& a, const HalfColumns& b)
{
    return {{{_mm256_permute2f128_ps(a.c[0].v, b.c[0].v, 0x20)}, {_mm256_permute2f128_ps(a.c[0].v, b.c[0].v, 0x31)},
             {_mm256_permute2f128_ps(a.c[1].v, b.c[1].v, 0x20)}, {_mm256_permute2f128_ps(a.c[1].v, b.c[1].v, 0x31)}}};
}

// The skin matrix of the vertex of record r.
// All its bones' matrices are read first: sixteen registers hold them, and the reads overlap.
template<int Bones, size_t... K>
ORVEX_KERNEL_INLINE HalfColumns BlendHalves(const Matrix4x4f* bones, const typename Influence<Bones>::Record& r,
                               std::index_sequence<K...> each)
{
    const int32_t* index = Influence<Bones>::Indices(r);
    const float* weight = Influence<Bones>::Weights(r);
    const HalfColumns m[Bones] = {LoadHalfColumns(bones[index[K]])...};
    return BlendOf([&](int k) { return m[k]; }, [&](int k) { return V8{_mm256_broadcast_ss(weight + k)}; }, each);
}

// The skin matrices of the two vertices of records r[0] and r[1].
template<int Bones>
ORVEX_KERNEL_INLINE ColumnPairs BlendPair(const Matrix4x4f* bones, const typename Influence<Bones>::Record* r)
{
    if constexpr (Bones == 1)
        return LoadColumnPair(bones[r[0]], bones[r[1]]);
    else
    {
        const auto each = std::make_index_sequence<Bones>();
        return Interleave(BlendHalves<Bones>(bones, r[0], each), BlendHalves<Bones>(bones, r[1], each));
    }
}

// The point and the direction of the three floats at a (low half) and at b (high half), read as
// four; splatting the lanes of one load keeps the loads fewer than broadcasting each float.
inline V8 PointOfPair(const ColumnPairs& m, const float* a, const float* b)
{
    const V8 v = LoadPair(a, b);
    return PointOf(m, SplatLane<0>(v), SplatLane<1>(v), SplatLane<2>(v));
}
inline V8 DirectionOfPair(const ColumnPairs& m, const float* a, const float* b)
{
    const V8 v = LoadPair(a, b);
    return DirectionOf(m, SplatLane<0>(v), SplatLane<1>(v), SplatLane<2>(v));
}

template<int Bones, Layout L, int Copied>
size_t SkinVertexPairs(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                       void* destination)
{
    typedef SkinVertex<L, Copied> Vertex;
    typedef typename Influence<Bones>::Record Record;
    constexpr int kSize = Vertex::kSize;

    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t pairs = size_t(static_cast<const uint8_t*>(sourceEnd) - in) / (2 * kSize);
    const Record* record = static_cast<const Record*>(influences);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < pairs; ++i, in += 2 * kSize, out += 2 * kSize, record += 2)
    {
        Prefetch(in + SkinPrefetchDistance(Bones));
        Prefetch(in + kSize + SkinPrefetchDistance(Bones));
        const ColumnPairs s = BlendPair<Bones>(bones, record);
        const uint8_t* a = in;
        const uint8_t* b = in + kSize;
        auto floats = [](const uint8_t* vertex, int offset) { return reinterpret_cast<const float*>(vertex + offset); };
        // Both vertices are read before either is written, so that skinning in place works.
        const V8 position = PointOfPair(s, floats(a, 0), floats(b, 0));
        V8 normal = position, tangent = position;
        if constexpr (L != kLayoutP)
            normal = DirectionOfPair(s, floats(a, Vertex::kNormalOffset), floats(b, Vertex::kNormalOffset));
        if constexpr (L == kLayoutPNT)
        {
            const float* ta = floats(a, Vertex::kTangentOffset);
            const float* tb = floats(b, Vertex::kTangentOffset);
            tangent = WithSourceW(DirectionOfPair(s, ta, tb), LoadPair(ta, tb));
        }
        uint8_t copied[2][Copied];
        std::memcpy(copied[0], a + Vertex::kCopyOffset, Copied);
        std::memcpy(copied[1], b + Vertex::kCopyOffset, Copied);
        StoreSkinned<L, Copied>(out, LowHalf(position), LowHalf(normal), copied[0], LowHalf(tangent));
        StoreSkinned<L, Copied>(out + kSize, HighHalf(position), HighHalf(normal), copied[1], HighHalf(tangent));
    }
    return 2 * pairs;
}
} // namespace

#define ORVEX_DEFINE_SKIN_PAIRS_KERNEL(BONES, LAYOUT, COPIED) \
    size_t Skin##BONES##LAYOUT##COPIED##_Pairs(const Matrix4x4f* bones, const void* source, const void* sourceEnd, \
                                               const void* influences, void* destination) \
    { \
        return SkinVertexPairs<BONES, kLayout##LAYOUT, COPIED>(bones, source, sourceEnd, influences, destination); \
    }
ORVEX_SKIN_KERNELS(ORVEX_DEFINE_SKIN_PAIRS_KERNEL)
#undef ORVEX_DEFINE_SKIN_PAIRS_KERNEL
#endif
