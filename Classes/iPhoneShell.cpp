/*
 * Joins the view side of the shell to the engine through plain functions. iPhoneStartEngine brings
 * up the scripting runtime, the engine, the orientation settings and the graphics device in that
 * order, and registers iPhoneCreateGfxDevice as the callback that builds the window and surface.
 * iPhoneStartPlayer then loads the first level and marks the player as started. Input updates and
 * loop steps both check the engine's pause state, and the remaining calls largely forward to the
 * settings, the screen manager or the touch and notification queues.
 */
#include "Classes/iPhoneShell.h"
#include "Classes/GlesHelper.h"
#include "Classes/iPhoneView.h"
#include "PlatformDependent/iPhonePlayer/ShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneNotifications.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Platform/UIKit/UIApplication.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

bool EnableMotionSensorsAtStart = false;

namespace
{
float s_ContentScale = 1.0f;
int s_RequestedGLESAPI = 0;
bool s_PlayerStarted = false;
bool s_MotionCreationAttempted = false;
MotionRecord s_Motion = { {}, {}, {}, {}, { 0, 0, 0, 1 } };

void DefaultExit(int status)
{
	std::fflush(stdout);
	// A failed start-up leaves the engine's threads waiting on objects that the static
	// destructors would tear down under them: such an exit skips those destructors.
	if (status != 0)
	{
		// _Exit flushes no stdio buffers, so all open output streams are flushed by hand first.
		std::fflush(nullptr);
		std::_Exit(status);
	}
	std::exit(status);
}
ShellExitFunction s_Exit = DefaultExit;

// Returns bool so that a failing step can log, exit and hand back its result in one statement.
bool FailStartup(const char* line)
{
	PrintToConsole("%s", line);
	s_Exit(1);
	return false;
}

// Goes through the engine on every call and keeps no copy, so the getters built on it need an
// engine to exist.
const ShellPlayerSettings& Settings() { return GetShellEngine()->GetPlayerSettings(); }
}

// Null puts DefaultExit back, so s_Exit can be called without a check.
void SetShellExitFunction(ShellExitFunction exitFunction) { s_Exit = exitFunction ? exitFunction : DefaultExit; }

// The requested GLES API and EnableMotionSensorsAtStart are launch choices and keep their values
// here.
void ResetShellInterface()
{
	s_ContentScale = 1.0f;
	s_PlayerStarted = false;
	s_MotionCreationAttempted = false;
	s_Motion = MotionRecord{ {}, {}, {}, {}, { 0, 0, 0, 1 } };
	s_Exit = DefaultExit;
}

bool iPhoneStartEngine(const char* bundlePath)
{
	ShellEngine& engine = *GetShellEngine();
	std::string dataFolder = AppendPathName(bundlePath, "Data");
	std::string managedFolder = AppendPathName(dataFolder, "Managed");

	// The managed folder serves as the one search path and as the second argument: a bundle at
	// "/App" gives "/App/Data/Managed".
	if (!engine.InitializeMonoRuntime(std::vector<std::string>(1, managedFolder), managedFolder))
		return FailStartup("   mono intialization failed\n");
	if (!engine.PlayerInitEngineNoGraphics(dataFolder, bundlePath))
		return FailStartup("   engine intialization failed\n");

	// The orientation rules are stored before the graphics device starts, because creating the
	// window can trigger a rotation attempt that asks for them.
	const ShellPlayerSettings& settings = Settings();
	ScreenManagerIPhone& screen = GetScreenManagerIPhone();
	// The first argument is the mask bit 1 << (code - 1), as in iPhoneOrientationToMask: the
	// landscape right setting is bit 8, code 4, and landscape left is bit 4, code 3.
	screen.SetAllowedOrientation(1, settings.allowedAutorotateToPortrait);
	screen.SetAllowedOrientation(2, settings.allowedAutorotateToPortraitUpsideDown);
	screen.SetAllowedOrientation(8, settings.allowedAutorotateToLandscapeRight);
	screen.SetAllowedOrientation(4, settings.allowedAutorotateToLandscapeLeft);
	// Maps the setting to a screen orientation code: 2 becomes 4, 3 stays 3, and 4 becomes 5, the
	// value that stands for autorotation. A setting outside 0 to 4 gives 0 and never indexes the
	// table.
	static const int kRequestedFromSetting[] = { 1, 2, 4, 3, 5 };
	int setting = settings.defaultScreenOrientation;
	screen.SetRequestedOrientation(setting >= 0 && setting <= 4 ? kRequestedFromSetting[setting] : 0);

	// The callbacks are registered before InitializeGfxDevice so that they are in place when the
	// device is created.
	SetGfxDevicePlatformFunctions(iPhoneCreateGfxDevice, iPhonePresentFrame);
	GfxDeviceResolveFunctions resolve;
	resolve.needsResolve = [](unsigned framebuffer) { return GlesNeedsResolve(framebuffer); };
	resolve.resolveTarget = [](unsigned framebuffer, unsigned colorTexture, unsigned colorRenderbuffer,
								unsigned depthTexture, unsigned depthRenderbuffer) {
		return GlesResolveTarget(framebuffer, colorTexture, colorRenderbuffer, depthTexture, depthRenderbuffer);
	};
	resolve.screenSize = [](int& width, int& height) {
		width = GetScreenManagerIPhone().GetWidth();
		height = GetScreenManagerIPhone().GetHeight();
	};
	SetGfxDeviceResolveFunctions(resolve);
	SetDisplayLinkFrameRateCallback(SetDisplayLinkFrameRate);
	if (!InitializeGfxDevice())
		return FailStartup("   gfx device intialization failed\n");
	if (!engine.PlayerInitEngineGraphics())
		return FailStartup("   gfx intialization failed\n");

	if (EnableMotionSensorsAtStart)
		StartCoreMotion();
	iPhoneInitTouchInput();
	return true;
}

void iPhoneStartPlayer()
{
	GetShellEngine()->LoadFirstLevel();
	if (GfxDevice* device = GetGfxDevicePtr())
		device->BeginFrameStats();
	// Set after the level has loaded, so anti-aliasing queries made during loading still get the
	// caller's default.
	s_PlayerStarted = true;
}

// Any nonzero pause state skips both calls, so the touch frame is not ended while the player is
// paused.
void iPhoneUpdateInput()
{
	if (GetShellEngine()->GetPlayerPause() != 0)
		return;
	UpdateMotionSensors();
	EndTouchFrame();
}

void iPhonePlayerLoopStep()
{
	ShellEngine& engine = *GetShellEngine();
	if (engine.GetPlayerPause() == 0)
		engine.PlayerLoop();
	// The quit request is checked even while paused; otherwise a paused player could not end.
	InputManager* input = GetInputManagerPtr();
	if (input && input->ShouldQuit())
	{
		// The player shuts down before the process exits. With a replaced exit function, control
		// returns to the caller afterwards.
		iPhonePlayerQuit();
		s_Exit(0);
	}
}

void iPhoneFinishRendering()
{
	if (GfxDevice* device = GetGfxDevicePtr())
		device->FinishRendering();
}

// Pausing stores state 2 and resuming 0. The preferences are synced in both directions, so they
// are also written out when the application goes to the background through a pause.
void iPhonePlayerPause(bool pause)
{
	ShellEngine& engine = *GetShellEngine();
	engine.SetPlayerPause(pause ? 2 : 0);
	engine.SyncPlayerPrefs();
}

void iPhonePlayerQuit()
{
	GetShellEngine()->ShutdownPlayer(true);
}

// Null means that the window, context or surface could not be made, or that the API is neither 1
// nor 2. The surface size reaches the screen manager and the engine before the device object
// exists, so both already agree on it.
GfxDevice* iPhoneCreateGfxDevice()
{
	UIWindow* window = nullptr;
	int width = 0, height = 0, api = 0;
	if (!CreateWindowAndSurface(&window, &width, &height, &api))
		return nullptr;
	GetScreenManagerIPhone().SetSurfaceSize(width, height);
	ShellRect rect;
	rect.width = (float)width;
	rect.height = (float)height;
	GetShellEngine()->SetWindowRect(rect);
	if (api == 1)
		return CreateGfxDeviceGLES();
	if (api == 2)
		return CreateGfxDeviceGLES20();
	return nullptr;
}

void iPhonePresentFrame()
{
	ShellPresentFrame();
}

// Unset or negative rates become 30 and high ones stop at 60: -1 gives 30, 45 stays 45 and 120
// gives 60.
int GetDisplayTargetFrameRate()
{
	int rate = GetShellEngine()->GetTargetFrameRate();
	if (rate <= 0)
		return 30;
	return std::min(rate, 60);
}

// The window is created during engine start, before s_PlayerStarted is set, so that path gets its
// own default of 0. Later the engine's value is held within 0 to 4.
int GetQualityAntiAliasing(int defaultValue)
{
	if (!s_PlayerStarted)
		return defaultValue;
	return std::clamp(GetShellEngine()->GetQualityAntiAliasing(), 0, 4);
}

bool HasGLExtension(const char* name) { return QueryGLExtension(name); }
bool iPhoneScreenshotPending() { return IsScreenshotRequested(); }
void iPhoneCaptureScreenshot() { CaptureScreenshot(); }
void iPhoneSetContentScale(float scale) { s_ContentScale = scale; }
float iPhoneGetContentScale() { return s_ContentScale; }

// Codes other than 2, 3 and 4 count as portrait: 4 gives mask 8, while 7 gives code 1 and mask 1.
// A null outMask is allowed when just the cleaned code is wanted.
int iPhoneOrientationToMask(int code, unsigned* outMask)
{
	if (code != 2 && code != 3 && code != 4)
		code = 1;
	if (outMask)
		*outMask = 1u << (code - 1);
	return code;
}

// With no request, 0, both APIs pass; a request of 1 rules out 2 and the reverse. A request other
// than 0, 1 or 2 would rule out both.
bool iPhoneIsGLESAPISupported(int api)
{
	return (api == 1 || api == 2) && (s_RequestedGLESAPI == 0 || api == s_RequestedGLESAPI);
}
void iPhoneSetRequestedGLESAPI(int api) { s_RequestedGLESAPI = api; }
int iPhoneGetRequestedOrientation() { return GetScreenManagerIPhone().GetRequestedOrientation(); }
void iPhoneSetCurrentOrientation(int code) { GetScreenManagerIPhone().SetCurrentOrientation(code); }
bool iPhoneIsOrientationEnabled(unsigned maskBit) { return GetScreenManagerIPhone().IsOrientationEnabled(maskBit); }

int GetAccelerometerFrequency() { return Settings().accelerometerFrequency; }
int GetActivityIndicatorStyle() { return Settings().iosShowActivityIndicatorOnLoading; }
bool GetUseOSAutorotation() { return Settings().useOSAutorotation; }
bool GetUse32BitDisplayBuffer() { return Settings().use32BitDisplayBuffer; }
int GetTargetResolutionSetting() { return Settings().targetResolution; }

// The four phases share one path and the phase itself is not passed on, so it has to come from the
// touches. The event must not be null, as its full touch set is read here.
void iPhoneTouchesBegan(const UITouchSet& touches, UIEvent* event) { UpdateTouchTableFromEvent(touches, event->allTouches); }
void iPhoneTouchesMoved(const UITouchSet& touches, UIEvent* event) { UpdateTouchTableFromEvent(touches, event->allTouches); }
void iPhoneTouchesEnded(const UITouchSet& touches, UIEvent* event) { UpdateTouchTableFromEvent(touches, event->allTouches); }
void iPhoneTouchesCancelled(const UITouchSet& touches, UIEvent* event) { UpdateTouchTableFromEvent(touches, event->allTouches); }

void iPhoneAccelerometerEvent(float x, float y, float z, double timeStamp)
{
	StoreAccelerationSample(x, y, z, timeStamp);
}

void iPhoneDidReceiveLocalNotification(const UILocalNotification& notification)
{
	QueueLocalNotification(notification);
}

void iPhoneDidReceiveRemoteNotification(const PropertyList& payload)
{
	QueueRemoteNotification(payload);
}

void iPhoneDidRegisterForRemoteNotifications(const std::vector<uint8_t>& token)
{
	StoreDeviceToken(token);
}

void iPhoneDidFailToRegisterForRemoteNotifications(const char* localizedDescription)
{
	StoreRegistrationError(localizedDescription);
}

// The host has no "CMMotionManager": the first attempt is remembered and the
// record stays at rest.
void StartCoreMotion()
{
	s_MotionCreationAttempted = true;
}

void UpdateMotionSensors()
{
	s_Motion = MotionRecord{ {}, {}, {}, {}, { 0, 0, 0, 1 } };
}

// Returned by reference, so a caller that keeps it sees later updates.
const MotionRecord& GetMotionRecord() { return s_Motion; }
