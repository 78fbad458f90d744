/*
 * Plays animation clips through one AnimationState per clip, built the first time a lookup needs
 * them, plus temporary copies for queued plays. The play calls end in CrossFade, which raises the
 * target's weight and fades or stops the other states it covers, or in EnqueueCopy, whose copies
 * wait in m_QueuedPlays until ProcessPlayQueue finds little enough playback left. m_States owns
 * both kinds of state, while the queue merely points into it, so the two must be kept consistent.
 * Changes that need rebinding or resorting are recorded in m_PendingWork instead of being done on
 * the spot.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <limits>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
double CurrentTime()
{
    // Without a time manager the clock reads 0, so states can still be created.
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

// The clip's own wrap mode wins; 0 means the clip sets none and the component's mode applies.
int InitialWrapMode(const AnimationClip& clip, int componentMode)
{
    return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : componentMode;
}
} // namespace

Animation::Animation(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ManagerNode(this), m_SceneNode(this)
{
}

Animation::~Animation()
{
    ClearCullingRenderers();
    DeleteAllStates();
    ClearBindingTargets();
    RemoveDestructionObservers();
    m_SceneNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
}

void Animation::InitializeClass()
{
    RegisterAllowedNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowedNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    AnimationClip::SetClipChangedCallback(&AnimationState::OnClipChanged);
}

// Queue entries point at states owned by m_States, so the queue has to be emptied along with it.
// State pointers held by callers dangle after this.
void Animation::DeleteAllStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_QueuedPlays.clear();
    m_FastContributorCount = 0;
}

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    AddToManager();
}

// Does nothing once states exist, so later edits to m_Animations have no effect here until the
// states are deleted. Empty clip references are skipped, which means an index into m_States need
// not match one into m_Animations.
void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    DeleteAllStates();
    m_States.reserve(m_Animations.size());
    // Read once so that all the states start from the same time.
    const double now = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Dereference();
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, now, InitialWrapMode(*clip, m_WrapMode), false);
        m_States.push_back(state);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        SetupRendererCulling();
    m_PendingWork |= AnimationState::kRebind;
    AddToManager();
}

AnimationState* Animation::FindStateByName(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::FindStateByClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// Compares addresses without dereferencing the argument, so it can test a pointer of unknown
// origin; null gives null.
AnimationState* Animation::ContainsState(AnimationState* state)
{
    BuildAnimationStates();
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end() ? state : nullptr;
}

void Animation::LogNotAttached(const std::string& name)
{
    ErrorStringInstanceID(Format("The animation state %s could not be played because it is not attached to the "
                                 "animation component!\nYou have to provide an animation state that is attached to "
                                 "the same animation component.",
                                 name.c_str()),
                          GetInstanceID());
}

void Animation::LogNotFound(const std::string& name)
{
    ErrorStringInstanceID(Format("The animation state %s could not be played because it couldn't be found!\nPlease "
                                 "attach an animation clip with the name '%s' or call this function only for existing "
                                 "animations.",
                                 name.c_str(), name.c_str()),
                          GetInstanceID());
}

// The target is matched by address within m_States. Fades of 0.001 or less become an immediate
// switch, which is how the plain play calls, passing 0, cut over. With clearQueue set, the target
// must not itself be waiting in the queue, or it would be stopped and marked for destruction just
// after being enabled.
void Animation::CrossFade(AnimationState& target, float fadeLength, int playMode, bool clearQueue)
{
    const bool allLayers = (playMode & kPlayStopAll) != 0;
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001F)
                state->StartFade(1.0F, fadeLength, false);
            else
                state->SetWeightImmediate(1.0F, false);
            state->SetFadeLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001F)
            state->StartFade(0.0F, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0F);
        }
    }
    if (clearQueue)
    {
        // The index advances only when nothing is erased, since erasing moves the next entry into
        // slot i.
        for (size_t i = 0; i < m_QueuedPlays.size();)
        {
            AnimationState* queued = m_QueuedPlays[i].state;
            if (allLayers || queued->GetLayer() == target.GetLayer())
            {
                // Only the queue entry is removed here. The copy is marked instead of deleted
                // because m_States still holds it.
                queued->Stop();
                queued->SetDestroyWhenStopped(true);
                queued->MarkForDestruction();
                m_QueuedPlays.erase(m_QueuedPlays.begin() + i);
            }
            else
                ++i;
        }
    }
    if (!found)
        LogNotAttached(target.GetName());
}

void Animation::CrossFadeByName(const std::string& name, float fadeLength, int playMode)
{
    AnimationState* state = FindStateByName(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return;
    }
    CrossFade(*state, fadeLength, playMode, true);
}

// The source must belong to this component. A copy of "Walk" is named "Walk - Queued Clone" and
// keeps "Walk" as its parent name, which IsPlayingByName relies on.
AnimationState* Animation::MakeQueuedCopy(AnimationState& source)
{
    if (ContainsState(&source) == nullptr)
        return nullptr;
    AnimationState* copy = new AnimationState();
    copy->Init(source.GetName() + " - Queued Clone", source.GetClip(), CurrentTime(), source.GetWrapMode(), true);
    copy->SetParentName(source.GetName());
    copy->SetLayer(source.GetLayer());
    copy->ShareCurveTable(source);
    copy->ClearDirtyFlags();
    // This can reallocate m_States, so a copy must not be made while iterating over it.
    m_States.push_back(copy);
    // The curve table is shared with the source, so a resort is requested and not the rebind that
    // newly built states need.
    m_PendingWork |= AnimationState::kResort;
    return copy;
}

// The component owns the returned copy and may destroy it once it stops, so callers should not
// hold on to it. With playNow the copy never enters the queue, so clearing the queue inside
// CrossFade cannot cancel it.
AnimationState* Animation::EnqueueCopy(AnimationState& state, float fadeLength, bool playNow, int playMode)
{
    AnimationState* copy = MakeQueuedCopy(state);
    if (copy == nullptr)
    {
        LogNotAttached(state.GetName());
        return nullptr;
    }
    copy->SetDestroyWhenStopped(true);
    if (playNow)
        CrossFade(*copy, fadeLength, playMode, true);
    else
        m_QueuedPlays.push_back(QueuedPlay{playMode, fadeLength, copy});
    return copy;
}

AnimationState* Animation::EnqueueCopyByName(const std::string& name, float fadeLength, bool playNow, int playMode)
{
    AnimationState* state = FindStateByName(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return nullptr;
    }
    return EnqueueCopy(*state, fadeLength, playNow, playMode);
}

void Animation::PlayState(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueued)
        EnqueueCopy(state, 0.0F, false, kPlayStopSameLayer);
    else
        CrossFade(state, 0.0F, playMode, true);
}

bool Animation::PlayByName(const std::string& name, int playMode)
{
    if (playMode == kPlayQueued)
        EnqueueCopyByName(name, 0.0F, false, kPlayStopSameLayer);
    else
        CrossFadeByName(name, 0.0F, playMode);
    return true;
}

bool Animation::PlayDefaultClip(int playMode)
{
    AnimationClip* clip = m_Animation.Dereference();
    if (clip == nullptr)
        return false;
    AnimationState* state = FindStateByClip(clip);
    if (state == nullptr)
    {
        LogString("Default clip could not be found in attached animations list.");
        return false;
    }
    PlayState(*state, playMode);
    return true;
}

void Animation::Stop()
{
    // Queued copies are in m_States too, so this loop stops them before their queue entries are
    // dropped.
    for (AnimationState* state : m_States)
        state->Stop();
    m_QueuedPlays.clear();
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlayingLayer(int layer)
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled() && state->GetLayer() == layer)
            return true;
    return false;
}

bool Animation::IsPlayingByName(const std::string& name)
{
    AnimationState* named = FindStateByName(name);
    if (named && named->GetEnabled())
        return true;
    // A queued copy has its own name, so it is recognised by the name of the state it was made
    // from.
    for (AnimationState* state : m_States)
        if (state->IsQueuedCopy() && state->GetEnabled() && state->GetParentName() == name)
            return true;
    return false;
}

// Starts each queued play once the playback left is no longer than its fade. With 0.2 left in a
// clip, a play with a 0.3 fade starts now and one with a 0.1 fade waits. If nothing is enabled, 0
// is left and even a zero fade starts at once. Time left is in clip time; playback speed is not
// applied.
void Animation::ProcessPlayQueue(bool& sampleNeeded)
{
    const float kUnset = -1.0F;
    float leftInAll = kUnset;
    float leftInLayer = kUnset;
    int cachedLayer = std::numeric_limits<int>::min();
    for (size_t i = 0; i < m_QueuedPlays.size();)
    {
        QueuedPlay play = m_QueuedPlays[i];
        const int layer = play.state->GetLayer();
        // The totals are reused between entries. A stop-all play looks at every layer, so a change
        // of layer forces a new scan only for the other modes.
        if (leftInAll == kUnset || (play.playMode != kPlayStopAll && layer != cachedLayer))
        {
            leftInAll = 0.0F;
            leftInLayer = 0.0F;
            for (AnimationState* state : m_States)
            {
                if (!state->GetEnabled())
                    continue;
                const int mode = state->GetWrapMode();
                // Other wrap modes have no end, so an enabled state using one holds back the plays
                // that wait for it.
                const float left = (mode == kWrapDefault || mode == kWrapClamp)
                                       ? (float)(state->GetLength() - state->GetTime())
                                       : std::numeric_limits<float>::infinity();
                leftInAll = std::max(leftInAll, left);
                if (state->GetLayer() == layer)
                    leftInLayer = std::max(leftInLayer, left);
            }
            cachedLayer = layer;
        }
        const float left = play.playMode == kPlayStopAll ? leftInAll : leftInLayer;
        if (play.fadeLength >= left)
        {
            // The entry is erased before the play starts, which is why it was copied into play
            // above. CrossFade gets false for clearQueue so that the remaining entries survive.
            m_QueuedPlays.erase(m_QueuedPlays.begin() + i);
            CrossFade(*play.state, play.fadeLength, play.playMode, false);
            sampleNeeded = true;
            // The state just started must count for the entries behind it. Otherwise two zero-fade
            // plays on one layer would both start in this pass, the second cutting off the first.
            leftInAll = leftInLayer = kUnset;
        }
        else
            ++i;
    }
}

// Gives the layer's enabled states one common phase and rate, averaged by weight in fractions of
// clip length. With lengths 1 and 2, equal weights and speed 1, the mean rate is 0.75 cycles per
// second, so the effective speeds become 0.75 and 1.5. Times of 0.5 in both average to phase
// 0.375, giving 0.375 and 0.75. The averages need a full pass before any state is changed.
void Animation::KeepLayerInStep(int layer)
{
    float weights = 0.0F, speeds = 0.0F, times = 0.0F;
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(state->GetWeight(), 0.0F);
        const float length = state->GetLength();
        weights += w;
        speeds += w * state->GetSpeed() / length;
        times += w * (float)state->GetTime() / length;
    }
    // Avoids dividing by a near-zero sum; written as a negation so that a NaN sum also returns.
    if (!(weights > 1e-4F))
        return;
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        state->SetEffectiveSpeed(speeds / weights * state->GetLength());
        state->SetTimeRaw(times / weights * state->GetLength());
    }
}

void Animation::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // The culling type may have changed with the loaded data, so the old registrations are dropped
    // before new ones are made.
    ClearCullingRenderers();
    m_SceneNode.RemoveFromList();
    if (m_CullingType == kCullingBasedOnClipBounds)
        RecomputeClipCullingBox();
    JoinOrLeaveSceneList();
    // Without states there is nothing to set up yet; BuildAnimationStates does this when it
    // creates them.
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        SetupRendererCulling();
    if (m_PlayAutomatically && (awakeMode & (1 | 4 | 8)) != 0 && IsActive() && IsGamePlaying())
        PlayDefaultClip(kPlayStopAll);
}

void Animation::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // This operation leaves playback, the queue and the bindings as they are. The others stop
    // everything but keep the states in m_States for the next play.
    if ((int)operation == 1)
        return;
    Stop();
    ClearBindingTargets();
}

// The field order is the serialized layout. States and queued plays are not stored; the states are
// rebuilt from m_Animations.
template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kDebugPropertyMask);
    transfer.Transfer(m_Animations, "m_Animations", kDebugPropertyMask);
    transfer.TransferWithTypeString(m_WrapMode, "m_WrapMode", "int");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kDebugPropertyMask);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Pads after the flags so that the integer that follows starts on an aligned position.
    transfer.Align();
    transfer.TransferWithTypeString(m_CullingType, "m_CullingType", "int");
    transfer.Transfer(m_UserAABB, "m_UserAABB");
}

IMPLEMENT_CLASS(Animation)
IMPLEMENT_OBJECT_SERIALIZE(Animation)
