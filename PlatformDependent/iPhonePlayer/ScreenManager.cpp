/*
 * Requests for a size or for full screen are only stored, and they take effect when
 * ApplyPendingResolution runs, so a caller may ask at any point of a frame. The file also holds
 * the one global manager. GetScreenManager dereferences it unchecked and is valid only between
 * init and cleanup, while GetScreenManagerPtr gives null outside that time.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

static ScreenManager* s_ScreenManager = nullptr;

ScreenManager::ScreenManager() {}

void ScreenManager::ApplyPendingResolution()
{
	if (m_ResolutionRequestWidth != -1 && m_ResolutionRequestHeight != -1)
	{
		SetResolutionImmediate(m_ResolutionRequestWidth, m_ResolutionRequestHeight, m_ResolutionRequestFullScreen, m_ResolutionRequestRefreshRate);
		// Back to -1, so a request is applied once; of several made before this call the last
		// wins.
		m_ResolutionRequestWidth = m_ResolutionRequestHeight = -1;
	}
	// The mode switch comes after the size request, so it reads the size that request left behind.
	if (m_SwitchResolutionFullScreen != -1)
	{
		bool wanted = m_SwitchResolutionFullScreen != 0;
		if (wanted != IsFullScreen())
			SetResolutionImmediate(GetWidth(), GetHeight(), wanted, 0);
		m_SwitchResolutionFullScreen = -1;
	}
}

Resolution ScreenManager::GetCurrentResolution()
{
	Resolution r;
	r.width = GetWidth();
	r.height = GetHeight();
	r.refreshRate = 0;
	return r;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
	m_CursorInWindow = inside;
	SetCursorVisible(IsCursorVisible());
}

void ScreenManager::SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate)
{
	m_ResolutionRequestWidth = width;
	m_ResolutionRequestHeight = height;
	m_ResolutionRequestFullScreen = fullScreen;
	m_ResolutionRequestRefreshRate = refreshRate;
}

ScreenManager& GetScreenManager() { return *s_ScreenManager; }
ScreenManager* GetScreenManagerPtr() { return s_ScreenManager; }

void InitScreenManager()
{
	delete s_ScreenManager;
	s_ScreenManager = new ScreenManagerIPhone();
}

void CleanupScreenManager()
{
	delete s_ScreenManager;
	s_ScreenManager = nullptr;
}
