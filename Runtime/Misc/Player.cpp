/*
 * Drives the player through its frames, through pause and quit, and from one level to the next.
 * PlayerLoop runs time, input, fixed steps, scripts, rendering and presentation in a fixed order.
 * A quit is first put to RequestPlayerQuit, then ShutdownPlayer tears things down through
 * replaceable hooks. Level loads arrive through hooks installed in the preload manager, and the
 * functions here swap or extend the world once the data is there. The state lives in file-level
 * variables without locking, so calls that touch it must not overlap.
 */
#include "Runtime/Misc/Player.h"

#include "Classes/Keyboard.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Numerics/RandomGenerator.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Word.h"
#include <set>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/PluginMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The player's log entries name this source and their own lines.
const char* const kPlayerSourceFile = "Runtime/Misc/Player";
bool gInsidePlayerLoop = false;
// True when there is no rendered frame waiting to be shown. PlayerLoop then presents nothing at
// its start, and at its end renders one more frame for the next loop to present.
bool gFramePresentedImmediately = true;
// Zero or less asks for no particular rate; GetTimeManagerTargetFrameRate turns it into 1000.
int gTargetFrameRate = -1;
int gFrameCount = 0;
void (*gDisplayLinkFrameRateCallback)(int) = nullptr;

// Gives null for an empty slot. Subsystems may be missing, so the callers test the result.
GameManager* ManagerHook(int slot)
{
    return static_cast<GameManager*>(GetManagerIfExists(slot));
}

GfxDevice* Device()
{
    return GetGfxDevicePtr();
}

// Also false when there is no device at all.
bool DeviceIsValid()
{
    GfxDevice* device = Device();
    return device && device->IsValidState();
}

// Runs as many fixed steps as StepFixedTime grants for this frame, possibly none. Within a step,
// fixed scripts come before physics, so what they change is seen by the physics step that follows.
void RunFixedSteps(bool playing)
{
    TimeManager& time = GetTimeManager();
    bool firstStep = true;
    while (time.StepFixedTime())
    {
        // When not playing, the steps are still taken, so the fixed clock catches up and the loop
        // ends, but nothing is simulated.
        if (!playing)
            continue;
        GameManager* physics = ManagerHook(ManagerContext::kPhysicsManager);
        // Called once per frame, ahead of the first step, and not at all in a frame without a
        // fixed step.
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

// A VSync count above 0 overrides the requested rate with the refresh rate divided by the count:
// 60 Hz and a count of 2 give 30. An unknown refresh rate is taken as 60. The result lies between
// 1 and 1000: a request of -1 gives 1000, and so does 60 / 61, which comes out as 0.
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

// Stores the rate as given; limits are applied when GetTimeManagerTargetFrameRate reads it.
void SetTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
    if (gDisplayLinkFrameRateCallback)
        gDisplayLinkFrameRateCallback(rate);
}

// Installing a callback does not report the current rate; it first hears of the next
// SetTargetFrameRate call.
void SetDisplayLinkFrameRateCallback(void (*callback)(int rate))
{
    gDisplayLinkFrameRateCallback = callback;
}

int GetPlayerFrameCount()
{
    return gFrameCount;
}

// The display link callback stays installed, and the reset rate is not sent to it.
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
        // Reset after presenting, so the next frame counts from zero.
        device->ResetFrameStats();
    }
}

void RenderFrameImmediately()
{
    GfxDevice* device = Device();
    if (device)
        device->BeginFrame();
    // Beginning and ending the frame needs just a device, but drawing needs one in a valid state.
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
    // All four edges count as inside: with a width of 960, x = 960 is in and 961 is out.
    bool inside = x >= 0 && x <= screen->GetWidth() && y >= 0 && y <= screen->GetHeight();
    screen->SetCursorInsideWindow(inside);
}

void UpdateEndOfFrameCalls()
{
    GetDelayedCallManager().Update(kDelayedCallFrameEnd);
}

// Runs one whole frame. Returns true in every case, also for a nested call, which is logged and
// otherwise ignored.
bool PlayerLoop()
{
    if (gInsidePlayerLoop)
    {
        WriteLogEntry("PlayerLoop called recursively!", 0, kPlayerSourceFile, 1233, kError, 0, 0);
        return true;
    }
    gInsidePlayerLoop = true;

    PlayerLoopServices& services = GetPlayerLoopServices();
    UpdateCursorInsideWindow();
    // The frame rendered last time is shown here, at the start of the next loop, unless it has
    // been presented already.
    if (!gFramePresentedImmediately)
        PresentPreviousFrame();
    if (GfxDevice* device = Device())
        device->BeginFrame();
    bool playing = IsGamePlaying();

    TimeManager& time = GetTimeManager();
    // Time moves on before scripts and fixed steps, so all of them work with this frame's time.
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
    // A scale within about a millionth of zero, on either side, counts as stopped. Physics then
    // gets this call in addition to the fixed steps below.
    if (std::fabs(time.GetTimeScale()) < 9.9999997e-7f && physics)
        physics->ZeroTimeScaleUpdate();
    RunFixedSteps(playing);
    // The fixed steps have run script code in the meantime, so the manager is looked up again
    // instead of reusing the earlier pointer.
    physics = ManagerHook(ManagerContext::kPhysicsManager);
    if (playing && physics)
        physics->AfterFixedSteps();

    // Taken before GUI events and scripts run, for the comparison at the end of the frame.
    bool textFieldInputBefore = GetInputManager().GetTextFieldInput();
    services.ProcessQueuedGUIEvents();
    services.UpdateNavMesh();
    GetBehaviourManager().Update();
    // Delayed calls of this kind get two turns a frame: here after the normal update, and again
    // after the late update.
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
    // Late scripts run after animation and character controllers, so they see this frame's
    // results.
    GetLateBehaviourManager().Update();
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    if (GameManager* audio = ManagerHook(ManagerContext::kAudioManager))
        audio->Update();
    services.UpdateAllParticleEmitters();

    if (playing && DeviceIsValid())
    {
        // Asked for again just before rendering, and only when a picture will be drawn.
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
        // Runs before EndFrame, so end-of-frame calls still fall within the frame just drawn. A
        // skipped frame doesn't run them.
        UpdateEndOfFrameCalls();
        services.ClearIntermediateRenderers();
    }
    else
    {
        // Without a device the frame is skipped too; only a device can try to recover.
        WriteLogEntry("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, kPlayerSourceFile, 1608, kWarning, 0, 0);
        if (GfxDevice* device = Device())
            device->HandleInvalidState();
    }
    if (GfxDevice* device = Device())
        device->EndFrame();

    // Taken on the first loop after a reset, and after RenderFrameImmediately was called from
    // elsewhere. This frame is shown at once, and a second one is rendered so that the next loop
    // has something to present.
    if (gFramePresentedImmediately)
    {
        if (GfxDevice* device = Device())
            device->PresentFrame();
        RenderFrameImmediately();
        // RenderFrameImmediately has just set the flag to true, but its frame is still to be
        // shown, so the flag is cleared here.
        gFramePresentedImmediately = false;
    }

    // Resolution changes wait until the frame has ended, so a frame is not drawn in two sizes.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ApplyPendingResolution();
    GetInputManager().NextFrame();
    ++gFrameCount;
    // Text field input began during this frame: false before, true now. The input is reset once on
    // that change, not on each frame the field stays active.
    if (GetInputManager().GetTextFieldInput() && !textFieldInputBefore)
        GetInputManager().ResetInput();
    services.DeliverGameCenterCallbacks();

    // A path out of this function that left the flag set would make all later frames look nested
    // and be dropped.
    gInsidePlayerLoop = false;
    return true;
}

// Pause and quit.

namespace
{
int gPlayerPause = kPlayerRunning;
bool gRunInBackground = false;
// The engine's clean-up runs at most once, however many quit paths reach it.
bool gPlayerShutDown = false;
// The real shutdown functions. SetPlayerShutdownHooks replaces the whole set, not single members.
PlayerShutdownHooks DefaultShutdownHooks()
{
    PlayerShutdownHooks hooks;
    hooks.stopPreloadManager = &StopPreloadManager;
    hooks.deletePreloadManager = &DeletePreloadManager;
    hooks.shutdownEngine = &ShutdownEngine;
    hooks.shutdownManagedRuntime = &ShutdownManagedRuntime;
    hooks.shutdownInput = &iPhoneShutdownInput;
    hooks.deletePersistentManager = &DeletePersistentManager;
    return hooks;
}

PlayerShutdownHooks gShutdownHooks = DefaultShutdownHooks();

// A null hook skips its step, so a caller can leave parts of the shutdown out.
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

// Setting the present state does nothing, and a paused player cannot go back to pausing. Pausing
// is the quiet state in between: audio stops, but no message is sent and the cursor is left alone.
// Paused and running send kOnApplicationPause with true and false.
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
        {
            screen->SetCursorInsideWindow(false);
            screen->SetCursorLock(false);
        }
        // The state changes before the message goes out, so a handler that asks GetPlayerPause
        // gets the new value.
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

// Once player settings are loaded they decide; gRunInBackground stands in until then and is not
// copied into them.
bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings ? settings->runInBackground : gRunInBackground;
}

// Turning this on also resumes a paused player; turning it off leaves the pause state alone. An
// unchanged value returns early and so resumes nothing.
void SetRunInBackground(bool run)
{
    if (run == GetRunInBackground())
        return;
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
        settings->runInBackground = run;
    else
        gRunInBackground = run;
    if (run)
        SetPlayerPause(kPlayerRunning);
}

void SetPlayerShutdownHooks(const PlayerShutdownHooks& hooks)
{
    gShutdownHooks = hooks;
}

// Returns false only when forceQuit is off and the input manager's ShouldQuit says no; a missing
// input manager counts as consent. The quit message goes out in either case, so handlers may
// receive it for a quit that is then refused.
bool RequestPlayerQuit(bool forceQuit)
{
    // The engine never started.
    if (!GetManagerIfExists(ManagerContext::kPlayerSettings))
        return true;

    InputManager* input = GetInputManagerPtr();
    if (input)
        input->QuitApplication();
    SendMessageToEveryone(kOnApplicationQuit, MessageData());
    // Read after the message has been sent, so an objection raised by a handler still counts.
    if (!forceQuit && input && !input->ShouldQuit())
        return false;

    // From here on the quit is settled, and connections and playback can be stopped for good.
    GetPlayerLoopServices().StopAllVideoTextures();
    if (GameManager* network = ManagerHook(ManagerContext::kNetworkManager))
        network->Disconnect();
    if (GameManager* masterServer = ManagerHook(ManagerContext::kMasterServerInterface))
        masterServer->Disconnect();

    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        // Gives the cursor back to the user, visible and unlocked, whatever the game had set.
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetCursorLock(false);
    }
    // Stopped here, but deleted later by ShutdownPlayer, so that nothing is still loading when the
    // teardown starts.
    CallHook(gShutdownHooks.stopPreloadManager);
    return true;
}

// Returns true once the player is shut down, also on repeated calls, and false when the quit was
// refused. With engineCleanup false the engine and the managed runtime stay up, while the preload
// manager, input and persistent manager still go.
bool ShutdownPlayer(bool engineCleanup, bool forceQuit)
{
    if (gPlayerShutDown)
        return true;
    // Set directly instead of through SetPlayerPause, so no pause message is sent during a quit.
    gPlayerPause = kPlayerPaused;
    if (!RequestPlayerQuit(forceQuit))
    {
        gPlayerPause = kPlayerRunning;
        return false;
    }
    // Set only after consent, so a refused quit can be tried again later.
    gPlayerShutDown = true;
    CallHook(gShutdownHooks.deletePreloadManager);
    // Saved before the engine goes down, and also when engineCleanup is false.
    PlayerPrefs::Sync();
    if (engineCleanup)
    {
        CallHook(gShutdownHooks.shutdownEngine);
        CallHook(gShutdownHooks.shutdownManagedRuntime);
    }
    CallHook(gShutdownHooks.shutdownInput);
    // Goes last, because the steps before it may still look up objects through it.
    CallHook(gShutdownHooks.deletePersistentManager);
    return true;
}

// Levels.

namespace
{
// -1 stands for no level from the build settings.
int gLoadedLevelIndex = -1;
// IDs rather than pointers, so an entry whose object has been destroyed is simply not found.
std::set<int> gDontDestroyOnLoad;

BuildSettings* GetBuildSettingsIfLoaded()
{
    return static_cast<BuildSettings*>(GetManagerIfExists(ManagerContext::kBuildSettings));
}

// Leaves out game objects that belong to files and those with DontSave. PlayerLoadLevel relies on
// the second rule to bring its survivors through DestroyWorld.
std::vector<int> CollectWorldGameObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(GameObject), &objects);
    std::vector<int> ids;
    for (Object* object : objects)
    {
        if (!object->IsPersistent() && !(object->GetHideFlags() & kDontSave))
            ids.push_back(object->GetInstanceID());
    }
    return ids;
}

// Only managers derived from LevelGameManager are replaced with a level; the others stay across
// loads.
std::vector<int> CollectLevelManagerIDs()
{
    std::vector<int> ids;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        Object* manager = GetManagerIfExists(slot);
        if (manager && manager->IsDerivedFrom(ClassID(LevelGameManager)))
            ids.push_back(manager->GetInstanceID());
    }
    return ids;
}

// Copies the awake queue first, then closes the level's file, and wakes the objects last. A path
// that belongs to a loaded stream is left open.
void AwakeLoadedLevelObjects(const std::string& levelPath)
{
    PersistentManager& persistent = GetPersistentManager();
    LoadAwakeQueue queue;
    persistent.CopyToAwakeQueue(queue);
    if (!persistent.IsStreamLoaded(levelPath))
        persistent.CloseFile(levelPath);
    persistent.AwakeQueueAndUnlock(queue);
}

void ReawakePhysicsManager()
{
    if (Object* physics = GetManagerIfExists(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(0);
}

// Puts a new level in place after DestroyWorld has cleared the old one. The loaded objects are
// registered first, since the level managers are then collected by their IDs, and the managers are
// in their slots before the other objects wake and look for them.
void CompleteLevelLoad(const std::string& levelPath, const std::vector<int>& levelManagerIDs)
{
    PlayerLoopServices& services = GetPlayerLoopServices();
    GetPersistentManager().RegisterThreadedObjects();
    CollectLevelGameManagers(levelManagerIDs);
    AwakeLoadedLevelObjects(levelPath);
    // Waits until the new level is awake. Assets that both levels use are then reached from the
    // new objects and stay, while those used by the old level alone can be freed.
    services.GarbageCollectSharedAssets(true);
    services.FlushTextMeshes();
    services.ReleaseAllRenderTextures();
    if (GfxDevice* device = Device())
        device->InvalidateState();
    services.CollectManagedGarbage();
    services.UpdateAllParticleSystems();
    services.UpdateAllParticleEmitters();
    services.UpdateAllRenderers();
    ReawakePhysicsManager();
    GetDelayedCallManager().Update(kDelayedCallAfterLoad);
    services.ApplyQualitySettings();
}
}

int GetLoadedLevelIndex()
{
    return gLoadedLevelIndex;
}

// Empty until the build settings are loaded.
std::string GetLoadedLevelName()
{
    BuildSettings* build = GetBuildSettingsIfLoaded();
    return build ? build->GetLevelName(gLoadedLevelIndex) : std::string();
}

int GetLevelCount()
{
    BuildSettings* build = GetBuildSettingsIfLoaded();
    return build ? build->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    return GetPreloadManager().IsLoading();
}

void DontDestroyOnLoad(Object* object)
{
    gDontDestroyOnLoad.insert(object ? object->GetInstanceID() : 0);
}

// Outside play mode, and for null, nothing is recorded.
void DontDestroyOnLoadIfPlaying(Object* object)
{
    if (IsGamePlaying() && object)
        DontDestroyOnLoad(object);
}

bool IsMarkedDontDestroyOnLoad(const Object& object)
{
    return gDontDestroyOnLoad.count(object.GetInstanceID()) != 0;
}

// Also sets the level index, without loading anything; LoadFirstLevel uses it to start from level
// 0 with no survivors.
void ClearDontDestroyOnLoadSet(int levelIndex)
{
    gDontDestroyOnLoad.clear();
    gLoadedLevelIndex = levelIndex;
}

bool IsStreamedLevelAvailable(const std::string& levelName)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent && persistent->IsStreamLoaded(Format("BuildPlayer-%s", levelName.c_str()));
}

// Finds the files of a level given by name (levelIndex -1) or by index. By name, a loaded stream
// wins over the build settings, and outLevelIndex then stays -1. Index 3 from the build settings
// gives sharedassets3.assets. The outputs are cleared first, so after a failure the paths are
// empty and the index is -1.
bool GetLevelFileNames(const std::string& levelName, int levelIndex, std::string& levelPath,
                       std::string& sharedAssetsPath, int& outLevelIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    outLevelIndex = -1;
    BuildSettings* build = GetBuildSettingsIfLoaded();
    if (levelIndex == -1)
    {
        if (IsStreamedLevelAvailable(levelName))
        {
            levelPath = Format("BuildPlayer-%s", levelName.c_str());
            sharedAssetsPath = Format("BuildPlayer-%s.sharedAssets", levelName.c_str());
            return true;
        }
        // A name looked up without build settings stays at -1 and ends in the error below.
        levelIndex = build ? build->GetLevelIndexByName(levelName) : -1;
    }
    std::string path = build ? build->GetLevelPathName(levelIndex) : std::string();
    if (!path.empty() && IsFileCreated(path))
    {
        levelPath = path;
        outLevelIndex = levelIndex;
        sharedAssetsPath = Format("sharedassets%d.assets", levelIndex);
        return true;
    }
    WriteLogEntryStr(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                            "To add a level to the build settings use the menu File->Build Settings...",
                            levelName.c_str(), levelIndex),
                     0, kPlayerSourceFile, 262, kError, 0, 0);
    return false;
}

// Blocks until the main data is loaded. The operation is released only after the wait, and time is
// reset last, when the load is over.
void LoadFirstLevel()
{
    ClearDontDestroyOnLoadSet(0);
    CollectLevelGameManagers(std::vector<int>());
    AsyncOperation* operation = LoadLevelAsyncOperation("mainData", "sharedassets0.assets", 0,
                                                        PreloadLevelOperation::kLoadMainData, true);
    GetPreloadManager().WaitForAllOperations();
    if (operation)
        operation->Release();
    GetTimeManager().ResetTime();
}

// Game objects go before the level managers, whose services they may still use while they are
// being destroyed.
void DestroyWorld()
{
    GetPlayerLoopServices().FlushCulling();
    std::vector<int> ids = CollectWorldGameObjects();
    // The second pass takes the IDs that still resolve after the first. Children destroyed with
    // their parent no longer do and are skipped.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (object && object->IsDerivedFrom(ClassID(GameObject)))
                DestroyObjectWithComponents(object);
        }
    }
    for (int id : CollectLevelManagerIDs())
    {
        if (Object* manager = Object::IDToPointer(id))
            DestroyOneObject(manager);
    }
    if (GameManager* physics = ManagerHook(ManagerContext::kPhysicsManager))
        physics->AfterWorldDestroyed();
}

// A survivor keeps what it references and, for a game object, its children with theirs:
// the children are not among a game object's references, so the hierarchy is walked.
static std::set<int> CollectLevelLoadSurvivors()
{
    // IDs of objects already gone stay in the result; PlayerLoadLevel skips them.
    std::set<int> survivors = gDontDestroyOnLoad;
    std::set<int> walked;
    std::vector<int> pending(gDontDestroyOnLoad.begin(), gDontDestroyOnLoad.end());
    while (!pending.empty())
    {
        int id = pending.back();
        pending.pop_back();
        Object* object = Object::IDToPointer(id);
        // insert reports false for an ID walked before, so an object reached twice is handled once
        // and the loop ends.
        if (object == nullptr || !walked.insert(id).second)
            continue;
        survivors.insert(id);
        // These IDs join the survivors but are not put on the pending list; only children are
        // walked further.
        CollectReferencedInstanceIDs(*object, survivors);
        GameObject* go = ObjectCast<GameObject>(object);
        Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
        for (int i = 0; transform && i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                pending.push_back(child->GetInstanceID());
        }
    }
    return survivors;
}

// Replaces the current world. Survivors are shielded with DontSave and switched off, the rest is
// destroyed, the new level is completed, and the survivors are switched on again.
void PlayerLoadLevel(int levelIndex, const std::string& levelPath, const std::vector<int>& levelManagerIDs)
{
    HideKeyboardIfCreated();
    std::set<int> survivors = CollectLevelLoadSurvivors();
    std::vector<int> marked;
    std::vector<int> deactivated;
    for (int id : survivors)
    {
        Object* object = Object::IDToPointer(id);
        if (!object)
            continue;
        if (!(object->GetHideFlags() & kDontSave))
        {
            // Objects that already had the flag are not listed, so they keep it when the flags are
            // taken back below.
            marked.push_back(id);
            object->SetHideFlags(object->GetHideFlags() | kDontSave);
        }
        GameObject* go = ObjectCast<GameObject>(object);
        if (go && go->IsActive())
        {
            // Only active objects are recorded, so one that was inactive before the load stays
            // inactive after it.
            deactivated.push_back(id);
            go->Deactivate(kDeprecatedDeactivateToggleForLevelLoad);
        }
    }
    GetPlayerLoopServices().PauseAllVideoTextures();
    DestroyWorld();
    // Taken back before CompleteLevelLoad, whose asset collection treats a DontSave object as a
    // root and would otherwise keep these alive even if unused.
    for (int id : marked)
    {
        if (Object* object = Object::IDToPointer(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSave);
    }
    // Set before the load is completed, so scripts that wake in the new level already read the new
    // index.
    gLoadedLevelIndex = levelIndex;
    CompleteLevelLoad(levelPath, levelManagerIDs);
    for (int id : deactivated)
    {
        GameObject* go = ObjectCast<GameObject>(Object::IDToPointer(id));
        // The object may have been destroyed during the load, or be active again already; both are
        // skipped.
        if (go && !go->IsActive())
            go->Activate();
    }
    // Sent after the reactivation, so that survivors get it as well as the new level's objects.
    SendMessageToEveryone(kOnLevelWasLoaded, MessageData::FromInt(levelIndex));
    ResetGlobalRandomGenerators();
    GetPlayerLoopServices().ReseedParticleGenerators();
    GetTimeManager().MarkLevelLoaded();
}

// The lightmapped renderers of an additive load index the lightmaps after those already
// there; the built-in terrain script shifts its own indices when told. Built-in resources
// without that script (no terrain anywhere) leave nothing to tell, which is no failure.
static void OffsetLightmapIndices(const std::vector<int>& loadedIDs)
{
    LightmapSettings* current = GetLightmapSettingsPtr();
    // With 3 lightmaps present, a loaded index of 0 has to become 3. With none present the loaded
    // indices are right as they are.
    const int offset = current ? int(current->GetLightmaps().size()) : 0;
    if (offset == 0)
        return;
    Object* terrain = GetBuiltinResourceTable().GetResourceIfPresent(ClassID(MonoScript), "Terrain");
    ScriptComponentBridge* scripts = GetScriptComponentBridge();
    for (int id : loadedIDs)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            continue;
        GetPlayerLoopServices().OffsetLightmapIndex(*object, offset);
        // Matches by the script asset itself, so other scripts among the loaded objects are not
        // sent the message.
        if (terrain && scripts && object->GetClassID() == ClassID(MonoBehaviour) &&
            scripts->GetScript(static_cast<Component&>(*object)) == terrain)
        {
            MessageData data = MessageData::FromInt(offset);
            SendMessageToObject(*object, kShiftLightmapIndex, data);
        }
    }
}

// The first lightmap settings of the load add their lightmaps to the current ones and go.
static void MergeLoadedLightmapSettings(const std::vector<int>& loadedIDs)
{
    for (int id : loadedIDs)
    {
        LightmapSettings* loaded = ObjectCast<LightmapSettings>(Object::IDToPointer(id));
        if (loaded == nullptr)
            continue;
        LightmapSettings* current = GetLightmapSettingsPtr();
        if (!loaded->GetLightmaps().empty() && current && current != loaded)
        {
            // Must come before the append: the offset is the current number of lightmaps, which
            // the append raises.
            OffsetLightmapIndices(loadedIDs);
            current->AppendLightmaps(loaded->GetLightmaps());
        }
        // The loaded settings may themselves be the current ones; then they stay.
        if (loaded != current)
            DestroyOneObject(loaded);
        return;
    }
}

// Adds to the world in place: game objects already there stay, gLoadedLevelIndex keeps its value,
// and no level message is sent from here.
void CompleteAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& loadedIDs)
{
    AwakeLoadedLevelObjects(levelPath);
    MergeLoadedLightmapSettings(loadedIDs);
}

// The old level managers are destroyed before the new ones are collected, so the two sets do not
// stand side by side. Game objects are not touched.
void CompleteMainDataLoad(const std::vector<int>& levelManagerIDs)
{
    for (int id : CollectLevelManagerIDs())
    {
        if (Object* manager = Object::IDToPointer(id))
            DestroyOneObject(manager);
    }
    PersistentManager& persistent = GetPersistentManager();
    persistent.RegisterThreadedObjects();
    CollectLevelGameManagers(levelManagerIDs);
    // Integrates everything loaded at once, where the level loads go through an awake queue.
    persistent.IntegrateAllThreadedObjects();
    if (!persistent.IsStreamLoaded("mainData"))
        persistent.CloseFile("mainData");
    ReawakePhysicsManager();
    GetDelayedCallManager().Update(kDelayedCallAfterLoad);
    GetPlayerLoopServices().ApplyQualitySettings();
}

namespace
{
// The loading thread reads script components, so it runs attached.
void AttachLoadingThreadToRuntime()
{
    AttachCurrentThreadToMono(mono_get_root_domain());
}

void DetachLoadingThreadFromRuntime()
{
    DetachCurrentThreadFromMono();
}
}

// Starts from the hooks already set, so members not assigned here keep their values.
void InstallPlayerLevelLoadHooks()
{
    PreloadManagerHooks hooks = GetPreloadManagerHooks();
    hooks.attachThreadToRuntime = &AttachLoadingThreadToRuntime;
    hooks.detachThreadFromRuntime = &DetachLoadingThreadFromRuntime;
    hooks.playerLoadLevel = &PlayerLoadLevel;
    hooks.completeAdditiveLevelLoad = &CompleteAdditiveLevelLoad;
    hooks.completeMainDataLoad = &CompleteMainDataLoad;
    hooks.garbageCollectSharedAssets = &GarbageCollectSharedAssets;
    hooks.uploadPendingTextures = &Texture2D::UploadPendingTextures;
    SetPreloadManagerHooks(hooks);
}

// Clearing gPlayerShutDown lets ShutdownPlayer run again. The shutdown hooks stay as they were
// set.
void ResetPlayerState()
{
    gLoadedLevelIndex = -1;
    gDontDestroyOnLoad.clear();
    ResetPlayerLoopState();
    gPlayerPause = kPlayerRunning;
    gRunInBackground = false;
    gPlayerShutDown = false;
}
