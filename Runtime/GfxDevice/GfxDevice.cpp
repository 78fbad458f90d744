#include "Runtime/GfxDevice/GfxDevice.h"

static GfxDevice* s_Device = nullptr;
static GfxDeviceCreateFunction s_Create = nullptr;
static GfxDevicePresentFunction s_Present = nullptr;

GfxDevice& GetGfxDevice() { return *s_Device; }
GfxDevice* GetGfxDevicePtr() { return s_Device; }
void SetGfxDevice(GfxDevice* device) { s_Device = device; }

void SetGfxDevicePlatformFunctions(GfxDeviceCreateFunction create, GfxDevicePresentFunction present)
{
	s_Create = create;
	s_Present = present;
}

void GfxDevice::PresentFrame()
{
	if (s_Present)
		s_Present();
}

bool InitializeGfxDevice()
{
	if (!s_Create)
		return false;
	GfxDevice* device = s_Create();
	if (!device)
		return false;
	delete s_Device;
	s_Device = device;
	return true;
}

void DestroyGfxDevice()
{
	delete s_Device;
	s_Device = nullptr;
}
