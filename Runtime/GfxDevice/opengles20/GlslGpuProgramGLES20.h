#pragma once
// GLSL ES programs: one source holding both stages, compiled and linked with
// fixed attribute locations, their active uniforms turned into parameter
// lists, and fog variants patched into the text on first use.
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include <cstdint>
#include <string>

class GfxDevice;
namespace Tintscape
{
class SubProgram;
class PropertySheet;
class ShaderErrors;
}

// One row of the table that maps GLSL built-in names to the engine's.
struct GLSLBuiltinUniform
{
	std::string glslName;
	const char* engineName;
	int index;
	int kind;  // 0 float, 1 vec4, 2 mat4, 3 mat3
};
enum { kGLSLBuiltinUniformCount = 48 };
const GLSLBuiltinUniform* GetGLSLBuiltinUniforms();
// The first row whose GLSL or engine name equals the name; null when none.
const GLSLBuiltinUniform* FindGLSLBuiltinUniform(const char* name);

// The text between "#ifdef <keyword>" and its matching "#endif"; rest loses
// that section (and the character after the "#endif"). Empty and rest
// unchanged when there is no such section.
std::string ExtractShaderSection(const char* keyword, const std::string& text, std::string& rest);

bool CompileGLSLShader(unsigned shader, const std::string& text);
// Called once a program is linked (or has failed): a software driver keeps its compiler's
// built-in function library, several MB, until told that no compile follows soon; the
// next compile builds it again in a few milliseconds. Linked programs and compiled shaders
// kept for later links stay as they are.
void ReleaseGLSLCompilerES2();
bool CompileGLSLVertexShader(const std::string& text, ChannelAssigns& channels, unsigned program, unsigned& outShader);
bool CompileGLSLFragmentShader(const std::string& text, unsigned& outShader);
enum { kGLSLLogVertex = 0, kGLSLLogShader = 1, kGLSLLogProgram = 2 };
// Prints the object's info log (with the source before it, when given);
// false when the log is empty.
bool PrintGLSLInfoLog(unsigned object, int kind, const char* source = nullptr);
// Adds a value (1 to 4 components) or matrix (3x3, 4x4) parameter for a GL
// uniform type; false for other types. A null name only tests the type.
bool AddGLSLValueOrMatrixParam(GpuProgramParameters& params, unsigned type, int location, const char* name);
// Records the active uniforms of a linked program as parameters.
void CollectGLSLUniforms(unsigned program, GpuProgramParameters& params);

// The program the device last made current; glUseProgram only on a change.
void UseGLSLProgramES2(unsigned program);
void ForgetGLSLProgramES2();

class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
	// The owner's channel assignments and its four parameter sets (one per
	// fog variant) receive what the program binds; the owner outlives it.
	GlslGpuProgramGLES20(Tintscape::SubProgram& owner, const std::string& source);
	// The same with the assignments and four sets held elsewhere.
	GlslGpuProgramGLES20(const std::string& source, ChannelAssigns& channels, GpuProgramParameters* paramsPerFog);
	~GlslGpuProgramGLES20() override;

	bool Create(const std::string& source, ChannelAssigns& channels);
	// The variant to draw with under the fog mode: the mode, or 0 when that
	// variant cannot be built.
	int GetFogProgram(int fogMode);
	// Makes the variant for the fog current and sets its fog uniforms;
	// returns the variant used (0 also when there is no program).
	int ApplyGpuProgram(const GfxFogParams& fog);
	// The same, then the variant's values from the sheet (which falls back to
	// the global sheet and built-in values) and its textures on units 0, 1, ...
	int ApplyGpuProgram(const GfxFogParams& fog, const Tintscape::PropertySheet* sheet, GfxDevice& device);

	unsigned GetGLProgram(int variant) const { return m_Programs[variant]; }
	const std::string& GetVertexSource() const { return m_VertexSource; }
	GpuProgramParameters& GetParams(int variant) { return *m_Params[variant]; }

private:
	void Build(const std::string& source);
	// Compiles and links a fog variant not tried before; the same result as GetFogProgram.
	int BuildFogVariant(int fogMode);
	void UploadValues(int variant, const Tintscape::PropertySheet* sheet);
	void UploadFog(int variant, const GfxFogParams& fog);
	void BindTextures(int variant, const Tintscape::PropertySheet* sheet, GfxDevice& device);

	ChannelAssigns& m_Channels;
	GpuProgramParameters* m_Params[kFogModeCount];
	std::string m_VertexSource;
	unsigned m_VertexShaders[kFogModeCount] = {};
	unsigned m_FragmentShaders[kFogModeCount] = {};
	int m_FogColorLocations[kFogModeCount] = { -1, -1, -1, -1 };
	int m_FogParamsLocations[kFogModeCount] = { -1, -1, -1, -1 };
	bool m_VariantFailed[kFogModeCount] = {};
};

// The program object for a program text on the active device's renderer;
// null (with a message or an error in the list) for texts it cannot run.
GpuProgram* CreateGpuProgram(Tintscape::SubProgram* owner, const std::string& text, Tintscape::ShaderErrors& errors);

// The fog parameter vector both program kinds upload: (density / ln 2 ^ 0.5,
// density / ln 2, and for linear fog -1 / (end - start), end / (end - start)).
void ComputeGLSLFogParams(const GfxFogParams& fog, float out[4]);
