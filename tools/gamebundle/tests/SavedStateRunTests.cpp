// The player on the game bundle from a prepared saved state: a food, its characters brought by
// the clock and collected by sweeping a finger over the room, what a quit keeps for the next
// start, and what a run killed on the spot keeps.
#include "tools/gamebundle/tests/GameBundleRun.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

using namespace gamebundletests;

namespace
{
const long long kClock = 1773144000;   // 2026-03-10 12:00 UTC
// The game asks for 60 frames a second; the launcher's frames are that far apart on its clock.
const int kFramesPerSecond = 60;

// A timeline's lines for a finger dragged from (x0, y) to (x1, y) in steps of 10 points, one
// step a frame, from `frame` on; returns the frame after the finger is lifted.
int Drag(std::string& events, int frame, int x0, int x1, int y)
{
    const int step = x1 > x0 ? 10 : -10;
    events += std::to_string(frame) + " touch 0 began " + std::to_string(x0) + " " + std::to_string(y) + "\n";
    int x = x0;
    while (x != x1)
    {
        x += step;
        events += std::to_string(++frame) + " touch 0 moved " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    events += std::to_string(++frame) + " touch 0 ended " + std::to_string(x1) + " " + std::to_string(y) + "\n";
    return frame + 2;
}

// A tap at (x, y) in points, held for four frames.
void Tap(std::string& events, int frame, int x, int y)
{
    events += std::to_string(frame) + " touch 0 began " + std::to_string(x) + " " + std::to_string(y) + "\n" +
              std::to_string(frame + 4) + " touch 0 ended " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// Where the title's start button, the hub's first two rooms and the unlock dialog's
// confirming button are, in points; in the room: the table, the food menu's first food and
// the dialog's confirming button.
const int kStart[2] = { 160, 340 }, kRoom1[2] = { 85, 140 }, kRoom2[2] = { 235, 140 }, kUnlockOk[2] = { 110, 315 };
const int kTable[2] = { 160, 265 }, kFirstFood[2] = { 100, 100 }, kDialogYes[2] = { 220, 305 };
// The header bar's book tab, in every scene that shows the bar.
const int kBookTab[2] = { 88, 25 };

// The left door's grip dragged to the left edge: both doors slide open.
int OpenDoors(std::string& events, int frame) { return Drag(events, frame, 150, 0, 240); }

// Rows of drags across the room's floor, from its top to its bottom (in points): a character
// that a drag passes over is hit once per drag.
int SweepFloor(std::string& events, int frame, int rows)
{
    for (int row = 0; row < rows; ++row)
        frame = Drag(events, frame, 10, 310, 190 + 180 * row / (rows - 1));
    return frame;
}

// Pixels of the food's plate where it rests on the table (below the table's picture).
int PlatePixels(const Frame& frame)
{
    int count = 0;
    for (int y = 490; y < 530; ++y)
        for (int x = 280; x < 360; ++x)
            count += frame.Shows(x, y, { 247, 243, 247 }, 4);
    return count;
}

class SavedStateRun : public GameBundleRun
{
protected:
    long long SavedTime(const std::string& key) { return std::atoll(Saved(key).stringValue.c_str()); }

    // The player on a bundle as Run starts it, killed with SIGKILL once it has written the
    // frame of the given present; true when it ended by that signal.
    bool RunKilledAfter(const std::string& bundle, std::vector<std::string> args, int present)
    {
        args.insert(args.begin(), { "--bundle", bundle, "--user-folder", UserFolder(), "--frames", Frames() });
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", present);
        const std::string marker = Frames() + name, log = (root / "killed-run.txt").string();
        const std::string collectorURL = collector.GetURL(), store = (root / "hits.sqlite").string();
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
        {
            setenv("ORVEX_ANALYTICS_COLLECTOR", collectorURL.c_str(), 1);
            setenv("ORVEX_ANALYTICS_STORE", store.c_str(), 1);
            setenv("TZ", "UTC", 1);
            FILE* out = std::freopen(log.c_str(), "w", stdout);
            if (out == nullptr)
                _exit(127);
            dup2(STDOUT_FILENO, STDERR_FILENO);
            std::vector<char*> argv = { const_cast<char*>(ORVEX_PLAYER_PATH) };
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            alarm(kRunLimitSeconds);
            execv(ORVEX_PLAYER_PATH, argv.data());
            _exit(127);
        }
        int status = 0;
        bool ended = false;
        while (!fs::exists(marker) && !ended)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended = waitpid(child, &status, WNOHANG) == child;
        }
        if (!ended)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        std::ifstream in(log);
        output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

// From a saved state with the tutorial done and the player just short of the second room's
// price (50) and score (60) once a food is paid: the hub's first room, its doors slid open, the
// table's menu, a food and the dialog's YES place the food, which the quit keeps. In the next
// start ten minutes of the game's clock bring the food's characters, and rows of drags collect
// them. The quit keeps the earnings, so the start after can unlock the second room in the hub
// and enter it; the one after that finds it open, the counts kept, and the book's first page
// showing the characters got.
TEST_F(SavedStateRun, CollectedEarningsUnlockARoomInTheNextStartWhichTheOneAfterKeeps)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "Money", 70 }, { "Score", 55 } },
                 { { "DailyScreenDate", "20260310" } });
    auto args = [&](int frames, const std::string& timeline, long long clock) {
        return std::vector<std::string>{ "--frames", Frames(), "--frame-count", std::to_string(frames), "--frame-step", "10",
                                         "--timeline", Timeline(timeline), "--clock-start", std::to_string(clock),
                                         "--random-seed", "7" };
    };

    // The first food of the room bought by taps: its plate drops onto the table, and the doors
    // close behind it.
    std::string events;
    Tap(events, 90, kStart[0], kStart[1]);
    Tap(events, 200, kRoom1[0], kRoom1[1]);
    OpenDoors(events, 330);
    Tap(events, 450, kTable[0], kTable[1]);
    Tap(events, 530, kFirstFood[0], kFirstFood[1]);
    Tap(events, 610, kDialogYes[0], kDialogYes[1]);
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, args(801, events, kClock))) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(0, PlatePixels(LoadFrame(441))) << "no food before";
    EXPECT_GT(PlatePixels(LoadFrame(701)), 200) << "the plate on the table";
    EXPECT_TRUE(LoadFrame(801).Shows(100, 480, gameart::RoomColour(1))) << "the doors closed " << LoadFrame(801).Text(100, 480);
    EXPECT_EQ(1, SavedInt("RoomFood_1"));
    const long long placed = SavedTime("RoomFoodStartTime_1");
    EXPECT_GE(placed, kClock + 610 / kFramesPerSecond);
    EXPECT_LE(placed, kClock + 801 / kFramesPerSecond);
    EXPECT_EQ(40, SavedInt("Money")) << "the food's price paid";
    EXPECT_EQ(55, SavedInt("Score"));

    // The next start, a minute later: the room's doors opened, ten minutes of the clock bring
    // the food's characters (they walk in from both edges and gather round the table).
    const long long next = placed + 60;
    events.clear();
    Tap(events, 90, kStart[0], kStart[1]);
    Tap(events, 200, kRoom1[0], kRoom1[1]);
    OpenDoors(events, 330);
    events += "400 clock-advance 600\n";
    const int swept = SweepFloor(events, 800, 12);
    fs::remove_all(Frames());
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, args(swept + 60, events, next))) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    // Before the drags the characters stand round the table; after them most have flown off.
    const int before = CharacterPixels(LoadFrame(791)), after = CharacterPixels(LoadFrame(swept / 10 * 10 + 1));
    EXPECT_GT(before, 100) << "characters in the room";
    EXPECT_LT(after, before / 2) << "collected";
    const int money = SavedInt("Money"), score = SavedInt("Score");
    ASSERT_GE(money, 50);
    ASSERT_GE(score, 60);
    std::vector<int> counts;
    for (int id = 1; id <= 6; ++id)
        counts.push_back(SavedInt("KelmarCount_" + std::to_string(id)));
    EXPECT_GT(counts[0] + counts[1], 5) << "characters got";
    EXPECT_EQ(0, SavedInt("RoomUnlocked_2"));

    // The next start: the locked second room asks to be unlocked, the dialog's button pays for
    // it, and the room, tapped again, opens behind its closed doors in its own colours.
    events.clear();
    Tap(events, 90, kStart[0], kStart[1]);
    Tap(events, 200, kRoom2[0], kRoom2[1]);
    Tap(events, 300, kUnlockOk[0], kUnlockOk[1]);
    Tap(events, 700, kRoom2[0], kRoom2[1]);
    fs::remove_all(Frames());
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, args(901, events, next + 700))) << output;
    // A padlock's dark body over the second room's picture before, none once it is unlocked;
    // the third room keeps its own.
    const gameart::Rgb padlock{ 57, 60, 57 };
    EXPECT_TRUE(LoadFrame(191).Shows(450, 295, padlock)) << LoadFrame(191).Text(450, 295);
    Frame hub = LoadFrame(651);
    EXPECT_TRUE(hub.Shows(450, 295, gameart::RoomColour(2))) << hub.Text(450, 295);
    EXPECT_TRUE(hub.Shows(150, 695, padlock)) << hub.Text(150, 695);
    EXPECT_EQ(1, SavedInt("RoomUnlocked_2"));
    EXPECT_EQ(money - 50, SavedInt("Money"));
    EXPECT_EQ(score, SavedInt("Score"));
    EXPECT_EQ(2, SavedInt("CurrentRoom"));
    Frame room = LoadFrame(901);
    EXPECT_TRUE(room.Shows(100, 480, gameart::RoomColour(2))) << "the second room's doors " << room.Text(100, 480);

    // The start after that: the second room opens at once, and the counts are those the
    // collecting run got. The header's book tab opens the first room's page, where every
    // character got shows its coloured portrait and every other one a black silhouette.
    events.clear();
    Tap(events, 90, kStart[0], kStart[1]);
    Tap(events, 200, kRoom2[0], kRoom2[1]);
    Tap(events, 420, kBookTab[0], kBookTab[1]);
    fs::remove_all(Frames());
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, args(561, events, next + 800))) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    room = LoadFrame(401);
    EXPECT_TRUE(room.Shows(100, 480, gameart::RoomColour(2))) << "the second room's doors " << room.Text(100, 480);
    for (int id = 1; id <= 6; ++id)
        EXPECT_EQ(counts[id - 1], SavedInt("KelmarCount_" + std::to_string(id))) << id;
    EXPECT_EQ(money - 50, SavedInt("Money"));
    const Frame book = LoadFrame(561);
    int got = 0;
    for (int id = 1; id <= 6; ++id)
    {
        // Cells lie three a row, 177 pixels apart, their rows 250 apart from 100 above the
        // screen's centre; the point looked at is inside the portrait, clear of its number.
        const int x = 320 + 177 * ((id - 1) % 3 - 1) + 20, y = 380 + 250 * ((id - 1) / 3) - 20;
        const gameart::Rgb expected = counts[id - 1] > 0 ? gameart::CharacterColour(id) : gameart::Rgb{ 0, 0, 0 };
        EXPECT_TRUE(book.Shows(x, y, expected)) << "character " << id << " got " << counts[id - 1] << " times: "
                                                << book.Text(x, y);
        got += counts[id - 1] > 0;
    }
    EXPECT_LT(got, 6) << "the run leaves some character never got, so the page shows a silhouette";
}

// A run killed without warning keeps what the game's periodic save wrote half a minute in: the
// characters collected before it (money and score up from the prepared state), and nothing
// after it: not the arrivals that a move of the clock brought later. The next start goes on
// from that state.
TEST_F(SavedStateRun, ARunKilledAfterChangesKeepsWhatThePeriodicSaveWrote)
{
    // A food of the first room placed five minutes ago: its characters are there at the start.
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "CurrentRoom", 1 }, { "Money", 40 },
                   { "Score", 55 }, { "RoomFood_1", 2 } },
                 { { "RoomFoodStartTime_1", std::to_string(kClock - 300) } });
    std::string events;
    int frame = SweepFloor(events, OpenDoors(events, 30), 8);
    ASSERT_LT(frame, 25 * kFramesPerSecond) << "the collecting ends well before the first periodic save";
    // After that save the clock moves on by two minutes, and characters arrive.
    const int clockMove = 32 * kFramesPerSecond, seconds = 120;
    events += std::to_string(clockMove) + " clock-advance " + std::to_string(seconds) + "\n";
    const int killed = 36 * kFramesPerSecond + 1;
    ASSERT_TRUE(RunKilledAfter(ORVEX_GAME_ROOM_BUNDLE,
                               { "--frame-count", "100000", "--frame-step", "60", "--random-seed", "7", "--timeline",
                                 Timeline(events), "--clock-start", std::to_string(kClock) },
                               killed))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    const long long saveTime = SavedTime("SaveTime");
    EXPECT_GE(saveTime, kClock + 29) << "half a minute after the start";
    EXPECT_LT(saveTime, kClock + clockMove / kFramesPerSecond) << "written before the clock moved";
    const int money = SavedInt("Money"), score = SavedInt("Score");
    EXPECT_GT(money, 40);
    EXPECT_GT(score, 55);
    EXPECT_LE(SavedTime("RoomLastArrivalTime_1"), saveTime) << "the later arrivals are lost";
    EXPECT_EQ(2, SavedInt("RoomFood_1"));

    // The next start reads that state: its quit keeps the killed run's money and score.
    fs::remove_all(Frames());
    ASSERT_EQ(0, Run(ORVEX_GAME_ROOM_BUNDLE, { "--frame-count", "60", "--clock-start", std::to_string(saveTime + 10) }))
        << output;
    EXPECT_EQ(money, SavedInt("Money"));
    EXPECT_EQ(score, SavedInt("Score"));
}
}
