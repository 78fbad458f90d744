/*
 * Keeps a copy of the GL state for the ES back ends and, for most settings, calls GL only where a
 * wanted value differs from it. The Create functions turn render-state descriptions into cached
 * device objects, and the Set functions apply these and update the copy. InvalidateState fills the
 * copy with values that match no real setting, so that the next Set calls reach GL. Clear and
 * NoteDrawForClears share a record of the last full depth-stencil clear, which lets a draw go
 * without a depth test that could not fail. Code that changes GL directly must correct the copy
 * too.
 */
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"
#include "External/tintscape/Library/Program.h"
#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>

int DefaultFramebuffer = -1;

int GetDefaultFramebufferGLES()
{
	// The framebuffer bound at the first call is taken for the window's own and kept, so that call
	// must come before a render texture is bound. The name need not be 0: on some platforms the
	// window's surface is itself a framebuffer object.
	if (DefaultFramebuffer == -1)
	{
		GLint bound = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
		DefaultFramebuffer = bound;
	}
	return DefaultFramebuffer;
}

static const unsigned kGLMinExt = 0x8007;
static const unsigned kGLMaxExt = 0x8008;

const unsigned kBlendModeGL[kBlendCount] = {
	GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
	GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};
const unsigned kBlendOpGL[kBlendOpCount] = { GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, kGLMinExt, kGLMaxExt };
const unsigned kCompareFuncGL[kFuncCount] = {
	GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};
const unsigned kStencilOpGL[kStencilOpCount] = {
	GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};
const unsigned kWrapModeGL[kTexWrapCount] = { GL_REPEAT, GL_CLAMP_TO_EDGE };
const unsigned kMinFilterGL[kTexFilterCount] = { GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR };

int TextureDimensionTargetGL(int dimension)
{
	if (dimension == kTexDim2D)
		return GL_TEXTURE_2D;
	if (dimension == kTexDimCUBE)
		return GL_TEXTURE_CUBE_MAP;
	return -1;
}

static void Copy4(float* to, const float* from)
{
	std::copy(from, from + 4, to);
}

void MatrixStateGLES::Invalidate()
{
	world.SetIdentity();
	view.SetIdentity();
	projection.SetIdentity();
	worldView.SetIdentity();
	dirty = kWorldDirty | kViewDirty | kProjDirty;
}

void MatrixStateGLES::UpdateWorldView()
{
	// Brings worldView up to view times world, so a vertex goes through world first. Both bits are
	// cleared, so code that must also react to a changed world or view has to look at dirty before
	// this call. kProjDirty stays, since the projection has no part in the product.
	if (!(dirty & (kWorldDirty | kViewDirty)))
		return;
	MultiplyMatrices4x4(&view, &world, &worldView);
	dirty &= ~(kWorldDirty | kViewDirty);
}

namespace
{
// Takes chunks but draws nothing, until a back end draws its own.
class UndrawnDynamicVBO : public ClientMemoryDynamicVBO
{
public:
	UndrawnDynamicVBO() : ClientMemoryDynamicVBO(kDynamicMemoryRulesES2) {}
	void DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount) override {}
};
}

// Cuts the fraction off rather than rounding: 0.5 gives 127.5 and so 127; 1.0 and above give 255.
uint8_t ToColorByteGLES(float value)
{
	// NaN passes through clamp, and casting it to an integer is undefined.
	if (std::isnan(value))
		return 0;
	return (uint8_t)(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

void TextureUnitBaseGLES::ResetBase()
{
	textureID = -1;
	texGen = -1;
	matrix.SetIdentity();
	bias = 1000000.0f;
	identityMatrix = true;
	needsPositions = needsNormals = false;
}

void TextureUnitBaseGLES::SetTransform(int mode, bool identity, const float transform[16])
{
	texGen = mode;
	identityMatrix = identity;
	if (identity)
		matrix.SetIdentity();
	else
		std::copy(transform, transform + 16, matrix.m_Data);
}

int SupportedRTFormatOrDefault(int format)
{
	// The range test stands first because it guards the array index. Format 0 is the answer for
	// unknown and unsupported formats alike, without a test of its own support.
	return format >= 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format] ? format : 0;
}

// InvalidateState calls glFrontFace, so a GL context must be current when the device is built. The
// texture unit and the texgen masks start here because InvalidateState leaves them alone.
GfxDeviceGLESCommon::GfxDeviceGLESCommon()
	: m_DynamicVBO(nullptr), m_ActiveTextureUnit(-1), m_TexGenPositionMask(0), m_TexGenNormalMask(0)
{
	m_Matrices.Invalidate();
	InvalidateState();
}

// For use when GL's state may no longer match the copy. A switch set to -1 equals neither on nor
// off, so the next comparison fails and GL is called. The matrices keep their contents and are
// only marked dirty.
void GfxDeviceGLESCommon::InvalidateState()
{
	m_FogParams.Invalidate();
	m_CurrentBlendState = nullptr;
	m_CurrentDepthState = nullptr;
	m_CurrentStencilState = nullptr;
	m_CurrentRasterState = nullptr;
	m_StencilRef = -1;
	m_DepthFunc = -1;
	m_DepthWrite = -1;
	m_DepthTestLeftOut = false;
	m_BlendEnabled = -1;
	std::fill(m_BlendFactors, m_BlendFactors + 4, -1);
	std::fill(m_BlendEquations, m_BlendEquations + 2, -1);
	m_AlphaFunc = -1;
	m_AlphaRef = -1.0f;
	m_CullMode = -1;
	m_OffsetFactor = m_OffsetUnits = -1000.0f;
	m_ColorMask = -1;
	m_TransformBackface = false;
	m_UserBackface = false;
	// The two backface flags are bools with no value for unknown, so GL is set at once to what two
	// false flags mean.
	glFrontFace(GL_CW);
	m_NormalizationMode = -1;
	m_ScissorEnabled = -1;
	m_StencilTest = -1;
	ForgetClearedDepthStencil();
	m_LightingOn = m_SeparateSpecular = false;
	m_ColorMaterial = -1;
	std::fill(m_MatAmbient, m_MatAmbient + 4, -1.0f);
	std::fill(m_MatDiffuse, m_MatDiffuse + 4, -1.0f);
	std::fill(m_MatSpecular, m_MatSpecular + 4, -1.0f);
	std::fill(m_MatEmissive, m_MatEmissive + 4, -1.0f);
	m_MatShininess = -1.0f;
	std::fill(m_AmbientLight, m_AmbientLight + 4, -1.0f);
	std::fill(m_ConstantColor, m_ConstantColor + 4, -1.0f);
	std::fill(m_Viewport, m_Viewport + 4, 0);
	std::fill(m_ScissorRect, m_ScissorRect + 4, 0);
	m_Matrices.dirty = MatrixStateGLES::kWorldDirty | MatrixStateGLES::kViewDirty | MatrixStateGLES::kProjDirty;
}

// --- Render-state objects ---

// The description with its padding cleared: equal fields make equal keys
// however the caller built the description.
template<class T>
static T MakeKey(const T& state, void (*copyFields)(T&, const T&))
{
	// Fields are copied one by one because a copy of the whole struct could carry the caller's
	// padding along. A new field must be added to the lambda as well: left out, it stays zero in
	// the key, and two descriptions that differ only in it would share one device state.
	T key;
	std::memset(&key, 0, sizeof(key));
	copyFields(key, state);
	return key;
}

// The returned object belongs to the cache, so callers must not delete it. Equal descriptions get
// the same pointer, which is why TakeBlendState can tell a repeated state by its address.
const DeviceBlendState* GfxDeviceGLESCommon::CreateBlendState(const GfxBlendState& state)
{
	GfxBlendState key = MakeKey<GfxBlendState>(state, [](GfxBlendState& to, const GfxBlendState& from) {
		to.srcBlend = from.srcBlend;
		to.dstBlend = from.dstBlend;
		to.srcBlendAlpha = from.srcBlendAlpha;
		to.dstBlendAlpha = from.dstBlendAlpha;
		to.blendOp = from.blendOp;
		to.blendOpAlpha = from.blendOpAlpha;
		to.renderTargetWriteMask = from.renderTargetWriteMask;
		to.alphaTest = from.alphaTest;
		to.alphaToMask = from.alphaToMask;
	});
	auto found = m_CachedBlendStates.find(key);
	if (found != m_CachedBlendStates.end())
		return &found->second;
	DeviceBlendState device = {};
	device.sourceState = key;
	return &m_CachedBlendStates.emplace(key, device).first->second;
}

const DeviceDepthState* GfxDeviceGLESCommon::CreateDepthState(const GfxDepthState& state)
{
	GfxDepthState key = MakeKey<GfxDepthState>(state, [](GfxDepthState& to, const GfxDepthState& from) {
		to.depthWrite = from.depthWrite;
		to.depthFunc = from.depthFunc;
	});
	auto found = m_CachedDepthStates.find(key);
	if (found != m_CachedDepthStates.end())
		return &found->second;
	DeviceDepthState device = {};
	device.sourceState = key;
	device.glFunc = (int)TranslateToGL(kCompareFuncGL, key.depthFunc);
	return &m_CachedDepthStates.emplace(key, device).first->second;
}

const DeviceStencilState* GfxDeviceGLESCommon::CreateStencilState(const GfxStencilState& state)
{
	GfxStencilState key = MakeKey<GfxStencilState>(state, [](GfxStencilState& to, const GfxStencilState& from) {
		to.stencilEnable = from.stencilEnable;
		to.readMask = from.readMask;
		to.writeMask = from.writeMask;
		to.stencilFuncFront = from.stencilFuncFront;
		to.stencilFailOpFront = from.stencilFailOpFront;
		to.stencilZFailOpFront = from.stencilZFailOpFront;
		to.stencilPassOpFront = from.stencilPassOpFront;
		to.stencilFuncBack = from.stencilFuncBack;
		to.stencilFailOpBack = from.stencilFailOpBack;
		to.stencilZFailOpBack = from.stencilZFailOpBack;
		to.stencilPassOpBack = from.stencilPassOpBack;
	});
	auto found = m_CachedStencilStates.find(key);
	if (found != m_CachedStencilStates.end())
		return &found->second;
	DeviceStencilState device = {};
	device.sourceState = key;
	// Both faces are translated here once, so applying the state needs no table lookup. Without
	// two-sided stencil only the front values are used.
	device.glFuncFront = (int)TranslateToGL(kCompareFuncGL, key.stencilFuncFront);
	device.glFailFront = (int)TranslateToGL(kStencilOpGL, key.stencilFailOpFront);
	device.glZFailFront = (int)TranslateToGL(kStencilOpGL, key.stencilZFailOpFront);
	device.glPassFront = (int)TranslateToGL(kStencilOpGL, key.stencilPassOpFront);
	device.glFuncBack = (int)TranslateToGL(kCompareFuncGL, key.stencilFuncBack);
	device.glFailBack = (int)TranslateToGL(kStencilOpGL, key.stencilFailOpBack);
	device.glZFailBack = (int)TranslateToGL(kStencilOpGL, key.stencilZFailOpBack);
	device.glPassBack = (int)TranslateToGL(kStencilOpGL, key.stencilPassOpBack);
	return &m_CachedStencilStates.emplace(key, device).first->second;
}

const DeviceRasterState* GfxDeviceGLESCommon::CreateRasterState(const GfxRasterState& state)
{
	GfxRasterState key = MakeKey<GfxRasterState>(state, [](GfxRasterState& to, const GfxRasterState& from) {
		to.cullMode = from.cullMode;
		to.depthBias = from.depthBias;
		to.slopeScaledDepthBias = from.slopeScaledDepthBias;
	});
	auto found = m_CachedRasterStates.find(key);
	if (found != m_CachedRasterStates.end())
		return &found->second;
	DeviceRasterState device = {};
	device.sourceState = key;
	return &m_CachedRasterStates.emplace(key, device).first->second;
}

// --- Applying state ---

void GfxDeviceGLESCommon::SetDepthState(const DeviceDepthState* state)
{
	// The same pointer ends the call, and a different one still sends GL only the fields that
	// changed. After a depth clear the pointer is null and m_DepthWrite is 1, so setting the
	// earlier state again gets through and, if it has no depth writes, calls just glDepthMask.
	if (state == m_CurrentDepthState)
		return;
	m_CurrentDepthState = state;
	if (!state)
		return;
	if (state->glFunc != m_DepthFunc)
	{
		// GL_NEVER is read as no depth test: fragments pass at any depth, and GL writes no depth
		// either, whatever the mask says.
		if (state->glFunc == GL_NEVER)
			glDisable(GL_DEPTH_TEST);
		else
		{
			glDepthFunc(state->glFunc);
			glEnable(GL_DEPTH_TEST);
		}
		m_DepthFunc = state->glFunc;
		// Were the flag left true, the next NoteDrawForClears could enable a test that GL_NEVER
		// has just switched off.
		m_DepthTestLeftOut = false;
	}
	int write = state->sourceState.depthWrite ? 1 : 0;
	if (write != m_DepthWrite)
	{
		glDepthMask(write ? GL_TRUE : GL_FALSE);
		m_DepthWrite = write;
	}
}

void GfxDeviceGLESCommon::SetRasterState(const DeviceRasterState* state)
{
	m_CurrentRasterState = state;
	if (!state)
		return;
	const GfxRasterState& raster = state->sourceState;
	if (raster.cullMode != m_CullMode)
	{
		if (raster.cullMode == kCullFront || raster.cullMode == kCullBack)
		{
			glCullFace(raster.cullMode == kCullFront ? GL_FRONT : GL_BACK);
			glEnable(GL_CULL_FACE);
		}
		else
			glDisable(GL_CULL_FACE);
		m_CullMode = raster.cullMode;
	}
	float factor = raster.slopeScaledDepthBias;
	float units = (float)raster.depthBias;
	// glPolygonOffset takes both numbers, so a change in either sends both. The offset is off only
	// when both are zero, and DepthTestPassesEverywhere relies on the pair stored here.
	if (factor != m_OffsetFactor || units != m_OffsetUnits)
	{
		glPolygonOffset(factor, units);
		if (factor != 0.0f || units != 0.0f)
			glEnable(GL_POLYGON_OFFSET_FILL);
		else
			glDisable(GL_POLYGON_OFFSET_FILL);
		m_OffsetFactor = factor;
		m_OffsetUnits = units;
	}
}

bool GfxDeviceGLESCommon::TakeBlendState(const DeviceBlendState* state, float alphaRef)
{
	// Returns true when the caller has a state to apply. The reference is compared because it is
	// not in the state object: one state with 0.3 and then 0.5 must be applied twice. m_AlphaRef
	// is not written here, so the caller that applies the reference has to store it.
	if (state == m_CurrentBlendState && alphaRef == m_AlphaRef)
		return false;
	m_CurrentBlendState = state;
	return state != nullptr;
}

void GfxDeviceGLESCommon::SetBlendingEnabled(bool on)
{
	int enabled = on ? 1 : 0;
	if (enabled == m_BlendEnabled)
		return;
	if (on)
		glEnable(GL_BLEND);
	else
		glDisable(GL_BLEND);
	m_BlendEnabled = enabled;
}

void GfxDeviceGLESCommon::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
	// The reference value is not in the state object either, so a change in it alone must also go
	// to GL.
	if (state == m_CurrentStencilState && stencilRef == m_StencilRef)
		return;
	m_CurrentStencilState = state;
	if (!state)
		return;
	const GfxStencilState& stencil = state->sourceState;
	if (stencil.stencilEnable)
		glEnable(GL_STENCIL_TEST);
	else
		glDisable(GL_STENCIL_TEST);
	m_StencilTest = stencil.stencilEnable ? 1 : 0;
	if (HasTwoSidedStencil())
	{
		glStencilFuncSeparate(GL_FRONT, state->glFuncFront, stencilRef, stencil.readMask);
		glStencilOpSeparate(GL_FRONT, state->glFailFront, state->glZFailFront, state->glPassFront);
		glStencilFuncSeparate(GL_BACK, state->glFuncBack, stencilRef, stencil.readMask);
		glStencilOpSeparate(GL_BACK, state->glFailBack, state->glZFailBack, state->glPassBack);
	}
	else
	{
		glStencilFunc(state->glFuncFront, stencilRef, stencil.readMask);
		glStencilOp(state->glFailFront, state->glZFailFront, state->glPassFront);
	}
	glStencilMask(stencil.writeMask);
	m_StencilRef = stencilRef;
}

void GfxDeviceGLESCommon::ApplyColorMask(int mask)
{
	if (mask == m_ColorMask)
		return;
	glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0, (mask & kColorWriteA) != 0);
	m_ColorMask = mask;
}

unsigned GfxDeviceGLESCommon::GetFrontFaceGL() const
{
	// Two reversals cancel out: with both flags set the order is GL_CW again, and just one of them
	// gives GL_CCW.
	return m_TransformBackface == m_UserBackface ? GL_CW : GL_CCW;
}

void GfxDeviceGLESCommon::ApplyFrontFace()
{
	glFrontFace(GetFrontFaceGL());
}

void GfxDeviceGLESCommon::SetUserBackfaceMode(bool enable)
{
	if (m_UserBackface == enable)
		return;
	m_UserBackface = enable;
	ApplyFrontFace();
}

void GfxDeviceGLESCommon::SetNormalizationBackface(int mode, bool backface)
{
	m_NormalizationMode = mode;
	if (m_TransformBackface == backface)
		return;
	m_TransformBackface = backface;
	ApplyFrontFace();
}

GfxDeviceGLESCommon::ClearedDepthStencil GfxDeviceGLESCommon::DepthStencilClearNow(float depth) const
{
	ClearedDepthStencil now;
	now.depth = depth;
	// The scissor limits glClear, so a clear covers the whole target only when the test is known
	// to be off. The rectangle is copied in any case and ignored for a whole target.
	now.wholeTarget = m_ScissorEnabled == 0;
	std::copy(m_ScissorRect, m_ScissorRect + 4, now.rect);
	// An unknown scissor state is neither a whole target nor a known area.
	now.valid = m_ScissorEnabled != -1;
	return now;
}

namespace
{
// Whether the area of `inner` lies within the area of `outer` (a whole target contains every area).
bool ClearAreaWithin(const GfxDeviceGLESCommon::ClearedDepthStencil& inner, const GfxDeviceGLESCommon::ClearedDepthStencil& outer)
{
	if (outer.wholeTarget)
		return true;
	// The target's size is not known here, so a whole target never counts as lying within a
	// rectangle.
	if (inner.wholeTarget)
		return false;
	// Rectangles are x, y, width, height, so the far edges are compared as sums: 10, 10, 20, 20
	// lies within 0, 0, 64, 32 because 30 is at most 64 and at most 32. Shared edges count as
	// within.
	return inner.rect[0] >= outer.rect[0] && inner.rect[1] >= outer.rect[1] &&
		(long)inner.rect[0] + inner.rect[2] <= (long)outer.rect[0] + outer.rect[2] &&
		(long)inner.rect[1] + inner.rect[3] <= (long)outer.rect[1] + outer.rect[3];
}
}

void GfxDeviceGLESCommon::NoteDrawForClears()
{
	// Has to run before a draw, once the draw's state is set. A draw that may write depth or
	// stencil ends the record. A depth mask still unknown, -1, counts as a write, and so does an
	// enabled stencil test, whatever its operations are.
	if (m_ClearedDepthStencil.valid)
	{
		// The stencil test is switched only by stencil states; before the first, GL knows whether it is on.
		if (m_StencilTest == -1)
			m_StencilTest = glIsEnabled(GL_STENCIL_TEST) ? 1 : 0;
		if (m_DepthWrite != 0 || m_StencilTest != 0)
			ForgetClearedDepthStencil();
	}
	// A test that passes everywhere changes no pixel, and the rasteriser saves reading depth.
	const bool leaveOut = DepthTestPassesEverywhere();
	if (leaveOut == m_DepthTestLeftOut)
		return;
	if (leaveOut)
		glDisable(GL_DEPTH_TEST);
	else
		glEnable(GL_DEPTH_TEST);
	m_DepthTestLeftOut = leaveOut;
}

bool GfxDeviceGLESCommon::DepthTestPassesEverywhere() const
{
	// Window depths lie within 0..1, and without an offset nothing moves them: none is beyond a
	// clear's far value. The draw's fragments lie within its viewport and, when on, its scissor.
	if (!m_ClearedDepthStencil.valid || m_DepthWrite != 0 || !(m_ClearedDepthStencil.depth >= 1.0f))
		return false;
	// A fragment at depth 1.0 over a clear to 1.0 passes these two; GL_LESS would reject it, so
	// that test must stay.
	if (m_DepthFunc != GL_LEQUAL && m_DepthFunc != GL_ALWAYS)
		return false;
	if (m_OffsetFactor != 0.0f || m_OffsetUnits != 0.0f)
		return false;
	// Fragments lie within both the viewport and an active scissor, so either rectangle bounds the
	// draw; the scissor is taken when it is on.
	ClearedDepthStencil drawn;
	std::copy(m_Viewport, m_Viewport + 4, drawn.rect);
	if (m_ScissorEnabled == 1)
		std::copy(m_ScissorRect, m_ScissorRect + 4, drawn.rect);
	// A viewport not set since the state was reset is not known.
	const bool known = m_ScissorEnabled == 1 || (m_Viewport[2] > 0 && m_Viewport[3] > 0);
	return known && ClearAreaWithin(drawn, m_ClearedDepthStencil);
}

void GfxDeviceGLESCommon::Clear(unsigned clearFlags, const float color[4], float depth, int stencil)
{
	// The colour surface holds depth values in this case, and a colour clear would overwrite them.
	if (IsDepthColorSurfaceActive())
		clearFlags &= ~kGfxClearColor;
	RecordDepthStencilClear(clearFlags, depth);
	GLbitfield mask = 0;
	if (clearFlags & kGfxClearColor)
	{
		// The blend state's GL values are untouched unless its colour mask is.
		if (m_ColorMask != kColorWriteAll)
		{
			// glClear obeys the colour mask, so a mask without alpha would leave the old alpha
			// behind. The blend state is forgotten because GL no longer has its mask; setting the
			// same state again then restores it.
			ApplyColorMask(kColorWriteAll);
			ForgetBlendState();
		}
		glClearColor(color[0], color[1], color[2], ClearAlpha(color[3]));
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if (clearFlags & kGfxClearDepth)
	{
		// The depth mask limits glClear too. Dropping the current state makes the next
		// SetDepthState compare again and put back a mask of false.
		glDepthMask(GL_TRUE);
		m_DepthWrite = 1;
		m_CurrentDepthState = nullptr;
		glClearDepthf(depth);
		mask |= GL_DEPTH_BUFFER_BIT;
	}
	if (clearFlags & kGfxClearStencil)
	{
		glClearStencil(stencil);
		mask |= GL_STENCIL_BUFFER_BIT;
	}
	glClear(mask);
}

void GfxDeviceGLESCommon::RecordDepthStencilClear(unsigned clearFlags, float depth)
{
	const unsigned depthStencil = kGfxClearDepth | kGfxClearStencil;
	// Only a clear of both parts starts a record. Clearing one leaves the other as earlier draws
	// made it, so an older record is dropped; a colour clear alone touches neither and keeps it.
	if ((clearFlags & depthStencil) == depthStencil)
		m_ClearedDepthStencil = DepthStencilClearNow(depth);
	else if (clearFlags & depthStencil)
		ForgetClearedDepthStencil();
}

float GfxDeviceGLESCommon::ClearAlpha(float alpha) const
{
	bool opaqueMain = m_Renderer == kGfxRendererOpenGLES ? gGraphicsCaps.gles1.needsOpaqueMainClear
		: gGraphicsCaps.gles2.needsOpaqueMainClear;
	if (!opaqueMain)
		return alpha;
	// GL is asked only where the main surface must be opaque. While DefaultFramebuffer is still
	// -1, the bound one is taken for the main one. An alpha of 0.3 becomes 1 there and stays 0.3
	// in a render texture.
	GLint bound = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	return DefaultFramebuffer == -1 || bound == DefaultFramebuffer ? 1.0f : alpha;
}

// --- Matrices and fixed-function values ---

void GfxDeviceGLESCommon::SetWorldMatrix(const float matrix[16])
{
	std::copy(matrix, matrix + 16, m_Matrices.world.m_Data);
	m_Matrices.dirty |= MatrixStateGLES::kWorldDirty;
}

void GfxDeviceGLESCommon::SetViewMatrix(const float matrix[16])
{
	std::copy(matrix, matrix + 16, m_Matrices.view.m_Data);
	m_Matrices.dirty |= MatrixStateGLES::kViewDirty;
	// A new view resets the world matrix to identity, so callers set the view first and the world
	// after it; the other way round the world matrix is lost.
	SetWorldMatrix(Matrix4x4f::identity.GetPtr());
}

void GfxDeviceGLESCommon::SetProjectionMatrix(const float matrix[16])
{
	std::copy(matrix, matrix + 16, m_Matrices.projection.m_Data);
	m_Matrices.dirty |= MatrixStateGLES::kProjDirty;
}

void GfxDeviceGLESCommon::GetWorldViewMatrix(float outMatrix[16])
{
	m_Matrices.UpdateWorldView();
	std::copy(m_Matrices.worldView.m_Data, m_Matrices.worldView.m_Data + 16, outMatrix);
}

void GfxDeviceGLESCommon::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
	m_LightingOn = on;
	m_SeparateSpecular = separateSpecular;
	m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLESCommon::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
	const float emissive[4], float shininess)
{
	Copy4(m_MatAmbient, ambient);
	Copy4(m_MatDiffuse, diffuse);
	Copy4(m_MatSpecular, specular);
	Copy4(m_MatEmissive, emissive);
	// Alpha is forced to 1 except in the diffuse colour, from which fixed-function lighting takes
	// the vertex alpha.
	m_MatAmbient[3] = m_MatSpecular[3] = m_MatEmissive[3] = 1.0f;
	// Scales 0..1 to GL's exponent range, which ends at 128: 0.5 becomes 64, and 2 is clamped to
	// give 128.
	m_MatShininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceGLESCommon::SetColor(const float color[4])
{
	Copy4(m_ConstantColor, color);
	ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLESCommon::SetAmbient(const float color[4])
{
	Copy4(m_AmbientLight, color);
	m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(color[0], color[1], color[2], color[3]));
}

void GfxDeviceGLESCommon::EnableFog(const GfxFogParams& fog)
{
	m_FogParams = fog;
}

void GfxDeviceGLESCommon::DisableFog()
{
	if (m_FogParams.mode != kFogDisabled)
	{
		m_FogParams.mode = kFogDisabled;
		m_FogParams.density = 0.0f;
	}
}

// --- Viewport and scissor ---

void GfxDeviceGLESCommon::SetViewport(int x, int y, int width, int height)
{
	m_Viewport[0] = x;
	m_Viewport[1] = y;
	m_Viewport[2] = width;
	m_Viewport[3] = height;
	glViewport(x, y, width, height);
}

void GfxDeviceGLESCommon::GetViewport(int outValues[4]) const
{
	std::copy(m_Viewport, m_Viewport + 4, outValues);
}

void GfxDeviceGLESCommon::SetScissorRect(int x, int y, int width, int height)
{
	// The switch is compared, with -1 counting as not on, but the rectangle is sent each time.
	if (m_ScissorEnabled != 1)
	{
		glEnable(GL_SCISSOR_TEST);
		m_ScissorEnabled = 1;
	}
	m_ScissorRect[0] = x;
	m_ScissorRect[1] = y;
	m_ScissorRect[2] = width;
	m_ScissorRect[3] = height;
	glScissor(x, y, width, height);
}

void GfxDeviceGLESCommon::DisableScissor()
{
	if (m_ScissorEnabled != 0)
		glDisable(GL_SCISSOR_TEST);
	// The rectangle is kept, so GetScissorRect still returns the last one while the test is off.
	m_ScissorEnabled = 0;
}

void GfxDeviceGLESCommon::GetScissorRect(int outValues[4]) const
{
	std::copy(m_ScissorRect, m_ScissorRect + 4, outValues);
}

// --- Buffers, textures, frame ---

GfxDeviceGLESCommon::~GfxDeviceGLESCommon()
{
	delete m_DynamicVBO;
}

DynamicVBO& GfxDeviceGLESCommon::GetDynamicVBO()
{
	if (!m_DynamicVBO)
		m_DynamicVBO = new UndrawnDynamicVBO();
	return *m_DynamicVBO;
}

void GfxDeviceGLESCommon::DeleteVBO(VBO* vbo)
{
	if (!vbo)
		return;
	vbo->RemoveFromList();
	delete vbo;
}

void GfxDeviceGLESCommon::UploadTexture3D(int, const uint8_t*, int, int, int, int, int, int, bool)
{
	ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLESCommon::PresentFrame()
{
	// A presented back buffer keeps no contents the next frame could rely on.
	ForgetClearedDepthStencil();
	PresentFrameThroughPlatform();
}

void GfxDeviceGLESCommon::FinishRendering()
{
	glFinish();
}

bool GfxDeviceGLESCommon::ReadScreenPixels(int x, int y, int width, int height, uint8_t* rgba32)
{
	// Rows must be packed without gaps: with an alignment of 8, a row of 3 pixels, 12 bytes, would
	// take 16. The caller's buffer needs width * height * 4 bytes, and GL fills it from the bottom
	// row up. The old alignment is put back afterwards.
	GLint alignment = 4;
	glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
	glPixelStorei(GL_PACK_ALIGNMENT, alignment);
	return true;
}

void GfxDeviceGLESCommon::DestroyGpuProgram(Tintscape::SubProgram* program)
{
	if (!program)
		return;
	program->Release();
	delete program;
}

void GfxDeviceGLESCommon::ActivateUnit(int unit)
{
	// Holds only while nothing calls glActiveTexture without updating m_ActiveTextureUnit;
	// otherwise this return leaves the wrong unit active.
	if (unit == m_ActiveTextureUnit)
		return;
	glActiveTexture(GL_TEXTURE0 + unit);
	m_ActiveTextureUnit = unit;
}

void GfxDeviceGLESCommon::SetTexGenMaskBits(int unit, bool positions, bool normals)
{
	// One bit for each unit, so unit must be below 32. Turning positions on for unit 2 with a mask
	// of 1 gives 1 | 4 = 5, and turning them off gives 1 again.
	const unsigned bit = 1u << unit;
	m_TexGenPositionMask = positions ? m_TexGenPositionMask | bit : m_TexGenPositionMask & ~bit;
	m_TexGenNormalMask = normals ? m_TexGenNormalMask | bit : m_TexGenNormalMask & ~bit;
}

bool GfxDeviceGLESCommon::IsDepthColorSurfaceActive() const
{
	return m_Targets.color && IsDepthRenderTextureFormat(m_Targets.color->format);
}
