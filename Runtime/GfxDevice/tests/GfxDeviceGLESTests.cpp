// The ES 1.x device on the real ES-CM 1.1 context: state mapping read back
// from GL, fixed-function lights, material, fog and combiners drawn into an
// 8x4 target, buffers, uploads and render surfaces.
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "External/tintscape/Library/TexStage.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Utilities/LogAssert.h"
#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

using namespace Tintscape;

namespace
{
// Filled by the listener that SetUp installs, with error messages only. It sits at file scope
// because that listener captures nothing. SetUp empties it last, so a test counts its errors from
// zero, and a test that provokes several in turn clears it in between.
std::vector<std::string> s_Errors;

// Only the TexEnv changes here. A device that has already applied combiners from the sheet sees
// the new ID when it next applies them, which the caching test relies on.
void BindTexture(TexEnv& env, int textureID)
{
	env.textureID = textureID;
	env.SetTextureInfo(textureID, 1, 1);
}

const float kWhite[] = { 1, 1, 1, 1 };
const float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

// Gives each test its own GL context, device and library state. The device is also installed as
// the global one, so tests can't share GL objects and must not keep IDs or handles past their end.
class GfxDeviceGLESTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The context comes first because the device is created on it. If this assertion fails,
		// SetUp returns at once and the test body is skipped, but TearDown still runs.
		ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES1));
		AddLogListener([](LogType type, const char* format, va_list args) {
			// Longer messages are cut at 1023 characters. The tests compare with find(...) == 0,
			// so only the start of a message has to match and text after it is ignored.
			char buffer[1024];
			vsnprintf(buffer, sizeof(buffer), format, args);
			if (type == LogType_Error)
				s_Errors.push_back(buffer);
		});
		SetConsolePrintCallback([](int, const char*, va_list) {});
		device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES()));
		SetGfxDevice(device.get());
		// Runs after SetGfxDevice, so the library starts with a current device. TearDown keeps the
		// mirrored order.
		InitializeLibrary();
		device->SetViewport(0, 0, 8, 4);
		// Drops whatever device creation and library start-up logged; otherwise the tests that
		// expect exactly one error could count those too.
		s_Errors.clear();
	}
	void TearDown() override
	{
		// Undoes SetUp backwards: the library goes while a device is still installed, the device
		// while its context still exists, and the context last. The listener outlives the device,
		// so errors from its destruction are still collected, and the next SetUp clears them.
		CleanupLibrary();
		SetGfxDevice(nullptr);
		device.reset();
		ClearLogListeners();
		SetConsolePrintCallback(nullptr);
		gl.Destroy();
	}
	void SetDepthState(CompareFunction func, bool write) { SetDepthStateOf(*device, func, write); }
	// Both faces drawn, no depth offset.
	void SetPlainRasterState()
	{
		GfxRasterState raster;
		raster.InitDefault();
		raster.cullMode = kCullOff;
		device->SetRasterState(device->CreateRasterState(raster));
	}
	// Corners run counterclockwise from the lower left when x0 < x1 and y0 < y1, with texture
	// coordinates from 0 to 1 across the quad. With identity matrices the positions are clip
	// coordinates: x from -1 to 0 covers pixel columns 0 to 3 of the 8 wide target. Colour and
	// normal are set once and hold for all four vertices.
	void DrawQuad(float x0, float y0, float x1, float y1, float z, const float color[4])
	{
		device->ImmediateBegin(kPrimitiveQuads);
		device->ImmediateColor(color[0], color[1], color[2], color[3]);
		device->ImmediateNormal(0, 0, 1);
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
	// Returns the bytes as ints, so comparisons work on numbers and failures print them as
	// numbers, not characters. Most tests read (4, 2), next to the centre of the 8x4 target.
	std::vector<int> Read(int x, int y)
	{
		uint8_t pixel[4];
		device->ReadScreenPixels(x, y, 1, 1, pixel);
		return { pixel[0], pixel[1], pixel[2], pixel[3] };
	}
	// Resets depth to 1, the far plane, along with the colour, so a quad drawn afterwards isn't
	// hidden by depth left from an earlier draw.
	void ClearTo(float r, float g, float b, float a)
	{
		const float color[] = { r, g, b, a };
		device->Clear(kGfxClearAll, color, 1.0f, 0);
	}
	// A 2x2 RGBA texture of one colour under a fresh ID.
	int MakeTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
	{
		const int id = device->CreateTextureID();
		const uint8_t pixels[16] = { r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a };
		device->UploadTexture2D(id, kTexDim2D, pixels, 16, 2, 2, kTexFormatRGBA32, 1, true, 0, 0);
		// GL's default minification filter expects a full mip chain, and a texture without one
		// counts as incomplete and is not sampled. Nearest filtering also keeps the texel colours
		// exact.
		device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
		return id;
	}
	// Uses the same factors for colour and alpha. The alpha test reference is not part of this
	// state; callers pass it to SetBlendState.
	const DeviceBlendState* Blend(int src, int dst, int alphaTest = kFuncDisabled)
	{
		GfxBlendState state = {};
		state.InitDefault();
		state.srcBlend = state.srcBlendAlpha = src;
		state.dstBlend = state.dstBlendAlpha = dst;
		state.alphaTest = alphaTest;
		return device->CreateBlendState(state);
	}

	// Declared before the device, because members are destroyed in reverse order: the device goes
	// before the context even if TearDown didn't reset it.
	GLContextFixture gl;
	std::unique_ptr<GfxDeviceGLES> device;
};

// The tolerance of 3 absorbs rounding: 0.5 * 255 is 127.5 and may be read back as 127 or 128.
// EXPECT rather than ASSERT lets all four components be reported.
void ExpectPixel(const std::vector<int>& pixel, int r, int g, int b, int a, const std::string& what)
{
	const int expected[] = { r, g, b, a };
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(expected[i], pixel[i], 3) << what << " component " << i;
}

// If GL refuses the name, it writes nothing and the result is 0.
GLint GetInt(GLenum name)
{
	GLint value = 0;
	glGetIntegerv(name, &value);
	return value;
}

TEST_F(GfxDeviceGLESTest, BlendFactorsMapToGLOrAreRefused)
{
	struct Case
	{
		int src, dst;
		bool blending;
		const char* error;
		GLint glSrc, glDst;
	};
	// One/Zero is src * 1 + dst * 0, a plain overwrite, so blending is expected off without an
	// error. ES 1.x takes the source colour only as a destination factor, and the destination
	// colour and alpha saturate only as source factors. Rows that break this expect one error and
	// blending off; in the last row only the destination is at fault.
	const Case cases[] = {
		{ kBlendOne, kBlendZero, false, nullptr, 0, 0 },
		{ kBlendSrcAlpha, kBlendOneMinusSrcAlpha, true, nullptr, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
		{ kBlendDstColor, kBlendZero, true, nullptr, GL_DST_COLOR, GL_ZERO },
		{ kBlendOne, kBlendOne, true, nullptr, GL_ONE, GL_ONE },
		{ kBlendSrcColor, kBlendOne, false, "Blend mode not supported by OpenGLES! Check source factor", 0, 0 },
		{ kBlendOne, kBlendDstColor, false, "Blend mode not supported by OpenGLES! Check destination factor", 0, 0 },
		{ kBlendSrcAlphaSaturate, kBlendSrcAlphaSaturate, false, "Blend mode not supported by OpenGLES! Check destination factor", 0, 0 },
	};
	for (const Case& c : cases)
	{
		// Cleared for each row, since each refused pair adds a message of its own.
		s_Errors.clear();
		device->SetBlendState(Blend(c.src, c.dst), 0);
		EXPECT_EQ(c.blending, glIsEnabled(GL_BLEND) == GL_TRUE) << c.src << "," << c.dst;
		if (c.error)
		{
			// An ASSERT, because the next line reads element 0 and must not run on an empty list.
			ASSERT_EQ(1u, s_Errors.size()) << c.src << "," << c.dst;
			EXPECT_EQ(0u, s_Errors[0].find(c.error));
		}
		else
			EXPECT_TRUE(s_Errors.empty());
		// Rows without blending carry 0 for the GL factors as filler, which is not compared.
		if (c.blending)
		{
			EXPECT_EQ(c.glSrc, GetInt(GL_BLEND_SRC));
			EXPECT_EQ(c.glDst, GetInt(GL_BLEND_DST));
		}
	}
}

TEST_F(GfxDeviceGLESTest, AlphaTestAndThePowerVRThreshold)
{
	// The caps are global and outlive this fixture, so the flag is put back after the loop. The
	// checks in the loop are EXPECTs, which carry on after a failure, so the restore is always
	// reached.
	const bool wasPowerVR = gGraphicsCaps.gles1.isPowerVR;
	struct Case
	{
		bool powerVR;
		int func;
		float ref;
		bool testing;
	};
	// With the PowerVR flag, "greater 0.01" is treated as no test while "greater 0.02" is kept, so
	// the cut lies between them. "Less 0" stays on, which shows that a small reference alone does
	// not switch the test off. Without the flag 0.01 is tested as asked.
	const Case cases[] = {
		{ false, kFuncGreater, 0.01f, true },
		{ true, kFuncGreater, 0.01f, false },
		{ true, kFuncGreater, 0.02f, true },
		{ true, kFuncLess, 0.0f, true },
		{ false, kFuncDisabled, 0.5f, false },
	};
	for (const Case& c : cases)
	{
		gGraphicsCaps.gles1.isPowerVR = c.powerVR;
		// The flag changes behind the device's back, so its remembered state is dropped first; a
		// state that looked unchanged could otherwise be skipped.
		device->InvalidateState();
		device->SetBlendState(Blend(kBlendOne, kBlendZero, c.func), c.ref);
		EXPECT_EQ(c.testing, glIsEnabled(GL_ALPHA_TEST) == GL_TRUE) << c.powerVR << " " << c.func << " " << c.ref;
		if (c.testing)
		{
			GLfloat ref = -1;
			glGetFloatv(GL_ALPHA_TEST_REF, &ref);
			EXPECT_NEAR(c.ref, ref, 1e-3);
		}
	}
	gGraphicsCaps.gles1.isPowerVR = wasPowerVR;

	// Drawn: a quad of alpha 0.25 is dropped by "greater 0.5", kept by "greater 0.2".
	ClearTo(0, 0, 0, 1);
	// Blending is off, so a kept quad writes its colour unscaled: white stays 255 and alpha
	// becomes 0.25 * 255 = 63.75, read as 64.
	const float quarter[] = { 1, 1, 1, 0.25f };
	device->SetBlendState(Blend(kBlendOne, kBlendZero, kFuncGreater), 0.5f);
	DrawFullQuad(quarter);
	ExpectPixel(Read(4, 2), 0, 0, 0, 255, "dropped");
	device->SetBlendState(Blend(kBlendOne, kBlendZero, kFuncGreater), 0.2f);
	DrawFullQuad(quarter);
	ExpectPixel(Read(4, 2), 255, 255, 255, 64, "kept");
}

TEST_F(GfxDeviceGLESTest, MaterialShininessAndLightParametersReachGL)
{
	const float ambient[] = { 0.1f, 0.2f, 0.3f, 0.5f }, diffuse[] = { 0.4f, 0.5f, 0.6f, 0.7f };
	const float specular[] = { 1, 1, 1, 0.5f }, emission[] = { 0, 0, 0, 0.5f };
	// Shininess is clamped to 0..1 and scaled to GL's range of 0..128: 0.5 gives 64, 2 gives 128
	// and -1 gives 0.
	for (float shininess : { 0.5f, 2.0f, -1.0f })
	{
		device->SetMaterial(ambient, diffuse, specular, emission, shininess);
		GLfloat sent = -1;
		glGetMaterialfv(GL_FRONT, GL_SHININESS, &sent);
		EXPECT_FLOAT_EQ(std::clamp(shininess, 0.0f, 1.0f) * 128.0f, sent);
	}
	GLfloat value[4];
	// The ambient colour went in with alpha 0.5 and must come back with 1, while the diffuse alpha
	// passes through unchanged.
	glGetMaterialfv(GL_FRONT, GL_AMBIENT, value);
	EXPECT_FLOAT_EQ(1.0f, value[3]) << "ambient alpha is 1";
	glGetMaterialfv(GL_FRONT, GL_DIFFUSE, value);
	EXPECT_FLOAT_EQ(0.7f, value[3]) << "diffuse keeps its alpha";

	GfxVertexLight spot = {};
	// A fourth component of 1 makes the light positional; 0 would make it directional.
	spot.position[3] = 1;
	spot.spotDirection[2] = -1;
	spot.color[0] = spot.color[1] = spot.color[2] = spot.color[3] = 1;
	spot.quadAtten = 0.25f;
	spot.spotAngle = 60;
	device->SetLight(2, spot);
	GLfloat cutoff = 0, exponent = 0, quadratic = 0;
	glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, &cutoff);
	glGetLightfv(GL_LIGHT2, GL_SPOT_EXPONENT, &exponent);
	glGetLightfv(GL_LIGHT2, GL_QUADRATIC_ATTENUATION, &quadratic);
	// The light holds the full cone angle and GL wants half of it, so 60 becomes 30.
	EXPECT_FLOAT_EQ(30.0f, cutoff);
	EXPECT_FLOAT_EQ(12.0f, exponent);
	EXPECT_FLOAT_EQ(0.25f, quadratic);
	EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
	// A negative angle means no cone, which GL expresses as the special cutoff 180.
	spot.spotAngle = -1;
	device->SetLight(2, spot);
	glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, &cutoff);
	EXPECT_FLOAT_EQ(180.0f, cutoff);

	// Light 2 lies beyond the 1 passed here, so it is switched off and its colours are zeroed as
	// well.
	device->DisableLights(1);
	EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
	glGetLightfv(GL_LIGHT2, GL_DIFFUSE, value);
	EXPECT_FLOAT_EQ(0.0f, value[0]) << "a disabled light turns black";

	// Mode 1 is reported as unsupported, yet colour material still ends up enabled; mode 0
	// switches it off.
	device->SetFFLighting(true, false, 1);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
	EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
	device->SetFFLighting(true, false, 0);
	EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

TEST_F(GfxDeviceGLESTest, LitMaterialAndFogAreDrawn)
{
	ClearTo(0, 0, 0, 1);
	GfxVertexLight sun = {};
	sun.position[2] = -1;   // shining along +z, towards the quad's front (normal +z)
	sun.color[0] = sun.color[3] = 1;
	sun.spotAngle = -1;
	sun.type = kLightDirectional;
	// Set before the light, because GL transforms a light's position by the model-view matrix in
	// force when the position is given.
	device->SetViewMatrix(kIdentity);
	device->SetLight(0, sun);
	const float black[] = { 0, 0, 0, 1 }, white[] = { 1, 1, 1, 1 };
	const float ambientLight[] = { 0, 0, 0, 1 };
	device->SetAmbient(ambientLight);
	// Ambient, specular and emission are black and so is the ambient light, which leaves only the
	// diffuse term: white material times red light gives 255, 0, 0.
	device->SetMaterial(black, white, black, black, 0);
	device->SetFFLighting(true, false, 0);
	// Only the left half is drawn, and the right half is kept for the fogged quad, so the two
	// reads at x = 1 and x = 6 can't affect each other.
	DrawQuad(-1, -1, 0, 1, 0, kWhite);
	ExpectPixel(Read(1, 2), 255, 0, 0, 255, "lit by the red light");
	device->SetFFLighting(false, false, 0);

	// Linear fog from 0 to 1 in eye distance: a quad at distance 0.5 gets half the fog colour.
	GfxFogParams fog = {};
	fog.mode = 1;
	fog.color[2] = fog.color[3] = 1;
	fog.start = 0;
	fog.end = 1;
	device->EnableFog(fog);
	EXPECT_EQ(GL_LINEAR, GetInt(GL_FOG_MODE));
	Matrix4x4f back;
	// Moves the quad from z = 0 to eye distance 0.5. The fog factor is (1 - 0.5) / (1 - 0) = 0.5,
	// so green and blue mix to 0, 128, 128. Fog leaves alpha alone.
	back.SetTranslate(Vector3f(0, 0, -0.5f));
	device->SetWorldMatrix(back.GetPtr());
	const float green[] = { 0, 1, 0, 1 };
	DrawQuad(0, -1, 1, 1, 0, green);
	ExpectPixel(Read(6, 2), 0, 128, 128, 255, "half fogged");
	device->DisableFog();
	EXPECT_FALSE(glIsEnabled(GL_FOG));
	// DisableFog also sets the density to 0, besides switching fog off.
	GLfloat density = -1;
	glGetFloatv(GL_FOG_DENSITY, &density);
	EXPECT_EQ(0.0f, density);
}

TEST_F(GfxDeviceGLESTest, CombinersAreDrawnAndCachedPerUnit)
{
	// The stages' texture property holds an orange texture in the sheet.
	const int kMainTex = GetPropertyNameID("_MainTex");
	PropertySheet sheet;
	auto env = std::make_unique<TexEnv>();
	env->textureDimension = kTexDim2D;
	const int orange = MakeTexture(255, 128, 0, 255);
	BindTexture(*env, orange);
	// The sheet takes ownership on the next line, so this raw pointer is the way to change the
	// texture later. It is valid only while the sheet keeps that entry.
	TexEnv* mainTex = env.get();
	sheet.SetTexEnv(kMainTex, std::move(env));

	TexStage stages[2];
	// Unit 0: texture x primary colour; unit 1: previous + constant colour.
	stages[0].textureProperty = stages[1].textureProperty = kMainTex;
	stages[0].colorCombiner = MakeCombiner(1, kCombSrcTexture, kCombOpModulate, kCombSrcPrimary);
	stages[0].alphaCombiner = MakeCombiner(1, kCombSrcTexture | kCombSrcAlpha, kCombOpModulate, kCombSrcPrimary | kCombSrcAlpha);
	stages[1].colorCombiner = MakeCombiner(1, kCombSrcPrevious, kCombOpAdd, kCombSrcConstant);
	stages[1].alphaCombiner = MakeCombiner(1, kCombSrcPrevious | kCombSrcAlpha, kCombOpReplace, kCombSrcPrevious | kCombSrcAlpha);
	stages[1].constantColor = VectorOrProperty::Literal(0, 0, 0.5f, 0);
	stages[1].hasConstantColor = true;

	// Both handles are built from the same array; the first takes stages[0] alone. The sheet is
	// passed at creation too, where the dimension of the stage's texture decides whether the
	// combiner can run.
	TextureCombinersHandle one = device->CreateTextureCombiners(1, stages, &sheet, false, false);
	TextureCombinersHandle two = device->CreateTextureCombiners(2, stages, &sheet, false, false);
	ASSERT_NE(nullptr, one);
	ClearTo(0, 0, 0, 1);
	device->SetTextureCombiners(one, &sheet);
	// Orange (255, 128, 0) times (0.5, 1, 1) gives 128, 128, 0. The second stage adds the
	// constant's 0.5 blue for 128, 128, 128, and its alpha only repeats the previous stage, so it
	// stays 255.
	const float half[] = { 0.5f, 1, 1, 1 };
	DrawFullQuad(half);
	ExpectPixel(Read(4, 2), 128, 128, 0, 255, "texture x primary");
	if (device->GetUnitCount() >= 2 && two)
	{
		device->SetTextureCombiners(two, &sheet);
		DrawFullQuad(half);
		ExpectPixel(Read(4, 2), 128, 128, 128, 255, "previous + constant");
		// Back to one stage: unit 1 is switched off.
		device->SetTextureCombiners(one, &sheet);
		EXPECT_FALSE(device->GetTextureUnit(1).enabled);
	}
	// The one-stage handle is the last one applied whether or not the two-unit part ran, and the
	// cache steps below depend on that.
	EXPECT_EQ(stages[0].colorCombiner, device->GetTextureUnit(0).colorCombiner);

	// The same handle and sheet again apply nothing while the cache flag allows it.
	BindTexture(*mainTex, MakeTexture(0, 0, 255, 255));
	// Without this the blue texture would still be bound by its upload, and the next draw would
	// show blue even if the combiners had been skipped as they should.
	device->SetTexture(0, orange, kTexDim2D);   // the upload bound the new texture
	device->SetTextureCombiners(one, &sheet);
	DrawFullQuad(kWhite);
	ExpectPixel(Read(4, 2), 255, 128, 0, 255, "cached: the old texture stays");
	// With the flag off the same handle and sheet are applied again, so the texture ID is read
	// from the sheet anew and blue appears. The flag is switched back on straight away because
	// later steps expect caching.
	SetGLES1CombinerCacheFlag(false);
	device->SetTextureCombiners(one, &sheet);
	SetGLES1CombinerCacheFlag(true);
	DrawFullQuad(kWhite);
	ExpectPixel(Read(4, 2), 0, 0, 255, 255, "applied again without the cache");

	// A dot3 colour stage leaves the unit's alpha combiner as GL had it.
	TexStage dot3 = stages[0];
	dot3.colorCombiner = MakeCombiner(1, kCombSrcTexture, kCombOpDot3, kCombSrcPrimary);
	dot3.alphaCombiner = MakeCombiner(1, kCombSrcTexture | kCombSrcAlpha, kCombOpAdd, kCombSrcPrimary | kCombSrcAlpha);
	TextureCombinersHandle dot = device->CreateTextureCombiners(1, &dot3, &sheet, false, false);
	device->SetTextureCombiners(dot, &sheet);
	// glGetTexEnviv reads the active unit, so unit 0 has to be selected first.
	glActiveTexture(GL_TEXTURE0);
	GLint alphaMode = 0;
	glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, &alphaMode);
	// GL still holds the modulate set by the earlier handle, while the device's record takes the
	// add that was requested. The record can therefore differ from GL after a dot3 stage.
	EXPECT_EQ(GL_MODULATE, alphaMode);
	EXPECT_EQ(dot3.alphaCombiner, device->GetTextureUnit(0).alphaCombiner);

	// Three-source forms other than lerp and more stages than units are refused.
	TexStage mulAdd = stages[0];
	// The third source is packed into the operator argument. The casts to int let enumerators of
	// two different enum types be combined.
	mulAdd.colorCombiner = MakeCombiner(1, kCombSrcTexture, (int)kCombOpMulAdd | (int)kCombSrcConstant, kCombSrcPrimary);
	EXPECT_EQ(nullptr, device->CreateTextureCombiners(1, &mulAdd, nullptr, false, false));
	TexStage lerp = stages[0];
	lerp.colorCombiner = MakeCombiner(1, kCombSrcTexture, (int)kCombOpLerp | (int)kCombSrcPrimary, kCombSrcPrevious);
	TextureCombinersHandle lerped = device->CreateTextureCombiners(1, &lerp, nullptr, false, false);
	EXPECT_NE(nullptr, lerped);
	// One stage more than the device has units, so the test holds whatever the unit count is.
	std::vector<TexStage> many(device->GetUnitCount() + 1);
	EXPECT_EQ(nullptr, device->CreateTextureCombiners((int)many.size(), many.data(), nullptr, false, false));
	// A stage whose texture is a cube map cannot run here.
	PropertySheet cubeSheet;
	auto cube = std::make_unique<TexEnv>();
	cube->textureDimension = kTexDimCUBE;
	// No texture with ID 77 is created here; the refusal has to come from the cube dimension in
	// the sheet.
	BindTexture(*cube, 77);
	cubeSheet.SetTexEnv(kMainTex, std::move(cube));
	EXPECT_EQ(nullptr, device->CreateTextureCombiners(1, stages, &cubeSheet, false, false));
	// Iterates over addresses because deletion nulls the caller's handle, and the check must see
	// the original variables rather than copies.
	for (TextureCombinersHandle* handle : { &one, &two, &dot, &lerped })
	{
		device->DeleteTextureCombiners(*handle);
		EXPECT_EQ(nullptr, *handle);
	}
}

TEST_F(GfxDeviceGLESTest, TexGenLoadsTextureMatrices)
{
	const int texture = MakeTexture(255, 255, 255, 255);
	device->SetTexture(0, texture, kTexDim2D);
	Matrix4x4f view;
	view.SetTranslate(Vector3f(1, 2, 3));
	device->SetViewMatrix(view.GetPtr());
	device->SetTextureTransform(0, kTexDim2D, kTexGenEyeLinear, true, nullptr);
	EXPECT_TRUE(device->IsPositionRequiredForTexGenAny());
	EXPECT_FALSE(device->IsNormalRequiredForTexGenAny());
	// The texture matrix is loaded here, just before a draw, not when the transform is set,
	// because it depends on the current view and world matrices.
	device->BeforeDrawCall(false);
	GLfloat matrix[16];
	glGetFloatv(GL_TEXTURE_MATRIX, matrix);
	// Matrices are column-major, so element 13 is the y translation, which is 2 from the view
	// matrix above.
	EXPECT_FLOAT_EQ(2.0f, matrix[13]) << "eye linear: the model-view matrix";
	EXPECT_EQ(GL_MODELVIEW, GetInt(GL_MATRIX_MODE));

	device->SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
	EXPECT_TRUE(device->IsNormalRequiredForTexGenAny());
	device->BeforeDrawCall(false);
	glMatrixMode(GL_TEXTURE);
	glGetFloatv(GL_TEXTURE_MATRIX, matrix);
	// Puts the matrix mode back to model-view, the mode the device was seen to leave behind after
	// BeforeDrawCall above.
	glMatrixMode(GL_MODELVIEW);
	// Scale and bias of 0.5 map a normal component from -1..1 to 0..1, and the zero at element 10
	// drops z. If the view's x translation of 1 leaked in, element 12 would be 0.5 * 1 + 0.5 = 1
	// instead of 0.5.
	EXPECT_FLOAT_EQ(0.5f, matrix[0]);
	EXPECT_FLOAT_EQ(0.0f, matrix[10]);
	EXPECT_FLOAT_EQ(0.5f, matrix[12]) << "sphere map: scale and bias without the translation";

	device->SetTextureTransform(0, kTexDim2D, kTexGenCubeReflect, true, nullptr);
	device->BeforeDrawCall(false);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("TexGen cube modes are not supported by OpenGLES!"));

	// Deleting a texture that is still set on a unit must also clear that unit's record; -1 means
	// no texture generation.
	device->DeleteTexture(texture);
	EXPECT_EQ(-1, device->GetTextureUnit(0).texGen) << "the unit's record is reset";
}

// The fixed-function device leaves out a depth test that passes everywhere as well: after a far
// clear a less-or-equal draw that writes no depth goes without it, and once a draw wrote depth
// nearer, the test is back and keeps a farther quad out.
TEST_F(GfxDeviceGLESTest, DepthTestThatPassesEverywhereIsLeftOutUntilDepthIsWritten)
{
	const float red[] = { 1, 0, 0, 1 }, green[] = { 0, 1, 0, 1 };
	SetPlainRasterState();
	// GL limits clears to the scissor rectangle, so this one spans the whole 8x4 target and every
	// pixel's depth becomes far.
	device->SetScissorRect(0, 0, 8, 4);
	ClearTo(0, 0, 0, 1);
	device->DisableScissor();
	SetDepthState(kFuncLEqual, false);
	DrawQuad(-1, -1, 1, 1, 0.5f, green);
	// Checked after the draw, so it shows the state that the draw really used.
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	ExpectPixel(Read(4, 2), 0, 255, 0, 255, "green without the test");
	// Writes depth 0.25, from (-0.5 + 1) / 2. The green quad below has depth 0.75, and 0.75 <=
	// 0.25 fails, so red has to stay.
	SetDepthState(kFuncAlways, true);
	DrawQuad(-1, -1, 1, 1, -0.5f, red);
	SetDepthState(kFuncLEqual, false);
	DrawQuad(-1, -1, 1, 1, 0.5f, green);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	ExpectPixel(Read(4, 2), 255, 0, 0, 255, "the farther green kept out");
}

TEST_F(GfxDeviceGLESTest, ImmediateModeDrawsInBatchesOf252)
{
	device->ResetFrameStats();
	device->ImmediateBegin(kPrimitiveTriangles);
	// Repeats the corners (0,0), (1,0), (0,1). The batch size 252 divides by 2, 3 and 4, so a full
	// batch never splits a line, triangle or quad.
	for (int i = 0; i < 252; ++i)
		device->ImmediateVertex((float)(i % 3 == 1), (float)(i % 3 == 2), 0);
	EXPECT_EQ(252u, device->GetImmediateVertexCount());
	EXPECT_EQ(0u, device->GetFrameStats().counters.drawCalls);
	device->ImmediateVertex(0, 0, 0);
	EXPECT_EQ(1u, device->GetImmediateVertexCount()) << "the 253rd vertex drew the first 252";
	EXPECT_EQ(1u, device->GetFrameStats().counters.drawCalls);
	// Ending draws what is left, here the single 253rd vertex, and that counts as a second draw
	// call.
	device->ImmediateEnd();
	EXPECT_EQ(2u, device->GetFrameStats().counters.drawCalls);

	// Quad q uses 4q+1, 4q+2, 4q and then 4q+2, 4q+3, 4q. The first index of quad 255 is therefore
	// 4 * 255 + 1 = 1021.
	const uint16_t* quad = device->GetImmediateQuadIndices();
	const uint16_t expected[] = { 1, 2, 0, 2, 3, 0, 5, 6, 4 };
	EXPECT_TRUE(std::equal(expected, expected + 9, quad));
	EXPECT_EQ(1021, quad[255 * 6]);

	device->ImmediateTexCoord(8, 0, 0, 0);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Invalid unit for texcoord"));

	// Quads and lines draw; the arrays are off afterwards.
	ClearTo(0, 0, 0, 1);
	const float blue[] = { 0, 0, 1, 1 };
	DrawFullQuad(blue);
	ExpectPixel(Read(0, 0), 0, 0, 255, 255, "quad");
	// Compares the device's own mask with GL's state, since the two are tracked separately and
	// have to agree.
	EXPECT_EQ(0u, GetEnabledClientArraysES1());
	EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(GfxDeviceGLESTest, ProgramsCubeAnd3DTexturesAreRefused)
{
	// Address 1 is no real program; it is only non-null, so the device has to refuse it without
	// reading through it.
	device->SetShaders(reinterpret_cast<SubProgram*>(1), nullptr, nullptr);
	device->UploadTextureCube(1, nullptr, 0, 0, 4, kTexFormatRGBA32, 1, true, 0);
	device->UploadTexture3D(1, nullptr, 0, 4, 4, 4, kTexFormatRGBA32, 1, true);
	ASSERT_EQ(3u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Shaders are not supported by OpenGLES!"));
	EXPECT_EQ(0u, s_Errors[1].find("Cube textures are not supported by OpenGLES!"));
	EXPECT_EQ(0u, s_Errors[2].find("3D textures are not supported by OpenGLES!"));
	EXPECT_FALSE(device->IsShaderActive());
	EXPECT_FALSE(device->IsProgrammablePipeline());
	EXPECT_EQ(kGfxRendererOpenGLES, device->GetRenderer());
}

// --- Buffers ---

struct Quad
{
	float positions[4][3] = { { -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 } };
	uint8_t colors[4][4];
	uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };

	explicit Quad(uint8_t r)
	{
		for (auto& c : colors)
			c[0] = r, c[1] = 0, c[2] = 0, c[3] = 255;
	}
	// The result points into this object, so the Quad has to stay alive until the data has been
	// handed to the buffer.
	VertexBufferData Vertices()
	{
		VertexBufferData data;
		InitVertexStreams(data);
		data.channelData[kShaderChannelVertex] = positions;
		data.channelData[kShaderChannelColor] = colors;
		data.vertexCount = 4;
		data.streams[0].channelMask = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
		// Three position floats take 12 bytes and the colour 4, which makes 16 per vertex.
		data.streams[0].stride = 16;
		return data;
	}
};

ChannelAssigns PositionAndColor()
{
	ChannelAssigns channels;
	channels.Bind(kShaderChannelVertex, 1);
	channels.Bind(kShaderChannelColor, 2);
	return channels;
}

TEST_F(GfxDeviceGLESTest, MeshBuffersDrawFromAGLBufferOrFromTheirCopy)
{
	for (int mode : { (int)kStreamModeStatic, (int)kStreamModeDynamic })
	{
		// Red differs between the modes, so each pass checks a colour of its own.
		Quad quad(mode == kStreamModeStatic ? 255 : 128);
		VBO* vbo = device->CreateVBO();
		vbo->SetVertexStreamMode(mode);
		vbo->UpdateVertexData(quad.Vertices());
		IndexBufferData indices;
		indices.indices = quad.indices;
		indices.count = 6;
		vbo->UpdateIndexData(indices);
		GLESVBO& es1 = static_cast<GLESVBO&>(*vbo);
		EXPECT_EQ(mode == kStreamModeStatic, es1.GetVertexBuffer() != 0) << "dynamic meshes have no GL buffer";
		// Four vertices of 16 bytes; the 12 bytes of indices are not counted.
		EXPECT_EQ(64, vbo->GetRuntimeMemorySize());
		ExpectVertexCopyBlock(es1.GetVertexCopy());
		EXPECT_FALSE(vbo->IsVertexBufferLost());

		ClearTo(0, 0, 0, 1);
		device->ResetFrameStats();
		ChannelAssigns channels = PositionAndColor();
		vbo->DrawVBO(channels, 0, 6, kTopologyTriangles, 2, 0, 4, 0, 0, 0);
		ExpectPixel(Read(4, 2), quad.colors[0][0], 0, 0, 255, "drawn");
		EXPECT_EQ(1u, device->GetFrameStats().counters.drawCalls);

		// Mapped: writes go into the copy; unmapping uploads it again in static mode.
		VertexBufferData mapped;
		ASSERT_TRUE(vbo->MapVertexStream(mapped));
		EXPECT_TRUE(vbo->IsMapped());
		// Channel pointers of a mapped stream are stepped by sourceStride. Only byte 1, green, is
		// changed, so red has to survive the mapping.
		uint8_t* color = (uint8_t*)mapped.channelData[kShaderChannelColor];
		for (int v = 0; v < 4; ++v)
			color[v * mapped.sourceStride + 1] = 255;
		// Taken before unmapping so that only the upload caused by the unmap is counted: one in
		// static mode, none in dynamic mode.
		const uint32_t uploads = device->GetFrameStats().counters.vertexBufferUploads;
		vbo->UnmapVertexStream();
		EXPECT_EQ(uploads + (mode == kStreamModeStatic ? 1 : 0), device->GetFrameStats().counters.vertexBufferUploads);
		vbo->DrawCustomIndexed(channels, quad.indices, 6, kTopologyTriangles, 2, 0, 4, 4, 0, 0);
		ExpectPixel(Read(4, 2), quad.colors[0][0], 255, 0, 255, "after mapping");

		// A missing colour channel leaves the colour array off.
		vbo->DrawVBO(channels, 0, 6, kTopologyTriangles, 2, 0, 4, 1u << kShaderChannelColor, 0, 0);
		// Only bit 0, the position array, is left, although the channel assignment still binds
		// colour.
		EXPECT_EQ(1u, GetEnabledClientArraysES1());

		vbo->Cleanup();
		// Only the static mesh had a GL buffer to lose. Cleanup drops the copy as well, which is
		// why mapping fails and Recreate leaves the buffer at 0.
		EXPECT_EQ(mode == kStreamModeStatic, vbo->IsVertexBufferLost());
		EXPECT_FALSE(vbo->MapVertexStream(mapped)) << "nothing left to map";
		vbo->Recreate();
		EXPECT_EQ(0u, es1.GetVertexBuffer()) << "no copy: nothing to upload";
		device->DeleteVBO(vbo);
	}
}

TEST_F(GfxDeviceGLESTest, DynamicChunksDrawFromClientMemory)
{
	DynamicVBO& dynamic = device->GetDynamicVBO();
	const uint32_t mask = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
	// Has to match the layout the mask asks for: position first, then colour, tightly packed in 16
	// bytes.
	struct Vertex
	{
		float x, y, z;
		uint8_t rgba[4];
	};
	ChannelAssigns channels = PositionAndColor();
	struct Case
	{
		int mode;
		int primitives;
		uint8_t green;
	};
	// The primitive count is 2 in each mode: four corners make two triangles, including as a quad.
	// Each mode has its own green, so drawing an earlier chunk would be noticed.
	for (const Case& c : { Case{ kDrawQuads, 2, 200 }, Case{ kDrawIndexedTriangles, 2, 100 }, Case{ kDrawTriangleStrip, 2, 50 } })
	{
		void* vertexMemory = nullptr;
		void* indexMemory = nullptr;
		ASSERT_TRUE(dynamic.GetChunk(mask, 4, 6, c.mode, &vertexMemory, &indexMemory));
		Vertex* v = (Vertex*)vertexMemory;
		// A strip needs its corners in zigzag order. The ring order used as a strip would form
		// triangles 0-1-2 and 1-2-3, which overlap and leave part of the square empty.
		const float strip[4][2] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
		const float ring[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
		for (int i = 0; i < 4; ++i)
		{
			const float* p = c.mode == kDrawTriangleStrip ? strip[i] : ring[i];
			v[i] = { p[0], p[1], 0, { 0, c.green, 0, 255 } };
		}
		uint32_t indexCount = 0;
		if (c.mode == kDrawIndexedTriangles)
		{
			const uint16_t indices[] = { 0, 1, 2, 0, 2, 3 };
			std::copy(indices, indices + 6, (uint16_t*)indexMemory);
			indexCount = 6;
		}
		// Reports how much of the requested 4 vertices and 6 indices was really written, and has
		// to come before DrawChunk. The modes without indices report 0.
		dynamic.ReleaseChunk(4, indexCount);
		ClearTo(0, 0, 0, 1);
		dynamic.DrawChunk(channels, c.primitives);
		ExpectPixel(Read(4, 2), 0, c.green, 0, 255, "mode " + std::to_string(c.mode));
	}
	EXPECT_EQ(0u, GetEnabledClientArraysES1() & ~3u);
}

// --- Textures and surfaces ---

TEST_F(GfxDeviceGLESTest, TexturesUploadConvertedAndSampled)
{
	struct Case
	{
		int format;
		std::vector<uint8_t> pixel;
		std::vector<int> expected;
	};
	// Each pixel is written in the byte order of its format, so all rows test the way to RGBA.
	// RGB24 has no alpha and must read back as 255.
	const Case cases[] = {
		{ kTexFormatRGBA32, { 10, 20, 30, 255 }, { 10, 20, 30, 255 } },
		{ kTexFormatARGB32, { 255, 10, 20, 30 }, { 10, 20, 30, 255 } },
		{ kTexFormatRGB24, { 40, 50, 60 }, { 40, 50, 60, 255 } },
		{ kTexFormatBGRA32, { 30, 20, 10, 255 }, { 10, 20, 30, 255 } },
	};
	for (const Case& c : cases)
	{
		// Four equal pixels fill the 2x2 image. A row of RGB24 is 6 bytes, not a multiple of GL's
		// default unpack alignment of 4, and the pixel read below falls in the second row, so a
		// wrong row step would show.
		std::vector<uint8_t> pixels;
		for (int i = 0; i < 4; ++i)
			pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
		const int id = device->CreateTextureID();
		device->UploadTexture2D(id, kTexDim2D, pixels.data(), (int)pixels.size(), 2, 2, c.format, 1, true, 0, 0);
		device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
		device->SetTexture(0, id, kTexDim2D);
		DrawFullQuad(kWhite);
		const std::vector<int> got = Read(4, 2);
		for (int i = 0; i < 4; ++i)
			EXPECT_NEAR(c.expected[i], got[i], 2) << "format " << c.format << " component " << i;
		device->DeleteTexture(id);
	}

	// Saved and put back because the caps are global. The largest size 1024 is 2 to the 10th, so
	// level 10 is the last one.
	const int wasMax = gGraphicsCaps.maxTextureSize;
	gGraphicsCaps.maxTextureSize = 1024;
	EXPECT_EQ(10, GetMaxUploadLevelES1()) << "levels 0 to 10 fit a 1024 device";
	gGraphicsCaps.maxTextureSize = wasMax;

	device->UploadTexture2D(device->CreateTextureID(), kTexDimCUBE, nullptr, 0, 2, 2, kTexFormatRGBA32, 1, true, 0, 0);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Incorrect texture dimension!"));
}

TEST_F(GfxDeviceGLESTest, RenderSurfacesAreDrawnIntoSampledAndDestroyed)
{
	ASSERT_TRUE(gGraphicsCaps.hasRenderToTexture);
	const int colorID = device->CreateTextureID();
	// The colour surface is tied to a texture ID so that it can be sampled later. The depth
	// surface gets ID 0, so its storage is a renderbuffer.
	RenderSurfaceHandle color = device->CreateRenderColorSurface(colorID, 4, 4, kRTFormatARGB32, 0);
	RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 4, 4, kDepthFormat16, 0);
	ASSERT_NE(nullptr, color);
	ASSERT_NE(nullptr, depth);
	EXPECT_NE(0u, reinterpret_cast<RenderSurfaceES1*>(depth)->renderBuffer);

	ASSERT_TRUE(device->SetRenderTargets(1, &color, depth, 0));
	EXPECT_FALSE(device->SetRenderTargets(1, &color, depth, 0)) << "same targets: no change";
	EXPECT_EQ(color, device->GetActiveRenderColorSurface(0));
	device->SetViewport(0, 0, 4, 4);
	ClearTo(0, 1, 0, 1);
	ExpectPixel(Read(1, 1), 0, 255, 0, 255, "render texture");

	RenderSurfaceHandle none = nullptr;
	ASSERT_TRUE(device->SetRenderTargets(1, &none, nullptr, 0));
	// A null colour surface selects the main target, which is the fixture's own framebuffer
	// object: an EAGL context has no window framebuffer 0 to return to.
	EXPECT_EQ((GLint)gl.framebuffer, GetInt(GL_FRAMEBUFFER_BINDING_OES));
	device->SetViewport(0, 0, 8, 4);
	ClearTo(0, 0, 0, 1);
	device->SetTextureParams(colorID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
	device->SetTexture(0, colorID, kTexDim2D);
	DrawFullQuad(kWhite);
	ExpectPixel(Read(4, 2), 0, 255, 0, 255, "sampled on screen");

	device->SetRenderTargets(1, &color, depth, 0);
	// A far depth clear of the render texture, which says nothing of the main target's depth.
	device->SetScissorRect(0, 0, 4, 4);
	ClearTo(0, 0, 0, 1);
	device->DisableScissor();
	// The surface is destroyed while still bound, so the device has to warn, go back to the main
	// framebuffer and null the handle.
	device->DestroyRenderSurface(color);
	EXPECT_EQ(nullptr, color);
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("RenderTexture warning: Destroying active render texture. Switching to main context."));
	EXPECT_EQ((GLint)gl.framebuffer, GetInt(GL_FRAMEBUFFER_BINDING_OES));
	device->DestroyRenderSurface(depth);
	SetDepthState(kFuncLEqual, false);
	SetPlainRasterState();
	// The same 4x4 area that was cleared in the render texture, so only the target differs. If the
	// device carried that clear over, it would wrongly leave the depth test out here.
	device->SetViewport(0, 0, 4, 4);
	const float green[] = { 0, 1, 0, 1 };
	DrawQuad(-1, -1, 1, 1, 0.5f, green);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the main target's depth test after the active surface went";
	device->SetViewport(0, 0, 8, 4);

	// A depth-format colour surface has no storage and masks colour writes.
	RenderSurfaceHandle depthColor = device->CreateRenderColorSurface(0, 4, 4, kRTFormatDepth, 0);
	// Creation may return null for this format, and then there is nothing to check or destroy.
	if (depthColor)
	{
		EXPECT_EQ(0u, reinterpret_cast<RenderSurfaceES1*>(depthColor)->renderBuffer);
		device->DestroyRenderSurface(depthColor);
	}
}
}
