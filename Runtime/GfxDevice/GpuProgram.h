#pragma once
// GPU program objects and the parameter lists through which a compiled
// program records where each of its inputs lives.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum GpuProgramKind
{
	kGpuProgramNone = -1,
	kGpuProgramGLSLES20 = 2
};

class GpuProgram
{
public:
	GpuProgram() {}
	virtual ~GpuProgram() {}

	GpuProgram(const GpuProgram&) = delete;
	GpuProgram& operator=(const GpuProgram&) = delete;

	int GetKind() const { return m_Kind; }
	bool IsSupported() const { return !m_NotSupported; }
	void SetNotSupported() { m_NotSupported = true; }

protected:
	int m_Kind = kGpuProgramNone;
	bool m_NotSupported = false;
	bool m_SecondFlag = false;
};

// A program of the GL family: its source text and one GL program per fog
// variant.
class GpuProgramGL : public GpuProgram
{
public:
	const std::string& GetSourceCode() const { return m_SourceCode; }

protected:
	std::string m_SourceCode;
	uint32_t m_Programs[kFogModeCount] = {};
};

// How the device treats a program text, decided by its header.
enum GpuProgramTextUse
{
	kGpuProgramTextSkipped = 0,  // no program; nothing reported
	kGpuProgramTextGLES,         // an ES 2.0 GLSL program made of the text after its header
	kGpuProgramTextError         // no program; the text is reported as a shader error
};

// Whether a device of the renderer can use a program with this text.
bool CheckGpuProgramUsable(const char* text, int renderer);
bool CheckGpuProgramUsable(const char* text);
// What creating a program from the text does on the renderer; for an error
// the message to add to the shader's errors (line -1). Prints the lines that
// disabled and retired program kinds print.
GpuProgramTextUse ClassifyGpuProgramText(const std::string& text, int renderer, std::string& outError);
// The header of ES 2.0 GLSL program texts; the program is the text after it.
extern const char kGLESProgramHeader[];

class GpuProgramParameters
{
public:
	struct ValueParameter
	{
		int m_Name;       // a FastPropertyName ID
		int m_Index;      // GL uniform location or register
		int m_ArraySize;  // always 1
		uint8_t m_RowCount;
		uint8_t m_ColCount;
	};
	struct TextureParameter
	{
		int m_Name;
		int m_Index;      // texture unit
		int m_Dim;
	};
	typedef std::vector<ValueParameter> ValueParameterArray;
	typedef std::vector<std::pair<int, int>> ParamIndex;   // (name ID, position)
	typedef std::vector<TextureParameter> TextureParameterList;

	enum Status
	{
		kEmpty = 0,
		kChanged = 1,
		kReady = 2
	};

	GpuProgramParameters();

	void AddValueParam(int location, int columns, const char* name);
	// A state-matrix name only records its binding and returns non-zero;
	// any other name becomes a value parameter and returns its ID.
	int AddMatrixParam(int location, const char* name, int rows, int columns);
	void AddTextureParam(int unit, const char* name, int dimension);

	// Sorts the value parameters by ID and rebuilds both indexes.
	void MakeReady();
	const ValueParameter* FindValueParam(int nameID);
	const ValueParameter* FindMatrixParam(int nameID);
	const ValueParameterArray& GetReadyValueParams();

	const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
	const TextureParameterList& GetTextureParams() const { return m_TextureParams; }
	const StateMatrixBinding* GetStateMatrixBindings() const { return m_StateMatrices; }
	StateMatrixBinding* GetStateMatrixBindings() { return m_StateMatrices; }
	int GetValuesSize() const { return m_ValuesSize; }
	Status GetStatus() const { return m_Status; }

private:
	const ValueParameter* FindInIndex(const ParamIndex& index, int nameID);

	ValueParameterArray m_ValueParams;
	ParamIndex m_VectorIndex;
	ParamIndex m_MatrixIndex;
	TextureParameterList m_TextureParams;
	StateMatrixBinding m_StateMatrices[kBuiltinStateMatrixCount];
	int m_ValuesSize;
	Status m_Status;
};
