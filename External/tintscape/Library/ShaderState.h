#pragma once
// The runtime fixed-function state of a normal pass: device state objects made
// once from the parser record, and the values (literals or property
// references) applied before the pass draws.

#include "External/tintscape/Library/ParserShaderState.h"
#include "External/tintscape/Library/ValueOrProperty.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GraphicsCaps;
class GfxDevice;

namespace Tintscape
{
// The device descriptions of a parser record.
void MakeStateDescriptions(const ParserShaderState& state, GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster);

class ShaderState
{
public:
    ShaderState();

    // Copies the values and has the device create (or find) the three state objects.
    void Build(const ParserShaderState& state, GfxDevice& device);
    // The copying part of Build: values and device descriptions, no state objects.
    void CopyFrom(const ParserShaderState& state);
    // Whether the device can blend as the descriptions ask.
    bool IsSupported(const GraphicsCaps& caps) const;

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
    GfxBlendState m_BlendDesc;
    GfxDepthState m_DepthDesc;
    GfxRasterState m_RasterDesc;
};
} // namespace Tintscape
