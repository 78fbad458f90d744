/*
 * Implements the OpenGL ES 2.0 device. Setters for blending, textures, lights and shaders mostly
 * record state, and calls reach GL at once only where GL itself holds that state. Before a draw,
 * BeforeDrawCall turns the records into built-in parameter values, picks either the current GLSL
 * program or one generated from the fixed-function state, and uploads matrices to it. Texture
 * units, the active unit count and the built-in values are shared by nearly all of these steps.
 * Because GL state is cached, anything that changes it behind the cache has to be followed by
 * InvalidateState or by forgetting the affected part.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "External/tintscape/Library/Program.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/TexStage.h"
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <cmath>

// The values of -1 stand for "not set". Cast to unsigned, an unset combiner equals the default
// word of a new FixedFunctionStateGLES20.
void TextureUnitStateGLES20::Reset()
{
	ResetBase();
	dimension = 0;
	colorCombiner = alphaCombiner = -1;
	std::fill(envColor, envColor + 4, -1.0f);
}

namespace
{
RenderSurfaceES2* ToSurface(RenderSurfaceHandle handle)
{
	return SurfaceFromHandle<RenderSurfaceES2>(handle);
}
// Object and eye-linear generation feed the vertex position in as the texture coordinate; the
// modes in the next function feed the normal. The texture matrix then does the rest of the
// generation.
bool TexGenNeedsPositions(int mode)
{
	return mode == kTexGenObject || mode == kTexGenEyeLinear;
}
bool TexGenNeedsNormals(int mode)
{
	return mode == kTexGenSphereMap || mode == kTexGenCubeReflect || mode == kTexGenCubeNormal;
}
// Elements 12 to 14 are the translation in column-major order. Normals are directions, so they
// must be transformed without it.
Matrix4x4f WithoutTranslation(const Matrix4x4f& m)
{
	Matrix4x4f result = m;
	result[12] = result[13] = result[14] = 0.0f;
	return result;
}
// Takes the length of the first column as the scale of the whole matrix, which holds when the
// scale is the same on all axes.
float ColumnLength(const Matrix4x4f& m)
{
	return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
}
}

GfxDeviceGLES20::GfxDeviceGLES20()
	: GfxDeviceGLESImmediate(2043), m_CurrentProgram(nullptr), m_CurrentSubProgram(nullptr), m_CurrentProperties(nullptr), m_RenderTextureFramebuffer(0), m_ImmediateQuadBuffer(0)
{
	for (TextureUnitStateGLES20& unit : m_Units)
	{
		unit.Reset();
		unit.textureID = 0;
	}
	// Quads are drawn as two triangles, so each takes six indices. They are filled once here and
	// copied to a GL buffer at the first immediate quad draw.
	m_QuadIndices.resize(kImmediateQuadCount * 6);
	FillQuadIndices(m_QuadIndices.data(), kImmediateQuadCount);
	m_Renderer = kGfxRendererOpenGLES20;
	PrintToConsole("Creating OpenGLES2.0 graphics device\n");
	InvalidateState();
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
	// The generated programs belong to this context; a later device must not
	// find their names.
	ClearFixedFunctionProgramsGLES20();
	if (m_ImmediateQuadBuffer)
		glDeleteBuffers(1, &m_ImmediateQuadBuffer);
	if (m_RenderTextureFramebuffer)
		glDeleteFramebuffers(1, &m_RenderTextureFramebuffer);
}

bool GfxDeviceGLES20::HasTwoSidedStencil() const
{
	return gGraphicsCaps.hasTwoSidedStencil;
}

// Drops the cached view of GL so that the next setters send their values again. It also forgets
// the chosen program, the light count and pending immediate vertices, so a caller in the middle of
// a frame has to set those anew.
void GfxDeviceGLES20::InvalidateState()
{
	GfxDeviceGLESCommon::InvalidateState();
	for (TextureUnitStateGLES20& unit : m_Units)
		unit.Reset();
	// With no active units the early return in SetTexture cannot apply, so the next texture is
	// bound even if its ID matches the recorded one.
	m_ActiveUnitCount = 0;
	m_ActiveTextureUnit = -1;
	m_TexGenPositionMask = m_TexGenNormalMask = 0;
	m_LightCount = 0;
	std::fill(m_LightTypes, m_LightTypes + 8, (int)kLightDirectional);
	m_CurrentProgram = nullptr;
	m_CurrentSubProgram = nullptr;
	m_CurrentProperties = nullptr;
	ForgetGLSLProgramES2();
	m_VertexColorPresent = true;
	m_Immediate.vertices.clear();
	m_Immediate.current = ImmediateVertexGLES20();
	// The quad index buffer is kept: it is a GL object, not a cached value, and forgetting its
	// name would leave one buffer behind at every invalidation.

	BuiltinShaderParamValues& values = m_BuiltinParamValues;
	const Vector4f one(1, 1, 1, 1), zero;
	// Relies on the material vectors being consecutive enumerators from emission to shininess.
	// They matter until the first lit draw, which writes the real material over them.
	for (int i = kShaderVecFFMatEmission; i <= kShaderVecFFMatShininess; ++i)
		values.SetVectorParam(i, one);
	values.SetVectorParam(kShaderVecFFFogColor, zero);
	values.SetVectorParam(kShaderVecFFFogParams, zero);
	values.SetVectorParam(kShaderVecFFAlphaTestRef, zero);
	values.SetVectorParam(kShaderVecFFColor, one);
	for (int i = 0; i < kMaxUnits; ++i)
		values.SetVectorParam(kShaderVecFFTextureEnvColor0 + i, zero);
	ResetVertexAttributesES2();
}

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
	if (!TakeBlendState(state, alphaRef))
		return;
	const GfxBlendState& blend = state->sourceState;
	int factors[4] = {
		(int)TranslateToGL(kBlendModeGL, blend.srcBlend), (int)TranslateToGL(kBlendModeGL, blend.dstBlend),
		(int)TranslateToGL(kBlendModeGL, blend.srcBlendAlpha), (int)TranslateToGL(kBlendModeGL, blend.dstBlendAlpha),
	};
	int equations[2] = { (int)TranslateToGL(kBlendOpGL, blend.blendOp), (int)TranslateToGL(kBlendOpGL, blend.blendOpAlpha) };
	// Factors of one and zero for colour and alpha just replace the destination, so blending can
	// be switched off with the same result.
	bool blending = !(factors[0] == GL_ONE && factors[1] == GL_ZERO && factors[2] == GL_ONE && factors[3] == GL_ZERO);

	// The mask depends on the render target as well as on the blend state. That is why
	// SetRenderTargets forgets the blend state when the target changes.
	int mask = IsDepthColorSurfaceActive() ? 0 : blend.renderTargetWriteMask;
	// Partial masks while blending into a render texture that a resolve
	// feeds misdraw on the GPUs with the workaround: write every channel.
	if (mask != 0 && mask != kColorWriteAll && blending && gGraphicsCaps.gles2.needsColorMaskWorkaround &&
		GfxDeviceNeedsResolve(m_RenderTextureFramebuffer))
		mask = kColorWriteAll;
	ApplyColorMask(mask);
	if (blending)
	{
		// Factors and equations are sent while blending is on and differ from the last ones sent.
		// An opaque state in between leaves the record alone, so returning to the same blend mode
		// needs no factor call.
		if (std::memcmp(factors, m_BlendFactors, sizeof(factors)) != 0)
		{
			glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
			std::memcpy(m_BlendFactors, factors, sizeof(factors));
		}
		if (gGraphicsCaps.hasBlendMinMax && (equations[0] != m_BlendEquations[0] || equations[1] != m_BlendEquations[1]))
		{
			glBlendEquationSeparate(equations[0], equations[1]);
			m_BlendEquations[0] = equations[0];
			m_BlendEquations[1] = equations[1];
		}
	}
	SetBlendingEnabled(blending);

	// The alpha test lives in the programs; only the values are kept.
	int alphaFunc = blend.alphaTest;
	// On these GPUs a "greater" test with a reference of 0.01 or less is dropped, as discard is
	// costly there. A reference of 0.005 disables the test, 0.5 keeps it. Fragments with zero
	// alpha are then written, which plain alpha blending does not show.
	if (gGraphicsCaps.gles2.isPowerVRorAdreno && alphaFunc == kFuncGreater && !(alphaRef > 0.01f))
		alphaFunc = kFuncDisabled;
	m_AlphaFunc = alphaFunc;
	m_AlphaRef = alphaRef;
}

// --- Texture units ---

void GfxDeviceGLES20::RefreshTexGenMasks(int unit)
{
	SetTexGenMaskBits(unit, m_Units[unit].needsPositions, m_Units[unit].needsNormals);
}

// Binds a texture and records it for the unit. The unit is activated before the early return, so
// callers can rely on it being the active one afterwards, as SetTextureParams does.
void GfxDeviceGLES20::SetTexture(int unit, int textureID, int dimension)
{
	if (unit < 0 || unit >= kMaxUnits)
		return;
	ActivateUnit(unit);
	TextureUnitStateGLES20& state = m_Units[unit];
	// A unit's record counts only below m_ActiveUnitCount; above it the recorded ID may be stale,
	// so the bind is done anyway.
	if (unit < m_ActiveUnitCount && state.textureID == textureID)
		return;
	const int target = TextureDimensionTargetGL(dimension);
	if (target != -1)
		glBindTexture(target, textureID);
	// Units below this one become active too. Binding unit 2 when none is active gives a count of
	// 3, and the fixed-function state then covers units 0 to 2.
	m_ActiveUnitCount = std::max(m_ActiveUnitCount, unit + 1);
	state.textureID = textureID;
	state.dimension = dimension;
	// An unset mode would reach the error case of UploadTextureMatrices, so a newly bound unit
	// starts with generation disabled.
	if (state.texGen == -1)
		state.texGen = kTexGenDisabled;
	RefreshTexGenMasks(unit);
}

void GfxDeviceGLES20::SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps)
{
	// glTexParameteri acts on the texture bound to the active unit, so the texture is bound to
	// unit 0 first and stays there, replacing what that unit held.
	SetTexture(0, textureID, dimension);
	const int target = TextureDimensionTargetGL(dimension);
	if (target == -1)
		return;
	if (gGraphicsCaps.hasAnisoFilter)
		glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel));
	glTexParameteri(target, GL_TEXTURE_WRAP_S, TranslateToGL(kWrapModeGL, wrap));
	glTexParameteri(target, GL_TEXTURE_WRAP_T, TranslateToGL(kWrapModeGL, wrap));
	const GLint point = filter == kTexFilterNearest;
	if (hasMipMaps)
	{
		glTexParameteri(target, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
		// Magnification has no mipmap variants, so it is nearest or linear in both branches.
		// Minification uses the table only when mipmaps exist: a mipmap filter on a texture
		// without them makes it incomplete, and it would sample as black.
		glTexParameteri(target, GL_TEXTURE_MIN_FILTER, TranslateToGL(kMinFilterGL, filter));
	}
	else
	{
		glTexParameteri(target, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
		glTexParameteri(target, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
	}
}

void GfxDeviceGLES20::SetTextureBias(int unit, float bias)
{
	if (unit >= 0 && unit < kMaxUnits && m_Units[unit].bias != bias)
		m_Units[unit].bias = bias;
}

// Only records the transform and what the mode needs as input. The matrix reaches GL at the next
// draw, in UploadTextureMatrices, where it is combined with the generation mode.
void GfxDeviceGLES20::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
	if (unit < 0 || unit >= kMaxUnits)
		return;
	TextureUnitStateGLES20& state = m_Units[unit];
	state.SetTransform(texGen, identity, matrix);
	state.needsPositions = TexGenNeedsPositions(texGen);
	state.needsNormals = TexGenNeedsNormals(texGen);
	RefreshTexGenMasks(unit);
}

void GfxDeviceGLES20::DeleteTexture(int textureID)
{
	const GLuint name = textureID;
	glDeleteTextures(1, &name);
	// The same texture may be set on several units, so the loop goes through them all. The masks
	// are refreshed because a reset unit no longer asks for positions or normals.
	for (int unit = 0; unit < kMaxUnits; ++unit)
	{
		if (m_Units[unit].textureID != textureID)
			continue;
		m_Units[unit].Reset();
		RefreshTexGenMasks(unit);
	}
}

void GfxDeviceGLES20::UploadTexture2D(int textureID, int dimension, const uint8_t* data, int dataSize, int width,
	int height, int format, int mipCount, bool firstUpload, int masterTextureLimit, int usage)
{
	// The size is raised to at least 0 before the cast; a negative int would otherwise turn into a
	// huge size_t. The other two uploads do the same.
	UploadTexture2DES2(*this, textureID, dimension, data, (size_t)std::max(dataSize, 0), width, height, format, mipCount,
		masterTextureLimit);
}

void GfxDeviceGLES20::UploadTextureSubData2D(int textureID, const uint8_t* data, int dataSize, int mipLevel, int x,
	int y, int width, int height, int format)
{
	UploadTextureSubData2DES2(*this, textureID, data, (size_t)std::max(dataSize, 0), mipLevel, x, y, width, height, format);
}

void GfxDeviceGLES20::UploadTextureCube(int textureID, const uint8_t* data, int dataSize, int faceDataSize, int size,
	int format, int mipCount, bool firstUpload, int colorSpace)
{
	UploadTextureCubeES2(*this, textureID, data, (size_t)std::max(dataSize, 0), faceDataSize, size, format, mipCount);
}

// Answers for fixed-function drawing alone: with a GLSL program set, that program decides which
// inputs it reads. Units that are not active need nothing.
bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int unit) const
{
	if (unit < 0 || unit >= m_ActiveUnitCount || m_CurrentProgram)
		return false;
	return TexGenNeedsPositions(m_Units[unit].texGen);
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int unit) const
{
	if (unit < 0 || unit >= m_ActiveUnitCount || m_CurrentProgram)
		return false;
	return TexGenNeedsNormals(m_Units[unit].texGen);
}

// Returns null when the stages do not fit the attribute limit, and the caller must cope with that.
// With 8 attributes, 4 stages pass (4 + 3 < 8) and 5 do not. A handle that is returned must be
// released through DeleteTextureCombiners.
TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int count, const Tintscape::TexStage* stages,
	const PropertySheet* properties, bool hasVertexColorOrLighting, bool usesAddSpecular)
{
	// Each stage needs a texture-coordinate attribute after the three fixed ones.
	if (count + 3 >= gGraphicsCaps.maxAttributes)
		return nullptr;
	return reinterpret_cast<TextureCombinersHandle>(new TextureCombinersGLES20{ count, stages });
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
	delete reinterpret_cast<TextureCombinersGLES20*>(textureCombiners);
	textureCombiners = nullptr;
}

// Sets up the units for fixed-function drawing from a combiner set. A null handle gives a count of
// 0, which turns all units off; a set with more stages than the unit limit is cut to that limit.
void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle textureCombiners, const PropertySheet* properties)
{
	const TextureCombinersGLES20* combiners = reinterpret_cast<const TextureCombinersGLES20*>(textureCombiners);
	const int maxUnits = std::min(gGraphicsCaps.maxTexUnits, (int)kMaxUnits);
	const int count = combiners ? std::min(combiners->count, maxUnits) : 0;
	m_ActiveUnitCount = count;
	for (int unit = 0; unit < count; ++unit)
	{
		const Tintscape::TexStage& stage = combiners->stages[unit];
		Tintscape::TexEnvData data;
		Tintscape::TexEnv::ResolveFromSheet(stage, properties, data);
		Tintscape::TexEnv::ApplyToUnit(*this, unit, data);
		// The constant colour is read from the property sheet now, not at draw time, so a later
		// change of the sheet needs another call. The address of x stands for four consecutive
		// floats.
		const Vector4f constant = stage.constantColor.Get(properties);
		SetTextureCombinerWords(unit, stage.colorCombiner, stage.alphaCombiner, &constant.x);
	}
	for (int unit = count; unit < kMaxUnits; ++unit)
	{
		// Units above the new count may still have position or normal bits from an earlier set.
		// Left in place, they would make draws supply inputs that no active unit uses.
		SetTexGenMaskBits(unit, false, false);
	}
	// A null current program is what makes BeforeDrawCall take the fixed-function path, so
	// combiners and GLSL programs exclude each other; the later call wins.
	m_CurrentProgram = nullptr;
	m_CurrentSubProgram = nullptr;
	ActivateUnit(0);
}

// --- Programs ---

void GfxDeviceGLES20::SetShaders(Tintscape::SubProgram* vertex, Tintscape::SubProgram* fragment, const PropertySheet* properties)
{
	// The vertex sub-program alone decides, as a GLSL ES program holds both stages. If it is
	// missing or of another kind, the current program becomes null and draws fall back to fixed
	// function. The properties are kept as a pointer and read at draw time, so they must live
	// until then.
	GpuProgram* program = vertex ? vertex->GetGpuProgram() : nullptr;
	const bool glsl = program && program->GetKind() == kGpuProgramGLSLES20;
	m_CurrentSubProgram = glsl ? vertex : nullptr;
	m_CurrentProgram = glsl ? static_cast<GlslGpuProgramGLES20*>(program) : nullptr;
	m_CurrentProperties = properties;
}

void GfxDeviceGLES20::DestroyGpuProgram(Tintscape::SubProgram* program)
{
	// The current pointers are cleared before the base class destroys the program; a draw after
	// that would otherwise use a dangling one.
	if (program && program == m_CurrentSubProgram)
	{
		m_CurrentSubProgram = nullptr;
		m_CurrentProgram = nullptr;
	}
	GfxDeviceGLESCommon::DestroyGpuProgram(program);
}

// --- Lights ---

void GfxDeviceGLES20::DisableLights(int firstLight)
{
	// Lights below firstLight count as enabled; this call, not SetLight, sets the number. The rest
	// get black and a valid direction, since BuildFixedFunctionState may round the count up and
	// the shader then evaluates them: black adds nothing, and a non-zero direction keeps the
	// normalisation from dividing by zero.
	m_LightCount = std::min(firstLight, (int)kMaxLights);
	for (int light = std::max(firstLight, 0); light < kMaxLights; ++light)
	{
		m_BuiltinParamValues.SetVectorParam(kShaderVecLight0Diffuse + light, Vector4f(0, 0, 0, 0));
		m_BuiltinParamValues.SetVectorParam(kShaderVecLight0Position + light, Vector4f(0, 0, 1, 0));
	}
}

// Converts a light to eye space with the view matrix of this moment. The view must be set before
// the lights, and a later change of view does not move them until they are set again.
void GfxDeviceGLES20::SetLight(int index, const GfxVertexLight& light)
{
	if (index < 0 || index >= kMaxLights)
		return;
	m_LightTypes[index] = light.type;
	const Matrix4x4f& view = m_Matrices.view;
	BuiltinShaderParamValues& values = m_BuiltinParamValues;

	// The spot direction is negated because the shader compares it with the vector from the
	// surface to the light. Without a cone the default direction is harmless, as the attenuation
	// values below cancel the cone term.
	Vector4f spot(0, 0, 1, 0);
	if (light.spotAngle > 0.0f)
		spot = Vector4f(view.MultiplyVector3(Vector3f(-light.spotDirection[0], -light.spotDirection[1], -light.spotDirection[2])), 0.0f);
	values.SetVectorParam(kShaderVecLight0SpotDirection + index, spot);

	const Vector3f position(light.position);
	// For a directional light, position holds the direction the light travels; it is negated to
	// point at the light and gets w = 0. Other lights are transformed as points with w = 1. The
	// shader's direction function tells the two apart by that w.
	if (light.type == kLightDirectional)
		values.SetVectorParam(kShaderVecLight0Position + index, Vector4f(view.MultiplyVector3(Vector3f(-position.x, -position.y, -position.z)), 0.0f));
	else
		values.SetVectorParam(kShaderVecLight0Position + index, Vector4f(view.MultiplyPoint3(position), 1.0f));

	values.SetVectorParam(kShaderVecLight0Diffuse + index, Vector4f(light.color[0], light.color[1], light.color[2], light.color[3]));

	// x = -1 and y = 1 make the cone term (rho + 1), which clamps to 1 for rho from 0 to 1, so a
	// light without a cone is not dimmed by it.
	Vector4f atten(-1.0f, 1.0f, light.quadAtten, 0.0f);
	if (light.spotAngle > 0.0f)
	{
		// spotAngle is the full cone in degrees. For 60 degrees, outer is cos 30 = 0.866 and inner
		// is cos 15 = 0.966, so y is about 10: rho of 0.866 gives 0 and 0.966 gives full light. A
		// cone so narrow that both cosines are equal uses 1 instead of dividing by zero.
		const float theta = light.spotAngle / 360.0f * 2.0f * (float)M_PI;
		const float outer = std::cos(theta / 2.0f), inner = std::cos(theta / 4.0f);
		atten.x = outer;
		atten.y = inner - outer != 0.0f ? 1.0f / (inner - outer) : 1.0f;
	}
	values.SetVectorParam(kShaderVecLight0Atten + index, atten);
}

// --- Render surfaces ---

unsigned GfxDeviceGLES20::GetRenderTextureFramebuffer()
{
	// The framebuffer is made on first need and shared by all render textures. Without
	// render-to-texture support the result stays 0, which in GL names the default framebuffer.
	if (!m_RenderTextureFramebuffer && gGraphicsCaps.hasRenderToTexture)
		glGenFramebuffers(1, &m_RenderTextureFramebuffer);
	return m_RenderTextureFramebuffer;
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(int textureID, int width, int height, int format, unsigned flags)
{
	GetRenderTextureFramebuffer();
	return HandleFromSurface(CreateRenderColorSurfaceES2(*this, textureID, width, height, flags, format));
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, unsigned flags)
{
	GetRenderTextureFramebuffer();
	return HandleFromSurface(CreateRenderDepthSurfaceES2(*this, textureID, width, height, depthFormat));
}

void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
	if (!surface)
		return;
	RenderSurfaceES2* es2 = ToSurface(surface);
	DestroyRenderSurfaceES2(*this, m_Targets, es2);
	surface = nullptr;
	// Also discards lights, the chosen program and texture units, so state set before destroying a
	// surface does not carry over to the next draw.
	InvalidateState();
}

bool GfxDeviceGLES20::SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int mipLevel)
{
	// Only the first colour surface is used, whatever the count. A count of 0 or a null array
	// gives no colour surface.
	RenderSurfaceES2* color = count > 0 && colorSurfaces ? ToSurface(colorSurfaces[0]) : nullptr;
	const bool changed = SetRenderTargetsES2(*this, m_Targets, color, ToSurface(depthSurface), mipLevel, GetRenderTextureFramebuffer());
	if (changed)
	{
		// The colour mask was worked out for the old target, so the blend state must be applied
		// again even if the caller sets the same one. What was known about cleared depth and
		// stencil also belonged to the old target.
		ForgetBlendState();
		ForgetClearedDepthStencil();
	}
	return changed;
}

bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
	return ReadbackImageES2(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
	ForgetClearedDepthStencil();
	GrabIntoRenderTextureES2(*this, m_Targets, ToSurface(color), ToSurface(depth), x, y, width, height,
		GetRenderTextureFramebuffer());
}

int GfxDeviceGLES20::GetDefaultRTFormat() const
{
	return SupportedRTFormatOrDefault(m_Targets.color ? m_Targets.color->format : GetCurrentColorSurfaceFormatES2());
}

// --- Vertex buffers ---

VBO* GfxDeviceGLES20::CreateVBO()
{
	// The buffer is registered with the device before it is handed out, so the device knows of it
	// for as long as it exists.
	VBO* vbo = new GLES2VBO(*this);
	RegisterVBO(vbo);
	return vbo;
}

DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
	// Created on first use and shared by dynamic geometry and immediate mode. ImmediateEnd casts
	// it to ClientMemoryDynamicVBO, so a replacement has to derive from that class.
	if (!m_DynamicVBO)
		m_DynamicVBO = new DynamicGLES2VBO(*this);
	return *m_DynamicVBO;
}

// --- Immediate mode ---

void GfxDeviceGLES20::SetColor(const float color[4])
{
	GfxDeviceGLESCommon::SetColor(color);
	// The colour serves two users: the constant for meshes without vertex colours, and the colour
	// of immediate vertices that follow.
	ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
{
	for (int unit = 0; unit < std::min(gGraphicsCaps.maxTexCoords, (int)kMaxUnits); ++unit)
		ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
{
	if (unit < 0 || unit >= kMaxUnits)
	{
		ErrorString("Invalid unit for texcoord");
		return;
	}
	float* coords = m_Immediate.current.texCoords[unit];
	coords[0] = x;
	coords[1] = y;
	coords[2] = z;
}

// Draws the collected vertices in one call: copies them to the shared client memory, points the
// attributes at them, lets BeforeDrawCall choose the program, draws, and then undoes the pointers.
// An empty batch returns before touching GL.
void GfxDeviceGLES20::ImmediateEnd()
{
	const GLsizei count = (GLsizei)m_Immediate.vertices.size();
	if (count == 0)
		return;
	ClientMemoryDynamicVBO& shared = static_cast<ClientMemoryDynamicVBO&>(GetDynamicVBO());
	const size_t bytes = count * sizeof(ImmediateVertexGLES20);
	uint8_t* vertices = (uint8_t*)shared.GetVertexMemory(bytes);
	if (!vertices)
		return;
	std::memcpy(vertices, m_Immediate.vertices.data(), bytes);
	// The index buffer is made at the first quad batch and reused by later ones. It holds 1024
	// quads, so 6144 indices.
	if (m_Immediate.mode == kPrimitiveQuads && !m_ImmediateQuadBuffer)
	{
		glGenBuffers(1, &m_ImmediateQuadBuffer);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateQuadBuffer);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, 1024 * 6 * sizeof(uint16_t), m_QuadIndices.data(), GL_STATIC_DRAW);
	}
	// The shared buffer lives in client memory: no array buffer is bound.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Immediate.mode == kPrimitiveQuads ? m_ImmediateQuadBuffer : 0);
	const GLsizei stride = sizeof(ImmediateVertexGLES20);
	// With no array buffer bound, GL takes the last argument as a real address, so the pointers
	// hold only while this memory stays where it is.
	auto attribute = [&](int location, int size, GLenum type, bool normalized, size_t offset) {
		glEnableVertexAttribArray(location);
		glVertexAttribPointer(location, size, type, normalized, stride, vertices + offset);
	};
	// The locations match those bound in FixedFunctionProgramGLES20::Link: 0 position, 1 colour, 2
	// normal, 3 + n coordinates of unit n. Colour bytes are normalised, so 255 reads as 1.0.
	attribute(0, 3, GL_FLOAT, false, offsetof(ImmediateVertexGLES20, position));
	attribute(2, 3, GL_FLOAT, false, offsetof(ImmediateVertexGLES20, normal));
	attribute(1, 4, GL_UNSIGNED_BYTE, true, offsetof(ImmediateVertexGLES20, color));
	// Stops at the attribute limit as well as the unit limit, since three locations are already
	// taken. Each unit's coordinates are three floats, hence the step of 12 bytes.
	for (int unit = 0; unit < std::min(gGraphicsCaps.maxTexUnits, (int)kMaxUnits) && 3 + unit < gGraphicsCaps.maxAttributes; ++unit)
		attribute(3 + unit, 3, GL_FLOAT, false, offsetof(ImmediateVertexGLES20, texCoords) + unit * 12);

	BeforeDrawCall(true);
	const uint64_t start = GetGfxTicks();
	uint32_t primitives = 0;
	switch (m_Immediate.mode)
	{
	case kPrimitiveTriangles: glDrawArrays(GL_TRIANGLES, 0, count); primitives = count / 3; break;
	case kPrimitiveTriangleStripDeprecated: glDrawArrays(GL_TRIANGLE_STRIP, 0, count); primitives = count - 2; break;
	// Four vertices make six indices: 8 vertices give 8 / 2 * 3 = 12 indices and 4 triangles. The
	// null pointer is an offset of 0 into the bound index buffer.
	case kPrimitiveQuads: glDrawElements(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, nullptr); primitives = count / 2; break;
	case kPrimitiveLines: glDrawArrays(GL_LINES, 0, count); primitives = count / 2; break;
	default: break;
	}
	m_Stats.AddDrawCall(primitives, count, 0, false, GetGfxTicks() - start);
	// The arrays point into memory that the next chunk may move.
	ResetVertexAttributesES2();
	// While an element buffer is bound, GL reads index pointers as offsets into it, so it is
	// unbound for draws that pass indices from client memory.
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	m_Immediate.vertices.clear();
}

// --- Before each draw ---

void GfxDeviceGLES20::BeforeDrawCall(bool immediateMode)
{
	NoteDrawForClears();
	// Brings worldView up to date before the matrix uploads below, which read it directly.
	m_Matrices.UpdateWorldView();
	BuiltinShaderParamValues& values = m_BuiltinParamValues;
	// The generated shaders declare material uniforms only when lighting is on, so they are
	// refreshed only then. Shininess fills all four components because a float uniform takes the
	// first.
	if (m_LightingOn)
	{
		values.SetVectorParam(kShaderVecFFMatEmission, Vector4f(m_MatEmissive[0], m_MatEmissive[1], m_MatEmissive[2], m_MatEmissive[3]));
		values.SetVectorParam(kShaderVecFFMatAmbient, Vector4f(m_MatAmbient[0], m_MatAmbient[1], m_MatAmbient[2], m_MatAmbient[3]));
		values.SetVectorParam(kShaderVecFFMatDiffuse, Vector4f(m_MatDiffuse[0], m_MatDiffuse[1], m_MatDiffuse[2], m_MatDiffuse[3]));
		values.SetVectorParam(kShaderVecFFMatSpecular, Vector4f(m_MatSpecular[0], m_MatSpecular[1], m_MatSpecular[2], m_MatSpecular[3]));
		values.SetVectorParam(kShaderVecFFMatShininess, Vector4f(m_MatShininess, m_MatShininess, m_MatShininess, m_MatShininess));
	}
	// With fog off the old values stay in place, and a generated shader without fog has no uniform
	// to read them.
	if (m_FogParams.mode >= kFogLinear)
	{
		const float* c = m_FogParams.color;
		values.SetVectorParam(kShaderVecFFFogColor, Vector4f(c[0], c[1], c[2], c[3]));
		float params[4];
		ComputeGLSLFogParams(m_FogParams, params);
		values.SetVectorParam(kShaderVecFFFogParams, Vector4f(params[0], params[1], params[2], params[3]));
	}
	values.SetVectorParam(kShaderVecFFAlphaTestRef, Vector4f(m_AlphaRef, m_AlphaRef, m_AlphaRef, m_AlphaRef));

	if (!m_CurrentProgram)
	{
		values.SetVectorParam(kShaderVecFFColor, Vector4f(m_ConstantColor[0], m_ConstantColor[1], m_ConstantColor[2], m_ConstantColor[3]));
		for (int unit = 0; unit < m_ActiveUnitCount; ++unit)
		{
			const float* env = m_Units[unit].envColor;
			values.SetVectorParam(kShaderVecFFTextureEnvColor0 + unit, Vector4f(env[0], env[1], env[2], env[3]));
		}
		// The order matters: ApplyValues makes the program current, its bindings tell where each
		// matrix goes, and then the matrices are uploaded to it. Swapping the steps would write to
		// the previous program's uniforms.
		FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(BuildFixedFunctionState());
		program->ApplyValues(values);
		SetStateMatrixBindings(1, program->GetParams().GetStateMatrixBindings());
		UploadStateMatrices();
		// Property overrides hold for one draw. The fixed-function path does not read them, but
		// still clears them so they cannot leak into a later draw with a GLSL program.
		m_PropertyBlock.Clear();
		return;
	}
	// The returned variant selects the parameter set to use, because uniform locations can differ
	// between the variants of one program.
	const int variant = m_CurrentSubProgram ? m_CurrentProgram->ApplyGpuProgram(m_FogParams, m_CurrentProperties, *this)
											: m_CurrentProgram->ApplyGpuProgram(m_FogParams);
	GpuProgramParameters& params = m_CurrentProgram->GetParams(variant);
	SetStateMatrixBindings(1, params.GetStateMatrixBindings());
	UploadStateMatrices();
	// Comes after the program's own values were applied, so a renderer's override is the last
	// write to a uniform and wins.
	UploadPropertyBlock(params);
	m_PropertyBlock.Clear();
}

// A renderer's overrides go straight to the uniforms of the program's own
// parameters; names the program does not take are skipped.
void GfxDeviceGLES20::UploadPropertyBlock(GpuProgramParameters& params)
{
	for (const MaterialPropertyBlock::Property& property : m_PropertyBlock.GetProperties())
	{
		const float* value = m_PropertyBlock.GetValue(property);
		// One row means a float or vector, four rows a matrix; properties with another row count
		// are passed over.
		if (property.Rows() == 1)
		{
			const GpuProgramParameters::ValueParameter* param = params.FindValueParam(property.nameID);
			if (!param)
				continue;
			// A float given for a vector parameter reads as (x, 0, 0, 0), never past its value.
			float padded[4] = {};
			std::copy(value, value + std::clamp(property.Columns(), 1, 4), padded);
			value = padded;
			// The width of the shader's parameter decides the call, not that of the property, so a
			// four-component property given for a float sends its first component.
			switch (param->m_ColCount)
			{
			case 1: glUniform1fv(param->m_Index, 1, value); break;
			case 2: glUniform2fv(param->m_Index, 1, value); break;
			case 3: glUniform3fv(param->m_Index, 1, value); break;
			default: glUniform4fv(param->m_Index, 1, value); break;
			}
		}
		else if (property.Rows() == 4)
		{
			if (const GpuProgramParameters::ValueParameter* param = params.FindMatrixParam(property.nameID))
				glUniformMatrix4fv(param->m_Index, 1, GL_FALSE, value);
		}
	}
}

// Gathers the recorded state into the value that selects a generated program. Fields of
// switched-off features keep their defaults, so states that look the same do not end up under
// different keys.
FixedFunctionStateGLES20 GfxDeviceGLES20::BuildFixedFunctionState() const
{
	FixedFunctionStateGLES20 state;
	if (m_LightingOn)
	{
		state.lightingEnabled = true;
		bool directionalOnly = true;
		for (int light = 0; light < m_LightCount; ++light)
			directionalOnly = directionalOnly && m_LightTypes[light] == kLightDirectional;
		state.onlyDirectionalLights = directionalOnly;
		// With any non-directional light the count is rounded up to a multiple of 4, so one shader
		// serves several counts: a spot light with one directional light gives 4. The extra lights
		// are the black ones from DisableLights. Purely directional sets keep their exact count.
		state.lightCount = (int8_t)(directionalOnly ? m_LightCount : (m_LightCount + 3) / 4 * 4);
		state.specularEnabled = m_SeparateSpecular;
		// Other colour material modes are reported, and the draw goes on with the material's own
		// colours.
		if (m_ColorMaterial == kColorMatAmbientAndDiffuse)
			state.useVertexColorAsAmbientAndDiffuse = true;
		else if (m_ColorMaterial == kColorMatEmission)
			state.useVertexColorAsEmission = true;
		else if (m_ColorMaterial != kColorMatDisabled)
			ErrorString("Unsupported color material mode");
	}
	state.useUniformInsteadOfVertexColor = !m_VertexColorPresent;
	state.texUnitCount = m_ActiveUnitCount;
	for (int unit = 0; unit < m_ActiveUnitCount; ++unit)
	{
		state.texUnitCube[unit] = m_Units[unit].dimension == kTexDimCUBE;
		state.texUnitColorCombiner[unit] = (uint32_t)m_Units[unit].colorCombiner;
		state.texUnitAlphaCombiner[unit] = (uint32_t)m_Units[unit].alphaCombiner;
		state.texUnitGen[unit] = m_Units[unit].texGen;
	}
	// An unset fog mode is negative and counts as no fog, so it shares the key of mode 0.
	state.fogMode = (int8_t)std::max(m_FogParams.mode, 0);
	const bool noTest = m_AlphaFunc == -1 || m_AlphaFunc == kFuncDisabled || m_AlphaFunc == kFuncNever || m_AlphaFunc == kFuncAlways;
	state.alphaTest = (uint8_t)(noTest ? 0 : m_AlphaFunc);
	return state;
}

void GfxDeviceGLES20::SetTextureCombinerWords(int unit, uint32_t colorCombiner, uint32_t alphaCombiner, const float envColor[4])
{
	if (unit < 0 || unit >= kMaxUnits)
		return;
	// The words are stored as int and cast back to unsigned in BuildFixedFunctionState, which
	// keeps their bits; WriteCombinerOperation unpacks them.
	m_Units[unit].colorCombiner = (int)colorCombiner;
	m_Units[unit].alphaCombiner = (int)alphaCombiner;
	std::copy(envColor, envColor + 4, m_Units[unit].envColor);
}

// Uploads the matrices the current program has a location for. A negative location means the
// program does not use that matrix, and the products and inverses are worked out only after that
// check.
void GfxDeviceGLES20::UploadStateMatrices()
{
	const StateMatrixBinding* bindings = GetStateMatrixBindings(1);
	const Matrix4x4f& worldView = m_Matrices.worldView;
	auto upload = [&](int which, const Matrix4x4f& m) {
		if (bindings[which].location >= 0)
			glUniformMatrix4fv(bindings[which].location, 1, GL_FALSE, m.GetPtr());
	};
	// In the scale mode, kShaderVecScale.w corrects normals for the object's scale; in the other
	// modes the factor is 1 and changes nothing.
	const float scale = m_NormalizationMode == kNormalizationScale ? m_BuiltinParamValues.GetVectorParam(kShaderVecScale).w : 1.0f;
	if (bindings[kShaderMatMVP].location >= 0)
		upload(kShaderMatMVP, m_Matrices.projection * worldView);
	upload(kShaderMatModelView, worldView);
	upload(kShaderMatProj, m_Matrices.projection);
	if (bindings[kShaderMatTransMV].location >= 0)
	{
		Matrix4x4f transposed;
		TransposeMatrix4x4(&worldView, &transposed);
		upload(kShaderMatTransMV, transposed);
	}
	if (bindings[kShaderMatInvTransMV].location >= 0)
	{
		Matrix4x4f inverse = worldView;
		inverse.Invert_Full();
		inverse.Transpose();
		upload(kShaderMatInvTransMV, inverse);
	}
	upload(kShaderMatWorld, m_Matrices.world);
	if (bindings[kShaderMatWorldInverse].location >= 0)
	{
		Matrix4x4f world = m_Matrices.world;
		// Scales the upper 3x3 part alone and leaves the translation as it is. This has to happen
		// before the inversion.
		for (int column = 0; column < 3; ++column)
			for (int row = 0; row < 3; ++row)
				world.Get(row, column) *= scale;
		world.Invert_Full();
		upload(kShaderMatWorldInverse, world);
	}
	// Uses the upper 3x3 of world-view itself, not its inverse transpose, which keeps normals
	// perpendicular for rotations and uniform scale. The array is filled column by column because
	// ES 2.0 accepts no transposed upload.
	if (bindings[kShaderMatNormalMatrix].location >= 0)
	{
		float normal[9];
		for (int column = 0; column < 3; ++column)
			for (int row = 0; row < 3; ++row)
				normal[column * 3 + row] = worldView.Get(row, column) * scale;
		glUniformMatrix3fv(bindings[kShaderMatNormalMatrix].location, 1, GL_FALSE, normal);
	}
	UploadTextureMatrices(bindings);
}

// Works out one matrix per unit from its own transform and generation mode. Units the program
// reads but that are not active get the identity, so they never see a matrix from an earlier draw.
void GfxDeviceGLES20::UploadTextureMatrices(const StateMatrixBinding* bindings)
{
	const Matrix4x4f& worldView = m_Matrices.worldView;
	for (int unit = 0; unit < kMaxUnits; ++unit)
	{
		const int location = bindings[kShaderMatTexture0 + unit].location;
		if (location < 0)
			continue;
		Matrix4x4f m;
		m.SetIdentity();
		const TextureUnitStateGLES20& state = m_Units[unit];
		if (unit < m_ActiveUnitCount)
		{
			const Matrix4x4f unitMatrix = state.identityMatrix ? Matrix4x4f::identity : state.matrix;
			switch (state.texGen)
			{
			// Positions or mesh coordinates are used as given in these two modes, so the unit's
			// own matrix is enough. Eye-linear first takes the position to eye space.
			case kTexGenDisabled:
			case kTexGenObject: m = unitMatrix; break;
			case kTexGenEyeLinear: m = unitMatrix * worldView; break;
			case kTexGenSphereMap:
			{
				const float length = ColumnLength(worldView);
				Matrix4x4f bias;
				bias.SetIdentity();
				// Maps a unit normal from -1..1 to 0..1 and removes the object's scale in the same
				// step. At scale 1, an eye-space normal (0, 0, 1) lands on (0.5, 0.5) and (1, 0,
				// 0) on (1, 0.5). A length of 0 gives 0 instead of a division by zero.
				bias[0] = bias[5] = length > 0.0f ? 0.5f / length : 0.0f;
				bias[10] = 0.0f;
				bias[12] = bias[13] = 0.5f;
				// Applied from right to left: normal to eye space, then the mapping to 0..1, then
				// the unit's own transform.
				m = unitMatrix * bias * WithoutTranslation(worldView);
				break;
			}
			case kTexGenCubeReflect:
			case kTexGenCubeNormal:
			{
				// Takes normals to eye space with the world matrix's scale divided out. The unit's
				// own matrix plays no part here; for the reflect mode the vertex shader goes on to
				// compute the reflection.
				const float length = ColumnLength(m_Matrices.world);
				Matrix4x4f scale;
				scale.SetScale(Vector3f(1, 1, 1) * (length > 0.0f ? 1.0f / length : 0.0f));
				m = WithoutTranslation(worldView) * scale;
				break;
			}
			default: ErrorString(Format("Unknown TexGen mode %d", state.texGen)); break;
			}
		}
		glUniformMatrix4fv(location, 1, GL_FALSE, m.GetPtr());
	}
}

void GfxDeviceGLES20::ReloadResources()
{
	// The base class reloads first. The cached state is dropped at the end, when the old object
	// names have been given up.
	GfxDevice::ReloadResources();
	ClearFixedFunctionProgramsGLES20();
	// The context lost these objects; their names may already belong to recreated ones.
	m_RenderTextureFramebuffer = 0;
	m_ImmediateQuadBuffer = 0;
	InvalidateState();
}

GfxDevice* CreateGfxDeviceGLES20()
{
	// The capabilities are probed before the device is built, because its methods read
	// gGraphicsCaps for their limits and choices.
	ProbeGLESCapabilitiesES2(gGraphicsCaps);
	return new GfxDeviceGLES20();
}
