// The player on the game bundle, each run a process of its own: the notice of a completed
// room on to the room, the finale, the hub's locks and unlock dialog, and the once-a-day get
// notice's effect.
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

struct Box
{
    int left, top, right, bottom;
};

// Pixels of the colour in the box (or, with `other`, of any other colour), every second one in
// each direction.
int Count(const Frame& frame, Box box, gameart::Rgb colour, int tolerance = 8, bool other = false)
{
    int count = 0;
    for (int y = box.top; y < box.bottom; y += 2)
        for (int x = box.left; x < box.right; x += 2)
            count += frame.Shows(x, y, colour, tolerance) != other;
    return count;
}

// Pixels of the colour above the row of `bottom`.
int CountAbove(const Frame& frame, gameart::Rgb colour, int bottom, int tolerance)
{
    return Count(frame, { 0, 0, frame.width, bottom }, colour, tolerance);
}

// The header bar's strip, right of its labels.
const gameart::Rgb kHeaderBar{ 38, 38, 51 };

// Touches are in the device's points, half the frames' pixels: the title's start, the hub's
// first room.
const char* const kToTheFirstRoom = "90 touch 0 began 160 340\n94 touch 0 ended 160 340\n"
                                    "340 touch 0 began 85 140\n344 touch 0 ended 85 140\n";

std::string Tap(int frame, int x, int y)
{
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " touch 0 began" + at + std::to_string(frame + 4) + " touch 0 ended" + at;
}

// Every character of a room got, the room open, today's get notice seen, the tutorial done.
class NoticeRun : public GameBundleRun
{
protected:
    void PrepareCompletedRoom(int room)
    {
        std::vector<std::pair<std::string, int>> state = { { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 } };
        for (int k = 1; k <= 6; ++k)
            state.push_back({ "KelmarCount_" + std::to_string((room - 1) * 6 + k), 1 });
        if (room > 1)
            state.push_back({ "RoomUnlocked_" + std::to_string(room), 1 });
        PrepareState(state, { { "DailyScreenDate", "20260310" } });
    }
};

// The first room's six characters all got and the room never visited: the hub's first room
// leads to its notice, which shows the six portraits in a row.
TEST_F(NoticeRun, ACompletedRoomsNoticeShowsItsCharactersInARow)
{
    PrepareCompletedRoom(1);
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "541", "--frame-step", "20",
                                          "--timeline", Timeline(kToTheFirstRoom), "--clock-start", "1773144000" }))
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

// A completed room's notice from the hub (rooms 1 and 2): a tap begins it with the room's
// dialog over the row; its OK zooms up the card, drawn from the room's own notice atlas (its
// rim and the extra halfway to white, where the game's atlas draws a dark rim); a tap on the
// card goes on into the room, which opens behind its closed doors under the header bar (the
// bar's labels are looked up when the room starts), the room marked visited.
TEST_F(NoticeRun, TheNoticesDialogAndCardLeadIntoTheRoom)
{
    const struct
    {
        int room;
        int hubX, hubY;   // the room's button on the hub, in points
    } cases[] = { { 1, 85, 140 }, { 2, 235, 140 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("room " + std::to_string(c.room));
        fs::remove_all(UserFolder());
        PrepareCompletedRoom(c.room);
        const std::string events = "90 touch 0 began 160 340\n94 touch 0 ended 160 340\n" + Tap(340, c.hubX, c.hubY) +
                                   Tap(560, 160, 240) + Tap(640, 160, 295) + Tap(800, 175, 216);
        ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "1001", "--frame-step", "20",
                                              "--timeline", Timeline(events), "--clock-start", "1773144000" }))
            << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

        const gameart::Rgb colour = gameart::RoomColour(c.room), rim = gameart::Lighter(colour);
        const int rowLeft = 320 - 333 / 2, rowY = 780 - 14;
        Frame dialog = LoadFrame(621);
        EXPECT_TRUE(dialog.Shows(320, 330, { 255, 255, 255 })) << "the dialog " << dialog.Text(320, 330);
        EXPECT_FALSE(dialog.Shows(620, 90, kHeaderBar)) << "no header bar " << dialog.Text(620, 90);
        EXPECT_GT(Count(dialog, { 120, 400, 520, 440 }, { 60, 60, 60 }, 40), 100) << "the dialog's message";
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(dialog.Shows(rowLeft + 57 * k + 8, rowY, gameart::CharacterColour((c.room - 1) * 6 + k + 1)))
                << "the row under the dialog, icon " << k;

        // The card zoomed to 556 x 569 about (351, 433), its rim about 25 pixels wide.
        Frame card = LoadFrame(781);
        for (const Place p : { Place{ 150, 300 }, Place{ 550, 600 } })
            EXPECT_TRUE(card.Shows(p.x, p.y, colour)) << "the card " << card.Text(p.x, p.y);
        for (const Place p : { Place{ 85, 433 }, Place{ 617, 433 }, Place{ 351, 158 } })
            EXPECT_TRUE(card.Shows(p.x, p.y, rim)) << "the notice atlas's rim " << card.Text(p.x, p.y);
        EXPECT_TRUE(card.Shows(351, 120, rim)) << "the card's extra " << card.Text(351, 120);
        const int number = Count(card, { 251, 333, 451, 533 }, colour, 8, true);
        EXPECT_GT(number, 300) << "the room's number on the card";
        EXPECT_FALSE(card.Shows(rowLeft + 8, rowY, gameart::CharacterColour((c.room - 1) * 6 + 1))) << "the row is gone";

        Frame room = LoadFrame(1001);
        for (const Place p : { Place{ 100, 480 }, Place{ 540, 480 } })
            EXPECT_TRUE(room.Shows(p.x, p.y, colour)) << "the room's closed doors " << room.Text(p.x, p.y);
        for (int x : { 296, 344 })
            EXPECT_TRUE(room.Shows(x, 480, { 235, 235, 235 })) << "the doors' handles " << room.Text(x, 480);
        EXPECT_TRUE(room.Shows(620, 90, kHeaderBar)) << "the header bar " << room.Text(620, 90);

        EXPECT_EQ(1, SavedInt("RoomVisited_" + std::to_string(c.room)));
        EXPECT_EQ(0, SavedInt("AllRoomsVisited"));
    }
}

// Every room visited and the finale not yet shown: a visited room's notice is the finale. Its
// pink movie slides in and settles, then every character pops out beside it and flies off; a
// tap then leads to the title, the finale marked shown, and the header bar stays hidden. The
// next start enters the room.
TEST_F(NoticeRun, TheFinaleParadesEveryCharacterOnceAndLeadsToTheTitle)
{
    std::vector<std::pair<std::string, int>> state = { { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 },
                                                       { "AllRoomsVisited", 1 } };
    for (int room = 1; room <= gameart::kRoomCount; ++room)
        state.push_back({ "RoomVisited_" + std::to_string(room), 1 });
    PrepareState(state, { { "DailyScreenDate", "20260310" } });
    const std::string events = kToTheFirstRoom + Tap(560, 160, 240) + Tap(1420, 160, 240);
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "1701", "--frame-step", "20",
                                          "--timeline", Timeline(events), "--clock-start", "1773144000" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    const Box screen{ 0, 0, 640, 960 };
    Frame before = LoadFrame(601);
    EXPECT_EQ(0, Count(before, screen, gameart::kFinaleColour)) << "the movie waits";
    EXPECT_FALSE(before.Shows(620, 90, kHeaderBar)) << "no header bar " << before.Text(620, 90);
    Frame settled = LoadFrame(901);
    EXPECT_GT(Count(settled, { 250, 240, 390, 380 }, gameart::kFinaleColour), 4000) << "the movie in the middle";
    EXPECT_EQ(0, CharacterPixels(settled)) << "before the parade";
    EXPECT_GT(CharacterPixels(LoadFrame(1181)), 300) << "the parade";
    Frame title = LoadFrame(1701);
    EXPECT_EQ(0, Count(title, screen, gameart::kFinaleColour)) << "the finale is over";
    EXPECT_GT(Count(title, { 200, 290, 440, 350 }, { 255, 255, 255 }, 24), 50) << "the title's letters";
    EXPECT_EQ(1, SavedInt("AllRoomsVisitedNoticeShown"));

    // Once shown, the next start's first room is the room itself.
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "541", "--frame-step", "20",
                                          "--timeline", Timeline(kToTheFirstRoom), "--clock-start", "1773144000" }))
        << output;
    Frame room = LoadFrame(541);
    EXPECT_TRUE(room.Shows(100, 480, gameart::RoomColour(1))) << "the room's doors " << room.Text(100, 480);
    EXPECT_EQ(0, Count(room, screen, gameart::kFinaleColour)) << "no second finale";
}

// The hub from a saved state with rooms 1 and 3 open and empty: a padlock on the buttons of
// rooms 2 and 4, none on the open rooms. Every card's number stands above its padlock, drawn
// at its size. Each open room's crowd gauge is a dark track with one short bar in its middle
// (fewer than four in the room) and the crowd icon in black beside it.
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
    for (int room = 1; room <= 4; ++room)
    {
        // The number's rows in its frame, 96 above the card's centre and 80 high; the lock's
        // shackle starts 49 above the centre.
        const int x = kRoomButtons[room].x, top = kRoomButtons[room].y - 96 - 36, bottom = kRoomButtons[room].y - 96 + 36;
        const gameart::Rgb card = gameart::RoomColour(room);
        int first = 0, last = 0;
        for (int y = top; y < bottom; ++y)
            for (int dx = -30; dx < 30; ++dx)
                if (!hub.Shows(x + dx, y, card, 40))
                {
                    first = first ? first : y;
                    last = y;
                }
        EXPECT_GT(last - first, 30) << "room " << room << ": the number's height";
        EXPECT_LT(last, kRoomButtons[room].y - 49) << "room " << room << ": the number above the padlock";
    }
    const gameart::Rgb bar{ 90, 190, 90 }, track{ 77, 77, 77 }, black{ 0, 0, 0 };
    for (int room : { 1, 3 })
    {
        // The status overlay 50 left of and 124 below the card's centre, its crowd row 34 above that.
        const int x = kRoomButtons[room].x - 50, y = kRoomButtons[room].y + 124 - 34;
        for (int dx : { -40, 40 })
            EXPECT_TRUE(hub.Shows(x + dx, y, track, 16)) << "room " << room << ": the track " << hub.Text(x + dx, y);
        for (int dx : { -25, 25 })
            EXPECT_TRUE(hub.Shows(x + dx, y, bar, 16)) << "room " << room << ": the bar " << hub.Text(x + dx, y);
        EXPECT_GT(hub.Count(x + 52, y - 14, x + 82, y + 10, black, 24), 60) << "room " << room << ": the black crowd icon";
    }
}

// Dark pixels (a label's ink) in the rectangle.
int Ink(const Frame& frame, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += frame.At(x, y)[0] < 90 && frame.At(x, y)[1] < 90 && frame.At(x, y)[2] < 90;
    return count;
}

// The unlock dialog of a room the player can pay for: drawn over the padlocks of the locked
// rooms under it, with its title, question and buttons' captions. While it is open, a tap
// beside it on the first room's picture does not enter that room; a tap in the middle of its
// OK, over the third room's button, opens the second room.
TEST_F(GameBundleRun, TheUnlockDialogCoversTheLocksAndTakesTheTapsOnAndRoundIt)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "Money", 100 }, { "Score", 100 } },
                 { { "DailyScreenDate", "20260310" } });
    // In points: the title's start, room 2, room 1's top above the dialog, the dialog's OK.
    const std::string events = "90 touch 0 began 160 340\n94 touch 0 ended 160 340\n"
                               "200 touch 0 began 235 140\n204 touch 0 ended 235 140\n"
                               "300 touch 0 began 85 95\n304 touch 0 ended 85 95\n"
                               "400 touch 0 began 110 315\n404 touch 0 ended 110 315\n";
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "501", "--frame-step", "10",
                                          "--timeline", Timeline(events), "--clock-start", "1773144000" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    // The dialog spans x 60-580 and y 260-700; the keyholes of rooms 2, 3 and 4 lie on it.
    const gameart::Rgb white{ 255, 255, 255 };
    Frame dialog = LoadFrame(281);
    for (int room : { 2, 3, 4 })
    {
        const Place keyhole = Keyhole(room);
        EXPECT_TRUE(dialog.Shows(keyhole.x, keyhole.y, white)) << "room " << room << " " << dialog.Text(keyhole.x, keyhole.y);
    }
    const struct
    {
        const char* what;
        int x0, y0, x1, y1;
    } texts[] = { { "title", 100, 310, 540, 350 }, { "question", 100, 376, 540, 404 }, { "OK", 160, 612, 280, 648 },
                  { "CANCEL", 360, 612, 480, 648 } };
    for (const auto& text : texts)
        EXPECT_GT(Ink(dialog, text.x0, text.y0, text.x1, text.y1), 40) << text.what;

    // Still the hub with the dialog a frame before OK: not the first room's doors.
    Frame beside = LoadFrame(391);
    EXPECT_TRUE(beside.Shows(100, 480, white)) << beside.Text(100, 480);
    EXPECT_TRUE(beside.Shows(kRoomButtons[1].x - 70, 200, gameart::RoomColour(1))) << beside.Text(kRoomButtons[1].x - 70, 200);
    NSUserDefaults saved(NSUserDefaults::StandardPathForUserFolder(UserFolder()));
    NSUserDefaultsValue unlocked, money;
    ASSERT_TRUE(saved.ValueForKey("RoomUnlocked_2", unlocked) && saved.ValueForKey("Money", money));
    EXPECT_EQ(1, unlocked.IntValue());
    EXPECT_EQ(50, money.IntValue());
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
