/*
 * Provides EAGL contexts on top of EGL, using a Mesa display that needs no window system, and ties
 * renderbuffers to the layers that show them. A context must be made current before it can
 * allocate storage or present. Allocating storage sizes the bound renderbuffer after a layer and
 * records the pair in m_Drawables; presenting looks that record up, copies the pixels out if the
 * layer supplies a buffer, and then notifies the layer. The display and the current context are
 * shared by all contexts.
 */
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstring>

static EAGLContext* s_Current = nullptr;

// The display is set up once. A failure is remembered too: later calls return EGL_NO_DISPLAY
// without trying again.
static EGLDisplay GetHostDisplay()
{
	static EGLDisplay s_Display = EGL_NO_DISPLAY;
	static bool s_Tried = false;
	if (s_Tried)
		return s_Display;
	s_Tried = true;
	auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
	EGLDisplay display = EGL_NO_DISPLAY;
	if (getPlatformDisplay)
		display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
	EGLint major, minor;
	if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
		return s_Display;
	eglBindAPI(EGL_OPENGL_ES_API);
	s_Display = display;
	return s_Display;
}

EAGLContext* EAGLContext::Create(EAGLRenderingAPI api)
{
	EGLDisplay display = GetHostDisplay();
	if (display == EGL_NO_DISPLAY || (api != kEAGLRenderingAPIOpenGLES1 && api != kEAGLRenderingAPIOpenGLES2))
		return nullptr;
	const EGLint configAttribs[] = {
		EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
		EGL_RENDERABLE_TYPE, api == kEAGLRenderingAPIOpenGLES2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
		EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
		EGL_NONE };
	EGLConfig config;
	EGLint count = 0;
	if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
		return nullptr;
	// The api value itself is passed as the client version, so the enumerators must equal the
	// major version numbers of OpenGL ES.
	const EGLint contextAttribs[] = { EGL_CONTEXT_CLIENT_VERSION, (EGLint)api, EGL_NONE };
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
	if (context == EGL_NO_CONTEXT)
		return nullptr;

	// Without the surfaceless extension a context cannot be made current on its own, so it gets a
	// pbuffer of one pixel. Rendering goes to renderbuffers either way.
	EGLSurface surface = EGL_NO_SURFACE;
	const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
	if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context"))
	{
		const EGLint pbufferAttribs[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
		surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
		if (surface == EGL_NO_SURFACE)
		{
			eglDestroyContext(display, context);
			return nullptr;
		}
	}
	return new EAGLContext(api, context, surface);
}

EAGLContext::EAGLContext(EAGLRenderingAPI api, void* eglContext, void* eglSurface)
	: m_API(api), m_EGLContext(eglContext), m_EGLSurface(eglSurface) {}

EAGLContext::~EAGLContext()
{
	EGLDisplay display = GetHostDisplay();
	// Released first, so that s_Current does not point to a deleted object and EGL need not put
	// off destroying the context.
	if (s_Current == this)
		SetCurrentContext(nullptr);
	if (m_EGLSurface)
		eglDestroySurface(display, m_EGLSurface);
	eglDestroyContext(display, m_EGLContext);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
	EGLDisplay display = GetHostDisplay();
	if (display == EGL_NO_DISPLAY)
		return false;
	bool ok;
	if (context)
		ok = eglMakeCurrent(display, context->m_EGLSurface, context->m_EGLSurface, context->m_EGLContext) == EGL_TRUE;
	else
		ok = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
	if (!ok)
		return false;
	// Changed only after EGL has switched, so a failed call leaves the previous context recorded.
	s_Current = context;
	// The framebuffer functions are loaded once a context is current; if that fails, the next
	// switch to a context tries again.
	static bool s_Loaded = false;
	if (context && !s_Loaded)
		s_Loaded = LoadGlesFramebufferFunctions();
	return true;
}

EAGLContext* EAGLContext::GetCurrentContext() { return s_Current; }

// A record without a layer is a free slot and never matches.
EAGLContext::Drawable* EAGLContext::FindDrawable(GLuint renderbuffer)
{
	for (Drawable& d : m_Drawables)
		if (d.renderbuffer == renderbuffer && d.layer)
			return &d;
	return nullptr;
}

static GLuint BoundRenderbuffer()
{
	GLint name = 0;
	glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &name);
	return (GLuint)name;
}

bool EAGLContext::RenderbufferStorageFromDrawable(GLenum target, CAEAGLLayer* layer)
{
	if (s_Current != this || target != GL_RENDERBUFFER_OES)
		return false;
	GLuint renderbuffer = BoundRenderbuffer();
	if (renderbuffer == 0)
		return false;
	Drawable* drawable = FindDrawable(renderbuffer);
	// A null layer detaches: the record is cleared for reuse and the GL storage stays untouched.
	// It succeeds even if nothing was attached.
	if (!layer)
	{
		if (drawable)
			*drawable = Drawable{};
		return true;
	}
	// The size is copied into the record, so a layer that is resized later needs this call again
	// before presents use the new size.
	int width = layer->GetDrawableWidth();
	int height = layer->GetDrawableHeight();
	if (width <= 0 || height <= 0)
		return false;
	if (!drawable)
	{
		for (Drawable& d : m_Drawables)
			if (!d.layer) { drawable = &d; break; }
		if (!drawable)
			return false;
	}
	// Older errors are emptied out, so that the check below speaks for this allocation alone. The
	// record is written only after it passes.
	while (glGetError() != GL_NO_ERROR) {}
	GLenum format = layer->drawableProperties.colorFormat == CAEAGLLayer::kEAGLColorFormatRGB565 ? GL_RGB565_OES : GL_RGBA8_OES;
	gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, format, width, height);
	if (glGetError() != GL_NO_ERROR)
		return false;
	*drawable = Drawable{ renderbuffer, layer, width, height };
	return true;
}

bool EAGLContext::PresentRenderbuffer(GLenum target)
{
	if (s_Current != this || target != GL_RENDERBUFFER_OES)
		return false;
	Drawable* drawable = FindDrawable(BoundRenderbuffer());
	if (!drawable)
		return false;

	// The layer may return null when it wants no pixels, which skips the readback. If a readback
	// fails, the layer is not told of a present.
	uint8_t* pixels = drawable->layer->BeginPresent(drawable->width, drawable->height);
	if (pixels && !ReadRenderbuffer(drawable->renderbuffer, drawable->width, drawable->height, pixels))
		return false;
	// A presented frame is submitted, as on a device: unflushed, a deferring rasteriser bins
	// every later frame into one ever-growing scene (gigabytes a minute in a busy room).
	if (!pixels)
		glFlush();
	drawable->layer->DidPresent();
	return true;
}

bool EAGLContext::ReadRenderbuffer(GLuint renderbuffer, int width, int height, uint8_t* rgba)
{
	// Through a framebuffer of our own, leaving the caller's bindings as they were.
	GLint previousFramebuffer = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previousFramebuffer);
	// Created on the first readback and kept for later ones.
	if (m_ReadFramebuffer == 0)
		gGlesFBO.GenFramebuffersOES(1, &m_ReadFramebuffer);
	gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, m_ReadFramebuffer);
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);

	GLint packAlignment = 4;
	glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
	// RGBA rows then follow each other without padding. With an alignment of 8, a row of 5 pixels
	// would take 24 bytes instead of 20 and overrun a tightly packed buffer.
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
	glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
	bool ok = glGetError() == GL_NO_ERROR;

	// Detached again, so that the renderbuffer can be given back at any time.
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
	gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)previousFramebuffer);
	return ok;
}
