#pragma once
// Texture uploads and render surfaces of the ES 1.x device. The formats and
// conversions are those of the ES 2.0 device; the framebuffer calls go
// through the OES entry points, and depth surfaces are renderbuffers only.
#include "Runtime/GfxDevice/opengles20/RenderSurfaceGLES20.h"

typedef RenderSurfaceES2 RenderSurfaceES1;
typedef RenderTargetStateES2 RenderTargetStateES1;

// The format the texture goes to GL in (the ES 2.0 choice: the ES 1.x probe
// never marks BGRA32 supported, so it is converted there as well).
int ChooseUploadFormatES1(int format, bool& compressed, bool& decompress);
// GL levels above log2 of the device's maximum texture size are skipped.
// Each reads at most dataSize bytes: levels past the data are not uploaded.
void UploadTexture2DES1(GfxDevice& device, int textureID, int dimension, const uint8_t* data, size_t dataSize, int width,
	int height, int format, int mipCount, int mipsToSkip);
// The highest GL level number the device uploads.
int GetMaxUploadLevelES1();

RenderSurfaceES1* CreateRenderColorSurfaceES1(GfxDevice& device, int textureID, int width, int height, unsigned flags, int format);
RenderSurfaceES1* CreateRenderDepthSurfaceES1(GfxDevice& device, int textureID, int width, int height, int depthFormat);
bool SetRenderTargetsES1(GfxDevice& device, RenderTargetStateES1& state, RenderSurfaceES1* color, RenderSurfaceES1* depth,
	unsigned framebuffer);
void DestroyRenderSurfaceES1(GfxDevice& device, RenderTargetStateES1& state, RenderSurfaceES1*& surface);
void GrabIntoRenderTextureES1(GfxDevice& device, RenderSurfaceES1* color, int x, int y, int width, int height);
int GetCurrentColorSurfaceFormatES1();
