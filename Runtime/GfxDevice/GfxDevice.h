#pragma once
// The one interface through which every drawing subsystem reaches the GPU.
// The device caches the GL state it sets and calls GL only on a change; code
// that talks to GL behind its back calls InvalidateState afterwards.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SkinMeshJob.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector4.h"
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class VBO;
class DynamicVBO;
class GpuProgram;
class RenderTexture;
class ImageReference;
class MaterialPropertyBlock;
struct SkinMeshInfo;
class ChannelAssigns;
struct VertexBufferData;
struct IndexBufferData;
template<class T> class List;
namespace Tintscape
{
class SubProgram;
class PropertySheet;
class ShaderErrors;
struct FloatOrProperty;
struct VectorOrProperty;
struct TexStage;
}
typedef Tintscape::PropertySheet PropertySheet;

// Where a program takes one of the built-in state matrices: location -1 when
// it does not use it.
struct StateMatrixBinding
{
	int location;
	int16_t rows;
	int16_t cols;

	void Unbind() { location = -1; rows = 0; cols = 0; }
};

// A built-in texture environment: the texture that a built-in texture name
// (white, black, lightmap, ...) stands for on the device.
struct BuiltinTexEnv
{
	int textureID = 0;
	int dimension = kTexDimNone;
	float texelSize[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

// The device's built-in shader parameter values, indexed like the name tables.
struct BuiltinShaderParamValues
{
	Vector4f vectors[kBuiltinVectorParamCount];
	Matrix4x4f matrices[kBuiltinMatrixParamCount];
	BuiltinTexEnv texEnvs[kBuiltinTexEnvParamCount];

	BuiltinShaderParamValues();
	const Vector4f& GetVectorParam(int index) const { return vectors[index]; }
	Vector4f& GetWritableVectorParam(int index) { return vectors[index]; }
	void SetVectorParam(int index, const Vector4f& value) { vectors[index] = value; }
	const Matrix4x4f& GetMatrixParam(int index) const { return matrices[index]; }
	Matrix4x4f& GetWritableMatrixParam(int index) { return matrices[index]; }
	BuiltinTexEnv& GetWritableTexEnvParam(int index) { return texEnvs[index]; }
};

class GfxDevice
{
public:
	GfxDevice();
	virtual ~GfxDevice();

	GfxDevice(const GfxDevice&) = delete;
	GfxDevice& operator=(const GfxDevice&) = delete;

	// --- State, clearing and render-state objects ---
	virtual void InvalidateState() = 0;
	virtual void SetStoredValue(int value) {}
	virtual void InvalidateCombinerCache() = 0;
	// Flags bit 0 colour, bit 1 depth, bit 2 stencil.
	virtual void Clear(unsigned clearFlags, const float color[4], float depth, int stencil) = 0;
	virtual void SetInvertProjectionMatrix(bool enable) = 0;
	virtual bool GetInvertProjectionMatrix() const = 0;

	// One state object per distinct description, kept for the device's lifetime.
	virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
	virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
	virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
	virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;

	virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
	virtual void SetRasterState(const DeviceRasterState* state) = 0;
	virtual void SetDepthState(const DeviceDepthState* state) = 0;
	virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
	virtual void SetSRGBWrite(bool enable) = 0;
	virtual bool GetSRGBWrite() = 0;
	virtual void SetUserBackfaceMode(bool enable) = 0;

	// --- Matrices and fixed-function transform state ---
	// The world matrix, then the normalisation and back-face mode of the
	// transform type (the scale class bits of a Transform).
	virtual void SetWorldMatrixAndType(const float matrix[16], unsigned transformType);
	virtual void SetWorldMatrix(const float matrix[16]) = 0;
	// Also resets the world matrix to identity.
	virtual void SetViewMatrix(const float matrix[16]) = 0;
	virtual void SetProjectionMatrix(const float matrix[16]) = 0;
	virtual void GetWorldViewMatrix(float outMatrix[16]) = 0;
	virtual const float* GetWorldMatrix() const = 0;
	virtual const float* GetViewMatrix() const = 0;
	virtual const float* GetProjectionMatrix() const = 0;
	virtual const float* GetDeviceProjectionMatrix() const = 0;
	virtual void SetInverseScale(float invScale);
	virtual void SetNormalizationBackface(int mode, bool backface) = 0;
	virtual void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
	virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
		const float emissive[4], float shininess) = 0;
	virtual void SetColor(const float color[4]) = 0;

	// Evaluate shader-library values (literals or property references) against
	// a property sheet, then call the plain setters. Their bodies live with the
	// shader library, which owns the value and sheet types.
	void SetBlendStateFromProperties(const DeviceBlendState* state, const Tintscape::FloatOrProperty& alphaRef,
		const PropertySheet* properties);
	void SetMaterialFromProperties(const Tintscape::VectorOrProperty& ambient, const Tintscape::VectorOrProperty& diffuse,
		const Tintscape::VectorOrProperty& specular, const Tintscape::VectorOrProperty& emissive,
		const Tintscape::FloatOrProperty& shininess, const PropertySheet* properties);
	void SetColorFromProperty(const Tintscape::VectorOrProperty& color, const PropertySheet* properties);
	void EnableFogFromProperties(int fogMode, const Tintscape::FloatOrProperty& start, const Tintscape::FloatOrProperty& end,
		const Tintscape::FloatOrProperty& density, const Tintscape::VectorOrProperty& color, const PropertySheet* properties);

	// --- Viewport, scissor, textures and programs ---
	virtual void SetViewport(int x, int y, int width, int height) = 0;
	virtual void GetViewport(int outValues[4]) const = 0;
	virtual void SetScissorRect(int x, int y, int width, int height) = 0;
	virtual void DisableScissor() = 0;
	virtual bool IsScissorEnabled() const = 0;
	virtual void GetScissorRect(int outValues[4]) const = 0;

	// Null when the device cannot do the stage setup (the pass is then unusable).
	virtual TextureCombinersHandle CreateTextureCombiners(int count, const Tintscape::TexStage* stages,
		const PropertySheet* properties, bool hasVertexColorOrLighting, bool usesAddSpecular) = 0;
	virtual void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) = 0;
	virtual void SetTextureCombiners(TextureCombinersHandle textureCombiners, const PropertySheet* properties) = 0;

	virtual void SetTexture(int unit, int textureID, int dimension) = 0;
	virtual void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps) = 0;
	virtual void SetTextureBias(int unit, float bias) = 0;
	virtual void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) = 0;
	virtual void SetMaterialProperties(const MaterialPropertyBlock& block) = 0;

	virtual void SetShaders(Tintscape::SubProgram* vertex, Tintscape::SubProgram* fragment,
		const PropertySheet* properties) = 0;
	virtual bool IsShaderActive() const = 0;
	// The program object of a compiled program text, kept by its sub-program;
	// null for texts this device cannot run.
	virtual GpuProgram* CreateGpuProgram(Tintscape::SubProgram* owner, const std::string& text, Tintscape::ShaderErrors& errors);
	virtual void DestroyGpuProgram(Tintscape::SubProgram* program) = 0;

	// --- Lights, fog and buffers ---
	virtual void DisableLights(int firstLight) = 0;
	virtual void SetLight(int index, const GfxVertexLight& light) = 0;
	virtual void SetAmbient(const float color[4]) = 0;
	virtual void EnableFog(const GfxFogParams& fog) = 0;
	virtual void DisableFog() = 0;

	virtual VBO* CreateVBO() = 0;
	virtual void DeleteVBO(VBO* vbo) = 0;
	virtual DynamicVBO& GetDynamicVBO() = 0;

	// --- CPU skinning queue ---
	// Jobs run at once on the calling thread, between BeginSkinning and EndSkinning.
	virtual int CreateSkinHandle() { return 0; }
	virtual void ReleaseSkinHandle(int handle) {}
	virtual void BeginSkinning(int jobCount);
	// With a VBO the job writes into its mapped vertex memory (false when mapping
	// fails); the job's bone matrices are freed either way.
	virtual bool SkinMesh(const SkinMeshJob& job, VBO* vbo);
	virtual void EndSkinning();
	virtual int AfterSkinning() { return 0; }
	bool IsSkinningActive() const { return m_SkinningActive; }

	// --- Render targets and textures ---
	virtual RenderSurfaceHandle CreateRenderColorSurface(int textureID, int width, int height, int format, unsigned flags) = 0;
	virtual RenderSurfaceHandle CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, unsigned flags) = 0;
	virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
	// Null colour and depth mean the back buffer; true when the framebuffer changed.
	virtual bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int mipLevel) = 0;
	virtual void SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
		int mipLevel, unsigned flags);
	virtual void DiscardContents(RenderSurfaceHandle& surface) {}
	virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;
	virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
	virtual bool IsRenderTargetSizeValid(int width, int height) const;
	virtual void SetRenderSurfaceHint(RenderSurfaceHandle surface, int a, int b) {}

	// Texture IDs come from one global counter: the first is 1, none is reused.
	// Safe from any thread (textures are also constructed while loading).
	virtual int CreateTextureID();
	virtual void FreeTextureID(int textureID) {}

	virtual void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int dataSize, int width, int height,
		int format, int mipCount, bool firstUpload, int masterTextureLimit, int usage) = 0;
	virtual void UploadTextureSubData2D(int textureID, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
		int width, int height, int format) = 0;
	virtual void UploadTextureCube(int textureID, const uint8_t* data, int dataSize, int faceDataSize, int size,
		int format, int mipCount, bool firstUpload, int colorSpace) = 0;
	virtual void UploadTexture3D(int textureID, const uint8_t* data, int dataSize, int width, int height, int depth, int format, int mipCount, bool firstUpload) = 0;
	virtual void DeleteTexture(int textureID) = 0;

	// --- Frame, immediate mode and queries ---
	virtual void BeginFrame() = 0;
	virtual void BeginFrameAgain() { BeginFrame(); }
	virtual void EndFrame() = 0;
	virtual bool IsProgrammablePipeline() const = 0;
	// Hands the frame to the platform's present.
	virtual void PresentFrame() = 0;
	virtual bool IsValidState() = 0;
	virtual bool HandleInvalidState() { return true; }
	// Blocks until the GPU has finished.
	virtual void FinishRendering() = 0;
	virtual unsigned InsertCPUFence() { return 0; }
	virtual unsigned GetNextCPUFence() { return 0; }
	virtual void WaitOnCPUFence(unsigned fence) {}

	virtual void ImmediateVertex(float x, float y, float z) = 0;
	virtual void ImmediateNormal(float x, float y, float z) = 0;
	virtual void ImmediateColor(float r, float g, float b, float a) = 0;
	virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
	virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
	virtual void ImmediateBegin(int primitiveType) = 0;
	virtual void ImmediateEnd() = 0;

	// Reads a rectangle of the current target as RGBA bytes, rows from the
	// bottom up.
	virtual bool ReadScreenPixels(int x, int y, int width, int height, uint8_t* rgba32) = 0;
	virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) = 0;
	virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) = 0;
	// Brings matrices, lights, fog and program state up to date right before a
	// GL draw.
	virtual void BeforeDrawCall(bool immediateMode) = 0;

	virtual bool IsPositionRequiredForTexGen(int unit) const = 0;
	virtual bool IsNormalRequiredForTexGen(int unit) const = 0;
	virtual bool IsPositionRequiredForTexGenAny() const = 0;
	virtual bool IsNormalRequiredForTexGenAny() const = 0;

	virtual void ResetFrameStats();
	virtual void BeginFrameStats();
	virtual void EndFrameStats();
	virtual void SaveStats();
	virtual void RestoreStats();

	// After the context lost its objects: buffers, textures, shaders and render
	// textures are rebuilt (the base part), then the back end drops its GL caches.
	virtual void ReloadResources();
	virtual int GetDefaultRTFormat() const { return kRTFormatARGB32; }
	virtual int GetDefaultHDRRTFormat() const { return kRTFormatARGBHalf; }

	// --- Draw-call batching: one static and one dynamic batch open at a time ---
	// Static: meshes already sit, pre-transformed, in one VBO; their index
	// ranges are concatenated and drawn with one custom-indexed draw.
	virtual void BeginStaticBatching(const ChannelAssigns& channels, bool strips);
	virtual void StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
		uint32_t firstIndexByte, uint32_t indexCount);
	virtual void EndStaticBatching(VBO& vbo, const float matrix[16], uint32_t transformType, uint32_t triangleCount,
		uint32_t missingChannels, uint32_t extra);
	// Dynamic: small meshes go to world space on the CPU into one dynamic-VBO
	// chunk. False when no chunk could be had: then add nothing.
	virtual bool BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t maxVertices,
		uint32_t maxIndices, bool strips);
	virtual void DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, uint32_t firstVertex,
		uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte, uint32_t indexCount);
	virtual void EndDynamicBatching(uint32_t transformType, uint32_t primitiveCount);
	// The most indices a static batch may hold (3 extra counted per mesh).
	static uint32_t GetBatchConstant() { return 0xC000; }
	// What the batching paths store into each mesh they draw.
	virtual int GetBatchFrameValue() const { return 0; }

	// --- Non-virtual accessors ---
	GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
	bool GetSkipTargetFlip() const { return m_SkipTargetFlip; }
	bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }

	BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
	const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
	const GfxFogParams& GetFogParams() const { return m_FogParams; }

	GfxDeviceStats& GetFrameStats() { return m_Stats; }
	const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
	const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }

	RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
	void SetActiveRenderTexture(RenderTexture* rt) { m_ActiveRenderTexture = rt; }

	// The three binding tables the state matrices are read through; all start
	// at the device's own unbound table.
	StateMatrixBinding* GetStateMatrixBindings(int which) const { return m_StateMatrixBindings[which]; }
	void SetStateMatrixBindings(int which, StateMatrixBinding* bindings) { m_StateMatrixBindings[which] = bindings; }
	StateMatrixBinding* GetOwnStateMatrixBindings() { return m_OwnStateMatrixBindings; }

	// Every live VBO the device created, for rebuilding after a context loss.
	List<VBO>& GetVBOList() { return *m_VBOList; }
	int GetVBOCount() const;

protected:
	// Links a back end's new VBO into the device list.
	void RegisterVBO(VBO* vbo);
	// The dynamic VBO when the back end has made it, else null.
	virtual DynamicVBO* GetCreatedDynamicVBO() { return nullptr; }

	BuiltinShaderParamValues m_BuiltinParamValues;
	GfxFogParams m_FogParams;
	GfxDeviceStats m_Stats;
	GfxDeviceStats m_SavedStats;
	GfxDeviceRenderer m_Renderer;
	RenderTexture* m_ActiveRenderTexture;
	StateMatrixBinding* m_StateMatrixBindings[3];
	StateMatrixBinding m_OwnStateMatrixBindings[kBuiltinStateMatrixCount];
	bool m_SkipTargetFlip;
	bool m_UsesHalfTexelOffset;
	List<VBO>* m_VBOList;

	struct PendingSkin
	{
		SkinMeshJob job;
		VBO* vbo;
	};
	std::vector<PendingSkin> m_PendingSkins;
	bool m_SkinningActive = false;
};

GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();
GfxDevice& GetGfxDeviceForTextures();
GfxDevice& GetActiveGfxDevice();
void SetGfxDevice(GfxDevice* device);

// The platform creates the device that matches its context and presents the
// frames; the shell installs both before the engine starts its graphics.
typedef GfxDevice* (*GfxDeviceCreateFunction)();
typedef void (*GfxDevicePresentFunction)();
void SetGfxDevicePlatformFunctions(GfxDeviceCreateFunction create, GfxDevicePresentFunction present);
// The platform's present, for the back ends' PresentFrame.
void PresentFrameThroughPlatform();

// The platform's multisample resolve of its main target: whether rendering
// into a framebuffer needs it, the resolve into given attachments, and the
// screen's size. Unset members mean the platform never resolves.
struct GfxDeviceResolveFunctions
{
	bool (*needsResolve)(unsigned framebuffer) = nullptr;
	bool (*resolveTarget)(unsigned framebuffer, unsigned colorTexture, unsigned colorRenderbuffer, unsigned depthTexture,
		unsigned depthRenderbuffer) = nullptr;
	void (*screenSize)(int& width, int& height) = nullptr;
};
void SetGfxDeviceResolveFunctions(const GfxDeviceResolveFunctions& functions);
const GfxDeviceResolveFunctions& GetGfxDeviceResolveFunctions();
// Whether the platform has to resolve before rendering into the framebuffer.
bool GfxDeviceNeedsResolve(unsigned framebuffer);

// The steps of the base reload that rebuild what lives above the device, in this order. The
// texture and shader code install them; a step not installed is skipped.
enum GfxDeviceReloadStep
{
	kGfxReloadTextures,        // every texture uploaded again
	kGfxReloadShaders,         // every shader parsed again
	kGfxReloadRenderTextures,  // every render texture releases its surfaces
	kGfxReloadStepCount
};
void SetGfxDeviceReloadStep(GfxDeviceReloadStep step, void (*function)());

// Creates the global device through the platform; false when none exists.
bool InitializeGfxDevice();
void DestroyGfxDevice();

// Each fills GraphicsCaps from the current context first.
GfxDevice* CreateGfxDeviceGLES();
GfxDevice* CreateGfxDeviceGLES20();

// High-resolution ticks for the frame statistics' draw and batch times.
uint64_t GetGfxTicks();
