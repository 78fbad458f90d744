/*
 * Holds a pass's render state and programs and sends them to the graphics device. CopyFrom takes
 * over the parsed values and fills the blend, depth and raster descriptions; Build also creates
 * device objects from them. SetProgram fills the program slots with counted references, which the
 * destructor gives back. IsSupported checks the descriptions against the hardware's abilities, and
 * Apply sets everything on the device, resolving property references through the sheet it is
 * given.
 */
#include "External/tintscape/Library/ShaderState.h"

#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/Program.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace Tintscape
{
namespace
{
// A literal stays a literal; a reference keeps only its property.
FloatOrProperty CopyValue(const FloatOrProperty& v)
{
    // A property of -1 means there is no reference, so the literal value counts.
    return v.property == -1 ? FloatOrProperty::Literal(v.value) : FloatOrProperty::Property(v.property);
}

VectorOrProperty CopyValue(const VectorOrProperty& v)
{
    // A reference for the whole vector wins, and the components are not copied. Otherwise each
    // component may be a literal or a reference of its own.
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
    // Counts only a source factor that reads the source colour or a destination factor that reads
    // the destination colour. The crossed forms, such as a source factor of destination colour, do
    // not count.
    return b.srcBlend == kBlendSrcColor || b.srcBlend == kBlendOneMinusSrcColor || b.dstBlend == kBlendDstColor ||
           b.dstBlend == kBlendOneMinusDstColor;
}
} // namespace

// Translates the parsed number to the device's constant: 1, for example, becomes
// kColorMatEmission.
int DeviceColorMaterial(int shaderColorMaterial)
{
    switch (shaderColorMaterial)
    {
    case 0: return kColorMatDisabled;
    case 1: return kColorMatEmission;
    case 2: return kColorMatAmbientAndDiffuse;
    default: return shaderColorMaterial; // the device reports what it cannot do
    }
}

void MakeStateDescriptions(const ParserShaderState& s, GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster)
{
    // The defaults must come first, since they would overwrite the parsed values; fields not
    // assigned below keep them.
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
    raster.depthBias = SaturateToInt(s.offsetUnits);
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

ShaderState::~ShaderState() { ReleasePrograms(); }

uint32_t ShaderState::SetProgram(int slot, Program* program)
{
    // A null program does not empty the slot; whatever is there stays.
    if (program == nullptr || slot < 0 || slot >= kShaderStateProgramSlots)
        return 0;
    if (!program->IsUsable())
    {
        // Nothing here resets this flag, so one unusable program makes IsSupported false for good.
        // The slot keeps its earlier program.
        unsupported = true;
        return 0;
    }
    // The new reference is taken before the old one is released, so setting the same program again
    // cannot destroy it in between.
    program->AddRef();
    if (m_Programs[slot] != nullptr)
        m_Programs[slot]->Release();
    m_Programs[slot] = program;
    return program->GetChannelMask();
}

bool ShaderState::HasShadowVariants() const
{
    for (Program* program : m_Programs)
        if (program != nullptr && program->HasShadowVariants())
            return true;
    return false;
}

void ShaderState::ReleasePrograms()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        // Clearing the slot makes a second call harmless, as no reference is given back twice.
        program = nullptr;
    }
}

const ChannelAssigns* ShaderState::Apply(const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    // A mode of -1 follows the global fog mode. If that is 0, fog is disabled just as for a mode
    // of 0 set in the shader.
    int mode = fogMode == -1 ? GetGlobalFogMode() : fogMode;
    if (mode != 0)
        device.EnableFogFromProperties(mode, fogStart, fogEnd, fogDensity, fogColor, sheet);
    else
        device.DisableFog();

    Program* vertexProgram = m_Programs[kVertexProgramSlot];
    Program* fragmentProgram = m_Programs[kFragmentProgramSlot];
    // A slot can hold a program and still give a null sub-program when none matches.
    SubProgram* vertex = vertexProgram != nullptr ? vertexProgram->GetMatchingSubProgram() : nullptr;
    SubProgram* fragment = fragmentProgram != nullptr ? fragmentProgram->GetMatchingSubProgram() : nullptr;
    device.SetShaders(vertex, fragment, sheet);
    device.SetFFLighting(lighting, separateSpecular, DeviceColorMaterial(colorMaterial));
    // The material is needed for fixed-function lighting, but is also set whenever a vertex
    // program is present, even with lighting off.
    if (lighting || vertexProgram != nullptr)
        device.SetMaterialFromProperties(ambient, diffuse, specular, emission, shininess, sheet);
    device.SetColorFromProperty(color, sheet);
    device.SetBlendStateFromProperties(blendState, alphaRef, sheet);
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
    // The channels belong to the sub-program, so the pointer must not outlive it. Null means no
    // vertex sub-program was in use.
    return vertex != nullptr ? &vertex->GetChannels() : nullptr;
}

void ShaderState::Build(const ParserShaderState& s, GfxDevice& device)
{
    // Must run first, because it fills the three descriptions the device objects are created from.
    CopyFrom(s);
    blendState = device.CreateBlendState(m_BlendDesc);
    depthState = device.CreateDepthState(m_DepthDesc);
    rasterState = device.CreateRasterState(m_RasterDesc);
}

// Needs no device and leaves the state objects and program slots untouched.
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
    // Without separate alpha blending, the alpha factors and operation must equal the colour ones.
    if (!caps.hasSeparateAlphaBlend &&
        (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
        return false;
    // With this ability any blend operation is accepted; without it both operations must be plain
    // addition.
    if (caps.hasBlendMinMax)
        return true;
    return b.blendOp == kBlendOpAdd && b.blendOpAlpha == kBlendOpAdd;
}

} // namespace Tintscape
