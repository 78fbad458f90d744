#pragma once
// The animatable quantities of particle systems. A MinMaxCurve is a constant, one curve, or a
// random blend between two curves or two constants; a MinMaxGradient the same for colours. Simple
// curves (at most three keys spanning 0 to 1) keep a polynomial copy that the per-particle loops
// evaluate without touching the curves' caches. Times are normalised to 0..1.

#include <cstdint>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Filters/Misc/ColorUtility.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Gradient.h"

struct ParticleArrays;

// Two cubics ((a·u + b)·u + c)·u + d; the second starts at splitTime.
struct PolynomialCurve
{
    float segments[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    float splitTime = 1.0F;

    static bool IsValidForOptimization(const AnimationCurve& curve);
    // False (and this left unchanged) when the curve is too complex.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);
    float Evaluate(float t) const
    {
        const float* s0 = segments[0];
        const float* s1 = segments[1];
        const float u1 = t - splitTime;
        const float v0 = ((s0[0] * t + s0[1]) * t + s0[2]) * t + s0[3];
        const float v1 = ((s1[0] * u1 + s1[1]) * u1 + s1[2]) * u1 + s1[3];
        return t <= splitTime ? v0 : v1;
    }
};

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3
};

struct MinMaxCurve
{
    PolynomialCurve polyMax;
    PolynomialCurve polyMin;
    float scalar = 1.0F;
    int16_t minMaxState = kMMCScalar;
    bool isOptimized = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    MinMaxCurve();

    float Evaluate(float t, float r)
    {
        if (minMaxState == kMMCScalar)
            return scalar;
        if (minMaxState == kMMCTwoConstants)
            return EvaluateTwoConstants(r);
        return isOptimized ? EvaluateOptimized(t, r) : EvaluateSlow(t, r);
    }
    float EvaluateOptimized(float t, float r) const { return r * polyMax.Evaluate(t) + (1.0F - r) * polyMin.Evaluate(t); }
    float EvaluateSlow(float t, float r);
    float EvaluateTwoConstants(float r) const;
    // Rebuilds both polynomials; answers (and stores) whether both are valid.
    bool BuildCurves();
    static void SetCurveToConstant(AnimationCurve& curve, PolynomialCurve& polynomial, float value);

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            BuildCurves();
    }
};

// The gradient as particle systems store it: under its own type name, padded to 4 bytes.
struct ParticleGradient
{
    GradientNEW gradient;

    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        gradient.Transfer(transfer);
        transfer.Align();
    }
};

enum MinMaxGradientState
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGRandomBetweenTwoColors = 2,
    kMMGRandomBetweenTwoGradients = 3
};

struct MinMaxGradient
{
    ParticleGradient maxGradient;
    ParticleGradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    int16_t minMaxState = kMMGColor;

    ColorRGBAf Evaluate(float t, float r) const;
    ColorRGBA32 EvaluatePacked(float t, float r) const { return ColorRGBA32(Evaluate(t, r)); }

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};

// Channel-wise a · b / 255, truncated.
inline ColorRGBA32 MultiplyColorBytes(ColorRGBA32 a, ColorRGBA32 b)
{
    return ColorRGBA32(uint8_t(a.r * b.r / 255), uint8_t(a.g * b.g / 255), uint8_t(a.b * b.b / 255),
                       uint8_t(a.a * b.a / 255));
}

// The packed colour blend of the colour helpers, on byte colours.
inline ColorRGBA32 LerpColorBytes(ColorRGBA32 a, ColorRGBA32 b, uint32_t t)
{
    return ColorRGBA32(LerpColorBytes(a.GetUInt32(), b.GetUInt32(), t));
}

// Per-particle inputs of the curves.
float NormalizedAge(const ParticleArrays& particles, size_t i);
// The particle's random value, then two more drawn from a generator seeded with its bits.
void GenerateRandom3(float randomValue, float out[3]);

float EvaluateOptimizedByAge(const MinMaxCurve& curve, const ParticleArrays& particles, size_t i);
float EvaluateSlowByAge(MinMaxCurve& curve, const ParticleArrays& particles, size_t i);
float EvaluateByAge(MinMaxCurve& curve, const ParticleArrays& particles, size_t i);
ColorRGBA32 EvaluateGradientByAge(const MinMaxGradient& gradient, const ParticleArrays& particles, size_t i);
