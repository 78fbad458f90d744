/*
 * Turns one combined GLSL text into linked ES 2.0 programs and feeds them their uniforms at draw
 * time. The constructors split the text into vertex and fragment parts, link the base program and
 * list its uniforms in the parameter set of variant 0. Fog variants are patched from the stored
 * base sources when a draw first asks for their mode, and a failed one falls back to the base.
 * ApplyGpuProgram picks the variant, makes it current and then uploads, since uniform calls act on
 * the current program. A file-wide cache of that program skips repeated binds.
 */
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "External/tintscape/Library/Program.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderErrors.h"
#include <GLES2/gl2.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Ties an attribute name in the shader text to its GL location, the mesh channel that feeds it and
// the input number used in ChannelAssigns. For the texture coordinates the location is the input
// minus 2, for example input 7 at location 5, and the tangent binding below relies on that.
struct AttributeRow
{
	const char* name;
	int location;
	int channel;
	int input;
};
// Attribute locations are fixed so that every program reads the same arrays.
const AttributeRow kAttributes[] = {
	{ "_glesVertex", 0, kShaderChannelVertex, 1 },
	{ "_glesColor", 1, kShaderChannelColor, 2 },
	{ "_glesNormal", 2, kShaderChannelNormal, 3 },
	{ "_gles_unused__", -1, kShaderChannelNone, 4 },
	{ "_glesMultiTexCoord0", 3, kShaderChannelTexCoord0, 5 },
	{ "_glesMultiTexCoord1", 4, kShaderChannelTexCoord1, 6 },
	{ "_glesMultiTexCoord2", 5, kShaderChannelNone, 7 },
	{ "_glesMultiTexCoord3", 6, kShaderChannelNone, 8 },
	{ "_glesMultiTexCoord4", 7, kShaderChannelNone, 9 },
	{ "_glesMultiTexCoord5", 8, kShaderChannelNone, 10 },
	{ "_glesMultiTexCoord6", 9, kShaderChannelNone, 11 },
	{ "_glesMultiTexCoord7", 10, kShaderChannelNone, 12 },
};

// Pairs the names used in GLSL with the engine's names for the same values. Light vectors are
// numbered field * 4 + light, so spotDirection of light 1 gets 2 * 4 + 1 = 9, and the 16 of them
// end right before the ambient entry at 16. Texture matrices take 7 to 14, just below the normal
// matrix at 15.
std::vector<GLSLBuiltinUniform> BuildBuiltinUniforms()
{
	std::vector<GLSLBuiltinUniform> rows;
	auto matrix = [&](std::string name, int index, int kind) {
		rows.push_back({ std::move(name), GetBuiltinStateMatrixName(index), index, kind });
	};
	auto vector = [&](std::string name, int index, int kind) {
		rows.push_back({ std::move(name), GetBuiltinVectorParamName(index), index, kind });
	};
	matrix("gl_ProjectionMatrix", 3, 2);
	matrix("_glesNormalMatrix", 15, 3);
	matrix("gl_ModelViewProjectionMatrix", 0, 2);
	matrix("gl_ModelViewMatrixTranspose", 5, 2);
	matrix("gl_ModelViewMatrixInverseTranspose", 6, 2);
	matrix("gl_ModelViewMatrix", 1, 2);
	for (int i = 0; i < 8; ++i)
		matrix("gl_TextureMatrix" + std::to_string(i), 7 + i, 2);
	vector("_glesAlphaTestReference", 93, 0);
	static const char* const kLightFields[] = { "diffuse", "position", "spotDirection", "atten" };
	for (int field = 0; field < 4; ++field)
		for (int light = 0; light < 4; ++light)
			vector("_glesLightSource[" + std::to_string(light) + "]." + kLightFields[field], field * 4 + light, 1);
	vector("_glesLightModel.ambient", 16, 1);
	vector("_glesFrontMaterial.emission", 88, 1);
	vector("_glesFrontMaterial.ambient", 89, 1);
	vector("_glesFrontMaterial.diffuse", 90, 1);
	vector("_glesFrontMaterial.specular", 91, 1);
	vector("_glesFrontMaterial.shininess", 92, 0);
	vector("_glesFogColor", 94, 1);
	vector("_glesFogParams", 95, 1);
	vector("_glesFFColor", 79, 1);
	for (int i = 0; i < 8; ++i)
		vector("_glesTextureEnvColor" + std::to_string(i), 80 + i, 1);
	return rows;
}

// Built on the first call and not changed afterwards, so pointers to its rows stay valid while the
// program runs.
const std::vector<GLSLBuiltinUniform>& BuiltinUniforms()
{
	static const std::vector<GLSLBuiltinUniform> rows = BuildBuiltinUniforms();
	return rows;
}

// The program last given to glUseProgram, or -1 when unknown. Zero can't mark that state because
// it is a valid argument of glUseProgram. Code that binds a program by another path must call
// ForgetGLSLProgramES2, or the next bind may be skipped.
int s_CurrentProgram = -1;

// "name[i]" or "namei" for element i, from the name's first baseLength characters.
std::string ArrayElementName(const char* name, int baseLength, int index, bool brackets)
{
	std::string result(name, baseLength);
	result += brackets ? "[" + std::to_string(index) + "]" : std::to_string(index);
	return result;
}
}

// Hands out the table without its length: 14 matrix rows followed by 34 vector rows, 48 in all.
const GLSLBuiltinUniform* GetGLSLBuiltinUniforms()
{
	return BuiltinUniforms().data();
}

// Matches either the GLSL or the engine name, so a shader may use both spellings. Returns null for
// a name that is not built in.
const GLSLBuiltinUniform* FindGLSLBuiltinUniform(const char* name)
{
	for (const GLSLBuiltinUniform& row : BuiltinUniforms())
		if (row.glslName == name || std::strcmp(row.engineName, name) == 0)
			return &row;
	return nullptr;
}

// Returns the body of the "#ifdef keyword" block and puts the text around it into rest. Nested
// conditionals are counted: "#if" also matches "#ifdef" and "#ifndef", and the block ends at the
// "#endif" that brings depth back to 0. Without the block or its closing "#endif" the result is
// empty and rest keeps its value.
std::string ExtractShaderSection(const char* keyword, const std::string& text, std::string& rest)
{
	const std::string marker = std::string("#ifdef ") + keyword;
	const size_t start = text.find(marker);
	if (start == std::string::npos)
		return std::string();
	const size_t body = start + marker.size();
	size_t position = body;
	int depth = 1;
	for (;;)
	{
		const size_t endif = text.find("#endif", position);
		if (endif == std::string::npos)
			return std::string();
		const size_t nestedIf = text.find("#if", position);
		if (nestedIf != std::string::npos && nestedIf < endif)
		{
			++depth;
			position = nestedIf + 1;
			continue;
		}
		if (--depth == 0)
		{
			// The section is copied before rest is assigned because text and rest may be the same
			// string, as in the second call from Create.
			std::string section = text.substr(body, endif - body);
			// The extra 1 drops the character after "#endif", normally its line break.
			const size_t after = endif + std::strlen("#endif") + 1;
			rest = text.substr(0, start) + (after < text.size() ? text.substr(after) : std::string());
			return section;
		}
		position = endif + 1;
	}
}

// Returns true only if a log was printed. An empty log or an unknown kind gives false, and the
// source is printed only when one is passed.
bool PrintGLSLInfoLog(unsigned object, int kind, const char* source)
{
	char log[4096];
	GLsizei length = 0;
	if (kind == kGLSLLogVertex || kind == kGLSLLogShader)
		glGetShaderInfoLog(object, sizeof(log), &length, log);
	else if (kind == kGLSLLogProgram)
		glGetProgramInfoLog(object, sizeof(log), &length, log);
	else
	{
		ErrorString("Unknown error type");
		return false;
	}
	if (length <= 0)
		return false;
	log[std::min<GLsizei>(length, sizeof(log) - 1)] = '\0';
	if (source)
	{
		PrintToConsole("-------- GLSL source: \n");
		PrintToConsoleLines(source);
	}
	PrintToConsole("-------- GLSL error: %s\n\n", log);
	return true;
}

bool CompileGLSLShader(unsigned shader, const std::string& text)
{
	const char* sources[] = { text.c_str() };
	glShaderSource(shader, 1, sources, nullptr);
	glCompileShader(shader);
	GLint status = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if (status)
		return true;
	// The log is read only on failure, so warnings from a successful compile are not shown.
	PrintGLSLInfoLog(shader, kGLSLLogShader, text.c_str());
	return false;
}

// Lets the driver free its compiler resources. This is a hint, and a later compile simply brings
// them back, so it is called after each build whether that succeeded or not.
void ReleaseGLSLCompilerES2()
{
	glReleaseShaderCompiler();
}

// Binds attribute locations on program before compiling; they take effect when the caller links
// it. The shader is in outShader even when this returns false, and the caller has to delete it.
bool CompileGLSLVertexShader(const std::string& text, ChannelAssigns& channels, unsigned program, unsigned& outShader)
{
	outShader = glCreateShader(GL_VERTEX_SHADER);
	for (const AttributeRow& row : kAttributes)
	{
		if (text.find(row.name) == std::string::npos)
			continue;
		// The unsigned cast turns the -1 of the placeholder row into a huge number, so a text that
		// names it is rejected like one whose location is too high.
		if ((unsigned)row.location >= (unsigned)gGraphicsCaps.maxAttributes)
		{
			ErrorString("Shader uses too many vertex attributes for this platform");
			return false;
		}
		glBindAttribLocation(program, row.location, row.name);
		if (row.channel != kShaderChannelNone)
			channels.Bind(row.channel, row.input);
	}
	// A single mention of TANGENT is not enough; only a second one requests the channel. The
	// tangent then takes the first input from 7 to 11 without a source, and gets no binding if all
	// five are taken.
	const size_t firstTangent = text.find("TANGENT");
	if (firstTangent != std::string::npos && text.find("TANGENT", firstTangent + 1) != std::string::npos)
	{
		for (int input = 7; input <= 11; ++input)
		{
			if (channels.GetSourceForTarget(input) != kShaderChannelNone)
				continue;
			channels.Bind(kShaderChannelTangent, input);
			glBindAttribLocation(program, input - 2, "_glesTANGENT");
			break;
		}
	}
	if (CompileGLSLShader(outShader, text))
		return true;
	PrintToConsole("GLES20: failed to compile vertex shader:\n%s\n", text.c_str());
	return false;
}

bool CompileGLSLFragmentShader(const std::string& text, unsigned& outShader)
{
	outShader = glCreateShader(GL_FRAGMENT_SHADER);
	// ES 2.0 defines no default float precision for fragment shaders, so a text without one would
	// not compile. As the line comes first, a precision statement in the text itself still
	// overrides it.
	const std::string prefixed = "precision mediump float;\n" + text;
	if (CompileGLSLShader(outShader, prefixed))
		return true;
	PrintToConsole("GLES20: failed to compile fragment shader:\n%s\n", prefixed.c_str());
	return false;
}

void UseGLSLProgramES2(unsigned program)
{
	if (s_CurrentProgram == (int)program)
		return;
	glUseProgram(program);
	s_CurrentProgram = (int)program;
}

void ForgetGLSLProgramES2()
{
	s_CurrentProgram = -1;
}

// With a null name nothing is added and the result only tells whether the type is supported.
// Integer, boolean and 2x2 matrix uniforms give false.
bool AddGLSLValueOrMatrixParam(GpuProgramParameters& params, unsigned type, int location, const char* name)
{
	int rows = 0, matrixSize = 0;
	switch (type)
	{
	case GL_FLOAT: rows = 1; break;
	case GL_FLOAT_VEC2: rows = 2; break;
	case GL_FLOAT_VEC3: rows = 3; break;
	case GL_FLOAT_VEC4: rows = 4; break;
	case GL_FLOAT_MAT3: matrixSize = 3; break;
	case GL_FLOAT_MAT4: matrixSize = 4; break;
	default: return false;
	}
	if (!name)
		return true;
	if (rows)
		params.AddValueParam(location, rows, name);
	else
		params.AddMatrixParam(location, name, matrixSize, matrixSize);
	return true;
}

void CollectGLSLUniforms(unsigned program, GpuProgramParameters& params)
{
	// The sampler assignments below act on the current program, so it must be bound first.
	UseGLSLProgramES2(program);
	GLint count = 0;
	glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
	for (GLint i = 0; i < count; ++i)
	{
		char name[1024];
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		glGetActiveUniform(program, i, sizeof(name), &length, &size, &type, name);
		// The fog uniforms stay out of the list because UploadFog sets them through their own
		// stored locations.
		if (!std::strcmp(name, "_orvex_FogParams") || !std::strcmp(name, "_orvex_FogColor"))
			continue;
		const GLSLBuiltinUniform* builtin = FindGLSLBuiltinUniform(name);
		const char* registrationName = builtin ? builtin->engineName : name;
		if (!std::strncmp(name, "gl_", 3))
			continue;
		// Must be asked before the name is rewritten below, since GL knows an array only by its
		// original spelling.
		const GLint location = glGetUniformLocation(program, name);

		bool endsWithIndex = false;
		const bool isArray = IsArrayUniform(name, length, size, &endsWithIndex);
		int baseLength = length;
		if (isArray)
		{
			if (size > 99)
			{
				ErrorString("GLSL: array sizes larger than 99 not supported");
				size = 99;
			}
			if (endsWithIndex)
			{
				// Cuts off "[0]" and appends a plain 0: "_Bones[0]" has length 9, so baseLength is
				// 6 and the name becomes "_Bones0". For a uniform that isn't built in,
				// registrationName points to this same buffer and changes with it.
				baseLength = length - 3;
				name[baseLength] = '0';
				name[baseLength + 1] = '\0';
			}
		}

		if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE)
		{
			// The sampler reads the unit equal to its place in the texture list, which is the unit
			// BindTextures later fills.
			glUniform1i(location, (GLint)params.GetTextureParams().size());
			params.AddTextureParam(location, registrationName, type == GL_SAMPLER_2D ? kTexDim2D : kTexDimCUBE);
			continue;
		}
		if (!AddGLSLValueOrMatrixParam(params, type, -1, nullptr))
			continue;
		auto add = [&](int elementLocation, const char* elementName) {
			AddGLSLValueOrMatrixParam(params, type, elementLocation, elementName);
		};
		if (!isArray || size <= 1)
		{
			add(location, isArray ? name : registrationName);
			continue;
		}
		for (int element = 0; element < size; ++element)
		{
			// GL is asked for "_Bones[1]" while the property is registered as "_Bones1", so each
			// element is looked up and uploaded as a separate value.
			const std::string locationName = ArrayElementName(name, baseLength, element, true);
			add(glGetUniformLocation(program, locationName.c_str()), ArrayElementName(name, baseLength, element, false).c_str());
		}
	}
}

// The density terms are filled for every mode, the last two only for linear fog. With start 10 and
// end 110, f is 0.01, giving out[2] = -0.01 and out[3] = 1.1, so distance * out[2] + out[3] runs
// from 1 at the start to 0 at the end.
void ComputeGLSLFogParams(const GfxFogParams& fog, float out[4])
{
	out[0] = fog.density * 1.2011224f;
	out[1] = fog.density * 1.4426950f;
	out[2] = out[3] = 0.0f;
	if (fog.mode != kFogLinear)
		return;
	const float range = fog.end - fog.start;
	// A range of almost zero yields 0 for both linear terms instead of a division by zero.
	const float f = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
	out[2] = -f;
	out[3] = f * fog.end;
}

GlslGpuProgramGLES20::GlslGpuProgramGLES20(Tintscape::SubProgram& owner, const std::string& source)
	: m_Channels(owner.GetChannels())
{
	owner.Init(true);
	// Only addresses are kept, so the parameter sets must outlive this program.
	for (int variant = 0; variant < kFogModeCount; ++variant)
		m_Params[variant] = &owner.GetParams(variant);
	Build(source);
}

// paramsPerFog must point to kFogModeCount sets, one for each variant, that outlive this program.
GlslGpuProgramGLES20::GlslGpuProgramGLES20(const std::string& source, ChannelAssigns& channels, GpuProgramParameters* paramsPerFog)
	: m_Channels(channels)
{
	for (int variant = 0; variant < kFogModeCount; ++variant)
		m_Params[variant] = &paramsPerFog[variant];
	Build(source);
}

// Empty source returns without creating anything or setting m_NotSupported. A program that links
// is still marked unsupported if it has more samplers than the device has texture units.
void GlslGpuProgramGLES20::Build(const std::string& source)
{
	if (source.empty())
		return;
	const bool created = Create(source, m_Channels);
	ReleaseGLSLCompilerES2();
	if (!created)
	{
		m_NotSupported = true;
		return;
	}
	CollectGLSLUniforms(m_Programs[0], *m_Params[0]);
	if ((int)m_Params[0]->GetTextureParams().size() > gGraphicsCaps.maxTexImageUnits)
		m_NotSupported = true;
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
	for (int i = 0; i < kFogModeCount; ++i)
	{
		if (m_VertexShaders[i])
			glDeleteShader(m_VertexShaders[i]);
		if (m_FragmentShaders[i])
			glDeleteShader(m_FragmentShaders[i]);
		if (m_Programs[i])
		{
			// GL may reuse a deleted program's number. If the cache kept it, a new program with
			// the same number would be taken as already bound.
			if (s_CurrentProgram == (int)m_Programs[i])
				ForgetGLSLProgramES2();
			glDeleteProgram(m_Programs[i]);
		}
	}
}

bool GlslGpuProgramGLES20::Create(const std::string& source, ChannelAssigns& channels)
{
	if (!gGraphicsCaps.hasGLSL)
		return false;
	m_Programs[0] = glCreateProgram();
	m_Kind = kGpuProgramGLSLES20;
	// Starts as the whole source so that a text without a VERTEX block still reaches the FRAGMENT
	// search complete. What is left after both cuts is common code and goes in front of each part.
	std::string rest = source;
	const std::string vertexPart = ExtractShaderSection("VERTEX", source, rest);
	const std::string fragmentPart = ExtractShaderSection("FRAGMENT", rest, rest);
	const std::string vertexText = rest + vertexPart;
	const std::string fragmentText = rest + fragmentPart;
	if (!CompileGLSLVertexShader(vertexText, channels, m_Programs[0], m_VertexShaders[0]))
		return false;
	if (!CompileGLSLFragmentShader(fragmentText, m_FragmentShaders[0]))
		return false;
	glAttachShader(m_Programs[0], m_VertexShaders[0]);
	glAttachShader(m_Programs[0], m_FragmentShaders[0]);
	glLinkProgram(m_Programs[0]);
	GLint linked = 0;
	glGetProgramiv(m_Programs[0], GL_LINK_STATUS, &linked);
	if (linked)
	{
		// Stored only after a successful link. GetFogProgram takes an empty m_SourceCode to mean
		// that there is no base to patch.
		m_VertexSource = vertexText;
		m_SourceCode = fragmentText;
		return true;
	}
	PrintGLSLInfoLog(m_Programs[0], kGLSLLogProgram);
	auto printSource = [](unsigned shader, const char* format) {
		char text[16384];
		GLsizei length = 0;
		glGetShaderSource(shader, sizeof(text), &length, text);
		text[std::min<GLsizei>(length, sizeof(text) - 1)] = '\0';
		PrintToConsole(format, text);
	};
	printSource(m_VertexShaders[0], "Vertex Shader:\n%s\n");
	printSource(m_FragmentShaders[0], "Fragment Shader:\n%s\n");
	return false;
}

// Returns a variant index, not a GL program name. Index 0, the base program, stands in for modes
// out of range, variants that failed earlier and a missing source. The first request for a mode
// compiles and links, so that draw takes longer.
int GlslGpuProgramGLES20::GetFogProgram(int fogMode)
{
	if (fogMode <= 0 || fogMode >= kFogModeCount || m_VariantFailed[fogMode] || m_SourceCode.empty())
		return 0;
	if (m_Programs[fogMode])
		return fogMode;
	const int variant = BuildFogVariant(fogMode);
	ReleaseGLSLCompilerES2();
	return variant;
}

int GlslGpuProgramGLES20::BuildFogVariant(int fogMode)
{
	std::string vertexText = m_VertexSource;
	std::string fragmentText = m_SourceCode;
	if (!PatchGLSLShaderFog(vertexText, fragmentText, fogMode))
	{
		// Remembered so that later draws use the base at once instead of patching again. No GL
		// object exists yet, so there is nothing to delete.
		m_VariantFailed[fogMode] = true;
		return 0;
	}
	unsigned& program = m_Programs[fogMode];
	program = glCreateProgram();
	// Clears the handles as well as deleting the objects, since the destructor would delete them
	// again and GetFogProgram would take a nonzero program as finished.
	auto fail = [&] {
		for (unsigned* shader : { &m_VertexShaders[fogMode], &m_FragmentShaders[fogMode] })
		{
			if (*shader)
				glDeleteShader(*shader);
			*shader = 0;
		}
		glDeleteProgram(program);
		program = 0;
		m_VariantFailed[fogMode] = true;
		return 0;
	};
	if (!CompileGLSLVertexShader(vertexText, m_Channels, program, m_VertexShaders[fogMode]) ||
		!CompileGLSLFragmentShader(fragmentText, m_FragmentShaders[fogMode]))
		return fail();
	// Gives the variant the same locations as the base, so one set of vertex arrays serves both.
	// Had the base put the tangent at input 7, location 5, the variant's compile would find that
	// input taken and choose input 8, location 6; binding the name again before the link restores
	// 5.
	GLint attributes = 0;
	glGetProgramiv(m_Programs[0], GL_ACTIVE_ATTRIBUTES, &attributes);
	for (GLint i = 0; i < attributes; ++i)
	{
		char name[256];
		GLint size = 0;
		GLenum type = 0;
		glGetActiveAttrib(m_Programs[0], i, sizeof(name), nullptr, &size, &type, name);
		const GLint location = glGetAttribLocation(m_Programs[0], name);
		if (location != -1)
			glBindAttribLocation(program, location, name);
	}
	glAttachShader(program, m_VertexShaders[fogMode]);
	glAttachShader(program, m_FragmentShaders[fogMode]);
	glLinkProgram(program);
	GLint linked = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	if (!linked)
		return fail();
	// Uniform locations belong to one linked program, so the variant needs a list of its own.
	CollectGLSLUniforms(program, *m_Params[fogMode]);
	m_FogParamsLocations[fogMode] = glGetUniformLocation(program, "_orvex_FogParams");
	m_FogColorLocations[fogMode] = glGetUniformLocation(program, "_orvex_FogColor");
	return fogMode;
}

// For programs drawn without a property sheet: binds the variant and uploads fog, leaving other
// uniforms as they were.
int GlslGpuProgramGLES20::ApplyGpuProgram(const GfxFogParams& fog)
{
	if (!m_Programs[0])
		return 0;
	const int variant = GetFogProgram(fog.mode);
	UseGLSLProgramES2(m_Programs[variant]);
	UploadFog(variant, fog);
	return variant;
}

// The program is bound before the uploads, which would otherwise reach the one used before. The
// result tells the caller which variant's parameter set applies, and is also 0 when there is no
// program.
int GlslGpuProgramGLES20::ApplyGpuProgram(const GfxFogParams& fog, const Tintscape::PropertySheet* sheet, GfxDevice& device)
{
	if (!m_Programs[0])
		return 0;
	const int variant = GetFogProgram(fog.mode);
	UseGLSLProgramES2(m_Programs[variant]);
	UploadValues(variant, sheet);
	BindTextures(variant, sheet, device);
	UploadFog(variant, fog);
	return variant;
}

void GlslGpuProgramGLES20::UploadFog(int variant, const GfxFogParams& fog)
{
	if (variant <= 0)
		return;
	if (m_FogColorLocations[variant] != -1)
		glUniform4fv(m_FogColorLocations[variant], 1, fog.color);
	float params[4];
	ComputeGLSLFogParams(fog, params);
	if (m_FogParamsLocations[variant] != -1)
		glUniform4fv(m_FogParamsLocations[variant], 1, params);
}

void GlslGpuProgramGLES20::UploadValues(int variant, const Tintscape::PropertySheet* sheet)
{
	using Tintscape::PropertySheet;
	for (const GpuProgramParameters::ValueParameter& param : m_Params[variant]->GetReadyValueParams())
	{
		if (param.m_RowCount == 1)
		{
			if (param.m_ColCount == 1)
			{
				glUniform1f(param.m_Index, *PropertySheet::GetFloat(sheet, param.m_Name));
				continue;
			}
			// The vector uploads read on from x, so the components must lie next to each other in
			// memory.
			const float* v = &PropertySheet::GetVector(sheet, param.m_Name)->x;
			switch (param.m_ColCount)
			{
			case 2: glUniform2fv(param.m_Index, 1, v); break;
			case 3: glUniform3fv(param.m_Index, 1, v); break;
			default: glUniform4fv(param.m_Index, 1, v); break;
			}
			continue;
		}
		const Matrix4x4f& m = *PropertySheet::GetMatrix(sheet, param.m_Name);
		if (param.m_RowCount == 3)
		{
			// Takes the first three entries of the first three columns, skipping 3, 7 and 11 and
			// the whole last column. ES 2.0 accepts only GL_FALSE for transpose, so the data must
			// already be in column order.
			const float upperLeft[9] = { m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10] };
			glUniformMatrix3fv(param.m_Index, 1, GL_FALSE, upperLeft);
		}
		else
			glUniformMatrix4fv(param.m_Index, 1, GL_FALSE, m.GetPtr());
	}
}

void GlslGpuProgramGLES20::BindTextures(int variant, const Tintscape::PropertySheet* sheet, GfxDevice& device)
{
	using Tintscape::PropertySheet;
	const GpuProgramParameters::TextureParameterList& textures = m_Params[variant]->GetTextureParams();
	for (size_t unit = 0; unit < textures.size(); ++unit)
	{
		Tintscape::TexEnv* env = PropertySheet::GetTexEnv(sheet, textures[unit].m_Name, textures[unit].m_Dim);
		Tintscape::TexEnvData data;
		env->PrepareData(textures[unit].m_Name, PropertySheet::GetMatrix(sheet, env->matrixProperty), data);
		Tintscape::TexEnv::ApplyToUnit(device, (int)unit, data);
	}
}

// Returns null without an owner, for rejected text and for text of another kind, but only rejected
// text adds an error. A failed compile still returns an object, marked by m_NotSupported, so a
// non-null result does not mean a usable program. The caller owns the result.
GpuProgram* CreateGpuProgram(Tintscape::SubProgram* owner, const std::string& text, Tintscape::ShaderErrors& errors)
{
	std::string error;
	GfxDevice* device = GetGfxDevicePtr();
	switch (ClassifyGpuProgramText(text, device ? device->GetRenderer() : 0, error))
	{
	case kGpuProgramTextGLES:
		if (!owner)
			return nullptr;
		return new GlslGpuProgramGLES20(*owner, text.substr(std::strlen(kGLESProgramHeader)));
	case kGpuProgramTextError: errors.Add(error.c_str(), -1, false); return nullptr;
	default: return nullptr;
	}
}
