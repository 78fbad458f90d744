/*
 * Drives the managed timeline, mesh batcher and easing cases and checks both their returned
 * strings and the warnings they should log. Timeline tests run on a fixture that clears the log
 * and puts two movies with their atlases into the resources; the batcher and easing tests use no
 * fixture. Many tests run several cases in a row through one helper, so a log check after it
 * covers what the whole row wrote. The rebuild test differs: it walks one tree through a fixed
 * sequence of changes, where each expected result depends on the steps before it.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
// Uses EXPECT so that the remaining cases still run after one fails. The class and case names are
// added to the message because the returned text alone need not say which case it came from.
void ExpectCasesPass(const char* className, std::initializer_list<const char*> cases)
{
    for (const char* name : cases)
        EXPECT_EQ("", RunSwfCase(className, name)) << className << "." << name;
}

// The timeline and shared fixture movies, with 32 × 32 atlases, in the resources.
class SwfTimelineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "timeline", "shared" });
    }

    // Takes out only the two movies that SetUp added; a test that adds more has to remove them
    // itself.
    void TearDown() override { RemoveSwfFixtureMovies({ "timeline", "shared" }); }
};
}

TEST_F(SwfTimelineTest, FramesAreBuiltFromPlacementsReusingByDepthAndCharacter)
{
    ExpectCasesPass("TimelineCases", { "FramesPlacementsAndReuse", "PlacementsTakeTheTransformStepsInOrder", "ImportedDefinitions" });
    EXPECT_TRUE(CapturedLogContains("Imported movie symbol 'nowhere' is in no loaded movie"));
}

TEST_F(SwfTimelineTest, LabelsPlayStatesPendingFramesAndEnds)
{
    ExpectCasesPass("TimelineCases", { "LabelsPlayStatesAndEnds", "RootClipControls" });
}

TEST_F(SwfTimelineTest, EmptyMissingAndSingleFrameDefinitions)
{
    ExpectCasesPass("TimelineCases", { "EmptyMissingAndSingleFrameDefinitions" });
    EXPECT_TRUE(CapturedLogContains("Movie symbol 'nothing-like-this' is not in movie 'timeline/timeline_'"));
}

TEST_F(SwfTimelineTest, ANestedClipPlacedOnATickEntersItsFirstFrameTwiceUnlessItStartsAtOnce)
{
    for (bool immediately : { false, true })
    {
        // The call takes a boolean by address, so the flag is copied into a MonoBoolean that lives
        // until the case has returned.
        MonoBoolean flag = immediately;
        void* arguments[] = { &flag };
        EXPECT_EQ("", RunSwfCase("TimelineCases", "NestedClipFirstFrameEntries", arguments)) << immediately;
    }
}

TEST_F(SwfTimelineTest, FrameScriptsActionsJumpsAndTheDepthLimit)
{
    ExpectCasesPass("TimelineCases", { "ScriptsActionsAndJumps", "ScriptDepthLimit" });
}

TEST_F(SwfTimelineTest, NineSliceLayout)
{
    ExpectCasesPass("TimelineCases", { "NineSliceLayout" });
}

TEST_F(SwfTimelineTest, SpritesThatNestWithoutEndAreRefusedOrStoppedAndTheHostLivesOn)
{
    // These two movies are added for this test alone. Their sprites can't be read without an
    // endless nesting: one places itself, the other is part of a cycle.
    AddSwfFixtureMovies({ "selfplacing", "cycle" });
    ExpectCasesPass("TimelineCases", { "SpritesThatNestWithoutEndAreRefused" });
    EXPECT_TRUE(CapturedLogContains("Movie 'selfplacing' could not be read: Movie sprite 'loop' (character 10) places itself"));
    EXPECT_TRUE(CapturedLogContains("Movie 'cycle' could not be read: Movie sprite 'ping' (character 10) is in a cycle"));
    RemoveSwfFixtureMovies({ "selfplacing", "cycle" });
    // With the log emptied here, the depth message below can only come from the second case, not
    // from the reading of the two refused movies.
    ClearCaptured();
    ExpectCasesPass("TimelineCases", { "ClipsThatNestWithoutEndStop" });
    EXPECT_TRUE(CapturedLogContains("Movie clip 's1' of movie 'chain_' would nest clips more than 64 deep; it stops"));
}

TEST_F(SwfTimelineTest, FramesFollowRewrittenTablesAndRecords)
{
    ExpectCasesPass("TimelineCases", { "RewrittenTablesAndRecordsAreFollowed" });
    EXPECT_TRUE(CapturedLogContains("has no character 1 for frame 2 of 'main' to place; the placement is left out"));
}

TEST_F(SwfTimelineTest, AClipMakesTheRecordsOfItsSpritesFramesWhenItTakesTheSprite)
{
    ExpectCasesPass("TimelineCases", { "AClipMakesItsSpritesRecordsWhenItTakesIt" });
}

TEST_F(SwfTimelineTest, KeptCharacterLookUpsFollowTheirMoviesTable)
{
    ExpectCasesPass("TimelineCases", { "KeptCharacterLookUpsFollowTheirMoviesTable" });
}

TEST_F(SwfTimelineTest, TicksAndPlacementsFollowWhatRanDuringAndBetweenFrameChanges)
{
    ExpectCasesPass("TimelineCases", { "TicksAndPlacementsAfterWhatRanMeanwhile" });
}

TEST_F(SwfTimelineTest, AFrameOfOnePlacementOverOneListedObjectListsWhatItPlaces)
{
    ExpectCasesPass("TimelineCases", { "OnePlacementOverOneListedObject" });
}

TEST_F(SwfTimelineTest, APlacementOfAMissingCharacterIsLoggedAndLeftOut)
{
    ExpectCasesPass("TimelineCases", { "AMissingCharacterIsLeftOut" });
    EXPECT_TRUE(CapturedLogContains("has no character 99 for frame 1 of 'gap' to place; the placement is left out"));
}

TEST(SwfMeshBatchers, VerticesUvsColoursIndicesAndDepths)
{
    ExpectCasesPass("BatcherCases", { "HandWorkedQuads", "OrderTintsRunsAndEmptyTrees", "ClippingAndRotation",
                                      "SubMeshRunsOverReusedBatchers", "ArraysOverReusedBatchers",
                                      "TintsThroughTwoLevels" });
}

TEST(SwfMeshBatchers, SharedReplacementMaterialsAndPooledDraws)
{
    ExpectCasesPass("BatcherCases", { "SharedReplacementMaterials", "OverrideAndMaskTogether", "PooledDraws" });
}

// Each step runs in a frame of its own: an unchanged tree skips the rebuild, and every
// kind of change, hiding and fading included, counts.
TEST(SwfMeshBatchers, ChangeStampsDecideTheRebuild)
{
    // Runs before the loop and sets up the state that the first "none" step is compared with,
    // which is why that step is expected to skip.
    EXPECT_EQ("rebuilt", RunSwfCase("BatcherCases", "ChangeStampsStart"));
    // The steps build on each other and can't be reordered. The numbers carry over: "quad" raises
    // the first from 2 to 3 and "hide" brings it back to 2, "fade" sets the second to 0.5 and
    // "tint" the third to 0, and both stay so to the end. A "none" step skips the rebuild after a
    // change has been taken up, but the last one still rebuilds because "always" stays in force.
    const struct
    {
        const char* change;
        const char* expected;
    } steps[] = {
        { "none", "skipped 2 1 1 sub-meshes 0 materials 0" },
        { "move", "rebuilt 2 1 1" },
        { "none", "skipped 2 1 1 sub-meshes 0 materials 0" },
        { "quad", "rebuilt 3 1 1" },
        { "hide", "rebuilt 2 1 1" },
        { "none", "skipped 2 1 1 sub-meshes 0 materials 0" },
        { "fade", "rebuilt 2 0.5 1" },
        { "tint", "rebuilt 2 0.5 0" },
        { "none", "skipped 2 0.5 0 sub-meshes 0 materials 0" },
        { "always", "rebuilt 2 0.5 0" },
        { "none", "rebuilt 2 0.5 0" },
    };
    for (const auto& step : steps)
    {
        // Comes before the change, so that it falls in a later frame than the step or start before
        // it.
        RunSwfFrame(0.02);
        void* arguments[] = { SwfString(step.change) };
        // The whole string is compared, so an exception text returned by the case fails the step
        // too.
        EXPECT_EQ(step.expected, RunSwfCase("BatcherCases", "ChangeStampsStep", arguments)) << step.change;
    }
}

TEST(SwfEasing, EndsAndPointsOfEveryEasing)
{
    ClearCaptured();
    ExpectCasesPass("EasingCases", { "EndsOfEveryEasing", "PointsWorkedOutByHand" });
    // An easing can be asked for by name or by number, and the two forms log different messages,
    // so both are checked.
    EXPECT_TRUE(CapturedLogContains("Tween easing 'Wobbly' is not known; using Linear"));
    EXPECT_TRUE(CapturedLogContains("Tween easing 31 is not known; using Linear"));
}
