#pragma once
// The four-lane vector of the kernels and the arithmetic of one skinned vertex, shared by the
// baseline kernels and their twins built for wider registers. Everything here has internal
// linkage: each unit that includes it gets its own copy, compiled for that unit's processor
// features, so that no code built for the wider registers can stand in for the baseline's.
#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Numerics/Matrix4x4.h"

#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#include <arm_neon.h>
#define ORVEX_SIMD_NEON 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#define ORVEX_SIMD_SSE 1
#endif

// The kernels' building blocks must inline into them, whatever the compiler's estimate.
#if defined(__GNUC__)
#define ORVEX_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define ORVEX_KERNEL_INLINE inline
#endif

namespace
{
// --- The four-lane vector ---
#if ORVEX_SIMD_NEON
typedef float32x4_t V4;
inline V4 Load4(const float* p) { return vld1q_f32(p); }
inline V4 Load3(const float* p) { return vcombine_f32(vld1_f32(p), vld1_lane_f32(p + 2, vdup_n_f32(0.0F), 0)); }
inline void Store3(float* p, V4 v) { vst1_f32(p, vget_low_f32(v)); vst1q_lane_f32(p + 2, v, 2); }
inline void Store4(float* p, V4 v) { vst1q_f32(p, v); }
inline V4 Splat(float f) { return vdupq_n_f32(f); }
inline V4 Mul(V4 a, V4 b) { return vmulq_f32(a, b); }
inline V4 Add(V4 a, V4 b) { return vaddq_f32(a, b); }
inline V4 WithW(V4 v, float w) { return vsetq_lane_f32(w, v, 3); }
#elif ORVEX_SIMD_SSE
typedef __m128 V4;
inline V4 Load4(const float* p) { return _mm_loadu_ps(p); }
inline V4 Load3(const float* p)
{
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))), _mm_load_ss(p + 2));
}
inline void Store3(float* p, V4 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}
inline void Store4(float* p, V4 v) { _mm_storeu_ps(p, v); }
inline V4 Splat(float f) { return _mm_set1_ps(f); }
inline V4 Mul(V4 a, V4 b) { return _mm_mul_ps(a, b); }
inline V4 Add(V4 a, V4 b) { return _mm_add_ps(a, b); }
inline V4 WithW(V4 v, float w)
{
    // (x, y, z) from v, w from the scalar.
    V4 zw = _mm_shuffle_ps(v, _mm_set1_ps(w), _MM_SHUFFLE(0, 0, 2, 2));
    return _mm_shuffle_ps(v, zw, _MM_SHUFFLE(2, 0, 1, 0));
}
#else
struct V4
{
    float f[4];
};
inline V4 Load4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline V4 Load3(const float* p) { return {{p[0], p[1], p[2], 0.0F}}; }
inline void Store3(float* p, V4 v) { p[0] = v.f[0]; p[1] = v.f[1]; p[2] = v.f[2]; }
inline void Store4(float* p, V4 v) { std::memcpy(p, v.f, 16); }
inline V4 Splat(float x) { return {{x, x, x, x}}; }
inline V4 Mul(V4 a, V4 b) { return {{a.f[0] * b.f[0], a.f[1] * b.f[1], a.f[2] * b.f[2], a.f[3] * b.f[3]}}; }
inline V4 Add(V4 a, V4 b) { return {{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], a.f[3] + b.f[3]}}; }
inline V4 WithW(V4 v, float w) { v.f[3] = w; return v; }
#endif

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

// --- The arithmetic of a skinned vertex, for any vector type with Mul and Add ---
// Every kernel computes each vertex with these, whatever its registers hold, so that all of
// them write the same bytes as the general routines.

// A matrix's four columns.
struct Columns
{
    V4 c[4];
};

// The templates below take any type C whose array c holds a matrix in vectors of a type V with
// Mul and Add: Columns, or, in kernels for wider registers, two columns in each vector or the
// same column of two vertices' matrices.

// c0 x + c1 y + c2 z (+ c3), added in the order of the general routines; x, y and z are splat.
template<class C, class V>
ORVEX_KERNEL_INLINE V PointOf(const C& m, V x, V y, V z)
{
    return Add(Add(Add(Mul(m.c[0], x), Mul(m.c[1], y)), Mul(m.c[2], z)), m.c[3]);
}
template<class C, class V>
ORVEX_KERNEL_INLINE V DirectionOf(const C& m, V x, V y, V z)
{
    return Add(Add(Mul(m.c[0], x), Mul(m.c[1], y)), Mul(m.c[2], z));
}

template<class C>
constexpr size_t VectorsOf()
{
    return sizeof(C::c) / sizeof(C::c[0]);
}

template<class C, class V, size_t... I>
ORVEX_KERNEL_INLINE C Scaled(const C& m, V w, std::index_sequence<I...>)
{
    return {{Mul(m.c[I], w)...}};
}
template<class C, class V, size_t... I>
ORVEX_KERNEL_INLINE C Combined(const C& sum, const C& m, V w, std::index_sequence<I...>)
{
    return {{Add(sum.c[I], Mul(m.c[I], w))...}};
}

// w0 m0 + w1 m1 + ..., summed in bone order (K: 1 to bones - 1), element by element; matrix(k)
// and weight(k) give bone k's, each read only when its turn comes, so that a kernel keeps one
// bone's matrix in registers at a time.
template<class Matrix, class Weight, size_t... K>
ORVEX_KERNEL_INLINE auto BlendOf(Matrix matrix, Weight weight, std::index_sequence<0, K...>)
{
    auto sum = matrix(0);
    const auto vectors = std::make_index_sequence<VectorsOf<decltype(sum)>()>();
    sum = Scaled(sum, weight(0), vectors);
    ((sum = Combined(sum, matrix(K), weight(K), vectors)), ...);
    return sum;
}

// The influence record of a vertex by bones per vertex: its bone indices and weights.
template<int Bones>
struct Influence;

template<>
struct Influence<1>
{
    typedef int32_t Record;
    static const int32_t* Indices(const Record& r) { return &r; }
};

template<>
struct Influence<2>
{
    typedef BoneInfluence2 Record;
    static const int32_t* Indices(const Record& r) { return r.boneIndex; }
    static const float* Weights(const Record& r) { return r.weight; }
};

template<>
struct Influence<4>
{
    typedef BoneInfluence Record;
    static const int32_t* Indices(const Record& r) { return r.boneIndex; }
    static const float* Weights(const Record& r) { return r.weight; }
};

enum Layout
{
    kLayoutP,
    kLayoutPN,
    kLayoutPNT
};

// Prefetch distance of the skinning kernels by bone count.
constexpr int SkinPrefetchDistance(int bones) { return bones == 4 ? 512 : 256; }

// The packed skinning vertex: position, normal (PN, PNT), the copied block, tangent (PNT).
template<Layout L, int Copied>
struct SkinVertex
{
    static constexpr int kNormalOffset = 12;
    static constexpr int kCopyOffset = 12 + (L != kLayoutP ? 12 : 0);
    static constexpr int kTangentOffset = kCopyOffset + Copied;
    static constexpr int kSize = kTangentOffset + (L == kLayoutPNT ? 16 : 0);
};

// Writes one skinned vertex from the copied bytes read before (so that skinning in place works).
// A four-lane store whose fourth lane a later write of the vertex replaces needs no shuffle: the
// position's is the normal's first, the normal's the copied bytes' or the tangent's.
template<Layout L, int Copied>
ORVEX_KERNEL_INLINE void StoreSkinned(uint8_t* out, V4 position, V4 normal, const uint8_t* copied, V4 tangent)
{
    typedef SkinVertex<L, Copied> Vertex;
    if constexpr (L != kLayoutP)
        Store4(reinterpret_cast<float*>(out), position);
    else
        Store3(reinterpret_cast<float*>(out), position);
    if constexpr (L != kLayoutP && (Copied >= 4 || L == kLayoutPNT))
        Store4(reinterpret_cast<float*>(out + Vertex::kNormalOffset), normal);
    else if constexpr (L != kLayoutP)
        Store3(reinterpret_cast<float*>(out + Vertex::kNormalOffset), normal);
    std::memcpy(out + Vertex::kCopyOffset, copied, Copied);
    if constexpr (L == kLayoutPNT)
        Store4(reinterpret_cast<float*>(out + Vertex::kTangentOffset), tangent);
}
} // namespace
