// The per-update work of an Animation: advancing its states, starting queued plays, and blending
// the contributing states' samples by weight and layer into the bound targets.
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// The smallest weight that counts. It decides whether a state takes part, whether a sum can be
// divided by, and, in BlendGeneral, whether a normalised weight is worth a curve evaluation.
constexpr float kContributorWeight = 1e-4F;

bool IsContributor(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kContributorWeight;
}

// Blend mode 0 takes part in the normalised layer blend; mode 1 is left to BlendAdditive, which
// runs on top of the result.
bool IsBlendContributor(const AnimationState& state)
{
    return state.GetBlendMode() == 0 && IsContributor(state);
}

// The table is indexed like m_BindingTargets, and a null entry means the state does not drive that
// target. The pointer is untyped: the target's binding kind tells which curve type to cast it to.
void* CurveFor(const AnimationState& state, int target)
{
    AnimationState::CurveSlot* table = state.GetCurveTable();
    return table ? table[target] : nullptr;
}

// Per-update scratch space, on the stack while small.
template<class T>
class Scratch
{
public:
    explicit Scratch(size_t count)
    {
        // The 15 spare bytes leave room for 496 floats inline (1984 + 15 = 1999, below 2000); 497
        // go to the heap. With inline storage m_Data points into the object itself, so a Scratch
        // must stay where it was built.
        if (count * sizeof(T) + 15 < sizeof(m_Inline))
            m_Data = reinterpret_cast<T*>(m_Inline);
        else
        {
            m_Heap.reset(new T[count]);
            m_Data = m_Heap.get();
        }
        // Callers rely on the zeros: the layer sums are added to without being set first, and new
        // T[count] leaves plain types uninitialised.
        std::memset(static_cast<void*>(m_Data), 0, count * sizeof(T));
    }
    T& operator[](size_t i) { return m_Data[i]; }
    T* data() { return m_Data; }

private:
    alignas(16) unsigned char m_Inline[2000];
    std::unique_ptr<T[]> m_Heap;
    T* m_Data;
};

// Final weights of the contributing states (0 for the others): higher layers take weight
// first, a layer summing to 1 or more leaves nothing below it, and the result sums to 1.
void ComputeLayerWeights(AnimationState* const* states, int count, const bool* contributes, float* out)
{
    Scratch<float> sums(count + 1);
    Scratch<int> groupOf(count + 1);
    int group = 0;
    for (int i = 0; i < count; ++i)
    {
        out[i] = 0.0F;
        if (!contributes[i])
            continue;
        const int before = i == 0 ? states[0]->GetLayer() : states[i - 1]->GetLayer();
        if (states[i]->GetLayer() != before)
            ++group;
        groupOf[i] = group;
        sums[group] += states[i]->GetWeight();
    }
    Scratch<float> scales(group + 1);
    float remaining = 1.0F;
    for (int g = 0; g <= group; ++g)
    {
        // Dividing by at least 1 scales an overfull layer down but leaves a light one as it is.
        // Weights 1.5 and 0.5 in one layer sum to 2 and become 0.75 and 0.25, while a lone 0.25
        // stays 0.25 and passes 0.75 on to the next layer.
        scales[g] = remaining / std::max(sums[g], 1.0F);
        remaining = remaining * (1.0F - sums[g]);
        // A layer summing to more than 1 makes the product negative. Written as a negated
        // comparison, the test also turns a NaN into 0.
        if (!(remaining > 0.0F))
            remaining = 0.0F;
    }
    float total = 0.0F;
    for (int i = 0; i < count; ++i)
    {
        if (!contributes[i])
            continue;
        out[i] = states[i]->GetWeight() * scales[groupOf[i]];
        total += out[i];
    }
    // Spreads unclaimed weight over the contributors. A top layer of 0.25 over a lower one of 0.5
    // gives 0.25 and 0.75 * 0.5 = 0.375, total 0.625, so the final weights are 0.4 and 0.6.
    // Without contributors the factor is 0, which avoids a division by zero.
    const float normalise = total > kContributorWeight ? 1.0F / total : 0.0F;
    for (int i = 0; i < count; ++i)
        out[i] *= normalise;
}

// A target's sum after its first weighted sample: the zero it starts from plus the sample, so
// that a lone contributor writes exactly what the accumulation would (a -0 sample becomes +0).
template<class T>
T FirstWeightedSample(const T& sample, float weight)
{
    return CurveValue::Traits<T>::Zero() + sample * weight;
}

// Accumulates the weighted samples of one target and writes them.
class TargetWriter
{
public:
    explicit TargetWriter(const MaterialTargets& materials) : m_Materials(materials) {}
    // The last component has no successor to trigger its notification, so the end of the writer's
    // life does.
    ~TargetWriter() { FinishObject(nullptr); }

    void Begin(const BindingTarget& target)
    {
        m_Target = &target;
        m_Kind = BindingKindOf(target.kindWord);
        m_Rotation = Quaternionf(0.0F, 0.0F, 0.0F, 0.0F);
        m_Vector = Vector3f(0.0F, 0.0F, 0.0F);
        m_Float = 0.0F;
        m_Count = 0;
    }

    // The curve must be of the type that the target's kind implies, and not null. EvaluateClamp is
    // enough because callers pass a time that is already wrapped; it also updates the segment
    // cache inside the curve.
    void Add(void* curve, float time, float weight)
    {
        ++m_Count;
        switch (m_Kind)
        {
        case kBindTransformRotation:
        {
            Quaternionf sample = static_cast<AnimationCurveQuat*>(curve)->EvaluateClamp(time);
            // Against the first sample the sum is still zero: the dot product is never negative.
            const bool flip = m_Count > 1 && Dot(m_Rotation, sample) < 0.0F;
            // A quaternion and its negation are the same rotation, but adding them cancels out.
            // With (0, 0, 0, 1) and (0, 0, 0, -1) at 0.5 each, the second has a negative dot
            // product with the sum, is negated, and the total is (0, 0, 0, 1) instead of zero.
            // Write normalises the sum.
            m_Rotation += sample * (flip ? -weight : weight);
            break;
        }
        case kBindTransformPosition:
        case kBindTransformScale:
            m_Vector += static_cast<AnimationCurveVec3*>(curve)->EvaluateClamp(time) * weight;
            break;
        default:
            m_Float += static_cast<AnimationCurve*>(curve)->EvaluateClamp(time) * weight;
            break;
        }
    }

    // Rotations and positions, nearly every target, are written inline; the rest out of line.
    void Write()
    {
        // Nothing drove the target, so it keeps its present value instead of being set to zero.
        if (m_Count == 0)
            return;
        if (m_Kind == kBindTransformRotation)
            *static_cast<Quaternionf*>(m_Target->target) = NormalizeSafe(m_Rotation);
        else if (m_Kind == kBindTransformPosition)
            *static_cast<Vector3f*>(m_Target->target) = m_Vector;
        else
            WriteOther();
    }

private:
    __attribute__((noinline)) void WriteOther()
    {
        const BindingTarget& target = *m_Target;
        switch (m_Kind)
        {
        case kBindTransformScale:
            *static_cast<Vector3f*>(target.target) = m_Vector;
            static_cast<Transform*>(target.targetObject)->RecalculateTransformType();
            break;
        case kBindFloat:
            // Called before the field is written: a change of component notifies the previous one,
            // whose fields are complete by now. Targets of one component that follow each other
            // therefore share a single notification.
            FinishObject(target.targetObject);
            *static_cast<float*>(target.target) = m_Float;
            break;
        case kBindBool:
            // Booleans are blended as floats, and any result further than 0.001 from zero counts
            // as true. A true and a false curve at equal weight give 0.5 and so write 1.
            FinishObject(target.targetObject);
            *static_cast<uint8_t*>(target.target) = (m_Float > 0.001F || m_Float < -0.001F) ? 1 : 0;
            break;
        default:
            WriteMaterial(target);
            break;
        }
    }

    // Components written through fields are told once their last field is written.
    void FinishObject(Object* next)
    {
        if (m_LastObject && m_LastObject != next)
            m_LastObject->AwakeFromLoad(0);
        m_LastObject = next;
    }

    void WriteMaterial(const BindingTarget& target)
    {
        AnimationRendererServices* services = GetAnimationRendererServices();
        // For material kinds the target field holds an index into the material list, not an
        // address. A negative value becomes a huge size_t and fails the range check below.
        const size_t pair = (size_t)reinterpret_cast<intptr_t>(target.target);
        if (services == nullptr || pair >= m_Materials.size())
            return;
        const MaterialTarget& material = m_Materials[pair];
        // The renderer's material count is asked for at each write, as it can have shrunk since
        // the index was bound.
        if (material.materialIndex >= services->GetMaterialCount(*material.renderer))
            return;
        services->SetMaterialProperty(*material.renderer, material.materialIndex, m_Kind,
                                      BindingPropertyOf(target.kindWord), BindingComponentOf(target.kindWord), m_Float);
    }

    const MaterialTargets& m_Materials;
    const BindingTarget* m_Target = nullptr;
    int m_Kind = 0;
    int m_Count = 0;
    Quaternionf m_Rotation;
    Vector3f m_Vector;
    float m_Float = 0.0F;
    Object* m_LastObject = nullptr;
};

// Higher layers come first, the order in which ComputeLayerWeights hands out weight. Within a
// layer names sort in descending order, which keeps the blend order independent of how the states
// were added.
bool CompareAnimationStates(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName().compare(b->GetName()) > 0;
}
} // namespace

void Animation::UpdateAnimation(double time)
{
    UpdateStatesAndSample(time);
}

void Animation::UpdateStatesAndSample(double time)
{
    for (int layer : m_LayersInStep)
        KeepLayerInStep(layer);

    bool sampleNeeded = false;
    std::vector<AnimationState*> stopped;
    // The index advances only when the state stays; erasing one moves the next state into the same
    // slot.
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetEnabled())
        {
            bool ownerGone = false;
            const bool stoppedNow = state->UpdateTime(time, *this, ownerGone);
            // An event handler destroyed this component (and with it every state).
            if (ownerGone)
                return;
            if (stoppedNow && !state->IsMarkedForDestruction())
                stopped.push_back(state);
        }
        if (IsContributor(*state))
            sampleNeeded = true;
        m_PendingWork |= state->TakeDirtyFlags();
        if (state->IsMarkedForDestruction())
        {
            // All references to the state are dropped before the delete: its slot, the queued
            // plays that name it and its entry among the stopped states.
            m_States.erase(m_States.begin() + i);
            for (size_t q = 0; q < m_QueuedPlays.size();)
            {
                if (m_QueuedPlays[q].state == state)
                    m_QueuedPlays.erase(m_QueuedPlays.begin() + q);
                else
                    ++q;
            }
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            delete state;
            m_PendingWork |= AnimationState::kResort;
            // Forgets the cached contributors. A state created later could get the freed address
            // and pass for the old one; a count of 0 makes PrepareFastPath rebuild the masks as
            // soon as anything contributes.
            m_FastContributorCount = 0;
            continue;
        }
        ++i;
    }

    ProcessPlayQueue(sampleNeeded);

    if (!stopped.empty())
    {
        // States that stopped in this update are sampled one last time. The begin and end calls
        // must enclose the same SampleAndApply, which also serves the states still playing, so
        // there is one sampling pass per update either way.
        for (AnimationState* state : stopped)
            state->BeginFinalSample();
        SampleAndApply();
        for (AnimationState* state : stopped)
            state->EndFinalSample();
    }
    else if (sampleNeeded)
        SampleAndApply();
}

// Applies the states as they stand, without advancing time, firing events or starting queued
// plays. The loop does not stop at the first contributor because the dirty flags of every state
// have to be collected before sampling.
void Animation::Sample()
{
    bool contributor = false;
    for (AnimationState* state : m_States)
    {
        contributor = contributor || IsContributor(*state);
        m_PendingWork |= state->TakeDirtyFlags();
    }
    if (contributor)
        SampleAndApply();
}

void Animation::SortStates()
{
    std::sort(m_States.begin(), m_States.end(), CompareAnimationStates);
    m_PendingWork &= ~AnimationState::kResort;
    // The mask bits follow the order of the contributors, so a new order needs new masks.
    m_FastContributorCount = 0;
}

void Animation::SampleAndApply()
{
    // Pending work is settled before any blending: the blends index the curve tables by binding
    // target, and the layer weights need the states in layer order.
    if (m_PendingWork & AnimationState::kRebind)
        RebindCurves();
    if (m_PendingWork & AnimationState::kResort)
        SortStates();
    // A script whose instance was replaced since binding: bind again rather than write into the
    // old instance.
    for (size_t t = 0; m_HasScriptTargets && t < m_BindingTargets.size(); ++t)
    {
        // Only script targets can go stale; the others need no call.
        if (m_BindingTargets[t].scriptInstance != nullptr && !BindingTargetIsCurrent(m_BindingTargets[t]))
        {
            ClearBindingTargets();
            RebindCurves();
            // The target list has just been rebuilt, so the walk over the old one ends here; one
            // rebind covers every stale script.
            break;
        }
    }
    if (m_BindingTargets.empty())
        return;

    if (PrepareFastPath())
    {
        if (m_FastContributorCount != 0)
            BlendFast();
    }
    else
        BlendGeneral();
    // Has to follow the normal blend, because it reads the values just written and adds to them.
    BlendAdditive();

    const int mask = m_TransformChangeMask | (m_AnimatePhysics ? 16 : 0);
    // Rotations and positions were written straight into memory without telling anyone. One
    // message per root after all blends announces the finished pose.
    for (Transform* root : m_AnimatedRoots)
        root->SendTransformChanged(mask);
}

// Collects the blending states and records for each target which of them drive it. False sends the
// update to BlendGeneral; true with no contributors means there is nothing to blend.
bool Animation::PrepareFastPath()
{
    int count = 0;
    bool changed = false;
    for (AnimationState* state : m_States)
    {
        // Tested before the state is looked at, so with all slots full any further state,
        // contributing or not, selects the general path.
        if (count == kMaxFastContributors)
            return false;
        if (!IsBlendContributor(*state))
            continue;
        changed = changed || m_FastContributors[count] != state;
        m_FastContributors[count++] = state;
    }
    // The same states in the same order as last time: the masks on the targets are kept, which
    // makes the usual update cheap.
    if (count == m_FastContributorCount && !changed)
        return true;
    m_FastContributorCount = count;
    for (size_t t = 0; t < m_BindingTargets.size(); ++t)
    {
        uint32_t mask = 0;
        for (int c = 0; c < count; ++c)
            if (CurveFor(*m_FastContributors[c], (int)t))
                mask |= 1U << c;
        m_BindingTargets[t].contributorMask = mask;
    }
    return true;
}

void Animation::BlendFast()
{
    const int count = m_FastContributorCount;
    if (count == 1)
    {
        // Every animated target then has the same mask, so one weight serves them all.
        const bool contributes = true;
        float weight = 0.0F;
        // Normalisation brings a lone state to a weight of 1 up to rounding: at 0.3 it is scaled
        // by 1 / 0.3. A single state therefore applies in full however low its own weight is.
        ComputeLayerWeights(m_FastContributors, 1, &contributes, &weight);
        BlendSingleContributor(weight);
        return;
    }
    float weights[kMaxFastContributors];
    bool contributes[kMaxFastContributors];
    uint32_t weightsMask = 0;
    bool haveWeights = false;
    // The contributors' curve tables and times, read once instead of once per target.
    AnimationState::CurveSlot* tables[kMaxFastContributors];
    float times[kMaxFastContributors];
    for (int c = 0; c < count; ++c)
    {
        tables[c] = m_FastContributors[c]->GetCurveTable();
        times[c] = m_FastContributors[c]->GetWrappedTime();
    }
    TargetWriter writer(m_MaterialTargets);
    for (size_t t = 0; t < m_BindingTargets.size(); ++t)
    {
        const BindingTarget& target = m_BindingTargets[t];
        const uint32_t mask = target.contributorMask;
        if (mask == 0)
            continue;
        // Weights are normalised among the states that drive the target, so they depend on the
        // mask. Of two states at 0.5, each gets 0.5 where both have a curve, but one alone gets 1.
        // Neighbouring targets with equal masks share one computation.
        if (!haveWeights || mask != weightsMask)
        {
            for (int c = 0; c < count; ++c)
                contributes[c] = (mask >> c) & 1U;
            ComputeLayerWeights(m_FastContributors, count, contributes, weights);
            weightsMask = mask;
            haveWeights = true;
        }
        writer.Begin(target);
        for (int c = 0; c < count; ++c)
        {
            if ((mask >> c) & 1U)
                writer.Add(tables[c] ? tables[c][t] : nullptr, times[c], weights[c]);
        }
        writer.Write();
    }
}

// The common case of one playing state: its transform samples go straight into their targets,
// without the accumulation the blend of several states needs.
void Animation::BlendSingleContributor(float weight)
{
    const AnimationState& state = *m_FastContributors[0];
    AnimationState::CurveSlot* table = state.GetCurveTable();
    const float time = state.GetWrappedTime();
    TargetWriter writer(m_MaterialTargets);
    for (size_t t = 0; t < m_BindingTargets.size(); ++t)
    {
        const BindingTarget& target = m_BindingTargets[t];
        if (target.contributorMask == 0)
            continue;
        // A nonzero mask was set from this table, so neither the table nor the entry is null here.
        void* curve = table[t];
        switch (BindingKindOf(target.kindWord))
        {
        case kBindTransformRotation:
        {
            const Quaternionf sample = static_cast<AnimationCurveQuat*>(curve)->EvaluateClamp(time);
            *static_cast<Quaternionf*>(target.target) = NormalizeSafe(FirstWeightedSample(sample, weight));
            break;
        }
        case kBindTransformPosition:
        {
            const Vector3f sample = static_cast<AnimationCurveVec3*>(curve)->EvaluateClamp(time);
            *static_cast<Vector3f*>(target.target) = FirstWeightedSample(sample, weight);
            break;
        }
        default:
            writer.Begin(target);
            writer.Add(curve, time, weight);
            writer.Write();
            break;
        }
    }
}

// Handles any number of states by working out contributors and weights afresh for every target.
// Slots of states that do not contribute stay in the arrays with weight 0, so indices match
// m_States.
void Animation::BlendGeneral()
{
    const int count = (int)m_States.size();
    Scratch<float> weights(count);
    Scratch<bool> contributes(count);
    TargetWriter writer(m_MaterialTargets);
    for (size_t t = 0; t < m_BindingTargets.size(); ++t)
    {
        for (int i = 0; i < count; ++i)
            contributes[i] = IsBlendContributor(*m_States[i]) && CurveFor(*m_States[i], (int)t) != nullptr;
        ComputeLayerWeights(m_States.data(), count, contributes.data(), weights.data());
        writer.Begin(m_BindingTargets[t]);
        for (int i = 0; i < count; ++i)
        {
            // A state under a layer that already sums to 1 ends up with weight 0, and its curve is
            // not evaluated.
            if (contributes[i] && weights[i] > kContributorWeight)
                writer.Add(CurveFor(*m_States[i], (int)t), m_States[i]->GetWrappedTime(), weights[i]);
        }
        writer.Write();
    }
}

void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_States)
        if (state->GetBlendMode() == 1 && IsContributor(*state))
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t t = 0; t < m_BindingTargets.size(); ++t)
    {
        const BindingTarget& target = m_BindingTargets[t];
        const int kind = BindingKindOf(target.kindWord);
        // Relies on rotation, position and scale being adjacent kinds. Additive states leave
        // float, bool and material targets alone.
        if (kind < kBindTransformRotation || kind > kBindTransformScale)
            continue;
        bool applied = false;
        if (kind == kBindTransformRotation)
        {
            Quaternionf running = *static_cast<Quaternionf*>(target.target);
            for (AnimationState* state : additive)
            {
                AnimationCurveQuat* curve = static_cast<AnimationCurveQuat*>(CurveFor(*state, (int)t));
                if (curve == nullptr)
                    continue;
                const float w = std::clamp(state->GetWeight(), 0.0F, 1.0F);
                // The rotation made since the curve's first key, which serves as the reference
                // pose. The curve must have at least one key.
                Quaternionf delta = Conjugate(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                // Picks the sign nearer to identity, so that the blend below takes the shorter way
                // round.
                if (Dot(delta, Quaternionf::identity()) < 0.0F)
                    delta = -delta;
                // Fades the delta in from identity: weight 0 adds no rotation, weight 1 the whole
                // delta. The weight is clamped but not normalised against other states, so each
                // additive state applies its own share.
                Quaternionf blended = NormalizeSafe(Quaternionf::identity() * (1.0F - w) + delta * w);
                running = running * blended;
                applied = true;
            }
            if (applied)
                *static_cast<Quaternionf*>(target.target) = NormalizeSafe(running);
            continue;
        }
        Vector3f running = *static_cast<Vector3f*>(target.target);
        for (AnimationState* state : additive)
        {
            AnimationCurveVec3* curve = static_cast<AnimationCurveVec3*>(CurveFor(*state, (int)t));
            if (curve == nullptr)
                continue;
            const float w = std::clamp(state->GetWeight(), 0.0F, 1.0F);
            // Only the change since the first key is added. With a first key of 1, a sample of 3
            // and weight 0.5, the target moves by (3 - 1) * 0.5 = 1.
            running += (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * w;
            applied = true;
        }
        if (!applied)
            continue;
        *static_cast<Vector3f*>(target.target) = running;
        if (kind == kBindTransformScale)
            static_cast<Transform*>(target.targetObject)->RecalculateTransformType();
    }
}

namespace
{
float WrapClipTime(float time, float start, float end, int wrapMode)
{
    // Both ends are inclusive, so a repeating clip sampled exactly at its end shows the last key
    // rather than starting over.
    if (time >= start && time <= end)
        return time;
    switch (wrapMode)
    {
    case kWrapRepeat:
        return start + CurveRepeat(time - start, end - start);
    case kWrapClamp:
    case kWrapClampForever:
        return time > end ? end : start;
    case kWrapPingPong:
        return start + CurvePingPong(time - start, end - start);
    default:
        // Other modes pass the time through unchanged; EvaluateClamp then holds each curve at its
        // own first or last value.
        return time;
    }
}

template<class Curves, class Write>
void SampleTransformCurves(Curves& curves, const char* attribute, Transform& root, Write write)
{
    for (auto& record : curves)
    {
        // A curve with fewer than two keys is skipped and its target keeps its value.
        if (record.curve.GetKeyCount() < 2)
            continue;
        ResolvedTarget resolved;
        if (!BindCurve(TransformCurveKey(record, attribute), root, resolved))
            continue;
        write(record.curve, resolved);
        resolved.targetObject->AwakeFromLoad(0);
    }
}
} // namespace

// Poses a game object from one clip at one time, without states, weights or stored bindings. Each
// curve is resolved from its path, evaluated and written on the spot, and its target object is
// notified right after. Rotations, positions and scales come first, then the float curves.
void SampleAnimationClip(GameObject& go, AnimationClip& clip, float time, int wrapMode)
{
    float start, end;
    clip.GetRange(start, end);
    const float wrapped = WrapClipTime(time, start, end, wrapMode);
    Transform* root = go.QueryTransform();
    if (root == nullptr)
        return;
    const int rootID = root->GetInstanceID();
    SampleTransformCurves(clip.GetRotationCurves(), "m_LocalRotation", *root,
                          [&](AnimationCurveQuat& curve, ResolvedTarget& target) {
                              *static_cast<Quaternionf*>(target.target) = NormalizeSafe(curve.EvaluateClamp(wrapped));
                          });
    SampleTransformCurves(clip.GetPositionCurves(), "m_LocalPosition", *root,
                          [&](AnimationCurveVec3& curve, ResolvedTarget& target) {
                              *static_cast<Vector3f*>(target.target) = curve.EvaluateClamp(wrapped);
                          });
    SampleTransformCurves(clip.GetScaleCurves(), "m_LocalScale", *root,
                          [&](AnimationCurveVec3& curve, ResolvedTarget& target) {
                              *static_cast<Vector3f*>(target.target) = curve.EvaluateClamp(wrapped);
                              static_cast<Transform*>(target.targetObject)->RecalculateTransformType();
                          });
    // The notifications above run code outside this function that may have destroyed the root, so
    // it is looked up by ID before the float curves are bound against it.
    if (Object::IDToPointer(rootID) != root)
        return;
    MaterialTargets materials;
    for (FloatCurve& record : clip.GetFloatCurves())
    {
        if (record.curve.GetKeyCount() < 2)
            continue;
        ResolvedTarget resolved;
        if (!BindCurve(FloatCurveKey(record), *root, resolved))
            continue;
        BindingTarget target;
        target.target = resolved.target;
        target.kindWord = resolved.kindWord;
        target.targetObject = resolved.targetObject;
        const float value = record.curve.EvaluateClamp(wrapped);
        const int kind = BindingKindOf(resolved.kindWord);
        if (kind == kBindFloat)
            *static_cast<float*>(target.target) = value;
        else if (kind == kBindBool)
            *static_cast<uint8_t*>(target.target) = (value > 0.001F || value < -0.001F) ? 1 : 0;
        else
        {
            // For a material the resolved target carries the material index and the object is the
            // renderer. They become a list of one pair, and the null target set below reads as
            // index 0 into that list.
            materials.assign(1, MaterialTarget{(int)reinterpret_cast<intptr_t>(resolved.target),
                                               static_cast<Component*>(resolved.targetObject)});
            target.target = nullptr;
            TargetWriter writer(materials);
            writer.Begin(target);
            writer.Add(&record.curve, wrapped, 1.0F);
            writer.Write();
            // Materials are set through the renderer services, so the component notification below
            // is skipped.
            continue;
        }
        resolved.targetObject->AwakeFromLoad(0);
    }
}
