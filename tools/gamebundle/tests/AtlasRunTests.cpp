// The atlases the game's scripts load as resources, seen in the player's frames: each room
// shows the doors, frame and food menu of its own atlases, the help a picture per page.
#include "tools/gamebundle/tests/GameBundleRun.h"

namespace
{
using gamebundletests::Frame;

class AtlasRun : public gamebundletests::GameBundleRun
{
protected:
    // Pixels of the colour in the rectangle.
    static int Count(const Frame& frame, int x0, int y0, int x1, int y1, gameart::Rgb colour)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += frame.Shows(x, y, colour, 12);
        return count;
    }
};

// Two rooms entered with the tutorial done, from one bundle: the doors in the room's colour
// with its number on each, and the room's darker frame over their edges (where the doors'
// own borders end, 7 pixels in, only the frame is dark). The doors slid open, a tap on the
// table opens the food menu with the room's band at its top: its colour, its number.
TEST_F(AtlasRun, EachRoomShowsTheDoorsFrameAndMenuOfItsOwnAtlases)
{
    // Touches are in the device's points, half the frames' pixels: the left door's grip
    // dragged to the left edge, then the table.
    std::string events = "40 touch 0 began 150 240\n";
    for (int step = 1; step <= 15; ++step)
        events += std::to_string(40 + step) + " touch 0 moved " + std::to_string(150 - 10 * step) + " 240\n";
    events += "56 touch 0 ended 0 240\n150 touch 0 began 160 265\n154 touch 0 ended 160 265\n";
    for (int room : { 2, 7 })
    {
        SCOPED_TRACE("room " + std::to_string(room));
        gamebundletests::fs::remove_all(root / "user");
        gamebundletests::fs::remove_all(Frames());
        PrepareState({ { "ProgressComplete", 1 }, { "CurrentRoom", room }, { "FirstLaunchTracked", 1 } });
        ASSERT_EQ(0, Run(ORVEX_GAME_ROOM_BUNDLE, { "--frames", Frames(), "--frame-count", "241", "--frame-step", "30",
                                                   "--timeline", Timeline(events) }))
            << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
        Frame frame = LoadFrame(31);
        const gameart::Rgb door = gameart::RoomColour(room), dark = gameart::Darker(door);
        const int other = room == 2 ? 7 : 2;
        for (int x : { 60, 250, 390, 580 })
        {
            EXPECT_TRUE(frame.Shows(x, 300, door)) << frame.Text(x, 300);
            EXPECT_FALSE(frame.Shows(x, 300, gameart::RoomColour(other))) << "the other room's doors";
        }
        // Each door's number, drawn large in the middle of its picture.
        EXPECT_GT(Count(frame, 100, 400, 220, 560, dark), 300) << "the left door's number";
        EXPECT_GT(Count(frame, 420, 400, 540, 560, dark), 300) << "the right door's number";
        // (The header bar covers the top edge.)
        for (const auto& at : { std::pair{ 7, 480 }, std::pair{ 632, 480 }, std::pair{ 160, 952 }, std::pair{ 480, 952 } })
            EXPECT_TRUE(frame.Shows(at.first, at.second, dark)) << "the frame " << frame.Text(at.first, at.second);

        // The band, 40 pixels left of the centre and 120 below the top, its number in the middle.
        Frame menu = LoadFrame(241);
        const int left = 280 - gameart::kMenuBandWidth / 2, top = 120 - gameart::kMenuBandHeight / 2;
        for (int x : { left + 20, left + gameart::kMenuBandWidth - 20 })
        {
            EXPECT_TRUE(menu.Shows(x, 120, door)) << "the band " << menu.Text(x, 120);
            EXPECT_FALSE(menu.Shows(x, 120, gameart::RoomColour(other))) << "the other room's band";
        }
        const int inside = (gameart::kMenuBandHeight - 8) * 60;
        EXPECT_GT(inside - Count(menu, 250, top + 4, 310, top + gameart::kMenuBandHeight - 4, door), 40) << "the band's number";
    }
}

// The help opened from the options menu shows its first page's picture; the next button
// brings the second page's, a tap on the last dot the last page's, each a sheet with a band
// and its number in the page's own colour.
TEST_F(AtlasRun, TheHelpShowsEachPagesOwnPicture)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 } });
    // Touches are in the device's points, half the frames' pixels.
    const std::string events = "120 touch 0 began 160 180\n124 touch 0 ended 160 180\n"   // help
                               "400 touch 0 began 220 460\n404 touch 0 ended 220 460\n"   // next
                               "560 touch 0 began 222 430\n564 touch 0 ended 222 430\n";  // the sixth dot
    ASSERT_EQ(0, Run(ORVEX_GAME_OPTIONS_BUNDLE, { "--frames", Frames(), "--frame-count", "721", "--frame-step", "20",
                                                  "--timeline", Timeline(events) }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    const gameart::Rgb sheet{ 245, 245, 240 };
    const struct
    {
        int frame, page;
    } shown[] = { { 381, 1 }, { 541, 2 }, { 721, gameart::kHelpPageCount } };
    for (const auto& c : shown)
    {
        SCOPED_TRACE("page " + std::to_string(c.page));
        Frame frame = LoadFrame(c.frame);
        const gameart::Rgb colour = gameart::HelpPageColour(c.page);
        EXPECT_TRUE(frame.Shows(320, 200, colour)) << "the band " << frame.Text(320, 200);
        EXPECT_TRUE(frame.Shows(100, 400, sheet)) << "the sheet " << frame.Text(100, 400);
        EXPECT_GT(Count(frame, 200, 440, 440, 680, colour), 1000) << "the page's number";
        for (int page = 1; page <= gameart::kHelpPageCount; ++page)
        {
            if (page == c.page)
                continue;
            EXPECT_FALSE(frame.Shows(320, 200, gameart::HelpPageColour(page))) << "page " << page << "'s band";
        }
    }
}
}
