/*
 * Declares the device class the renderer talks to, with the records it keeps for a texture unit
 * and for an immediate vertex. m_CurrentProgram decides how a draw is made: while it is set, the
 * "any unit" texture-generation queries answer false, and while it is null,
 * BuildFixedFunctionState describes the state to emulate. A program arrives through SetShaders
 * with its sub-programs and property sheet, or bare through SetCurrentGLSLProgram. Immediate
 * vertices gather in the base class, in the layout passed to it as template argument.
 */
#pragma once
// The OpenGL ES 2.0 device: keeps the fixed-function state itself, writes it
// into the built-in shader values and brings programs, matrices and texture
// units up to date right before each draw.
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"
#include <vector>

class GlslGpuProgramGLES20;
class GpuProgramParameters;
// Incomplete here although BuildFixedFunctionState returns it by value. The declaration allows
// that, but code that calls the method needs the full definition first.
struct FixedFunctionStateGLES20;

struct TextureUnitStateGLES20 : TextureUnitBaseGLES
{
	int dimension;
	// Signed, while SetTextureCombinerWords takes unsigned words, so cast back before shifting or
	// comparing a word whose top bit may be set.
	int colorCombiner, alphaCombiner;
	float envColor[4];

	void Reset();
};

// One immediate-mode vertex as it is uploaded (124 bytes).
struct ImmediateVertexGLES20
{
	// The offsets follow from the member sizes: position at 0, normal at 12, color at 24 and
	// texCoords at 28, where 8 sets of 3 floats add 96 bytes and end at 124. A new or resized
	// member moves the offsets after it, so attribute pointers must change with it.
	float position[3];
	float normal[3];
	uint8_t color[4];
	float texCoords[8][3];
};
static_assert(sizeof(ImmediateVertexGLES20) == 124, "immediate vertices are uploaded as they are laid out");

using TextureCombinersGLES20 = TextureCombinersRecordGLES;

class GfxDeviceGLES20 : public GfxDeviceGLESImmediate<ImmediateVertexGLES20>
{
public:
	// At four vertices a quad, 2048 quads use 8192 vertices, so the highest index is 8191 and fits
	// the 16-bit entries of m_QuadIndices.
	enum { kMaxUnits = 8, kMaxLights = 4, kImmediateQuadCount = 2048 };

	GfxDeviceGLES20();
	~GfxDeviceGLES20() override;

	void InvalidateState() override;
	// True even while no program is set, because ES 2.0 has no fixed-function pipeline and such
	// draws need a program too.
	bool IsProgrammablePipeline() const override { return true; }
	void SetBlendState(const DeviceBlendState* state, float alphaRef) override;

	void SetTexture(int unit, int textureID, int dimension) override;
	void SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps) override;
	void SetTextureBias(int unit, float bias) override;
	void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
	void DeleteTexture(int textureID) override;
	void UploadTexture2D(int textureID, int dimension, const uint8_t* data, int dataSize, int width, int height,
		int format, int mipCount, bool firstUpload, int masterTextureLimit, int usage) override;
	void UploadTextureSubData2D(int textureID, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
		int width, int height, int format) override;
	void UploadTextureCube(int textureID, const uint8_t* data, int dataSize, int faceDataSize, int size,
		int format, int mipCount, bool firstUpload, int colorSpace) override;

	TextureCombinersHandle CreateTextureCombiners(int count, const Tintscape::TexStage* stages,
		const PropertySheet* properties, bool hasVertexColorOrLighting, bool usesAddSpecular) override;
	void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
	void SetTextureCombiners(TextureCombinersHandle textureCombiners, const PropertySheet* properties) override;
	void SetMaterialProperties(const MaterialPropertyBlock& block) override { m_PropertyBlock.Assign(block); }
	void SetShaders(Tintscape::SubProgram* vertex, Tintscape::SubProgram* fragment, const PropertySheet* properties) override;
	void DestroyGpuProgram(Tintscape::SubProgram* program) override;
	VBO* CreateVBO() override;
	DynamicVBO& GetDynamicVBO() override;
	void DisableLights(int firstLight) override;
	void SetLight(int index, const GfxVertexLight& light) override;

	RenderSurfaceHandle CreateRenderColorSurface(int textureID, int width, int height, int format, unsigned flags) override;
	RenderSurfaceHandle CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, unsigned flags) override;
	void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
	bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int mipLevel) override;
	bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
	void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;
	int GetDefaultRTFormat() const override;
	// HDR targets get the same format as ordinary ones, so callers can't count on extra range
	// here.
	int GetDefaultHDRRTFormat() const override { return GetDefaultRTFormat(); }

	void ImmediateTexCoordAll(float x, float y, float z) override;
	void ImmediateTexCoord(int unit, float x, float y, float z) override;
	void ImmediateEnd() override;
	void SetColor(const float color[4]) override;

	void BeforeDrawCall(bool immediateMode) override;
	bool IsShaderActive() const override { return m_CurrentProgram != nullptr; }
	bool IsPositionRequiredForTexGen(int unit) const override;
	bool IsNormalRequiredForTexGen(int unit) const override;
	// The mask matters only for emulated draws. With a program set the answer is false whatever
	// the units ask for.
	bool IsPositionRequiredForTexGenAny() const override { return m_TexGenPositionMask && !m_CurrentProgram; }
	bool IsNormalRequiredForTexGenAny() const override { return m_TexGenNormalMask && !m_CurrentProgram; }
	void ReloadResources() override;

	// A program drawn with until the next change, without a sub-program or
	// sheet (nothing is uploaded from properties); null is fixed function.
	void SetCurrentGLSLProgram(GlslGpuProgramGLES20* program)
	{
		// Only the pointer is stored, and the previous program is not deleted. The program must
		// stay alive until another one or null replaces it.
		m_CurrentProgram = program;
		m_CurrentSubProgram = nullptr;
	}
	void SetVertexColorPresent(bool present) { m_VertexColorPresent = present; }
	// What a pass's texture stage gives its unit: the combiner words and the
	// constant colour the generated programs read.
	void SetTextureCombinerWords(int unit, uint32_t colorCombiner, uint32_t alphaCombiner, const float envColor[4]);
	// The fixed-function state the next draw without a program emulates.
	FixedFunctionStateGLES20 BuildFixedFunctionState() const;
	unsigned GetRenderTextureFramebuffer();

	// For the draw paths and tests.
	const TextureUnitStateGLES20& GetTextureUnit(int unit) const { return m_Units[unit]; }
	int GetActiveUnitCount() const { return m_ActiveUnitCount; }
	int GetLightCount() const { return m_LightCount; }
	int GetAlphaFunc() const { return m_AlphaFunc; }
	const std::vector<ImmediateVertexGLES20>& GetImmediateVertices() const { return m_Immediate.vertices; }
	// Points into m_QuadIndices, so the pointer is good only until that vector is resized or
	// destroyed.
	const uint16_t* GetImmediateQuadIndices() const { return m_QuadIndices.data(); }

protected:
	bool HasTwoSidedStencil() const override;

private:
	void RefreshTexGenMasks(int unit);
	void UploadStateMatrices();
	void UploadTextureMatrices(const StateMatrixBinding* bindings);
	void UploadPropertyBlock(GpuProgramParameters& params);

	// GetTextureUnit indexes this without a range check, so callers must pass a unit from 0 to 7.
	TextureUnitStateGLES20 m_Units[kMaxUnits];
	int m_ActiveUnitCount;
	int m_LightCount;
	int m_LightTypes[8];
	bool m_VertexColorPresent;
	GlslGpuProgramGLES20* m_CurrentProgram;
	// Null while a bare program from SetCurrentGLSLProgram is in use, so test it separately from
	// m_CurrentProgram.
	Tintscape::SubProgram* m_CurrentSubProgram;
	const PropertySheet* m_CurrentProperties;
	MaterialPropertyBlock m_PropertyBlock;
	unsigned m_RenderTextureFramebuffer;

	std::vector<uint16_t> m_QuadIndices;
	unsigned m_ImmediateQuadBuffer;
};
