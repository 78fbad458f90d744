#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"

TEST(GameClock, UnixSecondsNearTheEpoch)
{
    EXPECT_EQ(RunGameCase("ClockCases", "UnixSecondsNearTheEpoch"), "");
}

TEST(GameClock, DayKeysChangeAtFiveLocalTime)
{
    EXPECT_EQ(RunGameCase("ClockCases", "DayKeysChangeAtFive"), "");
}

TEST(GameClock, LocalTimesAcrossSummerTime)
{
    EXPECT_EQ(RunGameCase("ClockCases", "LocalTimesAcrossSummerTime"), "");
}

TEST(GameClock, SetClockRunsWithTheFrames)
{
    ASSERT_EQ(RunGameCase("ClockCases", "StartAtNoon"), "");
    RunGameFrame(1.5);
    ASSERT_EQ(RunGameCase("ClockCases", "MoveAnHour"), "");
    RunGameFrame(2.25);
    EXPECT_EQ(RunGameCase("ClockCases", "RanWithTheFrames"), "");
}

// At the end of the date range the clock stays on the last day it can hold, and a save still
// writes the visit.
TEST(GameClock, ASaveAtTheEndOfTheDateRangeWritesTheVisit)
{
    ASSERT_EQ(RunGameCase("ClockCases", "StartAtTheEndOfTheDateRange"), "");
    RunGameFrame(2.0);
    EXPECT_EQ(RunGameCase("ClockCases", "ASaveAtTheEndOfTheDateRangeWritesTheVisit"), "");
}
