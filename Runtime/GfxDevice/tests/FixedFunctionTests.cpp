/*
 * Checks the GLSL text generated for a fixed-function state, the cache keys derived from that
 * state, and the pixels the ES 2.0 device draws with the generated programs. The text and key
 * tests create no GL context: they fill in a state or a combiner word and compare the results. The
 * drawing tests go through a fixture that creates the context first and the device second, draws
 * quads and reads one pixel back from an 8 by 4 viewport. Log and console output is collected in
 * two globals shared by these tests, so a check on them holds only if they were cleared
 * beforehand.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Utilities/LogAssert.h"
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Combiner words: first source << 16 | operation << 8 | second source, scale << 24.
const uint32_t kModulateTexturePrimary = 0x01010103;
// Scale 1, first source 1 (texture), operation 0. This operation passes the first source through,
// so the zero second source does not show up in the generated line.
const uint32_t kReplaceTexture = 0x01010000;
// First source 7 reads v_color, as source 3 does in the modulate word. Used for the alpha part it
// gives "color.a = (v_color).a".
const uint32_t kReplacePrimaryAlpha = 0x01070000;
// Operation byte 0x82. The operation bytes here with the top bit set (0x82, 0xA2, 0xC2, 0xE2)
// produce lines with three operands, the third being the alpha of the unit's constant colour.
const uint32_t kLerpByConstantAlpha = 0x01018200;
// Operation 6 takes rgb from the dot product and alpha from the first source, so its colour part
// already writes all four components.
const uint32_t kDot3 = 0x01010603;

// Filled by CaptureErrors and emptied only by explicit clear() calls, so a size check counts the
// errors since the last clear.
std::vector<std::string> s_Errors;
// All console messages since the last clear, joined into one string that can be searched and
// printed when a check fails.
std::string s_Console;

// Appends instead of replacing, because one program can print several messages. vsnprintf cuts a
// message after 16383 characters and still terminates it.
void CaptureConsole(int, const char* format, va_list args)
{
	char buffer[16384];
	vsnprintf(buffer, sizeof(buffer), format, args);
	s_Console += buffer;
}
// Messages of other log types are formatted but dropped, so a warning does not disturb the error
// counts.
void CaptureErrors(LogType type, const char* format, va_list args)
{
	char buffer[1024];
	vsnprintf(buffer, sizeof(buffer), format, args);
	if (type == LogType_Error)
		s_Errors.push_back(buffer);
}

// One combiner word for one part (rgb, alpha or both) with its exact output, newline included. The
// error is the start of the one message expected, or null when nothing may be logged.
struct CombinerCase
{
	const char* name;
	uint32_t word;
	int part;
	const char* line;
	const char* error;
};

// Passes unit 0 throughout, which is why the constant appears as _glesTextureEnvColor0. The word
// 0x02010103 reads as scale 2, source 1 (texture), operation 1 (multiply), source 3 (v_color),
// giving "(texture).rgba * (v_color).rgba * float(2.0)". A scale of 1 adds no factor.
TEST(FixedFunctionTextTests, CombinerLines)
{
	// The dot3 pair belongs together: the rgb part assigns the whole colour including alpha, so
	// the alpha part has to produce an empty string or it would overwrite that alpha. The two
	// error cases show that a bad word still yields a usable line, a lerp or the constant 1.0.
	const CombinerCase cases[] = {
		{ "modulate", kModulateTexturePrimary, kCombinerPartAll, "        color = (texture).rgba * (v_color).rgba;\n", nullptr },
		{ "scaled", 0x02010103, kCombinerPartAll, "        color = (texture).rgba * (v_color).rgba * float(2.0);\n", nullptr },
		{ "one minus alpha part", 0x01090000, kCombinerPartAlpha, "        color.a = (vec4(1.0) - texture).a;\n", nullptr },
		{ "add signed rgb", 0x01010303, kCombinerPartRGB, "        color.rgb = ((texture).rgb + (v_color).rgb - vec3(0.5));\n", nullptr },
		{ "subtract", 0x01010400, kCombinerPartAll, "        color = ((texture).rgba - (prev).rgba);\n", nullptr },
		{ "lerp", kLerpByConstantAlpha, kCombinerPartAll, "        color = mix((prev).rgba, (texture).rgba, (_glesTextureEnvColor0).a);\n", nullptr },
		{ "multiply add", 0x0101A203, kCombinerPartRGB, "        color.rgb = ((texture).rgb * (_glesTextureEnvColor0).aaa + (v_color).rgb);\n", nullptr },
		{ "multiply subtract", 0x0101E203, kCombinerPartAll, "        color = ((texture).rgba * (_glesTextureEnvColor0).aaaa - (v_color).rgba);\n", nullptr },
		{ "dot3 colour", kDot3, kCombinerPartRGB,
			"        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a);\n", nullptr },
		{ "dot3 alpha writes nothing", kDot3, kCombinerPartAlpha, "", nullptr },
		{ "dot3 rgba", 0x01010703, kCombinerPartAll, "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5)));\n", nullptr },
		{ "unsupported three-source kind", 0x0101C200, kCombinerPartAll,
			"        color = mix((prev).rgba, (texture).rgba, (_glesTextureEnvColor0).a);\n",
			"Combiner function not supported by OpenGLES, defaulting to LERP!" },
		{ "unknown operation", 0x01010503, kCombinerPartAlpha, "        color.a = float(1.0);\n", "Error: Unsupported combiner operation 5\n" },
	};
	AddLogListener(CaptureErrors);
	for (const CombinerCase& c : cases)
	{
		// Cleared for each case, so that the count below covers this word alone.
		s_Errors.clear();
		std::ostringstream out;
		WriteCombinerOperation(out, 0, c.word, c.part);
		EXPECT_EQ(c.line, out.str()) << c.name;
		if (c.error)
		{
			// Has to stop the test on failure, since the next line indexes the first element.
			ASSERT_EQ(1u, s_Errors.size()) << c.name;
			// Position 0 makes this a prefix match; the logged message may continue after the
			// expected text.
			EXPECT_EQ(0u, s_Errors[0].find(c.error)) << c.name;
		}
		else
		{
			EXPECT_TRUE(s_Errors.empty()) << c.name;
		}
	}
	ClearLogListeners();
}

// Compares the complete text, so declaration order and whitespace count too. The normal attribute
// is declared even though main() does not read it in this state.
TEST(FixedFunctionTextTests, PlainStateIsTransformAndColourOnly)
{
	FixedFunctionStateGLES20 state;
	EXPECT_EQ(
		"uniform highp mat4 glstate_matrix_mvp;\n"
		"attribute highp vec4 _glesVertex;\n"
		"attribute mediump vec3 _glesNormal;\n"
		"attribute lowp vec4 _glesColor;\n"
		"varying lowp vec4 v_color;\n"
		"\nvoid main()\n{\n"
		"    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
		"    vec4 vertexColor = _glesColor;\n"
		"    v_color = vertexColor;\n"
		"}\n",
		GenerateVertexShaderGLES20(state));
	EXPECT_EQ("varying lowp vec4 v_color;\n\nvoid main()\n{\n    lowp vec4 color = v_color;\n    gl_FragColor = color;\n}\n",
		GenerateFragmentShaderGLES20(state));
}

// Turns on one texture unit, fog and alpha test together to pin the order of the pieces: texture
// coordinates before fog in the vertex shader, and combiner, fog, then discard in the fragment
// shader. Fog changes only rgb, so the alpha test sees the combiner's alpha.
TEST(FixedFunctionTextTests, TexturedFoggedAlphaTestedState)
{
	FixedFunctionStateGLES20 state;
	state.texUnitCount = 1;
	// Equal colour and alpha words collapse into a single .rgba line; different words give
	// separate .rgb and .a lines.
	state.texUnitColorCombiner[0] = state.texUnitAlphaCombiner[0] = kModulateTexturePrimary;
	// Mode 1 is a linear ramp, z * distance + w clamped to 0..1. The distance is the length of the
	// eye-space position, which is why the modelview matrix appears among the uniforms.
	state.fogMode = 1;
	// The shader tests the opposite of the pass condition: "greater" passes, so "less or equal"
	// discards.
	state.alphaTest = kFuncGreater;
	EXPECT_EQ(
		"uniform highp mat4 glstate_matrix_mvp;\n"
		"uniform highp mat4 glstate_matrix_modelview0;\n"
		"attribute highp vec4 _glesVertex;\n"
		"attribute mediump vec3 _glesNormal;\n"
		"attribute lowp vec4 _glesColor;\n"
		"varying lowp vec4 v_color;\n"
		"uniform highp vec4 _glesFogParams;\n"
		"varying lowp float _glesFogFactor;\n"
		"attribute highp vec4 _glesMultiTexCoord0;\n"
		"varying highp vec2 v_texCoord0;\n"
		"uniform highp mat4 glstate_matrix_texture0;\n"
		"\nvoid main()\n{\n"
		"    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
		"    vec4 vertexColor = _glesColor;\n"
		"    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"
		"    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"
		"    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;\n"
		"\tfloat fogFragCoord = length(eyePosition.xyz);\n"
		"\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n"
		"    v_color = vertexColor;\n"
		"}\n",
		GenerateVertexShaderGLES20(state));
	EXPECT_EQ(
		"varying lowp vec4 v_color;\n"
		"uniform lowp float _glesAlphaTestReference;\n"
		"uniform lowp vec4 _glesFogColor;\n"
		"varying lowp float _glesFogFactor;\n"
		"varying highp vec2 v_texCoord0;\n"
		"uniform sampler2D u_sampler0;\n"
		"uniform mediump vec4 _glesTextureEnvColor0;\n"
		"\nvoid main()\n{\n"
		"    lowp vec4 color = v_color;\n"
		"    {\n        /* Combiner 0 */\n"
		"        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
		"        lowp vec4 prev = v_color;\n"
		"        color = (texture).rgba * (v_color).rgba;\n"
		"    }\n"
		"    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n"
		"    if (color.a <=_glesAlphaTestReference)\n"
		"        discard;\n"
		"}\n",
		GenerateFragmentShaderGLES20(state));
}

// Looks for one telling fragment per feature instead of comparing whole shaders, so unrelated
// changes to the text do not break these cases.
TEST(FixedFunctionTextTests, StateFeaturesShowInTheirLines)
{
	struct Case
	{
		const char* name;
		// The lambdas below capture nothing and therefore convert to this plain function pointer.
		void (*setup)(FixedFunctionStateGLES20&);
		bool vertex;
		const char* present;
		// Text that must not occur, or null when there is nothing to rule out.
		const char* absent;
	};
	// Covers the edges of each option. "Never" gives a discard without a condition while "always"
	// gives no discard at all, and a light count of 5 stops at light3, so only four lights are
	// evaluated.
	const Case cases[] = {
		{ "never discards always", [](FixedFunctionStateGLES20& s) { s.alphaTest = kFuncNever; }, false,
			"    gl_FragColor = color;\n        discard;\n}\n", "if (color.a" },
		{ "always tests nothing", [](FixedFunctionStateGLES20& s) { s.alphaTest = kFuncAlways; }, false, "gl_FragColor", "discard" },
		{ "separate alpha word", [](FixedFunctionStateGLES20& s) {
			s.texUnitCount = 1; s.texUnitColorCombiner[0] = kReplaceTexture; s.texUnitAlphaCombiner[0] = kReplacePrimaryAlpha; }, false,
			"        color.rgb = (texture).rgb;\n        color.a = (v_color).a;\n", nullptr },
		{ "object texgen divides by w", [](FixedFunctionStateGLES20& s) { s.texUnitCount = 1; s.texUnitGen[0] = kTexGenObject; }, false,
			"\thighp vec2 v_texCoord0 = v_texGenObjCoord0.xy / v_texGenObjCoord0.w;\n", nullptr },
		{ "cube reflection", [](FixedFunctionStateGLES20& s) { s.texUnitCount = 1; s.texUnitCube[0] = true; s.texUnitGen[0] = kTexGenCubeReflect; }, true,
			"    v_texCoord0 = vec3(glstate_matrix_texture0 * _glesMultiTexCoord0);\n{\n    vec3 n = v_texCoord0.xyz;\n"
			"    v_texCoord0 = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n", nullptr },
		{ "constant colour", [](FixedFunctionStateGLES20& s) { s.useUniformInsteadOfVertexColor = true; }, true,
			"uniform lowp vec4 _glesFFColor;\n", "_glesColor" },
		{ "five lights evaluate four", [](FixedFunctionStateGLES20& s) { s.lightingEnabled = true; s.lightCount = 5; }, true,
			"    color += computeSpotLight(light3, eyePosition, eyeNormal, vertexColor);\n", "light4" },
		{ "directional without specular", [](FixedFunctionStateGLES20& s) {
			// With directional lights only, the cheaper computeDirLight call is expected, which
			// takes no eye position. Turning specular off must also remove the HdotN term.
			s.lightingEnabled = true; s.lightCount = 1; s.onlyDirectionalLights = true; s.specularEnabled = false; }, true,
			"    color += computeDirLight(light0, eyeNormal, vertexColor);\n", "HdotN" },
		{ "colour material", [](FixedFunctionStateGLES20& s) {
			// With both flags set, vertexColor stands in for the emission term and for the
			// material factor of the ambient term, and also supplies the alpha.
			s.lightingEnabled = true; s.useVertexColorAsAmbientAndDiffuse = true; s.useVertexColorAsEmission = true; }, true,
			"    vec3 color        = vertexColor.rgb + vertexColor.rgb * _glesLightModel.ambient.rgb;\n    float alpha = vertexColor.a;\n", nullptr },
		{ "exp2 fog", [](FixedFunctionStateGLES20& s) { s.fogMode = 3; }, true,
			"\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n", nullptr },
	};
	for (const Case& c : cases)
	{
		// A fresh default state per case keeps one feature from leaking into the next.
		FixedFunctionStateGLES20 state;
		c.setup(state);
		const std::string text = c.vertex ? GenerateVertexShaderGLES20(state) : GenerateFragmentShaderGLES20(state);
		EXPECT_NE(std::string::npos, text.find(c.present)) << c.name << "\n" << text;
		const bool absent = !c.absent || text.find(c.absent) == std::string::npos;
		EXPECT_TRUE(absent) << c.name << "\n" << text;
	}
}

// The program key has to differ whenever either shader differs, while the stage keys ignore what
// their stage does not read, so that programs can share a shader.
TEST(FixedFunctionKeyTests, KeysSeparateWhatEachStageReads)
{
	FixedFunctionStateGLES20 a, b;
	a.texUnitCount = b.texUnitCount = 1;
	a.texUnitColorCombiner[0] = kReplaceTexture;
	b.texUnitColorCombiner[0] = kModulateTexturePrimary;
	EXPECT_NE(FixedFunctionProgramKey(a), FixedFunctionProgramKey(b));
	EXPECT_EQ(FixedFunctionVertexKey(a), FixedFunctionVertexKey(b)) << "combiners do not touch the vertex stage";
	b = a;
	// Lighting is worked out per vertex and reaches the fragment shader through v_color, so the
	// fragment key stays the same.
	b.lightingEnabled = true;
	EXPECT_EQ(FixedFunctionFragmentKey(a), FixedFunctionFragmentKey(b)) << "lighting does not touch the fragment stage";
	// Units past the count do not count.
	b = a;
	b.texUnitColorCombiner[3] = kDot3;
	EXPECT_EQ(FixedFunctionProgramKey(a), FixedFunctionProgramKey(b));
}

// Owns the GL context and the device for one test. The device needs a live context, so it is
// created after the context and destroyed before it.
class FixedFunctionGLTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
		// Both captures are installed before the device is created, so its start-up messages go to
		// them and are dropped at the end of SetUp.
		SetConsolePrintCallback(CaptureConsole);
		AddLogListener(CaptureErrors);
		device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
		device->SetViewport(0, 0, 8, 4);
		s_Console.clear();
		s_Errors.clear();
	}
	void TearDown() override
	{
		// Empties the cache of generated programs, which is reached through free functions and not
		// through the device object. It must run while the context is alive, and it lets the next
		// test count programs from zero.
		device->ReloadResources();
		device.reset();
		ClearLogListeners();
		SetConsolePrintCallback(nullptr);
		gl.Destroy();
	}
	// Spans -1..1 in x and y and relies on the device's initial transforms to cover the whole
	// viewport. Texture coordinates map -1 to 0 and 1 to 1, on all units at once.
	void DrawFullQuad(const float color[4])
	{
		device->ImmediateBegin(kPrimitiveQuads);
		device->ImmediateColor(color[0], color[1], color[2], color[3]);
		device->ImmediateNormal(0, 0, 1);
		const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
		for (const auto& corner : corners)
		{
			device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0);
			device->ImmediateVertex(corner[0], corner[1], 0);
		}
		device->ImmediateEnd();
	}
	// Pixel (4, 2) lies in the middle of the 8 by 4 viewport, away from the quad's edges. One RGBA
	// pixel takes four bytes.
	std::vector<uint8_t> ReadCentre()
	{
		std::vector<uint8_t> pixel(4);
		device->ReadScreenPixels(4, 2, 1, 1, pixel.data());
		return pixel;
	}
	void Clear()
	{
		// Alpha is 0 as well, so a quad that was discarded reads back as four zeros and differs
		// from any opaque result.
		const float black[] = { 0, 0, 0, 0 };
		device->Clear(kGfxClearAll, black, 1.0f, 0);
	}

	GLContextFixture gl;
	std::unique_ptr<GfxDeviceGLES20> device;
};

// Allows a difference of 2 per component because of rounding: 0.5 * 255 is 127.5, which may be
// stored as 127 or 128.
void ExpectPixel(const std::vector<uint8_t>& pixel, int r, int g, int b, int a, const char* what)
{
	const int expected[] = { r, g, b, a };
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(expected[i], pixel[i], 2) << what << " component " << i;
}

// Gives the generated text to the real GLSL compiler, which finds errors that string comparison
// cannot. The states are all different, so each one must add its own entry to the program cache.
TEST_F(FixedFunctionGLTest, EveryGeneratedProgramCompilesAndLinks)
{
	struct Case { const char* name; void (*setup)(FixedFunctionStateGLES20&); };
	const Case cases[] = {
		{ "plain", [](FixedFunctionStateGLES20&) {} },
		{ "textured fog alpha", [](FixedFunctionStateGLES20& s) {
			s.texUnitCount = 1; s.texUnitColorCombiner[0] = s.texUnitAlphaCombiner[0] = kModulateTexturePrimary; s.fogMode = 1; s.alphaTest = kFuncGreater; } },
		{ "directional specular", [](FixedFunctionStateGLES20& s) { s.lightingEnabled = true; s.lightCount = 2; s.onlyDirectionalLights = true; } },
		{ "spot lights colour material", [](FixedFunctionStateGLES20& s) {
			s.lightingEnabled = true; s.lightCount = 4; s.useVertexColorAsAmbientAndDiffuse = true; s.useVertexColorAsEmission = true; } },
		{ "lighting without lights", [](FixedFunctionStateGLES20& s) { s.lightingEnabled = true; } },
		{ "cube reflection exp fog", [](FixedFunctionStateGLES20& s) {
			s.texUnitCount = 1; s.texUnitCube[0] = true; s.texUnitGen[0] = kTexGenCubeReflect; s.fogMode = 2;
			s.texUnitColorCombiner[0] = s.texUnitAlphaCombiner[0] = kReplaceTexture; } },
		{ "object texgen and dot3 with lerp", [](FixedFunctionStateGLES20& s) {
			s.texUnitCount = 2; s.texUnitGen[0] = kTexGenObject;
			// The different colour and alpha words make unit 0 write its two parts separately, and
			// the lerp in unit 1 reads the previous colour.
			s.texUnitColorCombiner[0] = kDot3; s.texUnitAlphaCombiner[0] = kReplacePrimaryAlpha;
			s.texUnitColorCombiner[1] = s.texUnitAlphaCombiner[1] = kLerpByConstantAlpha; } },
		{ "constant colour never", [](FixedFunctionStateGLES20& s) { s.useUniformInsteadOfVertexColor = true; s.alphaTest = kFuncNever; s.fogMode = 3; } },
	};
	for (const Case& c : cases)
	{
		FixedFunctionStateGLES20 state;
		c.setup(state);
		// Leaves only this program's compiler output in the failure messages.
		s_Console.clear();
		FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(state);
		ASSERT_NE(nullptr, program);
		EXPECT_NE(0u, program->GetGLProgram()) << c.name << "\n" << s_Console;
		EXPECT_EQ(std::string::npos, s_Console.find("GLSL error")) << c.name << "\n" << s_Console;
		// A second request for an equal state must return the same object and not build another
		// program.
		EXPECT_EQ(program, GetFixedFunctionProgramGLES20(state)) << "cached";
	}
	// Holds only because the cache was empty at the start, which the ReloadResources call in
	// TearDown ensures.
	EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), GetFixedFunctionProgramCountGLES20());
	device->ReloadResources();
	EXPECT_EQ(0u, GetFixedFunctionProgramCountGLES20());
}

// No shader program is set here, so each draw has to pick a generated one from the current device
// state. The steps build on each other, with state carried over from one draw to the next.
TEST_F(FixedFunctionGLTest, DrawsWithoutAProgramThroughGeneratedOnes)
{
	Clear();
	const float half[] = { 1.0f, 0.5f, 0.25f, 1.0f };
	DrawFullQuad(half);
	ExpectPixel(ReadCentre(), 255, 128, 64, 255, "vertex colour");

	// A texture modulated by the vertex colour.
	const uint8_t texel[] = { 128, 255, 255, 255 };
	device->UploadTexture2D(30, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, true, 0, 0);
	device->SetTextureParams(30, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
	const float noColor[] = { 0, 0, 0, 0 };
	// Colour and alpha use the same word. The texel (128, 255, 255, 255) times the colour (1, 0.5,
	// 0.25, 1) gives (128, 128, 64, 255).
	device->SetTextureCombinerWords(0, kModulateTexturePrimary, kModulateTexturePrimary, noColor);
	DrawFullQuad(half);
	ExpectPixel(ReadCentre(), 128, 128, 64, 255, "modulated");

	// Constant colour instead of the vertex colour.
	device->DeleteTexture(30);
	device->InvalidateState();
	// Set again after the invalidation so that the next quad still covers the pixel that is read.
	device->SetViewport(0, 0, 8, 4);
	device->SetVertexColorPresent(false);
	const float green[] = { 0, 1, 0, 1 };
	// With vertex colours marked absent, this colour must win over the one DrawFullQuad still
	// passes in.
	device->SetColor(green);
	DrawFullQuad(half);
	ExpectPixel(ReadCentre(), 0, 255, 0, 255, "constant colour");
	device->SetVertexColorPresent(true);

	// An alpha test against 0.5 drops a quarter-alpha quad.
	GfxBlendState blend;
	blend.InitDefault();
	blend.alphaTest = kFuncGreater;
	// The reference value 0.5 goes in with the bind and is not part of the blend state. Alpha 0.25
	// fails the "greater" test and leaves the cleared pixel, while 0.75 passes and reads back as
	// 0.75 * 255 = 191.
	device->SetBlendState(device->CreateBlendState(blend), 0.5f);
	Clear();
	const float faint[] = { 1, 1, 1, 0.25f };
	DrawFullQuad(faint);
	ExpectPixel(ReadCentre(), 0, 0, 0, 0, "alpha tested away");
	const float strong[] = { 1, 1, 1, 0.75f };
	DrawFullQuad(strong);
	ExpectPixel(ReadCentre(), 255, 255, 255, 191, "alpha test passed");
}

// Ambient light and all material colours but one are black, so the red pixel can come only from
// the light reaching the quad.
TEST_F(FixedFunctionGLTest, LightsAMaterialFromItsDirectionalLight)
{
	Clear();
	const float zero[] = { 0, 0, 0, 1 }, red[] = { 1, 0, 0, 1 };
	// With colour material disabled, the white vertex colour passed below must not affect the
	// result.
	device->SetFFLighting(true, false, kColorMatDisabled);
	device->SetMaterial(zero, red, zero, zero, 0.0f);
	device->SetAmbient(zero);
	GfxVertexLight light = { { 0, 0, -1, 0 }, { 1, 0, 0, 0 }, { 1, 1, 1, 1 }, 0, 0, -1, kLightDirectional };
	device->SetLight(0, light);
	device->DisableLights(1);
	const float white[] = { 1, 1, 1, 1 };
	DrawFullQuad(white);
	ExpectPixel(ReadCentre(), 255, 0, 0, 255, "lit red");
	const FixedFunctionStateGLES20 state = device->BuildFixedFunctionState();
	EXPECT_TRUE(state.onlyDirectionalLights);
	EXPECT_EQ(1, state.lightCount);

	// A point light rounds the light count up to four.
	light.type = kLightPoint;
	device->SetLight(0, light);
	EXPECT_EQ(4, device->BuildFixedFunctionState().lightCount);
	// 7 is not a valid colour material mode. Nothing has cleared s_Errors since SetUp, so a count
	// of one also shows that the earlier steps logged no error.
	device->SetFFLighting(true, false, 7);
	device->BuildFixedFunctionState();
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Unsupported color material mode"));
}
}
