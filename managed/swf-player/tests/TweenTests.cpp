#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
std::string Tween(const char* method, const std::string& argument = "")
{
    void* arguments[] = { SwfString(argument) };
    return RunSwfCase("TweenCases", method, arguments);
}

// The values written at each tick, 0.3 s of real time apart.
std::string RunTween(const std::string& kind, int ticks)
{
    EXPECT_EQ("", Tween("Create", kind));
    std::string trace;
    for (int i = 0; i < ticks; ++i)
    {
        RunSwfFrame(0.3);
        trace += (i ? "|" : "") + Tween("Step");
    }
    return trace;
}

class SwfTweenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "timeline" });
    }

    void TearDown() override { RemoveSwfFixtureMovies({ "timeline" }); }
};
}

TEST_F(SwfTweenTest, TweensOnRealTime)
{
    struct Case
    {
        const char* kind;
        int ticks;
        const char* trace;
    };
    // Each tick writes the value of the previous tick's progress; the first the start value.
    const std::vector<Case> cases = {
        { "alpha", 7, "0|0|0.3|0.6|0.9|1 Ended|1" },
        // The start is taken when the delay has passed: x was changed to 4 meanwhile.
        { "delay", 8, "3|4|4|4|5.8|7.6|9.4|10 Ended" },
        { "loops", 10, "0|0|3.6|6|0|3.6|6|0|3.6|6 Ended" },
        { "zero", 3, "0|5 Ended|5" },
        { "callbacks", 5, "Began(go) Stepped|Stepped|Stepped|Ended|" },
        // The clip's pending frame, taken at its next tick; "middle" is frame 3.
        { "frame", 6, "1|1|1|2|2|3 Ended" },
        { "tint", 6, "1|1|0.7|0.4|0.1|0 Ended" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.trace, RunTween(c.kind, c.ticks)) << c.kind;
    EXPECT_EQ("completed True tweens 0", Tween("State"));

    RunTween("forever", 30);
    EXPECT_EQ("completed False tweens 1", Tween("State")) << "a tween that loops for ever never completes";
}

TEST_F(SwfTweenTest, ParametersEasingsAndTakeOver)
{
    EXPECT_EQ("", RunSwfCase("TweenCases", "Rules"));
    EXPECT_TRUE(CapturedLogContains("Tween parameters need a value for every key"));
    EXPECT_TRUE(CapturedLogContains("Tween easing 'Wobbly' names no easing; using Linear"));
    EXPECT_TRUE(CapturedLogContains("Tween easing 40 is out of range; using Linear"));
    EXPECT_TRUE(CapturedLogContains("Tween value of 'x' is not a number; using 0"));
}
