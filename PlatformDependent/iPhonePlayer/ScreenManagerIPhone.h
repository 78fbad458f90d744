#pragma once
#include "Runtime/Graphics/ScreenManager.h"
#include <string>

class ScreenManagerIPhone : public ScreenManager
{
public:
	bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
	Resolution GetCurrentResolution() override;
	int GetScreenTimeout() override;
	void SetScreenTimeout(int timeout) override;
	int GetWidth() const override { return m_Width; }
	int GetHeight() const override { return m_Height; }
	void SetRequestedOrientation(int orientation) override { m_RequestedOrientation = orientation; }
	bool QueryPlatformState() override { return false; }
	float GetDPI() const;
	// The orientation the screen shows now, 1 to 4 (0 and 5 keep the size as it is).
	int GetCurrentOrientation() const { return m_CurrentOrientation; }
	void SetCurrentOrientation(int orientation);

	void SetSurfaceSize(int width, int height) { m_Width = width; m_Height = height; }
	// bit: 1 portrait, 2 upside down, 4 landscape left, 8 landscape right.
	void SetAllowedOrientation(unsigned bit, bool allowed);
	bool IsOrientationEnabled(unsigned bit) const { return (m_AllowedOrientations & bit) != 0; }

	// (x, y) in the view (origin top left) to the engine (origin bottom left).
	void ToEnginePoint(float x, float y, float& outX, float& outY) const;
	static void StopOrientationNotifications();

private:
	int m_CurrentOrientation = 1;
};

ScreenManagerIPhone& GetScreenManagerIPhone();

std::string GetClipboardText();
void SetClipboardText(const std::string& text);
