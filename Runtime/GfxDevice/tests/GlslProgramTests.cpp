/*
 * Checks the GLES 2.0 path from shader text to pixels: cutting stage sections out of one text,
 * mapping builtin uniform names, compiling, linking, collecting parameters and adding fog. The GL
 * tests share a fixture that creates a context and routes console and log output into two
 * file-level buffers. A program fills the fixture's channel map and parameter sets as it is built,
 * and the tests compare these with what GL reports, with the captured text or with a drawn pixel.
 * Section splitting, the name table and the fog arithmetic are tested without a context.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Utilities/LogAssert.h"
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct SectionCase
{
	const char* name;
	const char* text;
	const char* keyword;
	const char* section;
	const char* rest;
};

class ExtractShaderSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ExtractShaderSectionTest, SplitsSectionFromSharedText)
{
	const SectionCase& c = GetParam();
	// Rows that expect a split start with the whole text in rest, so a result that was not
	// shortened fails. The other rows keep the marker, which shows that a missing or unclosed
	// section leaves rest as it was.
	std::string rest = "untouched";
	if (std::string(c.rest) != "untouched")
		rest = c.text;
	EXPECT_EQ(c.section, ExtractShaderSection(c.keyword, c.text, rest));
	EXPECT_EQ(c.rest, rest);
}

// Nested #if, #ifdef and #ifndef lines raise the depth, so in NestedBlocksStayInside the fourth
// #endif closes the section. One character after that #endif is dropped too: usually the newline,
// but in "#endifXy" the X, which leaves "sy". In Unclosed the single #endif closes #if A, so the
// section has no end and the result is empty.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractShaderSectionTest, ::testing::Values(
	SectionCase{ "Simple", "shared;\n#ifdef VERTEX\nv;\n#endif\nafter;\n", "VERTEX", "\nv;\n", "shared;\nafter;\n" },
	SectionCase{ "NestedBlocksStayInside",
		"#ifdef FRAGMENT\n#if A\na;\n#endif\n#ifdef B\n#ifndef C\nc;\n#endif\n#endif\nf;\n#endif\nx;",
		"FRAGMENT", "\n#if A\na;\n#endif\n#ifdef B\n#ifndef C\nc;\n#endif\n#endif\nf;\n", "x;" },
	SectionCase{ "CharacterAfterEndifDropped", "s#ifdef VERTEX v #endifXy", "VERTEX", " v ", "sy" },
	SectionCase{ "SectionAtTheEnd", "s\n#ifdef VERTEX\nv\n#endif", "VERTEX", "\nv\n", "s\n" },
	SectionCase{ "MissingKeyword", "#ifdef VERTEX\nv\n#endif\n", "FRAGMENT", "", "untouched" },
	SectionCase{ "Unclosed", "#ifdef VERTEX\n#if A\nv\n#endif\n", "VERTEX", "", "untouched" }),
	[](const auto& info) { return std::string(info.param.name); });

// Two GLSL spellings can lead to one engine name, while names such as _glesFogParams map to
// themselves. In these rows kind is 0 for scalars, 1 for vectors, 2 for 4x4 matrices and 3 for the
// normal matrix.
TEST(GLSLBuiltinUniformTests, TableMapsGLSLNamesToEngineNames)
{
	struct Row { const char* name; const char* engine; int kind; };
	const Row rows[] = {
		{ "gl_ModelViewProjectionMatrix", "glstate_matrix_mvp", 2 },
		{ "glstate_matrix_mvp", "glstate_matrix_mvp", 2 },
		{ "_glesNormalMatrix", "_glesNormalMatrix", 3 },
		{ "gl_TextureMatrix7", "glstate_matrix_texture7", 2 },
		{ "_glesLightSource[2].position", "orvex_LightPosition2", 1 },
		{ "_glesLightSource[3].atten", "orvex_LightAtten3", 1 },
		{ "_glesLightSource[1].spotDirection", "glstate_light1_spotDirection", 1 },
		{ "_glesLightModel.ambient", "glstate_lightmodel_ambient", 1 },
		{ "_glesFrontMaterial.shininess", "_glesFrontMaterial.shininess", 0 },
		{ "_glesAlphaTestReference", "_glesAlphaTestReference", 0 },
		{ "_glesFFColor", "_glesFFColor", 1 },
		{ "_glesTextureEnvColor7", "_glesTextureEnvColor7", 1 },
		{ "_glesFogParams", "_glesFogParams", 1 },
	};
	for (const Row& row : rows)
	{
		const GLSLBuiltinUniform* found = FindGLSLBuiltinUniform(row.name);
		ASSERT_NE(nullptr, found) << row.name;
		EXPECT_STREQ(row.engine, found->engineName) << row.name;
		EXPECT_EQ(row.kind, found->kind) << row.name;
	}
	EXPECT_EQ(nullptr, FindGLSLBuiltinUniform("_glesfogparams"));
	EXPECT_EQ(nullptr, FindGLSLBuiltinUniform("gl_Vertex"));
	EXPECT_EQ("_glesTextureEnvColor7", GetGLSLBuiltinUniforms()[kGLSLBuiltinUniformCount - 1].glslName);
}

std::string s_Console;
std::vector<std::string> s_Errors;

class GlslProgramTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
		// The context is new for each test and GL may hand out the same program names again, so a
		// program remembered from the previous test must not count as the one in use.
		ForgetGLSLProgramES2();
		glViewport(0, 0, 8, 4);
		SetConsolePrintCallback([](int, const char* format, va_list args) {
			char buffer[8192];
			vsnprintf(buffer, sizeof(buffer), format, args);
			s_Console += buffer;
		});
		AddLogListener([](LogType type, const char* format, va_list args) {
			char buffer[1024];
			vsnprintf(buffer, sizeof(buffer), format, args);
			if (type == LogType_Error)
				s_Errors.push_back(buffer);
		});
		ProbeGLESCapabilitiesES2(gGraphicsCaps);
		// Cleared after the probe, so that whatever it prints is not taken for output of the test.
		s_Console.clear();
		s_Errors.clear();
	}
	void TearDown() override
	{
		program.reset();
		ClearLogListeners();
		SetConsolePrintCallback(nullptr);
		gl.Destroy();
	}
	// The new program is built before the old one is released, and a reference from an earlier
	// call dangles afterwards. channels and params are passed on as they are, not reset.
	GlslGpuProgramGLES20& Make(const std::string& source)
	{
		program = std::make_unique<GlslGpuProgramGLES20>(source, channels, params);
		return *program;
	}
	// Draws a triangle that covers the whole 8x4 target and reads pixel (x, y).
	std::vector<uint8_t> DrawAndRead(int x, int y)
	{
		// Clip space ends at 1, and its corner (1, 1) lies exactly on the edge from (3, -1) to
		// (-1, 3), so one triangle is enough. The caller must already have a program in use that
		// takes its position from attribute 0.
		static const float kCorners[] = { -1, -1, 0, 3, -1, 0, -1, 3, 0 };
		glDisable(GL_DEPTH_TEST);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glEnableVertexAttribArray(0);
		glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, kCorners);
		glDrawArrays(GL_TRIANGLES, 0, 3);
		glDisableVertexAttribArray(0);
		std::vector<uint8_t> pixel(4);
		glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
		return pixel;
	}
	std::map<std::string, int> ValueParamNames(int variant)
	{
		std::map<std::string, int> names;
		for (const auto& p : params[variant].GetValueParams())
		{
			FastPropertyName name;
			name.index = p.m_Name;
			names[name.GetName()] = p.m_Index;
		}
		return names;
	}

	GLContextFixture gl;
	ChannelAssigns channels;
	GpuProgramParameters params[kFogModeCount];
	// Declared after channels and params, so it is destroyed before them; a fog variant built
	// later still writes to the params given at construction.
	std::unique_ptr<GlslGpuProgramGLES20> program;
};

const char kColorProgram[] =
	"uniform vec4 _Color;\n"
	"#ifdef VERTEX\n"
	"attribute vec4 _glesVertex;\n"
	"void main() { gl_Position = _glesVertex; }\n"
	"#endif\n"
	"#ifdef FRAGMENT\n"
	"void main() { gl_FragColor = _Color; }\n"
	"#endif\n";

// The tolerance absorbs rounding to 8 bits: 0.5 becomes 127.5, which may be stored as 127 or 128.
void ExpectPixel(const std::vector<uint8_t>& pixel, int r, int g, int b, int a)
{
	const int expected[] = { r, g, b, a };
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(expected[i], pixel[i], 2) << "component " << i;
}

TEST_F(GlslProgramTest, LinksBindsVertexChannelAndDraws)
{
	GlslGpuProgramGLES20& p = Make(kColorProgram);
	ASSERT_TRUE(p.IsSupported());
	EXPECT_EQ(kGpuProgramGLSLES20, p.GetKind());
	EXPECT_EQ(kShaderChannelVertex, channels.GetSourceForTarget(1));
	EXPECT_EQ(1u << 1, channels.GetTargetMap());
	// Both stages see the shared text; the fragment text keeps only its own part.
	EXPECT_NE(std::string::npos, p.GetVertexSource().find("uniform vec4 _Color;"));
	EXPECT_EQ(std::string::npos, p.GetSourceCode().find("_glesVertex"));

	const std::map<std::string, int> names = ValueParamNames(0);
	ASSERT_EQ(1u, names.count("_Color"));
	const float red[] = { 1.0f, 0.5f, 0.0f, 1.0f };
	UseGLSLProgramES2(p.GetGLProgram(0));
	glUniform4fv(names.at("_Color"), 1, red);
	ExpectPixel(DrawAndRead(3, 2), 255, 128, 0, 255);
}

// The shaders read each uniform, because the linker may drop an unused one and GL would then not
// report it. An array yields one parameter per element, lights[2] as lights2, and even x[1]
// becomes x0. The ivec4 and mat2 uniforms are left out without an error, and the builtin matrices
// go to the state bindings instead.
TEST_F(GlslProgramTest, CollectsUniformsByKindArrayAndBuiltinName)
{
	Make(
		"#ifdef VERTEX\n"
		"attribute vec4 _glesVertex;\n"
		"uniform mat4 glstate_matrix_mvp;\n"
		"uniform vec4 lights[4];\n"
		"uniform float x[1];\n"
		"uniform ivec4 counts;\n"
		"uniform mat2 small;\n"
		"uniform mat3 _glesNormalMatrix;\n"
		"varying vec4 v;\n"
		"void main() {\n"
		"  v = lights[0] + lights[1] + lights[2] + lights[3] + vec4(x[0]) + vec4(counts) + vec4(small[0], 0.0, 0.0)\n"
		"    + vec4(_glesNormalMatrix[0], 0.0);\n"
		"  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
		"}\n"
		"#endif\n"
		"#ifdef FRAGMENT\n"
		"varying vec4 v;\n"
		"uniform sampler2D _MainTex;\n"
		"uniform samplerCube _Cube;\n"
		"void main() { gl_FragColor = v + texture2D(_MainTex, v.xy) + textureCube(_Cube, v.xyz); }\n"
		"#endif\n");
	ASSERT_TRUE(program->IsSupported());
	const GLuint gp = program->GetGLProgram(0);
	const std::map<std::string, int> names = ValueParamNames(0);
	for (int i = 0; i < 4; ++i)
	{
		const std::string name = "lights" + std::to_string(i);
		ASSERT_EQ(1u, names.count(name)) << name;
		EXPECT_EQ(glGetUniformLocation(gp, ("lights[" + std::to_string(i) + "]").c_str()), names.at(name));
	}
	EXPECT_EQ(1u, names.count("x0"));
	EXPECT_EQ(0u, names.count("_glesNormalMatrix"));
	EXPECT_EQ(glGetUniformLocation(gp, "_glesNormalMatrix"), params[0].GetStateMatrixBindings()[kShaderMatNormalMatrix].location);
	EXPECT_EQ(0u, names.count("counts"));
	EXPECT_EQ(0u, names.count("small"));
	// The state matrix only records its binding.
	EXPECT_EQ(0u, names.count("glstate_matrix_mvp"));
	EXPECT_EQ(glGetUniformLocation(gp, "glstate_matrix_mvp"), params[0].GetStateMatrixBindings()[0].location);

	const auto& textures = params[0].GetTextureParams();
	ASSERT_EQ(2u, textures.size());
	std::map<int, int> dimensionByUnit;
	// Here unit is just an index into the list; the real texture unit is read back from the
	// sampler uniform, where the build stored it.
	for (size_t unit = 0; unit < textures.size(); ++unit)
	{
		GLint samplerUnit = -1;
		glGetUniformiv(gp, textures[unit].m_Index, &samplerUnit);
		dimensionByUnit[samplerUnit] = textures[unit].m_Dim;
	}
	EXPECT_EQ(2u, dimensionByUnit.size());
	// Units 0 and 1 must both be taken: 1 + 1 - 1 = 1.
	EXPECT_EQ(1, dimensionByUnit.count(0) + dimensionByUnit.count(1) - 1);
	EXPECT_TRUE(s_Errors.empty());
}

TEST_F(GlslProgramTest, CompileFailureReportsMessageAndLog)
{
	const std::string broken = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = undefinedThing; }\n#endif\n"
		"#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
	EXPECT_FALSE(Make(broken).IsSupported());
	EXPECT_NE(std::string::npos, s_Console.find("-------- GLSL source: \n"));
	EXPECT_NE(std::string::npos, s_Console.find("-------- GLSL error: "));
	EXPECT_NE(std::string::npos, s_Console.find("undefinedThing"));
	EXPECT_NE(std::string::npos, s_Console.find("GLES20: failed to compile vertex shader:\n"));

	// Without this the searches below could match the output of the first program.
	s_Console.clear();
	Make("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
		"#ifdef FRAGMENT\nvoid main() { gl_FragColor = nope; }\n#endif\n");
	EXPECT_FALSE(program->IsSupported());
	EXPECT_NE(std::string::npos, s_Console.find("GLES20: failed to compile fragment shader:\nprecision mediump float;\n"));
}

// Each stage compiles on its own, so the mismatch first shows at the link. The fragment main has
// to read the varying, since an unread one without a vertex counterpart is no link error.
TEST_F(GlslProgramTest, LinkFailurePrintsProgramLogAndBothSources)
{
	// The fragment stage reads a varying the vertex stage never declares.
	Make("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
		"#ifdef FRAGMENT\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n#endif\n");
	EXPECT_FALSE(program->IsSupported());
	EXPECT_NE(std::string::npos, s_Console.find("-------- GLSL error: "));
	EXPECT_NE(std::string::npos, s_Console.find("Vertex Shader:\n"));
	EXPECT_NE(std::string::npos, s_Console.find("Fragment Shader:\nprecision mediump float;\n"));
}

TEST_F(GlslProgramTest, AttributeLimitAndTangentBinding)
{
	const int saved = gGraphicsCaps.maxAttributes;
	gGraphicsCaps.maxAttributes = 3;
	Make("#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\n"
		"void main() { gl_Position = _glesVertex + _glesMultiTexCoord0; }\n#endif\n"
		"#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
	// Restored before the first check, because a failing ASSERT returns from the test and would
	// leave the global limit at 3.
	gGraphicsCaps.maxAttributes = saved;
	EXPECT_FALSE(program->IsSupported());
	ASSERT_EQ(1u, s_Errors.size());
	EXPECT_EQ(0u, s_Errors[0].find("Shader uses too many vertex attributes for this platform"));

	struct TangentCase { const char* declarations; int expectedInput; };
	const TangentCase cases[] = {
		{ "#define TANGENT _glesTANGENT\nattribute vec4 TANGENT;\n", 7 },
		{ "attribute vec4 _glesTANGENT;\n", -1 },
	};
	for (const TangentCase& c : cases)
	{
		// One channel map serves all programs of this test, and a binding left from an earlier one
		// could be taken for this row's.
		channels.Clear();
		const bool usesTangent = c.expectedInput > 0;
		Make(std::string("#ifdef VERTEX\nattribute vec4 _glesVertex;\n") + c.declarations +
			"void main() { gl_Position = _glesVertex" + (usesTangent ? " + _glesTANGENT" : "") +
			"; }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
		ASSERT_TRUE(program->IsSupported()) << c.declarations << s_Console;
		int tangentInput = -1;
		for (int input = 0; input < ChannelAssigns::kInputCount; ++input)
			if (channels.GetSourceForTarget(input) == kShaderChannelTangent)
				tangentInput = input;
		EXPECT_EQ(c.expectedInput, tangentInput) << c.declarations;
		if (c.expectedInput > 0)
		{
			// Input number and GL location differ by 2 here: the tangent has input 7 and location
			// 5.
			EXPECT_EQ(c.expectedInput - 2, glGetAttribLocation(program->GetGLProgram(0), "_glesTANGENT"));
		}
	}
}

// A variant is built when its mode is first applied: after mode 0 the GL program of variant 1 is
// still 0, and a second apply of mode 1 keeps the same program.
TEST_F(GlslProgramTest, FogVariantIsBuiltOnceAndMixesFogColour)
{
	GlslGpuProgramGLES20& p = Make(kColorProgram);
	ASSERT_TRUE(p.IsSupported());
	GfxFogParams fog = {};
	fog.mode = 0;
	EXPECT_EQ(0, p.ApplyGpuProgram(fog));
	EXPECT_EQ(0u, p.GetGLProgram(1));

	// Linear fog from -1 to 0 in clip depth: the triangle at z 0 is fully fogged.
	fog.mode = 1;
	fog.start = -1.0f;
	fog.end = 0.0f;
	const float fogColor[] = { 0.0f, 0.0f, 1.0f, 1.0f };
	std::copy(fogColor, fogColor + 4, fog.color);
	ASSERT_EQ(1, p.ApplyGpuProgram(fog));
	const unsigned variant = p.GetGLProgram(1);
	ASSERT_NE(0u, variant);
	EXPECT_EQ(1u, ValueParamNames(1).count("_Color"));
	EXPECT_EQ(0u, ValueParamNames(1).count("_orvex_FogParams"));
	const float red[] = { 1, 0, 0, 1 };
	// Locations and uniform values belong to one program, so _Color is looked up and set for
	// variant 1, which ApplyGpuProgram has left in use.
	glUniform4fv(ValueParamNames(1).at("_Color"), 1, red);
	ExpectPixel(DrawAndRead(2, 1), 0, 0, 255, 255);
	EXPECT_EQ(1, p.ApplyGpuProgram(fog));
	EXPECT_EQ(variant, p.GetGLProgram(1));
	// Fog far away: the colour itself.
	fog.start = 10.0f;
	fog.end = 20.0f;
	// The fog factor at z 0 is (20 - 0) / (20 - 10) = 2, which is clamped to 1 and leaves no fog.
	// _Color keeps its value in the program and is not set again.
	p.ApplyGpuProgram(fog);
	ExpectPixel(DrawAndRead(2, 1), 255, 0, 0, 255);
}

TEST_F(GlslProgramTest, UnpatchableVariantFailsForGood)
{
	// No colour output: the fog cannot be mixed in, so variant 0 is used.
	GlslGpuProgramGLES20& p = Make("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
		"#ifdef FRAGMENT\nvoid main() { discard; }\n#endif\n");
	ASSERT_TRUE(p.IsSupported());
	// The result is the variant to use, so 0 stands for the plain program and for the fallback.
	// The second call checks that a failed build gives the same answer again.
	EXPECT_EQ(0, p.GetFogProgram(2));
	EXPECT_EQ(0, p.GetFogProgram(2));
	EXPECT_EQ(0u, p.GetGLProgram(2));
	EXPECT_EQ(0, p.GetFogProgram(0));
}

// glibc counts separately mapped blocks in hblkhd and not in uordblks, so large allocations would
// be missed without the sum. The figure covers the whole process.
size_t HeapBytesInUse()
{
	const struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

// The software driver builds its compiler's built-in function library (about 6 MB) at a compile
// and keeps it until told otherwise; each kind of program building gives it back. The library is
// built first by a compile of a text never seen before (a driver's shader cache would skip a
// known one); the program built after it holds about 1 MB of its own.
TEST_F(GlslProgramTest, BuildingAProgramReleasesTheCompilersLibrary)
{
	// The clock value makes the text new in each run, and the counter below makes it new for each
	// compile within a run.
	const std::string runMark = "// " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "\n";
	int compiles = 0;
	auto compileUnseenText = [&] {
		const std::string text = runMark + "// " + std::to_string(++compiles) + "\nvoid main() { gl_FragColor = vec4(1.0); }\n";
		unsigned shader = glCreateShader(GL_FRAGMENT_SHADER);
		EXPECT_TRUE(CompileGLSLFragmentShader(text, shader));
		glDeleteShader(shader);
	};
	GlslGpuProgramGLES20& fogged = Make(runMark + kColorProgram);
	ASSERT_TRUE(fogged.IsSupported());
	GpuProgramParameters otherParams[kFogModeCount];
	ChannelAssigns otherChannels;
	std::unique_ptr<GlslGpuProgramGLES20> other;
	struct Case { const char* name; std::function<void()> build; };
	const Case cases[] = {
		{ "program", [&] { other = std::make_unique<GlslGpuProgramGLES20>(runMark + "// other\n" + kColorProgram, otherChannels, otherParams); } },
		{ "fog variant", [&] { EXPECT_EQ(1, fogged.GetFogProgram(1)); } },
		{ "fixed-function program", [&] {
			FixedFunctionStateGLES20 state;
			state.texUnitCount = 1;
			EXPECT_NE(0u, GetFixedFunctionProgramGLES20(state)->GetGLProgram());
		} },
	};
	for (const Case& c : cases)
	{
		// The order matters: the compile brings the library into memory, the first figure includes
		// it, and the build has to give it back. With about 6 MB freed and 1 MB gained the drop is
		// near 5 MB, so demanding 3 MB leaves a margin.
		compileUnseenText();
		const size_t withLibrary = HeapBytesInUse();
		c.build();
		const size_t after = HeapBytesInUse();
		EXPECT_GT(withLibrary, after + 3 * 1024 * 1024) << c.name << ": " << withLibrary << " bytes in use before, " << after << " after";
	}
	// Fixed-function programs outlive the call that made them, so they are cleared while the
	// context still exists.
	ClearFixedFunctionProgramsGLES20();
}

TEST(GLSLFogParamsTests, LinearRangeAndDensity)
{
	struct Case { int mode; float start, end, density; float expected[4]; };
	const Case cases[] = {
		{ 1, 10.0f, 20.0f, 0.5f, { 0.6005612f, 0.7213475f, -0.1f, 2.0f } },
		{ 1, 5.0f, 5.0f, 0.0f, { 0.0f, 0.0f, 0.0f, 0.0f } },
		{ 2, 10.0f, 20.0f, 1.0f, { 1.2011224f, 1.442695f, 0.0f, 0.0f } },
	};
	for (const Case& c : cases)
	{
		GfxFogParams fog = {};
		fog.mode = c.mode;
		fog.start = c.start;
		fog.end = c.end;
		fog.density = c.density;
		float out[4];
		ComputeGLSLFogParams(fog, out);
		for (int i = 0; i < 4; ++i)
			EXPECT_NEAR(c.expected[i], out[i], 1e-5f) << c.mode << " " << i;
	}
}
}
