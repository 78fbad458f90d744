#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace
{
// The process's time zone for one case, then the zone it had: the local times of the cases
// follow it, whatever zone the process started in.
class CaseZone
{
public:
    explicit CaseZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_Previous = previous;
        Use(zone);
    }
    ~CaseZone() { Use(m_Previous ? m_Previous->c_str() : nullptr); }

private:
    static void Use(const char* zone)
    {
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
        RunGameCase("ClockCases", "ZoneChanged");
    }

    std::optional<std::string> m_Previous;
};

const char* const kSummerTimeZone = "Europe/Berlin";
}

TEST(GameClock, UnixSecondsNearTheEpoch)
{
    EXPECT_EQ(RunGameCase("ClockCases", "UnixSecondsNearTheEpoch"), "");
}

TEST(GameClock, DayKeysChangeAtFiveLocalTime)
{
    CaseZone zone(kSummerTimeZone);
    EXPECT_EQ(RunGameCase("ClockCases", "DayKeysChangeAtFive"), "");
}

TEST(GameClock, LocalTimesAcrossSummerTime)
{
    CaseZone zone(kSummerTimeZone);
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
    CaseZone zone(kSummerTimeZone);
    ASSERT_EQ(RunGameCase("ClockCases", "StartAtTheEndOfTheDateRange"), "");
    RunGameFrame(2.0);
    EXPECT_EQ(RunGameCase("ClockCases", "ASaveAtTheEndOfTheDateRangeWritesTheVisit"), "");
}
