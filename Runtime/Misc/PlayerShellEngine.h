#pragma once
// The engine behind the platform shell: the player's start-up, loop, pause and
// quit, with the settings and services the shell reads.

#include <vector>

#include "PlatformDependent/iPhonePlayer/ShellEngine.h"
#include "Runtime/Misc/Screenshot.h"

// It is also the screenshot renderer while it exists: a plain capture reads the
// frame about to be presented within the shell's window rectangle.
class PlayerShellEngine : public ShellEngine, public ScreenshotRenderer
{
public:
    PlayerShellEngine();
    ~PlayerShellEngine() override;

    bool InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder) override;
    bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath) override;
    bool PlayerInitEngineGraphics() override;
    void LoadFirstLevel() override;
    void PlayerLoop() override;
    int GetPlayerPause() override;
    void SetPlayerPause(int pause) override;
    bool ShutdownPlayer(bool forceQuit) override;

    // Read from the loaded player settings; the defaults before they exist.
    const ShellPlayerSettings& GetPlayerSettings() override;
    int GetTargetFrameRate() override;
    int GetQualityAntiAliasing() override;

    void SetPlayerPrefsInt(const std::string& key, int value) override;
    void SyncPlayerPrefs() override;

    // The emulated mouse events go to the GUI manager's queue.
    void QueueGUIEvent(const ShellInputEvent& event) override;

    ShellRect GetWindowRect() override { return m_WindowRect; }
    void SetWindowRect(const ShellRect& rect) override { m_WindowRect = rect; }

    void GetWindowRect(float& x, float& y, float& width, float& height) override;
    // The passes are rendered by the cameras' part of the player loop.
    void BeginSupersampledCapture(int factor) override;
    void RenderSupersampledPass(int row, int column, int factor) override;
    void EndSupersampledCapture() override;

private:
    ShellPlayerSettings m_Settings;
    ShellRect m_WindowRect;
};
