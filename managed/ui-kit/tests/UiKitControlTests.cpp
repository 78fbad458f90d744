/*
 * Runs the managed cases for the kit's controls, such as scrolling, dragging, triggers, feedback,
 * toggles and sounds, one case per test. A case returns an empty string when it passes and a
 * description otherwise, which the comparison prints. The fixture makes sure the shared scene
 * stands and adds the host calls these cases need beyond those of the scene: one makes a named
 * audio clip, the other lists what a source is playing as text that a case can compare.
 */
#include <gtest/gtest.h>
#include <mono/metadata/loader.h>

#include <cstdio>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "managed/game/tests/GameAudioSupport.h"

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

void RegisterUiKitMotionCalls();

namespace
{
// A short clip of the shared test audio, named as the case asks.
MonoObject* HostLevelClip(MonoString* name)
{
    // The clip takes its format from the test audio, so that is started first. The name set next
    // is the one HostOneShots later reports.
    AudioClip* clip = LevelClip(*StartTestAudio(), 4410);
    clip->SetName(MonoStringToCpp(name).c_str());
    return GameWrapper(clip);
}

// "clip@volume " for each one-shot the source holds, oldest first.
MonoString* HostOneShots(MonoObject* wrapper)
{
    // The wrapper leads to the native source through its cached pointer. When that is null, the
    // result is an empty string, the same as for a source with no one-shots.
    AudioSource* source = static_cast<AudioSource*>(GetCachedPtrFromScriptingWrapper(wrapper));
    std::string text;
    if (source != nullptr)
        for (const AudioSourceOneShot* shot : source->GetOneShots())
        {
            char volume[32];
            std::snprintf(volume, sizeof(volume), "@%.2f ", shot->volumeScale);
            text += std::string(shot->clip->GetName()) + volume;
        }
    return reinterpret_cast<MonoString*>(GameString(text));
}
}

namespace
{
class UiKitControls : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test, but the scene is built by the first call in the process.
        // State that a case leaves in the scene is therefore still there for the next one.
        EnsureUiKitScene();
        // The animation cases build their clips through the motion cases' host call.
        static bool registered = false;
        if (!registered)
        {
            RegisterUiKitMotionCalls();
            // The runtime finds these functions by the full text of namespace, class and method,
            // so renaming either side means changing both.
            mono_add_internal_call("UiKitFixtures.ControlHost::LevelClip", reinterpret_cast<const void*>(&HostLevelClip));
            mono_add_internal_call("UiKitFixtures.ControlHost::OneShots", reinterpret_cast<const void*>(&HostOneShots));
        }
        registered = true;
    }
};
}

TEST_F(UiKitControls, ScrollPanelDragsCoastsAndSpringsBack) { EXPECT_EQ(RunGameCase("ScrollCases", "DragsCoastsAndSpringsBack"), ""); }
TEST_F(UiKitControls, ScrollPanelCoastsOnRealTimeAndTheWheel) { EXPECT_EQ(RunGameCase("ScrollCases", "CoastsOnRealTimeAndTheWheel"), ""); }
TEST_F(UiKitControls, ScrollBarLayoutValuesAndPointer) { EXPECT_EQ(RunGameCase("ScrollCases", "BarLayoutValuesAndPointer"), ""); }
TEST_F(UiKitControls, PanelSpringArrivesAndShiftsTheClip) { EXPECT_EQ(RunGameCase("ScrollCases", "PanelSpringArrivesAndShiftsTheClip"), ""); }

TEST_F(UiKitControls, ObjectDraggerDragsLocksAxesAndKeepsInside) { EXPECT_EQ(RunGameCase("DraggerCases", "DragsLocksAxesAndKeepsInsideTheClip"), ""); }
TEST_F(UiKitControls, ObjectDraggerCoastsOnTheWheel) { EXPECT_EQ(RunGameCase("DraggerCases", "CoastsOnTheWheel"), ""); }

TEST_F(UiKitControls, KeyShortcutsAndFocusLinks) { EXPECT_EQ(RunGameCase("TriggerCases", "KeysAndFocusLinks"), ""); }
TEST_F(UiKitControls, MessageTriggersRelaysAndActivation) { EXPECT_EQ(RunGameCase("TriggerCases", "MessageTriggersRelaysAndActivation"), ""); }

TEST_F(UiKitControls, ColourFeedbackAndPushButton) { EXPECT_EQ(RunGameCase("FeedbackCases", "ColourFeedbackAndPushButton"), ""); }
TEST_F(UiKitControls, OffsetRotationAndScaleFeedback) { EXPECT_EQ(RunGameCase("FeedbackCases", "OffsetRotationAndScaleFeedback"), ""); }
TEST_F(UiKitControls, SpriteSwapFeedback) { EXPECT_EQ(RunGameCase("FeedbackCases", "SpriteSwapFeedback"), ""); }
TEST_F(UiKitControls, TweenTriggersByThePlayTriggerTable) { EXPECT_EQ(RunGameCase("PlayTriggerCases", "TweenTriggersByTheTable"), ""); }
TEST_F(UiKitControls, TweenTriggersGroupsActivationAndFinish) { EXPECT_EQ(RunGameCase("PlayTriggerCases", "TweenTriggersGroupsActivationAndFinish"), ""); }

TEST_F(UiKitControls, ToggleBoxesRadioGroupsAndReports) { EXPECT_EQ(RunGameCase("ToggleCases", "ChecksRadioGroupsAndReports"), ""); }
TEST_F(UiKitControls, ToggleFollowersSwitchTheirTargets) { EXPECT_EQ(RunGameCase("ToggleCases", "FollowersSwitchTheirTargets"), ""); }

TEST_F(UiKitControls, CameraDraggerPansKeepsTheViewInsideAndCoasts) { EXPECT_EQ(RunGameCase("CameraDraggerCases", "PansKeepsTheViewInsideAndCoasts"), ""); }
TEST_F(UiKitControls, CameraDragRelayForwardsTouches) { EXPECT_EQ(RunGameCase("CameraDraggerCases", "RelayForwardsTouchesToTheCamera"), ""); }
TEST_F(UiKitControls, AnimationTriggersAndTheToggleBoxesAnimation) { EXPECT_EQ(RunGameCase("AnimationTriggerCases", "PlaysInTheTriggersDirection"), ""); }
// The drop-down's click sounds use the same audio host calls.
TEST_F(UiKitControls, DropDownChoicesPlayTheClickSounds) { EXPECT_EQ(RunGameCase("DropDownCases", "ChoicesPlayTheClickSounds"), ""); }
TEST_F(UiKitControls, SoundFeedbackByTrigger) { EXPECT_EQ(RunGameCase("FeedbackCases", "SoundFeedbackByTrigger"), ""); }
