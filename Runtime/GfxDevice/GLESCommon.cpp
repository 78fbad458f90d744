#include "Runtime/GfxDevice/GLESCommon.h"
#include <GLES2/gl2.h>
#include <cstring>
#include <string>

int DefaultFramebuffer = -1;

static std::string s_Extensions;

int GetDefaultFramebufferGLES()
{
	if (DefaultFramebuffer == -1)
	{
		GLint bound = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
		DefaultFramebuffer = bound;
	}
	return DefaultFramebuffer;
}

void ProbeGLExtensions()
{
	const char* text = (const char*)glGetString(GL_EXTENSIONS);
	s_Extensions = text ? text : "";
}

bool QueryGLExtension(const char* name)
{
	size_t length = std::strlen(name);
	if (length == 0)
		return false;
	for (size_t at = s_Extensions.find(name); at != std::string::npos; at = s_Extensions.find(name, at + 1))
	{
		bool startsWord = at == 0 || s_Extensions[at - 1] == ' ';
		bool endsWord = at + length == s_Extensions.size() || s_Extensions[at + length] == ' ';
		if (startsWord && endsWord)
			return true;
	}
	return false;
}

void GfxDeviceGLESCommon::Clear(unsigned clearFlags, const float color[4], float depth, int stencil)
{
	GLbitfield mask = 0;
	if (clearFlags & kGfxClearColor)
	{
		glClearColor(color[0], color[1], color[2], color[3]);
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if (clearFlags & kGfxClearDepth)
	{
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

void GfxDeviceGLESCommon::FinishRendering()
{
	glFinish();
}

bool GfxDeviceGLESCommon::ReadPixelsRGBA(int x, int y, int width, int height, uint8_t* rgbaDest)
{
	GLint alignment = 4;
	glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaDest);
	glPixelStorei(GL_PACK_ALIGNMENT, alignment);
	return true;
}
