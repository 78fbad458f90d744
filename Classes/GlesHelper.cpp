/*
 * Builds, presents and tears down the application's screen surface. InitSurfaceRecord fills the
 * shared record, CreateSurface works out its pixel size and GlesCreateSurface makes the GL
 * objects: a colour renderbuffer backed by the layer, plus a depth buffer or a multisample
 * framebuffer as the settings ask. PresentSurface resolves and shows the frame, then
 * GlesApplySettings rebuilds whatever a changed setting affects. DefaultFramebuffer follows along,
 * naming the framebuffer to draw into. Sample counts take effect only after GlesProbeExtensions
 * has found the extension.
 */
#include "Classes/GlesHelper.h"
#include "Classes/ShellState.h"
#include "Classes/iPhoneShell.h"
#include "Classes/iPhoneView.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/UIKit/UIScreen.h"
#include <cmath>
#include <cstdio>

namespace
{
GlesSurface s_MainSurface;
bool s_HasDiscard = false;
bool s_HasMultisample = false;

bool MultisampleActive(const GlesSurface& s) { return s_HasMultisample && s.sampleCount >= 2; }

// Makes the shell's context current for the lifetime of the object and puts
// the previous one back afterwards.
class ShellContextScope
{
public:
	ShellContextScope() : m_Previous(EAGLContext::GetCurrentContext())
	{
		if (GetShellState().context && m_Previous != GetShellState().context)
			EAGLContext::SetCurrentContext(GetShellState().context);
	}
	~ShellContextScope()
	{
		// Compared with the context current now, so a switch made inside the scope is undone too.
		if (m_Previous != EAGLContext::GetCurrentContext())
			EAGLContext::SetCurrentContext(m_Previous);
	}

private:
	EAGLContext* m_Previous;
};

// Zeroing the caller's name marks the buffer as gone, so a second call deletes nothing.
void DeleteRenderbuffer(GLuint& name)
{
	if (name)
		GLES_CHK(gGlesFBO.DeleteRenderbuffersOES(1, &name));
	name = 0;
}

void DeleteFramebuffer(GLuint& name)
{
	if (name)
		GLES_CHK(gGlesFBO.DeleteFramebuffersOES(1, &name));
	name = 0;
}

// Attaches the new buffer to whichever framebuffer is bound, so the caller binds the target first.
// The new buffer is still the bound renderbuffer on return.
GLuint CreateRenderbuffer(GLenum format, int samples, int width, int height, GLenum attachment)
{
	GLuint name = 0;
	GLES_CHK(gGlesFBO.GenRenderbuffersOES(1, &name));
	GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, name));
	if (samples >= 2)
		GLES_CHK(gGlesFBO.RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER_OES, samples, format, width, height));
	else
		GLES_CHK(gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, format, width, height));
	GLES_CHK(gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, attachment, GL_RENDERBUFFER_OES, name));
	return name;
}
}

GlesSurface& GetMainSurface() { return s_MainSurface; }

// Forgets the GL names without deleting them; a live surface has to go through DestroySurface
// first.
void ResetGlesHelper()
{
	s_MainSurface = GlesSurface();
	s_HasDiscard = false;
	s_HasMultisample = false;
}

GLenum GlesCheckError(const char* file, int line)
{
	GLenum error = glGetError();
	if (error != GL_NO_ERROR)
		std::printf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
	return error;
}

void GlesProbeExtensions()
{
	s_HasDiscard = HasGLExtension("GL_EXT_discard_framebuffer");
	s_HasMultisample = HasGLExtension("GL_APPLE_framebuffer_multisample");
}

bool GlesHasDiscardExtension() { return s_HasDiscard; }
bool GlesHasMultisampleExtension() { return s_HasMultisample; }

bool InitSurfaceRecord(EAGLView* view, GLenum colorFormat, GLenum depthFormat, int sampleCount)
{
	GlesSurface& s = s_MainSurface;
	// The old record is overwritten, not released, so its GL objects must already be destroyed.
	s = GlesSurface();
	s.colorFormat = colorFormat;
	s.depthFormat = depthFormat;
	s.sampleCount = s_HasMultisample ? sampleCount : 0;
	s.use32bitColor = GetUse32BitDisplayBuffer();
	s.layer = view->GetEAGLLayer();
	return CreateSurface(view, &s);
}

bool CreateSurface(EAGLView* view, GlesSurface* surface)
{
	AssertMsg(surface->layer == view->GetEAGLLayer(), "eaglLayer == [view layer]");
	CGRect bounds = surface->layer->bounds;
	float width = std::round(bounds.size.width);
	float height = std::round(bounds.size.height);
	int targetResolution = GetTargetResolutionSetting();
	// With setting 0 or 2 the size is in device pixels: bounds of 320 by 480 at scale 2 give 640
	// by 960. Other settings keep scale 1 and 320 by 480. The view's scale is set before the
	// storage is allocated, because the drawable takes its size from the layer.
	if (targetResolution == 0 || targetResolution == 2)
	{
		float scale = UIScreen::MainScreen().GetScale();
		view->SetContentScaleFactor(scale);
		width = std::round(width * scale);
		height = std::round(height * scale);
		iPhoneSetContentScale(scale);
	}
	else
		view->SetContentScaleFactor(1.0f);
	surface->width = width;
	surface->height = height;
	ShellContextScope scope;
	GlesCreateSurface(surface);
	// GlesCreateExtraBuffers may have left a depth or multisample buffer bound, while presenting
	// works on the bound renderbuffer.
	GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	return true;
}

// The properties count when storage is allocated, so this is called just before that. Without
// retained backing the image is not kept after a present, so each frame must be drawn in full.
void SetDrawableProperties(CAEAGLLayer* layer, bool use32bitColor)
{
	layer->opaque = true;
	layer->drawableProperties.retainedBacking = false;
	layer->drawableProperties.colorFormat = use32bitColor ? CAEAGLLayer::kEAGLColorFormatRGBA8 : CAEAGLLayer::kEAGLColorFormatRGB565;
}

bool AllocateRenderbufferStorage(CAEAGLLayer* layer)
{
	EAGLContext* context = GetShellState().context;
	return context && context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, layer);
}

void ReleaseRenderbufferStorage()
{
	if (EAGLContext* context = GetShellState().context)
		context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, nullptr);
}

void GlesCreateSurface(GlesSurface* surface)
{
	GLint previous = 0;
	glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previous);
	GlesDestroySurface(surface);

	SetDrawableProperties(surface->layer, surface->use32bitColor);
	GLES_CHK(gGlesFBO.GenRenderbuffersOES(1, &surface->colorRenderbuffer));
	GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	// On failure the name goes back to zero, which Repaint takes as a missing surface and tries
	// again on its next run.
	if (!AllocateRenderbufferStorage(surface->layer))
	{
		DeleteRenderbuffer(surface->colorRenderbuffer);
		GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, (GLuint)previous));
		std::printf("FAILED allocating render buffer storage from gles context\n");
		return;
	}
	GLES_CHK(gGlesFBO.GenFramebuffersOES(1, &surface->framebuffer));
	GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, surface->framebuffer));
	DefaultFramebuffer = (int)surface->framebuffer;
	GLES_CHK(gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	GlesCreateExtraBuffers(surface);
}

// Rebuilds the depth and multisample buffers but leaves the colour renderbuffer and its layer
// storage alone, so a new sample count does not need a new drawable.
void GlesCreateExtraBuffers(GlesSurface* surface)
{
	// Moves the binding and DefaultFramebuffer off the multisample framebuffer before it is
	// deleted below.
	GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, surface->framebuffer));
	DefaultFramebuffer = (int)surface->framebuffer;
	GlesDestroyExtraBuffers(surface);
	GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, surface->framebuffer));

	int width = (int)surface->width, height = (int)surface->height;
	if (!MultisampleActive(*surface))
	{
		if (surface->depthFormat)
			surface->depthRenderbuffer = CreateRenderbuffer(surface->depthFormat, 0, width, height, GL_DEPTH_ATTACHMENT_OES);
		return;
	}
	// With multisampling the frame is drawn into this second framebuffer, which has its own colour
	// and depth; the one behind the layer only receives the resolved colour.
	GLES_CHK(gGlesFBO.GenFramebuffersOES(1, &surface->msaaFramebuffer));
	GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, surface->msaaFramebuffer));
	DefaultFramebuffer = (int)surface->msaaFramebuffer;
	surface->msaaColorRenderbuffer = CreateRenderbuffer(surface->colorFormat, surface->sampleCount, width, height, GL_COLOR_ATTACHMENT0_OES);
	if (surface->depthFormat)
		surface->msaaDepthRenderbuffer = CreateRenderbuffer(GL_DEPTH_COMPONENT16_OES, surface->sampleCount, width, height, GL_DEPTH_ATTACHMENT_OES);
}

void GlesDestroyExtraBuffers(GlesSurface* surface)
{
	DeleteRenderbuffer(surface->depthRenderbuffer);
	DeleteRenderbuffer(surface->msaaDepthRenderbuffer);
	DeleteRenderbuffer(surface->msaaColorRenderbuffer);
	DeleteFramebuffer(surface->msaaFramebuffer);
}

void GlesDestroySurface(GlesSurface* surface)
{
	if (surface->colorRenderbuffer)
	{
		// Releasing the storage acts on the bound renderbuffer, so the buffer is bound first and
		// deleted last.
		GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
		ReleaseRenderbufferStorage();
		GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, 0));
		DeleteRenderbuffer(surface->colorRenderbuffer);
	}
	DeleteFramebuffer(surface->framebuffer);
	GlesDestroyExtraBuffers(surface);
}

void DestroySurface(GlesSurface* surface)
{
	ShellContextScope scope;
	iPhoneFinishRendering();
	GlesDestroySurface(surface);
}

// The order matters: the resolve fills the colour buffer, the screenshot reads that single-sample
// image, and only then may contents be discarded.
void GlesPreparePresent(GlesSurface* surface)
{
	if (MultisampleActive(*surface))
	{
		GLES_CHK(gGlesFBO.BindFramebufferOES(GL_READ_FRAMEBUFFER_APPLE, surface->msaaFramebuffer));
		GLES_CHK(gGlesFBO.BindFramebufferOES(GL_DRAW_FRAMEBUFFER_APPLE, surface->framebuffer));
		GLES_CHK(gGlesFBO.ResolveMultisampleFramebufferAPPLE());
	}
	if (iPhoneScreenshotPending())
	{
		GLint previous = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
		GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, surface->framebuffer));
		iPhoneCaptureScreenshot();
		GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)previous));
	}
	if (s_HasDiscard && gGlesFBO.DiscardFramebufferEXT)
	{
		GLenum attachments[3];
		GLsizei count = 0;
		// Colour is listed only under multisampling, where the resolved copy is what gets shown;
		// otherwise it is the image itself. Multisampling with depth lists three attachments, a
		// plain surface without depth only the stencil.
		if (MultisampleActive(*surface))
			attachments[count++] = GL_COLOR_ATTACHMENT0_OES;
		if (surface->depthFormat)
			attachments[count++] = GL_DEPTH_ATTACHMENT_OES;
		attachments[count++] = GL_STENCIL_ATTACHMENT_OES;
		GLenum target = MultisampleActive(*surface) ? GL_READ_FRAMEBUFFER_APPLE : GL_FRAMEBUFFER_OES;
		GLES_CHK(gGlesFBO.DiscardFramebufferEXT(target, count, attachments));
	}
}

void GlesApplySettings(GlesSurface* surface)
{
	bool use32bit = GetUse32BitDisplayBuffer();
	// A change of colour depth needs new layer storage and so a full rebuild; a change of sample
	// count needs only the extra buffers.
	if (use32bit != surface->use32bitColor)
	{
		surface->use32bitColor = use32bit;
		GlesCreateSurface(surface);
		GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	}
	if (!s_HasMultisample)
		return;
	int samples = GetQualityAntiAliasing(0);
	if (samples != surface->sampleCount)
	{
		surface->sampleCount = samples;
		GlesCreateExtraBuffers(surface);
		GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	}
	// Presenting left the resolve bindings in place, so the multisample framebuffer is bound again
	// for the next frame.
	if (samples >= 2)
	{
		GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, surface->msaaFramebuffer));
		DefaultFramebuffer = (int)surface->msaaFramebuffer;
	}
}

void PresentSurface(GlesSurface* surface)
{
	ShellState& shell = GetShellState();
	if (shell.surfaceRecreation || shell.applicationInactive)
		return;
	ShellContextScope scope;
	GlesPreparePresent(surface);
	GLES_CHK(gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->colorRenderbuffer));
	if (!shell.context || !shell.context->PresentRenderbuffer(GL_RENDERBUFFER_OES))
		std::printf("failed to present renderbuffer (%s:%i)\n", __FILE__, __LINE__);
	GlesApplySettings(surface);
}

void ShellPresentFrame()
{
	PresentSurface(&s_MainSurface);
}

// Only a framebuffer other than the surface's own two needs a resolve, and only while
// multisampling is on.
bool GlesNeedsResolve(GLuint framebuffer)
{
	const GlesSurface& s = s_MainSurface;
	return MultisampleActive(s) && framebuffer != s.framebuffer && framebuffer != s.msaaFramebuffer;
}

bool GlesResolveTarget(GLuint framebuffer, GLuint colorTexture, GLuint colorRenderbuffer, GLuint depthTexture, GLuint depthRenderbuffer)
{
	if (!GlesNeedsResolve(framebuffer))
		return false;
	GLint previous = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
	GLES_CHK(gGlesFBO.BindFramebufferOES(GL_DRAW_FRAMEBUFFER_APPLE, framebuffer));
	// A texture wins over a renderbuffer when both are given, and zero for both leaves the
	// attachment as it is.
	if (colorTexture)
		GLES_CHK(gGlesFBO.FramebufferTexture2DOES(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, colorTexture, 0));
	else if (colorRenderbuffer)
		GLES_CHK(gGlesFBO.FramebufferRenderbufferOES(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colorRenderbuffer));
	if (depthTexture)
		GLES_CHK(gGlesFBO.FramebufferTexture2DOES(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D, depthTexture, 0));
	else if (depthRenderbuffer)
		GLES_CHK(gGlesFBO.FramebufferRenderbufferOES(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthRenderbuffer));
	GLES_CHK(gGlesFBO.BindFramebufferOES(GL_READ_FRAMEBUFFER_APPLE, s_MainSurface.msaaFramebuffer));
	GLES_CHK(gGlesFBO.ResolveMultisampleFramebufferAPPLE());
	// Binding GL_FRAMEBUFFER_OES sets the read and draw targets together, so the separate resolve
	// bindings end here.
	GLES_CHK(gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)previous));
	return true;
}
