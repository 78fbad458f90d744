// The frame update: main-thread preparation, one job per system, then the sub-emitter particles
// and the bounds on the main thread.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemJobs.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
const int kMaxRecordsPerSystem = 1024;
// One update never takes more steps than this; the time beyond is dropped (a stored speed of
// 1e30 would otherwise step for ever).
const float kMaxStepsPerUpdate = 10000.0F;
const float kMaxStepLength = 0.03F;

// Read on the main thread before the jobs, so that workers never ask the time manager.
float s_FixedDeltaTime = 0.02F;

// Falls back to 0.02 for a missing manager or a step that is not positive, since the step length
// serves as a divisor.
float CurrentFixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    const float fixed = time ? time->GetFixedDeltaTime() : 0.02F;
    return fixed > 0.0F ? fixed : 0.02F;
}

// The update walks a copy because FinishUpdate takes finished systems off the update list on the
// way.
std::vector<ParticleSystem*> Snapshot(ParticleSystemList& list)
{
    std::vector<ParticleSystem*> systems;
    for (ListNode<ParticleSystem>& node : list)
        systems.push_back(node.GetData());
    return systems;
}

int32_t SortKey(float value)
{
    // NaN and out-of-range depths are pinned to the int range instead of overflowing.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31; converting a float outside the int range is
    // undefined in C++.
    if (value >= 2147483520.0F)
        return INT32_MAX;
    if (value <= -2147483648.0F)
        return INT32_MIN;
    return (int32_t)value;
}
} // namespace

// Splits dt into equal steps of at most 0.03 seconds: 0.1 needs ceil(3.33) = 4 steps of 0.025. A
// dt of 0 comes back as 0, so callers test the result before stepping by it.
float ParticleSystem::GetStepLength(float dt, bool fixedStep)
{
    if (fixedStep)
        return s_FixedDeltaTime;
    if (dt <= kMaxStepLength)
        return dt;
    return dt / std::ceil(dt / kMaxStepLength);
}

void ParticleSystem::UpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    if (!time)
        return;
    const float dt = time->GetDeltaTime();
    if (dt < 0.0001F)
        return;
    UpdateAllWithJobs(GetUpdateList(), dt, false);
}

// Runs in phases whose order matters. Record budgets are counted for the whole list, then each
// system is prepared and its job submitted, with its own slice of one shared record block. After
// the wait the main thread turns the records into particles of the sub-emitters and finishes the
// systems.
void ParticleSystem::UpdateAllWithJobs(ParticleSystemList& list, float dt, bool fixedStep)
{
    s_FixedDeltaTime = CurrentFixedDeltaTime();
    const std::vector<ParticleSystem*> systems = Snapshot(list);
    if (dt < 0.0001F)
    {
        for (ParticleSystem* system : systems)
            if (system->PrepareUpdate(dt))
                system->FinishUpdate();
        return;
    }

    std::vector<int> budgets(systems.size());
    size_t total = 0;
    // Counting marks the sub-emitters and copies their emission settings into the parent, so it
    // has to be done for the whole list before the first job runs.
    for (size_t i = 0; i < systems.size(); ++i)
    {
        budgets[i] = std::min(systems[i]->CountSubEmitterRecords(dt, fixedStep), kMaxRecordsPerSystem);
        total += (size_t)budgets[i];
    }
    SubEmitterRecord* block = total ? static_cast<SubEmitterRecord*>(ORVEX_MALLOC(kMemGeometryTemp, total * sizeof(SubEmitterRecord)))
                                    : nullptr;
    // Without memory each budget becomes 0: the frame goes on, but no sub-emitter records can be
    // added.
    if (!block)
        std::fill(budgets.begin(), budgets.end(), 0);

    ParticleJobGroup group;
    size_t next = 0;
    for (size_t i = 0; i < systems.size(); ++i)
    {
        ParticleSystem* system = systems[i];
        if (!system->PrepareUpdate(dt))
            continue;
        ParticleSystemRunState& state = *system->m_State;
        state.subEmitterRecords = block ? block + next : nullptr;
        state.subEmitterRecordCount = 0;
        state.subEmitterRecordCapacity = budgets[i];
        next += (size_t)budgets[i];
        system->m_JobDeltaTime = dt;
        system->m_JobFixedStep = fixedStep;
        group.Submit(&ParticleSystem::UpdateJob, system);
    }
    // Spawning adds particles to other systems, which their jobs may still be changing until this
    // returns.
    group.Wait();

    for (ParticleSystem* system : systems)
    {
        if (system->m_State->subEmitterRecordCount > 0)
            system->SpawnSubEmitterParticles(fixedStep);
        system->m_State->ClearSubEmitterData();
    }
    // A separate pass, so that a sub-emitter filled late in the previous loop is not taken for
    // empty and removed from the update list.
    for (ParticleSystem* system : systems)
        system->FinishUpdate();
    if (block)
        ORVEX_FREE(kMemGeometryTemp, block);
}

// Gathers on the main thread what the job will need from the transform and the renderer. False
// means that there is no game object or the system is inactive, and it gets no job.
bool ParticleSystem::PrepareUpdate(float dt)
{
    if (!GetGameObjectPtr() || !IsActive())
        return false;
    ParticleSystemRunState& state = *m_State;
    state.emitOncePerFrame = m_EmissionModule.data.type == ParticleEmissionData::kByDistance;
    Transform& transform = GetTransform();
    state.emitterMatrix = transform.GetLocalToWorldMatrixNoScale();
    state.emitterScale = Vector3f::one;
    if (state.playing && dt > 0.0001F)
    {
        const Vector3f position = transform.GetPosition();
        // Moving 1 unit in 0.02 seconds gives a speed of 50. Particles that move with the
        // transform already carry its motion, so theirs is zero.
        state.emitterVelocity = m_Settings->moveWithTransform ? Vector3f::zero : (position - state.previousPosition) / dt;
        state.previousPosition = position;
    }
    if (m_CollisionModule->enabled)
        m_CollisionModule->UpdatePlanes(*m_Settings, state);
    if (ParticleSystemRenderer* renderer = QueryComponent<ParticleSystemRenderer>())
    {
        state.sortMode = renderer->m_SortMode;
        if (renderer->m_RenderMode == kParticleRenderMesh)
            EnsureRotationAxesInTree();
    }
    if (m_SubModule->enabled && m_SubModule->HasSubEmitter(kSubEmitterBirth))
        EnsureBirthEmitAccumulators();
    return true;
}

// Estimates how many records the coming job may write. As a side effect it ties the sub-emitters
// to this system: their own emission is stopped, and their emission data and birth timing are
// copied into this state.
int ParticleSystem::CountSubEmitterRecords(float dt, bool fixedStep)
{
    ParticleSystemRunState& state = *m_State;
    ParticleSystem* subs[kSubEmitterKindCount];
    m_SubModule->GetSubEmitters(subs);
    if (!m_SubModule->enabled)
        return 0;
    int kinds = 0;
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* sub = subs[kind];
        if (!sub)
            continue;
        ++kinds;
        state.hasSubEmitter[kind] = true;
        state.subEmission[kind] = sub->m_EmissionModule.data;
        sub->m_State->stopEmitting = true;
        sub->m_State->isSubEmitter = true;
    }
    if (ParticleSystem* birth = subs[kSubEmitterBirth])
    {
        state.birthSubDelay = birth->m_Settings->startDelay;
        state.birthSubDuration = birth->m_Settings->looping ? FLT_MAX : birth->m_Settings->lengthInSec;
        state.birthSubLifetime = birth->m_InitialModule.startLifetime.scalar;
    }
    if (kinds == 0)
        return 0;

    // A budget from this frame's own emission, over windows as long as the steps.
    const ParticleEmissionAccumulator saved = state.emission;
    const float h = GetStepLength(dt, fixedStep);
    const float duration = m_Settings->lengthInSec;
    int64_t live = (int64_t)m_Particles.GetParticleCount();
    int64_t sum = 0;
    float start = state.time;
    if (h >= 0.00001F)
    {
        for (int k = 1; k * h <= dt && live + sum < kMaxRecordsPerSystem; ++k)
        {
            float end = start + k * h;
            float window = h;
            if (m_Settings->looping)
                end = std::fmod(end, duration);
            else
            {
                end = std::min(end, duration);
                window = end - start;
            }
            live += m_EmissionModule.data.Emit(state.emission, state.emitterVelocity, start, end, window, duration).total;
            sum += live;
            start = end;
        }
    }
    // Emit advanced the accumulator during the estimate; without this the real emission in the job
    // would start from the wrong fraction.
    state.emission = saved;
    // sum adds up the live particles step by step. Two kinds, 100 live particles, one step and no
    // emission give 2 * (100 + 100 + 5) = 410; the 5 keeps the budget above zero for an empty
    // system.
    const int64_t budget = (int64_t)kinds * (live + sum + 5);
    return (int)std::min<int64_t>(budget, kMaxRecordsPerSystem);
}

void* ParticleSystem::UpdateJob(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    ParticleSystemRunState& state = *system.m_State;
    const ParticleSystemSettings& settings = *system.m_Settings;
    const float scaled = system.m_JobDeltaTime * std::max(settings.speed, 0.0F);
    const float h = GetStepLength(scaled, system.m_JobFixedStep);
    // With variable steps a speed of zero or less gives h = 0 and ends the job before bounds and
    // sorting; the negated test catches NaN as well.
    if (!(h >= 0.00001F))
        return nullptr;
    if (state.playing)
    {
        state.accumulatedTime += scaled;
        // Emission by distance runs once for the whole frame, and StepSimulation then adds none of
        // its own. At time 4.9 with 0.2 accumulated, a looping system of length 5 gets a window
        // that wraps to about 0.1.
        if (state.emitOncePerFrame)
        {
            float end = state.time + state.accumulatedTime;
            end = settings.looping ? std::fmod(end, settings.lengthInSec) : std::min(end, settings.lengthInSec);
            system.EmitStep(state.time, end, scaled, true);
        }
        system.StepSimulation(h);
        system.UpdateSizeAndTiles();
    }
    // Comes after the size factors, which pad the box, and also runs for a system that is not
    // playing.
    system.UpdateBounds();
    // These modes order by remaining lifetime and do not use the matrix; depth sorting waits for
    // ParticleSystemRenderer::Render.
    if (state.sortMode == 2 || state.sortMode == 3)
        SortParticles(Matrix4x4f::identity, system.m_Particles, state.sortMode);
    return nullptr;
}

// Earlier records grow older with the system, so at the end of the frame a record's age tells how
// far its particles must catch up. One subtraction wraps the time as long as a step is not longer
// than the system.
void ParticleSystem::AdvanceTime(float h)
{
    ParticleSystemRunState& state = *m_State;
    state.time += h;
    for (int i = 0; i < state.subEmitterRecordCount; ++i)
        state.subEmitterRecords[i].age += h;
    if (m_Settings->looping && state.time > m_Settings->lengthInSec)
        state.time -= m_Settings->lengthInSec;
    if (!m_Settings->looping)
        state.time = std::min(state.time, m_Settings->lengthInSec);
}

// Uses up the accumulated time in whole steps and leaves the rest for the next frame: 0.05 seconds
// at a fixed step of 0.02 make two steps and leave 0.01.
void ParticleSystem::StepSimulation(float h)
{
    ParticleSystemRunState& state = *m_State;
    ApplyStartDelay(state.accumulatedTime);
    // The negated test also catches NaN, which is reset to 0; any other excess is cut to 10000
    // steps.
    if (!(state.accumulatedTime <= h * kMaxStepsPerUpdate))
        state.accumulatedTime = state.accumulatedTime == state.accumulatedTime ? h * kMaxStepsPerUpdate : 0.0F;
    const int steps = (int)std::min(state.accumulatedTime / h, 2.0e9F);
    while (h <= state.accumulatedTime)
    {
        const float t0 = state.time;
        AdvanceTime(h);
        state.remainingSteps = steps - 1;
        if (!m_Settings->looping && state.time >= m_Settings->lengthInSec)
        {
            state.stopped = true;
            state.stopEmitting = true;
        }
        // Existing particles move before new ones are added, since InitNewParticles already
        // advances each new one by its own share of the step.
        SimulateStep(0, h);
        EmitStep(t0, state.time, h, !state.emitOncePerFrame && !state.stopEmitting);
        state.accumulatedTime -= h;
    }
    state.remainingSteps = 0;
}

// Runs before positions move. SimulateStep passes a range, InitNewParticles a single new particle
// with its shorter time, so a module must not assume that it sees the whole system.
void ParticleSystem::UpdateModules(size_t first, size_t last, float h)
{
    ParticleUpdateContext context = Context();
    m_InitialModule.Update(context, first, last, h);
    if (m_RotationModule->enabled)
        m_RotationModule->Update(context, first, last);
    if (m_VelocityModule->enabled)
        m_VelocityModule->Update(context, first, last);
    if (m_ForceModule->enabled)
        m_ForceModule->Update(context, first, last, h);
    if (m_ClampVelocityModule->enabled)
        m_ClampVelocityModule->Update(context, first, last);
    if (m_RotationBySpeedModule->enabled)
        m_RotationBySpeedModule->Update(context, first, last);
}

void ParticleSystem::UpdateModulesAfterIntegration(size_t first, size_t& end, float h)
{
    ParticleUpdateContext context = Context();
    if (m_SubModule->enabled)
        m_SubModule->Update(context, first, end, h);
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(context, first, end, h);
}

void ParticleSystem::SimulateStep(size_t first, float h)
{
    UpdateModules(first, m_Particles.GetParticleCount(), h);
    ParticleUpdateContext context = Context();
    ParticleArrays& p = m_Particles;
    size_t count = p.GetParticleCount();
    size_t i = first;
    while (i < count)
    {
        p.lifetime[i] -= h;
        if (p.lifetime[i] < 0.0F)
        {
            // KillParticle puts another particle into slot i and lowers count, so the same index
            // is looked at again.
            KillParticle(context, i, count);
            continue;
        }
        p.position[i] += (p.velocity[i] + p.animatedVelocity[i]) * h;
        p.rotation[i] += p.angularVelocity[i] * h;
        ++i;
    }
    p.Resize(count);
    UpdateModulesAfterIntegration(first, count, h);
}

// Particles already waiting in pendingEmitCount are spawned too, so they appear even when emit is
// false.
void ParticleSystem::EmitStep(float t0, float t1, float h, bool emit)
{
    ParticleSystemRunState& state = *m_State;
    int fromRate = 0;
    if (emit && m_EmissionModule.enabled)
    {
        const ParticleEmissionData::Count count =
            m_EmissionModule.data.Emit(state.emission, state.emitterVelocity, t0, t1, h, m_Settings->lengthInSec);
        state.pendingEmitCount = (int)std::min<int64_t>((int64_t)state.pendingEmitCount + count.total, INT32_MAX);
        fromRate = count.fromRate;
    }
    if (state.pendingEmitCount > 0)
    {
        const size_t first = AddParticles((size_t)state.pendingEmitCount);
        // Particles that move with the transform are kept in its space and start from the
        // identity; the others are placed in the world.
        const Matrix4x4f matrix = m_Settings->moveWithTransform ? Matrix4x4f::identity : state.emitterMatrix;
        InitNewParticles(first, h, t1, fromRate, matrix, state.emitterVelocity, state.emission);
    }
    state.pendingEmitCount = 0;
}

// Starts the particles from first on and advances each as if it was born at its own moment within
// the step. When first lies past the last particle, nothing was added and nothing is done.
void ParticleSystem::InitNewParticles(size_t first, float h, float t, int rateCount, const Matrix4x4f& matrix,
                                      const Vector3f& emitterVelocity, const ParticleEmissionAccumulator& accumulator)
{
    ParticleArrays& p = m_Particles;
    if (first >= p.GetParticleCount())
        return;
    const float duration = m_Settings->lengthInSec;
    m_InitialModule.Start(p, duration, matrix, first, t);
    ParticleUpdateContext context = Context();
    if (m_ShapeModule.enabled)
        m_ShapeModule.Emit(context, matrix, first);
    const float inherit = m_InitialModule.inheritVelocity;
    const float behind = (float)m_State->remainingSteps;
    size_t count = p.GetParticleCount();
    size_t i = first;
    while (i < count)
    {
        const size_t k = i - first;
        // m is the share of the step already lived. With interval 0.25 and fraction 0.5 the first
        // two get 0.125 and 0.375; at h = 0.02 the second is advanced by 0.0075 seconds. Particles
        // beyond rateCount come without a share and start at the step's end.
        const float m = k < (size_t)std::max(rateCount, 0) ? (float(k) + accumulator.fraction) * accumulator.interval : 0.0F;
        p.velocity[i] *= m_InitialModule.startSpeed.Evaluate(t / duration, p.randomValue[i]);
        const float tau = h * m;
        UpdateModules(i, i + 1, tau);
        p.velocity[i] += emitterVelocity * inherit;
        // Puts the particle back to where the emitter was at its birth: at velocity 10, h 0.02, m
        // 0.5 and no steps behind, 0.1 units back.
        p.position[i] -= emitterVelocity * (h * (behind + m));
        p.lifetime[i] -= tau;
        if (p.lifetime[i] < 0.0F)
        {
            KillParticle(context, i, count);
            p.Resize(count);
            continue;
        }
        p.position[i] += (p.velocity[i] + p.animatedVelocity[i]) * (h * m);
        p.rotation[i] += p.angularVelocity[i] * (h * m);
        size_t end = i + 1;
        UpdateModulesAfterIntegration(i, end, tau);
        const size_t after = p.GetParticleCount();
        if (after < count)
        {
            // A collision killed the particle: the one moved into its slot is still new.
            count = after;
            continue;
        }
        ++i;
    }
    p.Resize(count);
}

// Each record yields emitCount particles at the recorded place, which are then simulated for the
// record's age. Needs the jobs to be finished, since it writes into other systems.
void ParticleSystem::SpawnSubEmitterParticles(bool fixedStep)
{
    ParticleSystemRunState& state = *m_State;
    ParticleSystem* subs[kSubEmitterKindCount];
    m_SubModule->GetSubEmitters(subs);
    // Records that the spawn itself appends (a system that is its own sub-emitter) are not spawned again.
    const int count = state.subEmitterRecordCount;
    for (int r = 0; r < count; ++r)
    {
        SubEmitterRecord record = state.subEmitterRecords[r];
        ParticleSystem* sub = (record.kind >= 0 && record.kind < kSubEmitterKindCount) ? subs[record.kind] : nullptr;
        if (!sub || record.emitCount <= 0)
            continue;
        const Vector3f d = NormalizeSafe(record.velocity);
        const float a = std::fabs(d.z);
        // Up leans from z towards y as the direction nears the z axis: direction (1, 0, 0) gets
        // (0, 0, 1), and (0, 0, 1) gets (0, 1, 0).
        const Vector3f up = Vector3f(0.0F, 0.0F, 1.0F) * (1.0F - a) + Vector3f(0.0F, 1.0F, 0.0F) * a;
        Quaternionf q;
        if (!LookRotation(d, up, &q))
            q = Quaternionf::identity();
        Matrix4x4f placement;
        placement.SetTR(record.position, q);
        Vector3f velocity = record.velocity;
        if (sub->m_Settings->moveWithTransform)
        {
            Matrix4x4f inverse;
            // Takes place and velocity into the sub-emitter's own space, where its particles are
            // kept; with a matrix that cannot be inverted they stay as recorded.
            if (InvertMatrix4x4_General3D(sub->m_State->emitterMatrix.m_Data, inverse.m_Data))
            {
                Matrix4x4f local;
                MultiplyMatrices4x4(&inverse, &placement, &local);
                placement = local;
                velocity = inverse.MultiplyVector3(velocity);
            }
        }
        const float g = GetStepLength(record.age, fixedStep);
        float t = record.windowStart;
        if (sub->m_Settings->looping)
            t = std::fmod(t, sub->m_Settings->lengthInSec);
        const size_t first = sub->AddParticles((size_t)record.emitCount);
        sub->InitNewParticles(first, record.windowLength, t, record.rateCount, placement, velocity, record.accumulator);
        // The sub-emitter was empty, and FinishUpdate may have taken it off the update list, so it
        // is started again.
        if (first == 0)
            sub->StartAsSubEmitter();
        if (g > 0.0001F)
        {
            // Catches up from first on, leaving older particles alone: an age of 0.05 with
            // variable steps gives two steps of 0.025.
            for (float age = record.age; age >= g; age -= g)
                sub->SimulateStep(first, g);
        }
    }
    state.subEmitterRecordCount = 0;
}

void ParticleSystem::FinishUpdate()
{
    ParticleSystemRunState& state = *m_State;
    if (m_Particles.GetParticleCount() == 0 && state.playing && state.stopEmitting)
    {
        state.playing = false;
        RemoveFromUpdateList();
    }
    ParticleSystemRenderer* renderer = QueryComponent<ParticleSystemRenderer>();
    if (!renderer)
        return;
    AABB box;
    box.FromMinMax(state.boundsMin, state.boundsMax);
    // The bounds of such particles are in the emitter's space, while the renderer stores a world
    // box.
    if (m_Settings->moveWithTransform)
    {
        Vector3f position;
        Quaternionf rotation;
        GetTransform().GetPositionAndRotation(position, rotation);
        box = TransformAABBByRotation(box, position, rotation);
    }
    renderer->SetWorldAABB(box);
}

void ParticleSystem::UpdateSizeAndTiles()
{
    ParticleSystemRunState& state = *m_State;
    state.maxSizeFactor = 1.0F;
    state.tilesX = state.tilesY = 1;
    m_InitialModule.ApplySizeScale(state);
    if (m_SizeModule->enabled)
        m_SizeModule->ApplySizeScale(state);
    if (m_SizeBySpeedModule->enabled)
        m_SizeBySpeedModule->ApplySizeScale(state);
    if (m_UVModule->enabled)
        m_UVModule->UpdateTiles(state);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemRunState& state = *m_State;
    const size_t count = m_Particles.GetParticleCount();
    if (count == 0)
    {
        state.boundsMin = state.boundsMax = Vector3f::zero;
        return;
    }
    Vector3f lo = m_Particles.position[0], hi = lo;
    for (size_t i = 1; i < count; ++i)
    {
        lo = min(lo, m_Particles.position[i]);
        hi = max(hi, m_Particles.position[i]);
    }
    // 1.42 is about the square root of 2: a quad turned in its plane reaches half its diagonal
    // from its centre, 0.71 for size 1.
    const float pad = state.maxSizeFactor * 1.42F * 0.5F;
    state.boundsMin = lo - Vector3f(pad, pad, pad);
    state.boundsMax = hi + Vector3f(pad, pad, pad);
}

// Sorts small index entries by ascending key and then moves the particles by swaps in place.
// Entries with equal keys have no guaranteed order.
void ParticleSystem::SortParticles(const Matrix4x4f& matrix, ParticleArrays& particles, int mode)
{
    const size_t count = particles.GetParticleCount();
    if (count < 2)
        return;
    struct Entry
    {
        uint32_t index;
        int32_t key;
    };
    // Without memory for the sort the particles keep their order.
    dynamic_array<Entry> keys(kMemGeometryTemp);
    dynamic_array<uint32_t> where(kMemGeometryTemp), at(kMemGeometryTemp);
    if (!keys.try_reserve(count) || !where.try_reserve(count) || !at.try_reserve(count))
        return;
    keys.resize_uninitialized(count);
    const float* m = matrix.m_Data;
    for (size_t i = 0; i < count; ++i)
    {
        float value;
        if (mode == 1)
        {
            const Vector3f& x = particles.position[i];
            // The translation is left out, being the same for each particle. The factor keeps
            // differences of 1/40000 visible in an integer key; beyond about 53687 units SortKey
            // pins the value.
            value = (m[2] * x.x + m[6] * x.y + m[10] * x.z) * 40000.0F;
        }
        else
        {
            // Mode 2 puts the longest remaining lifetime first, mode 3 the shortest: in mode 2
            // lifetimes 2 and 3 give -80000 and -120000, so 3 leads.
            value = particles.lifetime[i] * (mode == 2 ? -40000.0F : 40000.0F);
        }
        keys[i] = Entry{(uint32_t)i, SortKey(value)};
    }
    std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // where[o]: the slot that original particle o sits in now; at[s]: the original particle in slot s.
    where.resize_uninitialized(count);
    at.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        where[i] = at[i] = (uint32_t)i;
    for (size_t slot = 0; slot < count; ++slot)
    {
        const uint32_t wanted = keys[slot].index;
        // Earlier swaps may have moved the wanted particle, so its present slot is looked up. For
        // the order 2, 0, 1, slot 0 swaps with slot 2, slot 1 then finds particle 0 in slot 2, and
        // slot 2 is right.
        const uint32_t from = where[wanted];
        if (from == slot)
            continue;
        particles.Swap(slot, from);
        const uint32_t displaced = at[slot];
        at[from] = displaced;
        where[displaced] = from;
        at[slot] = wanted;
        where[wanted] = (uint32_t)slot;
    }
}
