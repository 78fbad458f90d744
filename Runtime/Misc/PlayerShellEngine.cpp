/*
 * Passes the platform shell's calls on to the engine's own functions and hands back settings in
 * the shell's types. Many methods share a name with the free function they call, so the leading ::
 * is needed: without it the name would find the method itself. The window rectangle that the shell
 * sets is kept here and read back by screenshot capture. The start-up step without graphics has to
 * come before the graphics step, and both before the first level is loaded.
 */
#include "Runtime/Misc/PlayerShellEngine.h"

#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/NativeHelperCheck.h"

PlayerShellEngine::PlayerShellEngine()
{
    SetScreenshotRenderer(this);
}

PlayerShellEngine::~PlayerShellEngine()
{
    // A screenshot still being written is finished first; then the registered pointer is cleared,
    // since it would otherwise dangle.
    WaitForScreenshotWriter();
    SetScreenshotRenderer(nullptr);
}

void PlayerShellEngine::GetWindowRect(float& x, float& y, float& width, float& height)
{
    x = m_WindowRect.x;
    y = m_WindowRect.y;
    width = m_WindowRect.width;
    height = m_WindowRect.height;
}

void PlayerShellEngine::BeginSupersampledCapture(int factor)
{
    GetPlayerLoopService<SceneServices>().BeginSupersampledCapture(factor);
}

void PlayerShellEngine::RenderSupersampledPass(int row, int column, int factor)
{
    GetPlayerLoopService<SceneServices>().RenderSupersampledPass(row, column, factor);
}

void PlayerShellEngine::EndSupersampledCapture()
{
    GetPlayerLoopService<SceneServices>().EndSupersampledCapture();
}

bool PlayerShellEngine::InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders,
                                              const std::string& configFolder)
{
    // The managed API's internal calls are bound while the runtime starts.
    SetExportBindingsRegistration(&InitializeExportBindings);
    // The helper check runs only after the runtime has started, so false can also mean a running
    // runtime whose native helper could not be loaded.
    return ::InitializeMonoRuntime(assemblyFolders, configFolder) && CanLoadNativeHelper(configFolder);
}

bool PlayerShellEngine::PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath)
{
    return ::PlayerInitEngineNoGraphics(dataFolder, bundlePath);
}

bool PlayerShellEngine::PlayerInitEngineGraphics()
{
    return ::PlayerInitEngineGraphics();
}

void PlayerShellEngine::LoadFirstLevel()
{
    ::LoadFirstLevel();
}

void PlayerShellEngine::PlayerLoop()
{
    ::PlayerLoop();
}

int PlayerShellEngine::GetPlayerPause()
{
    return ::GetPlayerPause();
}

void PlayerShellEngine::SetPlayerPause(int pause)
{
    ::SetPlayerPause(pause);
}

bool PlayerShellEngine::ShutdownPlayer(bool forceQuit)
{
    return ::ShutdownPlayer(true, forceQuit);
}

// Refreshes the member copy and returns a reference to it, so a reference the shell holds changes
// with the next call. Fields are copied one by one: a setting added to ShellPlayerSettings stays
// at its default until it is copied here too. When the settings are absent, the last copy is
// returned.
const ShellPlayerSettings& PlayerShellEngine::GetPlayerSettings()
{
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
    {
        m_Settings.defaultScreenOrientation = settings->defaultScreenOrientation;
        m_Settings.allowedAutorotateToPortrait = settings->allowedAutorotateToPortrait;
        m_Settings.allowedAutorotateToPortraitUpsideDown = settings->allowedAutorotateToPortraitUpsideDown;
        m_Settings.allowedAutorotateToLandscapeRight = settings->allowedAutorotateToLandscapeRight;
        m_Settings.allowedAutorotateToLandscapeLeft = settings->allowedAutorotateToLandscapeLeft;
        m_Settings.accelerometerFrequency = settings->accelerometerFrequency;
        m_Settings.iosShowActivityIndicatorOnLoading = settings->iosShowActivityIndicatorOnLoading;
        m_Settings.useOSAutorotation = settings->useOSAutorotation;
        m_Settings.use32BitDisplayBuffer = settings->use32BitDisplayBuffer;
        m_Settings.targetResolution = settings->targetResolution;
    }
    return m_Settings;
}

int PlayerShellEngine::GetTargetFrameRate()
{
    return ::GetTargetFrameRate();
}

int PlayerShellEngine::GetQualityAntiAliasing()
{
    QualitySettings* quality = GetQualitySettingsIfExists();
    // Before the quality settings exist the answer is 0; afterwards it follows the current level,
    // so it can change when the level does.
    return quality ? quality->GetCurrent().antiAliasing : 0;
}

void PlayerShellEngine::SetPlayerPrefsInt(const std::string& key, int value)
{
    PlayerPrefs::SetInt(key, value);
}

void PlayerShellEngine::SyncPlayerPrefs()
{
    PlayerPrefs::Sync();
}

void PlayerShellEngine::QueueGUIEvent(const ShellInputEvent& shellEvent)
{
    GUIManager* manager = GetGUIManager();
    // Without a GUI manager the event is dropped, not kept for later.
    if (manager == nullptr)
        return;
    InputEvent event;
    event.type = shellEvent.type;
    event.mousePosition = Vector2f(shellEvent.mouseX, shellEvent.mouseY);
    event.button = shellEvent.button;
    event.pressure = shellEvent.pressure;
    event.clickCount = shellEvent.clickCount;
    manager->QueueEvent(event);
}
