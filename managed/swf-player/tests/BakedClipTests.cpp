/*
 * Checks baked clips through managed cases, first their ranges and playback, then behaviours
 * stepped by simulated frames. The fixture adds the "baked" movie before each test and removes it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
class SwfBakedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "baked" });
    }

    void TearDown() override { RemoveSwfFixtureMovies({ "baked" }); }
};

int Position()
{
    MonoObject* boxed = CallSwfFixture("BakedCases", "Position");
    // The managed int comes back boxed and has to be unboxed before it is read; no object at all
    // gives -1.
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : -1;
}
}

TEST_F(SwfBakedTest, RangesPaddingPlayAndAdvance)
{
    EXPECT_EQ("", RunSwfCase("BakedCases", "BakeRangesAndPadding"));
    EXPECT_EQ("", RunSwfCase("BakedCases", "PlayAndAdvance"));
}

TEST_F(SwfBakedTest, BehavioursBakeOnceShareTheCacheAndStepAtTheirRate)
{
    ASSERT_EQ("", RunSwfCase("BakedCases", "MakeBehaviours"));
    RunSwfFrame(1.0 / 60);
    EXPECT_EQ("", RunSwfCase("BakedCases", "BehavioursBakeOnceAndShare"));
    // 30 baked frames a second under about 60 updates a second (a little slower, so that two
    // updates pass the interval): a step every second update.
    int steps = 0;
    int last = Position();
    for (int update = 0; update < 60; ++update)
    {
        // One update of 1/59 s (0.0169) is short of the 1/30 s interval (0.0333), while two
        // (0.0339) pass it, so 60 updates give 30 steps.
        RunSwfFrame(1.0 / 59);
        int now = Position();
        // Any change counts as one step, including a return to an earlier position.
        steps += now != last ? 1 : 0;
        last = now;
    }
    EXPECT_EQ(30, steps);
    EXPECT_EQ("", RunSwfCase("BakedCases", "ResetEmptiesTheCache"));
    RunSwfFrame(1.0 / 60);
}
