/*
 * Checks how keyword names become indexes and how a keyword set stores them as bits. Names get
 * their index from a process-wide table on first request, with 0 to 18 held by built-in names and
 * 64 as the answer once the table is full. That table outlives a test, so the fixture clears it
 * before and after each case; otherwise the expected numbers would depend on which case ran
 * earlier.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderKeywords : public ::testing::Test
{
protected:
    void SetUp() override { CleanupShaderKeywords(); }
    void TearDown() override { CleanupShaderKeywords(); }
};

TEST_F(ShaderKeywords, BuiltinIndexesWhateverIsAskedFirst)
{
    // Asked before any built-in name, yet it gets 19, the first index after the built-in ones.
    EXPECT_EQ(19, GetShaderKeywordIndex("MY_FIRST"));
    struct Case { const char* name; int index; };
    const Case cases[] = {
        {"SPOT", 0}, {"DIRECTIONAL", 1}, {"POINT_COOKIE", 4}, {"SHADOWS_OFF", 5}, {"SHADOWS_NATIVE", 11},
        {"LIGHTMAP_ON", 13}, {"SOFTPARTICLES_ON", 17}, {"HDR_LIGHT_PREPASS_ON", 18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, GetShaderKeywordIndex(c.name)) << c.name;
    EXPECT_EQ(20, GetShaderKeywordIndex("spot")); // names are case-sensitive
    EXPECT_EQ(19, GetShaderKeywordIndex("MY_FIRST"));

    // Cleaning up starts the numbering again.
    CleanupShaderKeywords();
    EXPECT_EQ(19, GetShaderKeywordIndex("spot"));
}

TEST_F(ShaderKeywords, SixtyFourthAndLaterNamesAnswerTheLimit)
{
    // Fills the 45 free indexes, 19 to 63, so the next new name finds no room.
    for (int i = 19; i < 64; ++i)
        EXPECT_EQ(i, GetShaderKeywordIndex("K" + std::to_string(i)));
    EXPECT_EQ(64, GetShaderKeywordIndex("ONE_TOO_MANY"));
    EXPECT_EQ(64, GetShaderKeywordIndex("ONE_TOO_MANY"));
    EXPECT_EQ(64, GetShaderKeywordIndex("ANOTHER"));
    EXPECT_EQ(63, GetShaderKeywordIndex("K63"));

    ShaderKeywordSet with;
    with.Enable(3);
    ShaderKeywordSet withOverLimit = with;
    // Index 64 has no bit in the set, so enabling or disabling it must leave keyword 3 as it was.
    withOverLimit.Enable(64);
    EXPECT_EQ(with, withOverLimit);
    withOverLimit.Disable(64);
    EXPECT_EQ(with, withOverLimit);
}

TEST_F(ShaderKeywords, SetBitsInBothWords)
{
    ShaderKeywordSet set;
    set.Enable(0);
    set.Enable(31);
    set.Enable(32);
    set.Enable(63);
    // Keywords 0 and 31 are the outer bits of the low word; 32 and 63 land on the same bits of the
    // high word.
    EXPECT_EQ(0x80000001u, set.GetLow());
    EXPECT_EQ(0x80000001u, set.GetHigh());
    EXPECT_EQ(0x8000000180000001ull, set.GetMask());

    ShaderKeywordSet variant;
    variant.Enable(63);
    EXPECT_TRUE(set.Intersect(variant).IsEnabled(63));
    EXPECT_FALSE(set.Intersect(variant).IsEnabled(31));
    set.Disable(63);
    EXPECT_TRUE(set.Intersect(variant).IsEmpty());
    EXPECT_FALSE(set.IsEnabled(-1));
}
