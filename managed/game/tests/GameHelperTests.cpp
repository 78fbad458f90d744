/*
 * Runs the managed helper cases; the last test also steps frames and compares the recorded trace.
 */
#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"

TEST(GameHelpers, TruncationAndAssetNames)
{
    EXPECT_EQ(RunGameCase("HelperCases", "TruncationAndNames"), "");
}

TEST(GameHelpers, TransformAndActivitySetters)
{
    EXPECT_EQ(RunGameCase("HelperCases", "TransformSetters"), "");
}

TEST(GameHelpers, BinaryArraysAndFixedStrings)
{
    EXPECT_EQ(RunGameCase("HelperCases", "BinaryArrays"), "");
}

TEST(GameHelpers, ScaleTweenAndDelayedActionOverFrames)
{
    ASSERT_EQ(RunGameCase("HelperCases", "StartTweens"), "");
    // Steps of 0.25 add up exactly in binary, so the scale reads 1, 2, 3, 4 and the action falls
    // on the second frame, before its record. The fifth frame shows that the scale stays at 4.
    for (int frame = 0; frame < 5; ++frame)
    {
        RunGameFrame(0.25);
        RunGameCase("HelperCases", "RecordStep");
    }
    // The tween scales 0 to 4 over one second; the delayed action runs half a second in.
    EXPECT_EQ(RunGameCase("HelperCases", "Steps"), "start 0 0, 1 0, delayed, 2 0, 3 0, 4 1, 4 1");
}
