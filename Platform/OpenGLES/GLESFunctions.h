#pragma once
// OpenGL ES as both API versions share it: the common entry points come from
// the system's GLES 2 header; the framebuffer-object entry points are called by
// their OES names through the table below, which works for API 1 (where they
// are an extension) and API 2 (where they are core) alike.
#include <GLES2/gl2.h>

#ifndef GL_RENDERBUFFER_OES
#define GL_FRAMEBUFFER_OES 0x8D40
#define GL_RENDERBUFFER_OES 0x8D41
#define GL_FRAMEBUFFER_BINDING_OES 0x8CA6
#define GL_RENDERBUFFER_BINDING_OES 0x8CA7
#define GL_COLOR_ATTACHMENT0_OES 0x8CE0
#define GL_DEPTH_ATTACHMENT_OES 0x8D00
#define GL_STENCIL_ATTACHMENT_OES 0x8D20
#define GL_FRAMEBUFFER_COMPLETE_OES 0x8CD5
#define GL_RGBA8_OES 0x8058
#define GL_RGB565_OES 0x8D62
#define GL_DEPTH_COMPONENT16_OES 0x81A5
#define GL_RENDERBUFFER_WIDTH_OES 0x8D42
#define GL_RENDERBUFFER_HEIGHT_OES 0x8D43
#endif
#define GL_READ_FRAMEBUFFER_APPLE 0x8CA8
#define GL_DRAW_FRAMEBUFFER_APPLE 0x8CA9
#define GL_COLOR_EXT 0x1800
#define GL_DEPTH_EXT 0x1801
#define GL_STENCIL_EXT 0x1802

struct GlesFramebufferFunctions
{
	void (*GenFramebuffersOES)(GLsizei, GLuint*) = nullptr;
	void (*DeleteFramebuffersOES)(GLsizei, const GLuint*) = nullptr;
	void (*BindFramebufferOES)(GLenum, GLuint) = nullptr;
	void (*GenRenderbuffersOES)(GLsizei, GLuint*) = nullptr;
	void (*DeleteRenderbuffersOES)(GLsizei, const GLuint*) = nullptr;
	void (*BindRenderbufferOES)(GLenum, GLuint) = nullptr;
	void (*RenderbufferStorageOES)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
	void (*FramebufferRenderbufferOES)(GLenum, GLenum, GLenum, GLuint) = nullptr;
	void (*FramebufferTexture2DOES)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
	GLenum (*CheckFramebufferStatusOES)(GLenum) = nullptr;
	// Absent on hosts without the extensions: callers check the extension first.
	void (*RenderbufferStorageMultisampleAPPLE)(GLenum, GLsizei, GLenum, GLsizei, GLsizei) = nullptr;
	void (*ResolveMultisampleFramebufferAPPLE)() = nullptr;
	void (*DiscardFramebufferEXT)(GLenum, GLsizei, const GLenum*) = nullptr;
};

// Filled when the first context is created.
extern GlesFramebufferFunctions gGlesFBO;
bool LoadGlesFramebufferFunctions();
