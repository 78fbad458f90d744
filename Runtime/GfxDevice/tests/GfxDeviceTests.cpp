/*
 * Tests the devices as a whole on a real context: global set-up and tear-down, clearing and
 * reading back pixels, the values a new device starts with, and the capability probe. The
 * parameterised tests run for both APIs, and their fixture creates only the context, so each test
 * makes the device or probe it needs. Console output is captured during these tests, because some
 * checks look for lines printed on creation or by the probe. The plain tests at the end need no
 * context and cover failed initialisation and the extension and video memory helpers.
 */
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Utilities/LogAssert.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct DeviceCase
{
	const char* name;
	EAGLRenderingAPI api;
	GfxDevice* (*create)();
	GfxDeviceRenderer renderer;
	// Text that must appear in the captured console output once the device has been created.
	const char* creationLine;
};

// Collects everything printed since SetUp. It is a global because the callback is a plain function
// without a context argument.
std::string s_Console;
void CaptureConsole(int, const char* format, va_list args)
{
	// A single message is cut at 4095 characters, so a text searched for in s_Console has to fit
	// within that.
	char buffer[4096];
	vsnprintf(buffer, sizeof(buffer), format, args);
	s_Console += buffer;
}

class GfxDeviceTest : public ::testing::TestWithParam<DeviceCase>
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gl.Create(GetParam().api));
		// Emptied before the callback is installed, so that a line from an earlier test can't
		// satisfy a search.
		s_Console.clear();
		SetConsolePrintCallback(CaptureConsole);
	}
	void TearDown() override
	{
		// The hooks are global and would outlast the test, so they are removed here. The global
		// device is destroyed while the context still exists. This also runs after tests that
		// never initialised a global device.
		SetConsolePrintCallback(nullptr);
		SetGfxDevicePlatformFunctions(nullptr, nullptr);
		DestroyGfxDevice();
		gl.Destroy();
	}
	bool IsES2() const { return GetParam().api == kEAGLRenderingAPIOpenGLES2; }

	GLContextFixture gl;
};

// The platform function is a lambda that captures nothing, so the factory and the present count
// are passed through these two globals.
GfxDevice* (*s_CreateForTest)() = nullptr;
int s_Presents = 0;

// Takes the route a program would: install the platform functions, initialise the global device,
// clear, read back and present.
TEST_P(GfxDeviceTest, ClearsAndReadsBackThroughTheGlobalDevice)
{
	s_CreateForTest = GetParam().create;
	s_Presents = 0;
	SetGfxDevicePlatformFunctions([] { return s_CreateForTest(); }, [] { ++s_Presents; });
	ASSERT_TRUE(InitializeGfxDevice());
	GfxDevice& device = GetGfxDevice();
	// With a single device, the texture and active getters must give the same object as the main
	// one.
	EXPECT_EQ(&device, &GetGfxDeviceForTextures());
	EXPECT_EQ(&device, &GetActiveGfxDevice());
	EXPECT_EQ(GetParam().renderer, device.GetRenderer());
	EXPECT_TRUE(device.IsValidState());
	EXPECT_EQ(IsES2(), device.IsProgrammablePipeline());
	EXPECT_NE(std::string::npos, s_Console.find(GetParam().creationLine));

	const float color[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
	device.Clear(kGfxClearAll, color, 1.0f, 0);
	device.FinishRendering();
	// Room for 3 x 2 pixels of four bytes. The fill value 7 is neither 0 nor 255, so a byte the
	// read did not write fails the checks below.
	std::vector<uint8_t> pixels(3 * 2 * 4, 7);
	// The rectangle starts at 1,1 and ends inside the 8x4 target.
	ASSERT_TRUE(device.ReadScreenPixels(1, 1, 3, 2, pixels.data()));
	for (size_t i = 0; i < pixels.size(); i += 4)
	{
		EXPECT_EQ(0, pixels[i]);
		EXPECT_EQ(255, pixels[i + 1]);
		EXPECT_EQ(0, pixels[i + 2]);
		EXPECT_EQ(255, pixels[i + 3]);
	}
	device.PresentFrame();
	EXPECT_EQ(1, s_Presents);

	// With the stored value reset to -1, the getter must come up with the framebuffer that the
	// fixture created and bound.
	DefaultFramebuffer = -1;
	EXPECT_EQ((int)gl.framebuffer, GetDefaultFramebufferGLES());
}

TEST_P(GfxDeviceTest, BaseStartsWithItsDocumentedValues)
{
	// A local device, not the global one. It is destroyed at the end of the test body, before
	// TearDown releases the context.
	std::unique_ptr<GfxDevice> device(GetParam().create());
	const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
	for (int i = 0; i < kBuiltinVectorParamCount; ++i)
	{
		// The four light positions start as (1, 0, 0, 0) and the other vectors as zero, apart from
		// the white ones below.
		bool lightPosition = i >= kShaderVecLight0Position && i < kShaderVecLight0Position + 4;
		// The ES 2.0 device starts its emulated material and colour white.
		bool white = IsES2() && (i == kShaderVecFFColor || (i >= kShaderVecFFMatEmission && i <= kShaderVecFFMatShininess));
		Vector4f expected = white ? Vector4f(1, 1, 1, 1) : Vector4f(lightPosition ? 1.0f : 0.0f, 0, 0, 0);
		EXPECT_EQ(expected, values.GetVectorParam(i)) << GetBuiltinVectorParamName(i);
	}
	for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
		for (float element : values.GetMatrixParam(i).m_Data)
			EXPECT_EQ(0.0f, element);
	for (int which = 0; which < 3; ++which)
		EXPECT_EQ(device->GetOwnStateMatrixBindings(), device->GetStateMatrixBindings(which));
	// GL uses -1 as the location of a uniform that does not exist, so no matrix is bound to start
	// with.
	for (int i = 0; i < kBuiltinStateMatrixCount; ++i)
		EXPECT_EQ(-1, device->GetOwnStateMatrixBindings()[i].location);
	EXPECT_EQ(kFogUnknown, device->GetFogParams().mode);
	EXPECT_EQ(nullptr, device->GetActiveRenderTexture());
	EXPECT_EQ(0, device->GetVBOCount());

	// Held by reference, so the draw calls, the reset and the restore below all show through it.
	const GfxDeviceStats& stats = device->GetFrameStats();
	EXPECT_EQ(64, stats.screenWidth);
	// 64 x 64 pixels at 12 bytes each, 49152 bytes.
	EXPECT_EQ(64 * 64 * 12, stats.screenBytes);
	device->GetFrameStats().AddDrawCall(10, 30, 0, false, 5);
	device->GetFrameStats().AddDrawCall(4, 6, 6, true, 5);
	device->GetFrameStats().AddDrawCall(2, 4, 6, false, 5);
	// The three calls add up to 10 + 4 + 2 = 16 triangles, and to 3 x 5 = 15 for the draw time
	// checked after the restore.
	EXPECT_EQ(3u, stats.counters.drawCalls);
	EXPECT_EQ(16u, stats.counters.triangles);
	EXPECT_EQ(10u + 4u + 2u, stats.counters.submittedTriangles);
	// Save, reset and restore must bring back the counters as they were before the reset.
	device->SaveStats();
	device->ResetFrameStats();
	EXPECT_EQ(0u, stats.counters.drawCalls);
	EXPECT_EQ(64, stats.screenHeight) << "the screen fields survive a reset";
	device->RestoreStats();
	EXPECT_EQ(3u, stats.counters.drawCalls);
	EXPECT_EQ(15u, stats.counters.drawTime);

	device->DisableFog();
	EXPECT_EQ(kFogDisabled, device->GetFogParams().mode);
	GfxFogParams fog = { kFogLinear, { 1, 0, 0, 1 }, 2, 8, 0.5f };
	device->EnableFog(fog);
	EXPECT_EQ(kFogLinear, device->GetFogParams().mode);
	// Disabling resets the other fog values as well as the mode: the density goes from 0.5 to 0.
	device->DisableFog();
	EXPECT_EQ(0.0f, device->GetFogParams().density);
}

TEST_P(GfxDeviceTest, ThreeDTexturesAreRefusedWithAnError)
{
	std::unique_ptr<GfxDevice> device(GetParam().create());
	// Static so that the listener, which captures nothing, can reach it. The test runs once per
	// device, so it is cleared first.
	static std::vector<std::string> errors;
	errors.clear();
	AddLogListener([](LogType type, const char* format, va_list args) {
		char buffer[256];
		vsnprintf(buffer, sizeof(buffer), format, args);
		if (type == LogType_Error)
			errors.push_back(buffer);
	});
	device->UploadTexture3D(1, nullptr, 0, 4, 4, 4, kTexFormatRGBA32, 1, true);
	// Removed before the checks, so that the listener does not pick up messages from later code.
	ClearLogListeners();
	ASSERT_EQ(1u, errors.size());
	// Position 0 means the message must begin with this text; more may follow it.
	EXPECT_EQ(0u, errors[0].find("3D textures are not supported by OpenGLES!")) << errors[0];
}

// The capability probe against the context it ran on: every value is
// compared with what this context itself answers.
TEST_P(GfxDeviceTest, CapabilityProbeReadsTheContext)
{
	GraphicsCaps caps;
	// The probe tries out formats with framebuffers of its own, so the binding is read before and
	// after it. Starting the second value at -1 keeps a failed query from passing as a match.
	GLint framebufferBefore = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
	if (IsES2())
		ProbeGLESCapabilitiesES2(caps);
	else
		ProbeGLESCapabilitiesES1(caps);
	GLint framebufferAfter = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
	EXPECT_EQ(framebufferBefore, framebufferAfter) << "the format tests restore the bindings";

	const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
	ASSERT_NE(nullptr, extensions);
	auto has = [&](const char* name) { return HasExtensionInString(extensions, name); };
	// The value stays 0 if GL refuses the name, since a failed query writes nothing.
	auto queried = [](GLenum name) {
		GLint value = 0;
		glGetIntegerv(name, &value);
		return value;
	};
	EXPECT_EQ((const char*)glGetString(GL_RENDERER), caps.rendererString);
	EXPECT_EQ((const char*)glGetString(GL_VENDOR), caps.vendorString);
	EXPECT_EQ(caps.versionString, caps.driverVersionString);
	EXPECT_NE(std::string::npos, s_Console.find("Renderer: " + caps.rendererString + "\n"));
	EXPECT_NE(std::string::npos, s_Console.find("Version:  " + caps.versionString + "\n"));
	EXPECT_NE(std::string::npos, s_Console.find(std::string(extensions) + "\n"));
	EXPECT_EQ(queried(GL_MAX_TEXTURE_SIZE), caps.maxTextureSize);
	EXPECT_EQ(queried(GL_MAX_RENDERBUFFER_SIZE), caps.maxRenderTextureSize);
	EXPECT_EQ(has("GL_EXT_texture_filter_anisotropic"), caps.hasAnisoFilter);
	// Without the extension the limit is not queried and the level must be 1.
	EXPECT_EQ(caps.hasAnisoFilter ? queried(0x84FF) : 1, caps.maxAnisoLevel);
	EXPECT_EQ(has("GL_EXT_texture_lod_bias"), caps.hasMipLevelBias);
	EXPECT_EQ(has("GL_APPLE_texture_max_level"), caps.hasMipMaxLevel);
	EXPECT_EQ(has("GL_OES_compressed_ETC1_RGB8_texture"), caps.supportsTextureFormat[kTexFormatETC1RGB]);
	EXPECT_EQ(has("GL_EXT_texture_compression_s3tc") || has("GL_EXT_texture_compression_dxt1"),
		caps.supportsTextureFormat[kTexFormatDXT1]);
	EXPECT_EQ(has("GL_IMG_texture_compression_pvrtc"), caps.supportsTextureFormat[kTexFormatPVRTC4RGBA]);
	for (int format : { kTexFormatARGB32, kTexFormatBGR24, kTexFormatAlpha16 })
		EXPECT_FALSE(caps.supportsTextureFormat[format]) << format;
	for (int format : { kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGBFloat, kTexFormatRGB565 })
		EXPECT_TRUE(caps.supportsTextureFormat[format]) << format;
	EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatTiled13]);
	EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB32]);
	EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatDefault]);
	EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatARGBHalf]);
	// Three levels: 2 with the extension on either API, otherwise 1 on ES 2.0 and 0 on ES 1.x.
	EXPECT_EQ(has("GL_OES_texture_npot") ? 2 : IsES2() ? 1 : 0, caps.npot);
	EXPECT_TRUE(caps.hasRenderToTexture);
	EXPECT_TRUE(caps.hasBlendSrcAlphaDstColor);
	EXPECT_FALSE(caps.forwardRenderingFlag);
	EXPECT_GT(caps.videoMemoryMB, 0.0f);

	if (IsES2())
	{
		int units = queried(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
		// The reported count is held between 1 and 8, so a context with 32 units gives 8. The
		// texture unit and coordinate counts follow the same value.
		EXPECT_EQ(std::min(std::max(units, 1), 8), caps.maxTexImageUnits) << "the context reports " << units;
		EXPECT_EQ(caps.maxTexImageUnits, caps.maxTexUnits);
		EXPECT_EQ(caps.maxTexImageUnits, caps.maxTexCoords);
		EXPECT_EQ(queried(GL_MAX_CUBE_MAP_TEXTURE_SIZE), caps.maxCubeMapSize);
		EXPECT_EQ(queried(GL_MAX_VERTEX_ATTRIBS), caps.maxAttributes);
		EXPECT_EQ(30, caps.shaderCaps);
		EXPECT_EQ(4, caps.maxLights);
		EXPECT_TRUE(caps.hasGLSL);
		EXPECT_TRUE(caps.hasCubeMaps);
		EXPECT_TRUE(caps.hasSeparateAlphaBlend);
		EXPECT_EQ(has("GL_EXT_blend_minmax"), caps.hasBlendMinMax);
		EXPECT_EQ(has("GL_APPLE_framebuffer_multisample"), caps.hasMultiSampleRenderTargets);
		EXPECT_EQ(has("GL_OES_packed_depth_stencil"), caps.hasTwoSidedStencil);
		EXPECT_EQ(has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture"), caps.supportsRenderTextureFormat[kRTFormatDepth]);
		EXPECT_EQ(has("GL_OES_mapbuffer"), caps.gles2.hasMapBuffer);
		EXPECT_EQ(has("GL_OES_vertex_array_object"), caps.gles2.hasVertexArrayObject);
		EXPECT_EQ(has("GL_APPLE_texture_format_BGRA8888"), caps.supportsTextureFormat[kTexFormatBGRA32]);
		EXPECT_TRUE(caps.gles2.hasDynamicGeometryInClientMemory);
		// The context is ES 3 underneath, where these formats are colour-renderable.
		EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatRGB565]);
		EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB4444]);
		EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB1555]);
	}
	else
	{
		// Same range of 1 to 8 as on ES 2.0, but here the image units stay 0 and the coordinate
		// sets are fixed at 2.
		EXPECT_EQ(std::min(std::max(queried(0x84E2), 1), 8), caps.maxTexUnits);
		EXPECT_EQ(0, caps.maxTexImageUnits);
		EXPECT_EQ(2, caps.maxTexCoords);
		EXPECT_EQ(0, caps.maxCubeMapSize);
		EXPECT_EQ(6, caps.shaderCaps);
		EXPECT_EQ(8, caps.maxLights);
		EXPECT_FALSE(caps.hasGLSL);
		EXPECT_FALSE(caps.hasCubeMaps);
		EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatBGRA32]);
		EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatDepth]);
		EXPECT_EQ(has("GL_OES_vertex_array_object"), caps.gles1.hasVertexArrayObject);
		EXPECT_EQ(has("GL_OES_depth24"), caps.gles1.has24DepthForFBO);
	}
}

INSTANTIATE_TEST_SUITE_P(Devices, GfxDeviceTest, ::testing::Values(
	DeviceCase{ "ES2", kEAGLRenderingAPIOpenGLES2, CreateGfxDeviceGLES20, kGfxRendererOpenGLES20, "Creating OpenGLES2.0 graphics device\n" },
	DeviceCase{ "ES1", kEAGLRenderingAPIOpenGLES1, CreateGfxDeviceGLES, kGfxRendererOpenGLES, "Creating OpenGLES1.x graphics device\n" }),
	[](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// Initialisation must fail both when the platform function returns null and when no function is
// installed, and after the first failure no global device may be left behind.
TEST(GfxDeviceInitTests, FailsWithoutAPlatformDevice)
{
	SetGfxDevicePlatformFunctions([]() -> GfxDevice* { return nullptr; }, nullptr);
	EXPECT_FALSE(InitializeGfxDevice());
	EXPECT_EQ(nullptr, GetGfxDevicePtr());
	SetGfxDevicePlatformFunctions(nullptr, nullptr);
	EXPECT_FALSE(InitializeGfxDevice());
}

TEST(GLExtensionTests, NamesMatchAsWholeTokens)
{
	// Holds near misses before the real entries: one name with an extra suffix and one with an
	// extra prefix.
	const char* list = "GL_OES_texture_npot_foo xGL_OES_texture_npot GL_OES_rgb8_rgba8 GL_EXT_last";
	struct Case
	{
		const char* extensions;
		const char* name;
		bool found;
	};
	// A match must be bounded by spaces or the ends of the list, so GL_OES_rgb8 is not found
	// inside GL_OES_rgb8_rgba8. A name that spans two entries, an empty name and null on either
	// side all give false. In the last case the search has to get past GL_A to find GL_A_B.
	const Case cases[] = {
		{ "GL_OES_texture_npot_foo", "GL_OES_texture_npot", false },
		{ "xGL_OES_texture_npot", "GL_OES_texture_npot", false },
		{ list, "GL_OES_texture_npot", false },
		{ list, "GL_OES_rgb8_rgba8", true },
		{ list, "GL_OES_rgb8", false },
		{ list, "GL_EXT_last", true },
		{ list, "GL_OES_texture_npot_foo", true },
		{ list, "GL_OES_rgb8_rgba8 GL_EXT_last", false },
		{ list, "", false },
		{ list, nullptr, false },
		{ nullptr, "GL_EXT_last", false },
		{ "", "GL_EXT_last", false },
		{ "GL_A GL_A_B GL_B", "GL_A_B", true },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.found, HasExtensionInString(c.extensions, c.name)) << (c.name ? c.name : "null");
}

TEST(GLExtensionTests, VideoMemoryEstimate)
{
	// Each pair is an input and its estimate. Most are the input divided by 16 and cut off, as
	// 1000 / 16 = 62.5 gives 62, but 300 is a case of its own and gives 128 instead of 18.
	const int cases[][2] = { { 300, 128 }, { 512, 32 }, { 16, 1 }, { 1000, 62 }, { 4000, 250 }, { 0, 0 } };
	for (const auto& c : cases)
		EXPECT_EQ(c[1], EstimateVideoMemoryMB(c[0])) << c[0];
}
}
