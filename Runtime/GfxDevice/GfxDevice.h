#pragma once
#include <cstdint>

enum GfxDeviceRenderer
{
	kGfxRendererOpenGLES = 8,
	kGfxRendererOpenGLES20Mobile = 11
};

enum GfxClearFlags
{
	kGfxClearColor = 1,
	kGfxClearDepth = 2,
	kGfxClearStencil = 4,
	kGfxClearAll = 7
};

class GfxDevice
{
public:
	virtual ~GfxDevice() {}

	virtual GfxDeviceRenderer GetRenderer() const = 0;

	virtual void BeginFrame() {}
	virtual void EndFrame() {}
	virtual void BeginFrameStats() {}
	virtual void ResetFrameStats() {}
	virtual bool IsValidState() { return true; }
	virtual bool HandleInvalidState() { return true; }
	virtual void InvalidateState() {}

	virtual void Clear(unsigned clearFlags, const float color[4], float depth, int stencil) = 0;
	// Waits until the GPU has finished.
	virtual void FinishRendering() = 0;
	// Hands the frame to the platform's present.
	virtual void PresentFrame();
	// Reads a rectangle of the current render target as RGBA bytes, rows from
	// the bottom up.
	virtual bool ReadPixelsRGBA(int x, int y, int width, int height, uint8_t* rgbaDest) = 0;
};

GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();
void SetGfxDevice(GfxDevice* device);

// The platform creates the device that matches its context and presents the
// frames; the shell installs both before the engine starts its graphics.
typedef GfxDevice* (*GfxDeviceCreateFunction)();
typedef void (*GfxDevicePresentFunction)();
void SetGfxDevicePlatformFunctions(GfxDeviceCreateFunction create, GfxDevicePresentFunction present);

// Creates the global device through the platform; false when none exists.
bool InitializeGfxDevice();
void DestroyGfxDevice();

GfxDevice* CreateGfxDeviceGLES();
GfxDevice* CreateGfxDeviceGLES20();

// The framebuffer that rendering targets when it returns to the back buffer:
// -1 until read from the GL binding or set by the platform.
extern int DefaultFramebuffer;
int GetDefaultFramebufferGLES();

// Whether the context's extension string (read once per device creation)
// holds the name as a whole word.
bool QueryGLExtension(const char* name);
void ProbeGLExtensions();
