/*
 * Declares the screen surface record and the functions that build, present and release it.
 * CreateSurface, PresentSurface and DestroySurface make the shell's context current for their
 * work, while the functions prefixed Gles use whichever context is current.
 */
#pragma once
#include "Platform/OpenGLES/GLESFunctions.h"

class CAEAGLLayer;
class EAGLView;

// The one OpenGL ES drawable of the application and its framebuffers.
struct GlesSurface
{
	GLenum colorFormat = 0;
	GLenum depthFormat = 0;
	// A GL name of zero means the object does not exist; the other names in this record follow the
	// same rule.
	GLuint framebuffer = 0;
	GLuint colorRenderbuffer = 0;
	GLuint depthRenderbuffer = 0;
	// Values below 2 mean no multisampling.
	int sampleCount = 0;
	GLuint msaaFramebuffer = 0;
	GLuint msaaColorRenderbuffer = 0;
	GLuint msaaDepthRenderbuffer = 0;
	float width = 0;
	float height = 0;
	// Borrowed from the view, which must outlive the surface.
	CAEAGLLayer* layer = nullptr;
	bool use32bitColor = false;
};

GlesSurface& GetMainSurface();

bool InitSurfaceRecord(EAGLView* view, GLenum colorFormat, GLenum depthFormat, int sampleCount);
bool CreateSurface(EAGLView* view, GlesSurface* surface);
void DestroySurface(GlesSurface* surface);
void PresentSurface(GlesSurface* surface);
void ShellPresentFrame();

void GlesProbeExtensions();
bool GlesHasDiscardExtension();
bool GlesHasMultisampleExtension();
void GlesCreateSurface(GlesSurface* surface);
void GlesDestroySurface(GlesSurface* surface);
void GlesCreateExtraBuffers(GlesSurface* surface);
void GlesDestroyExtraBuffers(GlesSurface* surface);
void GlesPreparePresent(GlesSurface* surface);
void GlesApplySettings(GlesSurface* surface);
bool GlesNeedsResolve(GLuint framebuffer);
bool GlesResolveTarget(GLuint framebuffer, GLuint colorTexture, GLuint colorRenderbuffer, GLuint depthTexture, GLuint depthRenderbuffer);

// Prints "OpenGLES error 0x%04X in %s:%i\n" when GL reports an error.
GLenum GlesCheckError(const char* file, int line);
// The do-while makes the macro one statement, so it fits an unbraced if with else.
#define GLES_CHK(expr) do { expr; GlesCheckError(__FILE__, __LINE__); } while (0)

void SetDrawableProperties(CAEAGLLayer* layer, bool use32bitColor);
bool AllocateRenderbufferStorage(CAEAGLLayer* layer);
void ReleaseRenderbufferStorage();

void ResetGlesHelper();
