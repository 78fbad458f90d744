/*
 * Prepares and evaluates the curves and gradients that vary particle values with age and a
 * per-particle random number. BuildCurves turns simple curves into scaled polynomials and records
 * in isOptimized whether that worked; after a change of keys, scalar or state it has to run again
 * before the polynomials are used. The ByAge functions join normalised age and the stored random
 * value and pass both to the matching evaluator.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemCurves.h"

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/ParticleSystem/ParticleArrays.h"
#include "Runtime/Numerics/RandomGenerator.h"

bool PolynomialCurve::IsValidForOptimization(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n < 2)
        return true;
    // Evaluate feeds t straight into the first cubic, so the first key has to sit at time 0.
    return std::fabs(curve.GetKey(0).time) < 0.0001F && std::fabs(curve.GetKey(n - 1).time - 1.0F) < 0.0001F;
}

bool PolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    if (!IsValidForOptimization(curve))
        return false;
    splitTime = 1.0F;
    std::memset(segments, 0, sizeof(segments));
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0][3] = segments[1][3] = scale * curve.GetKey(0).value;
        return true;
    }
    float segmentStart[2] = {curve.GetKey(0).time, 1.0F};
    for (int i = 0; i < 2; ++i)
    {
        // Two keys fill only one segment: it is copied and the split stays at 1, so t up to 1
        // reads the first cubic. Keys at 0, 0.4 and 1 split at 0.4.
        if (i + 1 < n)
        {
            curve.GetSegmentCoefficients(i, i + 1, segments[i]);
            segmentStart[i] = curve.GetKey(i).time;
        }
        else
        {
            std::memcpy(segments[1], segments[0], sizeof(segments[0]));
            segmentStart[1] = 1.0F;
        }
    }
    splitTime = segmentStart[1];
    for (auto& segment : segments)
        for (float& c : segment)
            c *= scale;
    return true;
}

MinMaxCurve::MinMaxCurve()
{
    SetCurveToConstant(maxCurve, polyMax, 1.0F);
    SetCurveToConstant(minCurve, polyMin, 0.0F);
}

void MinMaxCurve::SetCurveToConstant(AnimationCurve& curve, PolynomialCurve& polynomial, float value)
{
    const Keyframe keys[2] = {Keyframe(0.0F, value), Keyframe(1.0F, value)};
    curve.SetKeys(keys, keys + 2);
    curve.InvalidateCache();
    polynomial.BuildOptimizedCurve(curve, 1.0F);
}

// The scalar is applied at call time here, while the polynomials have it baked in.
float MinMaxCurve::EvaluateSlow(float t, float r)
{
    const float v = maxCurve.Evaluate(t) * scalar;
    if (minMaxState == kMMCTwoCurves)
        return r * v + (1.0F - r) * minCurve.Evaluate(t) * scalar;
    return v;
}

// Only the first key of each curve counts. With r 0.25, scalar 4, high 1 and low 0.5 the result is
// 1 + 1.5 = 2.5.
float MinMaxCurve::EvaluateTwoConstants(float r) const
{
    const float high = maxCurve.GetKeyCount() > 0 ? maxCurve.GetKey(0).value : 0.0F;
    const float low = minCurve.GetKeyCount() > 0 ? minCurve.GetKey(0).value : 0.0F;
    return r * scalar * high + (1.0F - r) * scalar * low;
}

bool MinMaxCurve::BuildCurves()
{
    bool ok = polyMax.BuildOptimizedCurve(maxCurve, scalar);
    if (ok)
    {
        // For a single curve both polynomials come from maxCurve, so the blend in
        // EvaluateOptimized gives the same value whatever r is.
        const bool usesMin = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
        ok = polyMin.BuildOptimizedCurve(usesMin ? minCurve : maxCurve, scalar);
    }
    isOptimized = ok;
    return ok;
}

ColorRGBAf MinMaxGradient::Evaluate(float t, float r) const
{
    switch (minMaxState)
    {
    case kMMGRandomBetweenTwoColors:
        // The blend factor is rounded to 0..255; r 0.5 becomes 128.
        return LerpColorBytes(minColor, maxColor, uint32_t(r * 255.0F + 0.5F)).ToColorRGBAf();
    case kMMGGradient:
        return maxGradient.gradient.Evaluate(t).ToColorRGBAf();
    case kMMGRandomBetweenTwoGradients:
    {
        const ColorRGBAf high = maxGradient.gradient.Evaluate(t).ToColorRGBAf();
        const ColorRGBAf low = minGradient.gradient.Evaluate(t).ToColorRGBAf();
        return low * (1.0F - r) + high * r;
    }
    default:
        return maxColor.ToColorRGBAf();
    }
}

// lifetime is the time left: 5 s at the start with 4 s left gives 0.2. The start lifetime must not
// be zero.
float NormalizedAge(const ParticleArrays& particles, size_t i)
{
    return (particles.startLifetime[i] - particles.lifetime[i]) / particles.startLifetime[i];
}

// Seeding with the value's bits yields the same three numbers for a particle on every call, so the
// extra two need no storage.
void GenerateRandom3(float randomValue, float out[3])
{
    uint32_t bits;
    std::memcpy(&bits, &randomValue, sizeof(bits));
    RandomGenerator random(bits);
    out[0] = randomValue;
    out[1] = random.GetUnitFraction();
    out[2] = random.GetUnitFraction();
}

// Bypasses the state and isOptimized checks of Evaluate, so the caller must know that the
// polynomials are valid.
float EvaluateOptimizedByAge(const MinMaxCurve& curve, const ParticleArrays& particles, size_t i)
{
    return curve.EvaluateOptimized(NormalizedAge(particles, i), particles.randomValue[i]);
}

float EvaluateSlowByAge(MinMaxCurve& curve, const ParticleArrays& particles, size_t i)
{
    return curve.EvaluateSlow(NormalizedAge(particles, i), particles.randomValue[i]);
}

float EvaluateByAge(MinMaxCurve& curve, const ParticleArrays& particles, size_t i)
{
    return curve.Evaluate(NormalizedAge(particles, i), particles.randomValue[i]);
}

ColorRGBA32 EvaluateGradientByAge(const MinMaxGradient& gradient, const ParticleArrays& particles, size_t i)
{
    return gradient.EvaluatePacked(NormalizedAge(particles, i), particles.randomValue[i]);
}
