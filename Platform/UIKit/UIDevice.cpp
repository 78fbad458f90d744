/*
 * Holds the one device object, whose orientation changes are announced through the notification
 * center while at least one Begin call is still without its End.
 */
#include "Platform/UIKit/UIDevice.h"
#include "Platform/Foundation/NSNotificationCenter.h"

const char* const UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

UIDevice& UIDevice::CurrentDevice()
{
	// Never destroyed: objects torn down at exit still reach it.
	static UIDevice* s_Instance = new UIDevice();
	return *s_Instance;
}

void UIDevice::SetOrientation(int orientation)
{
	// Stored before posting, so an observer that asks the device gets the new orientation.
	m_Orientation = orientation;
	if (IsGeneratingDeviceOrientationNotifications())
		NSNotificationCenter::DefaultCenter().PostNotification(UIDeviceOrientationDidChangeNotification, this);
}

void UIDevice::Reset()
{
	m_Orientation = 1;
	m_Generating = 0;
	systemVersion = "6.0";
	model = "iPhone";
	userInterfaceIdiom = UIUserInterfaceIdiomPhone;
}
