#pragma once
// The playback state of one clip inside one Animation: time, speed, weight, layer, wrap mode,
// fade, the cursor over the clip's events and the table of the clip's curves per binding target.
// A plain record owned by its Animation.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/PPtr.h"

class Animation;
class Transform;

// Wrap modes of clips, states and the Animation component (the scripting enumeration).
enum AnimationWrapMode
{
    kWrapDefault = 0,   // runs on and stops at the end
    kWrapClamp = 1,     // clamps and stops
    kWrapRepeat = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// The wrapped time of a state: the time mapped into [start, end] by the wrap mode.
float WrapStateTime(double time, float start, float end, int wrapMode);

class AnimationState
{
public:
    // One entry per binding target of the owner: the clip's curve for it, or null.
    typedef void* CurveSlot;

    enum StateFlags
    {
        kFading = 1,
        kEnabled = 2,
        kStopAtFadeEnd = 4,
        kDestroyWhenStopped = 8,
        kOwnsCurveTable = 16,
        kAutoFadeOut = 32,
        kMarkedForDestruction = 64,
        kHasEvents = 128,
    };
    enum EventCursorState
    {
        kCursorValid = 0,
        kCursorSearchAgain = 2,
        kCursorNoneAhead = 4,
        kCursorHaltedOnEvent = 6,
    };
    enum DirtyFlags
    {
        kRebind = 1,
        kResort = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double lastUpdateTime, int wrapMode, bool queuedCopy);

    void SetEnabled(bool enabled);
    void SetTime(float time);
    void SetWrapMode(int mode);
    void SetSpeed(float speed);
    void Stop();
    void StartFade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeLength(float length) { m_FadeLength = length; }

    // Advances to now, firing the clip's events; true when the state stopped in this call.
    // When a handler destroys the owner, this state is gone as well: ownerGone is set and nothing
    // of the state is touched after the handler.
    bool UpdateTime(double now, Animation& owner, bool& ownerGone);

    void AllocateCurveTable(int count);
    void ShareCurveTable(const AnimationState& source);
    void ReleaseCurveTable();
    CurveSlot* GetCurveTable() const { return m_CurveTable; }

    bool IsMixingTransform(Transform& transform) const;
    void AddMixingTransform(Transform& transform, bool recursive);

    void BeginFinalSample();
    void EndFinalSample();

    // Clip (re)loaded, or gone (null): refresh range and events, and ask the owner to rebind.
    static void OnClipChanged(AnimationClip* clip, AnimationClipUsers& users, int awakeMode);

    bool GetEnabled() const { return (m_StateFlags & kEnabled) != 0; }
    bool IsFading() const { return (m_StateFlags & kFading) != 0; }
    bool IsMarkedForDestruction() const { return (m_StateFlags & kMarkedForDestruction) != 0; }
    void MarkForDestruction() { m_StateFlags |= kMarkedForDestruction; }
    bool GetDestroyWhenStopped() const { return (m_StateFlags & kDestroyWhenStopped) != 0; }
    void SetDestroyWhenStopped(bool on);
    bool IsQueuedCopy() const { return (m_CopyAndEventFlags & 1) != 0; }
    bool HasEvents() const { return (m_StateFlags & kHasEvents) != 0; }
    int GetEventCursor() const { return m_EventCursor; }
    int GetEventCursorState() const { return m_CopyAndEventFlags & 6; }

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer);
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    void SetTimeRaw(double time) { m_Time = time; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeLength() const { return m_FadeLength; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetRangeStart() const { return m_RangeStart; }
    float GetLength() const { return m_RangeEnd; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    int TakeDirtyFlags()
    {
        int flags = m_DirtyFlags;
        m_DirtyFlags = 0;
        return flags;
    }
    void ClearDirtyFlags() { m_DirtyFlags = 0; }
    double GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    enum FireResult
    {
        kFireCompleted,
        kFireInterrupted,
        kFireOwnerGone,
    };
    // unwrapped time = unwrapBase + unwrapSign * wrapped time, for placing the state on an event.
    FireResult FireEvents(float upTo, bool forward, Animation& owner, double unwrapBase, float unwrapSign);
    // Advances the wrapped time and fires events; false when the owner went away.
    bool AdvanceWrappedTime(float delta, Animation& owner);
    FireResult AdvancePingPong(double oldTime, Animation& owner, float& newWrapped);
    bool UpdateFade(float dt, bool force);
    bool UpdateFadeAndAutoStop(float dt);
    void UpdateStopTime();
    void SetCursorState(int state) { m_CopyAndEventFlags = (uint8_t)((m_CopyAndEventFlags & ~6) | state); }
    bool IsInOddPingPongPass() const;
    void LeaveClip();

    // First field: the managed wrapper's handle (read by the wrapper conversion).
    uintptr_t m_WrapperHandle = 0;
    CurveSlot* m_CurveTable = nullptr;
    float m_Weight = 0.0F;
    float m_WrappedTime = 0.0F;
    double m_Time = 0.0;
    double m_LastUpdateTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0F;
    float m_EffectiveSpeed = 1.0F;
    float m_StopTime = 0.0F;
    float m_FadeLength = 0.0F;
    float m_FadeTarget = 0.0F;
    uint8_t m_StateFlags = 0;
    uint8_t m_CopyAndEventFlags = 0;
    int m_EventCursor = -1;
    int m_DirtyFlags = kRebind | kResort;
    int m_WrapMode = 0;
    int m_BlendMode = 0;
    float m_FadeSpeed = 0.0F;
    float m_SavedWrappedTime = 0.0F;
    float m_SavedWeight = 0.0F;
    float m_RangeStart = 0.0F;
    float m_RangeEnd = 0.0F;
    AnimationClip* m_Clip = nullptr;
    AnimationStateClipNode m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    std::map<PPtr<Transform>, bool> m_MixingTransforms;
    // Bumped by SetTime: tells an advance that a handler placed the state elsewhere.
    unsigned m_TimeSetCount = 0;
};
