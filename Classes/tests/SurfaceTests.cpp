/*
 * Runs the player shell and checks its main GL surface from creation through presenting, turning
 * and rebuilding to destruction. Each test calls StartShell, which starts the engine and finds the
 * layer, then acts on the global shell, screen manager or surface and reads the outcome back from
 * those and from the layer. PresentColor is the common probe: it draws and presents one plain
 * frame and returns the colour that arrived. A setting that shapes the surface at creation has to
 * be changed before StartShell.
 */
#include "ShellFixture.h"
#include "Platform/QuartzCore/CALayer.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include <regex>

namespace
{
// The layer is null until StartShell has run, so PresentColor must not be called before it.
class SurfaceTest : public ShellFixture
{
protected:
	void StartShell()
	{
		ComputeOSVersionFlags();
		ASSERT_TRUE(iPhoneStartEngine(bundle.string().c_str()));
		layer = GetGLView()->GetEAGLLayer();
		// PresentColor reads presented pixels back, so the layer has to keep them.
		layer->SetKeepsPresentedPixels(true);
	}

	// Clears the surface to a colour and presents it; returns the colour of
	// the presented image's first pixel.
	uint32_t PresentColor(float r, float g, float b)
	{
		const float color[4] = { r, g, b, 1 };
		GetGfxDevice().Clear(kGfxClearAll, color, 1, 0);
		PresentSurface(&GetMainSurface());
		const CAPresentedImage& image = layer->GetLastPresentedImage();
		// A missing image gives 0, the same as black. The tests therefore compare with colours
		// that are not black, so that a lost frame fails.
		if (image.rgba.empty())
			return 0;
		// Packed as 0xRRGGBB; alpha is left out.
		return (image.rgba[0] << 16) | (image.rgba[1] << 8) | image.rgba[2];
	}

	CAEAGLLayer* layer = nullptr;
};

TEST_F(SurfaceTest, IsCreatedAtThePixelSizeOfTheScreenAndPresentsItsFrame)
{
	StartShell();
	const GlesSurface& surface = GetMainSurface();
	// The view is 320 by 480 points, and the content scale of 2 makes that 640 by 960 pixels.
	EXPECT_FLOAT_EQ(640, surface.width);
	EXPECT_FLOAT_EQ(960, surface.height);
	EXPECT_NE(0u, surface.colorRenderbuffer);
	EXPECT_NE(0u, surface.depthRenderbuffer);
	// Without a multisample framebuffer, drawing goes straight to the surface's own framebuffer,
	// which is why that one is the default.
	EXPECT_EQ(0u, surface.msaaFramebuffer);
	EXPECT_EQ((int)surface.framebuffer, DefaultFramebuffer);
	EXPECT_FLOAT_EQ(2.0f, iPhoneGetContentScale());
	EXPECT_EQ(kGfxRendererOpenGLES20, GetGfxDevice().GetRenderer());
	EXPECT_EQ(640, GetScreenManager().GetWidth());
	EXPECT_FLOAT_EQ(960, engine.GetWindowRect().height);
	EXPECT_TRUE(layer->opaque);

	// Half green is 0.5 * 255 = 127.5, which is stored as 128, or 0x80.
	EXPECT_EQ(0xFF8000u, PresentColor(1, 0.5f, 0));
	EXPECT_EQ(640, layer->GetLastPresentedImage().width);
	EXPECT_EQ(960, layer->GetLastPresentedImage().height);
}

TEST_F(SurfaceTest, PresentingDoesNothingWhileRecreatingOrInactive)
{
	StartShell();
	struct Case { bool recreation; bool inactive; int presents; };
	// Either flag alone must stop the present. The last case clears both and shows that presenting
	// resumes, so the zeros before it come from the flags.
	for (Case c : { Case{ true, false, 0 }, Case{ false, true, 0 }, Case{ false, false, 1 } })
	{
		GetShellState().surfaceRecreation = c.recreation;
		GetShellState().applicationInactive = c.inactive;
		int before = layer->GetPresentCount();
		PresentColor(0, 0, 1);
		EXPECT_EQ(c.presents, layer->GetPresentCount() - before);
	}
}

TEST_F(SurfaceTest, TurningBetweenPortraitAndLandscapeRecreatesTheSurface)
{
	StartShell();
	GetShellState().playerStarted = true;
	int presents = layer->GetPresentCount();

	// Portrait to landscape swaps the sides: 480 points wide at scale 2 gives a surface 960 pixels
	// wide.
	ApplyOrientation(4);
	EXPECT_TRUE(CGAffineTransformEqualToTransform(CGAffineTransformMakeRotation(-1.5707964f), GetGLView()->transform));
	EXPECT_FLOAT_EQ(480, GetGLView()->GetBounds().size.width);
	EXPECT_EQ(4, UIApplication::SharedApplication().statusBarOrientation);
	EXPECT_EQ(4, GetScreenManagerIPhone().GetCurrentOrientation());
	EXPECT_FLOAT_EQ(960, GetMainSurface().width);
	EXPECT_FLOAT_EQ(640, GetMainSurface().height);
	// The first image at the new size is on screen at once.
	EXPECT_EQ(presents + 1, layer->GetPresentCount());
	EXPECT_EQ(960, layer->GetLastPresentedImage().width);

	// Landscape to landscape turns the view but keeps the surface.
	ApplyOrientation(3);
	EXPECT_TRUE(CGAffineTransformEqualToTransform(CGAffineTransformMakeRotation(1.5707964f), GetGLView()->transform));
	EXPECT_EQ(presents + 1, layer->GetPresentCount());
	EXPECT_EQ(3, GetShellCurrentOrientation());
	EXPECT_EQ(0x0000FFu, PresentColor(0, 0, 1));
	EXPECT_EQ(960, layer->GetLastPresentedImage().width);
}

TEST_F(SurfaceTest, PendingAndRequestedOrientationsAreAppliedAfterTheFrame)
{
	StartShell();
	GetScreenManagerIPhone().SetRequestedOrientation(3);
	ApplyPendingOrientation();
	EXPECT_EQ(3, GetShellCurrentOrientation());
	// A pending orientation goes before the requested one and is used up when applied, so 1 wins
	// here once and the call after it falls back to 3.
	SetPendingOrientation(1);
	ApplyPendingOrientation();
	EXPECT_EQ(1, GetShellCurrentOrientation());
	ApplyPendingOrientation();   // the requested one again
	EXPECT_EQ(3, GetShellCurrentOrientation());
	GetScreenManagerIPhone().SetRequestedOrientation(5);
	ApplyPendingOrientation();   // auto-rotation leaves it to the controller
	EXPECT_EQ(3, GetShellCurrentOrientation());
}

TEST_F(SurfaceTest, TargetResolutionOneKeepsTheSizeInPoints)
{
	// Set before the start because the surface takes its size when it is created.
	engine.settings.targetResolution = 1;
	StartShell();
	EXPECT_FLOAT_EQ(320, GetMainSurface().width);
	EXPECT_FLOAT_EQ(1.0f, iPhoneGetContentScale());
}

TEST_F(SurfaceTest, A16BitDisplaySettingRebuildsTheDrawableAfterThePresent)
{
	StartShell();
	EXPECT_EQ(CAEAGLLayer::kEAGLColorFormatRGBA8, layer->drawableProperties.colorFormat);
	engine.settings.use32BitDisplayBuffer = false;
	// This present notices the changed setting and rebuilds the drawable, so colour is only
	// checked on the next frame.
	PresentColor(1, 1, 1);
	EXPECT_EQ(CAEAGLLayer::kEAGLColorFormatRGB565, layer->drawableProperties.colorFormat);
	EXPECT_FALSE(GetMainSurface().use32bitColor);
	// Full red is the top value in 5 bits as it is in 8, so the comparison can be exact.
	EXPECT_EQ(0xFF0000u, PresentColor(1, 0, 0));
}

TEST_F(SurfaceTest, DestroyedSurfaceCannotPresentAndGLErrorsArePrinted)
{
	StartShell();
	::testing::internal::CaptureStdout();
	// Output is already being captured here, so the message of the failed present below is caught
	// too.
	DestroySurface(&GetMainSurface());
	EXPECT_EQ(0u, GetMainSurface().colorRenderbuffer);
	EXPECT_EQ(0u, GetMainSurface().framebuffer);
	EXPECT_EQ(0u, GetMainSurface().depthRenderbuffer);
	PresentSurface(&GetMainSurface());
	// 0x1234 is no capability glEnable knows, so GL records GL_INVALID_ENUM, which is 0x0500.
	glEnable(0x1234);
	GLenum error = GlesCheckError("Classes/GlesHelper.cpp", 42);
	std::string out = ::testing::internal::GetCapturedStdout();
	EXPECT_EQ((GLenum)GL_INVALID_ENUM, error);
	EXPECT_NE(std::string::npos, out.find("OpenGLES error 0x0500 in Classes/GlesHelper.cpp:42\n")) << out;
	// The line number in this message belongs to GlesHelper.cpp and may move, so any number
	// matches; the 42 above is passed in by the test.
	EXPECT_TRUE(std::regex_search(out, std::regex("failed to present renderbuffer \\(.*GlesHelper\\.cpp:[0-9]+\\)\n"))) << out;
	// Reading a GL error clears it, so a second check finds none.
	EXPECT_EQ(GL_NO_ERROR, GlesCheckError(__FILE__, __LINE__));

	// The next frame makes it again.
	ASSERT_TRUE(CreateSurface(GetGLView(), &GetMainSurface()));
	EXPECT_EQ(0x00FF00u, PresentColor(0, 1, 0));
}

TEST_F(SurfaceTest, ExtensionsAreProbedOnce)
{
	StartShell();
	EXPECT_FALSE(GlesHasDiscardExtension());
	// Starting the shell does not probe by itself: the discard extension is reported only after
	// this call.
	GlesProbeExtensions();
	EXPECT_TRUE(GlesHasDiscardExtension());
	EXPECT_FALSE(GlesHasMultisampleExtension());
	EXPECT_FALSE(GlesNeedsResolve(12345));
	EXPECT_FALSE(GlesResolveTarget(12345, 0, 0, 0, 0));
	// With discard and no multisampling a present still shows the frame.
	EXPECT_EQ(0xFFFFFFu, PresentColor(1, 1, 1));
}
}
