// The player on the game bundle, each run a process of its own: the notice of a completed
// room, the hub's locks and the once-a-day get notice's effect.
#include "tools/gamebundle/tests/GameBundleRun.h"

using namespace gamebundletests;

namespace
{
// Room buttons' centres in the frames' pixels: rooms 1 and 2 above, 3 and 4 below.
struct Place
{
    int x, y;
};
const Place kRoomButtons[5] = { {}, { 170, 280 }, { 470, 280 }, { 170, 680 }, { 470, 680 } };

// A lock sits 4 pixels left of and 9 above its button's centre; its keyhole 16 below that,
// its dark body round the keyhole.
Place Keyhole(int room) { return { kRoomButtons[room].x - 4, kRoomButtons[room].y - 9 + 16 }; }

// Pixels of the colour, every second one in each direction, above the row of `bottom`.
int CountAbove(const Frame& frame, gameart::Rgb colour, int bottom, int tolerance)
{
    int count = 0;
    for (int y = 0; y < bottom; y += 2)
        for (int x = 0; x < frame.width; x += 2)
            count += frame.Shows(x, y, colour, tolerance);
    return count;
}

// The first room's six characters all got and the room never visited: the hub's first room
// leads to its notice, which shows the six portraits in a row.
TEST_F(GameBundleRun, ACompletedRoomsNoticeShowsItsCharactersInARow)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "KelmarCount_1", 1 }, { "KelmarCount_2", 1 },
                   { "KelmarCount_3", 1 }, { "KelmarCount_4", 1 }, { "KelmarCount_5", 1 }, { "KelmarCount_6", 1 } },
                 { { "DailyScreenDate", "20260310" } });
    // Touches are in the device's points, half the frames' pixels: the title's start, the
    // hub's first room.
    const std::string events = "90 touch 0 began 160 340\n94 touch 0 ended 160 340\n"
                               "340 touch 0 began 85 140\n344 touch 0 ended 85 140\n";
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "541", "--frame-step", "20",
                                          "--timeline", Timeline(events), "--clock-start", "1773144000" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    // Icons 48 pixels wide with gaps of 9, centred as a whole on the screen; looked at off
    // their numbers.
    Frame notice = LoadFrame(541);
    const int rowLeft = 320 - 333 / 2, rowY = 780 - 14;
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(notice.Shows(rowLeft + 57 * k + 8, rowY, gameart::CharacterColour(k + 1))) << "icon " << k << " " << notice.Text(rowLeft + 57 * k + 8, rowY);
    const gameart::Rgb clear{ 41, 46, 66 };
    EXPECT_TRUE(notice.Shows(rowLeft - 4, rowY, clear) && notice.Shows(rowLeft + 333 + 4, rowY, clear)) << "a centred row";
    EXPECT_FALSE(notice.Shows(100, 480, gameart::RoomColour(1))) << "not the room";
}

// The hub from a saved state with rooms 1 and 3 open: a padlock on the buttons of rooms 2
// and 4, none on the open rooms.
TEST_F(GameBundleRun, TheHubDrawsALockOnEveryLockedRoomAndNoneOnTheOpenOnes)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "RoomUnlocked_3", 1 } },
                 { { "DailyScreenDate", "20260310" } });
    const std::string events = "90 touch 0 began 160 340\n94 touch 0 ended 160 340\n";
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "341", "--frame-step", "20",
                                          "--timeline", Timeline(events), "--clock-start", "1773144000" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    const int shown = FindFrame(121, 341, 20, [](const Frame& candidate) {
        return candidate.Shows(100, 400, gameart::RoomColour(1)) && candidate.Shows(400, 400, gameart::RoomColour(2));
    });
    ASSERT_NE(0, shown) << "no frame shows the hub";
    Frame hub = LoadFrame(shown);
    const gameart::Rgb body{ 60, 60, 60 };
    for (int room : { 2, 4 })
    {
        const Place keyhole = Keyhole(room);
        EXPECT_TRUE(hub.Shows(keyhole.x, keyhole.y, gameart::kKeyholeColour)) << "room " << room << " " << hub.Text(keyhole.x, keyhole.y);
        EXPECT_TRUE(hub.Shows(keyhole.x - 20, keyhole.y, body)) << "room " << room << " " << hub.Text(keyhole.x - 20, keyhole.y);
    }
    for (int room : { 1, 3 })
    {
        const Place keyhole = Keyhole(room);
        EXPECT_FALSE(hub.Shows(keyhole.x, keyhole.y, gameart::kKeyholeColour, 40)) << "room " << room << " " << hub.Text(keyhole.x, keyhole.y);
        EXPECT_FALSE(hub.Shows(keyhole.x - 20, keyhole.y, body, 20)) << "room " << room << " " << hub.Text(keyhole.x - 20, keyhole.y);
    }
}

// The day's get notice straight from the start, with the scripts' random numbers seeded so
// that the draw is repeatable: seeds are tried until both a rare and a common character were
// drawn (a rare one's gift is 100, a common one's 30). Only the rare one's portrait sends
// sparkles out past its backdrop, in the sparkle texture's colour, once the portrait has
// faded in; no untextured white quad shows above the gift.
TEST_F(GameBundleRun, TheGetNoticeSendsSparklesOnlyForARareCharacter)
{
    bool rareSeen = false, commonSeen = false;
    for (int seed = 1; seed <= 12 && !(rareSeen && commonSeen); ++seed)
    {
        fs::remove_all(UserFolder());
        PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 } });
        ASSERT_EQ(0, Run(ORVEX_GAME_DAILY_BUNDLE, { "--frames", Frames(), "--frame-count", "241", "--frame-step", "40",
                                                    "--clock-start", "1773144000", "--random-seed", std::to_string(seed) }))
            << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
        NSUserDefaults saved(NSUserDefaults::StandardPathForUserFolder(UserFolder()));
        NSUserDefaultsValue money;
        ASSERT_TRUE(saved.ValueForKey("Money", money));
        const bool rare = money.IntValue() == 100;
        if ((rare && rareSeen) || (!rare && commonSeen))
            continue;
        (rare ? rareSeen : commonSeen) = true;

        // The portrait fades in over the first two seconds; the effect starts after it.
        EXPECT_EQ(0, CountAbove(LoadFrame(81), gameart::kSparkleColour, 540, 12)) << "seed " << seed << ": before the effect";
        for (int present : { 161, 201, 241 })
        {
            Frame frame = LoadFrame(present);
            const int sparkles = CountAbove(frame, gameart::kSparkleColour, 540, 12);
            if (rare)
                EXPECT_GT(sparkles, 60) << "seed " << seed << ", frame " << present;
            else
                EXPECT_EQ(0, sparkles) << "seed " << seed << ", frame " << present;
            EXPECT_LT(CountAbove(frame, { 255, 255, 255 }, 540, 4), 20) << "seed " << seed << ", frame " << present;
        }
    }
    EXPECT_TRUE(rareSeen && commonSeen);
}
}
