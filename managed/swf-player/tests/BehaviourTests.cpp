#include <gtest/gtest.h>

#include "Runtime/Graphics/ScreenManager.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
std::string Command(const char* method, const char* command)
{
    void* arguments[] = { SwfString(command) };
    return RunSwfCase("BehaviourCases", method, arguments);
}

// The fixture movies in the resources, for the behaviours to load by name.
class SwfBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "timeline", "shared" });
    }

    void TearDown() override { RemoveSwfFixtureMovies({ "timeline", "shared" }); }
};
}

TEST_F(SwfBehaviourTest, NamedStatesDelayedChangesAndSleep)
{
    Command("States", "create");
    RunSwfFrame(0.1);
    EXPECT_EQ("setUp;step;", Command("States", "take"));
    EXPECT_EQ("Idle_Enter;state=Idle inIdle=True time=0", Command("States", "set:Idle"));
    RunSwfFrame(0.1);
    EXPECT_EQ("Idle_Update;step;", Command("States", "take"));

    // The same name again while it waits is ignored: Run comes 0.3 s after the first request.
    Command("States", "after:Run:0.3");
    RunSwfFrame(0.1);
    Command("States", "after:Run:5");
    RunSwfFrame(0.1);
    EXPECT_EQ("Idle_Update;step;Idle_Update;step;", Command("States", "take"));
    RunSwfFrame(0.15);
    EXPECT_EQ("Idle_Update;step;Idle_Exit;Run_Enter;", Command("States", "take")) << "the routine resumes after the updates";

    // Another name replaces the waiting one.
    Command("States", "after:Walk:0.25");
    Command("States", "after:Idle:0.25");
    RunSwfFrame(0.1);
    RunSwfFrame(0.1);
    EXPECT_EQ("step;step;", Command("States", "take"));
    RunSwfFrame(0.1);
    EXPECT_EQ("step;Idle_Enter;", Command("States", "take"));

    // A sleep holds the ticks for half a second of game time.
    Command("States", "sleep");
    std::string held;
    for (int i = 0; i < 4; ++i)
    {
        RunSwfFrame(0.1);
        held += Command("States", "take") + "|";
    }
    EXPECT_EQ("||||", held);
    RunSwfFrame(0.1);
    EXPECT_EQ("Idle_Update;step;", Command("States", "take"));
    RunSwfFrame(0.1);
    EXPECT_EQ("Idle_Update;step;", Command("States", "take")) << "the delay applied to one tick only";

    EXPECT_EQ("Idle_Exit;state=null inIdle=False time=0", Command("States", "set"));

    // A change waiting when the component is disabled is lost.
    Command("States", "after:Run:0.1");
    Command("States", "disable");
    RunSwfFrame(0.2);
    RunSwfFrame(0.2);
    EXPECT_EQ("", Command("States", "take"));
    Command("States", "destroy");
}

// At 10 movie frames a second and 0.06 s updates, a frame is due every second update; a
// long update advances one frame, without catching up.
TEST_F(SwfBehaviourTest, TheStageAdvancesOneFramePerDueUpdateOnRealTime)
{
    Command("Stage", "create");
    RunSwfFrame(0.06);
    EXPECT_EQ("frame 2 vertices 8", Command("Stage", "look")) << "the first update is due at once";
    std::string frames;
    for (int i = 0; i < 6; ++i)
    {
        RunSwfFrame(0.06);
        frames += Command("Stage", "look") + "|";
    }
    EXPECT_EQ("frame 2 vertices 8|frame 3 vertices 8|frame 3 vertices 8|frame 4 vertices 8|frame 4 vertices 8|"
              "frame 1 vertices 8|",
              frames);
    RunSwfFrame(1.0);
    EXPECT_EQ("frame 2 vertices 8", Command("Stage", "look"));
    AdvanceSwfTestClock(5.0);
    RunSwfFrame(0.01);
    EXPECT_EQ("frame 3 vertices 8", Command("Stage", "look")) << "real time, not the clamped game time";
    EXPECT_EQ("first on stage False, replaced left True, children 1, names timeline/main/middle, frame 3",
              Command("Stage", "load"));
    Command("Stage", "destroy");
}

TEST_F(SwfBehaviourTest, StageSetUpSettings)
{
    EXPECT_EQ("", RunSwfCase("BehaviourCases", "StageSetUp"));
}

// A second set-up keeps nothing of the first: settings, tick event and mesh as a first one gives.
TEST_F(SwfBehaviourTest, ASetUpAgainShowsWhatAFirstSetUpShows)
{
    EXPECT_EQ("", RunSwfCase("BehaviourCases", "SetUpAgain"));
}

TEST_F(SwfBehaviourTest, ASetUpAgainLeavesATreeThatOthersHoldAlone)
{
    EXPECT_EQ("", RunSwfCase("BehaviourCases", "SetUpAgainWhileTheTreeIsHeld"));
    EXPECT_EQ("", RunSwfCase("BehaviourCases", "SetUpAgainLeavesAMovedBitmapWhereItWent"));
}

TEST_F(SwfBehaviourTest, SettingUpAgainAllocatesNothingOnceWarm)
{
    EXPECT_EQ("main: bytes 0, frame 2 vertices 8; inner: bytes 0, frame 1 vertices 4; ",
              RunSwfCase("BehaviourCases", "SetUpAgainAllocatesNothing"));
}

TEST_F(SwfBehaviourTest, TheStandAloneBehaviourShowsItsFirstFrameAtSetUp)
{
    Command("Live", "create");
    RunSwfFrame(0.06);
    EXPECT_EQ("frame 2 vertices 8", Command("Live", "look")) << "set-up's own update advanced and drew";
    RunSwfFrame(0.06);
    EXPECT_EQ("frame 2 vertices 8", Command("Live", "look"));
    RunSwfFrame(0.06);
    EXPECT_EQ("frame 3 vertices 8", Command("Live", "look"));
    Command("Live", "destroy");
}

TEST_F(SwfBehaviourTest, FacingTheCameraAndFittingItsScale)
{
    EXPECT_EQ("scale 0.01041667", RunSwfCase("BehaviourCases", "FacingTheCamera"));
    GetScreenManager().SetCurrentSize(640, 1);
    EXPECT_EQ("scale 5", RunSwfCase("BehaviourCases", "FacingTheCamera")) << "a screen one pixel high";
    GetScreenManager().SetCurrentSize(640, 960);
}

TEST_F(SwfBehaviourTest, LibrarySettingsStartUp)
{
    EXPECT_EQ("", RunSwfCase("BehaviourCases", "LibrarySettings"));
    EXPECT_TRUE(CapturedLogContains("Movie library settings exist but have not started yet"));
    std::vector<std::string> preloads;
    for (const CapturedLogEntry& entry : CapturedLog())
        if (entry.message.rfind("Preloading movie", 0) == 0)
            preloads.push_back(entry.message.substr(0, entry.message.find(',')));
    EXPECT_EQ((std::vector<std::string>{ "Preloading movie 'shared'", "Preloading movie 'timeline'" }), preloads);
}

namespace
{
class SwfOwnedMeshTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "timeline", "baked" });
    }

    void TearDown() override
    {
        RunSwfCase("OwnedMeshCases", "ForgetBaked");
        RemoveSwfFixtureMovies({ "timeline", "baked" });
    }
};
}

// The engine never takes back a mesh that a script made: each component that makes meshes lets
// them go when it is destroyed, so rounds of showing one and taking it away end with as many
// meshes as before the first.
TEST_F(SwfOwnedMeshTest, ComponentsTakenAwayLeaveNoMeshesBehind)
{
    // What an earlier case destroyed goes at the end of a frame.
    RunSwfFrame(0.06);
    for (const char* kind : { "movie", "live", "camera", "baked", "baked afresh" })
    {
        std::string before = RunSwfCase("OwnedMeshCases", "Meshes");
        for (int round = 1; round <= 3; ++round)
        {
            void* arguments[] = { SwfString(kind) };
            ASSERT_EQ("", RunSwfCase("OwnedMeshCases", "Make", arguments));
            for (int frame = 0; frame < 3; ++frame)
                RunSwfFrame(0.06);
            RunSwfCase("OwnedMeshCases", "Drop");
            RunSwfFrame(0.06);
            EXPECT_EQ(before, RunSwfCase("OwnedMeshCases", "Meshes")) << kind << ", round " << round;
        }
    }
}

// Taken away on its own from an object that stays shown, a component leaves its last picture
// there: the object's mesh filter still draws its mesh.
TEST_F(SwfOwnedMeshTest, AComponentTakenAwayAloneLeavesItsLastPicture)
{
    struct Case
    {
        const char* kind;
        const char* vertices;
    };
    for (const Case& c : { Case{ "movie", "8" }, Case{ "live", "8" }, Case{ "baked afresh", "12" } })
    {
        void* arguments[] = { SwfString(c.kind) };
        ASSERT_EQ("", RunSwfCase("OwnedMeshCases", "Make", arguments));
        for (int frame = 0; frame < 3; ++frame)
            RunSwfFrame(0.06);
        RunSwfCase("OwnedMeshCases", "TakeAwayComponent");
        RunSwfFrame(0.06);
        EXPECT_EQ(c.vertices, RunSwfCase("OwnedMeshCases", "ShownVertices")) << c.kind;
        RunSwfCase("OwnedMeshCases", "Drop");
    }
}
