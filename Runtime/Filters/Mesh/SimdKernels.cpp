#include "Runtime/Filters/Mesh/SimdKernels.h"

#include <cstring>

#include "Runtime/Filters/Mesh/BoneInfluence.h"

#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#include <arm_neon.h>
#define ORVEX_SIMD_NEON 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#define ORVEX_SIMD_SSE 1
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

struct Columns
{
    V4 c[4];
};

inline Columns LoadColumns(const Matrix4x4f& m)
{
    return {{Load4(m.m_Data), Load4(m.m_Data + 4), Load4(m.m_Data + 8), Load4(m.m_Data + 12)}};
}

// c0 x + c1 y + c2 z (+ c3), added in the order of the general routines.
inline V4 TransformPoint(const Columns& m, const float* v)
{
    return Add(Add(Add(Mul(m.c[0], Splat(v[0])), Mul(m.c[1], Splat(v[1]))), Mul(m.c[2], Splat(v[2]))), m.c[3]);
}
inline V4 TransformDirection(const Columns& m, const float* v)
{
    return Add(Add(Mul(m.c[0], Splat(v[0])), Mul(m.c[1], Splat(v[1]))), Mul(m.c[2], Splat(v[2])));
}

inline Columns Combine(const Columns& sum, const Columns& m, float w)
{
    V4 weight = Splat(w);
    return {{Add(sum.c[0], Mul(m.c[0], weight)), Add(sum.c[1], Mul(m.c[1], weight)),
             Add(sum.c[2], Mul(m.c[2], weight)), Add(sum.c[3], Mul(m.c[3], weight))}};
}

inline Columns Scale(const Columns& m, float w)
{
    V4 weight = Splat(w);
    return {{Mul(m.c[0], weight), Mul(m.c[1], weight), Mul(m.c[2], weight), Mul(m.c[3], weight)}};
}

template<int Bones>
struct Influence;

template<>
struct Influence<1>
{
    typedef int32_t Record;
    static Columns Blend(const Matrix4x4f* bones, const Record& r) { return LoadColumns(bones[r]); }
};

template<>
struct Influence<2>
{
    typedef BoneInfluence2 Record;
    static Columns Blend(const Matrix4x4f* bones, const Record& r)
    {
        return Combine(Scale(LoadColumns(bones[r.boneIndex[0]]), r.weight[0]), LoadColumns(bones[r.boneIndex[1]]),
                       r.weight[1]);
    }
};

template<>
struct Influence<4>
{
    typedef BoneInfluence Record;
    static Columns Blend(const Matrix4x4f* bones, const Record& r)
    {
        Columns sum = Scale(LoadColumns(bones[r.boneIndex[0]]), r.weight[0]);
        for (int k = 1; k < 4; ++k)
            sum = Combine(sum, LoadColumns(bones[r.boneIndex[k]]), r.weight[k]);
        return sum;
    }
};

enum Layout
{
    kLayoutP,
    kLayoutPN,
    kLayoutPNT
};

// Prefetch distance of the skinning kernels by bone count.
constexpr int SkinPrefetchDistance(int bones) { return bones == 4 ? 512 : 256; }

template<int Bones, Layout L, int Copied>
void SkinVertices(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                  void* destination)
{
    constexpr int kNormal = L != kLayoutP ? 12 : 0;
    constexpr int kCopyOffset = 12 + kNormal;
    constexpr int kTangentOffset = kCopyOffset + Copied;
    constexpr int kSize = kTangentOffset + (L == kLayoutPNT ? 16 : 0);
    typedef typename Influence<Bones>::Record Record;

    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
    const Record* record = static_cast<const Record*>(influences);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (; in < end; in += kSize, out += kSize, ++record)
    {
        Prefetch(in + SkinPrefetchDistance(Bones));
        const Columns s = Influence<Bones>::Blend(bones, *record);
        const float* v = reinterpret_cast<const float*>(in);
        // Everything is read before anything is written, so that skinning in place works.
        const V4 position = TransformPoint(s, v);
        V4 normal = position, tangent = position;
        if constexpr (L != kLayoutP)
            normal = TransformDirection(s, v + 3);
        if constexpr (L == kLayoutPNT)
        {
            const float* t = reinterpret_cast<const float*>(in + kTangentOffset);
            tangent = WithW(TransformDirection(s, t), t[3]);
        }
        uint8_t copied[Copied > 0 ? Copied : 1];
        std::memcpy(copied, in + kCopyOffset, Copied);
        // A four-lane store whose fourth lane a later write of the vertex replaces needs no
        // shuffle: the position's is the normal's first, the normal's the copied bytes' or
        // the tangent's.
        if constexpr (L != kLayoutP)
            Store4(reinterpret_cast<float*>(out), position);
        else
            Store3(reinterpret_cast<float*>(out), position);
        if constexpr (L != kLayoutP && (Copied >= 4 || L == kLayoutPNT))
            Store4(reinterpret_cast<float*>(out + 12), normal);
        else if constexpr (L != kLayoutP)
            Store3(reinterpret_cast<float*>(out + 12), normal);
        std::memcpy(out + kCopyOffset, copied, Copied);
        if constexpr (L == kLayoutPNT)
            Store4(reinterpret_cast<float*>(out + kTangentOffset), tangent);
    }
}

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

void MultiplyMatrixArray4x4NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    for (int i = 0; i < count; ++i)
        MultiplyColumns(LoadColumns(a[i]), b[i].m_Data, &out[i]);
}

void MultiplyMatrixArrayWithBase4x4NEON(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, int count)
{
    const Columns baseColumns = LoadColumns(*base);
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f product;
        MultiplyColumns(LoadColumns(a[i]), b[i].m_Data, &product);
        MultiplyColumns(baseColumns, product.m_Data, &out[i]);
    }
}

#define ORVEX_DEFINE_SKIN_KERNEL(BONES, LAYOUT, COPIED) \
    void Skin##BONES##LAYOUT##COPIED##_NEON(const Matrix4x4f* bones, const void* source, const void* sourceEnd, \
                                            const void* influences, void* destination) \
    { \
        SkinVertices<BONES, kLayout##LAYOUT, COPIED>(bones, source, sourceEnd, influences, destination); \
    }
ORVEX_SKIN_KERNELS(ORVEX_DEFINE_SKIN_KERNEL)
#undef ORVEX_DEFINE_SKIN_KERNEL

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
const TransformKernel s_TransformKernelsPN[6] = {TransformPN0_NEON, TransformPN4_NEON, TransformPN8_NEON,
                                                 TransformPN12_NEON, TransformPN16_NEON, TransformPN20_NEON};
const TransformKernel s_TransformKernelsPNT[6] = {TransformPNT0_NEON, TransformPNT4_NEON, TransformPNT8_NEON,
                                                  TransformPNT12_NEON, TransformPNT16_NEON, TransformPNT20_NEON};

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
