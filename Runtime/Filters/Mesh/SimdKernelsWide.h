#pragma once
// Twins of the skinning kernels for x86 processors with AVX: two vertices at a time in 256-bit
// registers, with the arithmetic of the four-lane kernels (and no fused multiply-adds), so that
// they write the same bytes. Built for AVX in a unit of their own; only the four-lane kernels
// call them, once they have found the processor able to run them.
#include <cstddef>

#include "Runtime/Filters/Mesh/SimdKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVEX_SIMD_VERTEX_PAIRS 1

// Skins the whole pairs of vertices between source and sourceEnd, as the kernel of the same name
// does; returns how many vertices that is (the last one of an odd count is left).
#define ORVEX_DECLARE_SKIN_PAIRS_KERNEL(BONES, LAYOUT, COPIED) \
    size_t Skin##BONES##LAYOUT##COPIED##_Pairs(const Matrix4x4f* bones, const void* source, const void* sourceEnd, \
                                               const void* influences, void* destination);
ORVEX_SKIN_KERNELS(ORVEX_DECLARE_SKIN_PAIRS_KERNEL)
#undef ORVEX_DECLARE_SKIN_PAIRS_KERNEL
#endif
