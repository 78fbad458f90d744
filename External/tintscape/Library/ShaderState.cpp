#include "External/tintscape/Library/ShaderState.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace Tintscape
{
namespace
{
// A literal stays a literal; a reference keeps only its property.
FloatOrProperty CopyValue(const FloatOrProperty& v)
{
    return v.property == -1 ? FloatOrProperty::Literal(v.value) : FloatOrProperty::Property(v.property);
}

VectorOrProperty CopyValue(const VectorOrProperty& v)
{
    if (v.vectorProperty != -1)
        return VectorOrProperty::Property(v.vectorProperty);
    VectorOrProperty copy;
    for (int i = 0; i < 4; ++i)
        copy.components[i] = CopyValue(v.components[i]);
    copy.vectorProperty = -1;
    return copy;
}

bool UsesColorFactor(const GfxBlendState& b)
{
    return b.srcBlend == kBlendSrcColor || b.srcBlend == kBlendOneMinusSrcColor || b.dstBlend == kBlendDstColor ||
           b.dstBlend == kBlendOneMinusDstColor;
}
} // namespace

void MakeStateDescriptions(const ParserShaderState& s, GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster)
{
    blend.InitDefault();
    blend.srcBlend = s.srcBlend;
    blend.dstBlend = s.dstBlend;
    blend.srcBlendAlpha = s.srcBlendAlpha;
    blend.dstBlendAlpha = s.dstBlendAlpha;
    blend.blendOp = s.blendOp;
    blend.blendOpAlpha = s.blendOpAlpha;
    blend.renderTargetWriteMask = s.colorMask;
    blend.alphaTest = s.alphaTest;
    blend.alphaToMask = s.alphaToMask;

    depth.InitDefault();
    depth.depthWrite = s.zWrite;
    depth.depthFunc = s.zTest;

    raster.InitDefault();
    raster.cullMode = s.cull;
    raster.depthBias = TruncateToInt(s.offsetUnits);
    raster.slopeScaledDepthBias = s.offsetFactor;
}

ShaderState::ShaderState()
    : blendState(nullptr), depthState(nullptr), rasterState(nullptr), alphaRef(FloatOrProperty::Literal(0)),
      shininess(FloatOrProperty::Literal(0)), lighting(false), alphaToMask(false),
      color(VectorOrProperty::Literal(0, 0, 0, 1)), diffuse(color), ambient(color), specular(color), emission(color),
      separateSpecular(false), fogStart(FloatOrProperty::Literal(0)), fogEnd(FloatOrProperty::Literal(1)),
      fogDensity(FloatOrProperty::Literal(1)), fogColor(VectorOrProperty::Literal(0, 0, 0, 0)), fogMode(0),
      colorMaterial(0), unsupported(false)
{
    m_BlendDesc.InitDefault();
    m_DepthDesc.InitDefault();
    m_RasterDesc.InitDefault();
}

void ShaderState::Build(const ParserShaderState& s, GfxDevice& device)
{
    CopyFrom(s);
    blendState = device.CreateBlendState(m_BlendDesc);
    depthState = device.CreateDepthState(m_DepthDesc);
    rasterState = device.CreateRasterState(m_RasterDesc);
}

void ShaderState::CopyFrom(const ParserShaderState& s)
{
    alphaRef = CopyValue(s.alphaRef);
    shininess = CopyValue(s.shininess);
    fogStart = CopyValue(s.fogStart);
    fogEnd = CopyValue(s.fogEnd);
    fogDensity = CopyValue(s.fogDensity);
    color = CopyValue(s.color);
    diffuse = CopyValue(s.diffuse);
    ambient = CopyValue(s.ambient);
    specular = CopyValue(s.specular);
    emission = CopyValue(s.emission);
    fogColor = CopyValue(s.fogColor);

    lighting = s.lighting;
    alphaToMask = s.alphaToMask;
    separateSpecular = s.separateSpecular;
    fogMode = s.fogMode;
    colorMaterial = s.colorMaterial;

    MakeStateDescriptions(s, m_BlendDesc, m_DepthDesc, m_RasterDesc);
}

bool ShaderState::IsSupported(const GraphicsCaps& caps) const
{
    if (unsupported)
        return false;
    const GfxBlendState& b = m_BlendDesc;
    if (UsesColorFactor(b) && !caps.hasBlendSrcAlphaDstColor)
        return false;
    if (!caps.hasSeparateAlphaBlend &&
        (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
        return false;
    if (caps.hasBlendMinMax)
        return true;
    return b.blendOp == kBlendOpAdd && b.blendOpAlpha == kBlendOpAdd;
}

} // namespace Tintscape
