#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

namespace
{
class UiKitMotion : public testing::Test
{
protected:
    void SetUp() override { EnsureUiKitScene(); }
};
}

TEST_F(UiKitMotion, UpdateManagerOrderSkipsAndRemoval) { EXPECT_EQ(RunGameCase("UpdateManagerCases", "OrderSkipsAndRemoval"), ""); }
TEST_F(UiKitMotion, UpdateManagerDelayedDestroysAndSelfRemoval) { EXPECT_EQ(RunGameCase("UpdateManagerCases", "DelayedDestroysAndSelfRemoval"), ""); }
TEST_F(UiKitMotion, UpdateManagerLoopIterator) { EXPECT_EQ(RunGameCase("UpdateManagerCases", "LoopIterator"), ""); }

TEST_F(UiKitMotion, TweenTimingAndStyles) { EXPECT_EQ(RunGameCase("TweenCases", "TimingAndStyles"), ""); }
TEST_F(UiKitMotion, TweenDelayAndClocks) { EXPECT_EQ(RunGameCase("TweenCases", "DelayAndClocks"), ""); }
TEST_F(UiKitMotion, TweenEasingAndCurves) { EXPECT_EQ(RunGameCase("TweenCases", "EasingAndCurves"), ""); }
TEST_F(UiKitMotion, EveryTweenDrivesItsProperty) { EXPECT_EQ(RunGameCase("TweenCases", "EveryTweenDrivesItsProperty"), ""); }
TEST_F(UiKitMotion, TransformTweenCarriesAndParents) { EXPECT_EQ(RunGameCase("TweenCases", "TransformTweenCarriesAndParents"), ""); }
TEST_F(UiKitMotion, TweenLightMaterialAndAudioSwitches) { EXPECT_EQ(RunGameCase("TweenCases", "LightMaterialAndAudioSwitches"), ""); }
TEST_F(UiKitMotion, ColourTweenOnScreen) { EXPECT_EQ(RunGameCase("TweenCases", "ColourTweenOnScreen"), ""); }
