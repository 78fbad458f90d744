/*
 * Checks that a key window follows the device's orientation under both ways of asking the
 * controller, before system 6.0 and from it. Each case sets up the shared device, application and
 * screen, turns the device once, and compares the controller's recorded calls, the status bar and
 * the view's width.
 */
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
class RecordingController : public UIViewController
{
public:
	// Bit n allows orientation n, so 2 allows only orientation 1.
	unsigned mask = 2;
	bool autorotate = true;
	// Holds the calls in order, so one string comparison checks both their arguments and their
	// sequence.
	std::string trace;

	bool ShouldAutorotateToInterfaceOrientation(int o) override { return (mask & (1u << o)) != 0; }
	bool ShouldAutorotate() override { return autorotate; }
	unsigned SupportedInterfaceOrientations() override { return mask; }
	void WillRotateToInterfaceOrientation(int o, double) override { trace += "will" + std::to_string(o) + " "; }
	void DidRotateFromInterfaceOrientation(int from) override { trace += "did" + std::to_string(from) + " "; }
};

struct RotationCase
{
	const char* systemVersion;
	unsigned mask;
	bool autorotate;
	int deviceOrientation;
	const char* expectedTrace;
};

class UIWindowRotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(UIWindowRotationTest, FollowsTheDeviceWhereTheControllerAllows)
{
	const RotationCase& c = GetParam();
	UIApplication::SharedApplication().Reset();
	UIDevice& device = UIDevice::CurrentDevice();
	device.Reset();
	device.systemVersion = c.systemVersion;
	device.BeginGeneratingDeviceOrientationNotifications();
	UIScreen::MainScreen().Configure(320, 480, 2);

	UIWindow window(UIScreen::MainScreen().GetBounds());
	UIView view(UIScreen::MainScreen().GetBounds());
	RecordingController controller;
	controller.mask = c.mask;
	controller.autorotate = c.autorotate;
	controller.view = &view;
	window.rootViewController = &controller;
	// Must come before the device turns, as this registers the window's observer.
	window.MakeKeyAndVisible();

	device.SetOrientation(c.deviceOrientation);
	EXPECT_EQ(c.expectedTrace, controller.trace);
	// An empty trace means the turn was refused, and then the status bar must still be at 1 and
	// the view 320 wide.
	bool rotated = !controller.trace.empty();
	EXPECT_EQ(rotated ? c.deviceOrientation : 1, UIApplication::SharedApplication().statusBarOrientation);
	bool landscape = rotated && c.deviceOrientation >= 3;
	EXPECT_EQ(landscape ? 480.0f : 320.0f, view.GetBounds().size.width);
	device.Reset();
}

// The cases are an accepted and a masked-out turn on 5.1, then on 6.0 an accepted turn, one
// refused by ShouldAutorotate, and orientation 5, which is outside the 1 to 4 the window handles.
INSTANTIATE_TEST_SUITE_P(Cases, UIWindowRotationTest, ::testing::Values(
	RotationCase{ "5.1", 2 | 8, true, 3, "will3 did1 " },
	RotationCase{ "5.1", 2, true, 3, "" },
	RotationCase{ "6.0", 2 | 16, true, 4, "will4 did1 " },
	RotationCase{ "6.0", 2 | 16, false, 4, "" },
	RotationCase{ "6.0", 2 | 16, true, 5, "" }));
}
