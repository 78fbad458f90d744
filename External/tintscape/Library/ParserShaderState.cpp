/*
 * Supplies the starting values of the grammar's render-state record and the rules for binding
 * vertex channels and joining tags. A channel set is emptied by Init, filled through Bind, and
 * combined with another by Merge, which goes through Bind as well so that table and masks are
 * written in one place.
 */
#include "External/tintscape/Library/ParserShaderState.h"

#include "External/tintscape/Library/ShaderErrors.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/Word.h"

namespace Tintscape
{
void MergeTags(ShaderTagMap& to, const ShaderTagMap& from)
{
    // insert leaves an existing key alone: {1: 5} merged with {1: 9, 2: 7} becomes {1: 5, 2: 7}.
    for (const auto& tag : from)
        to.insert(tag);
}

void ParserChannelAssigns::Init()
{
    for (int& s : sourceForTarget)
        s = -1;
    targetMask = 0;
    sourceMask = 0;
}

// Source channels: 0 vertex, 1 normal, 2 colour, 3 and 4 texture coordinates,
// 5 tangent. Targets: 1 vertex, 2 colour, 3 normal, 4-12 texture coordinates,
// 13-28 generic attributes (which take any source).
bool ParserChannelAssigns::IsValid(int source, int target) const
{
    // Generic attributes are accepted before the source is looked at.
    if (target >= 13 && target <= 28)
        return true;
    switch (source)
    {
    case 0: return target == 1;
    case 1: return target == 3;
    case 2: return target == 2;
    case 3:
    case 4:
    case 5: return target >= 4 && target <= 12;
    default: return false;
    }
}

void ParserChannelAssigns::Bind(int source, int target, bool check, ShaderErrors* errors)
{
    if (check && !IsValid(source, target))
    {
        if (errors != nullptr)
            errors->Add(Format("Invalid channel binding (%d to %d)", source, target), 0, false);
        return;
    }
    // Still needed when the check is off, as it keeps the write inside the array.
    if (target < 0 || target >= kParserChannelTargetCount)
        return;
    sourceForTarget[target] = source;
    if (target < 32)
        targetMask |= 1u << target;
    // Binding source 3 to target 5 sets bit 0x8 here and 0x20 in the target mask.
    if (source >= 0 && source < 32)
        sourceMask |= 1u << source;
}

void ParserChannelAssigns::Merge(const ParserChannelAssigns& other)
{
    // Where both sets bind a target, the one from other wins. Null errors are fine because only
    // the check reports.
    for (int target = 0; target < kParserChannelTargetCount; ++target)
        if (other.sourceForTarget[target] != -1)
            Bind(other.sourceForTarget[target], target, false, nullptr);
}

// The channel set and tags start empty through their own constructors.
ParserShaderState::ParserShaderState()
{
    zTest = 4;
    alphaTest = 0;
    alphaRef = FloatOrProperty::Literal(0);
    shininess = FloatOrProperty::Literal(0);
    cull = 2;
    zWrite = true;
    lighting = false;
    alphaToMask = false;
    srcBlend = srcBlendAlpha = 1;
    dstBlend = dstBlendAlpha = 0;
    blendOp = blendOpAlpha = 0;
    colorMask = 15;
    color = diffuse = ambient = specular = emission = VectorOrProperty::Literal(0, 0, 0, 1);
    separateSpecular = false;
    // Fog defaults are property references rather than literals, so a shader that sets no fog
    // takes the values from the property sheet in use.
    fogStart = FloatOrProperty::Property(FastPropertyName("orvex_FogStart").index);
    fogEnd = FloatOrProperty::Property(FastPropertyName("orvex_FogEnd").index);
    fogDensity = FloatOrProperty::Property(FastPropertyName("orvex_FogDensity").index);
    fogColor = VectorOrProperty::Property(FastPropertyName("orvex_FogColor").index);
    fogMode = -1;
    offsetFactor = 0;
    offsetUnits = 0;
    colorMaterial = 0;
    lod = 0;
}
} // namespace Tintscape
