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

protected:
	bool HasTwoSidedStencil() const override { return gGraphicsCaps.hasTwoSidedStencil; }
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
		(int)TranslateToGL(kBlendModeGL, blend.srcBlend), (int)TranslateToGL(kBlendModeGL, blend.dstBlend),
		(int)TranslateToGL(kBlendModeGL, blend.srcBlendAlpha), (int)TranslateToGL(kBlendModeGL, blend.dstBlendAlpha),
	};
	int equations[2] = { (int)TranslateToGL(kBlendOpGL, blend.blendOp), (int)TranslateToGL(kBlendOpGL, blend.blendOpAlpha) };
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
	}
	SetBlendingEnabled(blending);

	// The alpha test lives in the programs; only the values are kept.
	int alphaFunc = blend.alphaTest;
	if (gGraphicsCaps.gles2.isPowerVRorAdreno && alphaFunc == kFuncGreater && !(alphaRef > 0.01f))
		alphaFunc = kFuncDisabled;
	m_AlphaFunc = alphaFunc;
	m_AlphaRef = alphaRef;
}

}

GfxDevice* CreateGfxDeviceGLES20()
{
	ProbeGLESCapabilitiesES2(gGraphicsCaps);
	return new GfxDeviceGLES20();
}
