#pragma once
// The engine's one view of the screen: its size, a requested resolution applied at the end of
// the frame, full-screen mode, orientations and the cursor. The platform subclass changes the
// resolution and turns the screen; this base gives the defaults and the global instance.
#include <vector>

struct Resolution
{
	int width = 0, height = 0, refreshRate = 0;
};

class ScreenManager
{
public:
	ScreenManager() = default;
	virtual ~ScreenManager() = default;

	// Applies a pending resolution request, then a pending full-screen switch.
	virtual void ApplyPendingResolution();
	virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) { return false; }
	virtual std::vector<Resolution> GetResolutions() { return std::vector<Resolution>(); }
	virtual Resolution GetCurrentResolution();
	virtual bool GetShowCursor() const { return true; }
	virtual void SetShowCursor(bool) {}
	virtual bool GetLockCursor() const { return false; }
	virtual void SetLockCursor(bool) {}
	virtual bool GetPlatformFlagA() const { return true; }
	virtual void SetPlatformFlagA(bool) {}
	virtual int GetScreenTimeout() { return -1; }
	virtual void SetScreenTimeout(int) {}
	virtual bool GetPlatformFlagB() const { return true; }
	virtual void SetPlatformFlagB(bool) {}
	virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
	virtual void SetCursorInsideWindow(bool inside);
	virtual int GetWidth() const { return m_Width; }
	virtual int GetHeight() const { return m_Height; }
	virtual bool QueryPlatformState() { return false; }
	virtual bool GetIsFullScreen() const { return m_IsFullScreen; }
	virtual int GetRequestedOrientation() const { return m_RequestedOrientation; }
	virtual void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
	virtual void SetCurrentSize(int width, int height)
	{
		m_Width = width;
		m_Height = height;
	}

	// Stored until the end of the frame; a later request in the same frame replaces it.
	void SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate);
	void RequestFullScreenSwitch(bool fullScreen) { m_PendingFullScreenSwitch = fullScreen ? 1 : 0; }
	void SetIsFullScreen(bool fullScreen);
	void SetCursorLock(bool allowed);
	bool IsCursorLockAllowed() const { return m_CursorLockAllowed; }
	unsigned GetAllowedOrientations() const { return m_AllowedOrientations; }

protected:
	int m_RequestedWidth = -1;
	int m_RequestedHeight = -1;
	int m_PendingFullScreenSwitch = -1;
	int m_RequestedRefreshRate = -1;
	bool m_RequestedFullScreen = false;
	bool m_CursorLockAllowed = true;
	bool m_CursorInsideWindow = false;
	bool m_IsFullScreen = false;
	int m_Width = 0;
	int m_Height = 0;
	unsigned m_AllowedOrientations = 0;
	int m_RequestedOrientation = 1;
};

ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
// The platform's InitScreenManager and CleanupScreenManager install and clear the instance.
void SetScreenManager(ScreenManager* manager);
void InitScreenManager();
void CleanupScreenManager();
