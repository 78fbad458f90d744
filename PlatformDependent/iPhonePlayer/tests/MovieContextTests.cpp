// Full-screen movies over the shell's real surface: the player's pause, the
// start delay after a previous movie, cancelling by touch, load failures, and
// movies played to their end with their pictures on the GL view's layer.
#include "Classes/tests/ShellFixture.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "tests/fixtures/LogCapture.h"
#include "tests/fixtures/TestMovieWriter.h"

namespace
{
// Runs movies on the fixture's clock and collects the pictures they present. The movie state,
// clock and observer are process-wide, so they are set up for a test and TearDown takes them back
// before the shell itself goes.
class MovieContextTest : public ShellFixture
{
protected:
	struct Shown
	{
		double time;
		CAPresentedImage image;
	};

	void SetUp() override
	{
		ShellFixture::SetUp();
		// One colour for the upper half of each picture: 8 pictures at 0.1 seconds make a movie of
		// 0.8 seconds, the length the tests below rely on.
		movie.upperColours = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 },
			{ 0, 255, 255 }, { 255, 0, 255 }, { 0, 0, 0 }, { 255, 128, 0 } };
		url = (bundle / "Data" / "intro.mp4").string();
		std::string error;
		ASSERT_TRUE(WriteTestMovie(url, movie, error)) << error;
		ResetMovieState();
		SetMovieClock([this] { return clock.Now(); });
	}
	void TearDown() override
	{
		// The observer and the movie clock hold this fixture, so they are removed before it is
		// destroyed.
		CAEAGLLayer::SetPresentObserver(nullptr);
		MPMoviePlayerController::SetScreenLayer(nullptr);
		SetMovieClock(nullptr);
		ResetMovieState();
		ShellFixture::TearDown();
	}

	void StartShell(const char* systemVersion = "6.0")
	{
		// The flags are worked out from the version, so it is set first, and both are done before
		// the engine starts. The observer goes in last, so pictures presented while starting are
		// not counted as the movie's.
		UIDevice::CurrentDevice().systemVersion = systemVersion;
		ComputeOSVersionFlags();
		ASSERT_TRUE(iPhoneStartEngine(bundle.string().c_str()));
		CAEAGLLayer::SetPresentObserver([this](const CAPresentedImage& image) { shown.push_back({ clock.Now(), image }); });
	}

	// Runs the run loop until nothing is left to do.
	void RunToEnd() { NSRunLoop::Current().Run(); }

	static void EndTouchOn(UIView* view)
	{
		UITouch touch;
		touch.phase = UITouchPhaseEnded;
		UIApplication::SharedApplication().SendTouches(UITouchPhaseEnded, UITouchSet{ &touch }, nullptr, view);
	}

	static void ExpectColour(const TestMovie::RGB& expected, const CAPresentedImage& image, int x, int yFromTop, const std::string& what)
	{
		// Rows are stored from the bottom up: in an image 960 high, 100 from the top is row 859.
		// The tolerance of 12 below allows for what video coding does to the colours.
		const uint8_t* p = &image.rgba[((size_t)(image.height - 1 - yFromTop) * image.width + x) * 4];
		for (int c = 0; c < 3; ++c)
			EXPECT_NEAR(expected[c], p[c], 12) << what << " channel " << c;
	}

	ColorRGBAf DarkGreen()
	{
		// The green of 102 out of 255 is 0.4, the value the background view is checked for later.
		ColorRGBAf colour;
		colour.SetFromColor32(ColorRGBA32(0, 102, 0, 255));
		return colour;
	}

	TestMovie movie;
	std::string url;
	std::vector<Shown> shown;
};

TEST_F(MovieContextTest, AMoviePlaysToItsEndOverThePausedPlayerWhichThenResumes)
{
	StartShell();
	const double start = clock.Now();
	MoviePlayerContext context;
	context.InitAndPlay(url, DarkGreen(), MPMovieControlModeHidden, MPMovieScalingModeAspectFit, false);
	EXPECT_TRUE(MoviePlayerContext::IsPlaying());
	EXPECT_EQ(2, engine.GetPlayerPause());
	ASSERT_NE(nullptr, context.GetMoviePlayer()) << "the first movie starts at once";
	EXPECT_EQ(MPMovieControlModeHidden, context.GetMoviePlayer()->movieControlMode);
	RunToEnd();

	ASSERT_EQ(movie.upperColours.size(), shown.size());
	for (size_t i = 0; i < shown.size(); ++i)
	{
		const CAPresentedImage& image = shown[i].image;
		EXPECT_NEAR(start + 0.1 * i, shown[i].time, 1e-6) << i;
		ASSERT_EQ(640, image.width);
		ASSERT_EQ(960, image.height);
		// The 64 by 48 picture fills the width: rows 240 to 719, bars of the background above and below.
		ExpectColour({ 0, 102, 0 }, image, 320, 100, "bar above");
		// The 480 rows of the picture split at row 480 of the screen, so 300 lies in its upper
		// half and 660 in its lower.
		ExpectColour(movie.upperColours[i], image, 320, 300, "upper half of picture " + std::to_string(i));
		ExpectColour(movie.lowerColour, image, 320, 660, "lower half");
		ExpectColour({ 0, 102, 0 }, image, 320, 900, "bar below");
	}
	EXPECT_FALSE(MoviePlayerContext::IsPlaying());
	EXPECT_EQ(0, engine.GetPlayerPause());
	EXPECT_EQ(nullptr, context.GetMoviePlayer());
	EXPECT_NEAR(start + 0.8, GetLastMovieFinishTime(), 1e-3);
	EXPECT_TRUE(UIApplication::SharedApplication().keyWindow->IsKeyWindow());
}

TEST_F(MovieContextTest, AMovieSoonAfterAnotherWaitsUntilTheGapHasPassed)
{
	StartShell();
	struct Case
	{
		double sincePrevious;
		double delay;
	};
	// The gap is 0.85 seconds from the end of the previous movie, so 0.3 leaves 0.55. A short
	// remainder is not waited for: at 0.76 the missing 0.09 is dropped and the movie starts at
	// once.
	const Case cases[] = { { 0.3, 0.55 }, { 0.0, 0.85 }, { 0.7, 0.15 }, { 0.76, 0.0 }, { 5.0, 0.0 } };
	for (const Case& c : cases)
	{
		{
			// The previous context is gone by the time the next one starts, so the finish time
			// must outlive the object.
			MoviePlayerContext previous;
			previous.InitAndPlay(url, ColorRGBAf(0, 0, 0, 1), 0, MPMovieScalingModeFill, false);
			RunToEnd();
		}
		clock.Advance(c.sincePrevious);
		shown.clear();
		const double start = clock.Now();
		MoviePlayerContext context;
		context.InitAndPlay(url, ColorRGBAf(0, 0, 0, 1), 0, MPMovieScalingModeFill, false);
		// The pause begins with the request, even while the movie still waits.
		EXPECT_EQ(2, engine.GetPlayerPause()) << c.sincePrevious;
		EXPECT_EQ(c.delay == 0.0, context.GetMoviePlayer() != nullptr) << c.sincePrevious;
		RunToEnd();
		ASSERT_FALSE(shown.empty()) << c.sincePrevious;
		EXPECT_NEAR(start + c.delay, shown.front().time, 1e-3) << c.sincePrevious;
		EXPECT_EQ(0, engine.GetPlayerPause());
	}
}

TEST_F(MovieContextTest, ATouchCancelsTheMovieOnlyHalfASecondAfterItsViewAppeared)
{
	StartShell();
	struct Case
	{
		double touchAt;
		size_t pictures;
		double finishedAfter;
	};
	// At 0.4 the touch is ignored and all 8 pictures are shown. At 0.6 it cancels: the pictures at
	// 0.0 to 0.5 make 6, and the movie's finish time is that of the touch.
	const Case cases[] = { { 0.4, 8, 0.8 }, { 0.6, 6, 0.6 } };
	for (const Case& c : cases)
	{
		// Longer than the gap between movies, so the start is not delayed and the times count from
		// it.
		clock.Advance(5.0);
		shown.clear();
		const double start = clock.Now();
		MoviePlayerContext context;
		context.InitAndPlay(url, ColorRGBAf(0, 0, 0, 1), 0, MPMovieScalingModeAspectFit, true);
		NSRunLoop::Current().PerformAfterDelay(c.touchAt, [&] {
			CancelMovieView* view = context.GetCancelView();
			ASSERT_NE(nullptr, view);
			EXPECT_EQ(GetGLView(), view->GetSuperview());
			EXPECT_FLOAT_EQ(GetGLView()->GetFrame().size.height, view->GetFrame().size.height);
			EXPECT_FLOAT_EQ(0.0f, view->backgroundColor.alpha);
			EndTouchOn(view);
		});
		RunToEnd();
		EXPECT_EQ(c.pictures, shown.size()) << c.touchAt;
		EXPECT_NEAR(start + c.finishedAfter, GetLastMovieFinishTime(), 1e-3) << c.touchAt;
		EXPECT_EQ(0, engine.GetPlayerPause());
		EXPECT_EQ(nullptr, context.GetCancelView());
		for (UIView* child : GetGLView()->GetSubviews())
			EXPECT_EQ(nullptr, dynamic_cast<CancelMovieView*>(child)) << "the cancel view goes with the movie";
	}
}

TEST_F(MovieContextTest, AMovieThatDoesNotLoadLogsWhyAndResumesWithoutPlaying)
{
	StartShell();
	// Made after the shell has started, so that only messages from the movie count.
	LogCapture log;
	MoviePlayerContext context;
	context.InitAndPlay((bundle / "Data" / "missing.mp4").string(), ColorRGBAf(0, 0, 0, 1), 0, 1, true);
	RunToEnd();
	const std::vector<LogCapture::Entry> entries = log.Entries();
	ASSERT_EQ(1u, entries.size()) << log.All();
	// rfind with position 0 can match at the start only, so this tests the beginning of the
	// message and leaves the rest open.
	EXPECT_EQ(0u, entries[0].message.rfind("The movie could not be opened.", 0)) << entries[0].message;
	EXPECT_EQ("PlatformDependent/iPhonePlayer/iPhoneVideo", entries[0].file);
	EXPECT_EQ(kError, entries[0].mode);
	EXPECT_TRUE(shown.empty());
	EXPECT_EQ(0, engine.GetPlayerPause());
	EXPECT_FALSE(MoviePlayerContext::IsPlaying());
	EXPECT_EQ(nullptr, context.GetCancelView());
}

TEST_F(MovieContextTest, ReleasingAContextThatStillRunsGivesThePlayerBack)
{
	StartShell();
	// Releases once before the run loop has run and once in the middle of the movie, at 0.25
	// seconds.
	for (double releaseAfter : { 0.0, 0.25 })
	{
		clock.Advance(5.0);
		shown.clear();
		{
			MoviePlayerContext first;
			first.InitAndPlay(url, ColorRGBAf(0, 0, 0, 1), 0, 1, false);
			if (releaseAfter > 0.0)
			{
				NSRunLoop::Current().PerformAfterDelay(releaseAfter, [] { NSRunLoop::Current().Stop(); });
				RunToEnd();
				// Stop was asked for at 0.25; the reset lets the later RunToEnd run again.
				NSRunLoop::Current().Reset();
			}
			// The next one waits for the gap; it is released before it starts.
			MoviePlayerContext waiting;
			waiting.InitAndPlay(url, ColorRGBAf(0, 0, 0, 1), 0, 1, false);
		}
		// Both contexts have been destroyed in reverse order, the waiting one first, and neither
		// may leave a pause behind.
		EXPECT_EQ(0, engine.GetPlayerPause()) << releaseAfter;
		EXPECT_FALSE(MoviePlayerContext::IsPlaying());
		const size_t before = shown.size();
		// Gives timers left by the contexts a chance to fire.
		RunToEnd();
		EXPECT_EQ(before, shown.size()) << "nothing plays after the release";
	}
}

TEST_F(MovieContextTest, TheViewControllerVariantPresentsTheMovieAndDismissesItAtTheEnd)
{
	struct Case
	{
		const char* systemVersion;
		bool ios6Controller;
	};
	for (const Case& c : { Case{ "6.0", true }, Case{ "5.1", false } })
	{
		ShutDownShell();
		ResetDevice();
		StartShell(c.systemVersion);
		shown.clear();
		UIViewController* root = GetRootViewController();
		// No gap rule here: a movie right after another starts at once.
		for (int round = 0; round < 2; ++round)
		{
			const double start = clock.Now();
			MoviePlayerContext_OS_3_2 context;
			context.InitAndPlay(url, DarkGreen(), MPMovieControlModeVolumeOnly, MPMovieScalingModeAspectFill, false);
			EXPECT_EQ(2, engine.GetPlayerPause());
			OrvexVideoViewController* controller = context.GetMovieController();
			ASSERT_NE(nullptr, controller);
			EXPECT_EQ(c.ios6Controller, dynamic_cast<OrvexVideoViewController_IOS6*>(controller) != nullptr) << c.systemVersion;
			EXPECT_EQ(!c.ios6Controller, dynamic_cast<OrvexVideoViewController_preIOS6*>(controller) != nullptr);
			EXPECT_EQ(controller, root->presentedViewController);
			MPMoviePlayerController* player = context.GetMoviePlayer();
			EXPECT_EQ(controller->GetMoviePlayer(), player);
			EXPECT_EQ(MPMovieControlModeVolumeOnly, player->controlStyle);
			EXPECT_FLOAT_EQ(0.4f, player->GetBackgroundView().backgroundColor.green);
			// The second round adds to the same list, so its pictures are counted from here.
			size_t before = shown.size();
			RunToEnd();
			ASSERT_EQ(before + movie.upperColours.size(), shown.size());
			EXPECT_NEAR(start, shown[before].time, 1e-6) << "round " << round;
			// Aspect fill: the picture's upper half covers the upper half of the screen.
			ExpectColour(movie.upperColours[0], shown[before].image, 320, 100, "upper half");
			// Scaled by 20 the picture is 1280 by 960, so rows 100 and 900, bars with aspect fit,
			// now lie in the picture; the sides are cut off.
			ExpectColour(movie.lowerColour, shown[before].image, 320, 900, "lower half");
			EXPECT_EQ(nullptr, root->presentedViewController);
			EXPECT_EQ(nullptr, context.GetMovieController());
			EXPECT_EQ(0, engine.GetPlayerPause());
			EXPECT_FALSE(MoviePlayerContext::IsPlaying());
		}
	}
}

// A movie's controller that the platform turns hands its orientation to the shell, which
// takes it after the next frame.
TEST_F(MovieContextTest, TheMovieControllersRotationBecomesTheShellsAfterTheFrame)
{
	StartShell();
	struct Case
	{
		int turnedTo;
		int applied;
	} cases[] = { { 4, 4 }, { 3, 3 }, { 0, 1 }, { 1, 1 } };
	for (const Case& c : cases)
	{
		OrvexVideoViewController_IOS6 controller(url);
		controller.WillRotateToInterfaceOrientation(c.turnedTo, 0.3);
		// Orientation 0 is not taken over but becomes 1; 1, 3 and 4 stand as given.
		EXPECT_EQ(c.applied, controller.targetOrientation) << c.turnedTo;
		const int before = GetShellCurrentOrientation();
		controller.DidRotateFromInterfaceOrientation(before);
		EXPECT_EQ(before, GetShellCurrentOrientation()) << "nothing turns before the frame";
		// The turn is only recorded by the controller; calling this by hand stands for the end of
		// a frame.
		ApplyPendingOrientation();
		EXPECT_EQ(c.applied, GetShellCurrentOrientation()) << c.turnedTo;
	}
}

TEST_F(MovieContextTest, TheViewControllerVariantCancelsByTouchAndByTheDoneButton)
{
	StartShell();
	UIWindow* window = UIApplication::SharedApplication().keyWindow;
	{
		MoviePlayerContext_OS_3_2 context;
		context.InitAndPlay(url, ColorRGBAf(0, 0, 0, 1), 0, 1, true);
		CancelMovieView* view = context.GetAuxView();
		ASSERT_NE(nullptr, view);
		// Here the cancel view lies on the window, where the other context puts it on the GL view.
		EXPECT_EQ(window, view->GetSuperview());
		// The touch at 0.3 comes inside the first half second and does nothing; the one at 0.55
		// cancels, after the pictures at 0.0 to 0.5, which make 6.
		NSRunLoop::Current().PerformAfterDelay(0.3, [&] { EndTouchOn(context.GetAuxView()); });
		NSRunLoop::Current().PerformAfterDelay(0.55, [&] { EndTouchOn(context.GetAuxView()); });
		RunToEnd();
		EXPECT_EQ(6u, shown.size());
		EXPECT_EQ(nullptr, context.GetAuxView());
		EXPECT_EQ(0, engine.GetPlayerPause());
	}
	shown.clear();
	{
		MoviePlayerContext_OS_3_2 context;
		context.InitAndPlay(url, ColorRGBAf(0, 0, 0, 1), 0, 1, false);
		// Leaving full screen at 0.25 ends the movie after the pictures at 0.0, 0.1 and 0.2.
		NSRunLoop::Current().PerformAfterDelay(0.25, [&] { context.GetMoviePlayer()->ExitFullscreen(); });
		RunToEnd();
		EXPECT_EQ(3u, shown.size());
		EXPECT_EQ(nullptr, context.GetMovieController());
		EXPECT_EQ(0, engine.GetPlayerPause());
		EXPECT_FALSE(MoviePlayerContext::IsPlaying());
	}
}
}
