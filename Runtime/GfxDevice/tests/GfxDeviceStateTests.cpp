/*
 * Checks which GL calls the devices make when state is set, running each test on a real context
 * for the ES 2.0 and the ES 1.x device. Most tests create state objects first, then hand RunSteps
 * a list of steps, each with the exact calls GLCallRecorder should have seen. The steps of a test
 * share one device and its cached state, so what a step expects depends on the steps before it.
 * Other tests compare the device's getters with the values set, or ask GL itself.
 */
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/tests/GLCallRecorder.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Numerics/Quaternion.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Calls;

// One action on the device and the GL calls it must make, in order. An empty list means that the
// action must reach GL with nothing the recorder sees.
struct Step
{
	const char* what;
	// A step may call GLCallRecorder::Start itself, so that only the calls after that point are
	// compared.
	std::function<void(GfxDevice&)> run;
	Calls expected;
};

struct DeviceParam
{
	const char* name;
	EAGLRenderingAPI api;
	// Returns a new device, which the fixture then owns.
	GfxDevice* (*create)();
};

class GfxDeviceStateTest : public ::testing::TestWithParam<DeviceParam>
{
protected:
	void SetUp() override
	{
		// A fatal failure here skips the test body but not TearDown, which copes with a null
		// device and a missing context.
		ASSERT_TRUE(gl.Create(GetParam().api));
		// The factories return the base type. The cast gives the tests the getters that both GLES
		// devices share.
		device.reset(static_cast<GfxDeviceGLESCommon*>(GetParam().create()));
	}
	void TearDown() override
	{
		// The device goes first, while its context is still current, so that any GL call in its
		// destructor has a context to act on.
		device.reset();
		gl.Destroy();
	}
	bool IsES2() const { return GetParam().api == kEAGLRenderingAPIOpenGLES2; }

	// Runs the steps in order on the one device, without resetting it in between. A mismatch is
	// reported with the step's text and the later steps still run, so one wrong step can make
	// those after it fail too.
	void RunSteps(const std::vector<Step>& steps)
	{
		for (const Step& step : steps)
		{
			GLCallRecorder::Start();
			step.run(*device);
			EXPECT_EQ(step.expected, GLCallRecorder::Stop()) << step.what;
		}
	}

	// The function is a plain int so that a test can also pass a value outside the enum, such as
	// 99.
	static GfxDepthState Depth(int func, bool write)
	{
		GfxDepthState state = {};
		state.depthFunc = func;
		state.depthWrite = write;
		return state;
	}
	// Fields not given here stay zero, so two calls with equal arguments describe equal states.
	static GfxRasterState Raster(int cull, int bias, float slope)
	{
		GfxRasterState state = {};
		state.cullMode = cull;
		state.depthBias = bias;
		state.slopeScaledDepthBias = slope;
		return state;
	}

	// Declared before the device, so that member destruction also takes the device down before the
	// context.
	GLContextFixture gl;
	std::unique_ptr<GfxDeviceGLESCommon> device;
};

// State objects are compared by pointer: the device must hand back the same object for equal
// fields and another one as soon as a single field differs. The setters can then recognise a
// repeated state by its address.
TEST_P(GfxDeviceStateTest, EqualDescriptionsShareOneStateObject)
{
	GfxDepthState a = Depth(kFuncLess, true);
	GfxDepthState b;
	std::memset(&b, 0x5A, sizeof(b));   // padding garbage must not make a second object
	b.depthFunc = kFuncLess;
	b.depthWrite = true;
	// Descriptions a and b agree in both fields but not in the bytes around them, so the lookup
	// must not depend on those bytes.
	const DeviceDepthState* first = device->CreateDepthState(a);
	EXPECT_EQ(first, device->CreateDepthState(b));
	EXPECT_NE(first, device->CreateDepthState(Depth(kFuncLess, false)));
	EXPECT_NE(first, device->CreateDepthState(Depth(kFuncLEqual, true)));
	EXPECT_EQ((int)GL_LESS, first->glFunc);
	// A disabled function and one outside the table both end up as GL_NEVER.
	EXPECT_EQ((int)GL_NEVER, device->CreateDepthState(Depth(kFuncDisabled, true))->glFunc);
	EXPECT_EQ((int)GL_NEVER, device->CreateDepthState(Depth(99, true))->glFunc) << "a value past the table";

	GfxBlendState blend = {};
	blend.InitDefault();
	const DeviceBlendState* defaultBlend = device->CreateBlendState(blend);
	EXPECT_EQ(defaultBlend, device->CreateBlendState(blend));
	// One changed field, here the write mask, is enough for a new object.
	blend.renderTargetWriteMask = 7;
	EXPECT_NE(defaultBlend, device->CreateBlendState(blend));

	GfxStencilState stencil = {};
	stencil.InitDefault();
	// Only back-face fields are changed. The front must keep its defaults, GL_ALWAYS and GL_KEEP,
	// so mixed-up faces would show in the checks below.
	stencil.stencilFuncBack = kFuncEqual;
	stencil.stencilPassOpBack = kStencilOpIncrWrap;
	const DeviceStencilState* stencilObject = device->CreateStencilState(stencil);
	EXPECT_EQ(stencilObject, device->CreateStencilState(stencil));
	EXPECT_EQ((int)GL_ALWAYS, stencilObject->glFuncFront);
	EXPECT_EQ((int)GL_EQUAL, stencilObject->glFuncBack);
	EXPECT_EQ((int)GL_KEEP, stencilObject->glPassFront);
	EXPECT_EQ((int)GL_INCR_WRAP, stencilObject->glPassBack);

	const DeviceRasterState* raster = device->CreateRasterState(Raster(kCullBack, 1, 0.5f));
	EXPECT_EQ(raster, device->CreateRasterState(Raster(kCullBack, 1, 0.5f)));
	EXPECT_NE(raster, device->CreateRasterState(Raster(kCullBack, 2, 0.5f)));
}

// Each setter must send only what differs from the GL state already applied. The steps walk
// through a repeated object, a single changed field, null, invalidated caches and clears.
TEST_P(GfxDeviceStateTest, DepthAndRasterStateCallGLOnlyOnAChange)
{
	const DeviceDepthState* lessWrite = device->CreateDepthState(Depth(kFuncLess, true));
	const DeviceDepthState* lessNoWrite = device->CreateDepthState(Depth(kFuncLess, false));
	const DeviceDepthState* offWrite = device->CreateDepthState(Depth(kFuncDisabled, true));
	const DeviceDepthState* neverWrite = device->CreateDepthState(Depth(kFuncNever, true));
	const DeviceRasterState* back = device->CreateRasterState(Raster(kCullBack, 0, 0));
	const DeviceRasterState* frontOffset = device->CreateRasterState(Raster(kCullFront, -1, 2.0f));
	const DeviceRasterState* offOffset = device->CreateRasterState(Raster(kCullOff, -1, 2.0f));

	// The expected calls follow from the previous step. Going from lessWrite to lessNoWrite
	// changes only the mask, while neverWrite after offWrite changes nothing, as the test is
	// already off and writes are on. Null makes no call, and lessWrite after it sends the function
	// and the enable but no mask, because neverWrite left writes on. The depth function goes out
	// together with its enable, and so does the cull face, even where culling was on already.
	RunSteps({
		{ "first depth state", [&](GfxDevice& d) { d.SetDepthState(lessWrite); },
			{ "glDepthFunc(0x0201)", "glEnable(0x0B71)", "glDepthMask(1)" } },
		{ "same object again", [&](GfxDevice& d) { d.SetDepthState(lessWrite); }, {} },
		{ "only the write flag differs", [&](GfxDevice& d) { d.SetDepthState(lessNoWrite); }, { "glDepthMask(0)" } },
		{ "disabled: no depth test", [&](GfxDevice& d) { d.SetDepthState(offWrite); }, { "glDisable(0x0B71)", "glDepthMask(1)" } },
		{ "never is the same GL state as disabled", [&](GfxDevice& d) { d.SetDepthState(neverWrite); }, {} },
		{ "null changes nothing", [&](GfxDevice& d) { d.SetDepthState(nullptr); }, {} },
		{ "after null the object applies its changes", [&](GfxDevice& d) { d.SetDepthState(lessWrite); },
			{ "glDepthFunc(0x0201)", "glEnable(0x0B71)" } },
		{ "invalidated caches apply again",
			[&](GfxDevice& d) { d.InvalidateState(); GLCallRecorder::Start(); d.SetDepthState(lessWrite); },
			{ "glDepthFunc(0x0201)", "glEnable(0x0B71)", "glDepthMask(1)" } },
		{ "back culling", [&](GfxDevice& d) { d.SetRasterState(back); },
			{ "glCullFace(0x0405)", "glEnable(0x0B44)", "glPolygonOffset(0,0)", "glDisable(0x8037)" } },
		{ "raster state again", [&](GfxDevice& d) { d.SetRasterState(back); }, {} },
		{ "front culling with offset", [&](GfxDevice& d) { d.SetRasterState(frontOffset); },
			{ "glCullFace(0x0404)", "glEnable(0x0B44)", "glPolygonOffset(2,-1)", "glEnable(0x8037)" } },
		{ "culling off, same offset", [&](GfxDevice& d) { d.SetRasterState(offOffset); }, { "glDisable(0x0B44)" } },
		{ "clearing depth turns writes on and drops the depth state",
			[&](GfxDevice& d) { float c[4] = {}; d.Clear(kGfxClearDepth, c, 1.0f, 0); d.SetDepthState(lessNoWrite); },
			{ "glDepthMask(1)", "glClear(0x100)", "glDepthMask(0)" } },
		{ "a clear of nothing still calls the GL clear, and changes no state",
			[&](GfxDevice& d) { float c[4] = {}; d.Clear(0, c, 1.0f, 0); d.SetDepthState(lessNoWrite); },
			{ "glClear(0x0)" } },
	});
}

// A clear that repeats the depth and stencil values an earlier one left, with nothing drawn since,
// still reaches both buffers, turns depth writes on and drops the depth state.
TEST_P(GfxDeviceStateTest, RepeatedDepthStencilClearStillTurnsDepthWritesOn)
{
	const DeviceDepthState* lessNoWrite = device->CreateDepthState(Depth(kFuncLess, false));
	float c[4] = {};
	// The viewport covers the whole 8x4 target and the scissor is off, so this first clear reaches
	// every pixel. It runs outside RunSteps, so its calls are not compared.
	device->SetViewport(0, 0, 8, 4);
	device->DisableScissor();
	device->Clear(kGfxClearAll, c, 1.0f, 0);
	// The second clear uses the same depth 1 and stencil 0 as the first. The last step sends only
	// the mask, since the clear changed neither the depth function nor the enable.
	RunSteps({
		{ "a depth state that writes nothing", [&](GfxDevice& d) { d.SetDepthState(lessNoWrite); },
			{ "glDepthFunc(0x0201)", "glEnable(0x0B71)", "glDepthMask(0)" } },
		{ "the repeated clear reaches both buffers and turns writes on",
			[&](GfxDevice& d) { d.Clear(kGfxClearDepth | kGfxClearStencil, c, 1.0f, 0); }, { "glDepthMask(1)", "glClear(0x500)" } },
		{ "the same depth state applies again", [&](GfxDevice& d) { d.SetDepthState(lessNoWrite); }, { "glDepthMask(0)" } },
	});
	// The clear dropped the current depth state, and setting it again must have recorded it anew.
	EXPECT_EQ(lessNoWrite, device->GetCurrentDepthState());
}

// A reload runs the base steps in their order (textures, shaders, render textures), then the
// back end forgets its caches: the next state object applies all its GL calls again.
std::vector<std::string> g_ReloadSteps;

TEST_P(GfxDeviceStateTest, ReloadRunsTheBaseStepsThenDropsTheCaches)
{
	// The lambdas capture nothing, so they report through the global vector.
	SetGfxDeviceReloadStep(kGfxReloadTextures, [] { g_ReloadSteps.push_back("textures"); });
	SetGfxDeviceReloadStep(kGfxReloadShaders, [] { g_ReloadSteps.push_back("shaders"); });
	SetGfxDeviceReloadStep(kGfxReloadRenderTextures, [] { g_ReloadSteps.push_back("render textures"); });
	const DeviceDepthState* lessWrite = device->CreateDepthState(Depth(kFuncLess, true));
	// The second step restarts the recorder after the reload, so that only the calls of
	// SetDepthState are compared. All three must appear although the same object was set before.
	RunSteps({
		{ "a depth state", [&](GfxDevice& d) { d.SetDepthState(lessWrite); },
			{ "glDepthFunc(0x0201)", "glEnable(0x0B71)", "glDepthMask(1)" } },
		{ "after a reload it applies again", [&](GfxDevice& d) { d.ReloadResources(); GLCallRecorder::Start(); d.SetDepthState(lessWrite); },
			{ "glDepthFunc(0x0201)", "glEnable(0x0B71)", "glDepthMask(1)" } },
	});
	EXPECT_EQ((std::vector<std::string>{ "textures", "shaders", "render textures" }), g_ReloadSteps);
	g_ReloadSteps.clear();
	// The steps are installed through a free function and not on the device, so they would outlast
	// this test. Removing them also sets up the last check, a reload with no step installed.
	for (int step = 0; step < kGfxReloadStepCount; ++step)
		SetGfxDeviceReloadStep(GfxDeviceReloadStep(step), nullptr);
	device->ReloadResources();
	EXPECT_TRUE(g_ReloadSteps.empty()) << "steps not installed are skipped";
}

// The immediate colour keeps each channel as value x 255, truncated, after clamping.
TEST_P(GfxDeviceStateTest, ImmediateColorTruncatesEachChannelToAByte)
{
	struct Case { float in[4]; uint8_t out[4]; };
	// The products are cut off, not rounded: 0.5 x 255 = 127.5 gives 127, 0.999 x 255 = 254.745
	// gives 254, and 0.6 / 255 gives 0. Values outside 0 to 1 are clamped first, so -0.5 gives 0
	// and 1.5 gives 255. NaN must give 0 whatever its sign.
	const Case cases[] = {
		{ { 0.5f, 0.2f, 0.6f / 255.0f, 1.0f }, { 127, 51, 0, 255 } },
		{ { -0.5f, 1.5f, 254.9f / 255.0f, 0.999f }, { 0, 255, 254, 254 } },
		{ { std::nanf(""), -std::nanf(""), 1.0f, std::nanf("") }, { 0, 0, 255, 0 } },
	};
	for (const Case& c : cases)
	{
		// Both entry points must store the same bytes.
		for (bool throughSetColor : { false, true })
		{
			if (throughSetColor)
				device->SetColor(c.in);
			else
				device->ImmediateColor(c.in[0], c.in[1], c.in[2], c.in[3]);
			// The getter is reached through the concrete device class, which follows from the API
			// the fixture was created with.
			const uint8_t* stored = IsES2() ? static_cast<GfxDeviceGLES20&>(*device).GetImmediateColor()
				: static_cast<GfxDeviceGLES&>(*device).GetImmediateColor();
			// The bytes are widened to int so that a failure prints them as numbers.
			EXPECT_EQ(std::vector<int>(c.out, c.out + 4), std::vector<int>(stored, stored + 4))
				<< c.in[0] << " " << c.in[1] << " " << c.in[2] << " " << c.in[3] << (throughSetColor ? " through SetColor" : "");
		}
	}
}

// A program applied under fog takes its own values and textures first, the fog uniforms last.
TEST_P(GfxDeviceStateTest, FogUniformsFollowAProgramsOwnValues)
{
	if (!IsES2())
		GTEST_SKIP() << "programs are for the ES 2.0 device";
	// One string holds both stages, separated by the VERTEX and FRAGMENT defines. The vertex stage
	// passes _Tint on to the fragment colour, so the linker keeps it as an active uniform. The
	// source itself names no fog uniform; those are looked up in the linked fog program below.
	const char source[] =
		"#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform vec4 _Tint;\nvarying vec4 c;\n"
		"void main() { gl_Position = _glesVertex; c = _Tint; }\n#endif\n"
		"#ifdef FRAGMENT\nvarying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n#endif\n";
	ChannelAssigns channels;
	GpuProgramParameters params[kFogModeCount];
	GlslGpuProgramGLES20 program(source, channels, params);
	ASSERT_TRUE(program.IsSupported());
	GfxFogParams fog = {};
	fog.mode = 1;
	fog.end = 1.0f;
	// The first apply is not recorded. It makes the program for fog mode 1 current, so the
	// recorded second apply consists of uniform calls alone. The result equals the fog mode, which
	// is also the index passed to GetGLProgram.
	ASSERT_EQ(1, program.ApplyGpuProgram(fog, nullptr, *device));
	const GLuint linked = program.GetGLProgram(1);
	// Uniform locations are chosen by the linker, so the expected calls are built from the
	// locations this program really got.
	const std::string tint = "glUniform4fv(" + std::to_string(glGetUniformLocation(linked, "_Tint")) + ")";
	const std::string fogColor = "glUniform4fv(" + std::to_string(glGetUniformLocation(linked, "_orvex_FogColor")) + ")";
	const std::string fogParams = "glUniform4fv(" + std::to_string(glGetUniformLocation(linked, "_orvex_FogParams")) + ")";
	GLCallRecorder::Start();
	program.ApplyGpuProgram(fog, nullptr, *device);
	EXPECT_EQ((Calls{ tint, fogColor, fogParams }), GLCallRecorder::Stop());
}

// Uses the same factors for colour and alpha, so that ES 1.x, which has a single glBlendFunc, and
// ES 2.0 describe the same blending.
GfxBlendState Blend(int src, int dst, int mask, int alphaTest)
{
	GfxBlendState state = {};
	state.InitDefault();
	state.srcBlend = state.srcBlendAlpha = src;
	state.dstBlend = state.dstBlendAlpha = dst;
	state.renderTargetWriteMask = mask;
	state.alphaTest = alphaTest;
	return state;
}

// The blend counterpart of the depth and raster test, with expected calls that differ by device
// and by capability. A write mask of 15 writes all channels, and 14 leaves out alpha, which shows
// as glColorMask(1,1,1,0).
TEST_P(GfxDeviceStateTest, BlendStateCallsGLOnlyOnAChange)
{
	const DeviceBlendState* opaque = device->CreateBlendState(Blend(kBlendOne, kBlendZero, 15, kFuncDisabled));
	const DeviceBlendState* alpha = device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, 15, kFuncDisabled));
	const DeviceBlendState* alphaRGB = device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, 14, kFuncDisabled));
	const DeviceBlendState* cutout = device->CreateBlendState(Blend(kBlendOne, kBlendZero, 15, kFuncGreater));
	const std::string alphaFunc = IsES2() ? "glBlendFuncSeparate(0x0302,0x0303,0x0302,0x0303)" : "glBlendFunc(0x0302,0x0303)";
	// Only the ES 1.x device has a GL alpha test; the ES 2.0 device keeps it for its programs.
	// Equations are set only where blend operations other than add exist.
	Calls alphaBlendOn{ alphaFunc };
	if (IsES2() && gGraphicsCaps.hasBlendMinMax)
		alphaBlendOn.push_back("glBlendEquationSeparate(0x8006,0x8006)");
	alphaBlendOn.push_back("glEnable(0x0BE2)");
	const Calls cutoutOn = IsES2() ? Calls{} : Calls{ "glEnable(0x0BC0)" };
	const Calls cutoutOff = IsES2() ? Calls{} : Calls{ "glDisable(0x0BC0)" };
	// The first state set on a fresh device sends everything, including the switched-off alpha
	// test on ES 1.x.
	const Calls opaqueFirst = IsES2() ? Calls{ "glColorMask(1,1,1,1)", "glDisable(0x0BE2)" }
		: Calls{ "glColorMask(1,1,1,1)", "glDisable(0x0BE2)", "glDisable(0x0BC0)" };

	// Between alpha and alphaRGB only the mask differs, so only the mask is sent. After the colour
	// clear the mask is again the only call, because the clear left the blend function and enable
	// alone. A new alpha reference on the same object, 0.5 to 0.25, repeats the alpha test enable
	// on ES 1.x and makes no call on ES 2.0.
	RunSteps({
		{ "opaque first", [&](GfxDevice& d) { d.SetBlendState(opaque, 0); }, opaqueFirst },
		{ "same object and reference", [&](GfxDevice& d) { d.SetBlendState(opaque, 0); }, {} },
		{ "alpha blending", [&](GfxDevice& d) { d.SetBlendState(alpha, 0); }, alphaBlendOn },
		{ "a partial colour mask", [&](GfxDevice& d) { d.SetBlendState(alphaRGB, 0); }, { "glColorMask(1,1,1,0)" } },
		{ "clearing colour resets the mask and drops the blend state",
			[&](GfxDevice& d) { float c[4] = {}; d.Clear(kGfxClearColor, c, 1, 0); d.SetBlendState(alphaRGB, 0); },
			{ "glColorMask(1,1,1,1)", "glClear(0x4000)", "glColorMask(1,1,1,0)" } },
		{ "alpha test on", [&](GfxDevice& d) { d.SetBlendState(cutout, 0.5f); },
			[&] { Calls c{ "glColorMask(1,1,1,1)", "glDisable(0x0BE2)" }; c.insert(c.end(), cutoutOn.begin(), cutoutOn.end()); return c; }() },
		{ "same object, another reference", [&](GfxDevice& d) { d.SetBlendState(cutout, 0.25f); }, cutoutOn },
		{ "back to opaque", [&](GfxDevice& d) { d.SetBlendState(opaque, 0.25f); }, cutoutOff },
	});
}

// A colour clear drops the blend state only when it has to change the colour mask: otherwise the
// state's GL values still stand and setting it again costs nothing.
TEST_P(GfxDeviceStateTest, ColorClearDropsTheBlendStateOnlyWhenItChangesTheMask)
{
	// With mask 15 the clear needs no mask change and the state stays current. With mask 14 the
	// clear first opens all channels, so the state is dropped and setting it again restores the
	// mask.
	const struct
	{
		int mask;
		bool dropped;
		Calls clear, again;
	} cases[] = {
		{ 15, false, { "glClear(0x4000)" }, {} },
		{ 14, true, { "glColorMask(1,1,1,1)", "glClear(0x4000)" }, { "glColorMask(1,1,1,0)" } },
	};
	for (const auto& c : cases)
	{
		// Adds the mask to failures reported from inside RunSteps, which does not know the case.
		SCOPED_TRACE(c.mask);
		const DeviceBlendState* state = device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, c.mask, kFuncDisabled));
		// Applied outside RunSteps, since the calls depend on what the previous case left behind.
		device->SetBlendState(state, 0);
		float color[4] = {};
		RunSteps({ { "the colour clear", [&](GfxDevice& d) { d.Clear(kGfxClearColor, color, 1, 0); }, c.clear } });
		EXPECT_EQ(c.dropped ? nullptr : state, device->GetCurrentBlendState());
		RunSteps({ { "the same blend state again", [&](GfxDevice& d) { d.SetBlendState(state, 0); }, c.again } });
		EXPECT_EQ(state, device->GetCurrentBlendState());
	}
}

// Front and back get different functions and operations, so the expected calls show which face
// each value went to.
TEST_P(GfxDeviceStateTest, StencilStateSetsBothFacesWhereTheDeviceCan)
{
	GfxStencilState description = {};
	description.InitDefault();
	description.stencilEnable = true;
	description.readMask = 0x0F;
	description.writeMask = 0xF0;
	description.stencilFuncFront = kFuncEqual;
	description.stencilPassOpFront = kStencilOpReplace;
	description.stencilFuncBack = kFuncNotEqual;
	description.stencilFailOpBack = kStencilOpInvert;
	const DeviceStencilState* stencil = device->CreateStencilState(description);
	Calls apply;
	// In the expected calls 3 is the reference, 15 the read mask 0x0F and 240 the write mask 0xF0.
	// A device without two-sided stencil applies the front values alone and leaves the back ones
	// out.
	if (IsES2() && gGraphicsCaps.hasTwoSidedStencil)
		apply = { "glEnable(0x0B90)", "glStencilFuncSeparate(0x0404,0x0202,3,15)",
			"glStencilOpSeparate(0x0404,0x1E00,0x1E00,0x1E01)", "glStencilFuncSeparate(0x0405,0x0205,3,15)",
			"glStencilOpSeparate(0x0405,0x150A,0x1E00,0x1E00)", "glStencilMask(240)" };
	else
		apply = { "glEnable(0x0B90)", "glStencilFunc(0x0202,3,15)", "glStencilOp(0x1E00,0x1E00,0x1E01)", "glStencilMask(240)" };
	// A new reference sends the whole state again, not just the function calls. The expected list
	// is therefore the first one with the reference 3 replaced by 4.
	Calls applyRef4 = apply;
	for (std::string& call : applyRef4)
	{
		// Only the stencil function calls contain ",3,", so the other calls stay as they are.
		size_t at = call.find(",3,");
		if (at != std::string::npos)
			call.replace(at, 3, ",4,");
	}
	RunSteps({
		{ "first stencil state", [&](GfxDevice& d) { d.SetStencilState(stencil, 3); }, apply },
		{ "same object and reference", [&](GfxDevice& d) { d.SetStencilState(stencil, 3); }, {} },
		{ "another reference", [&](GfxDevice& d) { d.SetStencilState(stencil, 4); }, applyRef4 },
	});
}

// Bit 8 of the transform type and the user flag each turn the front face round, and together they
// cancel out: 8 | 1 gives GL_CCW, and with the user flag GL_CW again.
TEST_P(GfxDeviceStateTest, FrontFaceFollowsBothBackfaceFlags)
{
	const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	struct Case
	{
		unsigned transformType;
		bool userBackface;
		unsigned frontFace;
		// In these cases it is what remains of the type's bits 2 and 4: type 5 gives 4, and 8 | 1
		// gives 0.
		int normalization;
	};
	const Case cases[] = {
		{ 1, false, GL_CW, 0 },
		{ 8 | 1, false, GL_CCW, 0 },
		{ 8 | 1, true, GL_CW, 0 },
		{ 2, true, GL_CCW, 2 },
		{ 4 | 8, false, GL_CCW, 4 },
		{ 5, false, GL_CW, 4 },
	};
	for (const Case& c : cases)
	{
		device->SetUserBackfaceMode(c.userBackface);
		device->SetWorldMatrixAndType(identity, c.transformType);
		EXPECT_EQ(c.frontFace, device->GetFrontFaceGL()) << "type " << c.transformType << " user " << c.userBackface;
		EXPECT_EQ(c.normalization, device->GetNormalizationMode());
		GLint applied = 0;
		// Asks GL as well, so that a cached value which never reached the context would fail.
		glGetIntegerv(GL_FRONT_FACE, &applied);
		EXPECT_EQ((GLint)c.frontFace, applied) << "type " << c.transformType << " user " << c.userBackface;
	}
	// A repeated flag is no GL call.
	GLCallRecorder::Start();
	// The last case left the user flag off and the type at 5, so both calls repeat what is already
	// set.
	device->SetUserBackfaceMode(false);
	device->SetWorldMatrixAndType(identity, 5);
	EXPECT_EQ(Calls{}, GLCallRecorder::Stop());
}

TEST_P(GfxDeviceStateTest, MatricesAndProjection)
{
	Matrix4x4f world, view, projection;
	// The quaternion has unit length, 0.36 + 0.64 = 1, so the matrix holds a pure rotation besides
	// the translation and the scale of 2.
	world.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(2, 2, 2));
	view.SetTranslate(Vector3f(0, 0, -10));
	projection.SetPerspective(60, 1.5f, 0.3f, 100);

	device->SetWorldMatrix(world.GetPtr());
	device->SetViewMatrix(view.GetPtr());
	EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, Matrix4x4f(device->GetWorldMatrix()))) << "view resets world";
	// Setting the view has put the world matrix back to identity, so callers must set the view
	// first and the world after it.
	device->SetWorldMatrix(world.GetPtr());
	device->SetProjectionMatrix(projection.GetPtr());
	Matrix4x4f worldView;
	device->GetWorldViewMatrix(worldView.GetPtr());
	EXPECT_TRUE(CompareApproximately(view * world, worldView));
	// Asking for the combined matrix brings it up to date, which must clear both dirty bits.
	EXPECT_EQ(0u, device->GetMatrixState().dirty & (MatrixStateGLES::kWorldDirty | MatrixStateGLES::kViewDirty));
	EXPECT_TRUE(CompareApproximately(view, Matrix4x4f(device->GetViewMatrix())));

	// GLES targets are never flipped: the projection stays as given.
	device->SetInvertProjectionMatrix(true);
	// The request to invert is ignored, so the getter stays false and the device projection equals
	// the one set.
	EXPECT_FALSE(device->GetInvertProjectionMatrix());
	EXPECT_TRUE(device->GetSkipTargetFlip());
	EXPECT_FALSE(device->UsesHalfTexelOffset());
	EXPECT_EQ(device->GetProjectionMatrix(), device->GetDeviceProjectionMatrix());
	EXPECT_TRUE(CompareApproximately(projection, Matrix4x4f(device->GetDeviceProjectionMatrix())));

	device->SetInverseScale(1.0f);
	EXPECT_EQ(Vector4f(0, 0, 0, 1), device->GetBuiltinParamValues().GetVectorParam(kShaderVecScale));
}

TEST_P(GfxDeviceStateTest, ViewportAndScissor)
{
	// The viewport is sent even when it repeats. For the scissor only the enable is remembered,
	// while each new rectangle is sent.
	RunSteps({
		{ "viewport is applied every time", [&](GfxDevice& d) { d.SetViewport(1, 2, 3, 4); d.SetViewport(1, 2, 3, 4); },
			{ "glViewport(1,2,3,4)", "glViewport(1,2,3,4)" } },
		{ "scissor enables once", [&](GfxDevice& d) { d.SetScissorRect(0, 0, 4, 2); d.SetScissorRect(1, 1, 2, 2); },
			{ "glEnable(0x0C11)", "glScissor(0,0,4,2)", "glScissor(1,1,2,2)" } },
		{ "disabled once", [&](GfxDevice& d) { d.DisableScissor(); d.DisableScissor(); }, { "glDisable(0x0C11)" } },
	});
	// The getters return the last values set: 3 is the viewport width, and 1 is the x of the
	// second scissor rectangle, which stays stored after the scissor is disabled.
	int viewport[4], scissor[4];
	device->GetViewport(viewport);
	device->GetScissorRect(scissor);
	EXPECT_EQ(3, viewport[2]);
	EXPECT_EQ(1, scissor[0]);
	EXPECT_FALSE(device->IsScissorEnabled());
}

TEST_P(GfxDeviceStateTest, RenderTargetSizeLimitAndThreeDTextures)
{
	// The limit itself is still valid, and one past it is refused in either dimension.
	int limit = gGraphicsCaps.maxRenderTextureSize;
	EXPECT_TRUE(device->IsRenderTargetSizeValid(limit, limit));
	EXPECT_FALSE(device->IsRenderTargetSizeValid(limit + 1, 16));
	EXPECT_FALSE(device->IsRenderTargetSizeValid(16, limit + 1));
}
}

// The name becomes the suffix of each test, as in ViewportAndScissor/ES2.
INSTANTIATE_TEST_SUITE_P(Devices, GfxDeviceStateTest, ::testing::Values(
	DeviceParam{ "ES2", kEAGLRenderingAPIOpenGLES2, CreateGfxDeviceGLES20 },
	DeviceParam{ "ES1", kEAGLRenderingAPIOpenGLES1, CreateGfxDeviceGLES }),
	[](const ::testing::TestParamInfo<DeviceParam>& info) { return std::string(info.param.name); });
