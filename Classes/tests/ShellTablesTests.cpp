/*
 * Checks the shell's mappings row by row: frame rates to display-link intervals, orientation codes
 * to masks and bounds, devices to splash images, and player settings to what the shell makes of
 * them. The functions are called directly, without an application loop. Two tests start the engine
 * first, and the one that does so for each row shuts the shell down in between.
 */
#include "ShellFixture.h"
#include "Runtime/Misc/PlayerLoop.h"
#include <cmath>

namespace
{
typedef ShellFixture ShellTablesTest;

TEST_F(ShellTablesTest, DisplayTargetFrameRateAndFrameIntervals)
{
	struct Case { int target; int display; int linkInterval; };
	// Targets of 0 and below mean the default of 30, and 120 is held at 60. The division is cut to
	// a whole number: 60 / 45 = 1.33 gives interval 1.
	const Case cases[] = { { -1, 30, 2 }, { 0, 30, 2 }, { 30, 30, 2 }, { 45, 45, 1 }, { 60, 60, 1 }, { 120, 60, 1 } };
	for (const Case& c : cases)
	{
		SetTargetFrameRate(c.target);
		EXPECT_EQ(c.display, GetDisplayTargetFrameRate()) << c.target;
		EXPECT_EQ(c.linkInterval, (int)(60.0 / GetDisplayTargetFrameRate())) << c.target;
	}
	struct SetCase { int fps; int interval; };
	// Rates of 0 and below give 1 instead of a division. 60 / 25 = 2.4 is cut to 2, and 60 / 100 =
	// 0.6 would be cut to 0 but is raised to 1.
	for (SetCase c : { SetCase{ 0, 1 }, SetCase{ -5, 1 }, SetCase{ 25, 2 }, SetCase{ 100, 1 }, SetCase{ 20, 3 } })
		EXPECT_EQ(c.interval, DisplayLinkFrameInterval(c.fps)) << c.fps;
}

TEST_F(ShellTablesTest, OrientationCodesMasksTransformsAndBounds)
{
	struct Case { int code; int normalised; unsigned bit; float angle; float width; };
	// Codes outside 1 to 4, such as 0 and 7, count as portrait. The bit is 1 shifted left by the
	// normalised code less one, so code 3 gives 4.
	const Case cases[] = {
		{ 0, 1, 1, 0, 320 }, { 1, 1, 1, 0, 320 }, { 2, 2, 2, 3.1415927f, 320 },
		{ 3, 3, 4, 1.5707964f, 480 }, { 4, 4, 8, -1.5707964f, 480 }, { 7, 1, 1, 0, 320 } };
	for (const Case& c : cases)
	{
		unsigned bit = 0;
		EXPECT_EQ(c.normalised, iPhoneOrientationToMask(c.code, &bit)) << c.code;
		EXPECT_EQ(c.bit, bit) << c.code;
		EXPECT_TRUE(CGAffineTransformEqualToTransform(CGAffineTransformMakeRotation(c.angle), GetOrientationTransform(c.normalised))) << c.code;
		CGRect b = GetOrientationBounds(c.normalised);
		EXPECT_FLOAT_EQ(c.width, b.size.width) << c.code;
		// 320 and 480 add up to 800, so the height follows from the width.
		EXPECT_FLOAT_EQ(800 - c.width, b.size.height) << c.code;
	}
	EXPECT_TRUE(iPhoneIsGLESAPISupported(1));
	EXPECT_TRUE(iPhoneIsGLESAPISupported(2));
	EXPECT_FALSE(iPhoneIsGLESAPISupported(3));
}

TEST_F(ShellTablesTest, RotationAnswersOfBothControllerGenerations)
{
	InitScreenManager();
	ScreenManagerIPhone& screen = GetScreenManagerIPhone();
	// The newer mask is the allowed set shifted left by one: 1 | 4 | 8 = 13 becomes 26 = 2 | 8 |
	// 16. With a fixed request the older answers allow only that orientation, while the mask still
	// shows the whole allowed set and only the rotation answer turns false.
	struct Case { int requested; unsigned allowed; const char* preIOS6; unsigned ios6Mask; bool ios6Rotates; };
	// preIOS6: the answers for proposed orientations 1, 2, 3, 4.
	const Case cases[] = {
		{ 5, 1, "1000", 2, true },
		{ 5, 1 | 4 | 8, "1011", 2 | 8 | 16, true },
		{ 3, 15, "0010", 30, false },
		{ 1, 15, "1000", 30, false } };
	for (const Case& c : cases)
	{
		screen.SetRequestedOrientation(c.requested);
		for (unsigned bit = 1; bit <= 8; bit <<= 1)
			screen.SetAllowedOrientation(bit, (c.allowed & bit) != 0);
		std::string answers;
		for (int o = 1; o <= 4; ++o)
			answers += ShouldAutorotateToOrientationPreIOS6(o) ? "1" : "0";
		EXPECT_EQ(c.preIOS6, answers) << c.requested << "/" << c.allowed;
		EXPECT_EQ(c.ios6Mask, SupportedInterfaceOrientationsIOS6());
		EXPECT_EQ(c.ios6Rotates, ShouldAutorotateIOS6());
	}
	AppController controller;
	EXPECT_EQ(30u, controller.SupportedInterfaceOrientationsForWindow(&UIApplication::SharedApplication(), nullptr));
}

TEST_F(ShellTablesTest, SplashImageNames)
{
	struct Case { UIUserInterfaceIdiom idiom; float height; float scale; const char* supported; int code; const char* name; };
	const char* portraitAndLandscape = "<string>UIInterfaceOrientationPortrait</string><string>UIInterfaceOrientationLandscapeLeft</string>";
	const char* onlyLandscape = "<string>UIInterfaceOrientationLandscapeRight</string>";
	const char* onlyPortrait = "<string>UIInterfaceOrientationPortraitUpsideDown</string>";
	// On the phone the name depends on the screen's height and scale, not on the code. On the pad
	// the code chooses between portrait and landscape, but only among the supported orientations:
	// code 1 with landscape alone still gives the landscape image.
	const Case cases[] = {
		{ UIUserInterfaceIdiomPhone, 480, 1, "", 1, "Default" },
		{ UIUserInterfaceIdiomPhone, 480, 2, "", 3, "Default@2x" },
		{ UIUserInterfaceIdiomPhone, 568, 2, "", 1, "Default-568h@2x" },
		{ UIUserInterfaceIdiomPad, 1024, 1, portraitAndLandscape, 1, "Default-Portrait" },
		{ UIUserInterfaceIdiomPad, 1024, 2, portraitAndLandscape, 4, "Default-Landscape@2x" },
		{ UIUserInterfaceIdiomPad, 1024, 1, onlyLandscape, 1, "Default-Landscape" },
		{ UIUserInterfaceIdiomPad, 1024, 1, onlyPortrait, 3, "Default-Portrait" } };
	for (const Case& c : cases)
	{
		UIDevice::CurrentDevice().userInterfaceIdiom = c.idiom;
		UIScreen::MainScreen().Configure(c.height == 1024 ? 768 : 320, c.height, c.scale);
		WriteInfoPlist(std::string("<key>UISupportedInterfaceOrientations</key><array>") + c.supported + "</array>");
		EXPECT_EQ(c.name, ChooseSplashImage(c.code)) << c.name << " " << c.code;
	}
}

TEST_F(ShellTablesTest, PlayerSettingsReachTheScreenManagerAtStart)
{
	struct Case { int defaultOrientation; int requested; };
	// The settings number the orientations differently from the shell: 2 and 3 become 4 and 3, 4
	// becomes 5 for auto-rotation, and the unknown 9 becomes 0.
	const Case cases[] = { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 3 }, { 4, 5 }, { 9, 0 } };
	for (const Case& c : cases)
	{
		engine.settings.defaultScreenOrientation = c.defaultOrientation;
		engine.settings.allowedAutorotateToPortrait = false;
		engine.settings.allowedAutorotateToLandscapeRight = false;
		ASSERT_TRUE(iPhoneStartEngine(bundle.string().c_str()));
		EXPECT_EQ(c.requested, iPhoneGetRequestedOrientation()) << c.defaultOrientation;
		// Switching off portrait and landscape right removes bits 1 and 8 from the four.
		EXPECT_EQ(2u | 4u, GetScreenManagerIPhone().GetAllowedOrientations());
		ShutDownShell();
		ResetShellState();
		ResetGlesHelper();
	}
}

TEST_F(ShellTablesTest, QualityAntiAliasingIsClampedOnceThePlayerStarted)
{
	struct Case { int samples; int expected; };
	engine.antiAliasing = 8;
	// Before the player has started the argument comes back unchanged, whatever the engine's
	// quality setting says.
	EXPECT_EQ(3, GetQualityAntiAliasing(3));
	ASSERT_TRUE(iPhoneStartEngine(bundle.string().c_str()));
	iPhoneStartPlayer();
	// From now on the engine's setting counts and the argument of 3 does not: 8 is held at 4, -1
	// is raised to 0 and 2 passes through.
	for (Case c : { Case{ 8, 4 }, Case{ -1, 0 }, Case{ 2, 2 } })
	{
		engine.antiAliasing = c.samples;
		EXPECT_EQ(c.expected, GetQualityAntiAliasing(3)) << c.samples;
	}
}
}
