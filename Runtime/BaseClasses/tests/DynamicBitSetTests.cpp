/*
 * Takes one bit set through growing, shrinking, filling and copying, and checks that kept bits
 * survive while added bits get the requested fill.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DynamicBitSet.h"

TEST(DynamicBitSet, ResizingKeepsOldBitsAndFillsTheNewOnes)
{
    DynamicBitSet bits(40);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_FALSE(bits.test(i));
    bits.set(3);
    bits.set(39);

    // Growing with ones fills the rest of the old last word as well as the new words.
    bits.resize(70, true);
    EXPECT_EQ(70u, bits.size());
    EXPECT_TRUE(bits.test(3));
    EXPECT_FALSE(bits.test(4));
    EXPECT_TRUE(bits.test(39));
    for (uint32_t i = 40; i < 70; ++i)
        EXPECT_TRUE(bits.test(i)) << i;

    // Shrinking to 10 drops bit 39 and the ones above it. Growing to 64 with zeros must not bring
    // them back, even where the same storage is used again.
    bits.resize(10);
    EXPECT_TRUE(bits.test(3));
    bits.resize(64, false);
    for (uint32_t i = 10; i < 64; ++i)
        EXPECT_FALSE(bits.test(i)) << "bits above the old count were cleared: " << i;

    bits.setAll(true);
    EXPECT_TRUE(bits.test(63));
    bits.reset(63);
    EXPECT_FALSE(bits.test(63));
    DynamicBitSet copy = bits;
    EXPECT_TRUE(copy.test(0));
    EXPECT_FALSE(copy.test(63));

    bits.resize(0);
    EXPECT_EQ(0u, bits.size());
}
