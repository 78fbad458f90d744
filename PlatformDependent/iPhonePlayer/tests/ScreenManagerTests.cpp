#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include <gtest/gtest.h>

namespace
{
class ScreenManagerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SetShellEngine(&engine);
		InitScreenManager();
		screen = &GetScreenManagerIPhone();
		screen->SetSurfaceSize(320, 480);
	}
	void TearDown() override
	{
		CleanupScreenManager();
		SetShellEngine(nullptr);
		UIScreen::MainScreen().Configure(320, 480, 2);
	}

	MinimalShellEngine engine;
	ScreenManagerIPhone* screen = nullptr;
};

TEST_F(ScreenManagerTest, SetResolutionFollowsTheOrientation)
{
	struct Case { int orientation; int width, height; };
	const Case cases[] = { { 1, 320, 480 }, { 2, 320, 480 }, { 3, 480, 320 }, { 4, 480, 320 }, { 5, 111, 222 }, { 0, 111, 222 } };
	for (const Case& c : cases)
	{
		screen->SetSurfaceSize(111, 222);
		screen->SetCurrentOrientation(c.orientation);
		screen->SetSurfaceSize(111, 222);
		engine.prefs.clear();
		EXPECT_TRUE(screen->SetResolutionImmediate(480, 320, true, 30));
		EXPECT_EQ(c.width, screen->GetWidth()) << c.orientation;
		EXPECT_EQ(c.height, screen->GetHeight()) << c.orientation;
		EXPECT_FLOAT_EQ((float)c.width, engine.GetWindowRect().width);
		EXPECT_EQ(c.width, engine.prefs["Screenmanager Resolution Width"]);
		EXPECT_EQ(c.height, engine.prefs["Screenmanager Resolution Height"]);
		EXPECT_EQ(0, engine.prefs["Screenmanager Is Fullscreen mode"]);
	}
}

TEST_F(ScreenManagerTest, TurningToLandscapeSwapsTheSizeAndOddValuesAreRefused)
{
	screen->SetCurrentOrientation(3);
	EXPECT_EQ(480, screen->GetWidth());
	EXPECT_EQ(320, screen->GetHeight());
	EXPECT_FLOAT_EQ(320, engine.GetWindowRect().height);
	EXPECT_EQ(480, engine.prefs["Screenmanager Resolution Width"]);

	for (int refused : { 3, 6, -1 })
	{
		engine.prefs.clear();
		screen->SetCurrentOrientation(refused);
		EXPECT_TRUE(engine.prefs.empty()) << refused;
		EXPECT_EQ(3, screen->GetCurrentOrientation());
	}
}

TEST_F(ScreenManagerTest, DeviceQueries)
{
	EXPECT_EQ(60, screen->GetCurrentResolution().refreshRate);
	EXPECT_TRUE(screen->GetResolutions().empty());

	screen->SetScreenTimeout(30);
	EXPECT_EQ(15, screen->GetScreenTimeout());
	screen->SetScreenTimeout(-1);
	EXPECT_EQ(-1, screen->GetScreenTimeout());
	UIApplication::SharedApplication().idleTimerDisabled = false;

	struct Case { const char* model; float scale; float dpi; };
	for (Case c : { Case{ "iPad2,1", 1, 130 }, Case{ "iPhone3,1", 2, 320 }, Case{ "iPod4,1", 1, 160 } })
	{
		SetHostDeviceModel(c.model);
		UIScreen::MainScreen().Configure(320, 480, c.scale);
		EXPECT_FLOAT_EQ(c.dpi, screen->GetDPI()) << c.model;
	}

	SetClipboardText("abc");
	EXPECT_EQ("abc", GetClipboardText());

	float x, y;
	screen->ToEnginePoint(10, 20, x, y);
	EXPECT_FLOAT_EQ(10, x);
	EXPECT_FLOAT_EQ(460, y);
}

TEST_F(ScreenManagerTest, AllowedOrientationBitsAndPendingResolution)
{
	screen->SetAllowedOrientation(1, true);
	screen->SetAllowedOrientation(8, true);
	screen->SetAllowedOrientation(1, false);
	EXPECT_EQ(8u, screen->GetAllowedOrientations());
	EXPECT_TRUE(screen->IsOrientationEnabled(8));
	EXPECT_FALSE(screen->IsOrientationEnabled(1));

	screen->SetRequestedResolution(480, 320, false, 60);
	screen->ApplyPendingResolution();
	EXPECT_EQ(320, screen->GetWidth());
	EXPECT_EQ(480, screen->GetHeight());
	engine.prefs.clear();
	screen->ApplyPendingResolution();
	EXPECT_TRUE(engine.prefs.empty());
}
}
