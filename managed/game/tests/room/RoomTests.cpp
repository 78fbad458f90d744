#include <gtest/gtest.h>

#include <string>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
// Every room case also fails on an error or exception its scripts logged (a coroutine that
// raises only logs).
class RoomCase : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureRoomScene();
        ClearCaptured();
    }
    void TearDown() override
    {
        for (const CapturedLogEntry& entry : CapturedLog())
        {
            std::string text = entry.message;
            bool failure = text.find("Exception") != std::string::npos || text.find("rror") != std::string::npos;
            EXPECT_FALSE(failure) << text;
        }
    }
};

using RoomSchedule = RoomCase;
}

TEST_F(RoomSchedule, StartWithoutFoodHandsOverToVisitors) { EXPECT_EQ(RunGameCase("ScheduleCases", "StartWithoutFoodHandsOverToVisitors"), ""); }
TEST_F(RoomSchedule, TickBooksIdleSecondsAndDoorSoundsByState) { EXPECT_EQ(RunGameCase("ScheduleCases", "TickTable"), ""); }
TEST_F(RoomSchedule, DoorSoundsOnReachingAndLeavingClosed) { EXPECT_EQ(RunGameCase("ScheduleCases", "DoorSoundSequence"), ""); }
TEST_F(RoomSchedule, NightWindowsAcrossSummerTime) { EXPECT_EQ(RunGameCase("ScheduleCases", "NightWindowsAcrossSummerTime"), ""); }
TEST_F(RoomSchedule, ArrivalsDueByQuarterOfTheFood) { EXPECT_EQ(RunGameCase("ScheduleCases", "ArrivalsDueByQuarter"), ""); }
TEST_F(RoomSchedule, ArrivalsWhileTheFoodRunsAndAfterAResume) { EXPECT_EQ(RunGameCase("ScheduleCases", "ArrivalsWhileTheFoodRuns"), ""); }
TEST_F(RoomSchedule, CatchUpAfterHoursAway) { EXPECT_EQ(RunGameCase("ScheduleCases", "CatchUpAfterHoursAway"), ""); }
TEST_F(RoomSchedule, TutorialRoomStartsEmpty) { EXPECT_EQ(RunGameCase("ScheduleCases", "TutorialRoomStartsEmpty"), ""); }
TEST_F(RoomSchedule, SavedRoomRestoredUpToTheLimit) { EXPECT_EQ(RunGameCase("ScheduleCases", "SavedRoomRestored"), ""); }
TEST_F(RoomSchedule, NoCandidateMeansNoArrival) { EXPECT_EQ(RunGameCase("ScheduleCases", "NoCandidateNoArrival"), ""); }
TEST_F(RoomSchedule, RareArrivalsSpreadOverTheCapacity) { EXPECT_EQ(RunGameCase("ScheduleCases", "RareArrivalsSpread"), ""); }
