#pragma once
#include "Platform/OpenGLES/GLESFunctions.h"
#include <cstdint>

class CAEAGLLayer;

enum EAGLRenderingAPI
{
	kEAGLRenderingAPIOpenGLES1 = 1,
	kEAGLRenderingAPIOpenGLES2 = 2
};

// An OpenGL ES context over the host's off-screen EGL (no display, no window
// surface): rendering goes to framebuffer objects, and a renderbuffer takes its
// storage "from the drawable" as plain storage of the layer's pixel size.
// Presenting hands the image to the layer, reading the renderbuffer back
// only when the layer wants the pixels.
class EAGLContext
{
public:
	// Null when the host cannot make a context of that API.
	static EAGLContext* Create(EAGLRenderingAPI api);
	~EAGLContext();

	EAGLRenderingAPI GetAPI() const { return m_API; }

	static bool SetCurrentContext(EAGLContext* context);
	static EAGLContext* GetCurrentContext();

	// With a layer: storage of the layer's drawable size and colour format for
	// the bound renderbuffer. Without: the storage is given back.
	bool RenderbufferStorageFromDrawable(GLenum target, CAEAGLLayer* layer);
	// Shows the bound renderbuffer on the layer that gave its storage.
	bool PresentRenderbuffer(GLenum target);

private:
	EAGLContext(EAGLRenderingAPI api, void* eglContext, void* eglSurface);

	struct Drawable
	{
		GLuint renderbuffer;
		CAEAGLLayer* layer;
		int width, height;
	};
	Drawable* FindDrawable(GLuint renderbuffer);
	bool ReadRenderbuffer(GLuint renderbuffer, int width, int height, uint8_t* rgba);

	EAGLRenderingAPI m_API;
	void* m_EGLContext;
	void* m_EGLSurface;   // a 1x1 pbuffer where surfaceless contexts are refused
	GLuint m_ReadFramebuffer = 0;   // made on the first read back; goes with the context
	static const int kMaxDrawables = 4;
	Drawable m_Drawables[kMaxDrawables] = {};
};
