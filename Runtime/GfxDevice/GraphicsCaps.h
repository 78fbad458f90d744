#pragma once
// What the graphics device can do. Filled once from the current OpenGL ES
// context right before the device is constructed; read-only afterwards.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include <string>

struct GraphicsCaps
{
	std::string rendererString;
	std::string vendorString;
	std::string versionString;
	std::string driverVersionString;
	int shaderCaps = 5;
	float videoMemoryMB = 16.0f;
	int maxLights = 8;
	int maxAnisoLevel = 1;
	int maxTexImageUnits = 1;
	int maxTexCoords = 1;
	int maxTexUnits = 1;
	int maxTextureSize = 256;
	int maxCubeMapSize = 64;
	int maxRenderTextureSize = 128;
	bool hasAnisoFilter = false;
	bool hasMipLevelBias = false;
	bool hasMipMaxLevel = false;
	bool shaderParserFlag = true;
	bool cameraDepthFlag = false;
	bool hasMultiSampleRenderTargets = false;
	bool hasBlendSrcAlphaDstColor = false;   // the colour factors on the "other" side are allowed
	bool hasSeparateAlphaBlend = false;
	bool hasBlendMinMax = false;
	bool imageLoadingFlag = false;
	bool renderTextureFlag = false;
	bool supportsTextureFormat[kTexFormatTotalCount] = {};
	bool supportsRenderTextureFormat[kRTFormatCount] = {};
	bool hasCubeMaps = false;
	bool has3DTextures = false;
	int npot = 0;                            // 0 none, 1 restricted, 2 full
	bool hasSRGBReadWrite = false;
	bool hasRenderToTexture = false;
	bool hasRenderToCubemap = false;
	bool hasStencilInDepthTexture = false;   // packed depth-stencil
	bool hasDepthTextures = false;
	bool hasDepthStencilTextures = false;
	bool hasNativeShadowMap = false;
	bool hasTwoSidedStencil = false;
	bool forwardRenderingFlag = true;
	bool meshFlag = false;

	struct GLES1
	{
		bool hasVertexArrayObject = false;
		bool has24DepthForFBO = false;
		bool isPowerVR = false;
		bool needsOpaqueMainClear = false;
	} gles1;

	bool hasGLSL = false;
	int maxAttributes = 0;

	struct GLES2
	{
		bool has24DepthForFBO = false;
		bool hasVertexArrayObject = false;
		bool hasMapBuffer = false;
		bool isPowerVRorAdreno = false;
		bool needsColorMaskWorkaround = false;
		bool needsOpaqueMainClear = false;
		bool hasDynamicGeometryInClientMemory = false;
	} gles2;

	bool screenManagerFlag = false;
	bool renderTextureCreationFlag = false;
	bool meshRendererFlag = false;

	GraphicsCaps();
};

extern GraphicsCaps gGraphicsCaps;

// Whether the context's extension list holds the name as a whole, blank-
// separated token. The list is read once per context (see ResetGLExtensions).
bool QueryGLExtension(const char* name);
bool HasExtensionInString(const char* extensions, const char* name);
// Forgets the list read from the previous context.
void ResetGLExtensions();

// Fill the record from the current context.
void PrintGLESRendererInfo(GraphicsCaps& caps);
void ProbeGLESCapabilitiesES1(GraphicsCaps& caps);
void ProbeGLESCapabilitiesES2(GraphicsCaps& caps);

// The estimate of video memory from the free memory in megabytes.
int EstimateVideoMemoryMB(int freeMemoryMB);

// Render-texture format tests need a context: begin, test, end.
void BeginRenderTextureFormatTests();
bool TestRenderTextureFormat(unsigned internalFormat, unsigned format, unsigned type);
void EndRenderTextureFormatTests();
