#include "Platform/UIKit/UIDevice.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include <cstdlib>

const char* const UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

UIDevice& UIDevice::CurrentDevice()
{
	// Never destroyed: objects torn down at exit still reach it.
	static UIDevice* s_Instance = new UIDevice();
	return *s_Instance;
}

void UIDevice::SetOrientation(int orientation)
{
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

int CompareVersionStrings(const std::string& l, const std::string& r)
{
	const char* a = l.c_str();
	const char* b = r.c_str();
	while (*a || *b)
	{
		char* endA;
		char* endB;
		long va = std::strtol(a, &endA, 10);
		long vb = std::strtol(b, &endB, 10);
		if (va != vb)
			return va < vb ? -1 : 1;
		a = *endA == '.' ? endA + 1 : endA;
		b = *endB == '.' ? endB + 1 : endB;
		if (a == endA && b == endB && !*a && !*b)
			break;
		if (a == endA && *a) a = "";  // stop at non-numeric text
		if (b == endB && *b) b = "";
	}
	return 0;
}
