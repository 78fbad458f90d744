/*
 * Pins the generator's exact output to known numbers, then checks the float, integer and vector
 * draws built on top of it. Many tests run two generators from one seed and compare their four
 * state words, which shows how many draws a call made as well as what it returned. The last test
 * covers the shared global generators, whose state outlives a single test.
 */
#include "Runtime/Numerics/RandomGenerator.h"

#include <gtest/gtest.h>


namespace
{
// Expected sequences worked out independently with arbitrary-precision integers.
struct SequenceCase
{
    uint32_t seed;
    uint32_t values[4];
};

const SequenceCase kSequences[] = {
    { 0, { 1900725526U, 1900725046U, 559298752U, 107093222U } },
    { 1, { 3690984874U, 2346916618U, 2899782266U, 2285563962U } },
    { 5, { 2262068647U, 3082244601U, 2404208486U, 2870473994U } },
    { 0xFFFFFFFFU, { 110471304U, 1451848272U, 305508131U, 3111582328U } },
};

bool SameState(const RandomGenerator& a, const RandomGenerator& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}

TEST(RandomGenerator, SeedZeroSetsTheDocumentedState)
{
    // Each word here is the previous one times 1812433253 plus 1, modulo 2^32: 0, 1, 1812433254,
    // 1900727103.
    RandomGenerator rng(0);
    EXPECT_EQ(0U, rng.x);
    EXPECT_EQ(1U, rng.y);
    EXPECT_EQ(1812433254U, rng.z);
    EXPECT_EQ(1900727103U, rng.w);
    EXPECT_EQ(1900725526U, rng.Get());
}

TEST(RandomGenerator, SequencesFromSeeds)
{
    for (const SequenceCase& c : kSequences)
    {
        RandomGenerator rng(c.seed);
        for (uint32_t expected : c.values)
            EXPECT_EQ(expected, rng.Get()) << "seed " << c.seed;

        // Re-seeding restarts the same sequence.
        rng.SetSeed(c.seed);
        EXPECT_EQ(c.values[0], rng.Get()) << "seed " << c.seed;
    }
}

TEST(RandomGenerator, UnitFractionScaleIsOneUnitAboveTwoToMinus23)
{
    // Seed 42 draws 4076870683 first: low 23 bits 7195, times 0x34000001 in float.
    RandomGenerator rng(42);
    // The product lands two float steps above 7195 / 2^23, so exact equality tells this scale
    // apart from a plain 2^-23.
    EXPECT_EQ((float)0.0008577109547331929, rng.GetUnitFraction());
}

TEST(RandomGenerator, GetFloatMixesTheBounds)
{
    RandomGenerator rng(42);
    // The fraction weights the first bound: 5 - 8 * 0.00085771 = 4.9931383, so a small fraction
    // lands near the second bound.
    EXPECT_FLOAT_EQ(4.993138313293457F, rng.GetFloat(-3.0F, 5.0F));

    RandomGenerator same(7);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(2.0F, same.GetFloat(2.0F, 2.0F));

    RandomGenerator range(9);
    for (int i = 0; i < 1000; ++i)
    {
        float v = range.GetFloat(-1.0F, 3.0F);
        EXPECT_GE(v, -1.0F);
        EXPECT_LE(v, 3.0F);
    }
}

TEST(RandomGenerator, RangeInt)
{
    RandomGenerator equal(3);
    RandomGenerator before = equal;
    EXPECT_EQ(5, equal.RangeInt(5, 5));
    EXPECT_TRUE(SameState(before, equal)) << "equal bounds must not draw";

    RandomGenerator unit(3);
    for (int i = 0; i < 10; ++i)
    {
        RandomGenerator previous = unit;
        EXPECT_EQ(0, unit.RangeInt(0, 1));
        EXPECT_FALSE(SameState(previous, unit)) << "a draw must advance the generator";
    }

    RandomGenerator up(42);
    // The first draw modulo the span of 107 is 18, giving -7 + 18 = 11 here and 100 - 18 = 82 for
    // the reversed bounds.
    EXPECT_EQ(11, up.RangeInt(-7, 100));
    RandomGenerator down(42);
    EXPECT_EQ(82, down.RangeInt(100, -7));

    RandomGenerator wide(11);
    for (int i = 0; i < 1000; ++i)
    {
        // The first bound is included and the second excluded, even when descending, so 10 can
        // occur and 0 cannot.
        int v = wide.RangeInt(10, 0);
        EXPECT_GT(v, 0);
        EXPECT_LE(v, 10);
        // The span of 4294967295 fits uint32_t but not int.
        int w = wide.RangeInt(-2147483647 - 1, 2147483647);
        EXPECT_LT(w, 2147483647);
    }
}

TEST(RandomGenerator, Vector3InBoxDrawsXThenYThenZ)
{
    RandomGenerator rng(21);
    RandomGenerator reference(21);
    Vector3f extent(1.0F, 2.0F, 0.0F);
    Vector3f v = rng.GetVector3InBox(extent);
    EXPECT_EQ(reference.GetFloat(-1.0F, 1.0F), v.x);
    EXPECT_EQ(reference.GetFloat(-2.0F, 2.0F), v.y);
    // The zero extent still has to use up a draw, or the state comparison below fails.
    EXPECT_EQ(reference.GetFloat(-0.0F, 0.0F), v.z);
    EXPECT_EQ(0.0F, v.z);
    EXPECT_TRUE(SameState(rng, reference));
}

TEST(RandomGenerator, GlobalGeneratorsAreReseededOneToFive)
{
    // Moves every generator off its seed state, so the reset has something to undo.
    for (int i = 0; i < kGlobalRandomGeneratorCount; ++i)
        GetGlobalRandomGenerator(i).Get();
    ResetGlobalRandomGenerators();
    for (int i = 0; i < kGlobalRandomGeneratorCount; ++i)
    {
        RandomGenerator expected((uint32_t)(i + 1));
        EXPECT_TRUE(SameState(expected, GetGlobalRandomGenerator(i))) << i;
    }
    EXPECT_EQ(2262068647U, GetGlobalRandomGenerator(4).Get());
}
