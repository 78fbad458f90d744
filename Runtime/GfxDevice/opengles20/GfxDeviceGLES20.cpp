#include "Runtime/GfxDevice/GLESCommon.h"

namespace
{
class GfxDeviceGLES20 : public GfxDeviceGLESCommon
{
public:
	GfxDeviceRenderer GetRenderer() const override { return kGfxRendererOpenGLES20Mobile; }
};
}

GfxDevice* CreateGfxDeviceGLES20()
{
	ProbeGLExtensions();
	return new GfxDeviceGLES20();
}
