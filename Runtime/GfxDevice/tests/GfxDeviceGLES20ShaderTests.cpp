// Passes of parsed shaders applied to the ES 2.0 device and drawn: programs
// made through the device, their values and textures from property sheets and
// property blocks, fixed-function stages from sheets, and lighting state.
#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/Program.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/GfxDevice/tests/TexturedProgramShader.h"
#include "Runtime/Utilities/LogAssert.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Tintscape;

namespace
{
// Emptied at the end of SetUp, so each test sees only the errors from its own body.
std::vector<std::string> s_Errors;

// Sheets and blocks are keyed by these integer IDs and not by the name.
int ID(const char* name)
{
	return GetPropertyNameID(name);
}

class GfxDeviceGLES20ShaderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES2));
		AddLogListener([](LogType type, const char* format, va_list args) {
			char buffer[1024];
			vsnprintf(buffer, sizeof(buffer), format, args);
			if (type == LogType_Error)
				s_Errors.push_back(buffer);
		});
		device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
		// The device is made current before the library starts up, because the programs of parsed
		// shaders are created through it.
		SetGfxDevice(device.get());
		InitializeLibrary();
		device->SetViewport(0, 0, 8, 4);
		s_Errors.clear();
	}
	void TearDown() override
	{
		// The shader and sheet go first, while the library, the device and the context they were
		// made with still exist. The rest follows in the reverse order of SetUp.
		shader.reset();
		sheet.reset();
		CleanupLibrary();
		SetGfxDevice(nullptr);
		device.reset();
		ClearLogListeners();
		gl.Destroy();
	}
	// Parses the text and returns the first pass of its first subshader, with a new empty sheet
	// beside it. The reference points into the shader member, so the next Load invalidates it
	// along with everything stored in the old sheet.
	Pass& Load(const char* text)
	{
		std::unique_ptr<ParserShader> tree;
		ShaderErrors errors;
		shader.reset(ParseShader(text, std::strlen(text), tree, errors, kRendererGLES20));
		EXPECT_NE(nullptr, shader) << (errors.GetEntries().empty() ? "" : errors.GetEntries().begin()->message);
		sheet = std::make_unique<PropertySheet>();
		return *shader->GetSubShader(0).GetPass(0);
	}
	// A 1x1 RGBA texture bound to the sheet's texture property.
	void BindTexture(const char* property, int textureID, const uint8_t texel[4])
	{
		device->UploadTexture2D(textureID, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, true, 0, 0);
		device->SetTextureParams(textureID, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
		// Fills the texture entry by hand, as no texture object exists here. Both ID fields get
		// the same value, since there is no substitute texture in play.
		TexEnv& env = *sheet->GetOrCreateTexEnv(ID(property)).texEnv;
		env.textureID = env.effectiveTextureID = textureID;
		env.textureDimension = kTexDim2D;
	}
	// Draws with whatever pass was applied last and sends no vertex colour, so the pixel depends
	// on the pass, its textures and its values. The clear to zero keeps an earlier draw from being
	// mistaken for this one.
	std::vector<uint8_t> DrawAndRead()
	{
		const float black[] = { 0, 0, 0, 0 };
		device->Clear(kGfxClearAll, black, 1.0f, 0);
		device->ImmediateBegin(kPrimitiveQuads);
		const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
		for (int i = 0; i < 4; ++i)
		{
			device->ImmediateTexCoord(0, (corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2, 0);
			device->ImmediateVertex(corners[i][0], corners[i][1], 0);
		}
		device->ImmediateEnd();
		std::vector<uint8_t> pixel(4);
		device->ReadScreenPixels(4, 2, 1, 1, pixel.data());
		return pixel;
	}

	GLContextFixture gl;
	std::unique_ptr<GfxDeviceGLES20> device;
	std::unique_ptr<IntShader> shader;
	std::unique_ptr<PropertySheet> sheet;
};

void ExpectPixel(const std::vector<uint8_t>& pixel, int r, int g, int b, int a, const char* what)
{
	const int expected[] = { r, g, b, a };
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(expected[i], pixel[i], 2) << what << " component " << i;
}

} // namespace

// Follows one pass through the three places its values can come from: the sheet, a property block
// laid over it, and the global sheet as fallback.
TEST_F(GfxDeviceGLES20ShaderTest, ProgramsComeFromTheDeviceAndDrawWithSheetValuesTexturesAndBlocks)
{
	Pass& pass = Load(kTexturedProgramShaderText);
	SubProgram* vertex = pass.GetProgram(kVertexProgramSlot)->GetMatchingSubProgram();
	ASSERT_NE(nullptr, vertex);
	ASSERT_EQ(kGpuProgramGLSLES20, vertex->GetGpuProgram()->GetKind());
	EXPECT_EQ(4u, vertex->GetParamSetCount());
	EXPECT_EQ(kShaderChannelVertex, vertex->GetChannels().GetSourceForTarget(1));
	EXPECT_EQ(kShaderChannelTexCoord0, vertex->GetChannels().GetSourceForTarget(5));

	const uint8_t texel[4] = { 200, 100, 40, 255 };
	BindTexture("_MainTex", 90, texel);
	// The texel (200, 100, 40, 255) times this colour gives (200, 50, 10, 255), and a scale of 1
	// leaves that unchanged.
	sheet->SetVector(ID("_Color"), Vector4f(1.0f, 0.5f, 0.25f, 1.0f));
	sheet->SetFloat(ID("_Scale"), 1.0f);

	// Compares addresses: ApplyPass must return the vertex program's own channel bindings.
	EXPECT_EQ(&vertex->GetChannels(), pass.ApplyPass(sheet.get()));
	EXPECT_TRUE(device->IsShaderActive());
	ExpectPixel(DrawAndRead(), 200, 50, 10, 255, "sheet values and texture");

	// A block overrides the next draw only; a float given for the vector reads
	// as (x, 0, 0, 0), not as the values stored after it.
	MaterialPropertyBlock vectors, floatForVector;
	// With the scale of 0.5 below, red becomes 200 * 0.5 * 0.5 = 50 and alpha 255 * 0.5, about
	// 128. The draw after it must show the sheet's values again without another ApplyPass.
	vectors.AddVector(ID("_Color"), Vector4f(0.5f, 1.0f, 1.0f, 1.0f));
	vectors.AddFloat(ID("_Scale"), 0.5f);
	// Read as (0.5, 0, 0, 0), this leaves red at 200 * 0.5 = 100 and the other components, alpha
	// included, at 0.
	floatForVector.AddFloat(ID("_Color"), 0.5f);
	floatForVector.AddFloat(ID("_Scale"), 1.0f);
	// A property unknown to the program must be skipped without affecting the ones before it.
	floatForVector.AddVector(ID("_NotInTheProgram"), Vector4f(1, 1, 1, 1));
	device->SetMaterialProperties(vectors);
	ExpectPixel(DrawAndRead(), 50, 50, 20, 128, "block over the sheet");
	ExpectPixel(DrawAndRead(), 200, 50, 10, 255, "block emptied by the draw");
	device->SetMaterialProperties(floatForVector);
	ExpectPixel(DrawAndRead(), 100, 0, 0, 0, "float for a vector");

	// Values missing from the sheet come from the global sheet.
	sheet = std::make_unique<PropertySheet>();
	// The new sheet holds the texture but neither _Color nor _Scale, which forces the lookup into
	// the global sheet.
	BindTexture("_MainTex", 91, texel);
	GetGlobalProperties()->SetVector(ID("_Color"), Vector4f(0, 1, 0, 1));
	GetGlobalProperties()->SetFloat(ID("_Scale"), 1.0f);
	// Applied again because the sheet it used before has been destroyed.
	pass.ApplyPass(sheet.get());
	ExpectPixel(DrawAndRead(), 0, 100, 0, 255, "global sheet");
	// The message is evaluated only when the check fails, so the first element exists whenever it
	// is read.
	EXPECT_TRUE(s_Errors.empty()) << s_Errors[0];
}

TEST_F(GfxDeviceGLES20ShaderTest, FixedFunctionStagesTakeTheirTextureAndConstantFromTheSheet)
{
	// A pass without programs: the texture and the constant colour of its single stage are both
	// looked up in the sheet by property name.
	Pass& pass = Load(R"(Shader "Test/Combiner" {
		Properties { _MainTex ("Base", 2D) = "white" {} _Tint ("Tint", Color) = (1, 1, 1, 1) }
		SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Tint] combine texture * constant } } }
	})");
	const uint8_t texel[4] = { 200, 100, 40, 255 };
	BindTexture("_MainTex", 92, texel);
	sheet->SetVector(ID("_Tint"), Vector4f(0.5f, 1.0f, 1.0f, 0.5f));
	ASSERT_TRUE(pass.IsSupported(sheet.get()));

	pass.ApplyPass(sheet.get());
	// No program may be active, otherwise the draw would not go through the generated
	// fixed-function one.
	EXPECT_FALSE(device->IsShaderActive());
	EXPECT_EQ(1, device->GetActiveUnitCount());
	EXPECT_EQ(92, device->GetTextureUnit(0).textureID);
	// (200, 100, 40, 255) times the tint (0.5, 1, 1, 0.5) gives (100, 100, 40, 128).
	ExpectPixel(DrawAndRead(), 100, 100, 40, 128, "texture times constant");
	EXPECT_TRUE(s_Errors.empty()) << s_Errors[0];
}

TEST_F(GfxDeviceGLES20ShaderTest, ColorMaterialOfTheShaderLanguageReachesTheDeviceConverted)
{
	struct Case
	{
		const char* mode;
		bool ambientAndDiffuse, emission;
	};
	// Each mode must set its own flag and leave the other one off, so a mode number passed on with
	// the wrong meaning is noticed.
	const Case cases[] = { { "AmbientAndDiffuse", true, false }, { "Emission", false, true } };
	for (const Case& c : cases)
	{
		const std::string text = std::string(R"(Shader "Test/Lit" { SubShader { Pass { Lighting On ColorMaterial )") +
								 c.mode + " } } }";
		Load(text.c_str()).ApplyPass(sheet.get());
		// Reads the result from the state the device would generate a program for, so nothing has
		// to be drawn.
		const FixedFunctionStateGLES20 state = device->BuildFixedFunctionState();
		EXPECT_TRUE(state.lightingEnabled) << c.mode;
		EXPECT_EQ(c.ambientAndDiffuse, state.useVertexColorAsAmbientAndDiffuse) << c.mode;
		EXPECT_EQ(c.emission, state.useVertexColorAsEmission) << c.mode;
	}
	EXPECT_TRUE(s_Errors.empty()) << s_Errors[0];
}
