/*
 * Fills the shared table gGlesFBO with framebuffer-object entry points looked up by name through
 * EGL. Load casts each pointer to the type of its field, and LoadGlesFramebufferFunctions reports
 * whether the entries needed for a basic renderbuffer target were found.
 */
#include "Platform/OpenGLES/GLESFunctions.h"
#include <EGL/egl.h>

GlesFramebufferFunctions gGlesFBO;

template <typename T>
static void Load(T& fn, const char* name)
{
	fn = reinterpret_cast<T>(eglGetProcAddress(name));
}

bool LoadGlesFramebufferFunctions()
{
	Load(gGlesFBO.GenFramebuffersOES, "glGenFramebuffersOES");
	Load(gGlesFBO.DeleteFramebuffersOES, "glDeleteFramebuffersOES");
	Load(gGlesFBO.BindFramebufferOES, "glBindFramebufferOES");
	Load(gGlesFBO.GenRenderbuffersOES, "glGenRenderbuffersOES");
	Load(gGlesFBO.DeleteRenderbuffersOES, "glDeleteRenderbuffersOES");
	Load(gGlesFBO.BindRenderbufferOES, "glBindRenderbufferOES");
	Load(gGlesFBO.RenderbufferStorageOES, "glRenderbufferStorageOES");
	Load(gGlesFBO.FramebufferRenderbufferOES, "glFramebufferRenderbufferOES");
	Load(gGlesFBO.FramebufferTexture2DOES, "glFramebufferTexture2DOES");
	Load(gGlesFBO.CheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
	Load(gGlesFBO.RenderbufferStorageMultisampleAPPLE, "glRenderbufferStorageMultisampleAPPLE");
	Load(gGlesFBO.ResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
	Load(gGlesFBO.DiscardFramebufferEXT, "glDiscardFramebufferEXT");
	// Only these six decide the result: the delete, texture, status, multisample and discard
	// entries may still be null when it is true.
	return gGlesFBO.GenFramebuffersOES && gGlesFBO.BindFramebufferOES && gGlesFBO.GenRenderbuffersOES &&
		gGlesFBO.BindRenderbufferOES && gGlesFBO.RenderbufferStorageOES && gGlesFBO.FramebufferRenderbufferOES;
}
