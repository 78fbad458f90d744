/*
 * Turns application callbacks into engine start-up, frames and pauses. Launching leads through
 * StartOrvex to PrepareRunLoop, which starts the player and picks a frame source: a display link,
 * or a timing thread on systems below 3.1. Both end in Repaint on the main thread, which rebuilds
 * a missing surface, steps the engine and watches over the accelerometer registration. The state
 * they share sits in ShellState, where the inactive flag set on resigning stops frames until the
 * application becomes active again.
 */
#include "Classes/AppController.h"
#include "Classes/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/GameCenterResults.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "Classes/GlesHelper.h"
#include "Classes/ShellState.h"
#include "Classes/iPhoneShell.h"
#include "Classes/iPhoneView.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CADisplayLink.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include <chrono>
#include <cstdio>
#include <future>

static void PrintLine(const char* line)
{
	std::printf("%s\n", line);
	std::fflush(stdout);
}

void ComputeOSVersionFlags()
{
	ShellState& shell = GetShellState();
	const std::string& version = UIDevice::CurrentDevice().systemVersion;
	// The flags are cumulative: 5.1 sets the first three and leaves osAtLeast60 false.
	// PrepareRunLoop reads osAtLeast31, so this has to run before it.
	shell.osAtLeast30 = CompareVersionNumbers(version, "3.0") >= 0;
	shell.osAtLeast31 = CompareVersionNumbers(version, "3.1") >= 0;
	shell.osAtLeast50 = CompareVersionNumbers(version, "5.0") >= 0;
	shell.osAtLeast60 = CompareVersionNumbers(version, "6.0") >= 0;
}

AppController::AppController() {}

AppController::~AppController()
{
	// The thread is stopped first. Its wait polls the flag every 10 ms, so the join ends even
	// though the main thread, busy here, cannot run the posted repaint.
	if (m_TimingThread.joinable())
	{
		m_Timing->running = false;
		m_TimingThread.join();
	}
	ShellState& shell = GetShellState();
	if (UIAccelerometer::SharedAccelerometer().delegate == this)
		UIAccelerometer::SharedAccelerometer().delegate = nullptr;
	delete shell.displayLink;
	shell.displayLink = nullptr;
	if (shell.context)
	{
		// The surface goes before its context, because deleting GL names needs that context to be
		// current.
		DestroySurface(&GetMainSurface());
		if (EAGLContext::GetCurrentContext() == shell.context)
			EAGLContext::SetCurrentContext(nullptr);
		delete shell.context;
		shell.context = nullptr;
	}
	DestroyWindowAndViews();
}

bool AppController::DidFinishLaunchingWithOptions(UIApplication* application, const UIApplicationLaunchOptions& options)
{
	PrintLine("-> applicationDidFinishLaunching()");
	if (options.localNotification)
		iPhoneDidReceiveLocalNotification(*options.localNotification);
	if (options.remoteNotification)
		iPhoneDidReceiveRemoteNotification(*options.remoteNotification);
	UIDevice& device = UIDevice::CurrentDevice();
	if (!device.IsGeneratingDeviceOrientationNotifications())
		device.BeginGeneratingDeviceOrientationNotifications();
	StartOrvex(application);
	return false;
}

void AppController::StartOrvex(UIApplication* application)
{
	ComputeOSVersionFlags();
	// A failed start schedules nothing, so no player, frame source or repaint follows.
	if (!iPhoneStartEngine(NSBundle::MainBundle().GetBundlePath().c_str()))
		return;
	ShellState& shell = GetShellState();
	if (shell.activityIndicator)
		shell.activityIndicator->StartAnimating();
	NSRunLoop::Current().PerformAfterDelay(0.1, [this] { PrepareRunLoop(); });
}

void AppController::PrepareRunLoop()
{
	ShellState& shell = GetShellState();
	iPhoneStartPlayer();
	GlesProbeExtensions();
	StartLocationService();
	InstallGameCenterDelivery();
	shell.playerStarted = true;

	if (shell.activityIndicator)
	{
		shell.activityIndicator->StopAnimating();
		shell.activityIndicator->RemoveFromSuperview();
		delete shell.activityIndicator;
		shell.activityIndicator = nullptr;
	}
	if (shell.splashView)
	{
		shell.splashView->RemoveFromSuperview();
		delete shell.splashView;
		shell.splashView = nullptr;
	}
	UIDevice& device = UIDevice::CurrentDevice();
	NSNotificationCenter::DefaultCenter().PostNotification(UIDeviceOrientationDidChangeNotification, &device);

	if (shell.osAtLeast31)
	{
		// Counts refreshes per frame and truncates: a target of 30 gives 2, 60 gives 1, and 25
		// gives 2 (from 2.4), which is 30 frames a second. A target above 60 gives 0, which the
		// assertion rejects.
		int interval = (int)(60.0 / GetDisplayTargetFrameRate());
		AssertMsg(interval >= 1, "animationFrameInterval >= 1");
		shell.displayLink = new CADisplayLink([this] { RepaintDisplayLink(); });
		shell.displayLink->SetFrameInterval(interval);
		shell.displayLink->AddToRunLoop(NSRunLoop::Current());
	}
	RegisterAccelerometer();
	CreateKeyboardDelegate();
	if (!shell.displayLink)
		StartRenderingThread();
	Repaint();
	Repaint();
}

// The thread and each posted callback hold their own reference to the timing state, so a callback
// that runs late can still read the running flag.
void AppController::StartRenderingThread()
{
	m_Timing = std::make_shared<TimingState>();
	m_Timing->framesPerSecond = GetDisplayTargetFrameRate();
	NSRunLoop::Current().AddPostingThread();
	m_TimingThread = std::thread(&AppController::RunTimingThread, this, m_Timing);
}

void AppController::RunTimingThread(AppController* controller, std::shared_ptr<TimingState> state)
{
	using namespace std::chrono;
	while (state->running)
	{
		const double framesPerSecond = state->framesPerSecond;
		const steady_clock::time_point start = steady_clock::now();
		// The repaint and the next rate are the main thread's; a callback dropped unrun
		// (the loop reset) breaks the promise, which ends the wait too.
		auto repainted = std::make_shared<std::promise<void>>();
		std::future<void> done = repainted->get_future();
		NSRunLoop::Current().PerformOnMainThread([controller, state, repainted] {
			// Checked again on the main thread, because the controller may be gone by the time a
			// queued callback runs.
			if (state->running)
			{
				controller->Repaint();
				state->framesPerSecond = GetDisplayTargetFrameRate();
			}
			repainted->set_value();
		});
		while (state->running && done.wait_for(milliseconds(10)) == std::future_status::timeout)
		{
		}
		// At 30 frames a second a repaint of 20 ms leaves about 13 ms to sleep. One late by more
		// than 1 ms still sleeps 1 ms, while a smaller delay starts the next pass at once.
		double remaining = 1.0 / framesPerSecond - duration<double>(steady_clock::now() - start).count();
		if (remaining < -0.001)
			remaining = 0.001;
		if (remaining > 0 && state->running)
			std::this_thread::sleep_for(duration<double>(remaining));
	}
}

void AppController::RepaintDisplayLink()
{
	CADisplayLink* link = GetShellState().displayLink;
	// Pausing keeps the link from firing again inside the nested run loop. That loop handles
	// waiting sources one at a time until a run handles none, so pending events are dealt with
	// before the frame.
	link->SetPaused(true);
	while (NSRunLoop::Current().RunInMode(0.001, true) == NSRunLoop::kRunHandledSource)
	{
	}
	link->SetPaused(false);
	Repaint();
}

void AppController::Repaint()
{
	ShellState& shell = GetShellState();
	if (shell.applicationInactive)
		return;
	if (GetMainSurface().colorRenderbuffer == 0)
	{
		CreateSurface(GetGLView(), &GetMainSurface());
		// The flag makes PresentSurface return early, so this extra step draws without being
		// shown. The normal step below then follows in the same call.
		shell.surfaceRecreation = true;
		iPhonePlayerLoopStep();
		iPhoneFinishRendering();
		shell.surfaceRecreation = false;
	}
	iPhoneUpdateInput();
	iPhonePlayerLoopStep();
	ApplyPendingOrientation();

	if (GetAccelerometerFrequency() < 1)
		return;
	if (shell.accelerometerSample && UIAccelerometer::SharedAccelerometer().delegate)
		return;
	// Without a sample or a delegate, registration is repeated every 90 repaints, about 3 seconds
	// at 30 frames a second: the counter is set to 90 and drops by one per call.
	if (shell.accelerometerCounter <= 0)
	{
		PrintLine("-> force accelerometer registration");
		RegisterAccelerometer();
		shell.accelerometerCounter = 90;
	}
	--shell.accelerometerCounter;
}

void AppController::RegisterAccelerometer()
{
	UIAccelerometer& accelerometer = UIAccelerometer::SharedAccelerometer();
	// Cleared first, so a frequency of zero or less leaves the accelerometer unregistered.
	accelerometer.delegate = nullptr;
	int frequency = GetAccelerometerFrequency();
	if (frequency <= 0)
		return;
	accelerometer.updateInterval = 1.0 / frequency;
	accelerometer.delegate = this;
}

void AppController::DidAccelerate(UIAccelerometer*, const UIAcceleration& a)
{
	iPhoneAccelerometerEvent((float)a.x, (float)a.y, (float)a.z, a.timestamp);
	GetShellState().accelerometerSample = true;
}

void AppController::DidBecomeActive(UIApplication*)
{
	PrintLine("-> applicationDidBecomeActive()");
	ShellState& shell = GetShellState();
	// Unpausing depends on the flag, so an activation that follows no resignation sends no
	// unpause.
	if (shell.applicationInactive)
		iPhonePlayerPause(false);
	shell.applicationInactive = false;
}

void AppController::WillResignActive(UIApplication*)
{
	PrintLine("-> applicationWillResignActive()");
	iPhonePlayerPause(true);
	GetShellState().applicationInactive = true;
}

// Pausing is left to WillResignActive, so these callbacks only log.
void AppController::DidEnterBackground(UIApplication*) { PrintLine("-> applicationDidEnterBackground()"); }
void AppController::WillEnterForeground(UIApplication*) { PrintLine("-> applicationWillEnterForeground()"); }
void AppController::DidReceiveMemoryWarning(UIApplication*) { PrintLine("WARNING -> applicationDidReceiveMemoryWarning()"); }

void AppController::WillTerminate(UIApplication*)
{
	PrintLine("-> applicationWillTerminate()");
	iPhonePlayerQuit();
}

void AppController::DidReceiveLocalNotification(UIApplication*, const UILocalNotification& notification)
{
	iPhoneDidReceiveLocalNotification(notification);
}

void AppController::DidReceiveRemoteNotification(UIApplication*, const PropertyList& payload)
{
	iPhoneDidReceiveRemoteNotification(payload);
}

void AppController::DidRegisterForRemoteNotificationsWithDeviceToken(UIApplication*, const std::vector<uint8_t>& token)
{
	iPhoneDidRegisterForRemoteNotifications(token);
}

void AppController::DidFailToRegisterForRemoteNotificationsWithError(UIApplication*, const char* localizedDescription)
{
	iPhoneDidFailToRegisterForRemoteNotifications(localizedDescription);
}
