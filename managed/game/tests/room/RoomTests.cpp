/*
 * Runs the managed cases for a room: its schedule of arrivals, scenery, visitors, characters and
 * one drawn frame. Each test hands a class and method name to RunGameCase and passes when an empty
 * string comes back, so the detailed checks live in the test assembly and their failures arrive as
 * text. The suite names are aliases of one fixture type built on EnsureRoomScene, which does its
 * work once per process; resources, tags and script orders therefore stay in place from one case
 * to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/fixtures/SceneCase.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
using RoomCase = SceneCase<EnsureRoomScene>;

using RoomSchedule = RoomCase;
}

TEST_F(RoomSchedule, StartWithoutFoodHandsOverToVisitors) { EXPECT_EQ(RunGameCase("ScheduleCases", "StartWithoutFoodHandsOverToVisitors"), ""); }
// The managed method has a shorter name than the test, here TickTable. Filter by the test's name,
// but look for the second string in the managed code.
TEST_F(RoomSchedule, TickBooksIdleSecondsAndDoorSoundsByState) { EXPECT_EQ(RunGameCase("ScheduleCases", "TickTable"), ""); }
TEST_F(RoomSchedule, DoorSoundsOnReachingAndLeavingClosed) { EXPECT_EQ(RunGameCase("ScheduleCases", "DoorSoundSequence"), ""); }
TEST_F(RoomSchedule, NightWindowsAcrossSummerTime) { EXPECT_EQ(RunGameCase("ScheduleCases", "NightWindowsAcrossSummerTime"), ""); }
TEST_F(RoomSchedule, ArrivalsDueByQuarterOfTheFood) { EXPECT_EQ(RunGameCase("ScheduleCases", "ArrivalsDueByQuarter"), ""); }
TEST_F(RoomSchedule, ArrivalsWhileTheFoodRunsAndAfterAResume) { EXPECT_EQ(RunGameCase("ScheduleCases", "ArrivalsWhileTheFoodRuns"), ""); }
TEST_F(RoomSchedule, CatchUpAfterHoursAway) { EXPECT_EQ(RunGameCase("ScheduleCases", "CatchUpAfterHoursAway"), ""); }
TEST_F(RoomSchedule, TutorialRoomStartsEmpty) { EXPECT_EQ(RunGameCase("ScheduleCases", "TutorialRoomStartsEmpty"), ""); }
TEST_F(RoomSchedule, SavedRoomRestoredUpToTheLimit) { EXPECT_EQ(RunGameCase("ScheduleCases", "SavedRoomRestored"), ""); }
TEST_F(RoomSchedule, NoCandidateMeansNoArrival) { EXPECT_EQ(RunGameCase("ScheduleCases", "NoCandidateNoArrival"), ""); }
// Managed cases can fix the scripts' random numbers through RoomHost.Seed, which makes a spread of
// arrivals repeatable.
TEST_F(RoomSchedule, RareArrivalsSpreadOverTheCapacity) { EXPECT_EQ(RunGameCase("ScheduleCases", "RareArrivalsSpread"), ""); }

namespace
{
using RoomScenery = RoomCase;
using RoomVisitors = RoomCase;
using RoomCharacters = RoomCase;
using RoomFrame = RoomCase;
}

// These suites share the fixture type of RoomSchedule. Separate names let a filter such as
// "RoomScenery.*" run one area alone.
TEST_F(RoomScenery, DoorStrokesDurationsClipsAndTheClosedTest) { EXPECT_EQ(RunGameCase("SceneryCases", "DoorStrokes"), ""); }
TEST_F(RoomScenery, PeekOnlyIntoAnEmptyOpenRoom) { EXPECT_EQ(RunGameCase("SceneryCases", "PeekOnlyIntoAnEmptyOpenRoom"), ""); }
// The host registers one and the same movie under all nine room paths, so a difference between
// rooms seen here cannot come from the movie's contents.
TEST_F(RoomScenery, DecorationsOfEveryRoom) { EXPECT_EQ(RunGameCase("SceneryCases", "DecorationsOfEveryRoom"), ""); }
// The host's clip keeps sounding until it is stopped, because nothing mixes audio; a case cannot
// wait for it to run out.
TEST_F(RoomScenery, FoodDropTimingAndSounds) { EXPECT_EQ(RunGameCase("SceneryCases", "FoodDrop"), ""); }
TEST_F(RoomScenery, GridCellsSharedEdgesAndCellLists) { EXPECT_EQ(RunGameCase("SceneryCases", "GridCells"), ""); }
TEST_F(RoomScenery, LeavingTheRoomLeavesNoMovieMeshesBehind) { EXPECT_EQ(RunGameCase("SceneryCases", "LeavingLeavesNoMeshes"), ""); }

TEST_F(RoomVisitors, NextVisitorTimesWithIdleSecondsAndTheNight) { EXPECT_EQ(RunGameCase("VisitorCases", "NextVisitorTimes"), ""); }
TEST_F(RoomVisitors, VisitorsOnlyBehindClosedDoorsOnePerCharacter) { EXPECT_EQ(RunGameCase("VisitorCases", "VisitorsBehindClosedDoors"), ""); }
TEST_F(RoomVisitors, LoopsHandOverAroundAFood) { EXPECT_EQ(RunGameCase("VisitorCases", "LoopsHandOver"), ""); }
TEST_F(RoomVisitors, TouchesShakeAndDriveOff) { EXPECT_EQ(RunGameCase("VisitorCases", "TouchesShakeAndDriveOff"), ""); }

TEST_F(RoomCharacters, HitPointsVoiceAndFlinch) { EXPECT_EQ(RunGameCase("CharacterCases", "HitPointsAndFlinch"), ""); }
// Which script updates first within a frame follows the execution orders EnsureRoomScene gave the
// script assets, so a result tied to a single frame depends on them.
TEST_F(RoomCharacters, CollectedInTheFrameItArrives) { EXPECT_EQ(RunGameCase("CharacterCases", "CollectedInTheFrameItArrives"), ""); }
TEST_F(RoomCharacters, CollectSoundsAndSparklesByCombo) { EXPECT_EQ(RunGameCase("CharacterCases", "CollectSoundsAndSparklesByCombo"), ""); }
TEST_F(RoomCharacters, CombosPayMoneyNeverScore) { EXPECT_EQ(RunGameCase("CharacterCases", "CombosPayMoneyNotScore"), ""); }
TEST_F(RoomCharacters, TargetsOnlyInFreeCells) { EXPECT_EQ(RunGameCase("CharacterCases", "TargetsOnlyInFreeCells"), ""); }
TEST_F(RoomCharacters, FloorEdgesHoldCharactersBack) { EXPECT_EQ(RunGameCase("CharacterCases", "FloorEdges"), ""); }
TEST_F(RoomCharacters, WalkStepsLandAsPlainWrites) { EXPECT_EQ(RunGameCase("CharacterCases", "WalkStepsLandAsPlainWrites"), ""); }
TEST_F(RoomCharacters, TableAreaAndSpeeds) { EXPECT_EQ(RunGameCase("CharacterCases", "TableAreaAndSpeeds"), ""); }
TEST_F(RoomCharacters, ScaleProbeShowsScalesAndSpreadsRareArrivals) { EXPECT_EQ(RunGameCase("CharacterCases", "ScaleProbe"), ""); }
TEST_F(RoomCharacters, ActionAndEffectChangesAllocateNothingOnceShown)
{
    EXPECT_EQ(RunGameCase("CharacterCases", "ActionAndEffectChangesAllocateNothingOnceShown"), "");
}
// Taps count once because EnsureRoomScene makes the host answer as the device; as the editor, the
// kit would take the emulated mouse events as well.
TEST_F(RoomCharacters, TouchesThroughTheCamera) { EXPECT_EQ(RunGameCase("CharacterCases", "TouchesThroughTheCamera"), ""); }

TEST_F(RoomFrame, CharacterAtAKnownWorldPointShowsItsColour) { EXPECT_EQ(RunGameCase("FrameCases", "CharacterAtAKnownPoint"), ""); }
