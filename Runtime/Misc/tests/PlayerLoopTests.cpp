#include "Runtime/Misc/Player.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/InputManager.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/PluginMessageQueue.h"

namespace
{
// Shared by the managers, scripts, device, services and message handlers of this file. Tests must
// empty it before the action they measure.
std::vector<std::string> gCalls;

void Note(const std::string& call)
{
    gCalls.push_back(call);
}

enum
{
    ClassID_HookManager = 212,
    ClassID_StepBehaviour = 213,
    ClassID_PauseListener = 214,
};
}

// Stands in for every manager reached through the manager table.
class HookManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(HookManager, GlobalGameManager)
public:
    HookManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}

    // The label is part of each entry, so one class can stand in several manager slots and the log
    // still tells them apart.
    void UpdateCharacterControllers() override { Note(m_Label + ".UpdateCharacterControllers"); }
    void BeforeFixedSteps() override { Note(m_Label + ".BeforeFixedSteps"); }
    void BeforeRendering() override { Note(m_Label + ".BeforeRendering"); }
    void FixedUpdate() override { Note(m_Label + ".FixedUpdate"); }
    void AfterFixedSteps() override { Note(m_Label + ".AfterFixedSteps"); }
    void ZeroTimeScaleUpdate() override { Note(m_Label + ".ZeroTimeScaleUpdate"); }
    void Disconnect() override { Note(m_Label + ".Disconnect"); }
    void Update() override { Note(m_Label + ".Update"); }

    // Assigned right after creation by AddHookManager(), before the manager is put into its slot.
    std::string m_Label;
};
IMPLEMENT_CLASS(HookManager)
ORVEX_REGISTER_TEST_CLASS(HookManager)
ORVEX_REGISTER_TEST_CLASS(InputManager)

// A script stand-in in all three update lists.
class StepBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(StepBehaviour, Behaviour)
public:
    // The three nodes point back at this behaviour, which is how a manager gets from a list entry
    // to the object to call.
    StepBehaviour(MemLabelId label, ObjectCreationMode mode)
        : Super(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }
    // Logs first and then performs the optional action, so the entry is there even when the nested
    // loop is refused.
    void Update() override
    {
        Note("script.Update");
        if (m_Reenter)
            PlayerLoop();
        if (m_StartTextField)
            GetInputManager().SetTextFieldInput(true);
    }
    void FixedUpdate() override { Note("script.FixedUpdate"); }
    void LateUpdate() override { Note("script.LateUpdate"); }
    void AddToManager() override
    {
        // The behaviour is in three lists at once, and each needs a node of its own.
        // RemoveFromManager() has to undo the same three entries.
        GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, 0);
    }
    void RemoveFromManager() override
    {
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }

    bool m_Reenter = false;
    bool m_StartTextField = false;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};
IMPLEMENT_CLASS(StepBehaviour)
ORVEX_REGISTER_TEST_CLASS(StepBehaviour)

namespace
{
// No GL context here: the device's GL calls go nowhere, and the frame and
// state operations the loop makes are recorded.
class RecordingDevice : public GfxDeviceGLESCommon
{
public:
    void BeginFrame() override { Note("device.BeginFrame"); }
    void EndFrame() override { Note("device.EndFrame"); }
    void ResetFrameStats() override { Note("device.ResetFrameStats"); }
    bool IsValidState() override { return valid; }
    // Reports true but leaves the valid flag alone, so a test that clears the flag keeps an
    // invalid device for the whole frame.
    bool HandleInvalidState() override
    {
        Note("device.HandleInvalidState");
        return true;
    }
    void Clear(unsigned, const float*, float, int) override {}
    void FinishRendering() override {}
    void PresentFrame() override { Note("device.PresentFrame"); }
    bool ReadScreenPixels(int, int, int, int, uint8_t*) override { return true; }
    bool IsProgrammablePipeline() const override { return true; }
    void SetBlendState(const DeviceBlendState*, float) override {}

    // Tests set this to false to imitate a lost device.
    bool valid = true;
};

// Every part the loop calls in a frame, recorded; installed part by part as
// the subsystems install theirs.
class RecordingServices : public WebStreamServices, public LoadingServices, public SceneServices,
                          public RenderTextureServices, public VideoTextureServices, public RendererServices,
                          public GUIServices, public ParticleServices, public NavigationServices,
                          public ScriptMessageServices, public GameCenterServices, public QualityServices
{
public:
    void UpdateAllWebStreams() override { Note("UpdateAllWebStreams"); }
    void UpdatePreloading() override { Note("UpdatePreloading"); }
    void CleanupRemovedRenderers() override { Note("CleanupRemovedRenderers"); }
    void RenderOffscreenCameras() override { Note("RenderOffscreenCameras"); }
    void RenderCameras() override { Note("RenderCameras"); }
    void ClearIntermediateRenderers() override { Note("ClearIntermediateRenderers"); }
    void GarbageCollectRenderBuffers() override { Note("GarbageCollectRenderBuffers"); }
    void UpdateAllVideoTextures() override { Note("UpdateAllVideoTextures"); }
    void UpdateAllRenderers() override { Note("UpdateAllRenderers"); }
    // The flag is made part of the entry, so the expected name UpdateAllSkinnedMeshes1 also checks
    // the argument.
    void UpdateAllSkinnedMeshes(int flag) override { Note("UpdateAllSkinnedMeshes" + std::to_string(flag)); }
    void ProcessQueuedGUIEvents() override { Note("ProcessQueuedGUIEvents"); }
    void RepaintGUI() override { Note("RepaintGUI"); }
    void GarbageCollectTextMeshes() override { Note("GarbageCollectTextMeshes"); }
    void UpdateAllParticleSystems() override { Note("UpdateAllParticleSystems"); }
    void UpdateAllParticleEmitters() override { Note("UpdateAllParticleEmitters"); }
    void UpdateNavMesh() override { Note("UpdateNavMesh"); }
    // Packs the receiver, method and text into one entry, for example
    // SendMessageToScripts:Target.OnNativeEvent(payload), so the delivery can be compared as a
    // string.
    bool SendMessageToScripts(GameObject& go, const char* method, const PluginArgument& argument) override
    {
        Note(std::string("SendMessageToScripts:") + go.GetName() + "." + method + "(" + argument.text.c_str() + ")");
        return true;
    }
    void DeliverGameCenterCallbacks() override { Note("DeliverGameCenterCallbacks"); }
    int GetQualityVSyncCount() override { return vSyncCount; }

    // Expands to one install call per listed part. The cast picks the matching base of this
    // object, and installing null takes that part out again.
    template<class... Parts>
    void Install(bool install)
    {
        (InstallPlayerLoopService<Parts>(install ? static_cast<Parts*>(this) : nullptr), ...);
    }
    void InstallAll(bool install)
    {
        Install<WebStreamServices, LoadingServices, SceneServices, RenderTextureServices, VideoTextureServices,
                RendererServices, GUIServices, ParticleServices, NavigationServices, ScriptMessageServices,
                GameCenterServices, QualityServices>(install);
    }

    // Returned as the quality setting's vertical sync count. Zero leaves the target frame rate in
    // charge.
    int vSyncCount = 0;
};

// Schedules itself again each time it runs, so it reports every pass of its mode.
void RecordDelayedCall(Object* object, void* userData)
{
    // The mode travels inside the user data pointer as a plain number. It is cast back here and
    // passed on unchanged when the call is scheduled again.
    int mode = static_cast<int>(reinterpret_cast<intptr_t>(userData));
    Note("DelayedCalls" + std::to_string(mode));
    CallDelayed(&RecordDelayedCall, object->GetInstanceID(), 0.0f, userData, 0.0f, nullptr, mode);
}

// This is 1/32, which a float holds exactly. Adding it frame after frame builds up no rounding
// error, so a frame has exactly one fixed step due.
const float kFixedStep = 0.03125f;

class PlayerLoopTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Player state is global, so it is reset before and after each test to keep pause, frame
        // count and similar values from leaking into the next one.
        ResetPlayerState();
        SetGfxDevice(&m_Device);
        m_Services.InstallAll(true);
        m_Input = NewTestObject<InputManager>();
        SetManagerByIndex(ManagerContext::kInputManager, m_Input);
        GetTimeManager().SetFixedDeltaTime(kFixedStep);
    }
    void TearDown() override
    {
        // The managers are found again through their slots, so AddHookManager() has to note each
        // slot it fills.
        for (int slot : m_HookSlots)
            DestroyOneObject(GetManagerByIndex(slot));
        DestroyOneObject(m_Input);
        SetManagerByIndex(ManagerContext::kInputManager, nullptr);
        // The services and the device are members of this fixture. Their global pointers have to
        // be cleared before the fixture itself is destroyed.
        m_Services.InstallAll(false);
        SetGfxDevice(nullptr);
        ResetPlayerState();
        GameObjectTest::TearDown();
    }
    void AddHookManager(int slot, const char* label)
    {
        HookManager* manager = NewTestObject<HookManager>();
        manager->m_Label = label;
        SetManagerByIndex(slot, manager);
        m_HookSlots.push_back(slot);
    }
    void AddAllHookManagers()
    {
        AddHookManager(ManagerContext::kAudioManager, "AudioManager");
        AddHookManager(ManagerContext::kAnimationManager, "AnimationManager");
        AddHookManager(ManagerContext::kPhysicsManager, "PhysicsManager");
        AddHookManager(ManagerContext::kNetworkManager, "NetworkManager");
        AddHookManager(ManagerContext::kMasterServerInterface, "MasterServerInterface");
    }
    StepBehaviour& AddScript(GameObject& go)
    {
        StepBehaviour* script = NewTestObject<StepBehaviour>();
        go.AddComponentInternal(script);
        return *script;
    }
    void ScheduleDelayedCallsOfEveryMode(GameObject& go)
    {
        // Schedules one call per mode. Each logs DelayedCalls followed by its mode and schedules
        // itself again, so every later frame can be checked for all four.
        for (int mode : { 1, 2, 4, 32 })
            CallDelayed(&RecordDelayedCall, go.GetInstanceID(), 0.0f, reinterpret_cast<void*>(intptr_t(mode)), 0.0f,
                        nullptr, mode);
    }
    // One frame a fixed step after the last.
    std::vector<std::string> Frame()
    {
        // Discards entries made between frames, so the returned list belongs to this frame alone.
        gCalls.clear();
        m_Clock.now += kFixedStep;
        PlayerLoop();
        std::vector<std::string> calls;
        // Hands the entries over and leaves the shared log empty in one step.
        calls.swap(gCalls);
        return calls;
    }

    RecordingDevice m_Device;
    RecordingServices m_Services;
    InputManager* m_Input = nullptr;
    std::vector<int> m_HookSlots;
};

TEST_F(PlayerLoopTest, AFrameRunsEveryStepInItsOrder)
{
    AddAllHookManagers();
    GameObject& go = NewGameObject("Target");
    AddScript(go);
    ScheduleDelayedCallsOfEveryMode(go);
    Frame();   // the first frame presents itself at its end

    // Queued after the first frame, so the message has to be delivered during the frame compared
    // below.
    QueuePluginMessage("Target", "OnNativeEvent", "payload");
    // Some entries repeat on purpose. AnimationManager.Update runs in the fixed step and again
    // after the script updates, and the delayed calls of mode 2 run after both Update and
    // LateUpdate. The fixed-step block appears once because the clock moved by one step.
    const std::vector<std::string> expected = {
        "device.PresentFrame", "device.ResetFrameStats",          // the previous frame
        "device.BeginFrame",
        "UpdateAllWebStreams", "UpdatePreloading",
        "CleanupRemovedRenderers", "GarbageCollectRenderBuffers", "GarbageCollectTextMeshes",
        "DelayedCalls4",
        "PhysicsManager.BeforeFixedSteps",
        "AudioManager.FixedUpdate", "script.FixedUpdate", "AnimationManager.Update",
        "PhysicsManager.FixedUpdate", "DelayedCalls1",
        "PhysicsManager.AfterFixedSteps",
        "ProcessQueuedGUIEvents", "UpdateNavMesh",
        "script.Update", "DelayedCalls2",
        "AnimationManager.Update", "PhysicsManager.UpdateCharacterControllers",
        "NetworkManager.Update", "MasterServerInterface.Update",
        "UpdateAllParticleSystems",
        "script.LateUpdate", "DelayedCalls2",
        "AudioManager.Update", "UpdateAllParticleEmitters",
        "PhysicsManager.BeforeRendering", "UpdateAllRenderers", "UpdateAllSkinnedMeshes1",
        "SendMessageToScripts:Target.OnNativeEvent(payload)",
        "UpdateAllVideoTextures",
        "RenderOffscreenCameras", "RenderCameras", "RepaintGUI", "DelayedCalls32", "ClearIntermediateRenderers",
        "device.EndFrame",
        "DeliverGameCenterCallbacks",
    };
    EXPECT_EQ(expected, Frame());
    // A delivered message must leave the queue, or the next frame would send it again.
    EXPECT_TRUE(GetPluginMessageQueue().messages.empty());
}

TEST_F(PlayerLoopTest, TheFirstFramePresentsItselfAndRendersTheNextAtOnce)
{
    // No earlier frame is waiting to be presented, so the first one presents at its end and then
    // renders a second image. That extra pass redraws cameras and GUI without running the updates
    // again.
    const std::vector<std::string> tail = {
        "device.EndFrame", "device.PresentFrame",
        "device.BeginFrame", "RenderOffscreenCameras", "RenderCameras", "RepaintGUI", "device.EndFrame",
        "DeliverGameCenterCallbacks",
    };
    std::vector<std::string> first = Frame();
    EXPECT_EQ("device.BeginFrame", first.front());
    // Checked first, because the iterator arithmetic below would step before the beginning of a
    // shorter list.
    ASSERT_GE(first.size(), tail.size());
    EXPECT_EQ(tail, std::vector<std::string>(first.end() - tail.size(), first.end()));

    std::vector<std::string> second = Frame();
    EXPECT_EQ("device.PresentFrame", second.front());
    EXPECT_EQ(1, std::count(second.begin(), second.end(), "device.PresentFrame"));
    // The extra rendering in the first frame does not count as a frame of its own.
    EXPECT_EQ(2, GetPlayerFrameCount());
}

// A lost device and no device at all both skip the frame's rendering with the warning; only
// a device is asked to recover.
TEST_F(PlayerLoopTest, AFrameWithoutAValidDeviceSkipsRenderingAndWarnsOnce)
{
    struct Case { const char* name; bool deviceInstalled; int recoveries; };
    const Case cases[] = { { "lost device", true, 1 }, { "no device", false, 0 } };
    AddAllHookManagers();
    GameObject& go = NewGameObject("Target");
    ScheduleDelayedCallsOfEveryMode(go);
    Frame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.valid = false;
        SetGfxDevice(c.deviceInstalled ? &m_Device : nullptr);
        // Emptied for each case, so the count of one warning below refers to this frame alone.
        m_Log.Clear();
        std::vector<std::string> calls = Frame();
        // These steps depend on a usable device and drop out together. UpdateAllRenderers and both
        // passes of the mode 2 calls are expected to run regardless.
        for (const char* skipped : { "PhysicsManager.BeforeRendering", "UpdateAllSkinnedMeshes1", "UpdateAllVideoTextures",
                                     "RenderCameras", "RepaintGUI", "DelayedCalls32" })
            EXPECT_EQ(0, std::count(calls.begin(), calls.end(), skipped)) << skipped;
        EXPECT_EQ(c.recoveries, std::count(calls.begin(), calls.end(), "device.HandleInvalidState"));
        EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "UpdateAllRenderers"));
        EXPECT_EQ(2, std::count(calls.begin(), calls.end(), "DelayedCalls2")) << "the frame's updates still run";
        EXPECT_EQ(1, m_Log.Count("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
        EXPECT_EQ("Runtime/Misc/Player", m_Log.Find("Skipped rendering frame").file);
        EXPECT_EQ(1608, m_Log.Find("Skipped rendering frame").line);
    }
    // The last case leaves no device installed, so the recording one is put back before the
    // fixture tears down.
    SetGfxDevice(&m_Device);
}

TEST_F(PlayerLoopTest, ANestedLoopIsRefused)
{
    GameObject& go = NewGameObject("Target");
    // The script calls PlayerLoop() from its Update, which is in the middle of a running frame.
    AddScript(go).m_Reenter = true;
    Frame();
    std::vector<std::string> calls = Frame();
    // A nested frame that really ran would log a second Update and a second BeginFrame.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "script.Update"));
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "device.BeginFrame"));
    // Two frames were run and the script tried once in each, which gives two errors.
    EXPECT_EQ(2, m_Log.Count("PlayerLoop called recursively!"));
    EXPECT_EQ("Runtime/Misc/Player", m_Log.Find("PlayerLoop called recursively!").file);
    EXPECT_EQ(1233, m_Log.Find("PlayerLoop called recursively!").line);
}

TEST_F(PlayerLoopTest, AZeroTimeScaleStopsFixedStepsAndRunsItsHook)
{
    AddAllHookManagers();
    GameObject& go = NewGameObject("Target");
    AddScript(go);
    Frame();
    GetTimeManager().SetTimeScale(0.0f);
    // This frame is not checked. The counts are taken from the three frames after it, once the
    // zero scale has settled.
    Frame();
    for (int i = 0; i < 3; ++i)
    {
        std::vector<std::string> calls = Frame();
        // While time stands still, the physics manager gets this call once per frame in place of
        // the fixed steps.
        EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "PhysicsManager.ZeroTimeScaleUpdate"));
        EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "script.FixedUpdate"));
    }
}

TEST_F(PlayerLoopTest, TheCursorIsInsideWhileTheMouseLiesOnTheScreenBoundsIncluded)
{
    InitScreenManager();
    GetScreenManagerIPhone().SetSurfaceSize(320, 480);
    struct Case
    {
        float x, y;
        bool inside;
    };
    // On a 320 by 480 surface both 0 and the full size count as inside. Half a unit beyond the
    // width, or one unit beyond the height, is outside.
    const Case cases[] = {
        { 0, 0, true }, { 320, 480, true }, { 160, 240, true }, { -0.5f, 10, false }, { 320.5f, 10, false },
        { 10, -1, false }, { 10, 481, false },
    };
    for (const Case& c : cases)
    {
        m_Input->m_MousePosition[0] = c.x;
        m_Input->m_MousePosition[1] = c.y;
        UpdateCursorInsideWindow();
        EXPECT_EQ(c.inside, GetScreenManager().GetCursorInsideWindow()) << c.x << "," << c.y;
    }
    // Removes the global screen manager again. The frame rate test below relies on there being
    // none.
    CleanupScreenManager();
}

TEST_F(PlayerLoopTest, TheLimiterRateFollowsTargetAndVSync)
{
    struct Case
    {
        int target;
        int vSyncCount;
        int expected;
    };
    // No screen manager here: its refresh rate counts as 60.
    const Case cases[] = {
        { -1, 0, 1000 }, { 0, 0, 1000 }, { 30, 0, 30 }, { 5000, 0, 1000 }, { 30, 2, 30 }, { 15, 1, 60 },
    };
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.target);
        m_Services.vSyncCount = c.vSyncCount;
        EXPECT_EQ(c.expected, GetTimeManagerTargetFrameRate()) << c.target << " " << c.vSyncCount;
    }
}

TEST_F(PlayerLoopTest, ATextFieldTakingInputResetsInputAtTheEndOfThatFrameOnly)
{
    GameObject& go = NewGameObject("Field");
    StepBehaviour& script = AddScript(go);
    Frame();
    m_Input->SetKeyState(97, true);
    // Text input is switched on in the script's Update, so it is off when the frame begins and on
    // when it ends. That change is what triggers the reset and releases the held key.
    script.m_StartTextField = true;
    Frame();
    EXPECT_FALSE(m_Input->GetKey(97));

    // Already taking input when the frame began: nothing is reset.
    m_Input->SetKeyState(97, true);
    // The script asks for text input again, but it was on from the start of this frame, so there
    // is no change and the key stays down.
    Frame();
    EXPECT_TRUE(m_Input->GetKey(97));
}
}

// Hears the player's broadcasts; may cancel a quit from its handler.
class PauseListener : public Component
{
    REGISTER_DERIVED_CLASS(PauseListener, Component)
public:
    PauseListener(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}

    // Shared by the message handler and the tests. It outlives a single listener, so the pause
    // fixture resets it both before and after a test.
    static bool& CancelQuit()
    {
        static bool cancel = false;
        return cancel;
    }
};
IMPLEMENT_CLASS(PauseListener)

namespace
{
void OnPause(Object*, int, MessageData& data)
{
    // The payload is logged with the name, so going into pause and coming out of it give different
    // entries.
    Note(std::string("OnApplicationPause:") + (data.GetBool() ? "true" : "false"));
}

void OnQuit(Object*, int, MessageData&)
{
    // Logged before the cancellation, so a cancelled quit still shows that the broadcast went out.
    Note("OnApplicationQuit");
    if (PauseListener::CancelQuit())
        GetInputManager().CancelQuitApplication();
}

// Its initialiser runs at program start and queues the class for registration. The value itself is
// not read, hence the attribute.
[[maybe_unused]] const int s_PauseListenerRegistration =
    AddTestClassRegistration(&RegisterClassWithCallbacks<PauseListener>);
}

void PauseListener::InitializeClass()
{
    // The last argument declares the payload type: pause carries a bool, while quit carries
    // nothing and passes 0.
    RegisterMessageHandler(ClassID(PauseListener), kOnApplicationPause, &OnPause, ClassID(bool));
    RegisterMessageHandler(ClassID(PauseListener), kOnApplicationQuit, &OnQuit, 0);
}

namespace
{
class PlayerPauseTest : public PlayerLoopTest
{
protected:
    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        GameObject& go = NewGameObject("Listener");
        // A broadcast needs a receiver in the scene, so the listener sits on an ordinary game
        // object.
        go.AddComponentInternal(NewTestObject<PauseListener>());
        PauseListener::CancelQuit() = false;
        // Drops whatever the setup logged, so a test's first Calls() holds its own entries.
        gCalls.clear();
    }
    void TearDown() override
    {
        PauseListener::CancelQuit() = false;
        // The hooks are global, so default ones replace the recording set before the next test.
        SetPlayerShutdownHooks(PlayerShutdownHooks());
        PlayerLoopTest::TearDown();
    }
    std::vector<std::string> Calls()
    {
        // Returns what was logged since the last call and empties the log, so successive checks do
        // not see each other's entries.
        std::vector<std::string> calls;
        calls.swap(gCalls);
        return calls;
    }
};

TEST_F(PlayerPauseTest, PauseTransitionsBroadcastOnlyOnRealChanges)
{
    SetPlayerPause(kPlayerPaused);
    EXPECT_TRUE(Calls().empty()) << "ignored before the global managers exist";
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());

    // Filling this slot is what makes the player accept pause requests, as the refused request
    // above shows.
    AddHookManager(ManagerContext::kBuildSettings, "BuildSettings");
    struct Step
    {
        int request;
        int state;
        std::vector<std::string> calls;
    };
    // The steps run in sequence and each starts from the state the previous one left. A repeated
    // request is silent, and pausing is silent too. Going from pausing to running still broadcasts
    // false, although no true was sent before it.
    const Step steps[] = {
        { kPlayerPaused, kPlayerPaused, { "OnApplicationPause:true" } },
        { kPlayerPaused, kPlayerPaused, {} },
        { kPlayerPausing, kPlayerPaused, {} },   // refused from paused
        { kPlayerRunning, kPlayerRunning, { "OnApplicationPause:false" } },
        { kPlayerPausing, kPlayerPausing, {} },
        { kPlayerRunning, kPlayerRunning, { "OnApplicationPause:false" } },
    };
    for (const Step& step : steps)
    {
        SetPlayerPause(step.request);
        EXPECT_EQ(step.state, GetPlayerPause()) << step.request;
        EXPECT_EQ(step.calls, Calls()) << step.request;
    }
}

TEST_F(PlayerPauseTest, RunInBackgroundResumesWhenTurnedOn)
{
    AddHookManager(ManagerContext::kBuildSettings, "BuildSettings");
    SetPlayerPause(kPlayerPaused);
    Calls();
    // The setting changes from off to on while the player is paused, and that change is what
    // resumes it.
    SetRunInBackground(true);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(std::vector<std::string>{ "OnApplicationPause:false" }, Calls());
    SetPlayerPause(kPlayerPaused);
    Calls();
    SetRunInBackground(true);   // unchanged: no resume
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());
}

PlayerShutdownHooks RecordingShutdownHooks()
{
    // Each hook logs its own name, so the log gives the order of the shut-down stages without
    // stopping anything real.
    PlayerShutdownHooks hooks;
    hooks.stopPreloadManager = [] { Note("StopPreloadManager"); };
    hooks.deletePreloadManager = [] { Note("DeletePreloadManager"); };
    hooks.shutdownEngine = [] { Note("ShutdownEngine"); };
    hooks.shutdownManagedRuntime = [] { Note("ShutdownManagedRuntime"); };
    hooks.shutdownInput = [] { Note("ShutdownInput"); };
    hooks.deletePersistentManager = [] { Note("DeletePersistentManager"); };
    return hooks;
}

TEST_F(PlayerPauseTest, AQuitRunsTheShutDownInOrder)
{
    AddHookManager(ManagerContext::kPlayerSettings, "PlayerSettings");
    AddHookManager(ManagerContext::kNetworkManager, "NetworkManager");
    AddHookManager(ManagerContext::kMasterServerInterface, "MasterServerInterface");
    SetPlayerShutdownHooks(RecordingShutdownHooks());
    // The first argument includes the engine and the managed runtime in the shut-down, and the
    // second makes it ignore a cancelled quit. Here a handler could still have refused.
    EXPECT_TRUE(ShutdownPlayer(true, false));
    // Scripts hear of the quit while everything still works, then the connections close. The
    // persistent manager goes last, after the stages before it have finished.
    const std::vector<std::string> expected = {
        "OnApplicationQuit", "NetworkManager.Disconnect", "MasterServerInterface.Disconnect", "StopPreloadManager",
        "DeletePreloadManager", "ShutdownEngine", "ShutdownManagedRuntime", "ShutdownInput", "DeletePersistentManager",
    };
    EXPECT_EQ(expected, Calls());
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());

    // The termination notice after a scripted quit finds nothing left to do.
    EXPECT_TRUE(ShutdownPlayer(true, true));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PlayerPauseTest, ACancelledQuitKeepsThePlayerRunningUnlessForced)
{
    AddHookManager(ManagerContext::kPlayerSettings, "PlayerSettings");
    SetPlayerShutdownHooks(RecordingShutdownHooks());
    PauseListener::CancelQuit() = true;

    EXPECT_FALSE(ShutdownPlayer(true, false));
    // The cancellation takes effect right after the broadcast, before the first hook, so nothing
    // has to be restored.
    EXPECT_EQ(std::vector<std::string>{ "OnApplicationQuit" }, Calls());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    // The quit request itself must be withdrawn as well, or the player would try to quit again.
    EXPECT_FALSE(m_Input->ShouldQuit());

    // The handler still cancels, but the forced quit goes on. With false as the first argument,
    // ShutdownEngine and ShutdownManagedRuntime are left out of the sequence.
    EXPECT_TRUE(ShutdownPlayer(false, true));
    const std::vector<std::string> forced = {
        "OnApplicationQuit", "StopPreloadManager", "DeletePreloadManager", "ShutdownInput", "DeletePersistentManager",
    };
    EXPECT_EQ(forced, Calls());
}

TEST_F(PlayerPauseTest, AQuitBeforeTheEngineStartedHasNothingToStop)
{
    SetPlayerShutdownHooks(RecordingShutdownHooks());
    // No player settings manager has been set, so the request succeeds at once. Even the quit
    // broadcast is skipped, although a listener is present.
    EXPECT_TRUE(RequestPlayerQuit(false));
    EXPECT_TRUE(Calls().empty());
}

// Pausing and quitting both give the cursor lock up.
TEST_F(PlayerPauseTest, PausingAndQuittingReleaseTheCursorLock)
{
    AddHookManager(ManagerContext::kBuildSettings, "BuildSettings");
    AddHookManager(ManagerContext::kPlayerSettings, "PlayerSettings");
    SetPlayerShutdownHooks(RecordingShutdownHooks());
    struct Case
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"pause", [] { SetPlayerPause(kPlayerPaused); }},
        {"quit", [] { RequestPlayerQuit(true); }},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh screen manager, which starts out allowing the cursor lock. The
        // result of one case cannot hide a failure in the next.
        SetScreenManager(new ScreenManager());
        ASSERT_TRUE(GetScreenManager().IsCursorLockAllowed());
        c.act();
        EXPECT_FALSE(GetScreenManager().IsCursorLockAllowed()) << c.what;
        SetScreenManager(nullptr);
        // Both actions leave the player paused, so it is set running again before the next case,
        // and the entries this causes are dropped below.
        SetPlayerPause(kPlayerRunning);
        Calls();
    }
}
}

namespace
{
// Overrides a single method. The other scene services keep the defaults they inherit.
class RecordingScene : public SceneServices
{
public:
    void RenderCameras() override { Note("scene.RenderCameras"); }
};
class RecordingGUI : public GUIServices
{
public:
    void RepaintGUI() override { Note("gui.RepaintGUI"); }
};

TEST(PlayerLoopServicesTest, EachSubsystemInstallsOnlyItsOwnPart)
{
    RecordingScene scene;
    RecordingGUI gui;
    // This test has no fixture, so it clears the shared log itself, both here and at the end.
    gCalls.clear();
    InstallPlayerLoopService<SceneServices>(&scene);
    InstallPlayerLoopService<GUIServices>(&gui);
    GetPlayerLoopServices().RenderCameras();
    GetPlayerLoopServices().RepaintGUI();
    // Removing the scene part must not disturb the GUI part. Of the three RepaintGUI calls two are
    // logged and the last falls to the default, and of the two RenderCameras calls only the first
    // is logged.
    InstallPlayerLoopService<SceneServices>(nullptr);
    GetPlayerLoopServices().RenderCameras();   // back to the default, which does nothing
    GetPlayerLoopServices().RepaintGUI();      // the other part stays installed
    // Both parts are local variables, so the second one too has to be uninstalled before the test
    // returns.
    InstallPlayerLoopService<GUIServices>(nullptr);
    GetPlayerLoopServices().RepaintGUI();
    EXPECT_EQ((std::vector<std::string>{ "scene.RenderCameras", "gui.RepaintGUI", "gui.RepaintGUI" }), gCalls);
    gCalls.clear();
}
}
