#pragma once
// The shader inputs the engine supplies itself, by fixed name and index: state
// matrices the device computes before each draw, and the vectors, matrices and
// textures whose values live in the device. Shaders, property names and both
// back ends read this one table.

enum
{
	kBuiltinStateMatrixCount = 16,
	kBuiltinVectorParamCount = 96,
	kBuiltinMatrixParamCount = 12,
	kBuiltinTexEnvParamCount = 14
};

enum BuiltinStateMatrix
{
	kShaderMatMVP = 0,
	kShaderMatModelView,
	kShaderMatWorld,
	kShaderMatProj,
	kShaderMatWorldInverse,
	kShaderMatTransMV,
	kShaderMatInvTransMV,
	kShaderMatTexture0,
	kShaderMatTexture7 = kShaderMatTexture0 + 7,
	kShaderMatNormalMatrix
};

// Vector indices that the device code names; the rest are reached by name.
enum BuiltinVectorParam
{
	kShaderVecLight0Diffuse = 0,
	kShaderVecLight0Position = 4,
	kShaderVecLight0SpotDirection = 8,
	kShaderVecLight0Atten = 12,
	kShaderVecLightModelAmbient = 16,
	kShaderVecWorldSpaceLightPos0 = 17,
	kShaderVecLightColor0 = 18,
	kShaderVecWorldSpaceCameraPos = 19,
	kShaderVecProjectionParams = 20,
	kShaderVecScreenParams = 21,
	kShaderVecZBufferParams = 22,
	kShaderVecScale = 40,
	kShaderVecTime = 48,
	kShaderVecLightmapST = 56,
	kShaderVecFogStart = 57,
	kShaderVecFogEnd = 58,
	kShaderVecFogDensity = 59,
	kShaderVecFogColor = 60,
	kShaderVecColorSpaceGrey = 61,
	kShaderVecNPOTScale = 62,
	kShaderVecWhiteTexelSize = 63,
	kShaderVecFFColor = 79,
	kShaderVecFFTextureEnvColor0 = 80,
	kShaderVecFFMatEmission = 88,
	kShaderVecFFMatAmbient = 89,
	kShaderVecFFMatDiffuse = 90,
	kShaderVecFFMatSpecular = 91,
	kShaderVecFFMatShininess = 92,
	kShaderVecFFAlphaTestRef = 93,
	kShaderVecFFFogColor = 94,
	kShaderVecFFFogParams = 95
};

enum BuiltinMatrixParam
{
	kShaderMatWorldToCamera = 0,
	kShaderMatCameraToWorld,
	kShaderMatWorldToShadow,
	kShaderMatLightmapMatrix = 6,
	kShaderMatProjector,
	kShaderMatProjectorDistance,
	kShaderMatProjectorClip,
	kShaderMatGUIClipTextureMatrix,
	kShaderMatLightMatrix
};

enum BuiltinTexEnvParam
{
	kShaderTexEnvWhite = 0,
	kShaderTexEnvBlack,
	kShaderTexEnvRed,
	kShaderTexEnvGray,
	kShaderTexEnvGrey,
	kShaderTexEnvGrayscaleRamp,
	kShaderTexEnvGreyscaleRamp,
	kShaderTexEnvBump,
	kShaderTexEnvLightmap,
	kShaderTexEnvOrvexLightmap,
	kShaderTexEnvOrvexLightmapInd,
	kShaderTexEnvOrvexLightmapThird,
	kShaderTexEnvDitherMaskLOD,
	kShaderTexEnvRandomRotation16
};

// The names of the tables; the index must be in range.
const char* GetBuiltinStateMatrixName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

// The name maps (tables plus aliases, sorted by name): built by the property
// name interning before its first lookup, freed at its shut-down.
void InitBuiltinParamNameMaps();
void CleanupBuiltinParamNameMaps();
bool AreBuiltinParamNameMapsInitialized();

// True and the index (written when outIndex is not null) when the name is
// built in; case-sensitive.
bool FindBuiltinStateMatrix(const char* name, int* outIndex);
bool FindBuiltinVectorParam(const char* name, int* outIndex);
bool FindBuiltinMatrixParam(const char* name, int* outIndex);
bool FindBuiltinTexEnvParam(const char* name, int* outIndex);
