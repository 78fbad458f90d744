#pragma once
#include "Platform/UIKit/UIView.h"

class UIViewController;

// The application's window. Once key and visible it follows the device's
// orientation notices: when the root view controller accepts the device's
// orientation (and the application's mask allows it), the controller is told
// before and after, the status bar turns and the controller's view gets the
// screen's bounds in the new orientation.
class UIWindow : public UIView
{
public:
	explicit UIWindow(const CGRect& frame) : UIView(frame) {}
	~UIWindow() override;

	UIViewController* rootViewController = nullptr;  // not owned

	void MakeKeyAndVisible();
	bool IsKeyWindow() const;
	void RotateToDeviceOrientation();

private:
	bool ShouldRotateTo(int orientation);
	bool m_Observing = false;
};
