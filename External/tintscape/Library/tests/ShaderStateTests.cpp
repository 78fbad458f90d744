/*
 * Checks how the render state words of a pass become device descriptions, device support and
 * device state objects. ParsedState wraps the words in a minimal shader and takes the state of its
 * only pass; Describe turns that into blend, depth and raster descriptions without a device. The
 * support test compares such a state with made-up device capabilities. The last test builds states
 * on an ES 2 device, where equal descriptions must share one object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "External/tintscape/Library/ShaderParser.h"
#include "External/tintscape/Library/ShaderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"

using namespace Tintscape;

namespace
{
// Returns a copy because the parse tree ends with this call. The function has a result, so it
// can't use ASSERT: a parse error is recorded as a failure and a default state is returned.
ParserShaderState ParsedState(const std::string& passBody)
{
    ShaderErrors errors;
    std::string text = "Shader \"T\" { SubShader { Pass { " + passBody + " } } }";
    std::unique_ptr<ParserShader> tree = ParseShaderText(text.data(), text.size(), kRendererGLES20, errors);
    EXPECT_TRUE(tree != nullptr) << passBody;
    if (!tree)
        return ParserShaderState();
    // The cast is unchecked. It holds because the text above always writes a plain Pass block as
    // the first pass.
    return static_cast<const ParserPass&>(*tree->subShaders[0]->passes[0]).state;
}

struct Descriptions
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
};

Descriptions Describe(const std::string& passBody)
{
    Descriptions d;
    MakeStateDescriptions(ParsedState(passBody), d.blend, d.depth, d.raster);
    return d;
}
} // namespace

TEST(ShaderState, RenderStateWordsIntoDeviceDescriptions)
{
    // An empty body shows the defaults that every case below starts from.
    Descriptions d = Describe("");
    EXPECT_EQ(kFuncLEqual, d.depth.depthFunc);
    EXPECT_TRUE(d.depth.depthWrite);
    EXPECT_EQ(kCullBack, d.raster.cullMode);
    EXPECT_EQ(kBlendOne, d.blend.srcBlend);
    EXPECT_EQ(kBlendZero, d.blend.dstBlend);
    EXPECT_EQ(kColorWriteAll, d.blend.renderTargetWriteMask);
    EXPECT_EQ(kFuncDisabled, d.blend.alphaTest);
    EXPECT_EQ(0, d.raster.depthBias);

    // The checks capture nothing, so they convert to plain function pointers.
    struct Case { const char* body; bool (*check)(const Descriptions&); };
    // The first Offset number stays a float; the second becomes an integer, cut towards zero: -1.9
    // gives -1 and 2.7 gives 2.
    const Case cases[] = {
        {"Offset -1.5, -1.9", [](const Descriptions& d) { return d.raster.slopeScaledDepthBias == -1.5f && d.raster.depthBias == -1; }},
        {"Offset 0, 2.7", [](const Descriptions& d) { return d.raster.depthBias == 2; }},
        // Units beyond the integer range saturate.
        {"Offset 0, -99999999999999999999", [](const Descriptions& d) { return d.raster.depthBias == INT32_MIN; }},
        {"Offset 0, 99999999999999999999", [](const Descriptions& d) { return d.raster.depthBias == INT32_MAX; }},
        {"Cull Off", [](const Descriptions& d) { return d.raster.cullMode == kCullOff; }},
        {"Cull Front", [](const Descriptions& d) { return d.raster.cullMode == kCullFront; }},
        {"ZTest Greater ZWrite Off", [](const Descriptions& d) { return d.depth.depthFunc == kFuncGreater && !d.depth.depthWrite; }},
        {"ZTest Off", [](const Descriptions& d) { return d.depth.depthFunc == kFuncDisabled; }},
        {"ColorMask RGB", [](const Descriptions& d) { return d.blend.renderTargetWriteMask == (kColorWriteR | kColorWriteG | kColorWriteB); }},
        {"AlphaTest Greater 0.5 AlphaToMask On", [](const Descriptions& d) { return d.blend.alphaTest == kFuncGreater && d.blend.alphaToMask; }},
        {"Blend SrcAlpha OneMinusSrcAlpha, One One BlendOp Sub, Max",
         [](const Descriptions& d) {
             // What follows the comma applies to alpha only, for the factors as well as for the
             // operation.
             return d.blend.srcBlend == kBlendSrcAlpha && d.blend.dstBlend == kBlendOneMinusSrcAlpha && d.blend.srcBlendAlpha == kBlendOne &&
                    d.blend.dstBlendAlpha == kBlendOne && d.blend.blendOp == kBlendOpSub && d.blend.blendOpAlpha == kBlendOpMax;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.check(Describe(c.body))) << c.body;
}

TEST(ShaderState, SupportDependsOnTheDevicesBlending)
{
    // Color factors matter for SrcColor as source and DstColor as destination. Separate factors
    // for alpha need separateAlpha. Min, Max and also Sub need minMax, even when only the alpha
    // operation uses them.
    struct Case { const char* body; bool colorFactors, separateAlpha, minMax; bool supported; };
    const Case cases[] = {
        {"", false, false, false, true},
        {"Blend SrcColor Zero", false, true, true, false},
        {"Blend SrcColor Zero", true, true, true, true},
        {"Blend One DstColor", false, true, true, false},
        {"Blend DstColor Zero", false, true, true, true}, // the usual multiply is allowed everywhere
        {"BlendOp Min", false, true, false, false},
        {"BlendOp Min", false, true, true, true},
        {"BlendOp Sub", false, true, false, false},
        {"Blend One Zero, SrcAlpha Zero", false, false, true, false},
        {"Blend One Zero, SrcAlpha Zero", false, true, true, true},
        {"BlendOp Add, Max", false, true, false, false},
    };
    for (const Case& c : cases)
    {
        ShaderState state;
        state.CopyFrom(ParsedState(c.body)); // the descriptions alone decide support
        GraphicsCaps caps;
        caps.hasBlendSrcAlphaDstColor = c.colorFactors;
        caps.hasSeparateAlphaBlend = c.separateAlpha;
        caps.hasBlendMinMax = c.minMax;
        EXPECT_EQ(c.supported, state.IsSupported(caps)) << c.body;
    }
    // The mark alone refuses the state: every capability is present and the blending is the
    // default.
    ShaderState marked;
    marked.unsupported = true;
    GraphicsCaps all;
    all.hasBlendSrcAlphaDstColor = all.hasSeparateAlphaBlend = all.hasBlendMinMax = true;
    EXPECT_FALSE(marked.IsSupported(all));
}

TEST(ShaderState, BuildMakesTheDeviceStateObjectsOnTheES2Device)
{
    // The context must outlive the device, hence the inner block: it destroys the device before
    // Destroy is called.
    GLContextFixture gl;
    ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
    {
        std::unique_ptr<GfxDevice> device(CreateGfxDeviceGLES20());
        ASSERT_TRUE(device != nullptr);
        // Declared after the device, so they are destroyed before it.
        ShaderState a, b, c;
        a.Build(ParsedState("Blend SrcAlpha OneMinusSrcAlpha ZWrite Off ZTest Always Cull Front Offset 1, 2 ColorMask A"), *device);
        b.Build(ParsedState("ColorMask A Offset 1, 2 Cull Front ZTest Always ZWrite Off Blend SrcAlpha OneMinusSrcAlpha"), *device);
        c.Build(ParsedState(""), *device);
        // Stops the test here if an object is missing, since the lines below read through these
        // pointers.
        ASSERT_TRUE(a.blendState && a.depthState && a.rasterState);
        EXPECT_EQ(kBlendSrcAlpha, a.blendState->sourceState.srcBlend);
        EXPECT_EQ(kBlendOneMinusSrcAlpha, a.blendState->sourceState.dstBlend);
        EXPECT_EQ(kColorWriteA, a.blendState->sourceState.renderTargetWriteMask);
        EXPECT_FALSE(a.depthState->sourceState.depthWrite);
        EXPECT_EQ(kFuncAlways, a.depthState->sourceState.depthFunc);
        EXPECT_EQ(kCullFront, a.rasterState->sourceState.cullMode);
        EXPECT_EQ(2, a.rasterState->sourceState.depthBias);
        EXPECT_EQ(1.0f, a.rasterState->sourceState.slopeScaledDepthBias);
        // The same state written in another order is the same device object.
        EXPECT_EQ(a.blendState, b.blendState);
        EXPECT_EQ(a.depthState, b.depthState);
        EXPECT_EQ(a.rasterState, b.rasterState);
        // The default state blends One Zero and writes all channels, so it can't share the object
        // of a.
        EXPECT_NE(a.blendState, c.blendState);
        EXPECT_EQ(kCullBack, c.rasterState->sourceState.cullMode);
    }
    gl.Destroy();
}
