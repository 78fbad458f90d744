#pragma once
// One fixed-function texture stage (SetTexture) and its combiner words.
//
// Combiner word: bits 0-7 the second source (the third in the three-source
// forms), 8-15 the operation, 16-23 the first source, 24-31 the scale (1, 2, 4).
// Source values: bits 0-1 previous/texture/constant/primary, 4 its alpha, 8 one minus.

#include <cstdint>

#include "External/tintscape/Library/ValueOrProperty.h"

namespace Tintscape
{
enum CombinerSource
{
    kCombSrcPrevious = 0,
    kCombSrcTexture = 1,
    kCombSrcConstant = 2,
    kCombSrcPrimary = 3,
    kCombSrcAlpha = 4,
    kCombSrcOneMinus = 8,
};

enum CombinerOperation
{
    kCombOpReplace = 0,
    kCombOpModulate = 1,
    kCombOpAdd = 2,
    kCombOpAddSigned = 3,
    kCombOpSubtract = 4,
    kCombOpDot3 = 6,
    kCombOpDot3RGBA = 7,
    kCombOpLerp = 0x80,         // OR the interpolating source
    kCombOpMulAdd = 0xA0,       // s1 * s2 + s3, OR s2
    kCombOpMulAddSigned = 0xC0, // s1 * s2 +- s3, OR s2
    kCombOpMulSub = 0xE0,       // s1 * s2 - s3, OR s2
};

// The alpha bit in both source fields: the alpha form of a colour combiner.
enum { kCombinerAlphaSources = 0x40004 };

inline uint32_t MakeCombiner(int scale, int first, int operation, int second)
{
    return ((uint32_t)(scale & 0xFF) << 24) | ((uint32_t)(first & 0xFF) << 16) |
           ((uint32_t)(operation & 0xFF) << 8) | (uint32_t)(second & 0xFF);
}
inline int CombinerScale(uint32_t word) { return (int)(word >> 24); }
inline int CombinerFirstSource(uint32_t word) { return (int)((word >> 16) & 0xFF); }
inline int CombinerOperationOf(uint32_t word) { return (int)((word >> 8) & 0xFF); }
inline int CombinerSecondSource(uint32_t word) { return (int)(word & 0xFF); }

struct TexStage
{
    int textureProperty;
    int matrixProperty;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    VectorOrProperty constantColor;
    bool hasConstantColor;

    TexStage()
        : textureProperty(-1), matrixProperty(-1),
          colorCombiner(MakeCombiner(1, kCombSrcTexture, kCombOpReplace, kCombSrcPrevious)),
          alphaCombiner(MakeCombiner(1, kCombSrcTexture | kCombSrcAlpha, kCombOpReplace, kCombSrcPrevious | kCombSrcAlpha)),
          constantColor(VectorOrProperty::Literal(0, 0, 0, 0)), hasConstantColor(false)
    {
    }
};
} // namespace Tintscape
