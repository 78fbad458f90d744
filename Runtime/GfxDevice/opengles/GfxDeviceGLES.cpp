/*
 * Drives OpenGL ES 1.x through its fixed-function pipeline: engine state goes in as blend, light,
 * fog, matrix and texture-stage settings, and many setters compare it with a cached copy and call
 * GL only on a difference. InvalidateState puts GL and those caches into a matching start state,
 * at construction and again after a resource reload. Texture stages are written to the units by
 * SetTextureCombiners, but texture matrices wait until BeforeDrawCall, because generated
 * coordinates can depend on the world and view matrices of that draw. Between calls the matrix
 * mode rests at GL_MODELVIEW, and code that changes it must put it back. Immediate-mode vertices
 * collect in m_Immediate and are drawn from client memory by ImmediateEnd.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/TexEnv.h"
#include "External/tintscape/Library/TexStage.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Platform/OpenGLES/GLESFunctions.h"
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <algorithm>
#include <cmath>
#include <cstring>

// The all-ones combiner words mark the unit's GL state as unknown, so ApplyCombinerWords sends the
// next stage in full. Clearing identityLoaded likewise makes BeforeDrawCall load the matrix even
// when it is the identity.
void TextureUnitStateGLES::Reset()
{
	ResetBase();
	colorCombiner = alphaCombiner = ~0u;
	identityLoaded = false;
	enabled = false;
}

namespace
{
// While false, SetTextureCombiners resolves and applies the stages on each call, even for the
// combiners and sheet it was given last.
bool s_CombinerCacheFlag = true;

// Engine blend factors to GL; kUnsupportedFactor marks the factors ES 1.x cannot blend with.
const GLenum kUnsupportedFactor = 0xFFFF;
const GLenum kGLTextureMaxAnisotropy = 0x84FE;
// Both tables are indexed by the engine's blend factor. They differ where ES 1.x allows a factor
// on one side only: source colour factors work only for the destination, destination colour
// factors and saturate only for the source.
const GLenum kSourceFactorGL[kBlendCount] = {
	GL_ZERO, GL_ONE, GL_DST_COLOR, kUnsupportedFactor, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
	kUnsupportedFactor, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};
const GLenum kDestinationFactorGL[kBlendCount] = {
	GL_ZERO, GL_ONE, kUnsupportedFactor, GL_SRC_COLOR, kUnsupportedFactor, GL_SRC_ALPHA,
	GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, kUnsupportedFactor, GL_ONE_MINUS_SRC_ALPHA,
};
const GLenum kFogModeGL[kFogModeCount] = { GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2 };
// Indexed by the low two bits of a source byte; the two bits above them index the operand table.
const GLenum kCombinerSourceGL[4] = { GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR };
const GLenum kCombinerOperandGL[4] = { GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA };
// Indexed by the low three bits of a combiner operation. Three-source operations don't go through
// this table but set GL_INTERPOLATE directly.
const GLenum kCombinerOperationGL[8] = { GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE,
	GL_DOT3_RGB, GL_DOT3_RGBA };

// Shader-library numbering: 1 emission, 2 ambient and diffuse.
enum { kColorMaterialEmissionES1 = 1, kColorMaterialAmbientDiffuseES1 = 2 };

bool TexGenNeedsPositions(int mode)
{
	return mode == kTexGenObject || mode == kTexGenEyeLinear;
}
bool TexGenNeedsNormals(int mode)
{
	return mode == kTexGenSphereMap;
}
RenderSurfaceES1* ToSurface(RenderSurfaceHandle handle)
{
	return SurfaceFromHandle<RenderSurfaceES1>(handle);
}
// Compares bits, not values: 0.0 and -0.0 count as different, which costs one redundant GL call,
// and a NaN equals the same NaN.
bool Equal4(const float* a, const float* b)
{
	return std::memcmp(a, b, 4 * sizeof(float)) == 0;
}
void Copy4(float* to, const float* from)
{
	std::copy(from, from + 4, to);
}
// Bit 7 of the operation marks a combiner with a third source, which the low five bits then name.
// Operation 0x82 is such a combiner, with source 2, the constant colour, as its third.
bool IsThreeSourceCombiner(uint32_t word)
{
	return (Tintscape::CombinerOperationOf(word) & 0x80) != 0;
}
// Bits 5 and 6 tell the three-source kinds apart, and CreateTextureCombiners accepts only kind 0
// for colour. Operation 0x82 gives 0; 0xA2 gives 1 and is refused.
int ThreeSourceKind(uint32_t word)
{
	return (Tintscape::CombinerOperationOf(word) >> 5) & 3;
}
// Unpacks one source byte for the active unit. Byte 6 is binary 0110: source 2 is GL_CONSTANT and
// operand 1 is GL_SRC_ALPHA. With alpha set, the lowest operand bit is forced on, turning
// GL_SRC_COLOR into GL_SRC_ALPHA and the inverted colour into the inverted alpha, since alpha
// combiners take no colour operands.
void SetCombinerSource(GLenum sourceName, GLenum operandName, int sourceByte, bool alpha)
{
	glTexEnvi(GL_TEXTURE_ENV, sourceName, kCombinerSourceGL[sourceByte & 3]);
	glTexEnvi(GL_TEXTURE_ENV, operandName, kCombinerOperandGL[((sourceByte >> 2) & 3) | (alpha ? 1 : 0)]);
}
}

bool GetGLES1CombinerCacheFlag()
{
	return s_CombinerCacheFlag;
}

void SetGLES1CombinerCacheFlag(bool enabled)
{
	s_CombinerCacheFlag = enabled;
}

// Needs a current GL context and filled-in capabilities, because InvalidateState calls GL and
// reads the unit and light limits. That call also clears the immediate vertices, but clearing a
// vector keeps the memory reserved here.
GfxDeviceGLES::GfxDeviceGLES()
	: GfxDeviceGLESImmediate(kImmediateBatch - 1), m_LastCombiners(nullptr), m_LastCombinerSheet(nullptr), m_RenderTextureFramebuffer(0)
{
	FillQuadIndices(m_QuadIndices, kImmediateQuadCount);
	m_Immediate.vertices.reserve(kImmediateBatch + 4);
	m_Renderer = kGfxRendererOpenGLES;
	PrintToConsole("Creating OpenGLES1.x graphics device\n");
	InvalidateState();
}

GfxDeviceGLES::~GfxDeviceGLES()
{
	// The framebuffer functions come from an extension, so the entry point is checked along with
	// the name.
	if (m_RenderTextureFramebuffer && gGlesFBO.DeleteFramebuffersOES)
		gGlesFBO.DeleteFramebuffersOES(1, &m_RenderTextureFramebuffer);
}

// At least one unit even if the capabilities report none, and at most kMaxUnits, so loops up to
// this count stay inside m_Units.
int GfxDeviceGLES::GetUnitCount() const
{
	return std::clamp(gGraphicsCaps.maxTexUnits, 1, (int)kMaxUnits);
}

void GfxDeviceGLES::ResetUnits()
{
	// Counts down so that unit 0 is the last one activated, which makes the m_ActiveTextureUnit
	// value set below true in GL as well. Units past the device's count only get their cached
	// state reset, as GL would reject activating them.
	for (int unit = kMaxUnits - 1; unit >= 0; --unit)
	{
		m_Units[unit].Reset();
		if (unit < GetUnitCount())
		{
			glActiveTexture(GL_TEXTURE0 + unit);
			glDisable(GL_TEXTURE_2D);
		}
	}
	m_ActiveTextureUnit = 0;
	m_TexGenPositionMask = m_TexGenNormalMask = 0;
}

// Caches and GL have to change together here: a cached value that GL doesn't hold would make a
// later setter skip a call that is needed.
void GfxDeviceGLES::InvalidateState()
{
	GfxDeviceGLESCommon::InvalidateState();
	ResetUnits();
	m_LightingEnabled = 0;
	glDisable(GL_LIGHTING);
	for (int light = 0; light < kMaxLights; ++light)
	{
		m_LightEnabled[light] = false;
		m_LightQuadAtten[light] = -1.0f;
		// -1 is a real spot angle, meaning the light is no spot, so the unknown marker has to be
		// another value. The next SetLight then sends its cutoff in either case.
		m_LightSpotAngle[light] = -1000.0f;
		if (light < gGraphicsCaps.maxLights)
			glDisable(GL_LIGHT0 + light);
	}
	m_FogEnabled = 0;
	m_FogParams.density = 0.0f;
	glFogf(GL_FOG_DENSITY, 0.0f);
	glDisable(GL_FOG);
	glHint(GL_FOG_HINT, GL_NICEST);
	glLightModelx(GL_LIGHT_MODEL_TWO_SIDE, 0);
	ApplyFrontFace();
	delete m_DynamicVBO;
	m_DynamicVBO = nullptr;
	m_LastCombiners = nullptr;
	m_LastCombinerSheet = nullptr;
	m_Matrices.Invalidate();
	// Leaves GL in the matrix mode that LoadModelView and SetLight take for granted.
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	ResetClientArraysES1();
	m_Immediate.vertices.clear();
	m_Immediate.current = ImmediateVertexGLES();
}

void GfxDeviceGLES::InvalidateCombinerCache()
{
	m_LastCombiners = nullptr;
	m_LastCombinerSheet = nullptr;
}

// --- Render state ---

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
	// Nothing is sent when TakeBlendState reports no change; ForgetBlendState is what forces the
	// state through again after a change of render target.
	if (!TakeBlendState(state, alphaRef))
		return;
	const GfxBlendState& blend = state->sourceState;
	// While a depth colour surface is active the write mask is 0 whatever the state asks for. The
	// mask therefore depends on the render target as well as on the blend state.
	ApplyColorMask(IsDepthColorSurfaceActive() ? 0 : blend.renderTargetWriteMask);

	const GLenum source = TranslateToGL(kSourceFactorGL, blend.srcBlend);
	const GLenum destination = TranslateToGL(kDestinationFactorGL, blend.dstBlend);
	if (source == kUnsupportedFactor || destination == kUnsupportedFactor)
	{
		ErrorString(destination == kUnsupportedFactor ? "Blend mode not supported by OpenGLES! Check destination factor"
													  : "Blend mode not supported by OpenGLES! Check source factor");
		// An unsupported factor is reported and the geometry is drawn unblended; the cached
		// factors stay as they are because glBlendFunc was not called.
		SetBlendingEnabled(false);
	}
	else if (blend.srcBlend == kBlendOne && blend.dstBlend == kBlendZero && blend.srcBlendAlpha == kBlendOne &&
		blend.dstBlendAlpha == kBlendZero)
		SetBlendingEnabled(false);
	else
	{
		// glBlendFunc has a single pair of factors for colour and alpha, so the alpha factors are
		// not sent. They take part in the comparison and in the test above that turns blending
		// off.
		const int factors[4] = { (int)source, (int)destination, blend.srcBlendAlpha, blend.dstBlendAlpha };
		if (!std::equal(factors, factors + 4, m_BlendFactors))
		{
			glBlendFunc(source, destination);
			std::copy(factors, factors + 4, m_BlendFactors);
		}
		SetBlendingEnabled(true);
	}

	int alphaFunc = blend.alphaTest;
	// On PowerVR a greater-than test with a reference of 0.01 or less is dropped. In 8-bit terms a
	// reference of 0.01 would reject only alpha 0 to 2, as 2/255 is about 0.008 and 3/255 about
	// 0.012.
	if (gGraphicsCaps.gles1.isPowerVR && alphaFunc == kFuncGreater && alphaRef <= 0.01f)
		alphaFunc = kFuncDisabled;
	ApplyAlphaTest(alphaFunc, alphaRef);
}

void GfxDeviceGLES::ApplyAlphaTest(int alphaFunc, float alphaRef)
{
	// Function and reference are cached as a pair. A new reference while the test is off gets past
	// this check but leads only to another glDisable.
	if (alphaFunc == m_AlphaFunc && alphaRef == m_AlphaRef)
		return;
	if (alphaFunc != kFuncDisabled)
	{
		glAlphaFunc(TranslateToGL(kCompareFuncGL, alphaFunc), alphaRef);
		glEnable(GL_ALPHA_TEST);
	}
	else
		glDisable(GL_ALPHA_TEST);
	m_AlphaFunc = alphaFunc;
	m_AlphaRef = alphaRef;
}

void GfxDeviceGLES::SetNormalizationBackface(int mode, bool backface)
{
	// The two GL switches are kept exclusive: rescaling is the cheaper correction and holds for
	// uniform scale only, while any other non-zero mode normalizes each normal in full.
	if (mode != m_NormalizationMode)
	{
		if (mode == 0)
		{
			glDisable(GL_NORMALIZE);
			glDisable(GL_RESCALE_NORMAL);
		}
		else if (mode == kNormalizationScale)
		{
			glDisable(GL_NORMALIZE);
			glEnable(GL_RESCALE_NORMAL);
		}
		else
		{
			glDisable(GL_RESCALE_NORMAL);
			glEnable(GL_NORMALIZE);
		}
	}
	// GL culls by the front face it has, so turning it needs no new raster state.
	GfxDeviceGLESCommon::SetNormalizationBackface(mode, backface);
}

// --- Matrices, lighting and material ---

void GfxDeviceGLES::LoadModelView()
{
	// Loads into the current matrix mode, so GL_MODELVIEW must be selected. It runs after each
	// change of world or view, which keeps GL's matrix equal to their product.
	m_Matrices.UpdateWorldView();
	glLoadMatrixf(m_Matrices.worldView.GetPtr());
}

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
	GfxDeviceGLESCommon::SetWorldMatrix(matrix);
	LoadModelView();
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
	GfxDeviceGLESCommon::SetViewMatrix(matrix);
	LoadModelView();
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
	GfxDeviceGLESCommon::SetProjectionMatrix(matrix);
	glMatrixMode(GL_PROJECTION);
	glLoadMatrixf(matrix);
	// Without this, the next world or view change would overwrite the projection matrix.
	glMatrixMode(GL_MODELVIEW);
}

void GfxDeviceGLES::GetWorldViewMatrix(float outMatrix[16])
{
	glGetFloatv(GL_MODELVIEW_MATRIX, outMatrix);
}

void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
	const int lighting = on ? 1 : 0;
	if (lighting != m_LightingEnabled)
	{
		if (on)
			glEnable(GL_LIGHTING);
		else
			glDisable(GL_LIGHTING);
		m_LightingEnabled = lighting;
	}
	m_LightingOn = on;
	m_SeparateSpecular = separateSpecular;
	if (colorMaterial == m_ColorMaterial)
		return;
	if (colorMaterial != 0)
	{
		// Other modes are reported, yet colour material is still switched on: ES 1.x has no choice
		// of tracked properties and tracks ambient and diffuse.
		if (colorMaterial != kColorMaterialAmbientDiffuseES1)
			ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
		glEnable(GL_COLOR_MATERIAL);
	}
	else
	{
		glDisable(GL_COLOR_MATERIAL);
		// GL wrote the vertex colours into the material: the cache no longer matches.
		std::fill(m_MatAmbient, m_MatAmbient + 4, -1.0f);
		std::fill(m_MatDiffuse, m_MatDiffuse + 4, -1.0f);
	}
	m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
	const float emissive[4], float shininess)
{
	// Sends a property only when it differs from the cached one. Alpha is set to 1 except for
	// diffuse, since GL takes the alpha of a lit vertex from the diffuse material; the comparison
	// is made after that change.
	auto apply = [](float* cached, const float* value, bool opaque, GLenum name) {
		float v[4] = { value[0], value[1], value[2], opaque ? 1.0f : value[3] };
		if (Equal4(cached, v))
			return;
		glMaterialfv(GL_FRONT_AND_BACK, name, v);
		Copy4(cached, v);
	};
	apply(m_MatAmbient, ambient, true, GL_AMBIENT);
	apply(m_MatDiffuse, diffuse, false, GL_DIFFUSE);
	apply(m_MatSpecular, specular, true, GL_SPECULAR);
	apply(m_MatEmissive, emissive, true, GL_EMISSION);
	// Maps the engine's 0 to 1 onto GL's exponent range of 0 to 128, so 0.5 becomes 64. Values
	// outside are clamped first, because GL rejects exponents beyond its range.
	const float sent = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
	if (sent != m_MatShininess)
	{
		glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, sent);
		m_MatShininess = sent;
	}
	// Colour material overwrites what it tracks on the next draw.
	if (m_ColorMaterial == kColorMaterialEmissionES1)
		std::fill(m_MatEmissive, m_MatEmissive + 4, -1.0f);
	else if (m_ColorMaterial == 0 || m_ColorMaterial == kColorMaterialAmbientDiffuseES1)
	{
		std::fill(m_MatAmbient, m_MatAmbient + 4, -1.0f);
		std::fill(m_MatDiffuse, m_MatDiffuse + 4, -1.0f);
	}
}

void GfxDeviceGLES::SetColor(const float color[4])
{
	if (!Equal4(m_ConstantColor, color))
	{
		glColor4f(color[0], color[1], color[2], color[3]);
		Copy4(m_ConstantColor, color);
	}
	// Runs even when the cached colour matched, because immediate vertices carry their own current
	// colour, which may have been changed separately.
	ImmediateColor(color[0], color[1], color[2], color[3]);
}

// --- Lights and fog ---

void GfxDeviceGLES::DisableLights(int firstLight)
{
	// Switches off the lights from firstLight upwards and keeps those below: with lights 0 to 3
	// on, a firstLight of 2 turns off 2 and 3. A negative value counts as 0.
	const float black[4] = { 0, 0, 0, 0 };
	const int count = std::min(gGraphicsCaps.maxLights, (int)kMaxLights);
	for (int light = std::max(firstLight, 0); light < count; ++light)
	{
		if (!m_LightEnabled[light])
			continue;
		glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, black);
		glDisable(GL_LIGHT0 + light);
		m_LightEnabled[light] = false;
	}
}

void GfxDeviceGLES::SetLight(int index, const GfxVertexLight& light)
{
	if (index < 0 || index >= kMaxLights)
		return;
	const GLenum name = GL_LIGHT0 + index;
	if (!m_LightEnabled[index])
	{
		glEnable(name);
		m_LightEnabled[index] = true;
	}
	// Positions and directions are in world space: GL takes them through the
	// model-view matrix, which is the view alone while they are sent.
	glPushMatrix();
	// Replaces the world-view matrix only between the push and the pop; the position and spot
	// direction must both be sent inside that span, as GL transforms them at the time of the call.
	glLoadMatrixf(m_Matrices.view.GetPtr());
	if (light.position[3] != 0.0f)
		glLightfv(name, GL_POSITION, light.position);
	else
	{
		// A position with w of 0 is a directional light. GL expects the vector towards the light,
		// so the direction is negated: (0, -1, 0), shining down, is sent as (0, 1, 0).
		const float direction[4] = { -light.position[0], -light.position[1], -light.position[2], 0.0f };
		glLightfv(name, GL_POSITION, direction);
	}
	if (light.spotAngle != -1.0f)
		glLightfv(name, GL_SPOT_DIRECTION, light.spotDirection);
	glPopMatrix();
	const float black[4] = { 0, 0, 0, 1 };
	glLightfv(name, GL_DIFFUSE, light.color);
	glLightfv(name, GL_SPECULAR, light.color);
	// Lights add no ambient of their own; ambient light comes from SetAmbient alone.
	glLightfv(name, GL_AMBIENT, black);
	// With the linear term at GL's default of 0, the falloff is 1 / (1 + q * d * d): for q = 0.25
	// at distance 2 the light has half its strength.
	if (light.quadAtten != m_LightQuadAtten[index])
	{
		glLightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
		glLightf(name, GL_QUADRATIC_ATTENUATION, light.quadAtten);
		m_LightQuadAtten[index] = light.quadAtten;
	}
	// The engine's angle spans the whole cone while GL's cutoff is measured from the axis. An
	// angle of 60 gives cutoff 30 and exponent 12; 180 gives 90 and 0, the widest cone GL takes
	// besides the special 180, which means no cone at all.
	if (light.spotAngle != m_LightSpotAngle[index])
	{
		if (light.spotAngle == -1.0f)
			glLightf(name, GL_SPOT_CUTOFF, 180.0f);
		else
		{
			glLightf(name, GL_SPOT_CUTOFF, light.spotAngle * 0.5f);
			glLightf(name, GL_SPOT_EXPONENT, 18.0f - light.spotAngle * 0.1f);
		}
		m_LightSpotAngle[index] = light.spotAngle;
	}
}

void GfxDeviceGLES::SetAmbient(const float color[4])
{
	if (Equal4(m_AmbientLight, color))
		return;
	glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
	GfxDeviceGLESCommon::SetAmbient(color);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
	// Mode and switch are handled together, and the other parameters are each compared on their
	// own, so animating one of them costs one GL call.
	if (fog.mode != m_FogParams.mode || m_FogEnabled != 1)
	{
		glFogx(GL_FOG_MODE, TranslateToGL(kFogModeGL, fog.mode));
		glEnable(GL_FOG);
		m_FogEnabled = 1;
		m_FogParams.mode = fog.mode;
	}
	if (fog.start != m_FogParams.start)
		glFogf(GL_FOG_START, m_FogParams.start = fog.start);
	if (fog.end != m_FogParams.end)
		glFogf(GL_FOG_END, m_FogParams.end = fog.end);
	if (fog.density != m_FogParams.density)
		glFogf(GL_FOG_DENSITY, m_FogParams.density = fog.density);
	if (!Equal4(fog.color, m_FogParams.color))
	{
		glFogfv(GL_FOG_COLOR, fog.color);
		Copy4(m_FogParams.color, fog.color);
	}
}

void GfxDeviceGLES::DisableFog()
{
	if (m_FogEnabled == 0 && m_FogParams.mode == kFogDisabled)
		return;
	glFogf(GL_FOG_DENSITY, 0.0f);
	glDisable(GL_FOG);
	m_FogEnabled = 0;
	// The cache takes the 0 just sent to GL, so an EnableFog with a density of 0.02 sees a
	// difference and sends it again. The disabled mode likewise makes it set the mode afresh.
	m_FogParams.density = 0.0f;
	m_FogParams.mode = kFogDisabled;
}

// --- Texture units and combiners ---

void GfxDeviceGLES::RefreshTexGenMasks(int unit)
{
	// Only an enabled unit asks for positions or normals, so this has to run after each change to
	// the enabled flag or to the unit's needs.
	const TextureUnitStateGLES& state = m_Units[unit];
	SetTexGenMaskBits(unit, state.enabled && state.needsPositions, state.enabled && state.needsNormals);
}

void GfxDeviceGLES::SetTexture(int unit, int textureID, int dimension)
{
	if (unit < 0 || unit >= GetUnitCount())
		return;
	// The unit becomes active even when the binding turns out to be unchanged; SetTextureParams
	// relies on this, as glTexParameteri acts on the active unit's texture.
	ActivateUnit(unit);
	TextureUnitStateGLES& state = m_Units[unit];
	if (state.enabled && state.textureID == textureID)
		return;
	if (!state.enabled)
		glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, textureID);
	state.enabled = true;
	state.textureID = textureID;
	RefreshTexGenMasks(unit);
}

void GfxDeviceGLES::SetTextureParams(int textureID, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps)
{
	// Binding through SetTexture keeps the cache of unit 0 correct; the texture stays bound there
	// afterwards.
	SetTexture(0, textureID, dimension);
	if (gGraphicsCaps.hasAnisoFilter)
		glTexParameteri(GL_TEXTURE_2D, kGLTextureMaxAnisotropy, std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel));
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, TranslateToGL(kWrapModeGL, wrap));
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, TranslateToGL(kWrapModeGL, wrap));
	const bool point = filter == kTexFilterNearest;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
	// A texture without mipmaps must get a filter that reads none, otherwise GL treats it as
	// incomplete and doesn't sample it.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
		hasMipMaps ? TranslateToGL(kMinFilterGL, filter) : (point ? GL_NEAREST : GL_LINEAR));
}

void GfxDeviceGLES::SetTextureBias(int unit, float bias)
{
	if (unit < 0 || unit >= kMaxUnits || m_Units[unit].bias == bias)
		return;
	m_Units[unit].bias = bias;
	if (gGraphicsCaps.hasMipLevelBias)
		glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
}

void GfxDeviceGLES::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
	if (unit < 0 || unit >= kMaxUnits)
		return;
	TextureUnitStateGLES& state = m_Units[unit];
	// An identity already in GL can stay only if the old and the new matrix are both the identity.
	// This has to be decided before SetTransform replaces the old flag. The matrix itself is
	// loaded by BeforeDrawCall.
	if (!identity || !state.identityMatrix)
		state.identityLoaded = false;
	state.SetTransform(texGen, identity, matrix);
	state.needsPositions = TexGenNeedsPositions(texGen);
	state.needsNormals = TexGenNeedsNormals(texGen);
	RefreshTexGenMasks(unit);
}

bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const
{
	return unit >= 0 && unit < kMaxUnits && m_Units[unit].enabled && m_Units[unit].needsPositions;
}

bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const
{
	return unit >= 0 && unit < kMaxUnits && m_Units[unit].enabled && m_Units[unit].needsNormals;
}

TextureCombinersHandle GfxDeviceGLES::CreateTextureCombiners(int count, const Tintscape::TexStage* stages,
	const PropertySheet* properties, bool hasVertexColorOrLighting, bool usesAddSpecular)
{
	// Returns null when the stages cannot run here: more of them than units, a three-source colour
	// operation of a kind other than 0, or a cube or 3D texture.
	if (count > GetUnitCount())
		return nullptr;
	for (int i = 0; i < count; ++i)
	{
		if (IsThreeSourceCombiner(stages[i].colorCombiner) && ThreeSourceKind(stages[i].colorCombiner) != 0)
			return nullptr;
		// Only 2D textures sample on this device.
		int dimension = -1, texGen = -1;
		if (Tintscape::PropertySheet::GetTexEnvDimensionAndTexGen(properties, stages[i].textureProperty, dimension, texGen) &&
			(dimension == kTexDimCUBE || dimension == kTexDim3D))
			return nullptr;
	}
	return reinterpret_cast<TextureCombinersHandle>(new TextureCombinersGLES{ count, stages });
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
	TextureCombinersGLES* combiners = reinterpret_cast<TextureCombinersGLES*>(textureCombiners);
	// The cache compares addresses, so a new combiner object allocated at the freed address could
	// otherwise pass for the one already applied.
	if (combiners == m_LastCombiners)
		InvalidateCombinerCache();
	delete combiners;
	textureCombiners = nullptr;
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle textureCombiners, const PropertySheet* properties)
{
	const TextureCombinersGLES* combiners = reinterpret_cast<const TextureCombinersGLES*>(textureCombiners);
	if (!combiners)
		return;
	// Compares pointers, not contents: values changed inside the same sheet are picked up only
	// after InvalidateCombinerCache or with the flag off.
	if (GetGLES1CombinerCacheFlag() && combiners == m_LastCombiners && properties == m_LastCombinerSheet)
		return;
	m_LastCombiners = combiners;
	m_LastCombinerSheet = properties;
	for (int unit = 0; unit < GetUnitCount(); ++unit)
	{
		TextureUnitStateGLES& state = m_Units[unit];
		// Units beyond the stage count may still be on from earlier combiners and would blend
		// their texture into the result, so they are switched off and leave the generation masks.
		if (unit >= combiners->count)
		{
			if (state.enabled)
			{
				ActivateUnit(unit);
				glDisable(GL_TEXTURE_2D);
				state.enabled = false;
				RefreshTexGenMasks(unit);
			}
			continue;
		}
		const Tintscape::TexStage& stage = combiners->stages[unit];
		Tintscape::TexEnvData data;
		Tintscape::TexEnv::ResolveFromSheet(stage, properties, data);
		Tintscape::TexEnv::ApplyToUnit(*this, unit, data);
		// The environment calls below act on the active unit, so it is selected again whatever
		// ApplyToUnit left active.
		ActivateUnit(unit);
		if (stage.hasConstantColor)
		{
			const Vector4f constant = stage.constantColor.Get(properties);
			glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, &constant.x);
		}
		ApplyCombinerWords(unit, stage.colorCombiner, stage.alphaCombiner);
	}
	ActivateUnit(0);
}

void GfxDeviceGLES::ApplyCombinerWords(int unit, uint32_t colorCombiner, uint32_t alphaCombiner)
{
	using namespace Tintscape;
	TextureUnitStateGLES& state = m_Units[unit];
	// The first colour word after a Reset also switches the unit to GL_COMBINE, which the alpha
	// settings further down depend on.
	if (colorCombiner != state.colorCombiner)
	{
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
		const int operation = CombinerOperationOf(colorCombiner);
		if (IsThreeSourceCombiner(colorCombiner))
		{
			// GL computes first * third + second * (1 - third). The third source is the weight and
			// is read through an alpha operand even in the colour combiner.
			glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
			SetCombinerSource(GL_SRC0_RGB, GL_OPERAND0_RGB, CombinerFirstSource(colorCombiner), false);
			SetCombinerSource(GL_SRC1_RGB, GL_OPERAND1_RGB, CombinerSecondSource(colorCombiner), false);
			SetCombinerSource(GL_SRC2_RGB, GL_OPERAND2_RGB, operation & 0x1F, true);
		}
		else
		{
			glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, kCombinerOperationGL[operation & 7]);
			SetCombinerSource(GL_SRC0_RGB, GL_OPERAND0_RGB, CombinerFirstSource(colorCombiner), false);
			SetCombinerSource(GL_SRC1_RGB, GL_OPERAND1_RGB, CombinerSecondSource(colorCombiner), false);
		}
		// A scale of 0 in the word is sent as 1, since GL accepts only 1, 2 and 4.
		glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, std::max(CombinerScale(colorCombiner), 1));
		state.colorCombiner = colorCombiner;
	}
	// Worked out again outside the block above because the alpha word can change while the colour
	// word stays the same.
	const int operation = CombinerOperationOf(colorCombiner);
	if (!IsThreeSourceCombiner(colorCombiner) && (operation == kCombOpDot3 || operation == kCombOpDot3RGBA))
	{
		// A dot3 colour result fills alpha as well: the alpha combiner stays untouched.
		state.alphaCombiner = alphaCombiner;
		return;
	}
	if (alphaCombiner == state.alphaCombiner)
		return;
	const int alphaOperation = CombinerOperationOf(alphaCombiner);
	if (IsThreeSourceCombiner(alphaCombiner))
	{
		glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_INTERPOLATE);
		SetCombinerSource(GL_SRC2_ALPHA, GL_OPERAND2_ALPHA, alphaOperation & 0x1F, true);
	}
	else
		glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, kCombinerOperationGL[alphaOperation & 7]);
	SetCombinerSource(GL_SRC0_ALPHA, GL_OPERAND0_ALPHA, CombinerFirstSource(alphaCombiner), true);
	SetCombinerSource(GL_SRC1_ALPHA, GL_OPERAND1_ALPHA, CombinerSecondSource(alphaCombiner), true);
	glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, std::max(CombinerScale(alphaCombiner), 1));
	state.alphaCombiner = alphaCombiner;
}

void GfxDeviceGLES::SetShaders(Tintscape::SubProgram* vertex, Tintscape::SubProgram* fragment, const PropertySheet* properties)
{
	// Null for both stages asks for fixed function and passes silently.
	if (vertex || fragment)
		ErrorString("Shaders are not supported by OpenGLES!");
}

// --- Buffers and textures ---

VBO* GfxDeviceGLES::CreateVBO()
{
	VBO* vbo = new GLESVBO(*this);
	RegisterVBO(vbo);
	return vbo;
}

DynamicVBO& GfxDeviceGLES::GetDynamicVBO()
{
	// Created on first use, and again after InvalidateState has deleted it, so a returned
	// reference must not be kept across that call.
	if (!m_DynamicVBO)
		m_DynamicVBO = new DynamicGLESVBO(*this);
	return *m_DynamicVBO;
}

void GfxDeviceGLES::UploadTexture2D(int textureID, int dimension, const uint8_t* data, int dataSize, int width,
	int height, int format, int mipCount, bool firstUpload, int masterTextureLimit, int usage)
{
	// A negative size becomes 0 before the cast; converted directly, -1 would turn into the
	// largest size_t.
	UploadTexture2DES1(*this, textureID, dimension, data, (size_t)std::max(dataSize, 0), width, height, format, mipCount,
		masterTextureLimit);
}

void GfxDeviceGLES::UploadTextureSubData2D(int textureID, const uint8_t* data, int dataSize, int mipLevel, int x,
	int y, int width, int height, int format)
{
	UploadTextureSubData2DES2(*this, textureID, data, (size_t)std::max(dataSize, 0), mipLevel, x, y, width, height, format);
}

void GfxDeviceGLES::UploadTextureCube(int textureID, const uint8_t* data, int dataSize, int faceDataSize, int size,
	int format, int mipCount, bool firstUpload, int colorSpace)
{
	ErrorString("Cube textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::DeleteTexture(int textureID)
{
	const GLuint name = textureID;
	glDeleteTextures(1, &name);
	for (int unit = 0; unit < kMaxUnits; ++unit)
	{
		// GL may hand out a deleted name again. A unit still caching it would take the new texture
		// for the old one, and SetTexture would skip the bind.
		if (m_Units[unit].textureID != textureID)
			continue;
		// GL unbound the name: the unit samples nothing until it is set again.
		const bool wasEnabled = m_Units[unit].enabled;
		m_Units[unit].Reset();
		// Deleting a texture doesn't disable GL_TEXTURE_2D on the unit, so the flag from before
		// the Reset is put back to match GL.
		m_Units[unit].enabled = wasEnabled;
		m_Units[unit].textureID = 0;
		RefreshTexGenMasks(unit);
	}
}

// --- Render surfaces ---

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(int textureID, int width, int height, int format, unsigned flags)
{
	return HandleFromSurface(CreateRenderColorSurfaceES1(*this, textureID, width, height, flags, format));
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, unsigned flags)
{
	return HandleFromSurface(CreateRenderDepthSurfaceES1(*this, textureID, width, height, depthFormat));
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
	if (!surface)
		return;
	RenderSurfaceES1* es1 = ToSurface(surface);
	DestroyRenderSurfaceES1(*this, m_Targets, es1);
	surface = nullptr;
	// The active surface's going switches to the main target, whose depth no clear is known for.
	ForgetClearedDepthStencil();
}

bool GfxDeviceGLES::SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, int mipLevel)
{
	// One framebuffer object, made on first use, serves all render textures. Only the first colour
	// surface is used, and a count of 0 means none.
	if (!m_RenderTextureFramebuffer && gGraphicsCaps.hasRenderToTexture)
		gGlesFBO.GenFramebuffersOES(1, &m_RenderTextureFramebuffer);
	RenderSurfaceES1* color = count > 0 && colorSurfaces ? ToSurface(colorSurfaces[0]) : nullptr;
	const bool changed = SetRenderTargetsES1(*this, m_Targets, color, ToSurface(depthSurface), m_RenderTextureFramebuffer);
	if (changed)
	{
		// The colour mask depends on the kind of surface being drawn to, so the next SetBlendState
		// has to go through even with the same state.
		ForgetBlendState();
		ForgetClearedDepthStencil();
	}
	return changed;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
	ForgetClearedDepthStencil();
	GrabIntoRenderTextureES1(*this, ToSurface(color), x, y, width, height);
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
	return ReadbackImageES2(image, left, bottom, width, height, destX, destY);
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
	// Without a colour target the format is that of the main surface.
	return SupportedRTFormatOrDefault(m_Targets.color ? m_Targets.color->format : GetCurrentColorSurfaceFormatES1());
}

// --- Immediate mode ---

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float z)
{
	// Immediate vertices store two coordinates per unit, so z is dropped.
	for (float* texCoord : m_Immediate.current.texCoords)
	{
		texCoord[0] = x;
		texCoord[1] = y;
	}
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float z)
{
	if (unit < 0 || unit >= kMaxUnits)
	{
		ErrorString("Invalid unit for texcoord");
		return;
	}
	m_Immediate.current.texCoords[unit][0] = x;
	m_Immediate.current.texCoords[unit][1] = y;
}

void GfxDeviceGLES::ImmediateEnd()
{
	const GLsizei count = (GLsizei)m_Immediate.vertices.size();
	if (count == 0)
		return;
	// With no array buffer bound, GL reads the pointers below as client addresses instead of
	// offsets into a buffer.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	const uint8_t* base = reinterpret_cast<const uint8_t*>(m_Immediate.vertices.data());
	const GLsizei stride = sizeof(ImmediateVertexGLES);
	glEnableClientState(GL_VERTEX_ARRAY);
	glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, position));
	glEnableClientState(GL_NORMAL_ARRAY);
	glNormalPointer(GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, normal));
	glEnableClientState(GL_COLOR_ARRAY);
	glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ImmediateVertexGLES, color));
	for (int unit = 0; unit < GetUnitCount(); ++unit)
	{
		glClientActiveTexture(GL_TEXTURE0 + unit);
		glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		// Each unit's pair takes 8 bytes, two floats, so unit 1 starts 8 bytes after unit 0 in the
		// same vertex.
		glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, texCoords) + unit * 8);
	}
	BeforeDrawCall(true);
	const uint64_t start = GetGfxTicks();
	uint32_t primitives = 0;
	bool drawn = true;
	switch (m_Immediate.mode)
	{
	case kPrimitiveTriangles: glDrawArrays(GL_TRIANGLES, 0, count); primitives = count / 3; break;
	case kPrimitiveTriangleStripDeprecated: glDrawArrays(GL_TRIANGLE_STRIP, 0, count); primitives = count - 2; break;
	// Each quad of four vertices becomes two triangles through the index list filled in the
	// constructor: 8 vertices give 12 indices and 4 primitives.
	case kPrimitiveQuads: glDrawElements(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, m_QuadIndices); primitives = count / 2; break;
	case kPrimitiveLines: glDrawArrays(GL_LINES, 0, count); primitives = count / 2; break;
	default: drawn = false; break;
	}
	if (drawn)
		m_Stats.AddDrawCall(primitives, count, 0, false, 0);
	(void)start;
	// The arrays point into the vertex vector, so they are reset before its contents go and a
	// later draw cannot read from them.
	ResetClientArraysES1();
	m_Immediate.vertices.clear();
}

// --- Before each draw: generated texture coordinates through texture matrices ---

void GfxDeviceGLES::BeforeDrawCall(bool immediateMode)
{
	NoteDrawForClears();
	// The matrix mode is switched only once an enabled unit is found, so a draw without textures
	// changes no matrix state.
	bool textureMode = false;
	for (int unit = 0; unit < GetUnitCount(); ++unit)
	{
		TextureUnitStateGLES& state = m_Units[unit];
		if (!state.enabled)
			continue;
		ActivateUnit(unit);
		if (!textureMode)
		{
			glMatrixMode(GL_TEXTURE);
			textureMode = true;
		}
		switch (state.texGen)
		{
		case kTexGenSphereMap:
		{
			m_Matrices.UpdateWorldView();
			Matrix4x4f rotation = m_Matrices.worldView;
			// Normals are directions, so the translation is removed. The length of the first
			// column stands for the scale of the whole matrix, which holds for uniform scaling.
			rotation[12] = rotation[13] = rotation[14] = 0.0f;
			const float length = std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2]);
			// Maps normal components from -1..1 to 0..1 and cancels the scale. At scale 2, s is
			// 0.25: a unit normal along x becomes 2 after rotation, then 2 * 0.25 + 0.5 = 1, and
			// its opposite gives 0. A zero-length column falls back to 0.5 to avoid dividing by
			// zero.
			const float s = length > 0.0f ? 0.5f / length : 0.5f;
			Matrix4x4f bias;
			bias.SetIdentity();
			bias[0] = s;
			bias[5] = s;
			bias[10] = 0.0f;
			bias[12] = 0.5f;
			bias[13] = 0.5f;
			const Matrix4x4f result = state.matrix * bias * rotation;
			glLoadMatrixf(result.GetPtr());
			state.identityLoaded = false;
			break;
		}
		case kTexGenEyeLinear:
		{
			m_Matrices.UpdateWorldView();
			// Takes positions into eye space first and then through the unit's own matrix; it is
			// rebuilt for each draw because the world matrix may have changed since.
			const Matrix4x4f result = state.matrix * m_Matrices.worldView;
			glLoadMatrixf(result.GetPtr());
			state.identityLoaded = false;
			break;
		}
		case kTexGenCubeReflect:
		case kTexGenCubeNormal:
			glLoadIdentity();
			state.identityLoaded = true;
			ErrorString("TexGen cube modes are not supported by OpenGLES!");
			break;
		default:
			// Object-space generation ends up here too, as it needs only the unit's matrix. An
			// identity is loaded once and then skipped, while any other matrix is loaded for each
			// draw.
			if (state.identityMatrix)
			{
				if (!state.identityLoaded)
					glLoadIdentity();
				state.identityLoaded = true;
			}
			else
			{
				glLoadMatrixf(state.matrix.GetPtr());
				state.identityLoaded = false;
			}
			break;
		}
	}
	if (textureMode)
		glMatrixMode(GL_MODELVIEW);
}

void GfxDeviceGLES::ReloadResources()
{
	GfxDevice::ReloadResources();
	// The old name is dropped without a delete call, and SetRenderTargets generates a new one when
	// it is next needed.
	m_RenderTextureFramebuffer = 0;
	InvalidateState();
}

GfxDevice* CreateGfxDeviceGLES()
{
	// Must come before the constructor, which already uses the probed unit and light limits.
	ProbeGLESCapabilitiesES1(gGraphicsCaps);
	return new GfxDeviceGLES();
}
