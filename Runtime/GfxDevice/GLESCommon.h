#pragma once
// What both OpenGL ES devices share: the GL translation tables, the
// render-state object caches, the cached depth, raster, front-face, scissor
// and viewport state, the matrices and the fixed-function values they keep.
// Each back end adds what its API does differently (blend and stencil,
// programs or fixed function, buffers, textures, surfaces).
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include <map>
#include <memory>
#include <vector>

// The framebuffer that rendering targets when it returns to the back buffer:
// -1 until read from the GL binding or set by the platform.
extern int DefaultFramebuffer;
int GetDefaultFramebufferGLES();

// Engine enumerations to GL, indexed by the engine value.
extern const unsigned kBlendModeGL[kBlendCount];
extern const unsigned kBlendOpGL[kBlendOpCount];
extern const unsigned kCompareFuncGL[kFuncCount];
extern const unsigned kStencilOpGL[kStencilOpCount];
extern const unsigned kWrapModeGL[kTexWrapCount];
extern const unsigned kMinFilterGL[kTexFilterCount];
// Values out of range (a broken shader's state) translate like the first
// entry instead of reading past a table.
template<size_t N>
unsigned TranslateToGL(const unsigned (&table)[N], int value)
{
	return value >= 0 && value < (int)N ? table[value] : table[0];
}
// GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP; -1 for dimensions without a target.
int TextureDimensionTargetGL(int dimension);

// Byte-wise ordering of render-state descriptions.
template<class T>
struct MemoryLess
{
	bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

struct MatrixStateGLES
{
	enum { kWorldDirty = 1, kViewDirty = 2, kProjDirty = 4 };

	Matrix4x4f world, view, projection;
	Matrix4x4f worldView;
	unsigned dirty;

	void Invalidate();
	// Recomputes world x view (view times world) when world or view changed.
	void UpdateWorldView();
};

// Device surfaces behind the opaque handles of the interface.
template<class Surface>
Surface* SurfaceFromHandle(RenderSurfaceHandle handle)
{
	return reinterpret_cast<Surface*>(handle);
}
template<class Surface>
RenderSurfaceHandle HandleFromSurface(Surface* surface)
{
	return reinterpret_cast<RenderSurfaceHandle>(surface);
}

// A colour component in 0..1 as a byte, rounded.
uint8_t ToColorByteGLES(float value);

// What CreateTextureCombiners hands out: the pass's stages, not owned.
struct TextureCombinersRecordGLES
{
	int count;
	const Tintscape::TexStage* stages;
};

// What both devices keep per texture unit: the bound texture, the mip bias and
// the coordinate transform with what its generation reads.
struct TextureUnitBaseGLES
{
	int textureID;
	int texGen;
	Matrix4x4f matrix;
	float bias;
	bool identityMatrix;
	bool needsPositions, needsNormals;

	void ResetBase();
	// Stores the generation mode and the matrix (identity when asked).
	void SetTransform(int mode, bool identity, const float transform[16]);
};

// The head of both devices' immediate-mode vertices; the texture
// coordinates follow in each device's own layout.
struct ImmediateVertexHeadGLES
{
	float position[3];
	float normal[3];
	uint8_t color[4];
};

// Immediate-mode geometry being recorded: the primitive type, the vertices
// so far and the attributes the next vertex takes.
template<class Vertex>
struct ImmediateGeometryGLES
{
	std::vector<Vertex> vertices;
	Vertex current{};
	int mode = 0;

	void Begin(int primitiveType)
	{
		mode = primitiveType;
		vertices.clear();
	}
	// Past the limit, a vertex that would start a new whole triangle or quad
	// is where the recorded ones are drawn first.
	bool ShouldFlushBefore(size_t limit) const
	{
		const size_t primitive = mode == kPrimitiveTriangles ? 3 : 4;
		return vertices.size() > limit && vertices.size() % primitive == 0;
	}
	void AddVertex(float x, float y, float z)
	{
		current.position[0] = x;
		current.position[1] = y;
		current.position[2] = z;
		vertices.push_back(current);
	}
	void SetNormal(float x, float y, float z)
	{
		current.normal[0] = x;
		current.normal[1] = y;
		current.normal[2] = z;
	}
	void SetColor(float r, float g, float b, float a)
	{
		current.color[0] = ToColorByteGLES(r);
		current.color[1] = ToColorByteGLES(g);
		current.color[2] = ToColorByteGLES(b);
		current.color[3] = ToColorByteGLES(a);
	}
};

// The render-texture format when the caps support it, else the default (0).
int SupportedRTFormatOrDefault(int format);

class GfxDeviceGLESCommon : public GfxDevice
{
public:
	GfxDeviceGLESCommon();
	~GfxDeviceGLESCommon() override;

	void InvalidateState() override;
	void InvalidateCombinerCache() override {}
	void Clear(unsigned clearFlags, const float color[4], float depth, int stencil) override;
	void SetInvertProjectionMatrix(bool enable) override {}
	bool GetInvertProjectionMatrix() const override { return false; }

	const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
	const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
	const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
	const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

	void SetRasterState(const DeviceRasterState* state) override;
	void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
	void SetDepthState(const DeviceDepthState* state) override;
	void SetSRGBWrite(bool enable) override {}
	bool GetSRGBWrite() override { return false; }
	void SetUserBackfaceMode(bool enable) override;

	void SetWorldMatrix(const float matrix[16]) override;
	void SetViewMatrix(const float matrix[16]) override;
	void SetProjectionMatrix(const float matrix[16]) override;
	void GetWorldViewMatrix(float outMatrix[16]) override;
	const float* GetWorldMatrix() const override { return m_Matrices.world.GetPtr(); }
	const float* GetViewMatrix() const override { return m_Matrices.view.GetPtr(); }
	const float* GetProjectionMatrix() const override { return m_Matrices.projection.GetPtr(); }
	const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
	void SetNormalizationBackface(int mode, bool backface) override;
	void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
	void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
		const float emissive[4], float shininess) override;
	void SetColor(const float color[4]) override;

	void SetViewport(int x, int y, int width, int height) override;
	void GetViewport(int outValues[4]) const override;
	void SetScissorRect(int x, int y, int width, int height) override;
	void DisableScissor() override;
	bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
	void GetScissorRect(int outValues[4]) const override;

	void SetAmbient(const float color[4]) override;
	void EnableFog(const GfxFogParams& fog) override;
	void DisableFog() override;

	void DeleteVBO(VBO* vbo) override;

	void UploadTexture3D(int textureID, const uint8_t* data, int dataSize, int width, int height, int depth, int format, int mipCount, bool firstUpload) override;

	void BeginFrame() override {}
	void EndFrame() override {}
	void PresentFrame() override;
	bool IsValidState() override { return true; }
	void FinishRendering() override;
	bool ReadScreenPixels(int x, int y, int width, int height, uint8_t* rgba32) override;

	// Least bodies of what the back ends do not draw with yet: textures,
	// surfaces, combiners, programs, lights, buffers and immediate mode do
	// nothing until each back end implements them.
	TextureCombinersHandle CreateTextureCombiners(int count, const Tintscape::TexStage* stages,
		const PropertySheet* properties, bool hasVertexColorOrLighting, bool usesAddSpecular) override { return nullptr; }
	void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override { textureCombiners = nullptr; }
	void SetTextureCombiners(TextureCombinersHandle textureCombiners, const PropertySheet* properties) override {}
	void SetTexture(int unit, int textureID, int dimension) override {}
	void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps) override {}
	void SetTextureBias(int unit, float bias) override {}
	void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override {}
	void SetMaterialProperties(const MaterialPropertyBlock& block) override {}
	void SetShaders(Tintscape::SubProgram* vertex, Tintscape::SubProgram* fragment, const PropertySheet* properties) override {}
	bool IsShaderActive() const override { return false; }
	// Releases the sub-program's GPU program and deletes the sub-program.
	void DestroyGpuProgram(Tintscape::SubProgram* program) override;
	void DisableLights(int firstLight) override {}
	void SetLight(int index, const GfxVertexLight& light) override {}
	VBO* CreateVBO() override { return nullptr; }
	DynamicVBO& GetDynamicVBO() override;
	RenderSurfaceHandle CreateRenderColorSurface(int textureID, int width, int height, int format, unsigned flags) override { return nullptr; }
	RenderSurfaceHandle CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, unsigned flags) override { return nullptr; }
	void DestroyRenderSurface(RenderSurfaceHandle& surface) override { surface = nullptr; }
	bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int mipLevel) override { return false; }
	RenderSurfaceHandle GetActiveRenderColorSurface(int index) override
	{
		return index == 0 ? HandleFromSurface(m_Targets.color) : nullptr;
	}
	RenderSurfaceHandle GetActiveRenderDepthSurface() override { return HandleFromSurface(m_Targets.depth); }
	void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int dataSize, int width, int height,
		int format, int mipCount, bool firstUpload, int masterTextureLimit, int usage) override {}
	void UploadTextureSubData2D(int textureID, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
		int width, int height, int format) override {}
	void UploadTextureCube(int textureID, const uint8_t* data, int dataSize, int faceDataSize, int size,
		int format, int mipCount, bool firstUpload, int colorSpace) override {}
	void DeleteTexture(int textureID) override {}
	void ImmediateVertex(float x, float y, float z) override {}
	void ImmediateNormal(float x, float y, float z) override {}
	void ImmediateColor(float r, float g, float b, float a) override {}
	void ImmediateTexCoordAll(float x, float y, float z) override {}
	void ImmediateTexCoord(int unit, float x, float y, float z) override {}
	void ImmediateBegin(int primitiveType) override {}
	void ImmediateEnd() override {}
	bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override { return false; }
	void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override {}
	void BeforeDrawCall(bool immediateMode) override { m_Matrices.UpdateWorldView(); }
	bool IsPositionRequiredForTexGen(int unit) const override { return false; }
	bool IsNormalRequiredForTexGen(int unit) const override { return false; }
	bool IsPositionRequiredForTexGenAny() const override { return false; }
	bool IsNormalRequiredForTexGenAny() const override { return false; }
	void ReloadResources() override
	{
		GfxDevice::ReloadResources();
		InvalidateState();
	}

	// Cached state, for the back ends and tests.
	const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlendState; }
	const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepthState; }
	unsigned GetFrontFaceGL() const;
	int GetNormalizationMode() const { return m_NormalizationMode; }
	const MatrixStateGLES& GetMatrixState() const { return m_Matrices; }

	// The depth a clear of depth and stencil left within its area of the target, while no draw
	// could have written either since.
	struct ClearedDepthStencil
	{
		bool valid = false;
		float depth = 0;
		bool wholeTarget = false;
		int rect[4] = {};
	};

protected:
	// Whether the active colour surface has a depth format (then colour is
	// neither cleared nor written).
	bool IsDepthColorSurfaceActive() const;
	// Whether front and back faces get their own stencil function and operations.
	virtual bool HasTwoSidedStencil() const { return false; }
	void ApplyColorMask(int mask);
	// Enables or disables blending, only on a change.
	void SetBlendingEnabled(bool on);
	void ApplyFrontFace();
	void ForgetBlendState() { m_CurrentBlendState = nullptr; }
	// Called before every draw: one that may write depth or stencil spoils the last clear's values,
	// and a depth test that every fragment of the draw would pass is switched off for it.
	void NoteDrawForClears();
	// Whether the draw writes no depth and every fragment it makes passes the depth test: the
	// test is less-or-equal or always, against the far value a clear left wherever it can draw.
	bool DepthTestPassesEverywhere() const;
	// The target's depth and stencil may no longer hold the last clear's values.
	void ForgetClearedDepthStencil() { m_ClearedDepthStencil.valid = false; }
	// Remembers the blend state; true when it still has to reach GL (not null, and not the one last
	// taken with the same alpha reference).
	bool TakeBlendState(const DeviceBlendState* state, float alphaRef);
	// Makes the unit the active texture unit, only on a change.
	void ActivateUnit(int unit);
	// Bit unit of the two generation masks, set or cleared.
	void SetTexGenMaskBits(int unit, bool positions, bool normals);

	std::map<GfxBlendState, DeviceBlendState, MemoryLess<GfxBlendState>> m_CachedBlendStates;
	std::map<GfxDepthState, DeviceDepthState, MemoryLess<GfxDepthState>> m_CachedDepthStates;
	std::map<GfxStencilState, DeviceStencilState, MemoryLess<GfxStencilState>> m_CachedStencilStates;
	std::map<GfxRasterState, DeviceRasterState, MemoryLess<GfxRasterState>> m_CachedRasterStates;

	const DeviceBlendState* m_CurrentBlendState;
	const DeviceDepthState* m_CurrentDepthState;
	const DeviceStencilState* m_CurrentStencilState;
	const DeviceRasterState* m_CurrentRasterState;
	int m_StencilRef;

	int m_DepthFunc;
	int m_DepthWrite;
	// GL's depth test is off although the depth state has one, as it would pass everywhere.
	bool m_DepthTestLeftOut;
	int m_BlendEnabled;
	int m_BlendFactors[4];
	int m_BlendEquations[2];
	int m_AlphaFunc;
	float m_AlphaRef;
	int m_CullMode;
	float m_OffsetFactor, m_OffsetUnits;
	int m_ColorMask;
	bool m_TransformBackface;
	bool m_UserBackface;
	int m_NormalizationMode;
	int m_ScissorEnabled;
	int m_Viewport[4];
	int m_ScissorRect[4];
	int m_StencilTest;

	ClearedDepthStencil m_ClearedDepthStencil;
	// The clear's area now.
	ClearedDepthStencil DepthStencilClearNow(float depth) const;
	// Keeps what a clear of depth and stencil leaves; a clear of only one spoils the record.
	void RecordDepthStencilClear(unsigned clearFlags, float depth);
	float ClearAlpha(float alpha) const;

	bool m_LightingOn, m_SeparateSpecular;
	int m_ColorMaterial;
	float m_MatAmbient[4], m_MatDiffuse[4], m_MatSpecular[4], m_MatEmissive[4];
	float m_MatShininess;
	float m_AmbientLight[4];
	float m_ConstantColor[4];

	MatrixStateGLES m_Matrices;
	DynamicVBO* m_DynamicVBO;
	DynamicVBO* GetCreatedDynamicVBO() override { return m_DynamicVBO; }

	// The surfaces drawn into; none while the back buffer is the target.
	RenderTargetStateES2 m_Targets;
	int m_ActiveTextureUnit;
	// Bit n: unit n generates coordinates from positions / from normals.
	unsigned m_TexGenPositionMask, m_TexGenNormalMask;
};

// What both back ends keep for immediate mode and set the same way: the geometry being recorded in
// their own vertex layout, drawn by the back end's ImmediateEnd once flushLimit vertices are
// exceeded at the start of a whole primitive.
template<class Vertex>
class GfxDeviceGLESImmediate : public GfxDeviceGLESCommon
{
public:
	explicit GfxDeviceGLESImmediate(size_t flushLimit) : m_FlushLimit(flushLimit) {}

	void ImmediateBegin(int primitiveType) override { m_Immediate.Begin(primitiveType); }
	void ImmediateVertex(float x, float y, float z) override
	{
		if (m_Immediate.ShouldFlushBefore(m_FlushLimit))
		{
			ImmediateEnd();
			ImmediateBegin(m_Immediate.mode);
		}
		m_Immediate.AddVertex(x, y, z);
	}
	void ImmediateNormal(float x, float y, float z) override { m_Immediate.SetNormal(x, y, z); }
	void ImmediateColor(float r, float g, float b, float a) override { m_Immediate.SetColor(r, g, b, a); }
	// The colour the next immediate vertex takes, as stored.
	const uint8_t* GetImmediateColor() const { return m_Immediate.current.color; }

protected:
	ImmediateGeometryGLES<Vertex> m_Immediate;

private:
	size_t m_FlushLimit;
};
