#pragma once
// GLSL programs generated for fixed-function state: lighting, material,
// colour, texture combiners, texture-coordinate generation, alpha test and
// fog, built once per distinct state and cached by it.
#include "Runtime/GfxDevice/GpuProgram.h"
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct FixedFunctionStateGLES20
{
	enum { kMaxUnits = 8 };

	uint32_t texUnitColorCombiner[kMaxUnits];
	uint32_t texUnitAlphaCombiner[kMaxUnits];
	bool texUnitCube[kMaxUnits];
	int texUnitGen[kMaxUnits];
	int texUnitCount = 0;
	bool lightingEnabled = false;
	bool specularEnabled = true;
	bool onlyDirectionalLights = false;
	int8_t lightCount = 0;
	int8_t fogMode = 0;
	uint8_t alphaTest = 0;
	bool useUniformInsteadOfVertexColor = false;
	bool useVertexColorAsAmbientAndDiffuse = false;
	bool useVertexColorAsEmission = false;

	FixedFunctionStateGLES20();
};

// The three orderings of states: programs, vertex shaders, fragment shaders.
std::vector<int64_t> FixedFunctionProgramKey(const FixedFunctionStateGLES20& state);
std::vector<int64_t> FixedFunctionVertexKey(const FixedFunctionStateGLES20& state);
std::vector<int64_t> FixedFunctionFragmentKey(const FixedFunctionStateGLES20& state);

std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& state);
std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& state);
enum { kCombinerPartAll = 0, kCombinerPartRGB = 1, kCombinerPartAlpha = 2 };
void WriteCombinerOperation(std::ostringstream& out, int unit, uint32_t combiner, int part);
void WriteCombinerSource(std::ostringstream& out, int unit, int part, int operand, int source);

class FixedFunctionProgramGLES20
{
public:
	FixedFunctionProgramGLES20(unsigned vertexShader, unsigned fragmentShader);
	~FixedFunctionProgramGLES20();
	FixedFunctionProgramGLES20(const FixedFunctionProgramGLES20&) = delete;
	FixedFunctionProgramGLES20& operator=(const FixedFunctionProgramGLES20&) = delete;

	// Makes the program current and uploads its built-in values.
	void ApplyValues(const BuiltinShaderParamValues& values);
	unsigned GetGLProgram() const { return m_Program; }
	GpuProgramParameters& GetParams() { return m_Params; }

private:
	bool Link();

	unsigned m_Program = 0;
	unsigned m_VertexShader, m_FragmentShader;
	GpuProgramParameters m_Params;
};

// The generated-program caches: the program for the state, generating and
// compiling its shaders on first use.
FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(const FixedFunctionStateGLES20& state);
// Deletes every cached shader and program (after a context loss).
void ClearFixedFunctionProgramsGLES20();
size_t GetFixedFunctionProgramCountGLES20();
