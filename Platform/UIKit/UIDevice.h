#pragma once
#include <string>

// Orientation values of the device and its interface (1 portrait, 2 upside
// down, 3 landscape right, 4 landscape left; the device adds 5 face up and 6
// face down). Interface-orientation masks give orientation o the bit 1 << o.
enum
{
	UIInterfaceOrientationPortrait = 1,
	UIInterfaceOrientationPortraitUpsideDown = 2,
	UIInterfaceOrientationLandscapeRight = 3,
	UIInterfaceOrientationLandscapeLeft = 4
};

enum UIUserInterfaceIdiom { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

extern const char* const UIDeviceOrientationDidChangeNotification;

class UIDevice
{
public:
	static UIDevice& CurrentDevice();

	std::string systemVersion = "6.0";
	std::string model = "iPhone";
	UIUserInterfaceIdiom userInterfaceIdiom = UIUserInterfaceIdiomPhone;

	int GetOrientation() const { return m_Orientation; }
	// The host's way of turning the device: posts the orientation notice while
	// notices are generated.
	void SetOrientation(int orientation);

	bool IsGeneratingDeviceOrientationNotifications() const { return m_Generating > 0; }
	void BeginGeneratingDeviceOrientationNotifications() { ++m_Generating; }
	void EndGeneratingDeviceOrientationNotifications() { if (m_Generating > 0) --m_Generating; }

	// Test support: back to a device held in portrait that posts nothing.
	void Reset();

private:
	int m_Orientation = 1;
	int m_Generating = 0;
};
