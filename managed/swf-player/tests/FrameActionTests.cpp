/*
 * Checks frame actions by running managed cases and then reading the captured log, since a refused
 * parameter, a missing target or a blocked address shows up there as a message. The fixture clears
 * the log and adds the "timeline" and "actions" movies before each test. Within a test the log
 * keeps growing across several RunSwfCase calls. The tween test also drives simulated frames
 * between its calls.
 */
#include <gtest/gtest.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
class SwfFrameActionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "timeline", "actions" });
    }

    void TearDown() override { RemoveSwfFixtureMovies({ "timeline", "actions" }); }
};
}

TEST_F(SwfFrameActionTest, EveryKeyMakesItsClassAndParametersFillFieldsByName)
{
    EXPECT_EQ("", RunSwfCase("ActionCases", "RegistryAndParameters"));
    EXPECT_TRUE(CapturedLogContains("Frame action parameter 'volume' does not fit its field"));
}

TEST_F(SwfFrameActionTest, EveryParameterKindEndsInTheFieldAsReflectionLeavesIt)
{
    // The result is kept until the refusals are counted, because the managed side reports its own
    // count: three matching log entries require "refused=3".
    const std::string result = RunSwfCase("ActionCases", "ParametersSetAsReflectionWould");
    int refusals = 0;
    for (const CapturedLogEntry& entry : CapturedLog())
        if (entry.message.find("does not fit its field") != std::string::npos)
            ++refusals;
    // Without this, a run that refused nothing and reported "refused=0" would pass.
    EXPECT_GT(refusals, 0);
    EXPECT_EQ("refused=" + std::to_string(refusals), result);
}

TEST_F(SwfFrameActionTest, RunsFollowLabelsExitsAndTheExecutionLimit)
{
    EXPECT_EQ("", RunSwfCase("ActionCases", "RunLabelsExitsAndLimit"));
}

TEST_F(SwfFrameActionTest, ANestedClipsFirstListRunsInsideTheOuterOneWithoutDisturbingIt)
{
    EXPECT_EQ("", RunSwfCase("ActionCases", "InnerRunLeavesTheOuterRunIntact"));
    EXPECT_TRUE(CapturedLogContains("outer-list-done"));
}

TEST_F(SwfFrameActionTest, SetPropertyPlayStopJumpsEventsAndListeners)
{
    // Nothing clears the log between the three runs of this test, so a later check can also be met
    // by a message from an earlier run.
    EXPECT_EQ("", RunSwfCase("ActionCases", "SetPropertyByName"));
    EXPECT_TRUE(CapturedLogContains("Frame action setProperty: r, x, 3.5"));
    EXPECT_TRUE(CapturedLogContains("'wide' is no number for x"));
    EXPECT_EQ("", RunSwfCase("ActionCases", "PlayStopJumpsAndEvents"));
    EXPECT_TRUE(CapturedLogContains("Child lookup expected a SwfTimelineClip named 'b'"));
    EXPECT_TRUE(CapturedLogContains("sendEvent names an event by its old name only: 'onPoke'"));
    EXPECT_EQ("", RunSwfCase("ActionCases", "ListenAndResumeAtALabel"));
}

TEST_F(SwfFrameActionTest, LinksOpenOnlyWebAddressesAndSoundsGoToTheReplacementOrTheManager)
{
    EXPECT_EQ("", RunSwfCase("ActionCases", "LinksAndLevels"));
    // The file and javascript addresses must each leave a refusal in the log, besides the case
    // itself passing.
    EXPECT_TRUE(CapturedLogContains("openUrl refused 'file:///etc/passwd'"));
    EXPECT_TRUE(CapturedLogContains("openUrl refused 'javascript:alert(1)'"));
    EXPECT_TRUE(CapturedLogContains("traced line"));
    EXPECT_EQ("", RunSwfCase("ActionCases", "SoundActions"));
    EXPECT_TRUE(CapturedLogContains("Frame action playSound names no clip"));
    EXPECT_TRUE(CapturedLogContains("Frame action playSound found no sound manager for 'boom'"));
}

TEST_F(SwfFrameActionTest, LayoutActionsKeepALayoutOnTheClipAndFollowTheStage)
{
    EXPECT_EQ("", RunSwfCase("ActionCases", "LayoutActions"));
    EXPECT_TRUE(CapturedLogContains("Frame action layoutFit needs a screen layout on its clip"));
    EXPECT_TRUE(CapturedLogContains("Frame action layoutFit found no child named 'missing'"));
    EXPECT_TRUE(CapturedLogContains("Frame action layoutObject: a layout value of 'nested' is not a percentage"));
}

TEST_F(SwfFrameActionTest, ATweenActionMovesItsTargetAndResumesTheListWhenItCompletes)
{
    // Fatal on failure, since the frames below have meaning only once the tween has started.
    ASSERT_EQ("", RunSwfCase("ActionCases", "StartTweenAction"));
    EXPECT_TRUE(CapturedLogContains("Frame action startTween found no object named 'missing'"));
    // Ten frames of 0.05 s give the tween half a second in total, with a managed tick after each
    // frame. The first failing tick ends the test, so completion is checked only after ten good
    // ones.
    for (int frame = 0; frame < 10; ++frame)
    {
        RunSwfFrame(0.05);
        ASSERT_EQ("", RunSwfCase("ActionCases", "TickTweened"));
    }
    EXPECT_EQ("", RunSwfCase("ActionCases", "TweenCompleted"));
}

TEST_F(SwfFrameActionTest, TheLayoutsRootScaleTakesOverFromAStageCamera)
{
    EXPECT_EQ("", RunSwfCase("ActionCases", "LayoutScaleReleasesTheStageCamerasScale"));
    // A frame passes before the log is read, so a message written during that frame counts as
    // well.
    RunSwfFrame(0.05);
    EXPECT_TRUE(CapturedLogContains("turned off the stage camera's stage scale"));
}
