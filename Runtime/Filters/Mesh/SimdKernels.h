#pragma once
// The hot float loops of skinning, batching and matrix set-up, as fixed-layout
// kernels over a four-lane vector: NEON on ARM, SSE on x86, plain floats
// elsewhere. They read exactly the vertices, records and matrices their counts
// name (three-lane loads and stores), so a buffer may end right after the last
// vertex. Dispatchers fall back to the general routines for other layouts.
#include <cstdint>

#include "Runtime/Numerics/Matrix4x4.h"

// out = a x b; all of a and b are read before out is written (out may alias either).
void MultiplyMatrices4x4NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] x b[i].
void MultiplyMatrixArray4x4NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = base x (a[i] x b[i]).
void MultiplyMatrixArrayWithBase4x4NEON(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, int count);

// Skinning kernels: (bone matrices, source, source end, influence records, destination).
// Vertices are packed: position, normal (PN, PNT), the copied block, tangent (PNT).
typedef void (*SkinKernel)(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                           const void* influences, void* destination);

#define ORVEX_SKIN_KERNELS(DO) \
    DO(1, P, 8) DO(1, P, 16) DO(1, PN, 8) DO(1, PN, 16) DO(1, PNT, 8) DO(1, PNT, 16) \
    DO(2, P, 8) DO(2, P, 16) DO(2, PN, 8) DO(2, PN, 16) DO(2, PNT, 8) DO(2, PNT, 16) \
    DO(4, P, 8) DO(4, P, 16) DO(4, PN, 8) DO(4, PN, 16) DO(4, PNT, 8) DO(4, PNT, 16)

#define ORVEX_DECLARE_SKIN_KERNEL(BONES, LAYOUT, COPIED) \
    void Skin##BONES##LAYOUT##COPIED##_NEON(const Matrix4x4f* bones, const void* source, const void* sourceEnd, \
                                            const void* influences, void* destination);
ORVEX_SKIN_KERNELS(ORVEX_DECLARE_SKIN_KERNEL)
#undef ORVEX_DECLARE_SKIN_KERNEL

// On x86 the skinning kernels hand whole pairs of vertices to twins built for AVX when the
// processor has it; they write the same bytes. Tests turn the twins off to check the four-lane
// kernels on such a processor too. Returns whether the twins are used now.
bool AllowWideSkinKernels(bool allowed);

// Transform kernels: (source, source end, first copied channel, matrix, destination,
// stride, tangents). Sources advance by the stride, the output is packed.
typedef void (*TransformKernel)(const void* source, const void* sourceEnd, const void* copied,
                                const Matrix4x4f* matrix, void* destination, int stride, const void* tangents);

// Indexed by the number of copied 32-bit words, 0 to 5.
extern const TransformKernel s_TransformKernelsP[6];
extern const TransformKernel s_TransformKernelsPN[6];
extern const TransformKernel s_TransformKernelsPNT[6];

// What the four-lane type maps onto in this build ("NEON", "SSE" or "scalar").
const char* GetSimdKernelFlavour();

#define ORVEX_TRANSFORM_KERNELS(DO) \
    DO(P, 0) DO(P, 4) DO(P, 8) DO(P, 12) DO(P, 16) DO(P, 20) \
    DO(PN, 0) DO(PN, 4) DO(PN, 8) DO(PN, 12) DO(PN, 16) DO(PN, 20) \
    DO(PNT, 0) DO(PNT, 4) DO(PNT, 8) DO(PNT, 12) DO(PNT, 16) DO(PNT, 20)

#define ORVEX_DECLARE_TRANSFORM_KERNEL(LAYOUT, COPIED) \
    void Transform##LAYOUT##COPIED##_NEON(const void* source, const void* sourceEnd, const void* copied, \
                                          const Matrix4x4f* matrix, void* destination, int stride, \
                                          const void* tangents);
ORVEX_TRANSFORM_KERNELS(ORVEX_DECLARE_TRANSFORM_KERNEL)
#undef ORVEX_DECLARE_TRANSFORM_KERNEL
