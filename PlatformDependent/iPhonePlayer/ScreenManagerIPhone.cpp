/*
 * A change of orientation is turned into a change of resolution here: the current size is applied
 * again with its sides ordered for portrait or landscape, and the result goes to the shell engine
 * as window rectangle and preferences. A shell engine must therefore be set before the orientation
 * or resolution changes. The clipboard text is a plain string held in this process.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellEngine.h"
#include "Classes/iPhoneView.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include <algorithm>
#include <cstring>

static std::string s_ClipboardText;

void InitScreenManager()
{
	SetScreenManager(new ScreenManagerIPhone());
}

void CleanupScreenManager()
{
	SetScreenManager(nullptr);
}

ScreenManagerIPhone& GetScreenManagerIPhone()
{
	// The cast is unchecked, so the installed manager must be a ScreenManagerIPhone.
	return static_cast<ScreenManagerIPhone&>(GetScreenManager());
}

bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
	int orientation = GetCurrentOrientation();
	// The orientation decides which side is the width: 1024 by 768 becomes 768 by 1024 in
	// orientation 1 and stays 1024 by 768 in 3. In orientation 0 or 5 the stored size is kept and
	// the requested one ignored.
	if (orientation == 1 || orientation == 2)
	{
		m_Width = std::min(width, height);
		m_Height = std::max(width, height);
	}
	else if (orientation == 3 || orientation == 4)
	{
		m_Width = std::max(width, height);
		m_Height = std::min(width, height);
	}
	ShellEngine& engine = *GetShellEngine();
	ShellRect rect;
	rect.width = (float)GetWidth();
	rect.height = (float)GetHeight();
	engine.SetWindowRect(rect);
	// The preferences get the size after the sides were ordered, which may differ from the one
	// requested.
	engine.SetPlayerPrefsInt("Screenmanager Resolution Width", GetWidth());
	engine.SetPlayerPrefsInt("Screenmanager Resolution Height", GetHeight());
	engine.SetPlayerPrefsInt("Screenmanager Is Fullscreen mode", GetIsFullScreen() ? 1 : 0);
	return true;
}

Resolution ScreenManagerIPhone::GetCurrentResolution()
{
	Resolution r;
	r.width = m_Width;
	r.height = m_Height;
	r.refreshRate = 60;
	return r;
}

int ScreenManagerIPhone::GetScreenTimeout()
{
	// The idle timer is only on or off, so a timeout of 30 set below reads back as 15.
	return UIApplication::SharedApplication().idleTimerDisabled ? -1 : 15;
}

void ScreenManagerIPhone::SetScreenTimeout(int timeout)
{
	UIApplication::SharedApplication().idleTimerDisabled = timeout == -1;
}

float ScreenManagerIPhone::GetDPI() const
{
	// Ten characters at most go into eleven zeroed bytes, so the text stays terminated. With a
	// scale of 2 a model starting with iPad gives 260, others 320.
	char machine[11] = {};
	std::strncpy(machine, GetHostDeviceModel().c_str(), 10);
	float scale = UIScreen::MainScreen().GetScale();
	return (std::strncmp(machine, "iPad", 4) == 0 ? 130.0f : 160.0f) * scale;
}

void ScreenManagerIPhone::SetCurrentOrientation(int orientation)
{
	// The unsigned cast turns a negative value into a huge one, so one comparison rejects values
	// on both sides of 0 to 5.
	if (orientation == m_CurrentOrientation || (unsigned)orientation > 5)
		return;
	// Stored before the resize, which reads it to order the sides: going from 1 to 3 turns 320 by
	// 480 into 480 by 320.
	m_CurrentOrientation = orientation;
	SetResolutionImmediate(GetWidth(), GetHeight(), true, 60);
}

void ScreenManagerIPhone::SetAllowedOrientation(unsigned bit, bool allowed)
{
	RequestOrientationCheck();
	if (allowed)
		m_AllowedOrientations |= bit;
	else
		m_AllowedOrientations &= ~bit;
}

void ScreenManagerIPhone::ToEnginePoint(float x, float y, float& outX, float& outY) const
{
	outX = x;
	// With a height of 480, a y of 100 from the top becomes 380 from the bottom.
	outY = (float)GetHeight() - y;
}

void ScreenManagerIPhone::StopOrientationNotifications()
{
	UIDevice& device = UIDevice::CurrentDevice();
	// Ending only while notifications are on keeps the end calls paired with the begin calls.
	if (device.IsGeneratingDeviceOrientationNotifications())
		device.EndGeneratingDeviceOrientationNotifications();
}

std::string GetClipboardText() { return s_ClipboardText; }
void SetClipboardText(const std::string& text) { s_ClipboardText = text; }
