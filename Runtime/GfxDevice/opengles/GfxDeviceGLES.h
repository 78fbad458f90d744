/*
 * Declares the fixed-function device, which adds its cached GL state to a shared immediate-mode
 * base class. Callers set matrices, textures, combiners and lights through the overrides, and the
 * client-array setup then asks the device, unit by unit, whether texture coordinates must be fed
 * from positions or normals. Dynamic geometry calls BeforeDrawCall after its arrays are pointed
 * and before the GL draw. The unit records, the texgen masks and the remembered combiners are
 * state that several of these calls share, so a change to one has to keep the others in step.
 */
#pragma once
// The OpenGL ES 1.x device: the fixed-function pipeline of ES 1.1, with
// lights, material, fog, alpha test and texture stages set through their GL
// calls, stages combined by GL_COMBINE environments, and texture-coordinate
// generation emulated with texture matrices over substituted vertex arrays.
// Every setter compares against the value last sent to GL.
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include <vector>

struct TextureUnitStateGLES : TextureUnitBaseGLES
{
	// The same pair of words that ApplyCombinerWords takes for a unit.
	uint32_t colorCombiner, alphaCombiner;
	bool identityLoaded;
	bool enabled;

	void Reset();
};

// One immediate-mode vertex (92 bytes), pointed at by the client arrays.
struct ImmediateVertexGLES
{
	float position[3];
	float normal[3];
	uint8_t color[4];
	// One pair for each of the kMaxUnits units. The array starts at byte 28, so unit 3 is read
	// from 28 + 3 * 8 = 52. The z passed to ImmediateTexCoord has no slot here.
	float texCoords[8][2];
};
// 12 bytes of position, 12 of normal, 4 of colour and 64 of coordinates make 92, with no padding
// because each member ends on a 4-byte boundary. A new field changes the stride the arrays must be
// given.
static_assert(sizeof(ImmediateVertexGLES) == 92, "the client arrays read this layout");

using TextureCombinersGLES = TextureCombinersRecordGLES;

// The render loop's switch: may the device skip the same combiners applied
// again with the same sheet.
bool GetGLES1CombinerCacheFlag();
void SetGLES1CombinerCacheFlag(bool enabled);

// Since setters skip values equal to the last ones sent, the cached members must agree with the GL
// context. Code that changes the same GL state directly leaves them stale, and a later setter may
// then skip a call that was needed.
class GfxDeviceGLES : public GfxDeviceGLESImmediate<ImmediateVertexGLES>
{
public:
	// kMaxUnits sizes m_Units and the table of client arrays in VBOGLES.cpp, and has to match the
	// eight texCoords pairs of ImmediateVertexGLES. At four vertices each, 256 quads reach vertex
	// 1023, well within 16-bit indices.
	enum { kMaxUnits = 8, kMaxLights = 8, kImmediateQuadCount = 256, kImmediateBatch = 252 };

	GfxDeviceGLES();
	~GfxDeviceGLES() override;

	void InvalidateState() override;
	void InvalidateCombinerCache() override;
	bool IsProgrammablePipeline() const override { return false; }

	void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
	void SetNormalizationBackface(int mode, bool backface) override;

	void SetWorldMatrix(const float matrix[16]) override;
	void SetViewMatrix(const float matrix[16]) override;
	void SetProjectionMatrix(const float matrix[16]) override;
	void GetWorldViewMatrix(float outMatrix[16]) override;
	void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
	void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
		const float emissive[4], float shininess) override;
	void SetColor(const float color[4]) override;

	TextureCombinersHandle CreateTextureCombiners(int count, const Tintscape::TexStage* stages,
		const PropertySheet* properties, bool hasVertexColorOrLighting, bool usesAddSpecular) override;
	void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
	void SetTextureCombiners(TextureCombinersHandle textureCombiners, const PropertySheet* properties) override;

	void SetTexture(int unit, int textureID, int dimension) override;
	void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps) override;
	void SetTextureBias(int unit, float bias) override;
	void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
	void SetShaders(Tintscape::SubProgram* vertex, Tintscape::SubProgram* fragment, const PropertySheet* properties) override;

	void DisableLights(int firstLight) override;
	void SetLight(int index, const GfxVertexLight& light) override;
	void SetAmbient(const float color[4]) override;
	void EnableFog(const GfxFogParams& fog) override;
	void DisableFog() override;

	VBO* CreateVBO() override;
	DynamicVBO& GetDynamicVBO() override;

	RenderSurfaceHandle CreateRenderColorSurface(int textureID, int width, int height, int format, unsigned flags) override;
	RenderSurfaceHandle CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, unsigned flags) override;
	void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
	bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int mipLevel) override;
	void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;
	bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
	int GetDefaultRTFormat() const override;
	// HDR targets get the ordinary default format, so callers must not count on extra range or
	// precision.
	int GetDefaultHDRRTFormat() const override { return GetDefaultRTFormat(); }

	void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int dataSize, int width, int height,
		int format, int mipCount, bool firstUpload, int masterTextureLimit, int usage) override;
	void UploadTextureSubData2D(int textureID, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
		int width, int height, int format) override;
	void UploadTextureCube(int textureID, const uint8_t* data, int dataSize, int faceDataSize, int size,
		int format, int mipCount, bool firstUpload, int colorSpace) override;
	void DeleteTexture(int textureID) override;

	void ImmediateTexCoordAll(float x, float y, float z) override;
	void ImmediateTexCoord(int unit, float x, float y, float z) override;
	void ImmediateEnd() override;

	void BeforeDrawCall(bool immediateMode) override;
	// SetupClientArraysES1 asks this before IsNormalRequiredForTexGen, so positions win if a unit
	// answers yes to both and the mesh has positions.
	bool IsPositionRequiredForTexGen(int unit) const override;
	bool IsNormalRequiredForTexGen(int unit) const override;
	// The masks belong to the base class. This answers for all units at once, without naming the
	// unit that needs the channel.
	bool IsPositionRequiredForTexGenAny() const override { return m_TexGenPositionMask != 0; }
	bool IsNormalRequiredForTexGenAny() const override { return m_TexGenNormalMask != 0; }
	void ReloadResources() override;

	// For the draw paths and tests.
	const TextureUnitStateGLES& GetTextureUnit(int unit) const { return m_Units[unit]; }
	int GetUnitCount() const;
	const uint16_t* GetImmediateQuadIndices() const { return m_QuadIndices; }
	size_t GetImmediateVertexCount() const { return m_Immediate.vertices.size(); }

protected:

private:
	void RefreshTexGenMasks(int unit);
	void ApplyCombinerWords(int unit, uint32_t colorCombiner, uint32_t alphaCombiner);
	void ApplyAlphaTest(int alphaFunc, float alphaRef);
	void LoadModelView();
	void ResetUnits();

	TextureUnitStateGLES m_Units[kMaxUnits];
	// Held by address together with the sheet below. A deleted record must not stay remembered,
	// because a new one allocated at the same address would look like the combiners already
	// applied.
	const TextureCombinersGLES* m_LastCombiners;
	// Only the address is kept, so a sheet whose values were changed in place still compares as
	// the same sheet.
	const PropertySheet* m_LastCombinerSheet;
	int m_LightingEnabled;
	bool m_LightEnabled[kMaxLights];
	float m_LightQuadAtten[kMaxLights];
	float m_LightSpotAngle[kMaxLights];
	int m_FogEnabled;
	unsigned m_RenderTextureFramebuffer;

	// Six indices for the two triangles of each quad: 256 * 6 = 1536 entries, or 3072 bytes stored
	// inside the device object itself.
	uint16_t m_QuadIndices[kImmediateQuadCount * 6];
};
