#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/ScreenManager.h"
#include "managed/swf-player/tests/SwfInputHost.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
std::string Input(const char* method, const std::string& argument = "")
{
    void* arguments[] = { SwfString(argument) };
    return RunSwfCase("InputCases", method, arguments);
}

// Stage point (x, y) of the movie stage as a screen point: the screen's centre is the
// stage origin and stage y runs down.
float ScreenX(float x) { return 320 + x; }
float ScreenY(float y) { return 480 - y; }

struct Step
{
    enum Kind { None, Began, Moved, Ended, MouseDown } kind;
    float x, y;
    const char* events;
};

struct PointerCase
{
    const char* name;
    const char* options;
    int frameRate;
    double seconds;
    std::vector<Step> steps;
    // A first quiet update, so that the sampled updates fall on the steps that expect events.
    double lead = 0;
};

class SwfInputTest : public testing::Test
{
protected:
    void SetUp() override { EnsureSwfInputScene(); }

    // A scene, one frame for its set-up, the tree and one quiet frame.
    void Start(const std::string& kind, const std::string& options)
    {
        ASSERT_EQ("", Input("Create", kind));
        RunSwfInputFrame(0.2);
        ASSERT_EQ("", Input("Tree", options));
        RunSwfInputFrame(0.2);
        ASSERT_EQ("", Input("Take"));
    }

    void TearDown() override
    {
        Input("Destroy");
        SwfMouse(0, 0, false);
        RunSwfInputFrame(0.2);
    }
};
}

TEST_F(SwfInputTest, PointerSequencesOverAMovieInTheScene)
{
    const Step::Kind None = Step::None, Began = Step::Began, Moved = Step::Moved, Ended = Step::Ended;
    const std::vector<PointerCase> cases = {
        { "press and release on one object", "", 30, 0.05,
          { { Began, 5, 5, "over@A(P)(stage) down@A(P)(stage) move@A(P)(stage)" }, { Ended, 5, 5, "" }, { None, 0, 0, "up@A(P)(stage) click@A(P)(stage)" } } },
        { "press on A, release on B", "", 30, 0.05,
          { { Began, 5, 5, "over@A(P)(stage) down@A(P)(stage) move@A(P)(stage)" }, { Moved, 25, 5, "out@A(P)(stage) over@B(P)(stage) move@B(P)(stage)" },
            { Ended, 25, 5, "" }, { None, 0, 0, "up@B(P)(stage)" } } },
        { "press on A, release over nothing", "", 30, 0.05,
          { { Began, 5, 5, "over@A(P)(stage) down@A(P)(stage) move@A(P)(stage)" }, { Moved, 15, 5, "out@A(P)(stage)" }, { Ended, 15, 5, "" },
            { None, 0, 0, "" } } },
        // A is over the stage origin: a miss of the collider must not reach it.
        { "a tap beside the movie", "", 30, 0.05,
          { { Began, -50, 5, "" }, { Ended, -50, 5, "" }, { None, 0, 0, "" } } },
        { "moving between objects without hover events", "nohover", 30, 0.05,
          { { Began, 5, 5, "down@A(P)(stage) move@A(P)(stage)" }, { Moved, 25, 5, "move@B(P)(stage)" }, { Moved, 15, 5, "" },
            { Ended, 15, 5, "" }, { None, 0, 0, "" } } },
        { "a touch over the mouse", "mouse", 30, 0.05,
          { { Step::MouseDown, 25, 5, "" }, { Began, 5, 5, "over@A(P)(stage) down@A(P)(stage) move@A(P)(stage)" } } },
        // Ten movie frames a second, updates every 0.04 s: the first and the fourth are sampled.
        { "a finger lifted between two movie frames", "", 10, 0.04,
          { { Began, 5, 5, "over@A(P)(stage) down@A(P)(stage) move@A(P)(stage)" }, { Moved, 25, 5, "" }, { Ended, 25, 5, "" },
            { None, 0, 0, "up@A(P)(stage) click@A(P)(stage)" } },
          0.07 },
    };
    for (const PointerCase& c : cases)
    {
        Start("movie:" + std::to_string(c.frameRate), c.options);
        if (c.lead > 0)
            RunSwfInputFrame(c.lead);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            if (s.kind == Step::MouseDown)
            {
                // The mouse waits over B with its button down for the touch of the next step.
                SwfMouse(ScreenX(s.x), ScreenY(s.y), true);
                continue;
            }
            if (s.kind != Step::None)
                SwfTouch(0, s.kind == Step::Began ? SwfFinger::Began : s.kind == Step::Moved ? SwfFinger::Moved : SwfFinger::Ended,
                         ScreenX(s.x), ScreenY(s.y));
            RunSwfInputFrame(c.seconds);
            EXPECT_EQ(s.events, Input("Take")) << c.name << ", step " << i;
        }
        Input("Destroy");
        SwfMouse(0, 0, false);
        SwfTouch(0, SwfFinger::Ended, 0, 0);
        RunSwfInputFrame(0.2);
        RunSwfInputFrame(0.2);
    }
}

TEST_F(SwfInputTest, TypedCharactersGoToTheFocusOrTheStage)
{
    Start("movie:30", "");
    SwfTyped("ab");
    RunSwfInputFrame(0.05);
    EXPECT_EQ("characterTyped:a@stage characterTyped:b@stage", Input("Take"));
    Input("Destroy");
    Start("movie:30", "focusA");
    SwfTyped("c");
    RunSwfInputFrame(0.05);
    EXPECT_EQ("characterTyped:c@A(P)(stage)", Input("Take"));
}

TEST_F(SwfInputTest, TheStageCameraFitsTheScreenAndAnnouncesResizes)
{
    Start("layer", "");
    // The first frame end always resizes; the camera's size is 480 on a 640 x 960 screen.
    // The host's camera keeps the aspect of its 640 x 960 view whatever the screen.
    EXPECT_EQ("scale 1,-1 offset -320,480,100 stage 640x960 resized 1", Input("LayerFit"));
    GetScreenManager().SetCurrentSize(960, 640);
    EXPECT_EQ("scale 1.5,-1.5 offset -320,480,100 stage 960x640 resized 1", Input("LayerFit"));
    EXPECT_EQ("scale 1.5,-1.5 offset -320,480,100 stage 960x640 resized 0", Input("LayerFit"));
    GetScreenManager().SetCurrentSize(640, 961);
    EXPECT_EQ("scale 1,-1 offset -320,480,100 stage 640x961 resized 1", Input("LayerFit")) << "480 / (961 div 2)";
    GetScreenManager().SetCurrentSize(640, 1);
    EXPECT_EQ("scale 480,-480 offset -320,480,100 stage 640x1 resized 1", Input("LayerFit")) << "a screen one pixel high";
    GetScreenManager().SetCurrentSize(700, 1);
    EXPECT_EQ("scale 480,-480 offset -320,480,100 stage 640x1 resized 0", Input("LayerFit", "fixedsize"))
        << "without size tracking a new width alone neither refits nor resizes";
    GetScreenManager().SetCurrentSize(700, 960);
    EXPECT_EQ("scale 1,-1 offset -320,480,100 stage 700x960 resized 1", Input("LayerFit", "fixedsize"));
    GetScreenManager().SetCurrentSize(640, 960);
    Input("LayerFit");
}

TEST_F(SwfInputTest, TheStageCameraClicksTheDeepestCommonObject)
{
    Start("layer", "mouse");
    EXPECT_EQ("", RunSwfCase("InputCases", "CommonAncestorClicks"));
    // Mouse y 0 is the screen's bottom: stage y is the screen height.
    SwfMouse(10, 0, true);
    RunSwfInputFrame(0.05);
    EXPECT_EQ("at 10,960 down True", Input("LayerPointer"));
}

TEST_F(SwfInputTest, AFaceSwappedUnderAStillPointerIsNeitherLeftNorEntered)
{
    for (const char* kind : { "movie:30", "layer" })
    {
        Start(kind, "");
        EXPECT_EQ("", RunSwfCase("InputCases", "FaceSwappedUnderAStillPointer")) << kind;
        Input("Destroy");
    }
}
