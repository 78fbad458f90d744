/*
 * Tests the platform-independent ScreenManager through a subclass that logs the platform calls as
 * strings and adopts the requested size and mode. Resolution and full screen requests are held
 * until ApplyPendingResolution, so tests look at the log before and after that call. Other tests
 * cover the full screen veto in gGraphicsCaps, the defaults, the cursor and the global instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
// Records what the base asks of a platform and changes its size and mode as asked.
class RecordingScreen : public ScreenManager
{
public:
	bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
	{
		calls.push_back(std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full " : " window ") +
		                std::to_string(refreshRate));
		// The new size and mode are stored, because the base compares later requests with them, as
		// when a switch to the current mode is ignored.
		SetCurrentSize(width, height);
		m_IsFullScreen = fullScreen;
		return true;
	}
	void SetShowCursor(bool show) override { calls.push_back(show ? "show cursor" : "hide cursor"); }
	void SetLockCursor(bool lock) override { calls.push_back(lock ? "lock cursor" : "unlock cursor"); }

	// Resolution and cursor calls share one list, so their relative order can be checked as well.
	std::vector<std::string> calls;
};

TEST(ScreenManagerBase, RequestsApplyOnceAtTheEndOfTheFrame)
{
	struct Case
	{
		const char* name;
		void (*frame)(RecordingScreen&);
		std::vector<std::string> applied;
	} cases[] = {
		{"one request", [](RecordingScreen& s) { s.SetRequestedResolution(640, 480, false, 30); }, {"640x480 window 30"}},
		{"the later request of a frame wins",
		 [](RecordingScreen& s) {
			 s.SetRequestedResolution(640, 480, false, 30);
			 s.SetRequestedResolution(800, 600, true, 60);
		 },
		 {"800x600 full 60"}},
		{"a width alone is never applied", [](RecordingScreen& s) { s.SetRequestedResolution(640, -1, false, 30); }, {}},
		{"a switch to the current mode does nothing", [](RecordingScreen& s) { s.RequestFullScreenSwitch(false); }, {}},
		{"a switch keeps the size", [](RecordingScreen& s) { s.RequestFullScreenSwitch(true); }, {"320x480 full 0"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		RecordingScreen screen;
		screen.SetCurrentSize(320, 480);
		c.frame(screen);
		// Requesting alone must not reach the platform.
		EXPECT_TRUE(screen.calls.empty());
		screen.ApplyPendingResolution();
		EXPECT_EQ(c.applied, screen.calls);
		screen.calls.clear();
		// A second apply without a new request does nothing, which shows that the first one
		// consumed it.
		screen.ApplyPendingResolution();
		EXPECT_TRUE(screen.calls.empty());
	}
}

TEST(ScreenManagerBase, DevicesThatRefuseFullScreenStayWindowed)
{
	RecordingScreen screen;
	screen.SetCurrentSize(320, 480);
	// The flag is global and no fixture saves it, so it is cleared by hand before the checks.
	gGraphicsCaps.screenManagerFlag = true;
	screen.SetIsFullScreen(true);
	gGraphicsCaps.screenManagerFlag = false;
	EXPECT_TRUE(screen.calls.empty());
	EXPECT_FALSE(screen.GetIsFullScreen());
}

TEST(ScreenManagerBase, DefaultsAndTheCursor)
{
	RecordingScreen screen;
	screen.SetCurrentSize(320, 480);
	const Resolution current = screen.GetCurrentResolution();
	EXPECT_EQ(320, current.width);
	EXPECT_EQ(480, current.height);
	EXPECT_EQ(0, current.refreshRate);
	EXPECT_TRUE(screen.GetResolutions().empty());
	EXPECT_EQ(-1, screen.GetScreenTimeout());
	EXPECT_EQ(1, screen.GetRequestedOrientation());
	EXPECT_EQ(0u, screen.GetAllowedOrientations());
	EXPECT_FALSE(screen.QueryPlatformState());

	screen.SetCursorInsideWindow(true);
	EXPECT_TRUE(screen.GetCursorInsideWindow());
	screen.SetCursorLock(true);
	screen.SetCursorLock(false);
	EXPECT_FALSE(screen.IsCursorLockAllowed());
	// No "lock cursor" appears: locking is not allowed here, so the request never reaches the
	// platform as a lock. Moving the cursor inside the window makes no platform call either.
	EXPECT_EQ((std::vector<std::string>{"show cursor", "unlock cursor"}), screen.calls);
}

TEST(ScreenManagerBase, TheGlobalInstanceIsReplacedAndCleared)
{
	RecordingScreen* first = new RecordingScreen();
	SetScreenManager(first);
	EXPECT_EQ(first, GetScreenManagerPtr());
	SetScreenManager(nullptr);
	// The getter reports null after clearing, so callers must allow for that.
	EXPECT_EQ(nullptr, GetScreenManagerPtr());
}
}
