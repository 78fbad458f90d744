#pragma once
#include "PlatformDependent/iPhonePlayer/ShellEngine.h"
#include "Runtime/Misc/Screenshot.h"
#include <map>
#include <set>
#include <string>
#include <vector>

// The least engine the shell can drive until the player is built: it keeps
// what the shell hands it (settings, pause state, key and mouse state, GUI
// events, the window rectangle, preferences) and its player loop presents the
// previous frame and clears the next one to a known colour.
class MinimalShellEngine : public ShellEngine, public ScreenshotRenderer
{
public:
	MinimalShellEngine();

	bool InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder) override;
	bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath) override;
	bool PlayerInitEngineGraphics() override;
	void LoadFirstLevel() override;
	void PlayerLoop() override;
	int GetPlayerPause() override { return m_Pause; }
	void SetPlayerPause(int pause) override { m_Pause = pause; }
	bool ShutdownPlayer(bool forceQuit) override;
	bool IsQuitRequested() override { return m_QuitRequested; }

	const ShellPlayerSettings& GetPlayerSettings() override { return settings; }
	int GetTargetFrameRate() override { return targetFrameRate; }
	int GetQualityAntiAliasing() override { return antiAliasing; }

	void SetPlayerPrefsInt(const std::string& key, int value) override { prefs[key] = value; }
	void SyncPlayerPrefs() override { ++prefsSyncCount; }

	void SetKeyState(int key, bool down) override;
	bool GetKey(int key) override { return m_Keys.count(key) != 0; }
	void GetMousePosition(float& x, float& y) override { x = m_MouseX; y = m_MouseY; }
	void SetMousePosition(float x, float y) override { m_MouseX = x; m_MouseY = y; }
	void GetMouseDelta(float& x, float& y, float& scroll) override { x = m_Delta[0]; y = m_Delta[1]; scroll = m_Delta[2]; }
	void SetMouseDelta(float x, float y, float scroll) override { m_Delta[0] = x; m_Delta[1] = y; m_Delta[2] = scroll; }

	void QueueGUIEvent(const ShellInputEvent& event) override { guiEvents.push_back(event); }

	ShellRect GetWindowRect() override { return m_WindowRect; }
	void SetWindowRect(const ShellRect& rect) override { m_WindowRect = rect; }

	void GetWindowRect(float& x, float& y, float& width, float& height) override;
	void BeginSupersampledCapture(int factor) override {}
	void RenderSupersampledPass(int row, int column, int factor) override;
	void EndSupersampledCapture() override {}

	void RequestQuit() { m_QuitRequested = true; }
	int GetPlayerLoopCount() const { return m_LoopCount; }
	bool IsShutDown() const { return m_ShutDown; }

	ShellPlayerSettings settings;
	int targetFrameRate = -1;
	int antiAliasing = 0;
	float clearColor[4] = { 0.19f, 0.30f, 0.47f, 1.0f };
	std::map<std::string, int> prefs;
	int prefsSyncCount = 0;
	std::vector<ShellInputEvent> guiEvents;
	std::string log;   // the calls the shell made, in order

private:
	void RenderFrame();

	int m_Pause = 0;
	bool m_QuitRequested = false;
	bool m_FrameRendered = false;
	bool m_ShutDown = false;
	int m_LoopCount = 0;
	std::set<int> m_Keys;
	float m_MouseX = 0, m_MouseY = 0;
	float m_Delta[3] = { 0, 0, 0 };
	ShellRect m_WindowRect;
};
