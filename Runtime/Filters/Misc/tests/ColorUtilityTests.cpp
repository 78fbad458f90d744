/*
 * Checks blending of packed colours channel by channel, and the 2D vector helpers on ordinary and
 * zero-length input.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Filters/Misc/ColorUtility.h"

namespace
{
int Channel(uint32_t color, int i)
{
    return (color >> (8 * i)) & 0xFF;
}

TEST(ColorUtility, LerpColorBytesMovesEachChannel)
{
    // From a to b, channels 0 and 3 rise while 1 and 2 fall, so both directions are covered.
    // Factor 0 must be exact, while 128 and 255 may be off by one.
    const uint32_t a = 0x10E07F00, b = 0xF0206080;
    EXPECT_EQ(a, LerpColorBytes(a, b, 0));
    for (uint32_t t : {0u, 100u, 255u})
        EXPECT_EQ(b, LerpColorBytes(b, b, t)) << t;
    const uint32_t nearly = LerpColorBytes(a, b, 255);
    const uint32_t half = LerpColorBytes(a, b, 128);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_LE(std::abs(Channel(nearly, i) - Channel(b, i)), 1) << i;
        const int middle = (Channel(a, i) + Channel(b, i)) / 2;
        EXPECT_LE(std::abs(Channel(half, i) - middle), 1) << i;
    }
}

TEST(ColorUtility, VectorHelpers)
{
    EXPECT_EQ(0, Normalize2D(Vector2f(0, 0)).x);
    EXPECT_EQ(0, Normalize2D(Vector2f(0, 0)).y);
    EXPECT_FLOAT_EQ(0.6F, Normalize2D(Vector2f(3, 4)).x);
    EXPECT_FLOAT_EQ(0.8F, Normalize2D(Vector2f(3, 4)).y);
    // Parallel vectors have a zero cross product, which has no direction to scale, so the result
    // must be zero and not a division by zero.
    Vector2f parallel = CrossProductScaled2D(Vector3f(1, 2, 3), Vector3f(2, 4, 6), 5);
    EXPECT_EQ(0, parallel.x);
    EXPECT_EQ(0, parallel.y);
    // (1,0,0) x (0,0,1) = (0,-1,0): its x and y scaled to length 2.
    Vector2f c = CrossProductScaled2D(Vector3f(1, 0, 0), Vector3f(0, 0, 1), 2);
    EXPECT_FLOAT_EQ(0, c.x);
    EXPECT_FLOAT_EQ(-2, c.y);
}
} // namespace
