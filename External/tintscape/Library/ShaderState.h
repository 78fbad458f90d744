#pragma once
// The runtime fixed-function state of a normal pass: device state objects made
// once from the parser record, and the values (literals or property
// references) applied before the pass draws.

#include "External/tintscape/Library/ParserShaderState.h"
#include "External/tintscape/Library/ValueOrProperty.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GraphicsCaps;
class GfxDevice;
class ChannelAssigns;

namespace Tintscape
{
class Program;
class PropertySheet;

enum { kShaderStateProgramSlots = 3, kVertexProgramSlot = 1, kFragmentProgramSlot = 2 };

// The device's colour-material number (1 ambient and diffuse, 2 emission) of
// the shader language's (1 emission, 2 ambient and diffuse).
int DeviceColorMaterial(int shaderColorMaterial);
// The device descriptions of a parser record.
void MakeStateDescriptions(const ParserShaderState& state, GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster);

class ShaderState
{
public:
    ShaderState();
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Copies the values and has the device create (or find) the three state objects.
    void Build(const ParserShaderState& state, GfxDevice& device);
    // The copying part of Build: values and device descriptions, no state objects.
    void CopyFrom(const ParserShaderState& state);
    // Whether the device can blend as the descriptions ask.
    bool IsSupported(const GraphicsCaps& caps) const;

    // Keeps a usable program in the slot (one reference) and returns its
    // channel mask; an unusable one marks the state unsupported and gives 0.
    uint32_t SetProgram(int slot, Program* program);
    Program* GetProgram(int slot) const { return slot >= 0 && slot < kShaderStateProgramSlots ? m_Programs[slot] : nullptr; }
    bool HasShadowVariants() const;
    void ReleasePrograms();
    // Fog, programs, lighting, material, colour and the three state objects
    // onto the global device; the chosen vertex variant's channels, or null
    // without a vertex program.
    const ChannelAssigns* Apply(const PropertySheet* sheet);

    const GfxBlendState& GetBlendDescription() const { return m_BlendDesc; }
    const GfxDepthState& GetDepthDescription() const { return m_DepthDesc; }
    const GfxRasterState& GetRasterDescription() const { return m_RasterDesc; }

    const DeviceBlendState* blendState;
    const DeviceDepthState* depthState;
    const DeviceRasterState* rasterState;
    FloatOrProperty alphaRef;
    FloatOrProperty shininess;
    bool lighting;
    bool alphaToMask;
    VectorOrProperty color, diffuse, ambient, specular, emission;
    bool separateSpecular;
    FloatOrProperty fogStart, fogEnd, fogDensity;
    VectorOrProperty fogColor;
    int fogMode;
    int colorMaterial;
    bool unsupported;

private:
    Program* m_Programs[kShaderStateProgramSlots] = {};
    GfxBlendState m_BlendDesc;
    GfxDepthState m_DepthDesc;
    GfxRasterState m_RasterDesc;
};
} // namespace Tintscape
