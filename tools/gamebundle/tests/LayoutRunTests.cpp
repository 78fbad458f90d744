// Where the scenes draw what the player reads and touches: the picture book's page title and
// label below the header bar, its page frame round the cells and the detail card's labels, and
// the room's table over its touch box.
#include "tools/gamebundle/tests/GameBundleRun.h"

using namespace gamebundletests;

namespace
{
// Pixels of a colour in a rectangle of the frame (from the top left).
int Count(const Frame& frame, int x0, int y0, int x1, int y1, gameart::Rgb colour, int tolerance)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += frame.Shows(x, y, colour, tolerance);
    return n;
}

const gameart::Rgb kWhite{ 255, 255, 255 }, kDarkText{ 26, 26, 26 };

// The book from a saved state with the first character got: the first page's title (the room's
// numbered picture) and "1 / 8" sit under the header bar, which ends 100 pixels down; the page's
// frame lies behind the six cells, its ground round them and its border outside them, and the
// cells' labels show on it. A tap on the got character opens its card with its name in dark
// letters on the card's white back, with its enlarged portrait, over the page's title.
TEST_F(GameBundleRun, TheBookShowsItsTitleFrameAndCardWhereThePlayerReadsThem)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "KelmarCount_1", 2 } });
    // The first cell at (-177, 100) from the screen's centre, in the device's points.
    const std::string events = "90 touch 0 began 71 190\n94 touch 0 ended 71 190\n";
    ASSERT_EQ(0, Run(ORVEX_GAME_BOOK_BUNDLE, { "--frames", Frames(), "--frame-count", "151", "--frame-step", "30",
                                               "--timeline", Timeline(events) }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    Frame page = LoadFrame(61);
    const gameart::Rgb room = gameart::RoomColour(1), ground = gameart::BookPageColour(1);
    EXPECT_GT(Count(page, 302, 127, 338, 163, room, 8), 600) << "the page's title below the bar " << page.Text(304, 130);
    EXPECT_GT(Count(page, 280, 176, 360, 204, kWhite, 60), 30) << "the page label below the bar";
    // The frame, 500 x 470 pixels round the cells' centre 25 below the screen's.
    for (const std::pair<int, int>& inside : { std::pair<int, int>{ 230, 505 }, { 410, 505 }, { 320, 280 }, { 320, 720 } })
        EXPECT_TRUE(page.Shows(inside.first, inside.second, ground)) << "the page's ground " << page.Text(inside.first, inside.second);
    for (const std::pair<int, int>& border : { std::pair<int, int>{ 73, 505 }, { 566, 505 }, { 320, 272 }, { 320, 738 } })
        EXPECT_TRUE(page.Shows(border.first, border.second, room)) << "the frame's border " << page.Text(border.first, border.second);
    EXPECT_TRUE(page.Shows(30, 300, { 41, 46, 66 })) << "the screen's ground outside the frame " << page.Text(30, 300);
    EXPECT_TRUE(page.Shows(163, 360, gameart::CharacterColour(1))) << "the got portrait on the frame";
    EXPECT_TRUE(page.Shows(340, 360, { 0, 0, 0 })) << "a silhouette on the frame";
    EXPECT_GT(Count(page, 290, 428, 350, 452, kWhite, 60), 10) << "the second cell's label over the frame";

    Frame card = LoadFrame(151);
    EXPECT_GT(Count(card, 200, 216, 440, 246, kDarkText, 40), 40) << "the character's name on the card";
    EXPECT_GT(Count(card, 40, 540, 600, 600, kDarkText, 40), 100) << "its profile";
    EXPECT_TRUE(card.Shows(290, 400, gameart::CharacterColour(1))) << "its portrait " << card.Text(290, 400);
    EXPECT_EQ(0, Count(card, 300, 120, 340, 165, room, 24)) << "the card covers the page's title";
}

// A room with the tutorial done and no food, its doors dragged open: the table's picture, 120
// x 40 pixels, lies on the table's touch box 50 pixels below the screen's centre, not above it.
TEST_F(GameBundleRun, TheRoomsTableIsDrawnOnItsTouchBox)
{
    PrepareState({ { "ProgressComplete", 1 }, { "CurrentRoom", 1 }, { "FirstLaunchTracked", 1 } });
    std::string events = "60 touch 0 began 150 240\n";
    for (int i = 1; i <= 15; ++i)
        events += std::to_string(60 + i) + " touch 0 moved " + std::to_string(150 - 10 * i) + " 240\n";
    events += "76 touch 0 ended 0 240\n";
    ASSERT_EQ(0, Run(ORVEX_GAME_ROOM_BUNDLE, { "--frames", Frames(), "--frame-count", "181", "--frame-step", "60",
                                               "--timeline", Timeline(events) }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    Frame room = LoadFrame(181);
    EXPECT_FALSE(room.Shows(100, 300, gameart::RoomColour(1))) << "the doors are open " << room.Text(100, 300);
    EXPECT_EQ(120 * 40, Count(room, 250, 500, 390, 560, gameart::kTableColour, 8)) << "the table on its box";
    EXPECT_EQ(0, Count(room, 250, 440, 390, 500, gameart::kTableColour, 8)) << "nothing of it above the box";
}

// A room's closed doors meet in the middle with their handles drawn over their pictures, 24
// pixels either side of it (each door's panel draws its picture and its handle in batches of
// their own, which the camera orders by their distance). Each door's big number is drawn at
// its size: solid ink with a thin smoothed rim, not a small glyph stretched into a blur.
TEST_F(GameBundleRun, TheRoomsClosedDoorsShowTheirHandlesOverTheirPictures)
{
    PrepareState({ { "ProgressComplete", 1 }, { "CurrentRoom", 1 }, { "FirstLaunchTracked", 1 } });
    ASSERT_EQ(0, Run(ORVEX_GAME_ROOM_BUNDLE, { "--frames", Frames(), "--frame-count", "46", "--frame-step", "45" })) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    Frame closed = LoadFrame(46);
    const gameart::Rgb handle{ 235, 235, 235 };
    for (int x : { 296, 344 })
    {
        EXPECT_TRUE(closed.Shows(x, 480, handle)) << "a handle over its door at x " << x << " " << closed.Text(x, 480);
        EXPECT_TRUE(closed.Shows(x + (x < 320 ? -60 : 60), 480, gameart::RoomColour(1))) << "its door beside it";
    }
    const gameart::Rgb door = gameart::RoomColour(1), ink = gameart::Darker(door);
    for (int middle : { 160, 480 })
    {
        int inked = 0, between = 0;
        for (int y = 330; y < 630; ++y)
            for (int x = middle - 100; x < middle + 100; ++x)
            {
                const bool isInk = closed.Shows(x, y, ink, 12);
                inked += isInk;
                between += !isInk && !closed.Shows(x, y, door, 12);
            }
        EXPECT_GT(inked, 2500) << "the number of the door at x " << middle;
        EXPECT_LT(between * 5, inked) << "blurred edges round the number of the door at x " << middle;
    }
}
}
