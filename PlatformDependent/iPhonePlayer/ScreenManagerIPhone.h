#pragma once
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include <string>

class ScreenManagerIPhone : public ScreenManager
{
public:
	bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
	std::vector<Resolution> GetSupportedResolutions() override { return std::vector<Resolution>(); }
	Resolution GetCurrentResolution() override;
	bool IsCursorVisible() const override { return true; }
	void SetCursorVisible(bool) override {}
	bool IsCursorLocked() const override { return false; }
	void SetCursorLocked(bool) override {}
	int GetSleepTimeout() override;
	void SetSleepTimeout(int timeout) override;
	int GetWidth() const override { return m_Width; }
	int GetHeight() const override { return m_Height; }
	float GetDPI() const override;
	void SetCurrentOrientation(int orientation) override;

	void SetSurfaceSize(int width, int height) { m_Width = width; m_Height = height; }
	// bit: 1 portrait, 2 upside down, 4 landscape left, 8 landscape right.
	void SetAllowedOrientation(unsigned bit, bool allowed);
	bool IsOrientationEnabled(unsigned bit) const { return (m_AllowedOrientations & bit) != 0; }
	unsigned GetAllowedOrientations() const { return m_AllowedOrientations; }
	int GetRequestedOrientation() const { return m_RequestedOrientation; }
	void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }

	// (x, y) in the view (origin top left) to the engine (origin bottom left).
	void ToEnginePoint(float x, float y, float& outX, float& outY) const;
	static void StopOrientationNotifications();
};

ScreenManagerIPhone& GetScreenManagerIPhone();

std::string GetClipboardText();
void SetClipboardText(const std::string& text);
