#pragma once
// The render-state record that the shader grammar writes. Blocks push a copy
// of the record in force, so outer state is inherited by everything inside.

#include <cstdint>
#include <map>
#include <string>

#include "External/tintscape/Library/ValueOrProperty.h"
#include "Runtime/Numerics/FloatConversion.h"

namespace Tintscape
{
class ShaderErrors;

// Tag ID to tag ID (see GetTagID).
typedef std::map<int, int> ShaderTagMap;
// Adds the entries of from that to lacks; a tag already present keeps its value.
void MergeTags(ShaderTagMap& to, const ShaderTagMap& from);

enum { kParserChannelTargetCount = 29 };

// Which source vertex channel feeds each shader input (target).
struct ParserChannelAssigns
{
    int sourceForTarget[kParserChannelTargetCount];
    uint32_t targetMask;
    uint32_t sourceMask;

    ParserChannelAssigns() { Init(); }
    void Init();
    // With check set an invalid pair is reported to errors and not stored.
    void Bind(int source, int target, bool check, ShaderErrors* errors);
    // Binds (without the check) every target of other that is bound.
    void Merge(const ParserChannelAssigns& other);
    bool IsValid(int source, int target) const;
};

struct ParserShaderState
{
    std::string name;
    int zTest;
    int alphaTest;
    FloatOrProperty alphaRef;
    FloatOrProperty shininess;
    int cull;
    bool zWrite;
    bool lighting;
    bool alphaToMask;
    int srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    int blendOp, blendOpAlpha;
    int colorMask;
    VectorOrProperty color;
    VectorOrProperty diffuse;
    VectorOrProperty ambient;
    VectorOrProperty specular;
    VectorOrProperty emission;
    bool separateSpecular;
    FloatOrProperty fogStart;
    FloatOrProperty fogEnd;
    FloatOrProperty fogDensity;
    VectorOrProperty fogColor;
    int fogMode;
    float offsetFactor;
    float offsetUnits;
    int colorMaterial;
    ParserChannelAssigns channels;
    ShaderTagMap tags;
    int lod;

    // The defaults of the bottom record of a parse.
    ParserShaderState();
};
} // namespace Tintscape
