/*
 * Holds the screen state that subclasses build on and defers resolution changes. Requests wait in
 * members, with -1 meaning none, until ApplyPendingResolution hands them to the virtual
 * SetResolutionImmediate. A global pointer keeps the one installed manager.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}

void ScreenManager::ApplyPendingResolution()
{
	if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
	{
		SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen, m_RequestedRefreshRate);
		m_RequestedWidth = m_RequestedHeight = -1;
	}
	// Comes after the size request because SetIsFullScreen reuses GetWidth and GetHeight, which
	// that request may have changed.
	if (m_PendingFullScreenSwitch != -1)
	{
		SetIsFullScreen(m_PendingFullScreenSwitch != 0);
		m_PendingFullScreenSwitch = -1;
	}
}

Resolution ScreenManager::GetCurrentResolution()
{
	Resolution current;
	current.width = GetWidth();
	current.height = GetHeight();
	current.refreshRate = 0;
	return current;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
	m_CursorInsideWindow = inside;
	SetShowCursor(GetShowCursor());
}

void ScreenManager::SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate)
{
	m_RequestedWidth = width;
	m_RequestedHeight = height;
	m_RequestedFullScreen = fullScreen;
	m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::SetIsFullScreen(bool fullScreen)
{
	// The flag forces windowed mode, so even a full-screen request can end full screen.
	if (gGraphicsCaps.screenManagerFlag)
		fullScreen = false;
	if (fullScreen == GetIsFullScreen())
		return;
	SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetCursorLock(bool allowed)
{
	m_CursorLockAllowed = allowed;
	if (!allowed)
		SetLockCursor(false);
}

ScreenManager& GetScreenManager() { return *s_ScreenManager; }
ScreenManager* GetScreenManagerPtr() { return s_ScreenManager; }

void SetScreenManager(ScreenManager* manager)
{
	// Takes ownership: the old manager is deleted, and null just clears the instance.
	delete s_ScreenManager;
	s_ScreenManager = manager;
}
