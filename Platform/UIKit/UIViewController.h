#pragma once

class UIView;

// A view controller and the rotation questions the window asks it. Which
// questions are asked depends on the system version: before 6.0
// ShouldAutorotateToInterfaceOrientation, from 6.0 on ShouldAutorotate and
// SupportedInterfaceOrientations (a mask with bit 1 << orientation).
class UIViewController
{
public:
	virtual ~UIViewController() {}

	UIView* view = nullptr;          // not owned
	bool wantsFullScreenLayout = false;
	int interfaceOrientation = 1;

	virtual bool ShouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1; }
	virtual bool ShouldAutorotate() { return true; }
	virtual unsigned SupportedInterfaceOrientations() { return 1u << 1; }
	virtual void WillRotateToInterfaceOrientation(int orientation, double duration) {}
	virtual void DidRotateFromInterfaceOrientation(int fromOrientation) {}
	// A presented controller is told when it is shown and when it goes.
	virtual void ViewDidAppear(bool animated) {}
	virtual void ViewDidDisappear(bool animated) {}

	// A modal view controller shown over this one (not owned); at most one at a time.
	UIViewController* presentedViewController = nullptr;
	UIViewController* presentingViewController = nullptr;
	bool lastPresentationAnimated = false;
	void PresentModalViewController(UIViewController* controller, bool animated)
	{
		presentedViewController = controller;
		lastPresentationAnimated = animated;
		if (controller)
		{
			controller->presentingViewController = this;
			controller->ViewDidAppear(animated);
		}
	}
	void DismissModalViewController(bool animated)
	{
		UIViewController* dismissed = presentedViewController;
		presentedViewController = nullptr;
		lastPresentationAnimated = animated;
		if (dismissed)
		{
			dismissed->presentingViewController = nullptr;
			dismissed->ViewDidDisappear(animated);
		}
	}

	// Asks the key window to check the device's orientation again.
	static void AttemptRotationToDeviceOrientation();
};
