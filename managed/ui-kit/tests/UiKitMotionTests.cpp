/*
 * Runs the managed cases for the update manager, tweens, animations, sprite shapes and stretching,
 * one RunGameCase call per test, where an empty string means success. Besides the scene, the
 * fixture registers a native call that lets managed code add an animation component with slide
 * clips to an object. That registration has to come before the first managed use of the call, so
 * it is part of SetUp and not of a single test.
 */
#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

// Defined in UiKitMotionHost.cpp and declared here by hand, since no header carries it; a change
// to its signature must be made in both places or the link fails.
void RegisterUiKitMotionCalls();

namespace
{
class UiKitMotion : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureUiKitScene();
        // A function-local static outlives the fixture object, which is new for each test, so the
        // registration happens in the first test to run, whichever that is, and later tests skip
        // it. It also works when a filter runs one test alone.
        static bool registered = false;
        if (!registered)
            RegisterUiKitMotionCalls();
        registered = true;
    }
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

TEST_F(UiKitMotion, ActiveAnimationForwardReverseAndToggle) { EXPECT_EQ(RunGameCase("ActiveAnimationCases", "ForwardReverseAndToggle"), ""); }
TEST_F(UiKitMotion, ActiveAnimationEnableAndDisableRules) { EXPECT_EQ(RunGameCase("ActiveAnimationCases", "EnableAndDisableRules"), ""); }
TEST_F(UiKitMotion, ActiveAnimationFinishOrderAndAllStates) { EXPECT_EQ(RunGameCase("ActiveAnimationCases", "FinishOrderAndAllStates"), ""); }

// ShapeCases is spread over test names that begin with Filled, Tiled, Texture, Flipbook and Fills,
// so no single name prefix selects its six tests.
TEST_F(UiKitMotion, FilledSpriteCorners) { EXPECT_EQ(RunGameCase("ShapeCases", "FillCorners"), ""); }
TEST_F(UiKitMotion, FilledPiesGrowWithoutGaps) { EXPECT_EQ(RunGameCase("ShapeCases", "PiesGrowWithoutGaps"), ""); }
TEST_F(UiKitMotion, TiledSpriteTilesAndTheirCuts) { EXPECT_EQ(RunGameCase("ShapeCases", "TilesAndTheirCuts"), ""); }
TEST_F(UiKitMotion, TextureWidgetOwnsItsMaterial) { EXPECT_EQ(RunGameCase("ShapeCases", "TextureWidgetOwnsItsMaterial"), ""); }
TEST_F(UiKitMotion, FlipbookOrderAndStepping) { EXPECT_EQ(RunGameCase("ShapeCases", "FlipbookOrderAndStepping"), ""); }
TEST_F(UiKitMotion, FillsAndTilesOnScreen) { EXPECT_EQ(RunGameCase("ShapeCases", "ShapesOnScreen"), ""); }

TEST_F(UiKitMotion, AreaScalerModes) { EXPECT_EQ(RunGameCase("StretchCases", "ScalerModes"), ""); }
TEST_F(UiKitMotion, OrthoCameraFitter) { EXPECT_EQ(RunGameCase("StretchCases", "CameraFitter"), ""); }
TEST_F(UiKitMotion, AnchorSidesOffsetsAndContainers) { EXPECT_EQ(RunGameCase("StretchCases", "AnchorSidesOffsetsAndContainers"), ""); }
TEST_F(UiKitMotion, ScalerAndAnchorInScreenRootPixels) { EXPECT_EQ(RunGameCase("StretchCases", "ScreenRootMeasures"), ""); }
