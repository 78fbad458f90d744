// Plane collisions, and the sub-emitter records that births, deaths and collisions write for
// the main thread to turn into particles of the sub-emitter systems.
#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"

void CollisionModule::CheckConsistency()
{
    // Update works with 1 - dampen and 1 - bounce, so bounds of 0 and 2 keep both factors between
    // -1 and 1.
    dampen = std::clamp(dampen, 0.0F, 2.0F);
    bounce = std::clamp(bounce, 0.0F, 2.0F);
    energyLossOnCollision = std::clamp(energyLossOnCollision, 0.0F, 1.0F);
}

// Packs the planes whose transform resolves at the front of the array, so that Update can loop to
// planeCount without meeting gaps. With moveWithTransform the planes are brought into the
// emitter's local space to match the particles; if the matrix has no inverse they keep their world
// values.
void CollisionModule::UpdatePlanes(const ParticleSystemSettings& settings, const ParticleSystemRunState& state)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_General3D(state.emitterMatrix.m_Data, inverse.m_Data))
        inverse = Matrix4x4f::identity;
    planeCount = 0;
    for (CachedPlane& plane : planes)
        plane = CachedPlane{Vector3f::zero, 0.0F};
    for (int i = 0; i < kMaxPlanes; ++i)
    {
        Transform* transform = planeTransforms[i].Dereference();
        if (!transform)
            continue;
        Vector3f p = transform->GetPosition();
        Vector3f n = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0F, 1.0F, 0.0F));
        if (settings.moveWithTransform)
        {
            p = inverse.MultiplyPoint3(p);
            n = inverse.MultiplyVector3(n);
        }
        const float length = Magnitude(n);
        // The negated test skips a NaN length as well as a zero one before the division.
        if (!(length > 0.0F))
            continue;
        // Points on the plane satisfy Dot(normal, x) + distance = 0. An upward plane at height 2
        // stores -2, so a particle at height 3 gets 1.
        planes[planeCount++] = CachedPlane{n / length, -Dot(n, p) / length};
    }
}

void CollisionModule::Update(ParticleUpdateContext& context, size_t first, size_t& end, float dt)
{
    if (type != 0)
        return;
    ParticleArrays& p = context.particles;
    size_t count = p.GetParticleCount();
    const float k = 1.0F - dampen;
    const float b = 1.0F - bounce;
    const float killSpeed2 = minKillSpeed * minKillSpeed;
    const bool collisionRecords = context.state.hasSubEmitter[kSubEmitterCollision];
    for (int plane = 0; plane < planeCount; ++plane)
    {
        const Vector3f& n = planes[plane].normal;
        const float d = planes[plane].distance;
        size_t i = first;
        while (i < end)
        {
            const Vector3f x = p.position[i];
            const Vector3f v = p.velocity[i] + p.animatedVelocity[i];
            // The position already includes this step's motion; going back by v * dt gives the
            // start of the step, and a crossing shows as a change of sign between d0 and d1.
            const Vector3f x0 = x - v * dt;
            const float d1 = Dot(n, x) + d;
            const float d0 = Dot(n, x0) + d;
            if ((d1 < 0.0F) == (d0 < 0.0F))
            {
                ++i;
                continue;
            }
            // With d0 = 3 and d1 = -1, c is 0.25, and a quarter of x0 plus three quarters of x
            // lies at distance 0. One distance is below 0 here, so the divisor cannot be 0.
            const float c = std::fabs(d1) / (std::fabs(d1) + std::fabs(d0));
            const Vector3f hit = x0 * c + x * (1.0F - c);
            const Vector3f facing = d1 < 0.0F ? -n : n;
            auto reflect = [&facing](const Vector3f& a) { return a - facing * (2.0F * Dot(facing, a)); };
            const Vector3f o = reflect(x - hit) * k;
            const Vector3f w = reflect(v) * k;
            // Motion along the plane keeps the share k, motion across it k * bounce: dampen 0.25
            // and bounce 0.5 leave 0.75 and 0.375.
            p.position[i] = hit + o - facing * (b * Dot(facing, o));
            // The reflected w is the full velocity, so the animated part is taken out again;
            // otherwise it would count twice in the next sum.
            p.velocity[i] = w - facing * (b * Dot(facing, w)) - p.animatedVelocity[i];
            if (collisionRecords && context.state.CanAddSubEmitterRecord())
            {
                ParticleEmissionAccumulator fresh;
                AddSubEmitterRecord(fresh, context, kSubEmitterCollision, i, 0.0F, 0.0001F, 1.0F);
            }
            p.lifetime[i] -= energyLossOnCollision * p.startLifetime[i];
            if (p.lifetime[i] < 0.0F || SqrMagnitude(p.velocity[i] + p.animatedVelocity[i]) < killSpeed2)
            {
                // The index stays put afterwards, because slot i may now hold the former last
                // particle, which this plane has not tested yet.
                KillParticle(context, i, count);
                end = std::min(end, count);
                continue;
            }
            ++i;
        }
    }
    // KillParticle only lowers the count, so the arrays are cut once, after the last plane.
    p.Resize(count);
}

bool SubModule::HasSubEmitter(int kind) const
{
    return subEmitters[kind].Dereference() != nullptr;
}

void SubModule::GetSubEmitters(ParticleSystem* out[kSubEmitterKindCount]) const
{
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
        out[kind] = subEmitters[kind].Dereference();
}

void RemoveDuplicateSubEmitters(ParticleSystem* systems[kSubEmitterKindCount])
{
    // The last occurrence survives in its own slot: A, B, A becomes null, B, A.
    for (int i = 0; i < kSubEmitterKindCount; ++i)
        for (int j = i + 1; j < kSubEmitterKindCount; ++j)
            if (systems[i] == systems[j])
                systems[i] = nullptr;
}

void GetParticleWorldPositionAndVelocity(const ParticleUpdateContext& context, size_t i, Vector3f& position,
                                         Vector3f& velocity)
{
    const ParticleArrays& p = context.particles;
    position = p.position[i];
    velocity = p.velocity[i] + p.animatedVelocity[i];
    if (context.settings.moveWithTransform)
    {
        position = context.state.emitterMatrix.MultiplyPoint3(position);
        velocity = context.state.emitterMatrix.MultiplyVector3(velocity);
    }
}

int AddSubEmitterRecord(ParticleEmissionAccumulator& accumulator, ParticleUpdateContext& context, int kind, size_t i,
                        float windowStart, float windowLength, float duration)
{
    Vector3f position, velocity;
    GetParticleWorldPositionAndVelocity(context, i, position, velocity);
    ParticleSystemRunState& state = context.state;
    // Emit runs, and moves the accumulator on, even when no record can be stored. The record keeps
    // the accumulator as Emit left it, and the count is returned either way.
    const ParticleEmissionData::Count count = state.subEmission[kind].Emit(
        accumulator, velocity, windowStart, windowStart + windowLength, windowLength, duration);
    if (count.total > 0 && state.CanAddSubEmitterRecord())
    {
        state.subEmitterRecords[state.subEmitterRecordCount++] = SubEmitterRecord{
            accumulator, position, velocity, kind, count.total, count.fromRate, windowLength, windowStart, 0.0F};
    }
    return count.total;
}

void KillParticle(ParticleUpdateContext& context, size_t i, size_t& count)
{
    // The record reads slot i, so it has to be written before the last particle overwrites that
    // slot.
    if (context.state.hasSubEmitter[kSubEmitterDeath] && context.state.CanAddSubEmitterRecord())
    {
        ParticleEmissionAccumulator fresh;
        AddSubEmitterRecord(fresh, context, kSubEmitterDeath, i, 0.0F, 0.0001F, 1.0F);
    }
    --count;
    if (i != count)
        context.particles.Move(count, i);
}

void SubModule::Update(ParticleUpdateContext& context, size_t first, size_t last, float dt) const
{
    const ParticleSystemRunState& state = context.state;
    if (!state.hasSubEmitter[kSubEmitterBirth] || state.accumulatedTime > state.birthSubLifetime)
        return;
    ParticleArrays& p = context.particles;
    if (!p.hasBirthEmitAccumulator)
        return;
    const float delay = state.birthSubDelay;
    const float duration = state.birthSubDuration;
    for (size_t i = first; i < last; ++i)
    {
        // Age at the start of the step, less the delay: start lifetime 5, remaining 3.9, dt 0.1
        // and delay 0.5 give 0.5.
        const float age = std::max(p.startLifetime[i] - p.lifetime[i] - dt, 0.0F) - delay;
        if (!(age >= 0.0F && age < duration) || !context.state.CanAddSubEmitterRecord())
            continue;
        ParticleEmissionAccumulator accumulator{0.0F, p.birthEmitAccumulator[i]};
        AddSubEmitterRecord(accumulator, context, kSubEmitterBirth, i, age, dt, duration);
        // Only the fraction is carried over, so a rate of 10 with steps of 0.05 yields one
        // particle every second step.
        p.birthEmitAccumulator[i] = accumulator.fraction;
    }
}
