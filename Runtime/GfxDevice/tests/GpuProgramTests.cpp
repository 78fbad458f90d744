/*
 * Checks how program text is sorted by its header and renderer number, and how uniform parameters
 * are stored for lookup. The text tests run tables of rows and compare the returned value, the
 * error string and the console output, which a fixture captures in a file-level string. The
 * parameter tests add entries in mixed order and read them back by ID; a lookup or MakeReady sorts
 * the lists first. State matrices take a separate path and leave those lists empty.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Utilities/LogAssert.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <string>

namespace
{
std::string s_Console;

// Output is appended, so a message printed twice would fail the exact comparisons.
void CaptureConsole(int, const char* format, va_list args)
{
	char buffer[512];
	vsnprintf(buffer, sizeof(buffer), format, args);
	s_Console += buffer;
}

class GpuProgramTextTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		s_Console.clear();
		SetConsolePrintCallback(CaptureConsole);
	}
	void TearDown() override { SetConsolePrintCallback(nullptr); }
};

// The check rejects headers it knows to be wrong for the renderer and lets other text through,
// even an empty one. The same !!GLSL text fails on renderer 8 and passes on 4, and an ARB header
// is still recognised behind a prefix such as "3.0-".
TEST_F(GpuProgramTextTest, UsabilityByHeaderAndRenderer)
{
	struct Case
	{
		const char* text;
		int renderer;
		bool usable;
	};
	const Case cases[] = {
		{ "!!ARBvp1.0 MOV", 8, false },
		{ "3.0-!!ARBfp1.0", 8, false },
		{ "!!GLSL void main", 8, false },
		{ "!!GLSL void main", 4, true },
		{ "!!GLES void main", 8, true },
		{ "!!GLES void main", 10, true },
		{ "!!GLES void main", 7, false },
		{ "vs_2_0 dcl", 8, false },
		{ "agal_ps", 8, false },
		{ "sce_fp_rsx", 7, false },
		{ "some fixed function text", 7, true },
		{ "", 8, true },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.usable, CheckGpuProgramUsable(c.text, c.renderer)) << c.text << " on " << c.renderer;
	EXPECT_EQ("", s_Console);
	EXPECT_FALSE(CheckGpuProgramUsable("!!ATIfs1.0 x", 8));
	EXPECT_EQ("@TODO: found ATIfs1.0 shader; those are not supported anymore\n", s_Console);
}

// A skipped program leaves the error empty, while unknown text is an error. The message quotes at
// most ten characters, so abcdefghijk ends at j, and the dots follow even the shorter abc. Empty
// text passes the usability check above but is an error here.
TEST_F(GpuProgramTextTest, CreationOutcomesAndMessages)
{
	struct Case
	{
		const char* text;
		int renderer;
		GpuProgramTextUse use;
		const char* error;
		const char* console;
	};
	const Case cases[] = {
		{ "!!GLES#ifdef VERTEX", 8, kGpuProgramTextGLES, "", "" },
		{ "!!GLES#ifdef VERTEX", 7, kGpuProgramTextSkipped, "", "" },
		{ "!!ARBvp1.0", 8, kGpuProgramTextSkipped, "", "" },
		{ "ps_3_0", 8, kGpuProgramTextSkipped, "", "" },
		{ "!!ATIfs1.0", 8, kGpuProgramTextSkipped, "", "@TODO: found ATIfs1.0 shader; those are not supported anymore\n" },
		{ "!!error", 8, kGpuProgramTextSkipped, "", "Shader had programs with errors, disabling subshader\n" },
		{ "", 8, kGpuProgramTextError, "Empty program string", "" },
		{ "abcdefghijk", 8, kGpuProgramTextError, "Unrecognized program string: abcdefghij ...", "" },
		{ "abc", 8, kGpuProgramTextError, "Unrecognized program string: abc ...", "" },
	};
	for (const Case& c : cases)
	{
		s_Console.clear();
		std::string error;
		EXPECT_EQ(c.use, ClassifyGpuProgramText(c.text, c.renderer, error)) << c.text;
		EXPECT_EQ(c.error, error) << c.text;
		EXPECT_EQ(c.console, s_Console) << c.text;
	}
	EXPECT_STREQ("!!GLES", kGLESProgramHeader);
}

TEST(GpuProgramParametersTest, StateMatricesOnlyRecordTheirBinding)
{
	GpuProgramParameters params;
	EXPECT_NE(0, params.AddMatrixParam(5, "glstate_matrix_mvp", 4, 4));
	const StateMatrixBinding& mvp = params.GetStateMatrixBindings()[kShaderMatMVP];
	EXPECT_EQ(5, mvp.location);
	EXPECT_EQ(4, mvp.rows);
	EXPECT_EQ(4, mvp.cols);
	// An unbound entry holds -1, since 0 is a valid uniform location.
	EXPECT_EQ(-1, params.GetStateMatrixBindings()[kShaderMatProj].location);
	EXPECT_TRUE(params.GetValueParams().empty());
	EXPECT_EQ(0, params.GetValuesSize());
	EXPECT_EQ(GpuProgramParameters::kEmpty, params.GetStatus());
}

TEST(GpuProgramParametersTest, ParametersAreSortedAndFoundAfterMakeReady)
{
	GpuProgramParameters params;
	params.AddValueParam(1, 4, "_ParamC");
	int matrixID = params.AddMatrixParam(2, "_ParamMatrix", 4, 4);
	params.AddValueParam(3, 1, "_ParamA");
	params.AddTextureParam(0, "_ParamTex", kTexDim2D);
	params.AddValueParam(4, 3, "_WorldSpaceCameraPos");
	EXPECT_EQ(GpuProgramParameters::kChanged, params.GetStatus());
	// A vector takes 16 bytes whatever its component count, so the three give 48, and the 4x4
	// matrix of floats adds 64.
	EXPECT_EQ(16 * 3 + 64 + 80, params.GetValuesSize());
	EXPECT_EQ(GetPropertyNameID("_ParamMatrix"), matrixID);

	int idA = GetPropertyNameID("_ParamA"), idC = GetPropertyNameID("_ParamC");
	int idCamera = GetPropertyNameID("_WorldSpaceCameraPos");
	// Found in any order; the lookup readies the lists.
	const GpuProgramParameters::ValueParameter* a = params.FindValueParam(idA);
	ASSERT_NE(nullptr, a);
	EXPECT_EQ(GpuProgramParameters::kReady, params.GetStatus());
	EXPECT_EQ(3, a->m_Index);
	EXPECT_EQ(1, a->m_ColCount);
	EXPECT_EQ(1, a->m_RowCount);
	EXPECT_EQ(1, a->m_ArraySize);
	ASSERT_NE(nullptr, params.FindValueParam(idC));
	EXPECT_EQ(1, params.FindValueParam(idC)->m_Index);
	EXPECT_EQ(4, params.FindValueParam(idCamera)->m_Index);
	EXPECT_EQ(nullptr, params.FindValueParam(matrixID)) << "matrices are not vectors";
	ASSERT_NE(nullptr, params.FindMatrixParam(matrixID));
	EXPECT_EQ(2, params.FindMatrixParam(matrixID)->m_Index);
	EXPECT_EQ(nullptr, params.FindMatrixParam(idA));

	// Sorted by signed ID: the built-in vector's ID (top bits 01) sorts last.
	const GpuProgramParameters::ValueParameterArray& sorted = params.GetValueParams();
	// The matrix shares this list with the three vectors; the texture is kept in its own.
	ASSERT_EQ(4u, sorted.size());
	for (size_t i = 1; i < sorted.size(); ++i)
		EXPECT_LT(sorted[i - 1].m_Name, sorted[i].m_Name);
	EXPECT_EQ(idCamera, sorted.back().m_Name);

	ASSERT_EQ(1u, params.GetTextureParams().size());
	EXPECT_EQ(GetPropertyNameID("_ParamTex"), params.GetTextureParams()[0].m_Name);
	EXPECT_EQ(kTexDim2D, params.GetTextureParams()[0].m_Dim);
}

TEST(GpuProgramParametersTest, IDsAddedOutOfOrderAreStoredAscending)
{
	// The test relies on new names getting rising IDs, so they are registered here as low, middle,
	// high before the parameters are added as high, low, middle.
	int low = GetPropertyNameID("_OrderLow");
	int middle = GetPropertyNameID("_OrderMiddle");
	int high = GetPropertyNameID("_OrderHigh");
	GpuProgramParameters params;
	params.AddValueParam(9, 4, "_OrderHigh");
	params.AddValueParam(3, 4, "_OrderLow");
	params.AddValueParam(7, 4, "_OrderMiddle");
	params.MakeReady();
	const GpuProgramParameters::ValueParameterArray& sorted = params.GetValueParams();
	ASSERT_EQ(3u, sorted.size());
	EXPECT_EQ(low, sorted[0].m_Name);
	EXPECT_EQ(middle, sorted[1].m_Name);
	EXPECT_EQ(high, sorted[2].m_Name);
	// Each location must have moved together with its ID when the list was sorted.
	EXPECT_EQ(9, params.FindValueParam(high)->m_Index);
	EXPECT_EQ(3, params.FindValueParam(low)->m_Index);
	EXPECT_EQ(7, params.FindValueParam(middle)->m_Index);
}
}
