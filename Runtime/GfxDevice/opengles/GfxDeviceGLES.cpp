#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include <EGL/egl.h>
#include <GLES2/gl2.h>

namespace
{
// Fixed-function entry points that only API 1 has, reached through EGL so
// that the process links one GL library.
const GLenum kGLAlphaTest = 0x0BC0;
typedef void (*AlphaFuncProc)(GLenum func, GLfloat ref);

class GfxDeviceGLES : public GfxDeviceGLESCommon
{
public:
	GfxDeviceGLES()
		: m_AlphaFuncProc((AlphaFuncProc)eglGetProcAddress("glAlphaFunc"))
	{
		m_Renderer = kGfxRendererOpenGLES;
		PrintToConsole("Creating OpenGLES1.x graphics device\n");
	}

	bool IsProgrammablePipeline() const override { return false; }
	void SetBlendState(const DeviceBlendState* state, float alphaRef) override;

private:
	void ApplyAlphaTest(int alphaFunc, float alphaRef);

	AlphaFuncProc m_AlphaFuncProc;
};

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
	if (state == m_CurrentBlendState && alphaRef == m_AlphaRef)
		return;
	m_CurrentBlendState = state;
	if (!state)
		return;
	const GfxBlendState& blend = state->sourceState;
	int source = (int)TranslateToGL(kBlendModeGL, blend.srcBlend);
	int destination = (int)TranslateToGL(kBlendModeGL, blend.dstBlend);
	bool blending = !(source == GL_ONE && destination == GL_ZERO);

	ApplyColorMask(IsDepthColorSurfaceActive() ? 0 : blend.renderTargetWriteMask);
	if (blending)
	{
		if (source != m_BlendFactors[0] || destination != m_BlendFactors[1])
		{
			glBlendFunc(source, destination);
			m_BlendFactors[0] = source;
			m_BlendFactors[1] = destination;
		}
	}
	SetBlendingEnabled(blending);
	ApplyAlphaTest(blend.alphaTest, alphaRef);
}

void GfxDeviceGLES::ApplyAlphaTest(int alphaFunc, float alphaRef)
{
	bool testing = alphaFunc != kFuncDisabled && alphaFunc != kFuncAlways;
	if (testing && (alphaFunc != m_AlphaFunc || alphaRef != m_AlphaRef) && m_AlphaFuncProc)
		m_AlphaFuncProc(TranslateToGL(kCompareFuncGL, alphaFunc), alphaRef);
	bool wasTesting = m_AlphaFunc != -1 && m_AlphaFunc != kFuncDisabled && m_AlphaFunc != kFuncAlways;
	if (testing != wasTesting || m_AlphaFunc == -1)
	{
		if (testing)
			glEnable(kGLAlphaTest);
		else
			glDisable(kGLAlphaTest);
	}
	m_AlphaFunc = alphaFunc;
	m_AlphaRef = alphaRef;
}

}

GfxDevice* CreateGfxDeviceGLES()
{
	ProbeGLESCapabilitiesES1(gGraphicsCaps);
	return new GfxDeviceGLES();
}
