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

	// A modal view controller shown over this one (not owned); at most one at a time.
	UIViewController* presentedViewController = nullptr;
	bool lastPresentationAnimated = false;
	void PresentModalViewController(UIViewController* controller, bool animated)
	{
		presentedViewController = controller;
		lastPresentationAnimated = animated;
	}
	void DismissModalViewController(bool animated)
	{
		presentedViewController = nullptr;
		lastPresentationAnimated = animated;
	}

	// Asks the key window to check the device's orientation again.
	static void AttemptRotationToDeviceOrientation();
};
