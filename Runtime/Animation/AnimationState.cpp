/*
 * Plays one animation clip on a timeline: it advances time, fires the clip's events, fades the
 * weight and stops the state when a finite clip runs out. UpdateTime drives each step: it moves
 * the time first, then the fade, which depends on the new time. Two times are kept in step: an
 * unwrapped one that keeps growing across loops, and a wrapped one inside the clip range, which
 * events are matched against. An event cursor survives between updates, and setting the time or
 * reversing the speed invalidates it. Event handlers can change or destroy nearly everything, so
 * the firing code reports back how far it is still allowed to go on.
 */
#include "Runtime/Animation/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

int Sign(float value)
{
    return value > 0.0F ? 1 : (value < 0.0F ? -1 : 0);
}

// The floor makes negative times wrap upward: t = -0.5 with length 2 gives -0.5 + 2 = 1.5, so
// reverse play re-enters near the end.
double RepeatD(double t, double length)
{
    return t - std::floor(t / length) * length;
}

bool IsFiniteWrapMode(int mode)
{
    return mode == kWrapDefault || mode == kWrapClamp;
}
} // namespace

// A time inside the half-open range passes through unchanged, so time == end already counts as
// outside. With range 0 to 2, clamping turns 2.5 into 2 and -1 into 0, while the default mode
// leaves both as they are.
float WrapStateTime(double time, float start, float end, int wrapMode)
{
    if (time >= start && time < end)
        return (float)time;
    const float length = end - start;
    switch (wrapMode)
    {
    case kWrapRepeat:
        return start + CurveRepeat((float)time - start, length);
    case kWrapClamp:
    case kWrapClampForever:
        return time >= end ? end : start;
    case kWrapPingPong:
        return start + CurvePingPong((float)time - start, length);
    default:
        return (float)time;
    }
}

// The node carries a pointer back to this state, which is how OnClipChanged gets from a clip's
// user list to the states in it.
AnimationState::AnimationState() : m_ClipNode(this) {}

AnimationState::~AnimationState()
{
    // Unlinks first, so the clip's user list holds no node of a dying state.
    LeaveClip();
    m_MixingTransforms.clear();
    m_Name.clear();
    ReleaseCurveTable();
    if (m_WrapperHandle != 0)
    {
        // A later access from script meets a missing native state.
        uint32_t handle = (uint32_t)m_WrapperHandle;
        // The target can be null when the script object has already been collected. The pointer
        // being cleared sits directly behind the MonoObject header, and the handle must stay
        // allocated until the target has been read.
        if (MonoObject* wrapper = mono_gchandle_get_target(handle))
            *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + sizeof(MonoObject)) = nullptr;
        mono_gchandle_free(handle);
        m_WrapperHandle = 0;
    }
}

// Unlinks the node and clears the pointer together. FireEvents tests the pointer after each
// handler, so a state that leaves its clip in mid-update stops firing.
void AnimationState::LeaveClip()
{
    m_ClipNode.RemoveFromList();
    m_Clip = nullptr;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double lastUpdateTime, int wrapMode,
                          bool queuedCopy)
{
    m_CopyAndEventFlags = queuedCopy ? 1 : 0;
    m_StateFlags &= ~kHasEvents;
    if (clip)
    {
        // The range has to be known before SetWrapMode and SetTime below, since both wrap the time
        // against it. Without a clip the previous range stays.
        clip->GetRange(m_RangeStart, m_RangeEnd);
        m_Clip = clip;
        clip->GetUsers().push_back(m_ClipNode);
        m_Name = name;
        if (!clip->GetEvents().empty())
            m_StateFlags |= kHasEvents;
    }
    m_EventCursor = -1;
    SetCursorState(kCursorSearchAgain);
    m_BlendMode = 0;
    m_Layer = 0;
    m_Time = 0.0;
    m_Weight = 0.0F;
    m_LastUpdateTime = lastUpdateTime;
    m_FadeLength = 0.0F;
    m_WrappedTime = 0.0F;
    m_Speed = 1.0F;
    m_EffectiveSpeed = 1.0F;
    // Drops every flag except these two: the events flag was just set above, and losing the
    // ownership flag would leak a curve table the state still holds.
    m_StateFlags &= (kOwnsCurveTable | kHasEvents);
    // Needs the speed set above, because the stop time is the range end for forward play and the
    // range start for reverse play.
    SetWrapMode(wrapMode);
    SetTime(0.0F);
    m_DirtyFlags = kRebind | kResort;
}

void AnimationState::UpdateStopTime()
{
    // Relies on the numeric order of the wrap modes: those above kWrapClamp never run out, so
    // their stop time lies at infinity in the direction of play.
    if (m_WrapMode > kWrapClamp)
        m_StopTime = m_Speed >= 0.0F ? kInfinity : -kInfinity;
    else
        m_StopTime = m_Speed >= 0.0F ? m_RangeEnd : m_RangeStart;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapStateTime(m_Time, m_RangeStart, m_RangeEnd, m_WrapMode);
    UpdateStopTime();
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapStateTime(m_Time, m_RangeStart, m_RangeEnd, m_WrapMode);
    // The cursor was found for the old time, so the next FireEvents has to search again.
    SetCursorState(kCursorSearchAgain);
    // AdvanceWrappedTime compares this count before and after firing, to notice that a handler
    // moved the time and must not be overwritten.
    ++m_TimeSetCount;
}

void AnimationState::SetLayer(int layer)
{
    if (m_Layer != layer)
        m_DirtyFlags |= kResort;
    m_Layer = layer;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock on the change from disabled to enabled. A state disabled at 10 and
    // enabled at 15 then plays on from 15 instead of jumping five seconds.
    if (enabled && !GetEnabled())
    {
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastUpdateTime = time->GetCurTime();
    }
    if (enabled)
        m_StateFlags |= kEnabled;
    else
        m_StateFlags &= ~kEnabled;
}

void AnimationState::SetDestroyWhenStopped(bool on)
{
    if (on)
        m_StateFlags |= kDestroyWhenStopped;
    else
        m_StateFlags &= ~kDestroyWhenStopped;
}

void AnimationState::Stop()
{
    // Must run before the enabled flag is cleared, since a state that is already stopped is not
    // marked.
    if (GetEnabled() && GetDestroyWhenStopped())
        m_StateFlags |= kMarkedForDestruction;
    m_StateFlags &= ~kEnabled;
    SetTime(0.0F);
    m_StateFlags &= ~(kFading | kStopAtFadeEnd);
}

// Tells whether ping-pong play is on a backward leg through the clip. With range 0 to 2, time 3
// gives floor(1.5) = 1, an odd pass. An empty range counts as even and avoids the division.
bool AnimationState::IsInOddPingPongPass() const
{
    const double length = m_RangeEnd - m_RangeStart;
    if (!(length > 0.0))
        return false;
    return ((long long)std::floor((m_Time - m_RangeStart) / length) & 1) != 0;
}

void AnimationState::SetSpeed(float speed)
{
    // The state was halted on an event that has already fired. Stepping the cursor off it in the
    // new direction keeps it from firing twice.
    if (GetEventCursorState() == kCursorHaltedOnEvent && speed != 0.0F)
    {
        int direction = Sign(speed);
        // On an odd ping-pong pass, positive speed moves backwards through the clip, so the cursor
        // must step the other way.
        if (m_WrapMode == kWrapPingPong && IsInOddPingPongPass())
            direction = -direction;
        m_EventCursor += direction > 0 ? 1 : -1;
        SetCursorState(kCursorValid);
    }
    else if (Sign(speed) != Sign(m_Speed))
        SetCursorState(kCursorSearchAgain);
    m_Speed = speed;
    m_EffectiveSpeed = speed;
    UpdateStopTime();
}

// Sets a rate in weight per second: going from 0.2 to 1 over 0.4 seconds gives 2. Very short
// lengths use a huge rate instead of dividing by almost zero.
void AnimationState::StartFade(float target, float length, bool stopWhenFaded)
{
    float speed = length > 0.001F ? (target - m_Weight) / length : (target - m_Weight) * 100000.0F;
    // A fade to the same target that is already faster keeps its rate, so repeated requests cannot
    // slow it down.
    const bool keepOld = IsFading() && std::fabs(m_FadeTarget - target) < 1e-4F && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepOld)
        m_FadeSpeed = speed;
    m_FadeTarget = target;
    m_StateFlags |= kFading;
    if (stopWhenFaded)
        m_StateFlags |= kStopAtFadeEnd;
    else
        m_StateFlags &= ~kStopAtFadeEnd;
    m_StateFlags &= ~kAutoFadeOut;
    // With the weight already at its target the rate would be zero and the fade would never pass
    // the target. A large rate ends it on the next update with a positive dt.
    if (std::fabs(m_FadeSpeed) < 1e-4F)
        m_FadeSpeed = 100000.0F;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    if (stopWhenFaded)
        m_StateFlags |= kStopAtFadeEnd;
    else
        m_StateFlags &= ~kStopAtFadeEnd;
    m_StateFlags &= ~(kFading | kAutoFadeOut);
}

// Returns true when the finished fade also stopped the state. A fade that merely reaches its
// target returns false, and force ends it whatever the weight is.
bool AnimationState::UpdateFade(float dt, bool force)
{
    m_Weight += m_FadeSpeed * dt;
    const bool ended = force || (m_FadeSpeed > 0.0F && m_Weight > m_FadeTarget) ||
                       (m_FadeSpeed <= 0.0F && m_Weight < m_FadeTarget);
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    m_StateFlags &= ~(kFading | kAutoFadeOut);
    if ((m_StateFlags & kStopAtFadeEnd) == 0)
        return false;
    // Stop rewinds to zero, so the last pose time is saved first for BeginFinalSample.
    m_SavedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFadeAndAutoStop(float dt)
{
    bool result = false;
    // The flag keeps the automatic fade from being restarted on every update, which would
    // recompute its rate from the shrinking weight.
    if ((m_StateFlags & kAutoFadeOut) == 0 && IsFiniteWrapMode(m_WrapMode))
    {
        const float length = m_FadeLength;
        // Measures how far the time is inside the closing fade window. With stop time 2 and fade
        // length 0.5 the window opens at 1.5, so time 1.6 gives 0.1. Reverse play mirrors this
        // around its stop time.
        const float overshoot = m_Speed >= 0.0F ? (float)(m_Time - (m_StopTime - length))
                                                : (float)(m_StopTime + length - m_Time);
        if (overshoot > 0.0F)
        {
            StartFade(0.0F, length, true);
            m_StateFlags |= kAutoFadeOut;
            // A zero-length fade is forced to finish at once, so the state stops in this same
            // update.
            result = UpdateFade(overshoot, length == 0.0F);
        }
    }
    if (IsFading())
        return UpdateFade(dt, false);
    return result;
}

// Fires events from the cursor up to and including upTo, in clip time. The events must be sorted
// by time. unwrapBase + unwrapSign * clip time gives the unwrapped time, which is needed if a
// handler turns the state round on its event.
AnimationState::FireResult AnimationState::FireEvents(float upTo, bool forward, Animation& owner, double unwrapBase,
                                                      float unwrapSign)
{
    AnimationClip::Events& events = m_Clip->GetEvents();
    const int count = (int)events.size();
    if (GetEventCursorState() == kCursorSearchAgain)
    {
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        }
        if (found < 0)
        {
            // Remembers the failed search, so later calls return at once until something resets
            // the cursor.
            SetCursorState(kCursorNoneAhead);
            return kFireCompleted;
        }
        m_EventCursor = found;
        SetCursorState(kCursorValid);
    }
    if (GetEventCursorState() != kCursorValid)
        return kFireCompleted;

    const float wrappedAtStart = m_WrappedTime;
    const int ownerID = owner.GetInstanceID();
    while (m_EventCursor >= 0 && m_EventCursor < count)
    {
        const AnimationEvent& next = m_Clip->GetEvents()[m_EventCursor];
        if (forward ? next.time > upTo : next.time < upTo)
            return kFireCompleted;
        // A copy: a handler may destroy the clip (or everything else).
        AnimationEvent event = next;
        const int speedSignBefore = Sign(m_EffectiveSpeed);
        DispatchAnimationEvent(event, this, owner);
        // Looks the owner up by ID, because the handler may have destroyed it and this state with
        // it. No member may be touched before this check.
        if (Object::IDToPointer(ownerID) != &owner)
            return kFireOwnerGone;
        if (m_Clip == nullptr)
            return kFireInterrupted;
        if (GetEventCursorState() == kCursorSearchAgain)
        {
            // An unchanged wrapped time means the handler reversed or halted the speed without
            // moving the time.
            if (Sign(m_EffectiveSpeed) != speedSignBefore && m_WrappedTime == wrappedAtStart)
            {
                // Turned round on this event: stay on it.
                m_WrappedTime = event.time;
                m_Time = unwrapBase + unwrapSign * event.time;
                if (m_EffectiveSpeed == 0.0F)
                    SetCursorState(kCursorHaltedOnEvent);
                else
                {
                    // The clip direction is the speed's sign combined with the pass direction:
                    // negative speed on a backward pass moves forward through the clip.
                    bool nowForward = (m_EffectiveSpeed > 0.0F) == (unwrapSign > 0.0F);
                    m_EventCursor += nowForward ? 1 : -1;
                    SetCursorState(kCursorValid);
                }
            }
            return kFireInterrupted;
        }
        m_EventCursor += forward ? 1 : -1;
    }
    return kFireCompleted;
}

AnimationState::FireResult AnimationState::AdvancePingPong(double oldTime, Animation& owner, float& newWrapped)
{
    const float start = m_RangeStart;
    const float end = m_RangeEnd;
    const double length = end - start;
    newWrapped = start + CurvePingPong((float)(m_Time - start), (float)length);
    if (!HasEvents() || m_Clip == nullptr || !(length > 0.0))
        return kFireCompleted;
    const bool forward = m_EffectiveSpeed >= 0.0F;
    const long long oldPass = (long long)std::floor((oldTime - start) / length);
    const long long newPass = (long long)std::floor((m_Time - start) / length);
    const bool oldOdd = (oldPass & 1) != 0;
    // An odd pass flips the direction: forward play on it walks the events from the end to the
    // start.
    const bool oldDirection = forward != oldOdd;
    // In an odd pass the clip runs backwards: unwrapped = passStart + (end - wrapped).
    auto base = [&](long long pass) { return (pass & 1) ? 2.0 * start + (double)(pass + 1) * length : (double)pass * length; };
    auto sign = [&](long long pass) { return (pass & 1) ? -1.0F : 1.0F; };
    if (oldPass == newPass)
        return FireEvents(newWrapped, oldDirection, owner, base(oldPass), sign(oldPass));

    // The update crossed a turning point, so events fire in two legs: up to the turn, then back to
    // the new time.
    const float turn = oldDirection ? end : start;
    FireResult result = FireEvents(turn, oldDirection, owner, base(oldPass), sign(oldPass));
    if (result != kFireCompleted || m_Clip == nullptr)
        return result;
    // Continue from the turning point inward; an event on the turning point already fired.
    AnimationClip::Events& events = m_Clip->GetEvents();
    const int count = (int)events.size();
    int cursor = -1;
    if (oldDirection)
    {
        for (int i = count - 1; i >= 0 && cursor < 0; --i)
            if (events[i].time < turn)
                cursor = i;
    }
    else
    {
        for (int i = 0; i < count && cursor < 0; ++i)
            if (events[i].time > turn)
                cursor = i;
    }
    if (cursor < 0)
    {
        SetCursorState(kCursorNoneAhead);
        return kFireCompleted;
    }
    m_EventCursor = cursor;
    SetCursorState(kCursorValid);
    const long long nextPass = oldPass + (forward ? 1 : -1);
    return FireEvents(newWrapped, !oldDirection, owner, base(nextPass), sign(nextPass));
}

// Moves both times by delta and fires the events passed on the way. Returns false when the owner
// was destroyed, after which this state must not be touched.
bool AnimationState::AdvanceWrappedTime(float delta, Animation& owner)
{
    const double oldTime = m_Time;
    m_Time += delta;
    const float start = m_RangeStart;
    const float end = m_RangeEnd;
    const float candidate = m_WrappedTime + delta;
    const bool forward = m_EffectiveSpeed >= 0.0F;
    const bool events = HasEvents() && m_Clip != nullptr;
    const unsigned timeSets = m_TimeSetCount;
    // The plain unwrapped time of a wrapped time in the pass that the update starts in.
    const double base = oldTime - m_WrappedTime;
    float newWrapped = m_WrappedTime;
    FireResult result = kFireCompleted;

    switch (m_WrapMode)
    {
    case kWrapRepeat:
    {
        if (candidate >= start && candidate < end)
        {
            newWrapped = candidate;
            if (events)
                result = FireEvents(candidate, forward, owner, base, 1.0F);
            break;
        }
        // Wraps from the double-precision unwrapped time, so the float sum does not build up error
        // over many loops.
        newWrapped = (float)(start + RepeatD(m_Time - start, (double)end - start));
        const bool pastEnd = candidate >= end;
        if (!events)
            break;
        // Crossing the seam fires in two parts. With range 0 to 2, going from 1.8 by 0.5 fires up
        // to 2, then from the first event up to 0.3.
        result = FireEvents(pastEnd ? end : start, forward, owner, base, 1.0F);
        if (result != kFireCompleted || m_Clip == nullptr || m_Clip->GetEvents().empty())
            break;
        // Sets the cursor directly, since a search would start from the wrapped time, which still
        // holds the value before the seam.
        m_EventCursor = pastEnd ? 0 : (int)m_Clip->GetEvents().size() - 1;
        SetCursorState(kCursorValid);
        const double wrappedBase = m_Time - newWrapped;
        result = FireEvents(newWrapped, forward, owner, wrappedBase, 1.0F);
        break;
    }
    case kWrapClamp:
    case kWrapClampForever:
        newWrapped = (float)std::clamp(m_Time, (double)start, (double)end);
        if (events)
            result = FireEvents((float)m_Time, forward, owner, base, 1.0F);
        break;
    case kWrapDefault:
        newWrapped = candidate;
        if (events)
            result = FireEvents(candidate, forward, owner, base, 1.0F);
        break;
    case kWrapPingPong:
        result = AdvancePingPong(oldTime, owner, newWrapped);
        break;
    default:
        ErrorString("Unknown wrapMode");
        return true;
    }
    if (result == kFireOwnerGone)
        return false;
    // A handler that set the time, or turned the state round on its event, placed it itself.
    if (result != kFireInterrupted && timeSets == m_TimeSetCount)
        m_WrappedTime = newWrapped;
    return true;
}

bool AnimationState::UpdateTime(double now, Animation& owner, bool& ownerGone)
{
    ownerGone = false;
    const float dt = (float)(now - m_LastUpdateTime);
    m_LastUpdateTime = now;
    const float delta = m_EffectiveSpeed * dt;
    // A zero delta skips the events, but fades still advance below because they run on dt, not on
    // the speed.
    if (delta != 0.0F && !AdvanceWrappedTime(delta, owner))
    {
        ownerGone = true;
        return false;
    }
    return UpdateFadeAndAutoStop(dt);
}

void AnimationState::AllocateCurveTable(int count)
{
    // Must come before the flag changes, because the flag still says whether the old table may be
    // deleted.
    ReleaseCurveTable();
    m_CurveTable = count > 0 ? new CurveSlot[count]() : nullptr;
    m_StateFlags |= kOwnsCurveTable;
}

// Borrows the source's table without owning it, so this state must not use it after the source has
// released it.
void AnimationState::ShareCurveTable(const AnimationState& source)
{
    ReleaseCurveTable();
    m_StateFlags &= ~kOwnsCurveTable;
    m_CurveTable = source.m_CurveTable;
}

void AnimationState::ReleaseCurveTable()
{
    if (m_StateFlags & kOwnsCurveTable)
        delete[] m_CurveTable;
    m_CurveTable = nullptr;
}

// An empty set means no restriction. A recursive entry covers its whole subtree and is skipped if
// its transform is gone; the others match by exact ID.
bool AnimationState::IsMixingTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        if (entry.second)
        {
            Transform* mixing = entry.first.Dereference();
            if (mixing && transform.IsChildOrSameTransform(*mixing))
                return true;
        }
        else if (entry.first.GetInstanceID() == transform.GetInstanceID())
            return true;
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms[PPtr<Transform>(&transform)] = recursive;
    m_DirtyFlags |= kRebind;
}

// Lets a state that a fade has just stopped be sampled once more at the time saved before the
// rewind, with a tiny weight. Must be paired with EndFinalSample, whose second swap restores the
// rewound time.
void AnimationState::BeginFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001F;
    m_StateFlags |= kEnabled;
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_Weight = m_SavedWeight;
    m_StateFlags &= ~kEnabled;
}

// Refreshes all states that use a clip. A null clip means it is going away: the states drop their
// pointer, and the list is emptied after the loop, because the loop walks its nodes.
void AnimationState::OnClipChanged(AnimationClip* clip, AnimationClipUsers& users, int awakeMode)
{
    for (AnimationStateClipNode& node : users)
    {
        AnimationState& state = *node.GetData();
        if (clip)
        {
            clip->GetRange(state.m_RangeStart, state.m_RangeEnd);
            if (clip->GetEvents().empty())
                state.m_StateFlags &= ~kHasEvents;
            else
                state.m_StateFlags |= kHasEvents;
        }
        else
        {
            state.m_Clip = nullptr;
            state.m_StateFlags &= ~kHasEvents;
        }
        state.m_DirtyFlags |= kRebind;
    }
    if (clip == nullptr)
        users.clear();
}
