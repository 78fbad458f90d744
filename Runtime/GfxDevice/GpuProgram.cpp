/*
 * Judges a program text by its opening characters and collects the inputs of a compiled program
 * for lookup by name ID. The two text functions test the same prefix tables but part on text that
 * matches nothing: the usability check accepts it, while the classifier reports an error.
 * Parameters are appended first and mark the list as changed; the next lookup then sorts the
 * values and rebuilds the vector and matrix indexes. State matrices bypass that list and go
 * straight into a fixed array.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstring>

const char kGLESProgramHeader[] = "!!GLES";

namespace
{
bool StartsWith(const char* text, const char* prefix)
{
	// A text shorter than the prefix fails at its terminator, so an empty text matches none of the
	// prefixes in the tables.
	return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool StartsWithAny(const char* text, const char* const* prefixes, size_t count)
{
	for (size_t i = 0; i < count; ++i)
		if (StartsWith(text, prefixes[i]))
			return true;
	return false;
}

// Desktop GL program kinds that no GLES device runs.
const char* const kDesktopGLPrefixes[] = { "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL" };
// Direct3D, console and Flash program kinds.
const char* const kOtherAPIPrefixes[] = { "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_dx11", "ps_dx11",
	"vs_360", "ps_360", "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps" };
const char kRetiredATIPrefix[] = "!!ATIfs1.0";
const char kRetiredATIMessage[] = "@TODO: found ATIfs1.0 shader; those are not supported anymore\n";

bool IsGLESRenderer(int renderer)
{
	return renderer == 8 || renderer == 10;
}

int ActiveRenderer()
{
	GfxDevice* device = GetGfxDevicePtr();
	// Without a device the renderer is 0, which is not a GLES one, so a text with the GLES header
	// is then unusable.
	return device ? device->GetRenderer() : 0;
}
}

bool CheckGpuProgramUsable(const char* text, int renderer)
{
	// Renderer 4 accepts every text, so this test has to come before the prefix tests.
	if (renderer == 4)
		return true;
	if (StartsWithAny(text, kDesktopGLPrefixes, std::size(kDesktopGLPrefixes)))
		return false;
	if (StartsWith(text, kGLESProgramHeader))
		return IsGLESRenderer(renderer);
	if (StartsWith(text, kRetiredATIPrefix))
	{
		PrintToConsole("%s", kRetiredATIMessage);
		return false;
	}
	if (StartsWithAny(text, kOtherAPIPrefixes, std::size(kOtherAPIPrefixes)))
		return false;
	return true;
}

bool CheckGpuProgramUsable(const char* text)
{
	return CheckGpuProgramUsable(text, ActiveRenderer());
}

GpuProgramTextUse ClassifyGpuProgramText(const std::string& text, int renderer, std::string& outError)
{
	const char* source = text.c_str();
	if (StartsWithAny(source, kDesktopGLPrefixes, std::size(kDesktopGLPrefixes)))
		return kGpuProgramTextSkipped;
	if (StartsWith(source, kGLESProgramHeader))
		return IsGLESRenderer(renderer) ? kGpuProgramTextGLES : kGpuProgramTextSkipped;
	if (StartsWith(source, kRetiredATIPrefix))
	{
		PrintToConsole("%s", kRetiredATIMessage);
		return kGpuProgramTextSkipped;
	}
	if (StartsWithAny(source, kOtherAPIPrefixes, std::size(kOtherAPIPrefixes)))
		return kGpuProgramTextSkipped;
	// This compares the whole string, so a text that merely begins with the marker falls through
	// to the error below.
	if (text == "!!error")
	{
		PrintToConsole("Shader had programs with errors, disabling subshader\n");
		return kGpuProgramTextSkipped;
	}
	// The message is written on this path alone; for the other results the caller's string keeps
	// its old content.
	if (text.empty())
		outError = "Empty program string";
	else
		outError = "Unrecognized program string: " + text.substr(0, 10) + " ...";
	return kGpuProgramTextError;
}

// --- Parameter lists ---

GpuProgramParameters::GpuProgramParameters()
	: m_ValuesSize(0)
	, m_Status(kEmpty)
{
	for (StateMatrixBinding& binding : m_StateMatrices)
		binding.Unbind();
}

void GpuProgramParameters::AddValueParam(int location, int columns, const char* name)
{
	m_ValueParams.push_back(ValueParameter{ GetPropertyNameID(name), location, 1, 1, (uint8_t)columns });
	// The size grows by a flat 16 however many columns there are, and by 64 for a matrix: two
	// vectors and one matrix give 16 + 16 + 64 = 96.
	m_ValuesSize += 16;
	m_Status = kChanged;
}

int GpuProgramParameters::AddMatrixParam(int location, const char* name, int rows, int columns)
{
	int stateMatrix = 0;
	InitBuiltinParamNameMaps();
	if (FindBuiltinStateMatrix(name, &stateMatrix))
	{
		// A binding changes neither the value list nor its size, so the status stays as it is and
		// no index is rebuilt. Adding the same matrix again overwrites the earlier binding.
		m_StateMatrices[stateMatrix] = StateMatrixBinding{ location, (int16_t)rows, (int16_t)columns };
		return 1;
	}
	int id = GetPropertyNameID(name);
	m_ValueParams.push_back(ValueParameter{ id, location, 1, (uint8_t)rows, (uint8_t)columns });
	m_ValuesSize += 64;
	m_Status = kChanged;
	return id;
}

void GpuProgramParameters::AddTextureParam(int unit, const char* name, int dimension)
{
	m_TextureParams.push_back(TextureParameter{ GetPropertyNameID(name), unit, dimension });
	// The status is left alone because neither index covers textures.
	m_ValuesSize += 80;
}

void GpuProgramParameters::MakeReady()
{
	if (m_Status == kChanged)
	{
		// The sort has to precede the index loop, since the indexes store positions in the sorted
		// list.
		std::sort(m_ValueParams.begin(), m_ValueParams.end(),
			[](const ValueParameter& a, const ValueParameter& b) { return a.m_Name < b.m_Name; });
		m_VectorIndex.clear();
		m_MatrixIndex.clear();
		for (size_t i = 0; i < m_ValueParams.size(); ++i)
		{
			// The row count picks the index, so a matrix parameter added with one row is found as
			// a vector.
			ParamIndex& index = m_ValueParams[i].m_RowCount == 1 ? m_VectorIndex : m_MatrixIndex;
			index.push_back(std::make_pair(m_ValueParams[i].m_Name, (int)i));
		}
		std::sort(m_VectorIndex.begin(), m_VectorIndex.end());
		std::sort(m_MatrixIndex.begin(), m_MatrixIndex.end());
	}
	m_Status = kReady;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindInIndex(const ParamIndex& index, int nameID)
{
	// With duplicate IDs the lowest position wins, because the index is ordered by ID and then by
	// position.
	for (const std::pair<int, int>& entry : index)
		if (entry.first == nameID)
			return &m_ValueParams[entry.second];
	return nullptr;
}

// The result points into the value list, so it is good only until another value is added or the
// list is sorted again.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindValueParam(int nameID)
{
	if (m_Status == kChanged)
		MakeReady();
	return FindInIndex(m_VectorIndex, nameID);
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindMatrixParam(int nameID)
{
	if (m_Status == kChanged)
		MakeReady();
	return FindInIndex(m_MatrixIndex, nameID);
}

const GpuProgramParameters::ValueParameterArray& GpuProgramParameters::GetReadyValueParams()
{
	if (m_Status == kChanged)
		MakeReady();
	return m_ValueParams;
}
