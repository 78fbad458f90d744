#include "Runtime/GfxDevice/GLESCommon.h"

namespace
{
class GfxDeviceGLES : public GfxDeviceGLESCommon
{
public:
	GfxDeviceRenderer GetRenderer() const override { return kGfxRendererOpenGLES; }
};
}

GfxDevice* CreateGfxDeviceGLES()
{
	ProbeGLExtensions();
	return new GfxDeviceGLES();
}
