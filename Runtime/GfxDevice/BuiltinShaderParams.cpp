/*
 * Maps the fixed names of the engine's own shader inputs to table indices and back. The order of
 * each name array is the numbering itself, so it has to agree with the enums in the header.
 * InitBuiltinParamNameMaps turns the arrays and their aliases into four lists held by gNameMaps.
 * The Find functions search those lists and may run only between Init and Cleanup, while the Get
 * functions read the arrays and need no set-up. Nothing here takes a lock; FastPropertyName holds
 * its own around these calls.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// A name's position is its BuiltinStateMatrix value: _Object2World stands third, so it is index 2,
// kShaderMatWorld. A list shorter than the count would still compile and leave null pointers at
// its end, which the strcmp in FillMap's sort cannot take.
const char* const kStateMatrixNames[kBuiltinStateMatrixCount] = {
	"glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "glstate_matrix_projection",
	"_World2Object", "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
	"glstate_matrix_texture0", "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3",
	"glstate_matrix_texture4", "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7",
	"_glesNormalMatrix",
};

// Add or remove a name only together with the header's numbers, as everything after it shifts.
// Names of a kind lie side by side, so a first index plus an offset finds one:
// _glesTextureEnvColor3 is kShaderVecFFTextureEnvColor0 + 3 = 83.
const char* const kVectorParamNames[kBuiltinVectorParamCount] = {
	"orvex_LightColor0", "orvex_LightColor1", "orvex_LightColor2", "orvex_LightColor3",
	"orvex_LightPosition0", "orvex_LightPosition1", "orvex_LightPosition2", "orvex_LightPosition3",
	"glstate_light0_spotDirection", "glstate_light1_spotDirection", "glstate_light2_spotDirection", "glstate_light3_spotDirection",
	"orvex_LightAtten0", "orvex_LightAtten1", "orvex_LightAtten2", "orvex_LightAtten3",
	"glstate_lightmodel_ambient",
	"_WorldSpaceLightPos0", "_LightColor0",
	"_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
	"_LightPositionRange", "orvex_Ambient", "orvex_LightmapFade",
	"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
	"_LightShadowData", "orvex_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
	"orvex_ShadowSplitSpheres0", "orvex_ShadowSplitSpheres1", "orvex_ShadowSplitSpheres2", "orvex_ShadowSplitSpheres3",
	"orvex_ShadowSplitSqRadii", "orvex_ShadowFadeCenterAndType",
	"orvex_Scale",
	"orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr", "orvex_SHBg", "orvex_SHBb", "orvex_SHC",
	"_Time", "_SinTime", "_CosTime", "_PiTime",
	"orvex_4LightPosX0", "orvex_4LightPosY0", "orvex_4LightPosZ0", "orvex_4LightAtten0",
	"orvex_LightmapST",
	"orvex_FogStart", "orvex_FogEnd", "orvex_FogDensity", "orvex_FogColor",
	"orvex_ColorSpaceGrey", "orvex_NPOTScale",
	"white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
	"grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize",
	"lightmap_TexelSize", "orvex_Lightmap_TexelSize", "orvex_LightmapInd_TexelSize", "orvex_LightmapThird_TexelSize",
	"_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize", "orvex_RandomRotation16_TexelSize",
	"_glesFFColor",
	"_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2", "_glesTextureEnvColor3",
	"_glesTextureEnvColor4", "_glesTextureEnvColor5", "_glesTextureEnvColor6", "_glesTextureEnvColor7",
	"_glesFrontMaterial.emission", "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse",
	"_glesFrontMaterial.specular", "_glesFrontMaterial.shininess",
	"_glesAlphaTestReference", "_glesFogColor", "_glesFogParams",
};

const char* const kMatrixParamNames[kBuiltinMatrixParamCount] = {
	"_WorldToCamera", "_CameraToWorld", "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3",
	"orvex_LightmapMatrix", "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix",
	"_LightMatrix0",
};

const char* const kTexEnvParamNames[kBuiltinTexEnvParamCount] = {
	"white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump",
	"lightmap", "orvex_Lightmap", "orvex_LightmapInd", "orvex_LightmapThird", "_DitherMaskLOD",
	"orvex_RandomRotation16",
};

struct NameAlias
{
	const char* name;
	int index;
};

// Second names for entries that already have an index. They can be looked up but are not given
// back: glstate_light0_diffuse finds 0, and GetBuiltinVectorParamName(0) returns
// orvex_LightColor0. The numbers are bare positions in kVectorParamNames and must follow when that
// table changes.
const NameAlias kVectorAliases[] = {
	{ "glstate_light0_diffuse", 0 }, { "glstate_light1_diffuse", 1 }, { "glstate_light2_diffuse", 2 },
	{ "glstate_light3_diffuse", 3 }, { "glstate_light0_position", 4 }, { "glstate_light1_position", 5 },
	{ "glstate_light2_position", 6 }, { "glstate_light3_position", 7 }, { "glstate_light0_attenuation", 12 },
	{ "glstate_light1_attenuation", 13 }, { "glstate_light2_attenuation", 14 }, { "glstate_light3_attenuation", 15 },
};

// Both orvex_World2Shadow and orvex_World2Shadow0 lead to index 2, _World2Shadow; the others go on
// one by one to 5, _World2Shadow3.
const NameAlias kMatrixAliases[] = {
	{ "orvex_World2Shadow", 2 }, { "orvex_World2Shadow0", 2 }, { "orvex_World2Shadow1", 3 },
	{ "orvex_World2Shadow2", 4 }, { "orvex_World2Shadow3", 5 },
};

typedef std::vector<NameAlias> NameMap;

struct BuiltinNameMaps
{
	NameMap stateMatrices, vectors, matrices, texEnvs;
};

BuiltinNameMaps* gNameMaps = nullptr;

void FillMap(NameMap& map, const char* const* names, int count, const NameAlias* aliases = nullptr, int aliasCount = 0)
{
	for (int i = 0; i < count; ++i)
		map.push_back(NameAlias{ names[i], i });
	map.insert(map.end(), aliases, aliases + aliasCount);
	std::sort(map.begin(), map.end(), [](const NameAlias& a, const NameAlias& b) { return std::strcmp(a.name, b.name) < 0; });
}

bool FindInMap(const NameMap& map, const char* name, int* outIndex)
{
	// Compares the full name with one entry after another until one matches. A miss leaves
	// outIndex unwritten.
	for (const NameAlias& entry : map)
	{
		if (std::strcmp(entry.name, name) == 0)
		{
			if (outIndex)
				*outIndex = entry.index;
			return true;
		}
	}
	return false;
}
}

const char* GetBuiltinStateMatrixName(int index) { return kStateMatrixNames[index]; }
const char* GetBuiltinVectorParamName(int index) { return kVectorParamNames[index]; }
const char* GetBuiltinMatrixParamName(int index) { return kMatrixParamNames[index]; }
const char* GetBuiltinTexEnvParamName(int index) { return kTexEnvParamNames[index]; }

void InitBuiltinParamNameMaps()
{
	// A repeated call keeps the maps that are there; building again without this test would leak
	// them.
	if (gNameMaps)
		return;
	gNameMaps = new BuiltinNameMaps();
	FillMap(gNameMaps->stateMatrices, kStateMatrixNames, kBuiltinStateMatrixCount);
	FillMap(gNameMaps->vectors, kVectorParamNames, kBuiltinVectorParamCount, kVectorAliases, std::size(kVectorAliases));
	FillMap(gNameMaps->matrices, kMatrixParamNames, kBuiltinMatrixParamCount, kMatrixAliases, std::size(kMatrixAliases));
	FillMap(gNameMaps->texEnvs, kTexEnvParamNames, kBuiltinTexEnvParamCount);
}

void CleanupBuiltinParamNameMaps()
{
	delete gNameMaps;
	gNameMaps = nullptr;
}

bool AreBuiltinParamNameMapsInitialized() { return gNameMaps != nullptr; }

// These four use gNameMaps without a null test, so Init must have run. BuiltinID does not ask the
// state matrices, so _Object2World interned as a property name gets an ordinary ID.
bool FindBuiltinStateMatrix(const char* name, int* outIndex) { return FindInMap(gNameMaps->stateMatrices, name, outIndex); }
bool FindBuiltinVectorParam(const char* name, int* outIndex) { return FindInMap(gNameMaps->vectors, name, outIndex); }
bool FindBuiltinMatrixParam(const char* name, int* outIndex) { return FindInMap(gNameMaps->matrices, name, outIndex); }
bool FindBuiltinTexEnvParam(const char* name, int* outIndex) { return FindInMap(gNameMaps->texEnvs, name, outIndex); }
