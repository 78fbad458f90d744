#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
class UiKitControls : public testing::Test
{
protected:
    void SetUp() override { EnsureUiKitScene(); }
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
