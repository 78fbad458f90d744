/*
 * Runs the life of one particle system: it loads settings and modules, starts, delays and
 * fast-forwards playback, grows the particle storage and computes the colours, sizes and frames to
 * draw. Transfer and AwakeFromLoad prepare the state, Play puts the system on a shared update
 * list, and Simulate updates it alone on a temporary one. They share m_State, where playing and
 * stopped together tell a running, a paused and a stopped system apart. When memory runs out, the
 * storage methods set stopEmitting and keep the arrays equally long.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemPlayerLoop.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Longest chain of sub-emitters followed when summing lifetimes; deeper links are cut.
const int kMaxSubEmitterDepth = 16;
// A prewarm or Simulate covers at most this many fixed steps, whatever the lifetimes say.
const float kMaxSimulationSteps = 10000.0F;

// The cast holds because InitializeClass registers both handlers under this class's ID.
void OnDidModifyMesh(Object* receiver, int, MessageData&) { static_cast<ParticleSystem*>(receiver)->DidModifyMesh(); }
void OnDidModifyMeshDelete(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->DidDeleteMesh();
}

// The result is used as a divisor, so a missing time manager or a step of zero or less falls back
// to 0.02 seconds.
float FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    const float fixed = time ? time->GetFixedDeltaTime() : 0.02F;
    return fixed > 0.0F ? fixed : 0.02F;
}

// Checks the module's values right after the transfer, before anything else uses them. The
// procedural flag can only go from true to false: once an enabled module says no, later ones are
// not asked.
template<class TransferFunction, class Module>
void TransferModule(TransferFunction& transfer, Module& module, const char* name, bool askProcedural, bool& procedural)
{
    transfer.Transfer(module, name);
    module.CheckConsistency();
    if (askProcedural && procedural && module.enabled)
        procedural = module.SupportsProcedural();
}

// Adds the system's own start lifetime to the longest chain below it: 2 seconds with sub-emitters
// worth 1 and 3 gives 5. The path holds the ancestors of this call, so a system that reaches
// itself again counts 0 instead of recursing without end.
float LongestLifetimeFrom(const ParticleSystem* system, const ParticleSystem* path[], int depth)
{
    for (int i = 0; i < depth; ++i)
        if (path[i] == system)
            return 0.0F;
    const float own = const_cast<ParticleSystem*>(system)->GetInitialModule().startLifetime.scalar;
    if (depth + 1 >= kMaxSubEmitterDepth)
        return own;
    path[depth] = system;
    ParticleSystem* subs[kSubEmitterKindCount];
    const_cast<ParticleSystem*>(system)->GetSubModule().GetSubEmitters(subs);
    float longest = 0.0F;
    for (ParticleSystem* sub : subs)
        if (sub)
            longest = std::max(longest, LongestLifetimeFrom(sub, path, depth + 1));
    return own + longest;
}
} // namespace

ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Settings(new ParticleSystemSettings), m_State(new ParticleSystemRunState),
      m_SizeModule(new SizeModule), m_RotationModule(new RotationModule), m_ColorModule(new ColorModule),
      m_UVModule(new UVModule), m_VelocityModule(new VelocityModule), m_ForceModule(new ForceModule),
      m_ClampVelocityModule(new ClampVelocityModule), m_SizeBySpeedModule(new SizeBySpeedModule),
      m_RotationBySpeedModule(new RotationBySpeedModule), m_ColorBySpeedModule(new ColorBySpeedModule),
      m_CollisionModule(new CollisionModule), m_SubModule(new SubModule), m_ListNode(this)
{
}

ParticleSystem::~ParticleSystem()
{
    m_ListNode.RemoveFromList();
}

void ParticleSystem::InitializeClass()
{
    RegisterMessageHandler(ClassID(ParticleSystem), kOnDidModifyMeshDelete, OnDidModifyMeshDelete, 0);
    RegisterMessageHandler(ClassID(ParticleSystem), kOnDidModifyMesh, OnDidModifyMesh, 0);
    InstallParticlePlayerLoop(true);
}

void ParticleSystem::CleanupClass()
{
    InstallParticlePlayerLoop(false);
    GetUpdateList().clear();
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ParticleSystemSettings& s = *m_Settings;
    transfer.Transfer(s.lengthInSec, "lengthInSec");
    transfer.Transfer(s.startDelay, "startDelay");
    transfer.Transfer(s.speed, "speed");
    transfer.Transfer(s.randomSeed, "randomSeed");
    transfer.Transfer(s.looping, "looping");
    transfer.Transfer(s.prewarm, "prewarm");
    transfer.Transfer(s.playOnAwake, "playOnAwake");
    transfer.Transfer(s.moveWithTransform, "moveWithTransform");
    s.CheckConsistency();

    // Narrowed by the modules in turn and stored only after the last one. The shape module passes
    // false for askProcedural and so has no say.
    bool procedural = true;
    TransferModule(transfer, m_InitialModule, "InitialModule", true, procedural);
    TransferModule(transfer, m_ShapeModule, "ShapeModule", false, procedural);
    TransferModule(transfer, m_EmissionModule, "EmissionModule", true, procedural);
    TransferModule(transfer, *m_SizeModule, m_SizeModule->GetName(), true, procedural);
    TransferModule(transfer, *m_RotationModule, m_RotationModule->GetName(), true, procedural);
    TransferModule(transfer, *m_ColorModule, m_ColorModule->GetName(), true, procedural);
    TransferModule(transfer, *m_UVModule, m_UVModule->GetName(), true, procedural);
    TransferModule(transfer, *m_VelocityModule, m_VelocityModule->GetName(), true, procedural);
    TransferModule(transfer, *m_ForceModule, m_ForceModule->GetName(), true, procedural);
    TransferModule(transfer, *m_ClampVelocityModule, m_ClampVelocityModule->GetName(), true, procedural);
    TransferModule(transfer, *m_SizeBySpeedModule, m_SizeBySpeedModule->GetName(), true, procedural);
    TransferModule(transfer, *m_RotationBySpeedModule, m_RotationBySpeedModule->GetName(), true, procedural);
    TransferModule(transfer, *m_ColorBySpeedModule, m_ColorBySpeedModule->GetName(), true, procedural);
    TransferModule(transfer, *m_CollisionModule, m_CollisionModule->GetName(), true, procedural);
    TransferModule(transfer, *m_SubModule, m_SubModule->GetName(), true, procedural);
    m_State->supportsProcedural = procedural;
}

void ParticleSystem::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Seeds are reset for inactive systems too, and the shape module picks up its mesh in the same
    // step.
    m_InitialModule.ResetSeed(*m_Settings);
    m_ShapeModule.ResetSeed(*this, *m_Settings);
    if (!IsActive())
        return;
    // Set before Play, which may prewarm and so run a simulation at once.
    m_State->previousPosition = GetTransform().GetPosition();
    if (IsGamePlaying() && m_Settings->playOnAwake)
        Play(true);
    AddToUpdateList();
}

void ParticleSystem::ResetAfterAttach()
{
    Super::ResetAfterAttach();
    GameObject* go = GetGameObjectPtr();
    // A renderer that is already there is kept with its materials. Otherwise one is added below,
    // and a failure is logged and leaves the system without one.
    if (!go || go->QueryComponent<ParticleSystemRenderer>())
        return;
    std::string error;
    Component* added = AddComponent(*go, ClassID(ParticleSystemRenderer), nullptr, &error);
    if (!error.empty())
    {
        LogString(Format("%s", error.c_str()).c_str());
        return;
    }
    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(added);
    if (!renderer)
        return;
    Object* material = GetBuiltinResourceTable().GetResource(ClassID(Material), "Default-Particle.mat");
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>::FromInstanceID(material ? material->GetInstanceID() : 0), 0);
}

void ParticleSystem::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    RemoveFromUpdateList();
}

void ParticleSystem::AddToUpdateList()
{
    // Play, AwakeFromLoad and StartAsSubEmitter may each call this for the same system; the test
    // keeps its place in the list.
    if (!m_ListNode.IsInList())
        GetUpdateList().push_back(m_ListNode);
}

ParticleSystemList& ParticleSystem::GetUpdateList()
{
    // Created on the first call, so it does not depend on the order in which globals are set up.
    static ParticleSystemList list;
    return list;
}

// Resumes a paused system and restarts a stopped one. The early return on a system that is not
// stopped keeps its clock, delay and emission remainder. Sub-emitters are turned away here and
// start through StartAsSubEmitter.
void ParticleSystem::Play(bool allowPrewarm)
{
    ParticleSystemRunState& state = *m_State;
    if (state.isSubEmitter)
        return;
    state.stopEmitting = false;
    // Has to come before Prewarm, because Simulate calls Play again when playing is false.
    state.playing = true;
    if (!state.stopped)
        return;
    if (!m_Settings->prewarm)
        state.delayRemaining = m_Settings->startDelay;
    else if (allowPrewarm)
        Prewarm();
    // Simulate leaves playing false and the clock and emission where the prewarm ended, so they
    // are all set afresh.
    state.playing = true;
    state.time = 0.0F;
    state.accumulatedTime = 0.0F;
    state.emission = ParticleEmissionAccumulator();
    AddToUpdateList();
}

void ParticleSystem::Prewarm()
{
    // Zero seconds is enough: for a prewarmed loop ComputeSimulationStart puts the start one
    // longest lifetime before zero, and the update covers that span.
    if (m_Settings->prewarm && m_Settings->looping)
        Simulate(0.0F);
}

// Takes the delay out of t and leaves the rest. With 1 second of delay, a t of 0.25 becomes 0 and
// 0.75 remains; with 0.1 left, the same t becomes 0.15 and the delay is over.
void ParticleSystem::ApplyStartDelay(float& t)
{
    ParticleSystemRunState& state = *m_State;
    if (state.delayRemaining <= 0.0F)
        return;
    state.delayRemaining -= t;
    t = std::max(-state.delayRemaining, 0.0F);
    state.delayRemaining = std::max(state.delayRemaining, 0.0F);
}

// Despite the name the sum begins with this system's own lifetime. It is 0 when the sub module is
// disabled, so the caller takes the larger of this and the own lifetime.
float ParticleSystem::GetLongestSubEmitterLifetime() const
{
    if (!m_SubModule->enabled)
        return 0.0F;
    const ParticleSystem* path[kMaxSubEmitterDepth];
    return LongestLifetimeFrom(this, path, 0);
}

// Sets the clock to where a simulation must begin to end at t, and returns its length. Only the
// last longest-lifetime span matters, as older particles are gone by t: a looping system with t of
// 10 and a lifetime of 3 starts at 7 and runs 3 seconds, plus any part of t that fills no whole
// step. The duration must be above zero, since it is a divisor.
bool ParticleSystem::ComputeSimulationStart(float t, float& length)
{
    const ParticleSystemSettings& settings = *m_Settings;
    const float lifetime = m_InitialModule.startLifetime.scalar;
    const float duration = settings.lengthInSec;
    const float fixed = FixedDeltaTime();
    if (!settings.looping && lifetime + duration < t)
        return false;
    float longest = std::max(lifetime, GetLongestSubEmitterLifetime());
    // The negated comparison also catches NaN. With a step of 0.02 the cap is 200 seconds.
    if (!(longest <= kMaxSimulationSteps * fixed))
        longest = kMaxSimulationSteps * fixed;
    const float remainder = std::fmod(t, fixed);
    float start = t - longest - remainder;
    length = longest + remainder;
    // Without prewarm nothing exists before time zero: t of 1 with a longest lifetime of 3 gives a
    // start of -2, which becomes 0, and a length of 1.
    if (!settings.prewarm)
    {
        start = std::max(start, 0.0F);
        length = std::min(t, longest + remainder);
    }
    // Wraps a negative start into the loop: -3 with a duration of 5 gives 2, and after 3 simulated
    // seconds the clock is back at a loop boundary.
    float w = start;
    if (w < 0.0F)
        w -= std::floor(w / duration) * duration;
    if (w < 0.0F)
        w = 0.0F;
    m_State->time = std::fmod(w, duration);

    // The windows are replayed only for the fraction they leave in the accumulator. The small
    // margin in the loop test keeps rounding from adding one more window.
    ParticleEmissionAccumulator primed;
    const float end = std::fabs(start) + w;
    int windows = 0;
    for (float windowStart = w; windowStart + 0.0001F < end && windows < kMaxSimulationSteps; windowStart += fixed, ++windows)
        m_EmissionModule.data.Emit(primed, Vector3f::zero, std::fmod(windowStart, duration),
                                   std::fmod(windowStart + fixed, duration), fixed, duration);
    m_State->emission.fraction = (start >= 0.0F ? primed.fraction : 1.0F - primed.fraction) + 0.0001F;
    return true;
}

void ParticleSystem::Simulate(float seconds)
{
    if (!m_State->playing)
        Play(false);
    ApplyStartDelay(seconds);
    float length = 0.0F;
    if (!ComputeSimulationStart(seconds, length))
        return;
    // Read before the node joins the local list, after which IsInList no longer tells whether it
    // was in the shared one.
    const bool wasListed = m_ListNode.IsInList();
    ParticleSystemList alone;
    alone.push_back(m_ListNode);
    UpdateAllWithJobs(alone, length, true);
    // The local list ends with this call, so the node must leave it. It returns to the shared list
    // only if it came from there, and then at the end.
    if (m_ListNode.IsInList())
    {
        m_ListNode.RemoveFromList();
        if (wasListed)
            GetUpdateList().push_back(m_ListNode);
    }
    // Paused, not stopped, so a later Play carries on from here instead of starting over.
    m_State->playing = false;
    m_State->stopped = false;
}

// Puts the system on the update list with its own emission held back. One that is playing or only
// paused is left alone.
void ParticleSystem::StartAsSubEmitter()
{
    if (m_State->stopped && !m_State->playing)
    {
        m_State->playing = true;
        m_State->stopEmitting = true;
        AddToUpdateList();
    }
}

// Returns the index of the first new particle; the caller reads the end from GetParticleCount.
// Holding 90 of at most 100, a request for 50 adds 10 and returns 90. At the maximum, or when
// memory fails, the count stays and the new range is empty. New entries are undefined until
// written.
size_t ParticleSystem::AddParticles(size_t count)
{
    const size_t old = m_Particles.GetParticleCount();
    const size_t maximum = (size_t)std::max(m_InitialModule.maxNumParticles, 0);
    if (old >= maximum)
        return old;
    // The inner minimum keeps a huge count from overflowing the sum.
    const size_t wanted = std::min(old + std::min(count, maximum), maximum);
    if (!m_Particles.Resize(wanted))
        StopForLackOfMemory(wanted);
    return old;
}

// Runs on the simulation's job too: it touches only this system's own state.
void ParticleSystem::StopForLackOfMemory(size_t wanted)
{
    m_State->stopEmitting = true;
    // Later failures still stop emission but do not repeat the message.
    if (m_State->outOfMemory)
        return;
    m_State->outOfMemory = true;
    ErrorString(Format("A particle system could not get the memory for %zu particles; it stops emitting.", wanted));
}

void ParticleSystem::EnsureRotationAxes()
{
    if (m_Particles.hasRotationAxis)
        return;
    // Taken before the arrays may be emptied, so that the message names the real number.
    const size_t count = m_Particles.GetParticleCount();
    if (!m_Particles.rotationAxis.try_reserve(count))
    {
        // Without the optional array the particles cannot stay: the arrays must stay alike.
        m_Particles.Resize(0);
        StopForLackOfMemory(count);
    }
    // Set only after the fallback, so Resize(0) does not touch this array; from here on Resize
    // keeps it as long as the others. Particles already alive get the y axis.
    m_Particles.hasRotationAxis = true;
    m_Particles.rotationAxis.resize_initialized(m_Particles.GetParticleCount(), Vector3f(0.0F, 1.0F, 0.0F));
}

// Follows the same steps as EnsureRotationAxes; particles already alive start with 0.
void ParticleSystem::EnsureBirthEmitAccumulators()
{
    if (m_Particles.hasBirthEmitAccumulator)
        return;
    const size_t count = m_Particles.GetParticleCount();
    if (!m_Particles.birthEmitAccumulator.try_reserve(count))
    {
        m_Particles.Resize(0);
        StopForLackOfMemory(count);
    }
    m_Particles.hasBirthEmitAccumulator = true;
    m_Particles.birthEmitAccumulator.resize_initialized(m_Particles.GetParticleCount(), 0.0F);
}

void ParticleSystem::EnsureRotationAxesInTree()
{
    // Depth-first over renderer-less sub-emitters; the path cuts cycles.
    ParticleSystem* stack[kMaxSubEmitterDepth * kSubEmitterKindCount + 1];
    int depthOf[kMaxSubEmitterDepth * kSubEmitterKindCount + 1];
    ParticleSystem* path[kMaxSubEmitterDepth];
    int top = 0;
    stack[top] = this;
    depthOf[top++] = 0;
    while (top > 0)
    {
        --top;
        ParticleSystem* system = stack[top];
        const int depth = depthOf[top];
        bool onPath = false;
        // The path entries below this depth are still the popped system's ancestors, because the
        // subtrees of its siblings write only at its own depth or deeper.
        for (int i = 0; i < depth; ++i)
            onPath = onPath || path[i] == system;
        if (onPath)
            continue;
        system->EnsureRotationAxes();
        // Systems at the limit get their axes but are not expanded. Each expansion takes one entry
        // and adds at most kSubEmitterKindCount, so the fixed stack is large enough.
        if (depth + 1 >= kMaxSubEmitterDepth)
            continue;
        path[depth] = system;
        ParticleSystem* subs[kSubEmitterKindCount];
        system->GetSubEmitters(subs);
        // A system set in several slots would otherwise be pushed and walked once per slot.
        RemoveDuplicateSubEmitters(subs);
        for (ParticleSystem* sub : subs)
            if (sub && !sub->QueryComponent<ParticleSystemRenderer>())
            {
                stack[top] = sub;
                depthOf[top++] = depth + 1;
            }
    }
}

void ParticleSystem::GetSubEmitters(ParticleSystem* out[kSubEmitterKindCount]) const
{
    m_SubModule->GetSubEmitters(out);
}

// Works on copies, so the simulated particles keep their base colour and size. The by-speed
// modules run on what the modules before them left in the buffer, so the order matters. The color
// and size buffers need room for every particle; frame may be null and is written only when the UV
// module is enabled.
void ParticleSystem::ComputeRenderData(const ParticleArrays& particles, ColorRGBA32* color, float* size, float* frame)
{
    const size_t count = particles.GetParticleCount();
    std::copy(particles.color.begin(), particles.color.begin() + count, color);
    std::copy(particles.size.begin(), particles.size.begin() + count, size);
    if (m_ColorModule->enabled)
        m_ColorModule->Update(particles, color, 0, count);
    if (m_ColorBySpeedModule->enabled)
        m_ColorBySpeedModule->Update(particles, color, 0, count);
    if (m_SizeModule->enabled)
        m_SizeModule->Update(particles, size, 0, count);
    if (m_SizeBySpeedModule->enabled)
        m_SizeBySpeedModule->Update(particles, size, 0, count);
    if (m_UVModule->enabled && frame)
        m_UVModule->Update(particles, frame, 0, count);
}

IMPLEMENT_CLASS(ParticleSystem)
IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
