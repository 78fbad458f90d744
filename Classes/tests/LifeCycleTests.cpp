/*
 * Launches the shell on a manual clock, plays system events to it and checks the printed
 * life-cycle lines, the player loop counts and the state left at the end. Several tests pass a
 * DrivenAppController to Run: for each display-link frame it queues the events registered for that
 * frame, lets the shell repaint and, after the last frame, terminates the application. Run
 * captures the output, and ShellLines reduces it to the lines that show the order of the life
 * cycle. The shell's state is process-wide, so a test that starts it repeatedly has to shut it
 * down and reset the device in between.
 */
#include "ShellFixture.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneNotifications.h"
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
// Plays the device around the delegate: before display-link frame k the
// events registered for k are queued as run-loop sources; the application
// ends after the last frame.
class DrivenAppController : public AppController
{
public:
	int frames = 0;
	int frameCount = 10;
	// Keys count from 1, the first display-link frame. The functions of one frame are queued in
	// the order they were added.
	std::map<int, std::vector<std::function<void()>>> events;
	std::vector<int> loopCountAtFrame;

	void RepaintDisplayLink() override
	{
		++frames;
		// Queued before the shell's own repaint, the sources take effect in the same frame: a
		// ResignActive registered for frame 3 already keeps frame 3 from running a player loop.
		for (auto& e : events[frames])
			NSRunLoop::Current().SignalSource(e);
		AppController::RepaintDisplayLink();
		// Taken after the repaint, so index k - 1 holds the count at the end of frame k. It is 0
		// when no counter was set.
		loopCountAtFrame.push_back(engineLoops ? engineLoops() : 0);
		if (frames >= frameCount)
			UIApplication::SharedApplication().Terminate();
	}

	std::function<int()> engineLoops;
};

class LifeCycleTest : public ShellFixture
{
protected:
	std::string Run(DrivenAppController& app)
	{
		// The counter reads the fixture's engine. Tests that install an engine of their own
		// therefore call UIApplicationMain themselves.
		app.engineLoops = [this] { return engine.GetPlayerLoopCount(); };
		::testing::internal::CaptureStdout();
		int result = UIApplicationMain(&app);
		std::string out = ::testing::internal::GetCapturedStdout();
		EXPECT_EQ(0, result);
		return out;
	}

	// The arrow is looked for anywhere in the line, because the memory warning puts a word in
	// front of it.
	static std::vector<std::string> ShellLines(const std::string& out)
	{
		std::vector<std::string> lines;
		std::istringstream in(out);
		for (std::string line; std::getline(in, line);)
			if (line.find("->") != std::string::npos || line.find("Initialize engine") == 0)
				lines.push_back(line);
		return lines;
	}
};

TEST_F(LifeCycleTest, LaunchRunsTheFramesAndTerminationCleansUp)
{
	// Frequency 0 keeps the accelerometer unregistered, so no forced registration lines get into
	// the output compared below.
	engine.settings.accelerometerFrequency = 0;
	DrivenAppController app;
	// Five frames of 2/60 second make a sixth of a second. With the wait of 0.1 the clock goes
	// from 1000.0 to about 1000.267.
	app.frameCount = 5;
	std::string out = Run(app);
	std::vector<std::string> expected = {
		"-> applicationDidFinishLaunching()",
		"Initialize engine version: 3.5.6f4",
		"-> applicationDidBecomeActive()",
		"-> applicationWillTerminate()" };
	EXPECT_EQ(expected, ShellLines(out)) << out;
	EXPECT_EQ("mono engine graphics level shutdown(forced) ", engine.log);
	EXPECT_TRUE(engine.IsShutDown());
	// Still the value from SetUp: termination returns through UIApplicationMain and does not call
	// the exit function.
	EXPECT_EQ(-1, s_ExitStatus());
	// The first level waits a tenth of a second; the display link then runs
	// at 30 frames per second (interval 2) by default.
	EXPECT_NEAR(1000.1 + 5 * 2 / 60.0, clock.Now(), 0.01);
	EXPECT_EQ(2, GetShellState().displayLink->GetFrameInterval());
	EXPECT_EQ(nullptr, GetShellState().splashView);
	// prepareRunLoop repaints twice (the surface exists since start-up).
	EXPECT_EQ(2 + 5, engine.GetPlayerLoopCount());
	EXPECT_GT(GetGLView()->GetEAGLLayer()->GetPresentCount(), 4);
}

// The notifications an application was launched for reach the platform layer before the
// engine starts, like those that arrive later.
TEST_F(LifeCycleTest, TheLaunchOptionsNotificationsArePassedOn)
{
	engine.settings.accelerometerFrequency = 0;
	ClearNotificationQueues();
	UILocalNotification local;
	local.alertBody = "launched locally";
	PropertyList remote;
	std::string error;
	ASSERT_TRUE(ParsePropertyListJSON("{\"aps\":{\"alert\":\"launched remotely\",\"badge\":3}}", remote, error)) << error;
	// The launch options hold only addresses, so both notifications have to live until Run
	// returns.
	UIApplication::SharedApplication().launchOptions.localNotification = &local;
	UIApplication::SharedApplication().launchOptions.remoteNotification = &remote;
	DrivenAppController app;
	// One frame is enough, since the notifications are handed on during the launch.
	app.frameCount = 1;
	Run(app);
	ASSERT_EQ(1u, GetLocalNotifications().size());
	EXPECT_EQ("launched locally", GetLocalNotifications()[0]->alertBody);
	ASSERT_EQ(1u, GetRemoteNotifications().size());
	EXPECT_EQ("launched remotely", GetRemoteNotifications()[0]->alertBody);
	EXPECT_EQ(3, GetRemoteNotifications()[0]->badgeNumber);

	// Later ones and the registration's outcome take the same way.
	UIApplication::SharedApplication().ReceiveRemoteNotificationText("{\"aps\":{\"alert\":\"later\"}}");
	EXPECT_EQ(2u, GetRemoteNotifications().size());
	UIApplication::SharedApplication().DeliverRemoteRegistration({ 0x12, 0x34 });
	EXPECT_EQ((std::vector<uint8_t>{ 0x12, 0x34 }), GetDeviceToken());
	ClearNotificationQueues();
}

// Without a display link (systems before 3.1) a timing thread asks the main thread for each
// repaint and waits for it; no engine code runs on the timing thread.
TEST_F(LifeCycleTest, WithoutADisplayLinkATimingThreadHasTheMainThreadRepaint)
{
	engine.settings.accelerometerFrequency = 0;
	// The system version alone decides here which of the two timing mechanisms the shell uses.
	UIDevice::CurrentDevice().systemVersion = "3.0";
	struct TimedAppController : AppController
	{
		// Initialised when the controller is built, so it names the test's thread, the one that
		// then runs UIApplicationMain.
		std::thread::id mainThread = std::this_thread::get_id();
		int repaints = 0;
		bool offMainThread = false;
		void Repaint() override
		{
			// Once set, the flag stays set, so a single repaint on the wrong thread is enough to
			// fail the test.
			offMainThread |= std::this_thread::get_id() != mainThread;
			AppController::Repaint();
			// Tested for equality so that termination is asked for only once.
			if (++repaints == 6)
				UIApplication::SharedApplication().Terminate();
		}
	} app;
	::testing::internal::CaptureStdout();
	EXPECT_EQ(0, UIApplicationMain(&app));
	std::string out = ::testing::internal::GetCapturedStdout();
	EXPECT_EQ(nullptr, GetShellState().displayLink);
	// Two from prepareRunLoop, four asked for by the timing thread.
	EXPECT_EQ(6, app.repaints) << out;
	EXPECT_FALSE(app.offMainThread);
	EXPECT_EQ(6, engine.GetPlayerLoopCount());
}

TEST_F(LifeCycleTest, ANewTargetFrameRateRetimesTheDisplayLink)
{
	engine.settings.accelerometerFrequency = 0;
	DrivenAppController app;
	app.frameCount = 6;
	app.events[2].push_back([] { SetTargetFrameRate(60); });
	app.events[4].push_back([] { SetTargetFrameRate(20); });
	Run(app);
	// The rate set last is 20, and 60 / 20 = 3. The twelve sixtieths below bring the clock to
	// 1000.3; the tolerance of 0.005 is smaller than one sixtieth, so a single interval off by one
	// would show.
	EXPECT_EQ(3, GetShellState().displayLink->GetFrameInterval());
	// A new rate counts from the frame in which it was set: frames 1 and 2 at
	// interval 2, frames 3 and 4 at 1, frames 5 and 6 at 3.
	EXPECT_NEAR(1000.1 + (2 + 2 + 1 + 1 + 3 + 3) / 60.0, clock.Now(), 0.005);
}

TEST_F(LifeCycleTest, ResignActivePausesAndStopsRepaintingBecomeActiveResumes)
{
	engine.settings.accelerometerFrequency = 0;
	DrivenAppController app;
	app.frameCount = 8;
	UIApplication& ui = UIApplication::SharedApplication();
	app.events[3].push_back([&] { ui.ResignActive(); });
	app.events[4].push_back([&] { ui.EnterBackground(); });
	app.events[5].push_back([&] { ui.ReceiveMemoryWarning(); });
	app.events[5].push_back([&] { ui.EnterForeground(); });
	app.events[6].push_back([&] { ui.BecomeActive(); });
	int pausedAtFrame4 = -1, pausedAtFrame7 = -1;
	unsigned inputFrameAt4 = 0, inputFrameAt6 = 0;
	// Added after EnterBackground, so it runs after it in frame 4 and sees the pause that
	// ResignActive brought in frame 3.
	app.events[4].push_back([&] { pausedAtFrame4 = engine.GetPlayerPause(); inputFrameAt4 = GetInputFrame(); });
	app.events[6].push_back([&] { inputFrameAt6 = GetInputFrame(); });
	app.events[7].push_back([&] { pausedAtFrame7 = engine.GetPlayerPause(); });
	std::string out = Run(app);
	std::vector<std::string> expected = {
		"-> applicationDidFinishLaunching()",
		"Initialize engine version: 3.5.6f4",
		"-> applicationDidBecomeActive()",
		"-> applicationWillResignActive()",
		"-> applicationDidEnterBackground()",
		"WARNING -> applicationDidReceiveMemoryWarning()",
		"-> applicationWillEnterForeground()",
		"-> applicationDidBecomeActive()",
		"-> applicationWillTerminate()" };
	EXPECT_EQ(expected, ShellLines(out)) << out;
	// No player loop ran in frames 3 to 5; frame 6 runs again.
	ASSERT_EQ(8u, app.loopCountAtFrame.size());
	// Indices 1, 2, 4 and 5 stand for frames 2, 3, 5 and 6: the count stays as frame 2 left it
	// through frame 5, and frame 6 adds one.
	EXPECT_EQ(app.loopCountAtFrame[1], app.loopCountAtFrame[2]);
	EXPECT_EQ(app.loopCountAtFrame[1], app.loopCountAtFrame[4]);
	EXPECT_EQ(app.loopCountAtFrame[4] + 1, app.loopCountAtFrame[5]);
	EXPECT_EQ(2, pausedAtFrame4);
	EXPECT_EQ(inputFrameAt4, inputFrameAt6);   // the touch frame stands still while paused
	EXPECT_EQ(0, pausedAtFrame7);
	EXPECT_GE(engine.prefsSyncCount, 2);
}

TEST_F(LifeCycleTest, AScriptedQuitEndsWithStatusZeroAfterTheCleanUp)
{
	// The process really ends: run it as a death test in a fresh process.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	class QuittingEngine : public MinimalShellEngine
	{
	public:
		bool ShutdownPlayer(bool forceQuit) override
		{
			// Written to the error stream because that is where a death test looks for its
			// pattern. The line proves that the clean-up ran before the process ended, and with
			// how many loops.
			std::fprintf(stderr, "clean-up forced=%d after %d loops\n", forceQuit ? 1 : 0, GetPlayerLoopCount());
			return MinimalShellEngine::ShutdownPlayer(forceQuit);
		}
	};
	auto run = [this] {
		QuittingEngine quitting;
		quitting.settings.accelerometerFrequency = 0;
		SetShellEngine(&quitting);
		// Takes out the fixture's function, which only records the status, so that the quit really
		// ends the process.
		SetShellExitFunction(nullptr);
		DrivenAppController app;
		// Far beyond frame 4, so the frame limit cannot end the application before the quit does.
		app.frameCount = 100;
		app.events[4].push_back([&] { quitting.RequestQuit(); });
		UIApplicationMain(&app);
		std::exit(3);   // not reached: the quit ends the process first
	};
	// Two loops from prepareRunLoop, three frames, then the frame of the request.
	EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "clean-up forced=1 after 6 loops");
}

TEST_F(LifeCycleTest, AccelerometerIsRegisteredAgainWhileNoSampleArrives)
{
	struct Case { int frequency; bool deliverSample; int forcedRegistrations; };
	// 95 frames at interval 2 cover about 3.2 seconds. In that time registration is forced twice
	// if no sample comes, once if a sample comes in frame 1, and not at all at frequency 0.
	for (Case c : { Case{ 60, false, 2 }, Case{ 60, true, 1 }, Case{ 0, false, 0 } })
	{
		ShutDownShell();
		ResetDevice();
		MinimalShellEngine fresh;
		fresh.settings.accelerometerFrequency = c.frequency;
		SetShellEngine(&fresh);
		DrivenAppController app;
		app.frameCount = 95;
		if (c.deliverSample)
			app.events[1].push_back([] {
				UIAcceleration a;
				a.x = 0.5;
				a.timestamp = 3.0;
				UIAccelerometer::SharedAccelerometer().Deliver(a);
			});
		::testing::internal::CaptureStdout();
		UIApplicationMain(&app);
		std::string out = ::testing::internal::GetCapturedStdout();
		int forced = 0;
		// The search goes on one character past the last hit; from the hit itself it would find
		// the same place for ever.
		for (size_t at = out.find("-> force accelerometer registration"); at != std::string::npos;
			 at = out.find("-> force accelerometer registration", at + 1))
			++forced;
		EXPECT_EQ(c.forcedRegistrations, forced) << c.frequency << " " << c.deliverSample;
		UIAccelerometer& accelerometer = UIAccelerometer::SharedAccelerometer();
		EXPECT_EQ(c.frequency > 0, accelerometer.delegate != nullptr);
		if (c.frequency > 0)
		{
			EXPECT_DOUBLE_EQ(1.0 / c.frequency, accelerometer.updateInterval);
		}
		// The engine of this row is about to be destroyed, so the shell gets the fixture's back
		// before the next shutdown.
		SetShellEngine(&engine);
	}
}

TEST_F(LifeCycleTest, StartUpFailuresPrintTheirLineAndExitWithStatusOne)
{
	class FailingEngine : public MinimalShellEngine
	{
	public:
		int failAt = 0;
		// A failing stage returns false without calling the base, so nothing of that stage has
		// happened. failAt 0 lets all three pass.
		bool InitializeMonoRuntime(const std::vector<std::string>& a, const std::string& c) override { return failAt != 1 && MinimalShellEngine::InitializeMonoRuntime(a, c); }
		bool PlayerInitEngineNoGraphics(const std::string& d, const std::string& b) override { return failAt != 2 && MinimalShellEngine::PlayerInitEngineNoGraphics(d, b); }
		bool PlayerInitEngineGraphics() override { return failAt != 4 && MinimalShellEngine::PlayerInitEngineGraphics(); }
	};
	struct Case { int failAt; const char* line; };
	// The spelling is compared as the shell prints it, so these strings and the shell's must
	// change together.
	const Case cases[] = {
		{ 1, "   mono intialization failed\n" },
		{ 2, "   engine intialization failed\n" },
		{ 4, "   gfx intialization failed\n" } };
	for (const Case& c : cases)
	{
		ShutDownShell();
		ResetDevice();
		SetShellExitFunction([](int status) { s_ExitStatus() = status; NSRunLoop::Current().Stop(); });
		// Cleared in each row, or the 1 of the row before would satisfy the check.
		s_ExitStatus() = -1;
		FailingEngine failing;
		failing.failAt = c.failAt;
		SetShellEngine(&failing);
		::testing::internal::CaptureStdout();
		EXPECT_FALSE(iPhoneStartEngine(bundle.string().c_str()));
		std::string out = ::testing::internal::GetCapturedStdout();
		EXPECT_NE(std::string::npos, out.find(c.line)) << out;
		EXPECT_EQ(1, s_ExitStatus());
		SetShellEngine(&engine);
	}

	// Without a main data file the engine refuses to start.
	ShutDownShell();
	ResetDevice();
	SetShellExitFunction([](int status) { s_ExitStatus() = status; });
	// The missing file is reported first and then as a failure of the engine stage. The check
	// joins both lines into one string, so nothing may be printed between them.
	std::filesystem::remove(bundle / "Data" / "mainData");
	::testing::internal::CaptureStdout();
	EXPECT_FALSE(iPhoneStartEngine(bundle.string().c_str()));
	std::string out = ::testing::internal::GetCapturedStdout();
	EXPECT_NE(std::string::npos, out.find("No mainData file was found, quitting player!\n   engine intialization failed\n")) << out;
}

TEST_F(LifeCycleTest, OrientationChangesUnderAutoRotationReachTheSurface)
{
	engine.settings.accelerometerFrequency = 0;
	engine.settings.defaultScreenOrientation = 4;   // auto-rotation
	engine.settings.allowedAutorotateToPortraitUpsideDown = false;
	DrivenAppController app;
	app.frameCount = 6;
	UIDevice& device = UIDevice::CurrentDevice();
	app.events[2].push_back([&] { device.SetOrientation(3); });
	// Upside down is switched off above, so this turn must leave everything at orientation 3,
	// which the checks after the run confirm.
	app.events[4].push_back([&] { device.SetOrientation(2); });   // not allowed
	int screenOrientation = 0, screenWidth = 0;
	app.events[6].push_back([&] {
		screenOrientation = GetScreenManagerIPhone().GetCurrentOrientation();
		screenWidth = GetScreenManager().GetWidth();
	});
	std::string out = Run(app);
	EXPECT_EQ(3, GetShellCurrentOrientation());
	EXPECT_EQ(3, screenOrientation);
	// The landscape interface is 480 points wide, and at scale 2 that makes 960 pixels.
	EXPECT_EQ(960, screenWidth);
	EXPECT_FLOAT_EQ(960, GetMainSurface().width);
	EXPECT_EQ(960, GetGLView()->GetEAGLLayer()->GetLastPresentedImage().width);
	EXPECT_TRUE(UIView::AreAnimationsEnabled());
}
}
