/*
 * Declares the game clock, which turns readings of a replaceable monotonic clock into frame time
 * and fixed simulation steps. Each frame UpdateClocks moves the dynamic clock, then StepFixedTime
 * is called until it returns false, so that the fixed clock catches up. The getters read the
 * active clock, which is the fixed one during a step and the dynamic one afterwards. Update stands
 * apart: it limits the frame rate and works from its own stamp.
 */
#pragma once

#include "Runtime/BaseClasses/GameManager.h"

// Where the time manager reads the monotonic clock and sleeps; replaced by a
// scripted clock in tests.
class TimeManagerClock
{
public:
    virtual ~TimeManagerClock() {}
    virtual double GetTimeSinceStartup() = 0;
    virtual void Sleep(double seconds) = 0;
};

TimeManagerClock& GetSystemTimeManagerClock();
// The clock that new time managers read: the system clock unless a host installs its
// own (the headless player's run-loop clock); null goes back to the system clock.
TimeManagerClock& GetDefaultTimeManagerClock();
void SetDefaultTimeManagerClock(TimeManagerClock* clock);

float SafeReciprocal(float x);

class TimeManager : public GlobalGameManager
{
public:
    struct TimeHolder
    {
        double m_CurFrameTime;
        double m_LastFrameTime;
        float m_DeltaTime;
        float m_SmoothDeltaTime;
        float m_InvDeltaTime;
    };

    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TimeManager)

    TimeManager(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;


    void ResetTime();
    // Frame-rate limiter: holds the frame down to the target rate.
    void Update(int targetFrameRate);
    virtual void UpdateClocks();
    void SetTime(double time);
    bool StepFixedTime();
    void SetPauseResetFlag() { m_FirstFrameAfterPause = true; }
    // Kept negated so that GetTimeSinceLevelLoad needs only an addition: a level marked at 0.35
    // reads 0.1 once the active clock is at 0.45.
    void MarkLevelLoaded() { m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime; }
    double GetRealtimeSinceStartup();

    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    // Stores the step as given; CheckConsistency brings it into range, and the fixed clock's
    // stored inverse is not touched here.
    void SetFixedDeltaTime(float step) { m_FixedTime.m_DeltaTime = step; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    void SetMaximumTimestep(float step) { m_MaximumTimestep = step; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    float GetTimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    bool IsUsingFixedTimeStep() const { return m_ActiveIsFixed; }

    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTime() const { return m_FixedTime; }
    double GetZeroTime() const { return m_ZeroTime; }
    double GetLimiterStamp() const { return m_LimiterStamp; }

    // Only the pointer is kept, so the clock has to outlive its use here. Null picks the default
    // clock of this moment; a default set later does not reach this manager.
    void SetClock(TimeManagerClock* clock) { m_Clock = clock ? clock : &GetDefaultTimeManagerClock(); }

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FrameCount;
    int m_RenderFrameCount;
    double m_ZeroTime;
    double m_RealZeroTime;
    double m_LevelLoadOffset;
    bool m_ActiveIsFixed;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LimiterStamp;
    TimeManagerClock* m_Clock;

    void SetLimiterStampNow() { m_LimiterStamp = m_Clock->GetTimeSinceStartup(); }
    void UpdateSmoothDeltaTime(TimeHolder& clock);
};

TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
