#include "Runtime/Misc/Player.h"

#include <algorithm>
#include <cmath>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool gInsidePlayerLoop = false;
bool gFramePresentedImmediately = true;
int gTargetFrameRate = -1;
int gFrameCount = 0;
void (*gDisplayLinkFrameRateCallback)(int) = nullptr;

GameManager* ManagerHook(int slot)
{
    return static_cast<GameManager*>(GetManagerIfExists(slot));
}

GfxDevice* Device()
{
    return GetGfxDevicePtr();
}

bool DeviceIsValid()
{
    GfxDevice* device = Device();
    return device && device->IsValidState();
}

void RunFixedSteps(bool playing)
{
    TimeManager& time = GetTimeManager();
    bool firstStep = true;
    while (time.StepFixedTime())
    {
        if (!playing)
            continue;
        GameManager* physics = ManagerHook(ManagerContext::kPhysicsManager);
        if (firstStep && physics)
            physics->BeforeFixedSteps();
        firstStep = false;
        if (GameManager* audio = ManagerHook(ManagerContext::kAudioManager))
            audio->FixedUpdate();
        GetFixedBehaviourManager().Update();
        if (GameManager* animation = ManagerHook(ManagerContext::kAnimationManager))
            animation->Update();
        if (physics)
            physics->FixedUpdate();
        GetDelayedCallManager().Update(kDelayedCallFixedStep);
    }
}

void RenderWorld(PlayerLoopServices& services)
{
    services.RenderOffscreenCameras();
    services.RenderCameras();
    services.RepaintGUI();
}
}

int GetTimeManagerTargetFrameRate()
{
    int rate = gTargetFrameRate;
    int vSyncCount = GetPlayerLoopServices().GetQualityVSyncCount();
    if (vSyncCount > 0)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        int refresh = screen ? screen->GetCurrentResolution().refreshRate : 0;
        if (refresh <= 0)
            refresh = 60;
        rate = refresh / vSyncCount;
    }
    return rate <= 0 ? 1000 : std::min(rate, 1000);
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
    if (gDisplayLinkFrameRateCallback)
        gDisplayLinkFrameRateCallback(rate);
}

void SetDisplayLinkFrameRateCallback(void (*callback)(int rate))
{
    gDisplayLinkFrameRateCallback = callback;
}

int GetPlayerFrameCount()
{
    return gFrameCount;
}

void ResetPlayerLoopState()
{
    gInsidePlayerLoop = false;
    gFramePresentedImmediately = true;
    gTargetFrameRate = -1;
    gFrameCount = 0;
}

void PresentPreviousFrame()
{
    if (GfxDevice* device = Device())
    {
        device->PresentFrame();
        device->ResetFrameStats();
    }
}

void RenderFrameImmediately()
{
    GfxDevice* device = Device();
    if (device)
        device->BeginFrame();
    if (DeviceIsValid())
        RenderWorld(GetPlayerLoopServices());
    if (device)
        device->EndFrame();
    gFramePresentedImmediately = true;
}

void UpdateCursorInsideWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    InputManager* input = GetInputManagerPtr();
    if (!screen || !input)
        return;
    float x = input->m_MousePosition[0];
    float y = input->m_MousePosition[1];
    bool inside = x >= 0 && x <= screen->GetWidth() && y >= 0 && y <= screen->GetHeight();
    screen->SetCursorInsideWindow(inside);
}

void UpdateEndOfFrameCalls()
{
    GetDelayedCallManager().Update(kDelayedCallFrameEnd);
}

bool PlayerLoop()
{
    if (gInsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    gInsidePlayerLoop = true;

    PlayerLoopServices& services = GetPlayerLoopServices();
    UpdateCursorInsideWindow();
    if (!gFramePresentedImmediately)
        PresentPreviousFrame();
    if (GfxDevice* device = Device())
        device->BeginFrame();
    bool playing = IsGamePlaying();

    TimeManager& time = GetTimeManager();
    time.Update(GetTimeManagerTargetFrameRate());
    time.UpdateClocks();
    services.UpdateAllWebStreams();
    services.UpdatePreloading();
    services.CleanupRemovedRenderers();
    services.GarbageCollectRenderBuffers();
    services.GarbageCollectTextMeshes();

    if (playing)
        GetInputManager().ProcessInput();
    GetDelayedCallManager().Update(kDelayedCallFrameStart);

    GameManager* physics = ManagerHook(ManagerContext::kPhysicsManager);
    if (std::fabs(time.GetTimeScale()) < 9.9999997e-7f && physics)
        physics->ZeroTimeScaleUpdate();
    RunFixedSteps(playing);
    physics = ManagerHook(ManagerContext::kPhysicsManager);
    if (playing && physics)
        physics->AfterFixedSteps();

    bool textFieldInputBefore = GetInputManager().GetTextFieldInput();
    services.ProcessQueuedGUIEvents();
    services.UpdateNavMesh();
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    if (playing)
    {
        if (GameManager* animation = ManagerHook(ManagerContext::kAnimationManager))
            animation->Update();
        if (GameManager* physicsManager = ManagerHook(ManagerContext::kPhysicsManager))
            physicsManager->UpdateCharacterControllers();
        if (GameManager* network = ManagerHook(ManagerContext::kNetworkManager))
            network->Update();
        if (GameManager* masterServer = ManagerHook(ManagerContext::kMasterServerInterface))
            masterServer->Update();
    }

    services.UpdateAllParticleSystems();
    GetLateBehaviourManager().Update();
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    if (GameManager* audio = ManagerHook(ManagerContext::kAudioManager))
        audio->Update();
    services.UpdateAllParticleEmitters();

    if (playing && DeviceIsValid())
    {
        if (GameManager* physicsManager = ManagerHook(ManagerContext::kPhysicsManager))
            physicsManager->BeforeRendering();
    }
    services.UpdateAllRenderers();
    if (DeviceIsValid())
        services.UpdateAllSkinnedMeshes(1);
    DeliverPluginMessages(GetPluginMessageQueue());
    GetUpdateManager().Update();
    if (DeviceIsValid())
        services.UpdateAllVideoTextures();

    if (DeviceIsValid())
    {
        RenderWorld(services);
        UpdateEndOfFrameCalls();
        services.ClearIntermediateRenderers();
    }
    else
    {
        WarningString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        if (GfxDevice* device = Device())
            device->HandleInvalidState();
    }
    if (GfxDevice* device = Device())
        device->EndFrame();

    if (gFramePresentedImmediately)
    {
        if (GfxDevice* device = Device())
            device->PresentFrame();
        RenderFrameImmediately();
        gFramePresentedImmediately = false;
    }

    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyPendingResolution();
    GetInputManager().NextFrame();
    ++gFrameCount;
    if (GetInputManager().GetTextFieldInput() && !textFieldInputBefore)
        GetInputManager().ResetInput();
    services.DeliverGameCenterCallbacks();

    gInsidePlayerLoop = false;
    return true;
}

// Pause and quit.

namespace
{
int gPlayerPause = kPlayerRunning;
bool gRunInBackground = false;
PlayerShutdownHooks gShutdownHooks;

void CallHook(void (*hook)())
{
    if (hook)
        hook();
}
}

int GetPlayerPause()
{
    return gPlayerPause;
}

void SetPlayerPause(int pause)
{
    if (pause == gPlayerPause || (gPlayerPause == kPlayerPaused && pause == kPlayerPausing))
        return;
    // Before the global managers have loaded there is nobody to tell.
    if (!GetManagerIfExists(ManagerContext::kBuildSettings))
        return;

    GetPlayerLoopServices().SetAudioPause(pause != kPlayerRunning);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPauseResetFlag();

    if (pause == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetCursorInsideWindow(false);
        gPlayerPause = kPlayerPaused;
        SendMessageToEveryone(kOnApplicationPause, MessageData::FromBool(true));
    }
    else if (pause == kPlayerRunning)
    {
        gPlayerPause = kPlayerRunning;
        SendMessageToEveryone(kOnApplicationPause, MessageData::FromBool(false));
    }
    else
    {
        gPlayerPause = kPlayerPausing;
    }
}

bool GetRunInBackground()
{
    return gRunInBackground;
}

void SetRunInBackground(bool run)
{
    if (run == gRunInBackground)
        return;
    gRunInBackground = run;
    if (run)
        SetPlayerPause(kPlayerRunning);
}

void SetPlayerShutdownHooks(const PlayerShutdownHooks& hooks)
{
    gShutdownHooks = hooks;
}

bool RequestPlayerQuit(bool forceQuit)
{
    // The engine never started.
    if (!GetManagerIfExists(ManagerContext::kPlayerSettings))
        return true;

    InputManager* input = GetInputManagerPtr();
    if (input)
        input->QuitApplication();
    SendMessageToEveryone(kOnApplicationQuit, MessageData());
    if (!forceQuit && input && !input->ShouldQuit())
        return false;

    GetPlayerLoopServices().StopAllVideoTextures();
    if (GameManager* network = ManagerHook(ManagerContext::kNetworkManager))
        network->Disconnect();
    if (GameManager* masterServer = ManagerHook(ManagerContext::kMasterServerInterface))
        masterServer->Disconnect();

    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetCursorVisible(true);
        screen->SetCursorInsideWindow(false);
        screen->SetCursorLocked(false);
    }
    CallHook(gShutdownHooks.stopPreloadManager);
    return true;
}

bool ShutdownPlayer(bool engineCleanup, bool forceQuit)
{
    gPlayerPause = kPlayerPaused;
    if (!RequestPlayerQuit(forceQuit))
    {
        gPlayerPause = kPlayerRunning;
        return false;
    }
    CallHook(gShutdownHooks.deletePreloadManager);
    PlayerPrefs::Sync();
    if (engineCleanup)
    {
        CallHook(gShutdownHooks.shutdownEngine);
        CallHook(gShutdownHooks.shutdownManagedRuntime);
    }
    CallHook(gShutdownHooks.shutdownInput);
    CallHook(gShutdownHooks.deletePersistentManager);
    return true;
}

void ResetPlayerState()
{
    ResetPlayerLoopState();
    gPlayerPause = kPlayerRunning;
    gRunInBackground = false;
}
