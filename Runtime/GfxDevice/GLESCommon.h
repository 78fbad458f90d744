#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"

// What both OpenGL ES devices share in their least form.
class GfxDeviceGLESCommon : public GfxDevice
{
public:
	void Clear(unsigned clearFlags, const float color[4], float depth, int stencil) override;
	void FinishRendering() override;
	bool ReadPixelsRGBA(int x, int y, int width, int height, uint8_t* rgbaDest) override;
};
