// Velocity over life (rebuilt every step), force (accumulates into the velocity) and the speed
// limit, and the rotation modules that add to the step's angular velocity.
#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModules.h"

// World-space systems with local values need the emitter matrix, local systems with world values
// its inverse. If that inverse does not exist the result is identity, yet the answer is still
// true, so callers multiply without any effect.
bool GetModuleSpaceMatrix(bool systemInWorldSpace, bool valuesInWorldSpace, const Matrix4x4f& emitter,
                          Matrix4x4f& result)
{
    if (systemInWorldSpace == valuesInWorldSpace)
    {
        result = Matrix4x4f::identity;
        return false;
    }
    if (systemInWorldSpace)
    {
        result = emitter;
        return true;
    }
    if (!InvertMatrix4x4_General3D(emitter.m_Data, result.m_Data))
        result = Matrix4x4f::identity;
    return true;
}

float ClampWithDampen(float value, float limit, float dampen)
{
    float a = std::fabs(value);
    if (limit < a)
        a = limit + (a - limit) * (1.0F - dampen);
    return value < 0.0F ? -a : a;
}

namespace
{
// Each axis has its own random number, so the three curves vary independently of one another.
struct AxisValues
{
    Vector3f operator()(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, float t, const float r[3]) const
    {
        return Vector3f(x.Evaluate(t, r[0]), y.Evaluate(t, r[1]), z.Evaluate(t, r[2]));
    }
};

bool IsScalar(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMMCScalar;
}

// Constant axes give every particle the same value: no random numbers or ages are needed.
bool AllScalar(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return IsScalar(x) && IsScalar(y) && IsScalar(z);
}

// Maps the full speed onto 0 to 1 across the range: speed 3 in a range of 2 to 6 gives 0.25. The
// by-speed modules keep the two ends apart in CheckConsistency because their difference is the
// divisor.
float NormalizedSpeed(const ParticleArrays& p, size_t i, const Vector2f& range)
{
    const float speed = Magnitude(p.velocity[i] + p.animatedVelocity[i]);
    return std::clamp((speed - range.x) / (range.y - range.x), 0.0F, 1.0F);
}
} // namespace

// Adds to the animated velocity, which InitialModule::Update has set to zero for this step, so the
// result follows the curves instead of building up.
void VelocityModule::Update(ParticleUpdateContext& context, size_t first, size_t last)
{
    Matrix4x4f space;
    const bool apply =
        GetModuleSpaceMatrix(!context.settings.moveWithTransform, inWorldSpace, context.state.emitterMatrix, space);
    ParticleArrays& p = context.particles;
    // One vector serves all particles here, so the space conversion is done once, outside the
    // loop.
    if (AllScalar(x, y, z))
    {
        const Vector3f v = apply ? space.MultiplyVector3(Vector3f(x.scalar, y.scalar, z.scalar))
                                 : Vector3f(x.scalar, y.scalar, z.scalar);
        for (size_t i = first; i < last; ++i)
            p.animatedVelocity[i] += v;
        return;
    }
    for (size_t i = first; i < last; ++i)
    {
        float r[3];
        // The numbers come from the particle's stored random value and not from a generator, so no
        // generator state is advanced.
        GenerateRandom3(p.randomValue[i], r);
        Vector3f v = AxisValues()(x, y, z, NormalizedAge(p, i), r);
        if (apply)
            v = space.MultiplyVector3(v);
        p.animatedVelocity[i] += v;
    }
}

void ForceModule::Update(ParticleUpdateContext& context, size_t first, size_t last, float dt)
{
    Matrix4x4f space;
    const bool apply =
        GetModuleSpaceMatrix(!context.settings.moveWithTransform, inWorldSpace, context.state.emitterMatrix, space);
    ParticleArrays& p = context.particles;
    // Random numbers drawn per frame advance the module's generator, so only the stored ones may be skipped.
    if (!randomizePerFrame && AllScalar(x, y, z))
    {
        Vector3f f = Vector3f(x.scalar, y.scalar, z.scalar);
        if (apply)
            f = space.MultiplyVector3(f);
        // Force changes the lasting velocity and is therefore scaled by dt, unlike the values of
        // VelocityModule, which are velocities already.
        const Vector3f step = f * dt;
        for (size_t i = first; i < last; ++i)
            p.velocity[i] += step;
        return;
    }
    for (size_t i = first; i < last; ++i)
    {
        float r[3];
        if (randomizePerFrame)
        {
            // Three draws per particle, in particle order; changing the order or number of draws
            // changes the results of a seeded run.
            r[0] = random.GetUnitFraction();
            r[1] = random.GetUnitFraction();
            r[2] = random.GetUnitFraction();
        }
        else
        {
            GenerateRandom3(p.randomValue[i], r);
        }
        Vector3f f = AxisValues()(x, y, z, NormalizedAge(p, i), r);
        if (apply)
            f = space.MultiplyVector3(f);
        p.velocity[i] += f * dt;
    }
}

void ClampVelocityModule::CheckConsistency()
{
    // Within 0 to 1 the damped speed stays between the limit and the original value.
    dampen = std::clamp(dampen, 0.0F, 1.0F);
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        curve->scalar = std::max(curve->scalar, 0.0F);
        curve->BuildCurves();
    }
}

// Limits the sum of lasting and animated velocity, so it has to run after the modules that add to
// either; what is added later escapes the limit.
void ClampVelocityModule::Update(ParticleUpdateContext& context, size_t first, size_t last)
{
    ParticleArrays& p = context.particles;
    if (separateAxis)
    {
        for (size_t i = first; i < last; ++i)
        {
            float r[3];
            GenerateRandom3(p.randomValue[i], r);
            const Vector3f limit = AxisValues()(x, y, z, NormalizedAge(p, i), r);
            for (int a = 0; a < 3; ++a)
            {
                const float total = p.velocity[i][a] + p.animatedVelocity[i][a];
                // Only the lasting part can be changed for good, so it absorbs the whole
                // correction: 8 plus an animated 2 with limit 4 and dampen 1 becomes 2, and the
                // sum is 4.
                p.velocity[i][a] = ClampWithDampen(total, limit[a], dampen) - p.animatedVelocity[i][a];
            }
        }
        return;
    }
    const bool optimized = magnitude.isOptimized;
    for (size_t i = first; i < last; ++i)
    {
        const float limit = optimized ? EvaluateOptimizedByAge(magnitude, p, i) : EvaluateSlowByAge(magnitude, p, i);
        const Vector3f total = p.velocity[i] + p.animatedVelocity[i];
        // Scaling the length keeps the direction, whereas the branch per axis can turn the
        // velocity.
        const float s = ClampWithDampen(Magnitude(total), limit, dampen);
        p.velocity[i] = NormalizeSafe(total) * s - p.animatedVelocity[i];
    }
}

void RotationModule::Update(ParticleUpdateContext& context, size_t first, size_t last)
{
    ParticleArrays& p = context.particles;
    // The curve is the same for all particles, so its form is looked up once before the loop.
    const bool optimized = curve.isOptimized;
    for (size_t i = first; i < last; ++i)
        p.angularVelocity[i] += optimized ? EvaluateOptimizedByAge(curve, p, i) : EvaluateSlowByAge(curve, p, i);
}

void RotationBySpeedModule::CheckConsistency()
{
    // An inverted range is mended by raising the upper end: 3 to 1 becomes 3 to 3.001.
    range.y = std::max(range.y, range.x + 0.001F);
}

void RotationBySpeedModule::Update(ParticleUpdateContext& context, size_t first, size_t last)
{
    ParticleArrays& p = context.particles;
    const bool optimized = curve.isOptimized;
    for (size_t i = first; i < last; ++i)
    {
        const float t = NormalizedSpeed(p, i, range);
        p.angularVelocity[i] += optimized ? curve.EvaluateOptimized(t, p.randomValue[i])
                                          : curve.EvaluateSlow(t, p.randomValue[i]);
    }
}

void SizeBySpeedModule::CheckConsistency()
{
    // Here the lower end gives way instead: 3 to 1 becomes 0.999 to 1.
    range.x = std::min(range.x, range.y - 0.001F);
}

// Scales the caller's array and leaves the particles untouched, so the array must already hold the
// base sizes. As the factors are multiplied, this module and SizeBySpeedModule can run in either
// order.
void SizeModule::Update(const ParticleArrays& p, float* size, size_t first, size_t last)
{
    const bool optimized = curve.isOptimized;
    for (size_t i = first; i < last; ++i)
    {
        const float value = optimized ? EvaluateOptimizedByAge(curve, p, i) : EvaluateSlowByAge(curve, p, i);
        size[i] *= std::max(value, 0.0F);
    }
}

void SizeBySpeedModule::Update(const ParticleArrays& p, float* size, size_t first, size_t last)
{
    const bool optimized = curve.isOptimized;
    for (size_t i = first; i < last; ++i)
    {
        const float t = NormalizedSpeed(p, i, range);
        const float value =
            optimized ? curve.EvaluateOptimized(t, p.randomValue[i]) : curve.EvaluateSlow(t, p.randomValue[i]);
        size[i] *= std::max(value, 0.0F);
    }
}

// The array must hold the particles' own colours beforehand, since the gradient is multiplied into
// it.
void ColorModule::Update(const ParticleArrays& p, ColorRGBA32* color, size_t first, size_t last) const
{
    for (size_t i = first; i < last; ++i)
        color[i] = MultiplyColorBytes(color[i], EvaluateGradientByAge(gradient, p, i));
}

void ColorBySpeedModule::CheckConsistency()
{
    range.x = std::min(range.x, range.y - 0.001F);
}

void ColorBySpeedModule::Update(const ParticleArrays& p, ColorRGBA32* color, size_t first, size_t last) const
{
    for (size_t i = first; i < last; ++i)
        color[i] = MultiplyColorBytes(color[i], gradient.EvaluatePacked(NormalizedSpeed(p, i, range), p.randomValue[i]));
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    // A NaN or huge cycle count becomes 1 rather than an undefined integer conversion.
    cycles = (cycles >= 1.0F && cycles < 1.0e9F) ? std::trunc(cycles) : 1.0F;
    // Depends on tilesY having been raised to at least 1 above; otherwise the upper bound would
    // lie below the lower one.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = std::clamp(frameOverTime.scalar, 0.0F, 1.0F);
    frameOverTime.BuildCurves();
}

void UVModule::Update(const ParticleArrays& p, float* frame, size_t first, size_t last)
{
    // The quotient reduces to 1 / tilesY, the share of the sheet that one row takes.
    const float rowHeight = animationType == 1 ? tilesX * (1.0F / (float(tilesX) * float(tilesY))) : 1.0F;
    for (size_t i = first; i < last; ++i)
    {
        const float value = cycles * EvaluateByAge(frameOverTime, p, i);
        // Keeps the position within the current cycle: 3 cycles at curve value 0.5 make 1.5, hence
        // 0.5. A value of exactly 1 wraps to 0.
        const float f = value - std::floor(value);
        if (animationType == 0)
        {
            frame[i] = f;
            continue;
        }
        // The row comes from the stored random value, so a particle stays in one row for its whole
        // life.
        const float row = randomRow ? std::floor(p.randomValue[i] * tilesY) : float(rowIndex);
        // With 2 rows, row 1 and f = 0.5 the result is 0.5 + 0.25 = 0.75 of the whole sheet.
        frame[i] = row * rowHeight + f * rowHeight;
    }
}
