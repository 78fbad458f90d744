/*
 * Runs the managed tutorial cases in three groups: step logic, touch input and the overlay with
 * its pointers. Each test makes one RunGameCase call and passes when the returned text is empty,
 * so the checks themselves live on the managed side. The groups are aliases of a single fixture
 * type built on EnsureRoomScene, which gives them the same set-up but separate suite names.
 */
#include <gtest/gtest.h>

#include <string>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/fixtures/SceneCase.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
using TutorialCase = SceneCase<EnsureRoomScene>;

using TutorialSteps = TutorialCase;
using TutorialInput = TutorialCase;
}

// The managed method is chosen by the two strings, not by the gtest name, and the two may differ,
// as here. Renaming a managed method means changing its string too.
TEST_F(TutorialSteps, PhasesFirstStepsAndScenes) { EXPECT_EQ(RunGameCase("StepCases", "PhasesAndScenes"), ""); }
TEST_F(TutorialSteps, WhereTheTutorialIsHere) { EXPECT_EQ(RunGameCase("StepCases", "WhereTheTutorialIsHere"), ""); }
TEST_F(TutorialSteps, ActionCodesAcceptedByEachStep) { EXPECT_EQ(RunGameCase("StepCases", "ActionsAcceptedByStep"), ""); }
TEST_F(TutorialSteps, ActionsIgnoredOutsideTheTutorialsScene) { EXPECT_EQ(RunGameCase("StepCases", "ActionsIgnoredElsewhere"), ""); }
TEST_F(TutorialSteps, InterruptedPhaseStartsAgain) { EXPECT_EQ(RunGameCase("StepCases", "InterruptedPhaseStartsAgain"), ""); }
TEST_F(TutorialSteps, TapsAtTheFirstAndLastSteps) { EXPECT_EQ(RunGameCase("StepCases", "TapsAtTheFirstAndLastSteps"), ""); }
TEST_F(TutorialSteps, OverlayShownOrHiddenByScene) { EXPECT_EQ(RunGameCase("StepCases", "RefreshByScene"), ""); }
TEST_F(TutorialSteps, SceneChangesRedirectedToThePhasesScene) { EXPECT_EQ(RunGameCase("StepCases", "SceneChangesRedirected"), ""); }

// A separate suite name lets a filter such as TutorialInput.* run the touch cases without the step
// cases.
TEST_F(TutorialInput, OnlyTheTargetTakesTouches) { EXPECT_EQ(RunGameCase("InputCases", "OnlyTheTargetTakesTouches"), ""); }
TEST_F(TutorialInput, HiddenPanelsIsolatedBeforeTheyOpen) { EXPECT_EQ(RunGameCase("InputCases", "HiddenPanelsIsolatedBeforeTheyOpen"), ""); }
TEST_F(TutorialInput, HeaderUsableInTheGuideScene) { EXPECT_EQ(RunGameCase("InputCases", "HeaderUsableInTheGuideScene"), ""); }
TEST_F(TutorialInput, DoorSequencesBringGuestsAndVisitors) { EXPECT_EQ(RunGameCase("InputCases", "DoorSequences"), ""); }
TEST_F(TutorialInput, GuestsTouchableAndAnEmptyRoomMovesOn) { EXPECT_EQ(RunGameCase("InputCases", "GuestsTouchable"), ""); }
TEST_F(TutorialInput, FoodOfTheFirstRoomEndsAtTheSecondVisit) { EXPECT_EQ(RunGameCase("InputCases", "FoodEndsAtStep20"), ""); }

namespace
{
using TutorialOverlay = TutorialCase;
}

// This alias adds no set-up of its own: the pointer cases start from the same fixture as the step
// and input cases.
TEST_F(TutorialOverlay, PointersTurnedAndPlaced) { EXPECT_EQ(RunGameCase("PointerCases", "PointersTurnedAndPlaced"), ""); }
TEST_F(TutorialOverlay, PointersBobUntilTheStepChanges) { EXPECT_EQ(RunGameCase("PointerCases", "PointersBobUntilTheStepChanges"), ""); }
TEST_F(TutorialOverlay, LifetimeHidesEveryPointer) { EXPECT_EQ(RunGameCase("PointerCases", "LifetimeHidesEveryPointer"), ""); }
TEST_F(TutorialOverlay, MessageGuideAndTapMark) { EXPECT_EQ(RunGameCase("PointerCases", "MessageGuideAndTapMark"), ""); }
TEST_F(TutorialOverlay, OverlayTapsThroughTheDispatcher) { EXPECT_EQ(RunGameCase("PointerCases", "OverlayTapsThroughTheDispatcher"), ""); }
