/*
 * This is the base class through which the engine talks to the display, together with the global
 * access to its one instance. Its virtual methods have neutral defaults, so a platform class
 * overrides what its display supports. Resolution and full-screen requests are kept in protected
 * fields until ApplyPendingResolution passes them to SetResolutionImmediate.
 */
#pragma once
#include <vector>

struct Resolution
{
	int width = 0, height = 0, refreshRate = 0;
};

// The engine's view of the display. This is the least of the base that the
// platform screen manager needs; the graphics side owns the full one.
class ScreenManager
{
public:
	ScreenManager();
	// Virtual, because the global manager is deleted through a pointer to this base.
	virtual ~ScreenManager() {}

	virtual void ApplyPendingResolution();
	// False tells the caller that no change was made.
	virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) { return false; }
	virtual std::vector<Resolution> GetSupportedResolutions() { return std::vector<Resolution>(); }
	virtual Resolution GetCurrentResolution();
	virtual bool IsCursorVisible() const { return true; }
	virtual void SetCursorVisible(bool) {}
	virtual bool IsCursorLocked() const { return false; }
	virtual void SetCursorLocked(bool) {}
	virtual int GetSleepTimeout() { return -1; }
	virtual void SetSleepTimeout(int) {}
	virtual bool IsCursorInsideWindow() const { return m_CursorInWindow; }
	virtual void SetCursorInsideWindow(bool inside);
	// The base answers 0 whatever SetSize stored; a derived class overrides both getters to expose
	// m_Width and m_Height.
	virtual int GetWidth() const { return 0; }
	virtual int GetHeight() const { return 0; }
	virtual float GetDPI() const { return 0; }
	virtual bool IsFullScreen() const { return m_IsFullscreen; }
	virtual int GetCurrentOrientation() const { return m_CurrentOrientation; }
	virtual void SetCurrentOrientation(int) {}
	virtual void SetSize(int width, int height) { m_Width = width; m_Height = height; }

	void SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate);
	void RequestSetFullscreen(bool fullScreen) { m_SwitchResolutionFullScreen = fullScreen ? 1 : 0; }

protected:
	// A width or height of -1 means that no request is waiting; both must be set before one is
	// applied.
	int m_ResolutionRequestWidth = -1;
	int m_ResolutionRequestHeight = -1;
	// Three states: -1 for no request, 0 to leave full screen, 1 to enter it.
	int m_SwitchResolutionFullScreen = -1;
	int m_ResolutionRequestRefreshRate = -1;
	bool m_ResolutionRequestFullScreen = false;
	bool m_CursorInWindow = false;
	bool m_IsFullscreen = false;
	bool m_CursorLockFlag = true;
	int m_Width = 0;
	int m_Height = 0;
	unsigned m_AllowedOrientations = 0;
	int m_CurrentOrientation = 1;
	int m_RequestedOrientation = 0;
};

ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
void InitScreenManager();
void CleanupScreenManager();
