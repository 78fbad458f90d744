/*
 * Drives TimeManager with scripted clocks, so that frame times, fixed steps and limiter sleeps can
 * be compared with numbers worked out beforehand. Most tests call Frame, which sets the clock,
 * updates the dynamic time and runs the fixed steps until none is left. The first two frames after
 * a reset are special: the first keeps time at zero and the second advances by a set 0.02, so
 * measured time starts with the third. The limiter tests call Update instead and look at the
 * recorded sleeps, the stamp and the number of readings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Input/TimeManager.h"

namespace
{
// A clock that stands still unless the test moves it; sleeping moves it.
class ScriptedClock : public TimeManagerClock
{
public:
    double now = 0.0;
    // Lets time pass during a loop that only reads the clock, as the limiter does after its sleep.
    double advancePerReading = 0.0;
    int readings = 0;
    std::vector<double> sleeps;

    double GetTimeSinceStartup() override
    {
        readings++;
        // The reading is taken before the clock moves on, so the first one equals the value that
        // the test set.
        double reading = now;
        now += advancePerReading;
        return reading;
    }
    void Sleep(double seconds) override
    {
        sleeps.push_back(seconds);
        now += seconds;
    }
};

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new TimeManager(kMemDefault, kCreateObjectDefault);
        // The clock is set before the reset, because the reset takes its zero time from the clock
        // in use.
        manager->SetClock(&clock);
        manager->ResetTime();
    }
    void TearDown() override { delete manager; }

    // Runs one frame with the clock at the given reading; returns the fixed
    // times of the steps the frame ran.
    std::vector<double> Frame(double reading)
    {
        clock.now = reading;
        manager->UpdateClocks();
        std::vector<double> steps;
        // Running until false also puts the active clock back on dynamic time, so getters called
        // after Frame read the frame and not its last fixed step.
        while (manager->StepFixedTime())
            steps.push_back(manager->GetCurTime());
        return steps;
    }

    ScriptedClock clock;
    TimeManager* manager = nullptr;
};

TEST_F(TimeManagerTest, FirstFrameKeepsTimeAtZeroWithPlayingDelta)
{
    // The 5 seconds since the reset are not counted. Delta time still reads 0.02, so code that
    // divides by it or scales with it works in the first frame.
    Frame(5.0);
    EXPECT_EQ(0.0, manager->GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, manager->GetDeltaTime());
    EXPECT_FLOAT_EQ(50.0f, manager->GetInvDeltaTime());
    EXPECT_EQ(1, manager->GetFrameCount());
    EXPECT_EQ(1, manager->GetRenderFrameCount());
}

TEST_F(TimeManagerTest, ClockRulesAsFrameTables)
{
    struct Step
    {
        float timeScale;
        double reading;     // clock reading of the frame
        double expectedTime;
        float expectedDelta;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Reset at reading 0; the first frame only clears its flag; the second
    // advances by 0.02 scaled (pause-reset), and measures from there on.
    const double kMinAdvance = 9.999999747378752e-06;
    // The product is formed in float and then widened. The float nearest to a third is off by
    // about 1e-8, more than the tolerance of 1e-9 used below, so a plain 1.0 / 3 would not match.
    const double kMaxStep = static_cast<double>(1.0f * 0.33333334f);
    // Each row holds scale, reading, expected time and expected delta. In the stall case the clock
    // goes from 1 to 3, yet time gains only 0.333; the frame at 3.016 then adds 0.016, so the cut
    // time is not made up later. For the clock that stands still, the tiny advance stays the same
    // at scale 3.
    const Case cases[] = {
        {"pause reset then exact frames at scale 1",
         {{1, 1, 0, 0.02f}, {1, 1, 0.02, 0.02f}, {1, 1.016, 0.036, 0.016f}, {1, 1.032, 0.052, 0.016f}}},
        {"pause reset is scaled",
         {{2, 1, 0, 0.02f}, {2, 1, static_cast<double>(2.0f * 0.02f), 2.0f * 0.02f}}},
        {"stall is clamped to the maximum step, later frames measure from the new time",
         {{1, 1, 0, 0.02f}, {1, 1, 0.02, 0.02f}, {1, 3, 0.02 + kMaxStep, static_cast<float>(kMaxStep)},
          {1, 3.016, 0.02 + kMaxStep + 0.016, 0.016f}}},
        {"stall at scale 2 advances twice the maximum step",
         {{2, 1, 0, 0.02f}, {2, 1, static_cast<double>(2.0f * 0.02f), 0.04f},
          {2, 5, static_cast<double>(2.0f * 0.02f) + static_cast<double>(2.0f * 0.33333334f), 2.0f * 0.33333334f}}},
        {"a clock that did not move still advances, unscaled",
         {{3, 1, 0, 0.02f}, {3, 1, static_cast<double>(3.0f * 0.02f), 0.06f},
          {3, 1, static_cast<double>(3.0f * 0.02f) + kMinAdvance, static_cast<float>(kMinAdvance)}}},
        {"scaled frames take elapsed times the scale",
         {{0.5f, 1, 0, 0.02f}, {0.5f, 1, 0.01, 0.01f}, {0.5f, 1.1, 0.01 + static_cast<double>(0.1f * 0.5f), 0.05f}}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt by hand to give each case a new manager. Calling the two as a
        // pair leaves exactly one manager for the final TearDown to delete.
        TearDown();
        SetUp();
        int index = 0;
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(index++);
            // Set before the frame runs, as the frame scales its advance with it.
            manager->SetTimeScale(step.timeScale);
            Frame(step.reading);
            EXPECT_NEAR(step.expectedTime, manager->GetDynamicTime().m_CurFrameTime, 1e-9);
            EXPECT_NEAR(step.expectedDelta, manager->GetDynamicTime().m_DeltaTime, 1e-6f);
        }
    }
}

TEST_F(TimeManagerTest, ExactPathUsesTheClockReadingAndKeepsZeroTime)
{
    Frame(1.0);
    Frame(1.0);  // pause reset: game time 0.02, zero time 1 - 0.02
    double zero = manager->GetZeroTime();
    double previous = manager->GetDynamicTime().m_CurFrameTime;
    Frame(1.0 + 0.016);
    // The time is the reading minus the zero time, 1.016 - 0.98 = 0.036. Exact comparison shows
    // that it is not summed up from float deltas, which would gather rounding errors.
    EXPECT_EQ(1.016 - zero, manager->GetDynamicTime().m_CurFrameTime);
    EXPECT_EQ(static_cast<float>(1.016 - zero - previous), manager->GetDeltaTime());
    EXPECT_EQ(zero, manager->GetZeroTime());
}

TEST_F(TimeManagerTest, TimeScaleZeroFreezesTimeAndRunsNoFixedStep)
{
    manager->SetTimeScale(0.0f);
    EXPECT_EQ(1u, Frame(1.0).size());  // only the first step after the reset
    EXPECT_TRUE(Frame(1.0).empty());
    // Game time is exactly 0 after the scaled pause reset: delta reads 0.02.
    EXPECT_EQ(0.0, manager->GetDynamicTime().m_CurFrameTime);
    EXPECT_EQ(0.02f, manager->GetDynamicTime().m_DeltaTime);

    manager->ResetTime();
    manager->SetTimeScale(1.0f);
    Frame(1.0);
    Frame(1.0);
    Frame(1.03);  // game time 0.05, fixed time 0.04
    const double frozen = manager->GetDynamicTime().m_CurFrameTime;
    manager->SetTimeScale(0.0f);
    // An ordinary frame, a short one and a stall: at scale 0 none of them may move time, not even
    // by the smallest advance.
    for (double reading : {1.05, 1.06, 4.0})
    {
        SCOPED_TRACE(reading);
        EXPECT_TRUE(Frame(reading).empty());
        EXPECT_EQ(frozen, manager->GetDynamicTime().m_CurFrameTime);
        EXPECT_EQ(0.0f, manager->GetDynamicTime().m_DeltaTime);
        // The inverse of a zero delta reads 1, as SafeReciprocal gives, and never infinity.
        EXPECT_EQ(1.0f, manager->GetDynamicTime().m_InvDeltaTime);
    }
}

TEST_F(TimeManagerTest, FixedStepsFillTheFrameFromFixedTimeZero)
{
    // The first fixed step runs in the first frame, at fixed time 0.
    EXPECT_EQ(std::vector<double>{0.0}, Frame(1.0));
    EXPECT_FALSE(manager->IsUsingFixedTimeStep());
    std::vector<double> second = Frame(1.0);  // game time 0.02
    ASSERT_EQ(1u, second.size());
    EXPECT_NEAR(0.02, second[0], 1e-6);

    Frame(1.0 + 0.03);   // 0.05: fixed 0.02 (done), 0.04
    Frame(1.0 + 0.08);   // 0.10: 0.06, 0.08, 0.10
    // The count below rests on this: from 0.08 the next frame would run three steps, not two.
    ASSERT_NEAR(0.10, manager->GetFixedTime().m_CurFrameTime, 1e-6);
    std::vector<double> steps = Frame(1.0 + 0.13);  // 0.10 -> 0.15
    // Steps run while they fit into the frame: 0.12 and 0.14 do, 0.16 lies past 0.15. The
    // remaining 0.01 counts towards the next frame.
    ASSERT_EQ(2u, steps.size());
    EXPECT_NEAR(0.12, steps[0], 1e-6);
    EXPECT_NEAR(0.14, steps[1], 1e-6);
    EXPECT_NEAR(0.15, manager->GetCurTime(), 1e-9);  // back on the dynamic clock
}

TEST_F(TimeManagerTest, StepFixedTimeRightAfterResetRunsOnceAtZero)
{
    // No frame has run yet, so dynamic time is 0. The step at time 0 is allowed once; the next
    // would be at 0.02 and has to wait.
    EXPECT_TRUE(manager->StepFixedTime());
    EXPECT_EQ(0.0, manager->GetCurTime());
    EXPECT_TRUE(manager->IsUsingFixedTimeStep());
    EXPECT_FALSE(manager->StepFixedTime());
    EXPECT_FALSE(manager->IsUsingFixedTimeStep());
}

TEST_F(TimeManagerTest, LevelLoadOffsetAndRealtime)
{
    clock.now = 10.0;
    manager->ResetTime();
    Frame(10.0);
    Frame(10.0);
    // Half a second is over the maximum step, so game time gains only about 0.333. Level time is
    // measured in game time and is unaffected.
    Frame(10.5);
    manager->MarkLevelLoaded();
    EXPECT_NEAR(0.0, manager->GetTimeSinceLevelLoad(), 1e-12);
    Frame(10.6);
    EXPECT_NEAR(0.1, manager->GetTimeSinceLevelLoad(), 1e-9);
    clock.now = 12.25;
    // Realtime reads the clock at the call, without a frame, and ignores clamping: 12.25 minus the
    // reset at 10.
    EXPECT_EQ(2.25, manager->GetRealtimeSinceStartup());
}

TEST_F(TimeManagerTest, CheckConsistencyClampsTheSteps)
{
    struct Case
    {
        float fixed, maximum, expectedFixed, expectedMaximum;
    };
    // The fixed step is limited first, then the maximum is raised to at least that step. So 50
    // becomes 10 and lifts the maximum to 10, not to 50.
    const Case cases[] = {
        {0.0f, 0.33333334f, 0.0001f, 0.33333334f},
        {50.0f, 0.33333334f, 10.0f, 10.0f},
        {0.02f, 0.01f, 0.02f, 0.02f},
        {0.02f, 0.33333334f, 0.02f, 0.33333334f},
    };
    for (const Case& c : cases)
    {
        manager->SetFixedDeltaTime(c.fixed);
        manager->SetMaximumTimestep(c.maximum);
        manager->CheckConsistency();
        EXPECT_EQ(c.expectedFixed, manager->GetFixedDeltaTime());
        EXPECT_EQ(c.expectedMaximum, manager->GetMaximumTimestep());
    }
}

TEST(SafeReciprocalTest, Table)
{
    struct Case
    {
        float x, expected;
    };
    const Case cases[] = {{0.00001f, 1.0f}, {0.0f, 1.0f}, {-2.0f, 1.0f}, {0.5f, 2.0f}, {0.02f, 1.0f / 0.02f}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SafeReciprocal(c.x)) << c.x;
}

TEST_F(TimeManagerTest, LimiterSleepsTheRestAndKeepsCadence)
{
    const double frameTime = 1.0 / 60 - 0.0001;

    clock.now = 1.0;
    manager->Update(60);  // first call only takes the stamp
    EXPECT_EQ(1.0, manager->GetLimiterStamp());
    EXPECT_TRUE(clock.sleeps.empty());

    clock.now = 1.005;
    // After the sleep the limiter polls until the frame time is reached, which needs a clock that
    // moves with each reading.
    clock.advancePerReading = 1e-6;
    manager->Update(60);
    ASSERT_EQ(1u, clock.sleeps.size());
    // The frame time is about 0.01657 and 0.005 of it has passed, leaving a sleep of about
    // 0.01157.
    EXPECT_NEAR(frameTime - 0.005, clock.sleeps[0], 1e-12);
    EXPECT_EQ(1.0 + frameTime, manager->GetLimiterStamp());  // stamp + frame time, not the reading

    // A frame that already took longer is not delayed.
    clock.advancePerReading = 0.0;
    clock.now = 1.5;
    manager->Update(60);
    EXPECT_EQ(1u, clock.sleeps.size());
    // After a late frame the stamp restarts from the reading; keeping the old rhythm would leave a
    // backlog of frames to rush through.
    EXPECT_EQ(1.5, manager->GetLimiterStamp());

    // No target rate: only the stamp moves.
    clock.now = 1.501;
    manager->Update(0);
    EXPECT_EQ(1u, clock.sleeps.size());
    EXPECT_EQ(1.501, manager->GetLimiterStamp());
}

// A clock that stops after the sleep must not keep the limiter polling.
class StoppedAfterSleepClock : public TimeManagerClock
{
public:
    double now = 0.0;
    int readings = 0;
    double GetTimeSinceStartup() override
    {
        readings++;
        return now;
    }
    // Sleeps only half of what was asked and then stands still, so the target time is never
    // reached by waiting.
    void Sleep(double seconds) override { now += seconds * 0.5; }
};

TEST(TimeManagerLimiterTest, StalledClockEndsThePoll)
{
    StoppedAfterSleepClock clock;
    TimeManager manager(kMemDefault, kCreateObjectDefault);
    manager.SetClock(&clock);
    clock.now = 2.0;
    manager.Update(30);
    clock.now = 2.001;
    manager.Update(30);
    // An upper bound rather than an exact count: the poll must give up by itself when readings
    // stop changing.
    EXPECT_LT(clock.readings, 2100);
    // The target was missed, so the stamp is the actual reading and not the old stamp plus the
    // frame time.
    EXPECT_EQ(clock.now, manager.GetLimiterStamp());
}
}
