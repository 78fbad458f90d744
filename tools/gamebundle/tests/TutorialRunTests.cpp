// A first start of the game bundle in the player, played through the whole tutorial by the
// taps, door drags and sweeps a new player makes: hub, room, picture book, hub and room again.
#include "tools/gamebundle/tests/GameBundleRun.h"

using namespace gamebundletests;

namespace
{
// A loaded machine plays the run several times slower than an idle one.
const unsigned kTutorialLimitSeconds = 480;
const long long kClock = 1773144000;   // 2026-03-10 12:00 UTC
const int kFrameStep = 60;

// The events of a run, in the device's points (half the frames' pixels) from the top left;
// the game's widgets are placed in pixels from the screen's centre, y up.
class TouchEvents
{
public:
    int frame = 0;

    void Wait(int frames) { frame += frames; }

    void Tap(float x, float y, int after = 60)
    {
        Touch(frame, "began", x, y);
        Touch(frame + 4, "ended", x, y);
        frame += after;
    }

    // The left door's grip dragged 150 points to the left: both doors slide open.
    void DragDoors(int after)
    {
        Touch(frame, "began", 0, 0, 150, 240);
        for (int i = 1; i <= 15; ++i)
            Touch(frame + i, "moved", 0, 0, 150 - 10 * i, 240);
        Touch(frame + 16, "ended", 0, 0, 0, 240);
        frame += after;
    }

    // Rows of drags over the whole floor, each a touch of its own, so that every character
    // (and the visitor riding it) under a row is hit once by that row.
    void SweepFloor()
    {
        for (int y = 152; y < 412; y += 12)
        {
            Touch(frame, "began", 0, 0, 5, y);
            for (int i = 1; i <= 20; ++i)
                Touch(frame + i, "moved", 0, 0, 5 + 15 * i, y);
            Touch(frame + 21, "ended", 0, 0, 305, y);
            frame += 24;
        }
    }

    std::string Text() const { return text.str(); }

private:
    void Touch(int at, const char* phase, float x, float y, float px = -1, float py = -1)
    {
        if (px < 0)
        {
            px = (x + 320) / 2;
            py = (480 - y) / 2;
        }
        text << at << " touch 0 " << phase << " " << px << " " << py << "\n";
    }

    std::ostringstream text;
};

// Where the scenes put what the guide points at, in pixels from the screen's centre.
struct Place
{
    float x, y;
};
const Place kTitleStart{ 0, -200 }, kRoomButton1{ -150, 200 }, kTable{ 0, -50 }, kFoodButton2{ 120, 280 },
    kDialogYes{ 120, -130 }, kBookTab{ -143, 430 }, kRoomsTab{ -260, 430 }, kFirstCell{ -177, 100 },
    kOverlay{ 300, -300 };   // the overlay's tap area, clear of every target

// A scene change: the cover fade, the level load and the uncover fade.
const int kSceneChange = 240;

std::string WholeTutorial(int& lastFrame)
{
    TouchEvents t;
    t.Wait(90);
    t.Tap(kTitleStart.x, kTitleStart.y, 310);        // the title leads to the hub, at step 1
    for (int step = 1; step <= 3; ++step)
        t.Tap(kOverlay.x, kOverlay.y);
    t.Tap(kRoomButton1.x, kRoomButton1.y, kSceneChange);   // 4: into the first room
    t.DragDoors(120);                                       // 5
    t.Tap(kTable.x, kTable.y, 80);                          // 6: the food menu opens
    t.Tap(kOverlay.x, kOverlay.y);                          // 7
    t.Tap(kOverlay.x, kOverlay.y);                          // 8
    t.Tap(kFoodButton2.x, kFoodButton2.y);                  // 9: the dialog asks
    t.Tap(kDialogYes.x, kDialogYes.y, 420);                 // 10: the food drops, the doors close
    t.DragDoors(120);                                       // 11: three guests came
    t.Tap(kOverlay.x, kOverlay.y, 180);                     // 12
    t.SweepFloor();                                         // 13: collect them all
    t.Wait(60);
    t.Tap(kOverlay.x, kOverlay.y);                          // 14
    t.Tap(kOverlay.x, kOverlay.y);                          // 15
    t.Tap(kBookTab.x, kBookTab.y, kSceneChange);            // 16: the picture book
    t.Tap(kFirstCell.x, kFirstCell.y, 80);                  // 17: its card opens
    t.Tap(kOverlay.x, kOverlay.y);                          // 18
    t.Tap(kRoomsTab.x, kRoomsTab.y, kSceneChange);          // 19: back to the hub
    t.Tap(kRoomButton1.x, kRoomButton1.y, kSceneChange + 60);   // 20: the room again, its food gone
    t.DragDoors(240);                                       // 21: guests and visitors came
    t.Tap(kOverlay.x, kOverlay.y, 180);                     // 22
    for (int sweep = 0; sweep < 3; ++sweep)                 // 23: a visitor takes three hits
        t.SweepFloor();
    t.Wait(60);
    t.Tap(kTable.x, kTable.y, 80);                          // 24
    for (int step = 25; step <= 27; ++step)                 // 27 completes
        t.Tap(kOverlay.x, kOverlay.y);
    lastFrame = t.frame + kSceneChange + 1;
    return t.Text();
}

// The guide's message box, anchored to the screen's bottom edge: a white card right of the
// guide, from 130 to 630 across and 760 to 910 down, with the step's dark text in it.
bool ShowsMessageBox(const Frame& frame)
{
    return frame.Count(140, 770, 620, 900, { 255, 255, 255 }, 4) > 40000 &&
           frame.Count(140, 770, 620, 900, { 51, 51, 51 }, 40) > 100;
}

// A pointer's yellow arrow (48 x 64 pixels, its shaft and head) in a rectangle, by default
// anywhere on the screen.
bool ShowsPointer(const Frame& frame, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    return frame.Count(x0, y0, x1 < 0 ? frame.width : x1, y1 < 0 ? frame.height : y1, { 255, 200, 30 }, 6) > 600;
}

class TutorialRun : public GameBundleRun
{
protected:
    void SetUp() override
    {
        GameBundleRun::SetUp();
        runLimitSeconds = kTutorialLimitSeconds;
    }

    // A fixed seed: where the guests walk, and so what the sweeps hit, is the same in every run.
    int Play(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args = { "--frames", Frames(), "--clock-start", std::to_string(kClock),
                                          "--random-seed", "2" };
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(ORVEX_GAME_BUNDLE, args);
    }
};

// A first start goes through the whole tutorial: the guide's box and pointers show on the way,
// the completion leads to the day's first get notice, the saved state says the tutorial is done
// with the first room's guests collected, and the next start reports the tutorial's end.
TEST_F(TutorialRun, AFirstStartPlaysTheWholeTutorialByTapsThroughHubRoomAndBook)
{
    int frames = 0;
    const std::string path = Timeline(WholeTutorial(frames));
    ASSERT_EQ(0, Play({ "--frame-count", std::to_string(frames), "--frame-step", std::to_string(kFrameStep),
                        "--timeline", path }))
        << output.substr(output.size() > 20000 ? output.size() - 20000 : 0);
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    EXPECT_EQ(1, SavedInt("ProgressComplete"));
    EXPECT_EQ(27, SavedInt("ProgressStep"));
    EXPECT_EQ("20260310", Saved("DailyScreenDate").stringValue) << "the completion leads to the day's get notice";
    EXPECT_LE(6, SavedInt("KelmarCount_1")) << "the six guests the guide brings, collected";

    // The box and a pointer together on the way, the first pointing at the hub's first room
    // (its picture 70 to 270 across, 130 to 430 down, the arrow bobbing over its top half);
    // neither on the last frame, the get notice.
    int boxAndPointer = 0, first = 0;
    bool firstOnRoom = false;
    Frame frame;
    for (int present = 1; present <= frames; present += kFrameStep)
    {
        frame = LoadFrame(present);
        ASSERT_FALSE(frame.rgba.empty()) << present;
        if (ShowsMessageBox(frame) && ShowsPointer(frame) && boxAndPointer++ == 0)
        {
            first = present;
            firstOnRoom = ShowsPointer(frame, 150, 130, 270, 330);
        }
    }
    EXPECT_GT(boxAndPointer, 10);
    EXPECT_GT(first, 400) << "not before the hub";
    EXPECT_TRUE(firstOnRoom) << "the pointer on the first room in frame " << first;
    EXPECT_FALSE(ShowsMessageBox(frame) || ShowsPointer(frame)) << "the guide is gone";

    // The end's page view waits in the store for the next start's dispatch.
    ASSERT_EQ(0, Play({ "--frame-count", "10" })) << output;
    bool ended = false;
    for (const AnalyticsCollector::Hit& hit : collector.Hits())
        ended = ended || hit.at("dp") == "/tutorial_end";
    EXPECT_TRUE(ended) << "the tutorial's end page";
}
}
