/*
 * Checks on a real context, once for each API version, that presenting a renderbuffer hands the
 * right image, size and number to its layer. The fixture builds a small drawable and
 * PresentClearedTo fills it with one colour, so a test can predict the bytes it reads. The tests
 * then vary who wants the pixels: the layer, an observer, an observer that takes them, or nobody.
 * A replaced glFlush shows whether unread frames still reach GL.
 */
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Flushes are counted on their way to GL: a frame left unflushed is never handed to the
// rasteriser, which then keeps binning every later frame into one scene that only grows.
namespace
{
int gFlushes = 0;
}

// Defined in the test program, this is found before the library's glFlush; RTLD_NEXT then finds
// the library's own, so the call is counted and still carried out.
extern "C" void glFlush()
{
	using Flush = void (*)();
	static const Flush next = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "glFlush"));
	++gFlushes;
	if (next)
		next();
}

namespace
{
// A context with a 32x16 drawable bound as the framebuffer's colour.
class EAGLContextTest : public ::testing::TestWithParam<EAGLRenderingAPI>
{
protected:
	void SetUp() override
	{
		context.reset(EAGLContext::Create(GetParam()));
		ASSERT_TRUE(context);
		ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
		EXPECT_EQ(context.get(), EAGLContext::GetCurrentContext());

		// Bounds of 16x8 at scale 2 give the 32x16 pixels that the tests expect.
		layer.bounds = CGRectMake(0, 0, 16, 8);
		layer.contentsScale = 2;
		gGlesFBO.GenRenderbuffersOES(1, &renderbuffer);
		gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
		// The storage call works on the bound renderbuffer, so the bind comes first; the
		// framebuffer can be complete only once its attachment has storage.
		ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, &layer));
		gGlesFBO.GenFramebuffersOES(1, &framebuffer);
		gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
		gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
		ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_OES, gGlesFBO.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));
	}

	void TearDown() override
	{
		// The observer is shared by all layers and may hold references to locals of the test that
		// just ended, so it must not outlive it.
		CAEAGLLayer::SetPresentObserver(nullptr);
		if (!context)
			return;
		// The names are deleted while their context is still current; destroying the context must
		// also leave none current.
		gGlesFBO.DeleteFramebuffersOES(1, &framebuffer);
		gGlesFBO.DeleteRenderbuffersOES(1, &renderbuffer);
		context.reset();
		EXPECT_EQ(nullptr, EAGLContext::GetCurrentContext());
	}

	void PresentClearedTo(float r, float g, float b)
	{
		glClearColor(r, g, b, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
	}

	std::unique_ptr<EAGLContext> context;
	CAEAGLLayer layer;
	GLuint renderbuffer = 0, framebuffer = 0;
};

TEST_P(EAGLContextTest, PresentsWhatWasClearedIntoTheDrawable)
{
	layer.SetKeepsPresentedPixels(true);
	PresentClearedTo(1, 0, 1);
	// A reference to the layer's own image, so the checks after the second present see the new
	// frame through it.
	const CAPresentedImage& image = layer.GetLastPresentedImage();
	ASSERT_EQ(32, image.width);
	ASSERT_EQ(16, image.height);
	ASSERT_EQ(32u * 16 * 4, image.rgba.size());
	EXPECT_EQ(255, image.rgba[0]);
	EXPECT_EQ(0, image.rgba[1]);
	EXPECT_EQ(255, image.rgba[2]);
	GLint bound = 0;
	// Reading back must leave the caller's framebuffer bound.
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
	EXPECT_EQ((GLint)framebuffer, bound);

	// The kept buffer is filled again in place by the next frame.
	const uint8_t* buffer = image.rgba.data();
	PresentClearedTo(0, 1, 0);
	EXPECT_EQ(buffer, layer.GetLastPresentedImage().rgba.data());
	EXPECT_EQ(0, image.rgba[0]);
	EXPECT_EQ(255, image.rgba[1]);

	// Without storage there is nothing to present.
	ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, nullptr));
	EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
	EXPECT_EQ(2, layer.GetPresentCount());
}

TEST_P(EAGLContextTest, ReadsPixelsBackOnlyForTheFramesTheObserverWants)
{
	std::vector<int> seen;
	std::vector<uint8_t> reds;
	CAEAGLLayer::SetPresentObserver([&](const CAPresentedImage& image) {
		seen.push_back(image.number);
		reds.push_back(image.rgba.empty() ? 0 : image.rgba[0]);
	}, 3);
	for (int i = 1; i <= 7; ++i)
	{
		// The red byte comes out as 30 * i, so a pixel tells which present it came from: present 4
		// gives 120.
		PresentClearedTo(i / 255.0f * 30, 0, 0);
		const CAPresentedImage& image = layer.GetLastPresentedImage();
		EXPECT_EQ(i, image.number);
		EXPECT_EQ(32, image.width);
		EXPECT_EQ((i - 1) % 3 == 0, !image.rgba.empty()) << "present " << i;
	}
	EXPECT_EQ(7, layer.GetPresentCount());
	EXPECT_EQ((std::vector<int>{ 1, 4, 7 }), seen);
	EXPECT_EQ((std::vector<uint8_t>{ 30, 120, 210 }), reds);

	// Without an observer, and the layer not keeping them, no pixels are read.
	CAEAGLLayer::SetPresentObserver(nullptr);
	PresentClearedTo(1, 1, 1);
	EXPECT_TRUE(layer.GetLastPresentedImage().rgba.empty());
	// The size is recorded even for a present whose pixels are not read.
	EXPECT_EQ(16, layer.GetLastPresentedImage().height);
}

TEST_P(EAGLContextTest, AnObserverThatTakesThePixelsGetsEveryWantedFrameInABufferOfItsOwn)
{
	std::vector<std::vector<uint8_t>> taken;
	CAEAGLLayer::SetPresentObserver([&](CAPresentedImage& image) { taken.push_back(std::move(image.rgba)); }, 2);
	for (int i = 1; i <= 4; ++i)
	{
		PresentClearedTo(i / 255.0f * 30, 0, 0);
		EXPECT_TRUE(layer.GetLastPresentedImage().rgba.empty()) << "present " << i;
	}
	// The first buffer still holds present 1: present 3 was read into another.
	ASSERT_EQ(2u, taken.size());
	for (size_t k = 0; k < taken.size(); ++k)
	{
		ASSERT_EQ(32u * 16u * 4u, taken[k].size());
		// Presents 1 and 3 are taken, with reds 30 and 90; the last pixel, four bytes from the
		// end, must match the first.
		EXPECT_EQ(30 + 60 * (int)k, taken[k][0]) << "buffer " << k;
		EXPECT_EQ(taken[k][0], taken[k][taken[k].size() - 4]) << "buffer " << k;
	}
}

TEST_P(EAGLContextTest, EveryPresentHandsItsFrameToGLWhetherOrNotItsPixelsAreRead)
{
	// Presents 1 and 3 are read back, which finishes their frames; 2 and 4 must be flushed.
	CAEAGLLayer::SetPresentObserver([](const CAPresentedImage&) {}, 2);
	std::vector<int> flushedUnread;
	for (int i = 1; i <= 4; ++i)
	{
		const int before = gFlushes;
		PresentClearedTo(0, 0, 1);
		// Only presents without pixels are listed, so a flush during a read back does not affect
		// the result.
		if (layer.GetLastPresentedImage().rgba.empty() && gFlushes > before)
			flushedUnread.push_back(i);
	}
	EXPECT_EQ((std::vector<int>{ 2, 4 }), flushedUnread);
}

INSTANTIATE_TEST_SUITE_P(APIs, EAGLContextTest, ::testing::Values(kEAGLRenderingAPIOpenGLES2, kEAGLRenderingAPIOpenGLES1));

TEST(EAGLContextTests, RefusesUnknownAPIs)
{
	EXPECT_EQ(nullptr, EAGLContext::Create((EAGLRenderingAPI)3));
}
}
