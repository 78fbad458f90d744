#pragma once
#include "PlatformDependent/iPhonePlayer/ShellEngine.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Screenshot.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

// The least engine the shell can drive until the player is built: it keeps
// what the shell hands it (settings, pause state, GUI events, the window
// rectangle, preferences), puts an input manager in its slot, and its player
// loop presents the previous frame and clears the next one to a known colour.
class MinimalShellEngine : public ShellEngine, public ScreenshotRenderer
{
public:
	MinimalShellEngine();
	~MinimalShellEngine() override;

	bool InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder) override;
	bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath) override;
	bool PlayerInitEngineGraphics() override;
	void LoadFirstLevel() override;
	void PlayerLoop() override;
	int GetPlayerPause() override { return m_Pause; }
	void SetPlayerPause(int pause) override { m_Pause = pause; }
	bool ShutdownPlayer(bool forceQuit) override;

	const ShellPlayerSettings& GetPlayerSettings() override { return settings; }
	int GetTargetFrameRate() override;
	int GetQualityAntiAliasing() override { return antiAliasing; }

	void SetPlayerPrefsInt(const std::string& key, int value) override { prefs[key] = value; }
	void SyncPlayerPrefs() override { ++prefsSyncCount; }

	void QueueGUIEvent(const ShellInputEvent& event) override { guiEvents.push_back(event); }

	ShellRect GetWindowRect() override { return m_WindowRect; }
	void SetWindowRect(const ShellRect& rect) override { m_WindowRect = rect; }

	void GetWindowRect(float& x, float& y, float& width, float& height) override;
	void BeginSupersampledCapture(int factor) override {}
	void RenderSupersampledPass(int row, int column, int factor) override;
	void EndSupersampledCapture() override {}

	// The input manager in its slot (created with the engine, or by tests).
	InputManager& GetInput();
	void InstallInputManager();
	void RequestQuit() { GetInput().QuitApplication(); }
	int GetPlayerLoopCount() const { return m_LoopCount; }
	bool IsShutDown() const { return m_ShutDown; }

	ShellPlayerSettings settings;
	int antiAliasing = 0;
	float clearColor[4] = { 0.19f, 0.30f, 0.47f, 1.0f };
	std::map<std::string, int> prefs;
	int prefsSyncCount = 0;
	std::vector<ShellInputEvent> guiEvents;
	std::string log;   // the calls the shell made, in order

private:
	void RenderFrame();

	int m_Pause = 0;
	bool m_FrameRendered = false;
	bool m_ShutDown = false;
	int m_LoopCount = 0;
	std::unique_ptr<InputManager> m_Input;
	ShellRect m_WindowRect;
};
