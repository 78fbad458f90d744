/*
 * Runs the OpenGL ES 2.0 graphics device against a real GL context with an 8x4 screen and checks
 * what it does, mostly by reading single pixels back. A typical test binds one of two small
 * programs, sets device state, clears, draws quads or meshes and compares a pixel with the
 * expected colour. Other tests read device counters, built-in shader values or GL state directly.
 * Log and console output is collected in two globals that the fixture empties once the device
 * exists, so a test can count its own errors. Hooks and capability flags that a test changes are
 * process-wide and are put back before it ends.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Utilities/LogAssert.h"
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Both strings are globals because the callbacks that fill them capture nothing. SetUp empties
// them after creating the device, so a test starts from zero errors and can assert exact counts.
std::vector<std::string> s_Errors;
std::string s_Console;

// One source serves both stages, selected by VERTEX or FRAGMENT. The texel is multiplied by the
// vertex colour, so a quad drawn with kWhite shows the texel unchanged.
const char kTexturedProgram[] =
	"varying vec2 uv;\nvarying vec4 color;\n"
	"#ifdef VERTEX\n"
	"attribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nattribute vec4 _glesMultiTexCoord0;\n"
	"uniform mat4 glstate_matrix_mvp;\n"
	"void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; color = _glesColor; }\n"
	"#endif\n"
	"#ifdef FRAGMENT\n"
	"uniform sampler2D _MainTex;\n"
	"void main() { gl_FragColor = texture2D(_MainTex, uv) * color; }\n"
	"#endif\n";

// Passes the vertex colour straight through and reads no texture, so the resulting pixel depends
// only on geometry and on depth, stencil, blend and scissor state.
const char kColorProgram[] =
	"varying vec4 color;\n"
	"#ifdef VERTEX\n"
	"attribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nuniform mat4 glstate_matrix_mvp;\n"
	"void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; }\n"
	"#endif\n"
	"#ifdef FRAGMENT\nvoid main() { gl_FragColor = color; }\n#endif\n";

class GfxDeviceGLES20Test : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal failure here ends SetUp and skips the test body, but gtest still runs TearDown,
		// which then meets empty pointers for the device and the programs.
		ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
		SetConsolePrintCallback([](int, const char* format, va_list args) {
			char buffer[4096];
			vsnprintf(buffer, sizeof(buffer), format, args);
			s_Console += buffer;
		});
		// Only messages of type LogType_Error are kept. Warnings and plain logs do not count
		// towards the sizes that tests assert on s_Errors.
		AddLogListener([](LogType type, const char* format, va_list args) {
			char buffer[1024];
			vsnprintf(buffer, sizeof(buffer), format, args);
			if (type == LogType_Error)
				s_Errors.push_back(buffer);
		});
		device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
		// With this viewport, clip x from -1 to 0 covers columns 0 to 3 and 0 to 1 covers columns
		// 4 to 7. That is why tests read x = 1 for the left half and x = 6 for the right.
		device->SetViewport(0, 0, 8, 4);
		s_Console.clear();
		s_Errors.clear();
	}
	void TearDown() override
	{
		// The order matters: programs go before the device, and the device before the context, so
		// GL objects are released while a context still exists. The callbacks are removed after
		// the device so messages from its destruction still have a listener.
		textured.reset();
		colored.reset();
		device.reset();
		ClearLogListeners();
		SetConsolePrintCallback(nullptr);
		gl.Destroy();
	}
	// Builds the program on first use and makes it current on every call, so it can be repeated
	// after the device has lost its state. The ASSERT leaves only this helper; the calling test
	// carries on after a failure.
	void UseProgram(const char* source, std::unique_ptr<GlslGpuProgramGLES20>& program)
	{
		// The address comparison picks the array slot: index 1 for the textured member, index 0
		// for the coloured one. Mesh tests rely on this when they pass channels[0] together with
		// kColorProgram.
		if (!program)
			program = std::make_unique<GlslGpuProgramGLES20>(source, channels[&program == &textured], params[&program == &textured]);
		ASSERT_TRUE(program->IsSupported());
		device->SetCurrentGLSLProgram(program.get());
	}
	// A quad from (x0, y0) to (x1, y1) in clip space at depth z, texture
	// coordinates 0..1, in one colour.
	void DrawQuad(float x0, float y0, float x1, float y1, float z, const float color[4])
	{
		// Colour and texture coordinate are set before the vertex they belong to. The corners run
		// counter-clockwise from the lower left. With GL's default depth range a clip z becomes (z
		// + 1) / 2 in the depth buffer, so 0 is stored as 0.5, 0.5 as 0.75 and -0.5 as 0.25.
		device->ImmediateBegin(kPrimitiveQuads);
		device->ImmediateColor(color[0], color[1], color[2], color[3]);
		const float corners[4][2] = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
		const float uvs[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
		for (int i = 0; i < 4; ++i)
		{
			device->ImmediateTexCoord(0, uvs[i][0], uvs[i][1], 0);
			device->ImmediateVertex(corners[i][0], corners[i][1], z);
		}
		device->ImmediateEnd();
	}
	void DrawFullQuad(const float color[4]) { DrawQuad(-1, -1, 1, 1, 0, color); }
	void SetDepthState(CompareFunction func, bool write) { SetDepthStateOf(*device, func, write); }
	// Returns four bytes in the order red, green, blue, alpha. Row 0 is the bottom of the target,
	// as the mesh test shows by finding a lower triangle at y = 0.
	std::vector<uint8_t> Read(int x, int y)
	{
		std::vector<uint8_t> pixel(4);
		device->ReadScreenPixels(x, y, 1, 1, pixel.data());
		return pixel;
	}
	// Resets depth to 1 and stencil to 0 together with the colour, so tests that only want a new
	// background also lose earlier depth and stencil values.
	void ClearTo(float r, float g, float b, float a)
	{
		const float color[] = { r, g, b, a };
		device->Clear(kGfxClearAll, color, 1.0f, 0);
	}

	GLContextFixture gl;
	std::unique_ptr<GfxDeviceGLES20> device;
	// Index 0 belongs to the coloured program and index 1 to the textured one. They are handed to
	// the program's constructor and later to the mesh draws, so UseProgram has to run before a
	// draw that takes channels[0].
	ChannelAssigns channels[2];
	GpuProgramParameters params[2][kFogModeCount];
	std::unique_ptr<GlslGpuProgramGLES20> textured, colored;
};

const float kWhite[] = { 1, 1, 1, 1 };

// The tolerance of 2 absorbs rounding, for example 0.5 * 255 = 127.5, which may be stored as 127
// or 128. The component index in the message tells which of the four channels differs.
void ExpectPixel(const std::vector<uint8_t>& pixel, int r, int g, int b, int a, const std::string& what = "")
{
	const int expected[] = { r, g, b, a };
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(expected[i], pixel[i], 2) << what << " component " << i;
}

// Each case uploads a single texel and stretches it over the whole screen, so one pixel is enough
// to show how the format's bytes were interpreted.
TEST_F(GfxDeviceGLES20Test, UploadsTexturesInEveryUncompressedFormatAndSamplesThem)
{
	struct Case { const char* name; int format; std::vector<uint8_t> texel; int expected[4]; };
	// Texels are in memory order, expectations in RGBA. For RGB565 the bytes 00 F8 form 0xF800,
	// with only the five red bits set, giving 255, 0, 0. For ARGB4444 the bytes FF 00 form 0x00FF,
	// and the expected result puts blue in bits 4 to 7 and alpha in bits 0 to 3. For Alpha16 the
	// bytes 00 40 form 0x4000, whose high byte 0x40 is the 64 expected. Formats without alpha read
	// as 255, and alpha-only formats read colour as 0.
	const Case cases[] = {
		{ "RGBA32", kTexFormatRGBA32, { 200, 100, 50, 255 }, { 200, 100, 50, 255 } },
		{ "ARGB32 converted", kTexFormatARGB32, { 255, 200, 100, 50 }, { 200, 100, 50, 255 } },
		{ "BGRA32", kTexFormatBGRA32, { 50, 100, 200, 255 }, { 200, 100, 50, 255 } },
		{ "RGB24", kTexFormatRGB24, { 10, 20, 30 }, { 10, 20, 30, 255 } },
		// The blitter reads BGR24 exactly as RGB24: the bytes keep their order.
		{ "BGR24 converted", kTexFormatBGR24, { 30, 20, 10 }, { 30, 20, 10, 255 } },
		{ "RGB565", kTexFormatRGB565, { 0x00, 0xF8 }, { 255, 0, 0, 255 } },
		{ "ARGB4444", kTexFormatARGB4444, { 0xFF, 0x00 }, { 0, 0, 255, 255 } },
		{ "Alpha8", kTexFormatAlpha8, { 128 }, { 0, 0, 0, 128 } },
		{ "Alpha16 converted", kTexFormatAlpha16, { 0x00, 0x40 }, { 0, 0, 0, 64 } },
	};
	UseProgram(kTexturedProgram, textured);
	int textureID = 50;
	for (const Case& c : cases)
	{
		// A new texture ID per case keeps one case from sampling what an earlier one uploaded.
		++textureID;
		device->UploadTexture2D(textureID, kTexDim2D, c.texel.data(), (int)c.texel.size(), 1, 1, c.format, 1, true, 0, 0);
		device->SetTextureParams(textureID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
		// Each expected colour has at least one component well above the tolerance, so a draw that
		// leaves these zeros in place cannot pass.
		ClearTo(0, 0, 0, 0);
		DrawFullQuad(kWhite);
		ExpectPixel(Read(4, 2), c.expected[0], c.expected[1], c.expected[2], c.expected[3], c.name);
	}
	EXPECT_TRUE(s_Errors.empty());
}

TEST_F(GfxDeviceGLES20Test, SkippedMipsStartTheChainAtTheFirstKeptLevel)
{
	// Three levels of 4x4, 2x2 and 1x1, each one colour.
	std::vector<uint8_t> levels;
	const uint8_t colors[3][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 } };
	// Appends 16, 4 and 1 texels, 21 in all or 84 bytes, with the levels packed one after another
	// from largest to smallest.
	for (int level = 0, size = 4; level < 3; ++level, size /= 2)
		for (int i = 0; i < size * size; ++i)
			levels.insert(levels.end(), colors[level], colors[level] + 4);
	UseProgram(kTexturedProgram, textured);
	// Three levels are passed with one to skip. The data still begins with the skipped 4x4 red
	// level, so the upload has to step over its 64 bytes. Red on screen would mean nothing was
	// skipped, blue that too much was.
	device->UploadTexture2D(70, kTexDim2D, levels.data(), (int)levels.size(), 4, 4, kTexFormatRGBA32, 3, true, 1, 0);
	device->SetTextureParams(70, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
	DrawFullQuad(kWhite);
	ExpectPixel(Read(4, 2), 0, 255, 0, 255, "level 1 became level 0");
}

TEST_F(GfxDeviceGLES20Test, RejectsBadDimensionAndFallsBackForMissingCompressedFormats)
{
	const uint8_t texel[4] = {};
	// The 2D upload must refuse a cube dimension with exactly one error. Comparing find with 0
	// checks only the start of the message, so text after it does not matter.
	device->UploadTexture2D(80, kTexDimCUBE, texel, 4, 1, 1, kTexFormatRGBA32, 1, true, 0, 0);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Incorrect texture dimension! (dimension = 4)"));

	struct Case { int format; const char* warning; int upload; };
	// Compressed formats that the context lacks are announced on the console and become RGBA32.
	// ARGB32 is also changed to RGBA32, but silently, because reordering bytes is not
	// decompression.
	const Case cases[] = {
		{ kTexFormatPVRTC4RGBA, "WARNING: PVRTC texture format is not supported, decompressing texture\n", kTexFormatRGBA32 },
		{ kTexFormatATCRGB, "WARNING: ATC texture format is not supported, decompressing texture\n", kTexFormatRGBA32 },
		{ kTexFormatARGB32, "", kTexFormatRGBA32 },
		{ kTexFormatRGBA32, "", kTexFormatRGBA32 },
	};
	for (const Case& c : cases)
	{
		s_Console.clear();
		// Both outputs start as true, so the function has to write false itself wherever false is
		// expected.
		bool compressed = true, decompress = true;
		EXPECT_EQ(c.upload, ChooseUploadFormatES2(c.format, compressed, decompress)) << c.format;
		EXPECT_FALSE(compressed) << c.format;
		EXPECT_EQ(IsCompressedTextureFormat(c.format), decompress) << c.format;
		EXPECT_EQ(c.warning, s_Console) << c.format;
	}
	int size = 0;
	// DXT1 stores 4x4 blocks of 8 bytes. A 5x5 image rounds up to 2x2 blocks, so the size is 4 * 8
	// = 32 bytes.
	EXPECT_EQ((int)GetGLESTextureFormatInfoES2(kTexFormatDXT1).internalFormat, GetGLESUploadParamsES2(kTexFormatDXT1, 5, 5, size));
	EXPECT_EQ(4 * 8, size);
	// PVRTC at 2 bits has a minimum size of 16x8 texels. A 4x4 image is therefore counted as 16 *
	// 8 * 2 / 8 = 32 bytes, not the 4 bytes its own area would give.
	GetGLESUploadParamsES2(kTexFormatPVRTC2RGB, 4, 4, size);
	EXPECT_EQ(16 * 8 * 2 / 8, size);
}

TEST_F(GfxDeviceGLES20Test, PVRTCDecodesInSoftwareAndShortDataStopsTheUpload)
{
	// The test is about the software decoder, so it stops here on a context that would take the
	// compressed data directly.
	ASSERT_FALSE(gGraphicsCaps.supportsTextureFormat[kTexFormatPVRTC4RGBA]);
	// 8x8 at 4 bits: 2x2 blocks whose colours A and B are both opaque pure red
	// (red bits 10-14 set, bit 15 opaque); modulation 0 selects colour A.
	std::vector<uint8_t> blocks;
	// Each block is four zero modulation bytes followed by the little-endian word 0xFC00 twice.
	// Four blocks of 8 bytes make 32 bytes, which is 8x8 texels at 4 bits. As the blocks are
	// identical, blending between neighbours still yields plain red.
	for (int block = 0; block < 4; ++block)
		for (uint8_t byte : { 0, 0, 0, 0, 0x00, 0xFC, 0x00, 0xFC })
			blocks.push_back(byte);
	UseProgram(kTexturedProgram, textured);
	device->UploadTexture2D(60, kTexDim2D, blocks.data(), (int)blocks.size(), 8, 8, kTexFormatPVRTC4RGBA, 1, true, 0, 0);
	device->SetTextureParams(60, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
	DrawFullQuad(kWhite);
	ExpectPixel(Read(4, 2), 255, 0, 0, 255, "decoded PVRTC");

	// Three levels announced, only the first present: the missing ones are not read.
	std::vector<uint8_t> level0(4 * 4 * 4, 0);
	// Sets only the green byte of each texel and leaves alpha at 0, which is why the pixel
	// expected below has alpha 0. The screen still holds opaque red from the first part, so a draw
	// that did nothing would be noticed.
	for (size_t i = 1; i < level0.size(); i += 4)
		level0[i] = 255;
	// Three RGBA32 levels from 4x4 need 64 + 16 + 4 = 84 bytes, and only 64 are supplied. The
	// upload must stop after the first level without logging an error.
	device->UploadTexture2D(61, kTexDim2D, level0.data(), (int)level0.size(), 4, 4, kTexFormatRGBA32, 3, true, 0, 0);
	device->SetTextureParams(61, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
	DrawFullQuad(kWhite);
	ExpectPixel(Read(4, 2), 0, 255, 0, 0, "the level that was there");
	EXPECT_TRUE(s_Errors.empty());
}

TEST_F(GfxDeviceGLES20Test, ReadsBackIntoImagesOfEachFormatAtTheirOffset)
{
	// The four components differ so that swapped channels show up. As bytes they are 255, about
	// 128, 64 and 191.
	ClearTo(1.0f, 0.5f, 0.25f, 0.75f);
	struct Case { int format; std::vector<int> expected; };
	const Case cases[] = {
		{ kTexFormatRGBA32, { 255, 128, 64, 191 } },
		{ kTexFormatARGB32, { 191, 255, 128, 64 } },
		{ kTexFormatRGB24, { 255, 128, 64 } },
		{ kTexFormatAlpha8, { 191 } },
	};
	for (const Case& c : cases)
	{
		// A 2x2 read into the top-right corner of a 4x3 image: the rest stays zero.
		Image image(4, 3, c.format);
		std::memset(image.GetImageData(), 0, image.GetRowBytes() * 3);
		// The last two arguments are the destination inside the image. Width 2 at x = 2 ends at 4
		// and height 2 at y = 1 ends at 3, so the rectangle just fits the 4x3 image.
		ASSERT_TRUE(device->ReadbackImage(image, 1, 1, 2, 2, 2, 1)) << c.format;
		// The number of expected components doubles as the bytes per pixel, so the same loop walks
		// the 4, 3 and 1 byte formats.
		const int bytes = (int)c.expected.size();
		for (int y = 0; y < 3; ++y)
			for (int x = 0; x < 4; ++x)
			{
				const bool inside = x >= 2 && y >= 1;
				for (int b = 0; b < bytes; ++b)
					EXPECT_NEAR(inside ? c.expected[b] : 0, image.GetRowPtr(y)[x * bytes + b], 1)
						<< "format " << c.format << " at " << x << "," << y << " byte " << b;
			}
	}
	// A format the readback cannot write gives false, even though the rectangle itself fits.
	Image unsupported(2, 2, kTexFormatRGB565);
	EXPECT_FALSE(device->ReadbackImage(unsupported, 0, 0, 2, 2, 0, 0));
	// Two columns starting at x = 1 would end at 3 in an image 2 wide, so the call has to refuse
	// and not write past the row.
	Image small(2, 2, kTexFormatRGBA32);
	EXPECT_FALSE(device->ReadbackImage(small, 0, 0, 2, 2, 1, 0)) << "a rectangle past the image";
}

// Follows a colour and depth surface through its life: created, bound, drawn into, sampled as a
// texture on the screen, then destroyed while still bound.
TEST_F(GfxDeviceGLES20Test, RenderSurfacesAreDrawnIntoBoundAndDestroyed)
{
	ASSERT_TRUE(gGraphicsCaps.hasRenderToTexture);
	const int colorTexture = 90;
	// The colour surface is created on texture ID 90, which is what lets the test sample it later.
	// The depth surface gets ID 0 and is only used as an attachment.
	RenderSurfaceHandle color = device->CreateRenderColorSurface(colorTexture, 4, 4, kRTFormatARGB32, 0);
	RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 4, 4, kDepthFormat24, 0);
	ASSERT_NE(nullptr, color);
	ASSERT_NE(nullptr, depth);
	// The screen is cleared to blue before the targets change, so a later read can show that
	// drawing into the surface did not touch it.
	ClearTo(0, 0, 1, 1);

	EXPECT_TRUE(device->SetRenderTargets(1, &color, depth, 0));
	EXPECT_FALSE(device->SetRenderTargets(1, &color, depth, 0)) << "the same targets change nothing";
	EXPECT_EQ(color, device->GetActiveRenderColorSurface(0));
	// The viewport has to match the 4x4 surface. With the screen's 8-wide viewport the quad from
	// -1 to 0 would cover columns 0 to 3, the whole surface, and no red half would remain.
	device->SetViewport(0, 0, 4, 4);
	ClearTo(1, 0, 0, 1);
	UseProgram(kColorProgram, colored);
	const float green[] = { 0, 1, 0, 1 };
	DrawQuad(-1, -1, 0, 1, 0, green);
	ExpectPixel(Read(0, 0), 0, 255, 0, 255, "left half drawn");
	ExpectPixel(Read(3, 0), 255, 0, 0, 255, "right half cleared");

	RenderSurfaceHandle none = nullptr;
	// A null colour handle selects the screen. The viewport is set by hand again, as the test does
	// after every change of target that it draws into.
	EXPECT_TRUE(device->SetRenderTargets(1, &none, nullptr, 0));
	device->SetViewport(0, 0, 8, 4);
	ExpectPixel(Read(4, 2), 0, 0, 255, 255, "the screen kept its clear");
	// The render texture drawn onto the screen: left green, right red.
	UseProgram(kTexturedProgram, textured);
	// No SetTexture call comes before this draw, so it depends on the earlier calls having left
	// the texture bound to the sampled unit. Pixel 1 samples u = 1.5 / 8, texel 0, which is green;
	// pixel 6 samples u = 6.5 / 8, texel 3, which is red.
	device->SetTextureParams(colorTexture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
	DrawFullQuad(kWhite);
	ExpectPixel(Read(1, 2), 0, 255, 0, 255);
	ExpectPixel(Read(6, 2), 255, 0, 0, 255);

	// Binds the surfaces again so that the colour surface is active when it is destroyed. The
	// device must log one error, set the caller's handle to null and go back to the screen.
	device->SetRenderTargets(1, &color, depth, 0);
	device->DestroyRenderSurface(color);
	EXPECT_EQ(nullptr, color);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("RenderTexture warning: Destroying active render texture. Switching to main context."));
	GLint binding = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
	// The screen here is the fixture's own framebuffer object, so the device must return to that
	// name and not assume 0.
	EXPECT_EQ((GLint)gl.framebuffer, binding);
	// The targets were already switched away, so destroying the depth surface adds no second
	// error.
	device->DestroyRenderSurface(depth);
	EXPECT_EQ(1u, s_Errors.size());
}

namespace
{
// A stand-in for the platform's multisample resolve: it fills the colour
// attachment it is given with a known colour and records what it got.
struct FakeResolve
{
	// The state is static because the hooks are static functions without an object. Tests flip
	// this flag between grabs to turn the resolve on and off.
	static inline bool needed = false;
	static inline std::vector<unsigned> colorTextures;
	static bool NeedsResolve(unsigned) { return needed; }
	// Records the destination texture and paints it yellow. The tests clear the screen to blue, so
	// yellow proves the pixels came through the resolve and blue that they were copied from the
	// screen.
	static bool Resolve(unsigned, unsigned colorTexture, unsigned, unsigned, unsigned)
	{
		colorTextures.push_back(colorTexture);
		// The caller's framebuffer binding is saved and put back below, so a wrong binding after a
		// grab comes from the device and not from this fake.
		GLint previous = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
		GLuint framebuffer = 0;
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
		glClearColor(1, 1, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glBindFramebuffer(GL_FRAMEBUFFER, previous);
		glDeleteFramebuffers(1, &framebuffer);
		return true;
	}
	// Must match the 8x4 screen of the tests, since the grab test expects a full-size rectangle to
	// be handled differently from a partial one.
	static void ScreenSize(int& width, int& height)
	{
		width = 8;
		height = 4;
	}
	// Installs the hooks and forgets textures recorded by an earlier test. The flag stays false
	// until a test sets it.
	FakeResolve()
	{
		GfxDeviceResolveFunctions functions;
		functions.needsResolve = NeedsResolve;
		functions.resolveTarget = Resolve;
		functions.screenSize = ScreenSize;
		SetGfxDeviceResolveFunctions(functions);
		colorTextures.clear();
	}
	// Runs when the test body is left, also through a failed ASSERT, and before TearDown. Without
	// it the static flag and the process-wide hooks would carry over into later tests.
	~FakeResolve()
	{
		SetGfxDeviceResolveFunctions(GfxDeviceResolveFunctions());
		needed = false;
	}
};
}

// Covers the three ways a grab can fill its target: a plain copy, a resolve straight into it, and
// a resolve into a temporary followed by a copy.
TEST_F(GfxDeviceGLES20Test, GrabsGoThroughTheResolveOfAMultisampledScreen)
{
	FakeResolve resolve;
	UseProgram(kTexturedProgram, textured);
	const int target = 95;
	RenderSurfaceHandle color = device->CreateRenderColorSurface(target, 8, 4, kRTFormatARGB32, 0);
	ASSERT_NE(nullptr, color);
	ClearTo(0, 0, 1, 1);
	// Draws the target over the screen at one texel per pixel and returns the lower left one. This
	// overwrites the screen, so a later grab that needs a known source colour must clear again
	// first.
	auto grabbedTexel = [&] {
		device->SetTextureParams(target, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
		ClearTo(0, 0, 0, 0);
		DrawFullQuad(kWhite);
		return Read(0, 0);
	};

	// Without a resolve the screen's pixels are copied.
	device->GrabIntoRenderTexture(color, nullptr, 0, 0, 8, 4);
	EXPECT_TRUE(FakeResolve::colorTextures.empty());
	ExpectPixel(grabbedTexel(), 0, 0, 255, 255, "copied");

	// The whole screen resolves straight into the target.
	FakeResolve::needed = true;
	device->GrabIntoRenderTexture(color, nullptr, 0, 0, 8, 4);
	ASSERT_EQ(1u, FakeResolve::colorTextures.size());
	EXPECT_EQ((unsigned)target, FakeResolve::colorTextures[0]);
	ExpectPixel(grabbedTexel(), 255, 255, 0, 255, "resolved into the target");

	// A part resolves into a temporary and is copied from there; the targets
	// and the framebuffer binding come back.
	ClearTo(0, 0, 1, 1);
	// The target still holds yellow from the direct resolve. Refilling it with blue by a plain
	// copy is what makes the yellow expected after the partial grab meaningful.
	FakeResolve::needed = false;
	device->GrabIntoRenderTexture(color, nullptr, 0, 0, 8, 4);
	ExpectPixel(grabbedTexel(), 0, 0, 255, 255, "the target back to the screen's blue");
	FakeResolve::needed = true;
	// A 2x2 rectangle is not the whole screen, so resolving straight into the target would
	// overwrite more than was asked for. The recorded texture must be a different one, and the
	// copied part lands at the target's origin.
	device->GrabIntoRenderTexture(color, nullptr, 2, 1, 2, 2);
	ASSERT_EQ(2u, FakeResolve::colorTextures.size());
	EXPECT_NE((unsigned)target, FakeResolve::colorTextures[1]);
	EXPECT_EQ(nullptr, device->GetActiveRenderColorSurface(0));
	GLint binding = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
	EXPECT_EQ((GLint)gl.framebuffer, binding);
	ExpectPixel(grabbedTexel(), 255, 255, 0, 255, "copied from the resolved temporary");
	device->DestroyRenderSurface(color);
	EXPECT_TRUE(s_Errors.empty());
}

// With the workaround on, a write mask that lacks red is widened to all channels only when the
// target needs a resolve and the state blends. Either condition alone leaves the mask as
// requested.
TEST_F(GfxDeviceGLES20Test, PartialColorMasksWidenWhileBlendingIntoAResolvedTarget)
{
	FakeResolve resolve;
	// The capability is a process-wide flag. Only EXPECT checks, which do not leave the function,
	// stand between changing it and restoring it at the end.
	const bool workaround = gGraphicsCaps.gles2.needsColorMaskWorkaround;
	gGraphicsCaps.gles2.needsColorMaskWorkaround = true;
	GfxBlendState blend;
	blend.InitDefault();
	blend.renderTargetWriteMask = kColorWriteG | kColorWriteB | kColorWriteA;
	const DeviceBlendState* opaque = device->CreateBlendState(blend);
	blend.srcBlend = kBlendSrcAlpha;
	blend.dstBlend = kBlendOneMinusSrcAlpha;
	const DeviceBlendState* blended = device->CreateBlendState(blend);
	struct Case { bool resolve; const DeviceBlendState* state; bool red; };
	// The cases in turn have blending without a resolve, a resolve without blending, and both.
	// Only the last expects red to be writable.
	const Case cases[] = { { false, blended, false }, { true, opaque, false }, { true, blended, true } };
	for (const Case& c : cases)
	{
		FakeResolve::needed = c.resolve;
		// Each case starts from no blend state, so the mask read below comes from this case's own
		// set call.
		device->SetBlendState(nullptr, 0);
		device->SetBlendState(c.state, 0);
		GLboolean mask[4] = {};
		// GL returns the mask as red, green, blue, alpha, so index 0 is the channel missing from
		// the requested mask.
		glGetBooleanv(GL_COLOR_WRITEMASK, mask);
		EXPECT_EQ(c.red, mask[0] != GL_FALSE) << "resolve " << c.resolve << " blending " << (c.state == blended);
		EXPECT_TRUE(mask[1] && mask[2] && mask[3]);
	}
	gGraphicsCaps.gles2.needsColorMaskWorkaround = workaround;
}

// The steps build on one another: each draws over the pixels, depth and stencil left by the
// previous one, so their order cannot be changed freely.
TEST_F(GfxDeviceGLES20Test, BlendDepthAndStencilStatesShowInPixels)
{
	UseProgram(kColorProgram, colored);
	ClearTo(0, 0, 0, 0);
	GfxDepthState depthState;
	depthState.InitDefault();
	// Red is stored at depth 0.5. The green quad comes in at 0.75, is not less and leaves the
	// pixel red.
	depthState.depthFunc = kFuncLess;
	depthState.depthWrite = true;
	device->SetDepthState(device->CreateDepthState(depthState));
	const float red[] = { 1, 0, 0, 1 }, green[] = { 0, 1, 0, 1 }, halfBlue[] = { 0, 0, 1, 0.5f };
	DrawQuad(-1, -1, 1, 1, 0.0f, red);
	DrawQuad(-1, -1, 1, 1, 0.5f, green);  // behind: rejected
	ExpectPixel(Read(4, 2), 255, 0, 0, 255, "depth");

	GfxBlendState blend;
	blend.InitDefault();
	blend.srcBlend = kBlendSrcAlpha;
	blend.dstBlend = kBlendOneMinusSrcAlpha;
	device->SetBlendState(device->CreateBlendState(blend), 0.0f);
	// At z = -0.5 the quad has depth 0.25 and passes the less test against 0.5. Blending gives 0.5
	// blue plus 0.5 of the red already there, about 128 in each.
	DrawQuad(-1, -1, 1, 1, -0.5f, halfBlue);
	// Alpha keeps its own one/zero factors: the source alpha replaces it.
	ExpectPixel(Read(4, 2), 128, 0, 128, 128, "blend");

	// Stencil: mark the left half, then draw only where it is marked.
	blend.InitDefault();
	device->SetBlendState(device->CreateBlendState(blend), 0.0f);
	// The depth buffer now holds 0.25, so the stencil quads at depth 0.5 would fail a less test.
	// Always keeps depth out of the stencil checks.
	depthState.depthFunc = kFuncAlways;
	device->SetDepthState(device->CreateDepthState(depthState));
	GfxStencilState stencil;
	stencil.InitDefault();
	stencil.stencilEnable = true;
	stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncAlways;
	// Replace writes the reference value 1 where the quad is drawn, columns 0 to 3. The rest keeps
	// the 0 from the clear.
	stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilOpReplace;
	device->SetStencilState(device->CreateStencilState(stencil), 1);
	DrawQuad(-1, -1, 0, 1, 0, red);
	// Only pixels whose stencil equals the reference 1 pass, and keep leaves the values alone. On
	// the right 0 is not 1, so the blended colour from before survives.
	stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncEqual;
	stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilOpKeep;
	device->SetStencilState(device->CreateStencilState(stencil), 1);
	DrawQuad(-1, -1, 1, 1, 0, green);
	ExpectPixel(Read(1, 2), 0, 255, 0, 255, "stencil passes");
	ExpectPixel(Read(6, 2), 128, 0, 128, 128, "stencil fails");
}

// A clear of depth and stencil after another of the same values takes effect wherever a draw
// could have changed them: every case below ends with a depth and stencil clear, then a green
// quad at depth 0.75 drawn where depth is less and stencil is 0, read on the right.
TEST_F(GfxDeviceGLES20Test, DepthAndStencilClearsTakeEffectWheneverADrawCouldHaveChangedThem)
{
	UseProgram(kColorProgram, colored);
	const float red[] = { 1, 0, 0, 1 }, green[] = { 0, 1, 0, 1 }, none[] = { 0, 0, 0, 0 };
	auto depthState = [this](CompareFunction func, bool write) { SetDepthState(func, write); };
	auto stencilState = [this](bool enable, CompareFunction func, StencilOp pass, int ref) {
		GfxStencilState state;
		state.InitDefault();
		state.stencilEnable = enable;
		state.stencilFuncFront = state.stencilFuncBack = func;
		state.stencilPassOpFront = state.stencilPassOpBack = pass;
		device->SetStencilState(device->CreateStencilState(state), ref);
	};
	// As a camera clears: within a scissor round its pixels, the whole target here.
	auto clearDepthStencil = [this, none](float depth) {
		// The scissor covers the full 8x4 target, so the clear still reaches every pixel although
		// a scissor is enabled.
		device->SetScissorRect(0, 0, 8, 4);
		device->Clear(kGfxClearDepth | kGfxClearStencil, none, depth, 0);
		device->DisableScissor();
	};
	struct Case
	{
		const char* what;
		std::function<void()> before;  // after a clear of everything, before the last clear
		float lastDepth;
		bool greenShows;
	};
	// Green at depth 0.75 shows if the last clear really left depth 1 and stencil 0. A skipped
	// clear would leave depth 0.5 in the first case and stencil 1 in the second, and green would
	// fail. The third clears to 0.25, so green must fail. In the fourth the right half, where the
	// pixel is read, had not been cleared by the partial clear, so the final clear must still run.
	// The last changes neither buffer.
	const Case cases[] = {
		{ "a draw wrote depth nearer", [&] { depthState(kFuncAlways, true); DrawFullQuad(red); }, 1.0f, true },
		{ "a draw wrote stencil", [&] { depthState(kFuncAlways, false); stencilState(true, kFuncAlways, kStencilOpReplace, 1); DrawFullQuad(red);
		      stencilState(false, kFuncAlways, kStencilOpKeep, 0); }, 1.0f, true },
		{ "the last clear's depth is nearer", [&] { depthState(kFuncAlways, false); DrawFullQuad(red); }, 0.25f, false },
		{ "depth written, then cleared in the left half only", [&] { depthState(kFuncAlways, true); DrawFullQuad(red);
		      device->SetScissorRect(0, 0, 4, 4); device->Clear(kGfxClearDepth | kGfxClearStencil, none, 1.0f, 0);
		      device->DisableScissor(); }, 1.0f, true },
		{ "only draws that change neither", [&] { depthState(kFuncAlways, false); DrawFullQuad(red); }, 1.0f, true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// The previous case ended with the stencil test enabled, and that would also filter the
		// draws of this case's steps.
		stencilState(false, kFuncAlways, kStencilOpKeep, 0);
		device->SetScissorRect(0, 0, 8, 4);
		ClearTo(0, 0, 0, 1);
		device->DisableScissor();
		c.before();
		clearDepthStencil(c.lastDepth);
		// This state is set after the clear, and it writes neither depth nor stencil, so the green
		// quad only tests what the clear left behind.
		depthState(kFuncLess, false);
		stencilState(true, kFuncEqual, kStencilOpKeep, 0);
		DrawQuad(-1, -1, 1, 1, 0.5f, green);
		if (c.greenShows)
			ExpectPixel(Read(6, 2), 0, 255, 0, 255);
		else
			ExpectPixel(Read(6, 2), 255, 0, 0, 255);
	}
}

// A repeated clear of depth and stencil turns depth writes on even where the buffers keep their
// values: a quad drawn before the next depth state writes its depth, and a farther one fails.
TEST_F(GfxDeviceGLES20Test, RepeatedDepthStencilClearLetsTheNextDrawWriteDepth)
{
	UseProgram(kColorProgram, colored);
	const float red[] = { 1, 0, 0, 1 }, green[] = { 0, 1, 0, 1 }, none[] = { 0, 0, 0, 0 };
	device->DisableScissor();
	ClearTo(0, 0, 0, 1);
	// Sets up a repeat: the buffers already hold depth 1 and stencil 0, and depth writes are off
	// when the same clear is asked for again.
	SetDepthState(kFuncLess, false);
	device->Clear(kGfxClearDepth | kGfxClearStencil, none, 1.0f, 0);
	GLboolean writes = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
	EXPECT_EQ(GL_TRUE, writes) << "the clear turns depth writes on";
	// No depth state is set between the clear and this quad, so it writes depth 0.5 only because
	// the clear left depth writes on.
	DrawQuad(-1, -1, 1, 1, 0, red);
	// The values equal those set before the clear. The device still has to apply them, or depth
	// writes would stay on.
	SetDepthState(kFuncLess, false);
	// At 0.75 green is behind the 0.5 that red wrote and fails. Had red's depth not been written,
	// green would pass against 1.
	DrawQuad(-1, -1, 1, 1, 0.5f, green);
	glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
	EXPECT_EQ(GL_FALSE, writes) << "the depth state applies again after the clear";
	ExpectPixel(Read(4, 2), 255, 0, 0, 255);
}

// A depth test that every fragment would pass is left out of the draw; wherever a fragment could
// fail it, it stays. Each case clears red to depth 1 (or as given), runs its steps, then draws a
// green quad at depth 0.75 that writes no depth, and reads both halves.
TEST_F(GfxDeviceGLES20Test, DepthTestsThatPassEverywhereAreLeftOutAndComeBackWhenOneCouldFail)
{
	UseProgram(kColorProgram, colored);
	const float red[] = { 1, 0, 0, 1 }, blue[] = { 0, 0, 1, 1 }, green[] = { 0, 1, 0, 1 };
	auto depthState = [this](CompareFunction func, bool write) { SetDepthState(func, write); };
	// Culling is off so that facing never decides whether a quad appears. The depth bias is the
	// only value that varies between cases.
	auto rasterState = [this](int depthBias) {
		GfxRasterState state;
		state.InitDefault();
		state.cullMode = kCullOff;
		state.depthBias = depthBias;
		device->SetRasterState(device->CreateRasterState(state));
	};
	// Red written at depth 0.25 over the whole target.
	auto nearRed = [&] { depthState(kFuncAlways, true); DrawQuad(-1, -1, 1, 1, -0.5f, red); };
	auto clearLeftHalf = [this] {
		const float none[] = { 0, 0, 0, 0 };
		device->SetScissorRect(0, 0, 4, 4);
		device->Clear(kGfxClearDepth | kGfxClearStencil, none, 1.0f, 0);
		device->DisableScissor();
	};
	struct Case
	{
		const char* what;
		float clearDepth;
		std::function<void()> before;
		CompareFunction func;
		bool write;
		bool scissorLeft;  // the green quad drawn within the left half's scissor
		bool leftGreen, rightGreen, testLeftOut;
	};
	// Less-or-equal against a buffer full of 1 cannot fail, so that test may go. Less must stay,
	// because a fragment at exactly 1 would fail. A draw that writes depth must keep the test too,
	// since GL does not update depth while the test is disabled. A biased draw keeps it as well.
	// After a clear of the left half alone, only a draw confined to that half can do without the
	// test.
	const Case cases[] = {
		{ "less-or-equal, nothing written since a far clear", 1.0f, [] {}, kFuncLEqual, false, false, true, true, true },
		{ "always, nothing written", 1.0f, [] {}, kFuncAlways, false, false, true, true, true },
		{ "left out once, then depth written nearer", 1.0f, [&] { depthState(kFuncLEqual, false); DrawQuad(-1, -1, 1, 1, 0.5f, blue); nearRed(); },
		  kFuncLEqual, false, false, false, false, false },
		{ "the clear left a nearer depth", 0.25f, [] {}, kFuncLEqual, false, false, false, false, false },
		{ "less than the far value", 1.0f, [] {}, kFuncLess, false, false, true, true, false },
		{ "the draw writes depth", 1.0f, [] {}, kFuncLEqual, true, false, true, true, false },
		{ "the draw's depth is offset", 1.0f, [&] { rasterState(1); }, kFuncLEqual, false, false, true, true, false },
		{ "the far value cleared in the left half only", 1.0f, [&] { nearRed(); clearLeftHalf(); }, kFuncLEqual, false, false, true, false, false },
		{ "drawn within the half cleared to the far value", 1.0f, [&] { nearRed(); clearLeftHalf(); }, kFuncLEqual, false, true, true, false, true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Puts back a neutral depth state and zero bias, since a case may have left its own
		// behind.
		depthState(kFuncAlways, false);
		rasterState(0);
		// As a camera clears: within a scissor round its pixels, the whole target here.
		device->SetScissorRect(0, 0, 8, 4);
		// Clears colour to red as well, so a pixel that the green quad misses or fails on reads as
		// red, matching the false side of the expectations.
		device->Clear(kGfxClearAll, red, c.clearDepth, 0);
		device->DisableScissor();
		c.before();
		depthState(c.func, c.write);
		if (c.scissorLeft)
			device->SetScissorRect(0, 0, 4, 4);
		DrawQuad(-1, -1, 1, 1, 0.5f, green);
		// Read straight after the draw and before other state is set, so it shows whether the test
		// was enabled for the green quad itself.
		EXPECT_EQ(!c.testLeftOut, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE);
		device->DisableScissor();
		ExpectPixel(Read(1, 2), c.leftGreen ? 0 : 255, c.leftGreen ? 255 : 0, 0, 255, "left");
		ExpectPixel(Read(6, 2), c.rightGreen ? 0 : 255, c.rightGreen ? 255 : 0, 0, 255, "right");
	}
}

// Queued vertices are drawn in batches that end on a primitive boundary: 2046 vertices are 682
// whole triangles, so no triangle is split between two draws.
TEST_F(GfxDeviceGLES20Test, ImmediateModeFlushesAtWholePrimitivesPastTheLimit)
{
	UseProgram(kColorProgram, colored);
	device->ResetFrameStats();
	device->ImmediateBegin(kPrimitiveTriangles);
	for (int i = 0; i < 9000; ++i)
		device->ImmediateVertex((float)(i % 3 == 1), (float)(i % 3 == 2), 0);
	// Four full batches take 4 * 2046 = 8184 vertices while they are being queued, leaving 816 for
	// ImmediateEnd. That makes the five draw calls counted below, with 9000 / 3 = 3000 triangles.
	EXPECT_EQ(9000u - 4u * 2046u, device->GetImmediateVertices().size());
	device->ImmediateEnd();
	const GfxDeviceStats& stats = device->GetFrameStats();
	EXPECT_EQ(5u, stats.counters.drawCalls);
	EXPECT_EQ(9000u, stats.counters.vertices);
	EXPECT_EQ(3000u, stats.counters.triangles);

	// Each quad uses four vertices and six indices, in the order 1, 2, 0, 2, 3, 0 plus four times
	// the quad number. Quad 2047 starts at vertex 8188, so its first index is 8189 and its last
	// 8188, which still fits in 16 bits.
	const uint16_t* quad = device->GetImmediateQuadIndices();
	const uint16_t expected[] = { 1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4 };
	EXPECT_TRUE(std::equal(expected, expected + 12, quad));
	EXPECT_EQ(2047 * 4 + 1, quad[2047 * 6]);
	EXPECT_EQ(2047 * 4, quad[2047 * 6 + 5]);
}

// Render-surface destroys and level loads invalidate the state; the quad index buffer outlives
// every invalidation, so quads drawn between them add no GL buffer and still draw.
TEST_F(GfxDeviceGLES20Test, QuadIndexBufferOutlivesStateInvalidations)
{
	// Counts buffers by asking GL about each name from 1 to 4095, so it also notices buffers the
	// device no longer keeps track of.
	auto liveBuffers = [] {
		int live = 0;
		for (GLuint name = 1; name < 4096; ++name)
			live += glIsBuffer(name) == GL_TRUE;
		return live;
	};
	const float red[] = { 1, 0, 0, 1 }, green[] = { 0, 1, 0, 1 };
	UseProgram(kColorProgram, colored);
	// The first quad is drawn before counting, so a quad index buffer created on first use is
	// already part of the baseline.
	DrawFullQuad(red);
	const int before = liveBuffers();
	for (int i = 0; i < 200; ++i)
	{
		// The program is selected again after each invalidation because the next draw needs it.
		// With 200 rounds, even one leaked buffer per round would show. The last round is i = 199,
		// which is odd and therefore green.
		device->InvalidateState();
		UseProgram(kColorProgram, colored);
		DrawFullQuad(i % 2 ? green : red);
	}
	EXPECT_EQ(before, liveBuffers());
	ExpectPixel(Read(4, 2), 0, 255, 0, 255, "the last quad");
}

TEST_F(GfxDeviceGLES20Test, ImmediateTexCoordOutOfRangeIsRefused)
{
	device->ImmediateBegin(kPrimitiveTriangles);
	device->ImmediateTexCoord(2, 0.25f, 0.5f, 0.75f);
	// Units run from 0 to 7, so 8 is one past the end. It must log one error and change no unit's
	// coordinates.
	device->ImmediateTexCoord(8, 9, 9, 9);
	device->ImmediateVertex(0, 0, 0);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Invalid unit for texcoord"));
	// The vertex is inspected while still queued. No program is bound in this test, and the batch
	// is never drawn.
	const ImmediateVertexGLES20& v = device->GetImmediateVertices()[0];
	EXPECT_EQ(0.5f, v.texCoords[2][1]);
	for (int unit = 0; unit < 8; ++unit)
		EXPECT_EQ(unit == 2 ? 0.25f : 0.0f, v.texCoords[unit][0]) << unit;
	device->ImmediateBegin(kPrimitiveTriangles);
}

TEST_F(GfxDeviceGLES20Test, LightsAreStoredInViewSpace)
{
	const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
	Matrix4x4f view;
	// The view moves points by -10 in z, so the spot at (1, 2, 3) is stored as (1, 2, -7). The
	// spot direction has w = 0, so only its sign changes.
	view.SetTranslate(Vector3f(0, 0, -10));
	device->SetViewMatrix(view.GetPtr());
	GfxVertexLight spot = { { 1, 2, 3, 1 }, { 0, 0, 1, 0 }, { 0.5f, 0.25f, 1, 1 }, 10, 0.25f, 90, kLightSpot };
	device->SetLight(1, spot);
	EXPECT_EQ(Vector4f(1, 2, -7, 1), values.GetVectorParam(kShaderVecLight0Position + 1));
	EXPECT_EQ(Vector4f(0, 0, -1, 0), values.GetVectorParam(kShaderVecLight0SpotDirection + 1));
	EXPECT_EQ(Vector4f(0.5f, 0.25f, 1, 1), values.GetVectorParam(kShaderVecLight0Diffuse + 1));
	const Vector4f atten = values.GetVectorParam(kShaderVecLight0Atten + 1);
	// For a 90 degree spot, x is the cosine of half the angle, cos 45 = 0.707. The inner cone is
	// at a quarter of the angle, cos 22.5 = 0.924, so y is 1 / (0.924 - 0.707), about 4.61. The
	// fourth check shows the quadratic factor passed through in z.
	EXPECT_NEAR(std::cos(M_PI / 4), atten.x, 1e-5);
	EXPECT_NEAR(1.0 / (std::cos(M_PI / 8) - std::cos(M_PI / 4)), atten.y, 1e-4);
	EXPECT_EQ(0.25f, atten.z);

	// For a directional light the stored position is the negated direction with w = 0, so the
	// translation has no effect. Its own spot direction is replaced by a fixed one, and the
	// attenuation is (-1, 1, 0, 0).
	GfxVertexLight directional = { { 0, 1, 0, 0 }, { 1, 0, 0, 0 }, { 1, 1, 1, 1 }, 0, 0, -1, kLightDirectional };
	device->SetLight(0, directional);
	EXPECT_EQ(Vector4f(0, -1, 0, 0), values.GetVectorParam(kShaderVecLight0Position));
	EXPECT_EQ(Vector4f(0, 0, 1, 0), values.GetVectorParam(kShaderVecLight0SpotDirection));
	EXPECT_EQ(Vector4f(-1, 1, 0, 0), values.GetVectorParam(kShaderVecLight0Atten));

	// Slots run from 0 to 3. Setting light 4 must be ignored, and slot 3 is compared to catch an
	// index clamped to the last slot.
	const Vector4f before = values.GetVectorParam(kShaderVecLight0Position + 3);
	device->SetLight(4, spot);
	EXPECT_EQ(before, values.GetVectorParam(kShaderVecLight0Position + 3));

	// A count above the number of slots is limited to 4. Disabling from 1 resets slot 1 to a black
	// diffuse and position (0, 0, 1, 0), while slot 0 keeps its light.
	device->DisableLights(6);
	EXPECT_EQ(4, device->GetLightCount());
	device->DisableLights(1);
	EXPECT_EQ(1, device->GetLightCount());
	EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(kShaderVecLight0Diffuse + 1));
	EXPECT_EQ(Vector4f(0, 0, 1, 0), values.GetVectorParam(kShaderVecLight0Position + 1));
	EXPECT_EQ(Vector4f(1, 1, 1, 1), values.GetVectorParam(kShaderVecLight0Diffuse));
}

TEST_F(GfxDeviceGLES20Test, FogAndAlphaValuesReachTheBuiltinsBeforeEachDraw)
{
	const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
	GfxFogParams fog = { kFogLinear, { 0.5f, 0.5f, 0.5f, 1 }, 5, 5, 0.5f };
	device->EnableFog(fog);
	// Called directly, without a draw, to push the pending fog values into the built-in
	// parameters. The fog's two values of 5 are equal, and z and w are expected to be 0, so
	// neither may become infinite.
	device->BeforeDrawCall(false);
	EXPECT_NEAR(0.5f * 1.2011224f, values.GetVectorParam(kShaderVecFFFogParams).x, 1e-6);
	EXPECT_EQ(0.0f, values.GetVectorParam(kShaderVecFFFogParams).z);
	EXPECT_EQ(0.0f, values.GetVectorParam(kShaderVecFFFogParams).w);
	EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 1), values.GetVectorParam(kShaderVecFFFogColor));

	// The PowerVR and Adreno rule drops an alpha test against almost zero.
	const bool saved = gGraphicsCaps.gles2.isPowerVRorAdreno;
	gGraphicsCaps.gles2.isPowerVRorAdreno = true;
	GfxBlendState blend;
	blend.InitDefault();
	blend.alphaTest = kFuncGreater;
	const DeviceBlendState* state = device->CreateBlendState(blend);
	// The same state object is set twice with different references. The decision to drop the test
	// depends on the reference, so a change of that value alone has to be taken up.
	device->SetBlendState(state, 0.005f);
	EXPECT_EQ(kFuncDisabled, device->GetAlphaFunc());
	device->SetBlendState(state, 0.5f);
	EXPECT_EQ(kFuncGreater, device->GetAlphaFunc());
	gGraphicsCaps.gles2.isPowerVRorAdreno = saved;
	// Pushes the alpha reference now in force, 0.5, which appears in all four components.
	device->BeforeDrawCall(false);
	EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), values.GetVectorParam(kShaderVecFFAlphaTestRef));
}

TEST_F(GfxDeviceGLES20Test, TextureCombinersNeedAnAttributePerStage)
{
	// Four attributes are held back from the texture stages. With 16 attributes, for example, 12
	// stages fit and 13 are refused with a null handle.
	const int fitting = gGraphicsCaps.maxAttributes - 4;
	TextureCombinersHandle combiners = device->CreateTextureCombiners(fitting, nullptr, nullptr, false, false);
	ASSERT_NE(nullptr, combiners);
	EXPECT_EQ(fitting, reinterpret_cast<TextureCombinersGLES20*>(combiners)->count);
	device->DeleteTextureCombiners(combiners);
	EXPECT_EQ(nullptr, combiners);
	EXPECT_EQ(nullptr, device->CreateTextureCombiners(fitting + 1, nullptr, nullptr, false, false));
}

TEST_F(GfxDeviceGLES20Test, TextureUnitsTrackBindingsTexGenAndDeletion)
{
	// The active count is the highest unit in use plus one, so binding unit 2 gives 3. The GL
	// query works on the active unit and returns 11, so the texture ID is also the GL texture
	// name.
	device->SetTexture(2, 11, kTexDim2D);
	EXPECT_EQ(3, device->GetActiveUnitCount());
	EXPECT_EQ(kTexGenDisabled, device->GetTextureUnit(2).texGen);
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(11, bound);

	const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	device->SetTextureTransform(2, kTexDim2D, kTexGenObject, true, identity);
	EXPECT_TRUE(device->IsPositionRequiredForTexGen(2));
	EXPECT_TRUE(device->IsPositionRequiredForTexGenAny());
	EXPECT_FALSE(device->IsNormalRequiredForTexGenAny());
	// Unit 1 needs normals while unit 2 needs positions, so the per-unit answers and the combined
	// ones can be told apart.
	device->SetTextureTransform(1, kTexDim2D, kTexGenCubeNormal, true, identity);
	EXPECT_TRUE(device->IsNormalRequiredForTexGen(1));
	EXPECT_FALSE(device->IsPositionRequiredForTexGen(5)) << "a unit beyond the active count";

	// Deleting a texture must also clear the unit that still refers to it, or a later draw could
	// use a name that GL may hand out again.
	device->DeleteTexture(11);
	EXPECT_EQ(-1, device->GetTextureUnit(2).textureID);
	EXPECT_EQ(-1, device->GetTextureUnit(2).texGen);
}
}

namespace
{
// A quad over the left half of the target: positions and colours as two
// separate streams, interleaved by the upload.
struct QuadMesh
{
	float positions[4][3] = { { -1, -1, 0 }, { 0, -1, 0 }, { 0, 1, 0 }, { -1, 1, 0 } };
	uint8_t colors[4][4] = { { 0, 255, 0, 255 }, { 0, 255, 0, 255 }, { 0, 255, 0, 255 }, { 0, 255, 0, 255 } };
	uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };

	// The result points into this object's arrays and copies nothing, so the mesh must stay alive
	// until UpdateVertexData has read it. Positions of 12 bytes and colours of 4 give the
	// interleaved stride of 16.
	VertexBufferData Vertices()
	{
		VertexBufferData data;
		InitVertexStreams(data);
		data.channelData[kShaderChannelVertex] = positions;
		data.channelData[kShaderChannelColor] = colors;
		data.channelStrides[kShaderChannelVertex] = 12;
		data.channelStrides[kShaderChannelColor] = 4;
		data.vertexCount = 4;
		return data;
	}
};

// Follows one static mesh through upload, drawing by its own and by caller indices, missing
// channels, a different binding, and loss of its buffers.
TEST_F(GfxDeviceGLES20Test, MeshBuffersDrawThroughTheirChannelAssignment)
{
	UseProgram(kColorProgram, colored);
	QuadMesh mesh;
	VBO* vbo = device->CreateVBO();
	ASSERT_NE(nullptr, vbo);
	GLES2VBO& es2 = static_cast<GLES2VBO&>(*vbo);
	EXPECT_EQ(1, device->GetVBOCount());
	vbo->UpdateVertexData(mesh.Vertices());
	IndexBufferData indices;
	indices.indices = mesh.indices;
	indices.count = 6;
	vbo->UpdateIndexData(indices);
	EXPECT_EQ(16, vbo->GetStride());
	// The parts are a fixed 32 bytes, four vertices of 16 bytes and six 16-bit indices, 108 bytes
	// in total.
	EXPECT_EQ(32 + 4 * 16 + 12, vbo->GetRuntimeMemorySize());
	ExpectVertexCopyBlock(es2.GetVertexCopy());

	ClearTo(0, 0, 0, 0);
	device->ResetFrameStats();
	vbo->DrawVBO(channels[0], 0, 6, kTopologyTriangles, 2, 0, 4, 0, 0, 0);
	ExpectPixel(Read(1, 2), 0, 255, 0, 255, "mesh");
	ExpectPixel(Read(6, 2), 0, 0, 0, 0, "outside the mesh");
	EXPECT_EQ(1u, device->GetFrameStats().counters.drawCalls);
	EXPECT_EQ(2u, device->GetFrameStats().counters.triangles);
	// The setup went into a vertex-array object; the default arrays stay as they were.
	ASSERT_TRUE(gGraphicsCaps.gles2.hasVertexArrayObject);
	EXPECT_EQ(1u, es2.GetVertexArrayCount(0));
	EXPECT_EQ(0u, GetEnabledVertexInputsES2());
	ClearTo(0, 0, 0, 0);
	vbo->DrawVBO(channels[0], 0, 6, kTopologyTriangles, 2, 0, 4, 0, 0, 0);
	ExpectPixel(Read(1, 2), 0, 255, 0, 255, "mesh through its recorded object");
	// The second identical draw must reuse the recorded object, so the count stays at 1.
	EXPECT_EQ(1u, es2.GetVertexArrayCount(0));

	// Caller indices: only the first triangle (lower right of the quad).
	ClearTo(0, 0, 0, 0);
	const uint16_t first[] = { 0, 1, 2 };
	// The triangle has its corners at (-1, -1), (0, -1) and (0, 1). Pixel (3, 0) lies inside it
	// and (0, 3) lies on the other side of the diagonal.
	vbo->DrawCustomIndexed(channels[0], first, 3, kTopologyTriangles, 1, 0, 3, 3, 0, 0);
	ExpectPixel(Read(3, 0), 0, 255, 0, 255, "inside the triangle");
	ExpectPixel(Read(0, 3), 0, 0, 0, 0, "outside the triangle");

	EXPECT_EQ(1u, es2.GetVertexArrayCount(2));

	// A missing colour channel leaves its array off (the colour input reads
	// the default (0, 0, 0, 1)), in an object of its own.
	ClearTo(0, 0, 0, 0);
	vbo->DrawVBO(channels[0], 0, 6, kTopologyTriangles, 2, 0, 4, 1u << kShaderChannelColor, 0, 0);
	ExpectPixel(Read(1, 2), 0, 0, 0, 255, "mesh without colours");
	EXPECT_EQ(2u, es2.GetVertexArrayCount(0));
	// A binding other than the plain one is set up without an object.
	ChannelAssigns swapped;
	swapped.Bind(kShaderChannelVertex, 1);
	swapped.Bind(kShaderChannelColor, 6);
	// Only the bookkeeping is checked, not pixels. The arrays are enabled directly at inputs 1 and
	// 6, so the mask is 2 + 64 = 66 and no further object is recorded.
	vbo->DrawVBO(swapped, 0, 6, kTopologyTriangles, 2, 0, 4, 0, 0, 0);
	EXPECT_EQ(2u, es2.GetVertexArrayCount(0));
	EXPECT_EQ((1u << 1) | (1u << 6), GetEnabledVertexInputsES2());

	// After a context loss the buffers are built again from the kept copies.
	vbo->Cleanup();
	EXPECT_TRUE(vbo->IsVertexBufferLost());
	device->ReloadResources();
	EXPECT_FALSE(vbo->IsVertexBufferLost());
	// The program and viewport are set again after the reload, before the rebuilt buffers are
	// drawn.
	UseProgram(kColorProgram, colored);
	device->SetViewport(0, 0, 8, 4);
	ClearTo(0, 0, 0, 0);
	vbo->DrawVBO(channels[0], 0, 6, kTopologyTriangles, 2, 0, 4, 0, 0, 0);
	ExpectPixel(Read(1, 2), 0, 255, 0, 255, "mesh after re-creation");
	device->DeleteVBO(vbo);
	EXPECT_EQ(0, device->GetVBOCount());
}

TEST_F(GfxDeviceGLES20Test, DynamicMeshesCycleThreeBuffersAndStaticOnesRefuseToMap)
{
	UseProgram(kColorProgram, colored);
	QuadMesh mesh;
	// Owned by this pointer and not handed to DeleteVBO, which is why the test takes the mesh off
	// the device's list itself at the end.
	std::unique_ptr<VBO> vbo(device->CreateVBO());
	GLES2VBO& es2 = static_cast<GLES2VBO&>(*vbo);
	vbo->UpdateVertexData(mesh.Vertices());
	VertexBufferData mapped;
	EXPECT_FALSE(vbo->MapVertexStream(mapped)) << "a static mesh has one buffer";

	// The mode is changed first and the vertices are uploaded again afterwards, so the data goes
	// into buffers laid out for mapping.
	vbo->SetVertexStreamMode(kStreamModeDynamic);
	vbo->UpdateVertexData(mesh.Vertices());
	IndexBufferData indices;
	indices.indices = mesh.indices;
	indices.count = 6;
	vbo->UpdateIndexData(indices);
	std::vector<unsigned> written;
	ASSERT_TRUE(gGraphicsCaps.gles2.hasMapBuffer);
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_TRUE(vbo->MapVertexStream(mapped));
		EXPECT_TRUE(vbo->IsMapped());
		EXPECT_FALSE(es2.UsesVertexArrays()) << "mapped buffers draw without vertex-array objects";
		EXPECT_FALSE(es2.HasVertexCopy()) << "the mapped GL buffer is written, the copy is gone";
		// Turn the quad red in this buffer.
		uint8_t* colors = (uint8_t*)mapped.channelData[kShaderChannelColor];
		// Writes only the red byte of each vertex, stepping by the mapped stride. Green stays from
		// the upload, so the quad ends up yellow, 255, 255, 0, which also shows that mapping kept
		// the old contents.
		for (int v = 0; v < 4; ++v)
			colors[v * mapped.channelStrides[kShaderChannelColor]] = 255;
		vbo->UnmapVertexStream();
		written.push_back(es2.GetCurrentVertexBuffer());
	}
	// A set drops duplicates, so a size of 3 means that each map wrote a different GL buffer.
	EXPECT_EQ(3u, std::set<unsigned>(written.begin(), written.end()).size());
	EXPECT_EQ(0, es2.GetCurrentBufferIndex()) << "the fourth map comes back to the first buffer";
	ClearTo(0, 0, 0, 0);
	vbo->DrawVBO(channels[0], 0, 6, kTopologyTriangles, 2, 0, 4, 0, 0, 0);
	ExpectPixel(Read(1, 2), 255, 255, 0, 255, "the written colour");
	// Must come before the pointer destroys the mesh at the end of the test.
	vbo->RemoveFromList();
}

TEST_F(GfxDeviceGLES20Test, DynamicChunksDrawQuadsAndIndexedTriangles)
{
	UseProgram(kColorProgram, colored);
	DynamicVBO& dynamic = device->GetDynamicVBO();
	// Position then colour, 16 bytes without gaps. This has to match the layout of a chunk with
	// these two channels, because the vertices are copied in as raw memory.
	struct Vertex { float position[3]; uint8_t color[4]; };
	const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
	void* vertices = nullptr;
	void* indices = nullptr;
	// The order is fixed: get a chunk, fill the returned memory, release it with the counts
	// actually used, then draw. Quads ask for no indices of their own.
	ASSERT_TRUE(dynamic.GetChunk(mask, 4, 0, kDrawQuads, &vertices, &indices));
	const Vertex quad[4] = { { { 0, -1, 0 }, { 255, 0, 255, 255 } }, { { 1, -1, 0 }, { 255, 0, 255, 255 } },
		{ { 1, 1, 0 }, { 255, 0, 255, 255 } }, { { 0, 1, 0 }, { 255, 0, 255, 255 } } };
	std::memcpy(vertices, quad, sizeof(quad));
	dynamic.ReleaseChunk(4, 0);
	ClearTo(0, 0, 0, 0);
	dynamic.DrawChunk(channels[0], 2);
	ExpectPixel(Read(6, 2), 255, 0, 255, 255, "right-half quad");
	ExpectPixel(Read(1, 2), 0, 0, 0, 0, "left half untouched");

	ASSERT_TRUE(dynamic.GetChunk(mask, 4, 3, kDrawIndexedTriangles, &vertices, &indices));
	std::memcpy(vertices, quad, sizeof(quad));
	// Corners 0, 1 and 2 form the lower right half of the quad, so pixel (7, 0) is covered and (4,
	// 3) is not.
	const uint16_t triangle[] = { 0, 1, 2 };
	std::memcpy(indices, triangle, sizeof(triangle));
	dynamic.ReleaseChunk(4, 3);
	ClearTo(0, 0, 0, 0);
	dynamic.DrawChunk(channels[0], 1);
	ExpectPixel(Read(7, 0), 255, 0, 255, 255, "inside the triangle");
	ExpectPixel(Read(4, 3), 0, 0, 0, 0, "outside the triangle");

	// A chunk without indices in an indexed mode draws nothing.
	ASSERT_TRUE(dynamic.GetChunk(mask, 4, 3, kDrawIndexedTriangles, &vertices, &indices));
	// Three indices were requested but none are reported as used, so the release count decides
	// what is drawn and not the request.
	dynamic.ReleaseChunk(4, 0);
	device->ResetFrameStats();
	dynamic.DrawChunk(channels[0], 1);
	EXPECT_EQ(0u, device->GetFrameStats().counters.drawCalls);
}
}
