#pragma once
// The device-independent vocabulary of the graphics device: engine
// enumerations, render-state descriptions and the small records the device
// operations take. The values are fixed: shaders, serialized assets and both
// OpenGL ES back ends rely on them.
#include "Runtime/Utilities/GLSLUtilities.h"
#include <cstdint>

enum GfxDeviceRenderer
{
	kGfxRendererOpenGLES = 7,
	kGfxRendererOpenGLES20 = 8
};

enum GfxClearFlags
{
	kGfxClearColor = 1,
	kGfxClearDepth = 2,
	kGfxClearStencil = 4,
	kGfxClearAll = 7
};

// Compare functions of depth, stencil and alpha tests. Disabled and never both
// mean "no test" to the devices.
enum CompareFunction
{
	kFuncDisabled = 0,
	kFuncNever,
	kFuncLess,
	kFuncEqual,
	kFuncLEqual,
	kFuncGreater,
	kFuncNotEqual,
	kFuncGEqual,
	kFuncAlways,
	kFuncCount
};

enum BlendMode
{
	kBlendZero = 0,
	kBlendOne,
	kBlendDstColor,
	kBlendSrcColor,
	kBlendOneMinusDstColor,
	kBlendSrcAlpha,
	kBlendOneMinusSrcColor,
	kBlendDstAlpha,
	kBlendOneMinusDstAlpha,
	kBlendSrcAlphaSaturate,
	kBlendOneMinusSrcAlpha,
	kBlendCount
};

enum BlendOp
{
	kBlendOpAdd = 0,
	kBlendOpSub,
	kBlendOpRevSub,
	kBlendOpMin,
	kBlendOpMax,
	kBlendOpCount
};

enum StencilOp
{
	kStencilOpKeep = 0,
	kStencilOpZero,
	kStencilOpReplace,
	kStencilOpIncrSat,
	kStencilOpDecrSat,
	kStencilOpInvert,
	kStencilOpIncrWrap,
	kStencilOpDecrWrap,
	kStencilOpCount
};

enum CullMode
{
	kCullOff = 0,
	kCullFront,
	kCullBack,
	kCullCount
};

// Colour write mask bits of a blend state.
enum ColorWriteMask
{
	kColorWriteA = 1,
	kColorWriteB = 2,
	kColorWriteG = 4,
	kColorWriteR = 8,
	kColorWriteAll = 15
};

enum TextureDimension
{
	kTexDimNone = 0,
	kTexDim1D,
	kTexDim2D,
	kTexDim3D,
	kTexDimCUBE,
	kTexDimAny,
	kTexDimCount
};

enum TextureFilterMode
{
	kTexFilterNearest = 0,
	kTexFilterBilinear,
	kTexFilterTrilinear,
	kTexFilterCount
};

enum TextureWrapMode
{
	kTexWrapRepeat = 0,
	kTexWrapClamp,
	kTexWrapCount
};

// Texture-coordinate generation of a texture unit.
enum TexGenMode
{
	kTexGenDisabled = 0,
	kTexGenSphereMap,
	kTexGenObject,
	kTexGenEyeLinear,
	kTexGenCubeReflect,
	kTexGenCubeNormal,
	kTexGenCount
};

// Texture format numbers; the values not listed are invalid.
enum TextureFormat
{
	kTexFormatAlpha8 = 1,
	kTexFormatARGB4444 = 2,
	kTexFormatRGB24 = 3,
	kTexFormatRGBA32 = 4,
	kTexFormatARGB32 = 5,
	kTexFormatARGBFloat = 6,
	kTexFormatRGB565 = 7,
	kTexFormatBGR24 = 8,
	kTexFormatAlpha16 = 9,
	kTexFormatDXT1 = 10,
	kTexFormatDXT3 = 11,
	kTexFormatDXT5 = 12,
	kTexFormatTiled13 = 13,
	kTexFormatTiled20 = 20,
	kTexFormatPVRTC2RGB = 30,
	kTexFormatPVRTC2RGBA = 31,
	kTexFormatPVRTC4RGB = 32,
	kTexFormatPVRTC4RGBA = 33,
	kTexFormatETC1RGB = 34,
	kTexFormatATCRGB = 35,
	kTexFormatATCRGBA = 36,
	kTexFormatBGRA32 = 37,
	kTexFormatReserved38 = 38,
	kTexFormatReserved40 = 40,
	kTexFormatTotalCount = 41
};

// True for the block, tiled and reserved formats (10-20, 30-36, 38-40).
bool IsCompressedTextureFormat(int format);

enum RenderTextureFormat
{
	kRTFormatARGB32 = 0,
	kRTFormatDepth,
	kRTFormatARGBHalf,
	kRTFormatShadowMap,
	kRTFormatRGB565,
	kRTFormatARGB4444,
	kRTFormatARGB1555,
	kRTFormatDefault,
	kRTFormat8,
	kRTFormatDefaultHDR,
	kRTFormat10,
	kRTFormatCount
};

inline bool IsDepthRenderTextureFormat(int format)
{
	return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

enum DepthBufferFormat
{
	kDepthFormatNone = 0,
	kDepthFormat16,
	kDepthFormat24
};

// Flags of CreateRenderColorSurface and CreateRenderDepthSurface.
enum SurfaceCreateFlags
{
	kSurfaceCreateCubemap = 1,
	kSurfaceCreateMipmap = 2,
	kSurfaceCreateSRGB = 4,
	kSurfaceCreateShadowmap = 8
};

// Normalisation of normals, as passed to SetNormalizationBackface.
enum NormalizationMode
{
	kNormalizationDisabled = 0,
	kNormalizationScale = 2,
	kNormalizationFull = 4
};

// Fog modes 0 off, 1 linear, 2 exponential, 3 exponential squared (FogMode);
// -1 marks the device's fog as unset.
enum
{
	kFogUnknown = -1,
	kFogModeCount = 4
};

enum ColorMaterialMode
{
	kColorMatDisabled = 0,
	kColorMatAmbientAndDiffuse,
	kColorMatEmission
};

// Primitive modes of ImmediateBegin.
enum GfxPrimitiveType
{
	kPrimitiveTriangles = 0,
	kPrimitiveTriangleStripDeprecated,
	kPrimitiveQuads,
	kPrimitiveLines
};

enum LightType
{
	kLightSpot = 0,
	kLightDirectional,
	kLightPoint
};

// Render-state descriptions. Each is compared byte-wise when the device looks
// up its state object, so they are kept free of padding holes: construct them
// zeroed (value-initialised) or through InitDefault.
struct GfxBlendState
{
	int srcBlend, dstBlend;
	int srcBlendAlpha, dstBlendAlpha;
	int blendOp, blendOpAlpha;
	int renderTargetWriteMask;
	int alphaTest;
	bool alphaToMask;
	uint8_t padding[3];

	void InitDefault();
};

struct GfxDepthState
{
	bool depthWrite;
	uint8_t padding[3];
	int depthFunc;

	void InitDefault();
};

struct GfxStencilState
{
	bool stencilEnable;
	uint8_t readMask;
	uint8_t writeMask;
	uint8_t padding;
	int stencilFuncFront, stencilFailOpFront, stencilZFailOpFront, stencilPassOpFront;
	int stencilFuncBack, stencilFailOpBack, stencilZFailOpBack, stencilPassOpBack;

	void InitDefault();
};

struct GfxRasterState
{
	int cullMode;
	int32_t depthBias;
	float slopeScaledDepthBias;

	void InitDefault();
};

// Device state objects: the description, then the GL values the back ends
// translated it into (unused fields stay zero on back ends that need none).
struct DeviceBlendState
{
	GfxBlendState sourceState;
};

struct DeviceDepthState
{
	GfxDepthState sourceState;
	int glFunc;
};

struct DeviceStencilState
{
	GfxStencilState sourceState;
	int glFuncFront, glFailFront, glZFailFront, glPassFront;
	int glFuncBack, glFailBack, glZFailBack, glPassBack;
};

struct DeviceRasterState
{
	GfxRasterState sourceState;
};

// A light in view space, filled by the light component.
struct GfxVertexLight
{
	float position[4];       // w 1 for spot and point lights; a directional light's direction with w 0
	float spotDirection[4];  // (1, 0, 0, 0) for non-spot lights
	float color[4];
	float range;
	float quadAtten;         // 25 / range^2 for spot and point lights, 0 for directional
	float spotAngle;         // degrees; -1 for non-spot lights
	int type;                // LightType
};

struct GfxFogParams
{
	int mode;                // FogMode
	float color[4];
	float start, end, density;

	void Invalidate();
};

// One frame's drawing counters.
struct GfxDeviceStats
{
	struct Counters
	{
		uint32_t renderTargetChanges;
		uint32_t vertexBufferUploads, vertexBufferUploadBytes;
		uint32_t indexBufferUploads, indexBufferUploadBytes;
		uint32_t drawCalls;
		uint32_t triangles;
		uint32_t submittedTriangles;
		uint32_t vertices;
		uint32_t batches;
		uint32_t batchedMeshes;
		uint32_t batchedTriangles, batchedVertices;
		uint64_t drawTime;
		uint64_t batchTime;
		uint64_t clearTime;
	};
	struct FrameTimer
	{
		double startTime;
		float elapsed;
		bool running;
	};

	Counters counters;
	int screenWidth, screenHeight, screenSamples, screenBytes;
	int renderTextureBytes;
	FrameTimer timer;

	GfxDeviceStats();
	void ResetCounters();
	// One draw of a caller-reported primitive count; indexCount 0 takes the
	// primitives as submitted.
	void AddDrawCall(uint32_t triangles, uint32_t vertices, uint32_t indexCount, bool strip, uint64_t ticks);
};

// Device objects of the back ends, opaque to their users.
struct RenderSurfaceBase;
typedef RenderSurfaceBase* RenderSurfaceHandle;
struct TextureCombinersBase;
typedef TextureCombinersBase* TextureCombinersHandle;
