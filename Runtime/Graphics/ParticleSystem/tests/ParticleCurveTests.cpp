// Curves and gradients of particle quantities: which curves get a polynomial copy, what each
// state evaluates to, and the per-particle random values.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Graphics/ParticleSystem/ParticleArrays.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemCurves.h"

namespace
{
AnimationCurve CurveWithKeyTimes(std::initializer_list<float> times)
{
    AnimationCurve curve;
    float value = 1.0F;
    for (float t : times)
    {
        Keyframe key(t, value);
        key.inSlope = key.outSlope = 0.5F;
        curve.AddKey(key);
        value += 1.5F;
    }
    return curve;
}
} // namespace

TEST(ParticleCurves, OnlyShortCurvesSpanningZeroToOneAreOptimized)
{
    struct Case
    {
        std::initializer_list<float> times;
        bool optimized;
    };
    const Case cases[] = {
        {{}, true},
        {{0.4F}, true},
        {{0.0F, 1.0F}, true},
        {{0.0F, 0.99999F}, true},
        {{0.0F, 0.9F}, false},
        {{0.00005F, 0.5F, 1.0F}, true},
        {{0.0F, 0.3F, 0.6F, 1.0F}, false},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve;
        curve.minMaxState = kMMCCurve;
        curve.maxCurve = CurveWithKeyTimes(c.times);
        EXPECT_EQ(curve.BuildCurves(), c.optimized) << c.times.size() << " keys";
        EXPECT_EQ(curve.isOptimized, c.optimized);
    }
}

TEST(ParticleCurves, PolynomialFollowsTheCurveOnBothSegments)
{
    AnimationCurve curve = CurveWithKeyTimes({0.0F, 0.3F, 1.0F});
    PolynomialCurve polynomial;
    ASSERT_TRUE(polynomial.BuildOptimizedCurve(curve, 2.0F));
    EXPECT_FLOAT_EQ(polynomial.splitTime, 0.3F);
    for (float t : {0.0F, 0.1F, 0.3F, 0.31F, 0.75F, 1.0F})
        EXPECT_NEAR(polynomial.Evaluate(t), 2.0F * curve.Evaluate(t), 1e-4F) << "t " << t;

    // t = 0.31 lies on the second segment at u = 0.01.
    const float* s1 = polynomial.segments[1];
    const float u = 0.31F - 0.3F;
    EXPECT_NEAR(polynomial.Evaluate(0.31F), ((s1[0] * u + s1[1]) * u + s1[2]) * u + s1[3], 1e-6F);

    // One key: a constant of scale times its value everywhere.
    AnimationCurve single = CurveWithKeyTimes({0.7F});
    ASSERT_TRUE(polynomial.BuildOptimizedCurve(single, 3.0F));
    EXPECT_FLOAT_EQ(polynomial.Evaluate(-5.0F), 3.0F);
    EXPECT_FLOAT_EQ(polynomial.Evaluate(5.0F), 3.0F);

    // Two keys: beyond 1 the copied first segment runs on at u = t - 1.
    AnimationCurve line;
    Keyframe keys[2] = {Keyframe(0.0F, 0.0F), Keyframe(1.0F, 1.0F)};
    keys[0].outSlope = keys[1].inSlope = 1.0F;
    line.SetKeys(keys, keys + 2);
    ASSERT_TRUE(polynomial.BuildOptimizedCurve(line, 1.0F));
    EXPECT_NEAR(polynomial.Evaluate(1.25F), 0.25F, 1e-5F);
}

TEST(ParticleCurves, EachStateEvaluatesItsFormula)
{
    // A new curve: 1 in the single-value states, r in the random ones (between 1 and 0).
    for (int state : {kMMCScalar, kMMCCurve, kMMCTwoCurves, kMMCTwoConstants})
    {
        MinMaxCurve curve;
        curve.minMaxState = int16_t(state);
        curve.BuildCurves();
        const bool random = state == kMMCTwoCurves || state == kMMCTwoConstants;
        EXPECT_NEAR(curve.Evaluate(0.4F, 0.25F), random ? 0.25F : 1.0F, 1e-6F) << "state " << state;
    }

    // Two constants take the first keys' values, whatever else the curves hold.
    MinMaxCurve constants;
    constants.minMaxState = kMMCTwoConstants;
    constants.scalar = 2.0F;
    constants.maxCurve = CurveWithKeyTimes({0.0F, 0.5F, 0.7F, 1.0F});
    constants.BuildCurves();
    EXPECT_FLOAT_EQ(constants.Evaluate(0.9F, 1.0F), 2.0F * 1.0F);

    // Four keys: never optimized, the slow path follows the curve.
    MinMaxCurve slow;
    slow.minMaxState = kMMCCurve;
    slow.scalar = 0.5F;
    slow.maxCurve = CurveWithKeyTimes({0.0F, 0.3F, 0.6F, 1.0F});
    EXPECT_FALSE(slow.BuildCurves());
    AnimationCurve reference = slow.maxCurve;
    EXPECT_NEAR(slow.Evaluate(0.45F, 0.3F), 0.5F * reference.Evaluate(0.45F), 1e-6F);

    // Two curves blend by r.
    MinMaxCurve blend;
    blend.minMaxState = kMMCTwoCurves;
    blend.scalar = 4.0F;
    MinMaxCurve::SetCurveToConstant(blend.maxCurve, blend.polyMax, 2.0F);
    MinMaxCurve::SetCurveToConstant(blend.minCurve, blend.polyMin, 1.0F);
    ASSERT_TRUE(blend.BuildCurves());
    EXPECT_FLOAT_EQ(blend.Evaluate(0.5F, 0.25F), 4.0F * (0.25F * 2.0F + 0.75F * 1.0F));
}

TEST(ParticleGradients, EachStateGivesItsColour)
{
    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32(0, 100, 200, 255);
    gradient.maxColor = ColorRGBA32(255, 50, 0, 128);
    EXPECT_EQ(gradient.EvaluatePacked(0.5F, 0.3F), gradient.maxColor) << "solid colour";

    gradient.minMaxState = kMMGRandomBetweenTwoColors;
    EXPECT_EQ(gradient.EvaluatePacked(0.5F, 0.0F), gradient.minColor);
    const ColorRGBA32 top = gradient.EvaluatePacked(0.5F, 1.0F);
    // The byte blend stops within one step of the upper colour.
    EXPECT_NEAR(top.r, 255, 1);
    EXPECT_NEAR(top.g, 50, 1);
    EXPECT_NEAR(top.b, 0, 1);
    EXPECT_NEAR(top.a, 128, 1);

    GradientNEW& g = gradient.maxGradient.gradient;
    g.m_NumColorKeys = g.m_NumAlphaKeys = 2;
    g.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    g.m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = g.m_AlphaTimes[1] = 65535;
    gradient.minMaxState = kMMGGradient;
    EXPECT_NEAR(gradient.Evaluate(0.5F, 0.9F).r, 0.5F, 0.01F);

    gradient.minMaxState = kMMGRandomBetweenTwoGradients;
    // The minimum gradient is the default (white): a quarter of the way towards the maximum one.
    EXPECT_NEAR(gradient.Evaluate(0.0F, 0.25F).g, 0.75F, 0.01F);
}

TEST(ParticleCurves, PerParticleRandomValuesAreRepeatable)
{
    float a[3], b[3], c[3];
    GenerateRandom3(0.25F, a);
    GenerateRandom3(0.25F, b);
    GenerateRandom3(0.75F, c);
    EXPECT_EQ(a[0], 0.25F);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(a[i], b[i]);
        EXPECT_GE(a[i], 0.0F);
        EXPECT_LT(a[i], 1.0F);
    }
    EXPECT_NE(a[1], c[1]);
    EXPECT_NE(a[1], a[2]);

    EXPECT_EQ(MultiplyColorBytes(ColorRGBA32(255, 128, 10, 0), ColorRGBA32(128, 128, 255, 255)),
              ColorRGBA32(128, 64, 10, 0));
    EXPECT_EQ(LerpColorBytes(ColorRGBA32(1, 2, 3, 4), ColorRGBA32(200, 100, 50, 25), 0u), ColorRGBA32(1, 2, 3, 4));
}
