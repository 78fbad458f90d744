#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
struct DeviceCase
{
	EAGLRenderingAPI api;
	GfxDevice* (*create)();
	GfxDeviceRenderer renderer;
};

class GfxDeviceTest : public ::testing::TestWithParam<DeviceCase>
{
protected:
	void SetUp() override
	{
		context.reset(EAGLContext::Create(GetParam().api));
		ASSERT_TRUE(context);
		ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
		gGlesFBO.GenRenderbuffersOES(1, &renderbuffer);
		gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
		gGlesFBO.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, 8, 4);
		gGlesFBO.GenFramebuffersOES(1, &framebuffer);
		gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
		gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
	}
	void TearDown() override
	{
		gGlesFBO.DeleteFramebuffersOES(1, &framebuffer);
		gGlesFBO.DeleteRenderbuffersOES(1, &renderbuffer);
		SetGfxDevicePlatformFunctions(nullptr, nullptr);
		DestroyGfxDevice();
		context.reset();
	}

	std::unique_ptr<EAGLContext> context;
	GLuint renderbuffer = 0, framebuffer = 0;
};

GfxDevice* (*s_CreateForTest)() = nullptr;
int s_Presents = 0;

TEST_P(GfxDeviceTest, ClearsAndReadsBackThroughTheGlobalDevice)
{
	s_CreateForTest = GetParam().create;
	s_Presents = 0;
	SetGfxDevicePlatformFunctions([] { return s_CreateForTest(); }, [] { ++s_Presents; });
	ASSERT_TRUE(InitializeGfxDevice());
	GfxDevice& device = GetGfxDevice();
	EXPECT_EQ(GetParam().renderer, device.GetRenderer());
	EXPECT_TRUE(device.IsValidState());

	const float color[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
	device.Clear(kGfxClearAll, color, 1.0f, 0);
	device.FinishRendering();
	std::vector<uint8_t> pixels(3 * 2 * 4, 7);
	ASSERT_TRUE(device.ReadScreenPixels(1, 1, 3, 2, pixels.data()));
	for (size_t i = 0; i < pixels.size(); i += 4)
	{
		EXPECT_EQ(0, pixels[i]);
		EXPECT_EQ(255, pixels[i + 1]);
		EXPECT_EQ(0, pixels[i + 2]);
		EXPECT_EQ(255, pixels[i + 3]);
	}
	device.PresentFrame();
	EXPECT_EQ(1, s_Presents);

	EXPECT_TRUE(QueryGLExtension("GL_OES_rgb8_rgba8"));
	EXPECT_FALSE(QueryGLExtension("GL_OES_rgb8"));
	EXPECT_FALSE(QueryGLExtension("GL_APPLE_framebuffer_multisample"));

	DefaultFramebuffer = -1;
	EXPECT_EQ((int)framebuffer, GetDefaultFramebufferGLES());
}

INSTANTIATE_TEST_SUITE_P(Devices, GfxDeviceTest, ::testing::Values(
	DeviceCase{ kEAGLRenderingAPIOpenGLES2, CreateGfxDeviceGLES20, kGfxRendererOpenGLES20 },
	DeviceCase{ kEAGLRenderingAPIOpenGLES1, CreateGfxDeviceGLES, kGfxRendererOpenGLES }));

TEST(GfxDeviceInitTests, FailsWithoutAPlatformDevice)
{
	SetGfxDevicePlatformFunctions([]() -> GfxDevice* { return nullptr; }, nullptr);
	EXPECT_FALSE(InitializeGfxDevice());
	EXPECT_EQ(nullptr, GetGfxDevicePtr());
	SetGfxDevicePlatformFunctions(nullptr, nullptr);
	EXPECT_FALSE(InitializeGfxDevice());
}
}
