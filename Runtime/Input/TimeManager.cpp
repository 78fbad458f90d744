/*
 * Keeps a dynamic clock that moves once per frame and a fixed clock that catches up with it in
 * equal steps, and limits the frame rate. UpdateClocks advances the dynamic clock, after which
 * StepFixedTime is called until it returns false; the clock in effect is copied into m_ActiveTime.
 * m_ZeroTime ties clock readings to game time, and SetTime moves it whenever game time departs
 * from the real clock.
 */
#include "Runtime/Input/TimeManager.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

#include <algorithm>
#include <cmath>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Threads/Thread.h"

namespace
{
const float kFirstFrameDelta = 0.02f;
const float kDefaultFixedTimestep = 0.02f;
const float kDefaultMaximumTimestep = 0.33333334f;
const double kMinimumFrameAdvance = 9.999999747378752e-06; // the float 1e-5 widened

class SystemClock : public TimeManagerClock
{
public:
    // The leading :: selects the global function; without it the method would call itself.
    double GetTimeSinceStartup() override { return ::GetTimeSinceStartup(); }
    void Sleep(double seconds) override { Thread::Sleep(seconds); }
};
}

TimeManagerClock& GetSystemTimeManagerClock()
{
    static SystemClock clock;
    return clock;
}

namespace
{
TimeManagerClock* gDefaultClock = nullptr;
}

TimeManagerClock& GetDefaultTimeManagerClock()
{
    return gDefaultClock ? *gDefaultClock : GetSystemTimeManagerClock();
}

// Stores the pointer without owning it. A TimeManager picks its clock in the constructor, so
// existing managers keep the one they have.
void SetDefaultTimeManagerClock(TimeManagerClock* clock) { gDefaultClock = clock; }

// Gives 50 for 0.02, and 1 instead of infinity for a zero or tiny step.
float SafeReciprocal(float x)
{
    return x > 0.00001f ? 1.0f / x : 1.0f;
}

IMPLEMENT_CLASS(TimeManager)

TimeManager& GetTimeManager()
{
    return *static_cast<TimeManager*>(GetManagerByIndex(ManagerContext::kTimeManager));
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerByIndex(ManagerContext::kTimeManager));
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
    // Must come before ResetTime, which reads the clock; the fixed step must be set by then too,
    // since ResetTime divides by it.
    m_Clock = &GetDefaultTimeManagerClock();
    m_FixedTime = TimeHolder{0.0, 0.0, kDefaultFixedTimestep, kDefaultFixedTimestep, 0.0f};
    m_DynamicTime = TimeHolder{0.0, 0.0, 0.0f, 0.0f, 0.0f};
    m_ActiveTime = m_DynamicTime;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_ActiveIsFixed = false;
    m_LimiterStamp = 0.0;
    ResetTime();
}

void TimeManager::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    // Only the step itself is serialized, so the values derived from it are rebuilt here.
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_FixedTime.m_DeltaTime = std::clamp(m_FixedTime.m_DeltaTime, 0.0001f, 10.0f);
    // Keeps one capped frame long enough for a fixed step: a step of 0.5 raises a maximum of 0.333
    // to 0.5.
    if (m_FixedTime.m_DeltaTime > m_MaximumTimestep)
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
}

void TimeManager::Reset()
{
    Super::Reset();
}

void TimeManager::ResetTime()
{
    m_DynamicTime.m_CurFrameTime = m_DynamicTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_CurFrameTime = m_FixedTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    if (IsGamePlaying())
    {
        m_DynamicTime.m_DeltaTime = kFirstFrameDelta;
        m_DynamicTime.m_InvDeltaTime = 50.0f;
    }
    else
    {
        m_DynamicTime.m_DeltaTime = 0.0f;
        m_DynamicTime.m_InvDeltaTime = 0.0f;
    }
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_ActiveTime = m_DynamicTime;
    // The first UpdateClocks after a reset keeps the values set here, the second advances by 0.02
    // times the time scale, and measuring starts with the third.
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_LevelLoadOffset = 0.0;
    m_ZeroTime = m_RealZeroTime = m_Clock->GetTimeSinceStartup();
}

// Waits until the frame has lasted long enough for the target rate; zero or less turns the limit
// off. At 60 the wait is 1 / 60 - 0.0001, about 0.01657 seconds, counted from the limiter stamp.
void TimeManager::Update(int targetFrameRate)
{
    double now = m_Clock->GetTimeSinceStartup();
    if (targetFrameRate <= 0 || std::fabs(static_cast<float>(now) - static_cast<float>(m_LimiterStamp)) < 0.000001f)
    {
        SetLimiterStampNow();
        return;
    }

    double frameTime = 1.0 / targetFrameRate - 0.0001;
    double elapsed = now - m_LimiterStamp;
    if (elapsed >= frameTime)
    {
        SetLimiterStampNow();
        return;
    }

    m_Clock->Sleep(frameTime - elapsed);

    // Poll out the rest; a clock that stopped moving must not keep us here.
    double reading = m_Clock->GetTimeSinceStartup();
    double lastCompared = reading;
    int readings = 0;
    while (reading - m_LimiterStamp < frameTime)
    {
        reading = m_Clock->GetTimeSinceStartup();
        // Compares on the 999th reading and then every 1000th; an unchanged clock ends the wait.
        if (++readings % 1000 == 999)
        {
            if (reading == lastCompared)
            {
                SetLimiterStampNow();
                return;
            }
            lastCompared = reading;
        }
    }
    // Advances by the planned time, not to the current reading, so an overshoot shortens the next
    // wait instead of adding up.
    m_LimiterStamp += frameTime;
}

void TimeManager::UpdateSmoothDeltaTime(TimeHolder& clock)
{
    // Zero means no history yet, so the first delta is taken whole. Later ones count for a fifth:
    // 0.04 after a smoothed 0.02 gives 0.024.
    if (clock.m_SmoothDeltaTime == 0.0f)
        clock.m_SmoothDeltaTime = clock.m_DeltaTime;
    else
        clock.m_SmoothDeltaTime = 0.2f * clock.m_DeltaTime + 0.8f * clock.m_SmoothDeltaTime;
}

void TimeManager::UpdateClocks()
{
    m_FrameCount++;
    m_RenderFrameCount++;

    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(m_DynamicTime.m_CurFrameTime + static_cast<double>(m_TimeScale * kFirstFrameDelta));
        return;
    }

    double real = m_Clock->GetTimeSinceStartup() - m_ZeroTime;
    double elapsed = real - m_DynamicTime.m_CurFrameTime;
    // After a 2 second stall with the default maximum and scale 1, the game moves by 0.333
    // seconds. SetTime rebases the zero point, so the rest isn't made up later.
    if (elapsed > m_MaximumTimestep)
    {
        SetTime(m_DynamicTime.m_CurFrameTime + static_cast<double>(m_TimeScale * m_MaximumTimestep));
    }
    else if (elapsed < kMinimumFrameAdvance)
    {
        // Keeps time moving forward even when the clock returns the same reading twice.
        SetTime(m_DynamicTime.m_CurFrameTime + kMinimumFrameAdvance);
    }
    else if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
    {
        // At normal speed game time takes the clock reading directly, so m_ZeroTime stays put and
        // no rounding builds up.
        m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
        m_DynamicTime.m_CurFrameTime = real;
        m_DynamicTime.m_DeltaTime = static_cast<float>(elapsed);
        m_DynamicTime.m_InvDeltaTime = SafeReciprocal(m_DynamicTime.m_DeltaTime);
        UpdateSmoothDeltaTime(m_DynamicTime);
        m_ActiveTime = m_DynamicTime;
    }
    else
    {
        // At scale 0.5, 0.02 real seconds add 0.01 to game time.
        SetTime(m_DynamicTime.m_CurFrameTime + static_cast<double>(static_cast<float>(elapsed) * m_TimeScale));
    }
}

void TimeManager::SetTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    m_DynamicTime.m_DeltaTime = static_cast<float>(time - m_DynamicTime.m_LastFrameTime);
    // There is no earlier frame to measure against at time 0, so the standard first delta is used.
    if (time == 0.0)
        m_DynamicTime.m_DeltaTime = kFirstFrameDelta;
    m_DynamicTime.m_InvDeltaTime = SafeReciprocal(m_DynamicTime.m_DeltaTime);
    UpdateSmoothDeltaTime(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    // The next frame measures its elapsed time from this frame's game time.
    m_ZeroTime = m_Clock->GetTimeSinceStartup() - m_DynamicTime.m_CurFrameTime;
}

// Call it in a loop, running one fixed update per true. With step 0.02 and dynamic time 0.05 after
// a reset, it steps at 0, 0.02 and 0.04, then returns false because 0.06 is still ahead.
bool TimeManager::StepFixedTime()
{
    if (m_FirstFixedFrameAfterReset
        || m_FixedTime.m_CurFrameTime + static_cast<double>(m_FixedTime.m_DeltaTime) <= m_DynamicTime.m_CurFrameTime)
    {
        m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
        // The first step after a reset runs at time 0 without advancing.
        if (!m_FirstFixedFrameAfterReset)
            m_FixedTime.m_CurFrameTime += m_FixedTime.m_DeltaTime;
        m_ActiveTime = m_FixedTime;
        m_FirstFixedFrameAfterReset = false;
        m_ActiveIsFixed = true;
        return true;
    }
    // Puts the frame's own clock back in effect once the fixed steps are done.
    m_ActiveTime = m_DynamicTime;
    m_ActiveIsFixed = false;
    return false;
}

// Counts from the last ResetTime and ignores time scale and the maximum step.
double TimeManager::GetRealtimeSinceStartup()
{
    return m_Clock->GetTimeSinceStartup() - m_RealZeroTime;
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kDebugPropertyMask);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kDebugPropertyMask);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kDebugPropertyMask);
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)
