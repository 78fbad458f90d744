/*
 * Passes a controller's request to recheck the orientation to the key window, or does nothing
 * without one.
 */
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"

void UIViewController::AttemptRotationToDeviceOrientation()
{
	if (UIWindow* window = UIApplication::SharedApplication().keyWindow)
		window->RotateToDeviceOrientation();
}
