/*
 * Builds an offscreen framebuffer from renderbuffers on a new EAGL context and tears it down
 * again. The context must be current before the first gGlesFBO call, and Create leaves the
 * finished framebuffer bound for the test.
 */
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"

static const GLenum kDepth24Stencil8 = 0x88F0;

bool GLContextFixture::Create(EAGLRenderingAPI api)
{
	m_Context.reset(EAGLContext::Create(api));
	if (!m_Context || !EAGLContext::SetCurrentContext(m_Context.get()))
		return false;
	gGlesFBO.GenRenderbuffersOES(1, &m_Color);
	gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, m_Color);
	gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 8, 4);
	// Depth and stencil share one packed renderbuffer, so it is attached twice below, once for
	// each attachment point.
	gGlesFBO.GenRenderbuffersOES(1, &m_DepthStencil);
	gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, m_DepthStencil);
	gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, kDepth24Stencil8, 8, 4);
	gGlesFBO.GenFramebuffersOES(1, &framebuffer);
	gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_Color);
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_DepthStencil);
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_STENCIL_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_DepthStencil);
	return gGlesFBO.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
}

void GLContextFixture::Destroy()
{
	if (!m_Context)
		return;
	// The GL names go before the context is released, since deleting them needs a current context.
	gGlesFBO.DeleteFramebuffersOES(1, &framebuffer);
	gGlesFBO.DeleteRenderbuffersOES(1, &m_Color);
	gGlesFBO.DeleteRenderbuffersOES(1, &m_DepthStencil);
	m_Context.reset();
}
