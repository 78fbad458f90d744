#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include <GLES2/gl2.h>

namespace
{
class GfxDeviceGLES20 : public GfxDeviceGLESCommon
{
public:
	GfxDeviceGLES20()
	{
		m_Renderer = kGfxRendererOpenGLES20;
		PrintToConsole("Creating OpenGLES2.0 graphics device\n");
	}

	bool IsProgrammablePipeline() const override { return true; }
	void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
	void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
};

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
	if (state == m_CurrentBlendState && alphaRef == m_AlphaRef)
		return;
	m_CurrentBlendState = state;
	if (!state)
		return;
	const GfxBlendState& blend = state->sourceState;
	int factors[4] = {
		(int)kBlendModeGL[blend.srcBlend], (int)kBlendModeGL[blend.dstBlend],
		(int)kBlendModeGL[blend.srcBlendAlpha], (int)kBlendModeGL[blend.dstBlendAlpha],
	};
	int equations[2] = { (int)kBlendOpGL[blend.blendOp], (int)kBlendOpGL[blend.blendOpAlpha] };
	bool blending = !(factors[0] == GL_ONE && factors[1] == GL_ZERO && factors[2] == GL_ONE && factors[3] == GL_ZERO);

	ApplyColorMask(IsDepthColorSurfaceActive() ? 0 : blend.renderTargetWriteMask);
	if (blending)
	{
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
		if (m_BlendEnabled != 1)
		{
			glEnable(GL_BLEND);
			m_BlendEnabled = 1;
		}
	}
	else if (m_BlendEnabled != 0)
	{
		glDisable(GL_BLEND);
		m_BlendEnabled = 0;
	}

	// The alpha test lives in the programs; only the values are kept.
	int alphaFunc = blend.alphaTest;
	if (gGraphicsCaps.gles2.isPowerVRorAdreno && alphaFunc == kFuncGreater && !(alphaRef > 0.01f))
		alphaFunc = kFuncDisabled;
	m_AlphaFunc = alphaFunc;
	m_AlphaRef = alphaRef;
}

void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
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
	if (gGraphicsCaps.hasTwoSidedStencil)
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
}

GfxDevice* CreateGfxDeviceGLES20()
{
	ProbeGLESCapabilitiesES2(gGraphicsCaps);
	return new GfxDeviceGLES20();
}
