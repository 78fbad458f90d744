/*
 * Turns the root view controller when the device's orientation changes. Becoming key registers one
 * observer, whose notice leads to a check of the controller's and application's wishes and then to
 * the rotation itself. The application holds a plain pointer to the key window, so the destructor
 * has to clear it.
 */
#include "Platform/UIKit/UIWindow.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"

static const double kRotationDuration = 0.3;

UIWindow::~UIWindow()
{
	// The observer's lambda holds this window's pointer, so it must not outlive the window.
	if (m_Observing)
		NSNotificationCenter::DefaultCenter().RemoveObserver(this);
	UIApplication& app = UIApplication::SharedApplication();
	if (app.keyWindow == this)
		app.keyWindow = nullptr;
}

void UIWindow::MakeKeyAndVisible()
{
	UIApplication::SharedApplication().keyWindow = this;
	if (!m_Observing)
	{
		NSNotificationCenter::DefaultCenter().AddObserver(this, UIDeviceOrientationDidChangeNotification,
			[this](const std::string&, void*) { RotateToDeviceOrientation(); });
		m_Observing = true;
	}
}

bool UIWindow::IsKeyWindow() const
{
	return UIApplication::SharedApplication().keyWindow == this;
}

// Needs a root view controller. Before system 6.0 the controller answers for the one orientation;
// from 6.0 its mask is narrowed by the application delegate's, and bit n stands for orientation n:
// mask 18 (2 | 16) allows 4, as 1 << 4 is 16.
bool UIWindow::ShouldRotateTo(int orientation)
{
	UIApplication& app = UIApplication::SharedApplication();
	if (CompareVersionNumbers(UIDevice::CurrentDevice().systemVersion, "6.0") < 0)
		return rootViewController->ShouldAutorotateToInterfaceOrientation(orientation);
	unsigned mask = rootViewController->SupportedInterfaceOrientations();
	if (app.delegate)
		mask &= app.delegate->SupportedInterfaceOrientationsForWindow(&app, this);
	return rootViewController->ShouldAutorotate() && (mask & (1u << orientation)) != 0;
}

void UIWindow::RotateToDeviceOrientation()
{
	int orientation = UIDevice::CurrentDevice().GetOrientation();
	if (!rootViewController || orientation < 1 || orientation > 4)
		return;
	if (orientation == rootViewController->interfaceOrientation || !ShouldRotateTo(orientation))
		return;

	// Kept before the field is overwritten, as the closing call reports the old orientation.
	int from = rootViewController->interfaceOrientation;
	rootViewController->WillRotateToInterfaceOrientation(orientation, kRotationDuration);
	UIApplication::SharedApplication().statusBarOrientation = orientation;
	rootViewController->interfaceOrientation = orientation;
	if (UIView* view = rootViewController->view)
	{
		CGRect screen = UIScreen::MainScreen().GetBounds();
		bool landscape = orientation == 3 || orientation == 4;
		// Orientations 3 and 4 swap the sides: a 320 by 480 screen gives bounds of 480 by 320,
		// still centred on (160, 240).
		float w = landscape ? screen.size.height : screen.size.width;
		float h = landscape ? screen.size.width : screen.size.height;
		view->transform = CGAffineTransformIdentity;
		view->SetBounds(CGRectMake(0, 0, w, h));
		view->center = CGPointMake(screen.size.width * 0.5f, screen.size.height * 0.5f);
	}
	rootViewController->DidRotateFromInterfaceOrientation(from);
}
