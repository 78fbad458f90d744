// The initial module (start values, gravity) and the emission module (rate and bursts).
#include <algorithm>
#include <cmath>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModules.h"

namespace
{
// Seeds of systems without their own: 4920, 4921, ... (the counter is bumped before use).
uint32_t s_InitialSeedCounter = 4919;

Vector3f ScaledGravity(float modifier)
{
    if (modifier == 0.0F)
        return Vector3f::zero;
    const PhysicsManager* physics = GetPhysicsManagerPtr();
    return physics ? physics->GetGravity() * modifier : Vector3f::zero;
}
} // namespace

void ParticleSystemSettings::CheckConsistency()
{
    // Written so that a stored NaN ends at the bound too.
    if (!(lengthInSec >= 0.1F))
        lengthInSec = 0.1F;
    if (!(startDelay >= 0.0F))
        startDelay = 0.0F;
    if (!(speed >= 0.0F))
        speed = 0.0F;
}

void ParticleSystemRunState::ClearSubEmitterData()
{
    for (bool& present : hasSubEmitter)
        present = false;
    // The pointer, count and capacity go back together with the birth times, so that no old count
    // or capacity outlasts the array it described.
    birthSubDelay = birthSubDuration = birthSubLifetime = 0.0F;
    subEmitterRecords = nullptr;
    subEmitterRecordCount = 0;
    subEmitterRecordCapacity = 0;
}

InitialModule::InitialModule() : ParticleSystemModule(true), random(0)
{
}

void InitialModule::CheckConsistency()
{
    // The bound covers only the scalar; Start therefore limits the evaluated lifetime again, at 0.
    if (!(startLifetime.scalar >= 0.05F))
        startLifetime.scalar = 0.05F;
    startLifetime.BuildCurves();
    if (!(startSize.scalar >= 0.0F))
        startSize.scalar = 0.0F;
    startSize.BuildCurves();
    // A negative maximum would shrink the arrays when particles are added.
    maxNumParticles = std::clamp(maxNumParticles, 0, (int)ParticleArrays::kMaxParticleCount);
}

bool InitialModule::SupportsProcedural() const
{
    // A lifetime given by one constant or one curve qualifies; the other curve states are refused.
    return startLifetime.minMaxState == kMMCScalar || startLifetime.minMaxState == kMMCCurve;
}

void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    // A seed of 0 means none was set, so each reset of such a system takes the next counter value
    // and gives a different sequence.
    random.SetSeed(settings.randomSeed != 0 ? settings.randomSeed : ++s_InitialSeedCounter);
}

// Fills the slots from first to the end, so the arrays must already have been grown. The velocity
// is only the emitter's z axis here; startSpeed is not applied. Duration is a divisor and must not
// be 0.
void InitialModule::Start(ParticleArrays& particles, float duration, const Matrix4x4f& emitterMatrix, size_t first,
                          float time)
{
    const float t = time / duration;
    const Vector3f direction = emitterMatrix.GetAxisZ();
    const Vector3f origin = emitterMatrix.GetPosition();
    const size_t count = particles.GetParticleCount();
    for (size_t i = first; i < count; ++i)
    {
        // One random number drives colour, size, lifetime and rotation together, and is stored so
        // that later modules can evaluate their curves with the same number in every step.
        const float r = random.GetUnitFraction();
        const ColorRGBA32 color = startColor.EvaluatePacked(t, r);
        const float size = std::max(startSize.Evaluate(t, r), 0.0F);
        const float lifetime = std::max(startLifetime.Evaluate(t, r), 0.0F);
        const float rotation = startRotation.Evaluate(t, r);
        particles.position[i] = origin;
        particles.velocity[i] = direction;
        particles.animatedVelocity[i] = Vector3f::zero;
        particles.lifetime[i] = lifetime;
        particles.startLifetime[i] = lifetime;
        particles.size[i] = size;
        particles.rotation[i] = rotation;
        particles.angularVelocity[i] = 0.0F;
        particles.color[i] = color;
        particles.randomValue[i] = r;
        if (particles.hasRotationAxis)
            particles.rotationAxis[i] = Vector3f(0.0F, 0.0F, 1.0F);
        if (particles.hasBirthEmitAccumulator)
            particles.birthEmitAccumulator[i] = 0.0F;
    }
}

void InitialModule::Update(ParticleUpdateContext& context, size_t first, size_t last, float dt) const
{
    Vector3f gravity = ScaledGravity(gravityModifier);
    // Gravity is a world vector, so particles kept in local space need it turned by the inverse
    // matrix. Without an inverse it is used unchanged.
    if (context.settings.moveWithTransform)
    {
        Matrix4x4f inverse;
        if (InvertMatrix4x4_General3D(context.state.emitterMatrix.m_Data, inverse.m_Data))
            gravity = inverse.MultiplyVector3(gravity);
    }
    const Vector3f step = gravity * dt;
    ParticleArrays& p = context.particles;
    for (size_t i = first; i < last; ++i)
    {
        // The two per-step sums restart at zero. The velocity and rotation modules add to them, so
        // this update has to run before theirs or their shares would be wiped.
        p.animatedVelocity[i] = Vector3f::zero;
        p.velocity[i] += step;
        p.angularVelocity[i] = 0.0F;
    }
}

void EmissionModule::CheckConsistency()
{
    data.rate.scalar = std::max(data.rate.scalar, 0.0F);
    data.rate.BuildCurves();
    const int bursts = std::min<int>(data.burstsInUse, ParticleEmissionData::kMaxBursts);
    for (int i = 0; i < bursts; ++i)
        data.burstTime[i] = std::max(data.burstTime[i], 0.0F);
}

int ParticleEmissionData::CountBursts(float from, float to) const
{
    int count = 0;
    const int bursts = std::min<int>(burstsInUse, kMaxBursts);
    // The window includes its start but not its end, so a burst at 1.0 is missed by 0.9 to 1.0 and
    // counted once by 1.0 to 1.1.
    for (int i = 0; i < bursts; ++i)
        if (from <= burstTime[i] && burstTime[i] < to)
            count += burstCount[i];
    return count;
}

float ParticleEmissionData::EvaluateRateAmount(float duration, float time, float span)
{
    return span * std::max(rate.Evaluate(time / duration, 1.0F), 0.0F);
}

ParticleEmissionData::Count ParticleEmissionData::Emit(ParticleEmissionAccumulator& accumulator,
                                                       const Vector3f& emitterVelocity, float t0, float t1, float dt,
                                                       float duration)
{
    const float a = std::max(t0, 0.0F);
    const float b = std::max(t1, 0.0F);
    float amount;
    if (type == kByDistance)
        amount = EvaluateRateAmount(duration, t1, dt) * Magnitude(emitterVelocity);
    else if (a > b)
        amount = EvaluateRateAmount(duration, b, b) + EvaluateRateAmount(duration, duration, duration - a);
    else
        amount = EvaluateRateAmount(duration, b, b - a);

    // The share of the window between two particles, 0.25 for an amount of 4; tiny amounts get 1
    // instead of a huge quotient.
    accumulator.interval = amount >= 0.0001F ? 1.0F / amount : 1.0F;
    accumulator.fraction += amount;
    // A huge amount (a huge rate or span) is cut where an int still holds it; NaN emits nothing.
    float whole = std::floor(accumulator.fraction);
    if (!(whole >= 0.0F))
    {
        whole = 0.0F;
        accumulator.fraction = 0.0F;
    }
    whole = std::min(whole, 1.0e9F);
    int count = (int)whole;
    // The remainder waits for the next call: 0.7 left over plus 0.5 emits one particle and keeps
    // 0.2.
    accumulator.fraction -= whole;
    Count result = {count, count};
    if (type == kByDistance)
        return result;

    float end = b;
    if (a > b)
    {
        result.total += CountBursts(0.0F, b);
        // The end of a window is excluded, so the small extra lets a burst placed exactly at the
        // duration fire before the loop restarts.
        end = duration + 0.0001F;
    }
    result.total += CountBursts(a, end);
    return result;
}
