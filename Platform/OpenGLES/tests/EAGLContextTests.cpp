#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include <gtest/gtest.h>
#include <memory>

namespace
{
class EAGLContextTest : public ::testing::TestWithParam<EAGLRenderingAPI> {};

TEST_P(EAGLContextTest, PresentsWhatWasClearedIntoTheDrawable)
{
	std::unique_ptr<EAGLContext> context(EAGLContext::Create(GetParam()));
	ASSERT_TRUE(context);
	ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
	EXPECT_EQ(context.get(), EAGLContext::GetCurrentContext());

	CAEAGLLayer layer;
	layer.bounds = CGRectMake(0, 0, 16, 8);
	layer.contentsScale = 2;
	GLuint renderbuffer, framebuffer;
	gGlesFBO.GenRenderbuffersOES(1, &renderbuffer);
	gGlesFBO.BindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
	ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, &layer));
	gGlesFBO.GenFramebuffersOES(1, &framebuffer);
	gGlesFBO.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
	gGlesFBO.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
	ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_OES, gGlesFBO.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));

	glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
	const CAPresentedImage& image = layer.GetLastPresentedImage();
	ASSERT_EQ(32, image.width);
	ASSERT_EQ(16, image.height);
	EXPECT_EQ(255, image.rgba[0]);
	EXPECT_EQ(0, image.rgba[1]);
	EXPECT_EQ(255, image.rgba[2]);
	GLint bound = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
	EXPECT_EQ((GLint)framebuffer, bound);

	// Without storage there is nothing to present.
	ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, nullptr));
	EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER_OES));
	EXPECT_EQ(1, layer.GetPresentCount());

	gGlesFBO.DeleteFramebuffersOES(1, &framebuffer);
	gGlesFBO.DeleteRenderbuffersOES(1, &renderbuffer);
	context.reset();
	EXPECT_EQ(nullptr, EAGLContext::GetCurrentContext());
}

INSTANTIATE_TEST_SUITE_P(APIs, EAGLContextTest, ::testing::Values(kEAGLRenderingAPIOpenGLES2, kEAGLRenderingAPIOpenGLES1));

TEST(EAGLContextTests, RefusesUnknownAPIs)
{
	EXPECT_EQ(nullptr, EAGLContext::Create((EAGLRenderingAPI)3));
}
}
