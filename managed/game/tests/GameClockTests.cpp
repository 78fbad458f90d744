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
