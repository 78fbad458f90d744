// The player on the game bundle, each run a process of its own: what a first start shows
// and reports to the services' stand-ins, what the next start keeps, and a room's scene.
#include "tools/gamebundle/tests/GameBundleRun.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

using namespace gamebundletests;

namespace
{
// A first start opens on the title over the scenes' clear colour. The start-up reports the
// first launch and the start with the bundle's analytics account; 3 s in, the advertising
// session is requested with the bundle's site; a pause and a resume stop and start it, and
// quitting stops it. A second start in the same user folder reports only the start.
TEST_F(GameBundleRun, AFirstStartShowsTheTitleAndReportsToTheServicesWithTheBundlesSettings)
{
    // The game asks for 60 frames a second: 3 s are 180 frames.
    const std::string timeline = Timeline("200 resign\n205 become\n");
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "220", "--frame-step", "30",
                                          "--timeline", timeline }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    Frame title = LoadFrame(31);
    ASSERT_EQ(640, title.width);
    EXPECT_TRUE(title.Shows(10, 10, { 41, 46, 66 })) << title.Text(10, 10);
    int white = 0;
    for (int y = 290; y < 350; ++y)
        for (int x = 200; x < 440; ++x)
            white += title.Shows(x, y, { 255, 255, 255 }, 24);
    EXPECT_GT(white, 200) << "the title's letters";

    const std::string request = std::string("request ") + kGameAdvertisingSiteID + " " + kGameAdvertisingSiteKey;
    EXPECT_EQ((std::vector<std::string>{ request, "stopSession", "startSession", "stopSession" }), AdCallLines());
    EXPECT_EQ((std::vector<std::string>{ "/first_launch", "/start" }), Pages());

    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frame-count", "10" })) << output;
    EXPECT_EQ((std::vector<std::string>{ "/first_launch", "/start", "/start" }), Pages());
}

// A room entered with the tutorial done: its doors closed in the room's own colour, meeting
// in the middle inside the room's frame, a handle on each beside the seam, the food gauge below.
TEST_F(GameBundleRun, ARoomOpensBehindItsClosedDoorsInItsColours)
{
    const int room = 3;
    PrepareState({ { "ProgressComplete", 1 }, { "CurrentRoom", room }, { "FirstLaunchTracked", 1 } });
    ASSERT_EQ(0, Run(ORVEX_GAME_ROOM_BUNDLE, { "--frames", Frames(), "--frame-count", "31", "--frame-step", "30" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    Frame frame = LoadFrame(31);
    const gameart::Rgb door = gameart::RoomColour(room);
    const gameart::Rgb edge = gameart::Darker(door);
    for (int x : { 100, 250, 390, 540 })
        EXPECT_TRUE(frame.Shows(x, 480, door)) << frame.Text(x, 480);
    EXPECT_TRUE(frame.Shows(2, 480, edge)) << "the frame " << frame.Text(2, 480);
    EXPECT_TRUE(frame.Shows(318, 200, edge)) << "where the doors meet " << frame.Text(318, 200);
    EXPECT_FALSE(frame.Shows(100, 480, gameart::RoomColour(1))) << "another room's doors";
    for (int x : { 296, 344 })
        EXPECT_TRUE(frame.Shows(x, 480, { 235, 235, 235 })) << "the doors' handles " << frame.Text(x, 480);
}

// The picture book opened with the first room's first character got twice and the rest never:
// the first page's first cell shows its coloured, numbered portrait, the next cell a black
// silhouette.
TEST_F(GameBundleRun, TheBookShowsGotCharactersInTheirColoursAndTheRestAsSilhouettes)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "KelmarCount_1", 2 } });
    ASSERT_EQ(0, Run(ORVEX_GAME_BOOK_BUNDLE, { "--frames", Frames(), "--frame-count", "61", "--frame-step", "30" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    Frame frame = LoadFrame(61);
    // Cells 0 and 1 of a page are centred 177 pixels apart, 100 above the screen's centre.
    const int got[2] = { 320 - 177 + 20, 480 - 100 - 20 }, never[2] = { 320 + 20, 480 - 100 - 20 };
    EXPECT_TRUE(frame.Shows(got[0], got[1], gameart::CharacterColour(1))) << frame.Text(got[0], got[1]);
    EXPECT_TRUE(frame.Shows(never[0], never[1], { 0, 0, 0 })) << frame.Text(never[0], never[1]);
}

// From a saved state with the tutorial done, today's once-a-day screen seen and the first
// room's quarter-hour food placed half an hour before the clock (eaten up by then): the
// title's start button leads to the hub (the rooms' pictures in their colours, the open first
// room with its crowd bar), the first room's picture into the room behind closed doors, and a
// drag of the left door slides both open on the characters that arrived while the game was
// away.
TEST_F(GameBundleRun, TheTitleLeadsToTheHubAndARoomWhoseDoorsSlideOpenOnItsCharacters)
{
    const long long clock = 1773144000;   // 2026-03-10 12:00 UTC
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 }, { "RoomFood_1", 1 } },
                 { { "DailyScreenDate", "20260310" }, { "RoomFoodStartTime_1", std::to_string(clock - 1800) } });
    // Touches are in the device's points, half the frames' pixels.
    std::string events = "90 touch 0 began 160 340\n94 touch 0 ended 160 340\n"
                         "340 touch 0 began 85 140\n344 touch 0 ended 85 140\n"
                         "500 touch 0 began 150 240\n";
    for (int i = 1; i <= 15; ++i)
        events += std::to_string(500 + i) + " touch 0 moved " + std::to_string(150 - 10 * i) + " 240\n";
    events += "516 touch 0 ended 0 240\n";
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "660", "--frame-step", "20",
                                          "--timeline", Timeline(events), "--clock-start", std::to_string(clock) }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    // The hub's level loads on the loading thread, so on a busy machine it may appear some
    // frames later: any written frame before the room's tap may show it.
    const int shown = FindFrame(121, 321, 20, [](const Frame& candidate) {
        return candidate.Shows(100, 400, gameart::RoomColour(1)) && candidate.Shows(400, 400, gameart::RoomColour(2));
    });
    Frame hub = LoadFrame(shown ? shown : 201);
    EXPECT_TRUE(hub.Shows(100, 400, gameart::RoomColour(1))) << "the first room's picture " << hub.Text(100, 400);
    EXPECT_TRUE(hub.Shows(130, 370, { 90, 190, 90 }, 12)) << "the open room's crowd bar " << hub.Text(130, 370);
    EXPECT_TRUE(hub.Shows(400, 400, gameart::RoomColour(2))) << "the second room's picture " << hub.Text(400, 400);

    Frame closed = LoadFrame(461);
    EXPECT_TRUE(closed.Shows(100, 480, gameart::RoomColour(1))) << "the closed doors " << closed.Text(100, 480);

    Frame open = LoadFrame(641);
    EXPECT_FALSE(open.Shows(100, 480, gameart::RoomColour(1))) << "the doors have slid away " << open.Text(100, 480);
    EXPECT_GT(CharacterPixels(open), 100) << "characters in the room";
}

// The title's start button changes to the hub behind the fader: frames caught while the
// screen is covered show the loading bar at the screen's centre, growing from frame to frame.
TEST_F(GameBundleRun, ASceneChangeShowsTheAnimatedLoadingBarOnTheFader)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 } }, { { "DailyScreenDate", "20260310" } });
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "331", "--frame-step", "2",
                                          "--timeline", Timeline("90 touch 0 began 160 340\n94 touch 0 ended 160 340\n"),
                                          "--clock-start", "1773144000" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(std::string::npos, output.find("couldn't be found")) << "every class of the engine's table resolves";

    std::vector<int> widths;
    for (int index = 1; index <= 331; index += 2)
    {
        Frame frame = LoadFrame(index);
        // The bar's row at the centre, over the covering black.
        int width = frame.Count(0, 478, 640, 483, gameart::kLoadingBarColour, 24) / 5;
        if (width > 0 && frame.Shows(20, 480, { 0, 0, 0 }, 24))
            widths.push_back(width);
    }
    ASSERT_FALSE(widths.empty()) << "no frame of the change shows the loading bar";
    EXPECT_NE(*std::min_element(widths.begin(), widths.end()), *std::max_element(widths.begin(), widths.end()))
        << "the bar keeps one width: not animated";
    EXPECT_TRUE(LoadFrame(331).Shows(100, 400, gameart::RoomColour(1))) << "the hub after the change";
    EXPECT_EQ(0, LoadFrame(331).Count(0, 478, 640, 483, gameart::kLoadingBarColour, 24)) << "the bar leaves with the fader";
}

// The options menu from a saved state with the tutorial done: its settings button opens the
// settings, whose sound switch turns grey when tapped and is saved at once; the settings'
// close button leads back to the menu, and its help button to the help's first page with
// its first dot lit.
TEST_F(GameBundleRun, TheOptionsLeadToSettingsThatSaveTheirSwitchesAndToTheHelp)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 } });
    // Touches are in the device's points, half the frames' pixels.
    const std::string events = "120 touch 0 began 160 250\n124 touch 0 ended 160 250\n"   // settings
                               "340 touch 0 began 200 190\n344 touch 0 ended 200 190\n"   // the sound switch
                               "420 touch 0 began 160 390\n424 touch 0 ended 160 390\n"   // close
                               "640 touch 0 began 160 180\n644 touch 0 ended 160 180\n";  // help
    ASSERT_EQ(0, Run(ORVEX_GAME_OPTIONS_BUNDLE, { "--frames", Frames(), "--frame-count", "861", "--frame-step", "20",
                                                  "--timeline", Timeline(events) }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    const gameart::Rgb button{ 235, 235, 235 }, grey{ 150, 150, 150 }, white{ 255, 255, 255 };
    Frame menu = LoadFrame(101);
    for (int y : { 360, 500, 640 })
        EXPECT_TRUE(menu.Shows(160, y, button, 16)) << "the menu's buttons " << menu.Text(160, y);
    Frame settings = LoadFrame(321);
    EXPECT_TRUE(settings.Shows(400, 380, { 80, 200, 90 }, 16)) << "sound on " << settings.Text(400, 380);
    Frame switched = LoadFrame(401);
    EXPECT_TRUE(switched.Shows(400, 380, grey, 16)) << "sound off " << switched.Text(400, 380);
    EXPECT_TRUE(switched.Shows(400, 520, { 80, 140, 220 }, 16)) << "music still on " << switched.Text(400, 520);
    EXPECT_TRUE(LoadFrame(621).Shows(160, 360, button, 16)) << "back in the menu";
    Frame help = LoadFrame(861);
    EXPECT_TRUE(help.Shows(195, 860, white, 16)) << "the first dot lit " << help.Text(195, 860);
    EXPECT_TRUE(help.Shows(245, 860, grey, 16)) << "the second dot not " << help.Text(245, 860);

    NSUserDefaults saved(NSUserDefaults::StandardPathForUserFolder(UserFolder()));
    NSUserDefaultsValue sound, music;
    ASSERT_TRUE(saved.ValueForKey("SoundOn", sound) && saved.ValueForKey("MusicOn", music));
    EXPECT_EQ(0, sound.IntValue());
    EXPECT_EQ(1, music.IntValue());
}

// The first start of a day after the tutorial: the title's start button shows the get notice,
// which gives a character's coins, shows its box and, tapped, returns to the hub.
TEST_F(GameBundleRun, TheDaysFirstStartGivesAGiftAndATapReturnsToTheHub)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 } });
    const std::string events = "90 touch 0 began 160 340\n94 touch 0 ended 160 340\n"
                               "700 touch 0 began 160 240\n704 touch 0 ended 160 240\n";
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "841", "--frame-step", "20",
                                          "--timeline", Timeline(events), "--clock-start", "1773144000" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;

    Frame notice = LoadFrame(681);
    EXPECT_TRUE(notice.Shows(100, 740, { 255, 255, 255 }, 8)) << "the box " << notice.Text(100, 740);
    EXPECT_FALSE(notice.Shows(100, 400, gameart::RoomColour(1))) << "not yet the hub";
    Frame hub = LoadFrame(841);
    EXPECT_TRUE(hub.Shows(100, 400, gameart::RoomColour(1))) << "the hub " << hub.Text(100, 400);

    NSUserDefaults saved(NSUserDefaults::StandardPathForUserFolder(UserFolder()));
    NSUserDefaultsValue money, day;
    ASSERT_TRUE(saved.ValueForKey("Money", money) && saved.ValueForKey("DailyScreenDate", day));
    EXPECT_GT(money.IntValue(), 0);
    EXPECT_EQ("20260310", day.stringValue);
}
// The demo of tools/run-game.sh (its saved state, clock, random seed, timeline and frames),
// played twice: the frames repeat byte for byte, past the book's characters from frame 511
// on. The hub after the title shows no unlock dialog, the first room's crowd gauge full (its
// food has long been on the table) with the icon of the largest crowd, the room's fade covers
// its picture's zoom instead of turning white at once, while the zoom lasts the other rooms
// keep their padlocks, and the state's food lies on the table with its gauge half full.
TEST_F(GameBundleRun, TheDemoRepeatsFrameForFrameWithItsFoodOnTheTableAndNoDialogOnTheHub)
{
    std::ifstream state(ORVEX_DEMO_STATE, std::ios::binary);
    std::stringstream stateText;
    stateText << state.rdbuf();
    std::vector<std::vector<uint8_t>> firstRun;
    for (int run = 0; run < 2; ++run)
    {
        fs::remove_all(UserFolder());
        fs::create_directories(fs::path(UserFolder()) / "Library/Preferences");
        std::ofstream(NSUserDefaults::StandardPathForUserFolder(UserFolder()), std::ios::binary) << stateText.str();
        ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--clock-start", "1773144000", "--random-seed", "1",
                                              "--frame-count", "900", "--frame-step", "10", "--timeline", ORVEX_DEMO_TIMELINE }))
            << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
        EXPECT_NE(std::string::npos, output.find("orvex-player: the run logged 0 errors")) << output;
        for (int present = 1; present <= 901; present += 10)
        {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.png", present);
            std::ifstream in(Frames() + name, std::ios::binary);
            ASSERT_TRUE(in) << name;
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (run == 0)
                firstRun.push_back(bytes);
            else
                EXPECT_TRUE(bytes == firstRun[present / 10]) << name << " differs between two runs";
        }
    }

    const gameart::Rgb white{ 255, 255, 255 };
    // The dialog would span x 206-434, y 383-577 at its full size, right of the first room.
    for (int present = 101; present <= 331; present += 10)
        EXPECT_EQ(0, LoadFrame(present).Count(210, 390, 430, 570, white, 8)) << "a dialog on the hub in frame " << present;
    const int hub = FindFrame(121, 331, 10, [](const Frame& f) { return f.Shows(100, 400, gameart::RoomColour(1)); });
    ASSERT_NE(0, hub) << "no frame shows the hub";
    // The crowd row 90 below the first card's centre (170, 280): both bars, 15 apart each way
    // and 15 shorter, fill the track from x 75 to 165; the icon of three people beside it.
    Frame settled = LoadFrame(hub + 20);
    for (int x : { 80, 118, 122, 160 })
        EXPECT_TRUE(settled.Shows(x, 370, { 90, 190, 90 }, 12)) << "the crowd bars " << settled.Text(x, 370);
    EXPECT_GT(settled.Count(172, 356, 202, 380, { 230, 90, 60 }, 12), 60) << "the largest crowd's icon";
    // While the first room's picture zooms under the cover's first veil: the grey bodies of the
    // other rooms' padlocks, left of their keyholes, over the rooms' colours.
    Frame zoom = LoadFrame(351);
    for (const auto& body : { std::pair{ 446, 287 }, std::pair{ 146, 687 }, std::pair{ 446, 687 } })
    {
        const uint8_t* p = zoom.At(body.first, body.second);
        EXPECT_TRUE(std::abs(p[0] - p[1]) < 8 && std::abs(p[0] - p[2]) < 8 && p[0] < 160)
            << "a padlock while the first room's picture zooms " << zoom.Text(body.first, body.second);
    }
    // Between the tap on the first room (340) and the room: the fade covers the zoomed
    // picture, so no frame jumps from the picture's colour to white.
    for (int present = 351; present <= 371; present += 10)
        EXPECT_FALSE(LoadFrame(present).Shows(100, 480, gameart::RoomColour(1), 4)) << "the zoom unfaded in frame " << present;

    Frame room = LoadFrame(631);
    const gameart::Rgb plate{ 247, 243, 247 }, gauge{ 247, 142, 49 }, gaugeBack{ 74, 77, 74 };
    EXPECT_GT(room.Count(260, 495, 380, 550, plate, 10), 50) << "the food's plate on the table";
    EXPECT_TRUE(room.Shows(200, 918, gauge, 12)) << "the food gauge's first half " << room.Text(200, 918);
    EXPECT_TRUE(room.Shows(400, 918, gaugeBack, 12)) << "its second half, gone " << room.Text(400, 918);
}

// The hub's start shrinks its unlock dialog, which its scene holds open with all its buttons,
// while the scene change's fader still covers the screen: no frame, from the title's tap to a
// tap on a locked room, shows it. A dialog counts as shown where its white back lies over the
// hub's centre (above and below the fader's loading bar): grey to white, brighter than the
// hub's ground or the black fade; the tap on the locked second room shows it there.
TEST_F(GameBundleRun, TheHubShrinksItsUnlockDialogAwayUnderTheFader)
{
    PrepareState({ { "ProgressComplete", 1 }, { "FirstLaunchTracked", 1 } }, { { "DailyScreenDate", "20260310" } });
    ASSERT_EQ(0, Run(ORVEX_GAME_BUNDLE, { "--frames", Frames(), "--frame-count", "240", "--frame-step", "1", "--timeline",
                                          Timeline("90 touch 0 began 160 340\n94 touch 0 ended 160 340\n"
                                                   "200 touch 0 began 235 140\n204 touch 0 ended 235 140\n"),
                                          "--clock-start", "1773144000" }))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    auto dialogPixels = [](const Frame& f) {
        int n = 0;
        for (int y0 : { 400, 500 })
            for (int y = y0; y < y0 + 60; ++y)
                for (int x = 290; x < 350; ++x)
                {
                    const uint8_t* p = f.At(x, y);
                    n += p[0] > 90 && std::abs(p[0] - p[1]) < 8 && std::abs(p[0] - p[2]) < 8;
                }
        return n;
    };
    const int hub = FindFrame(95, 200, 1, [](const Frame& f) { return f.Shows(100, 400, gameart::RoomColour(1)); });
    ASSERT_NE(0, hub) << "no frame shows the hub";
    for (int present = 95; present <= 200; ++present)
        EXPECT_EQ(0, dialogPixels(LoadFrame(present))) << "the unlock dialog in frame " << present;
    EXPECT_GT(dialogPixels(LoadFrame(240)), 3000) << "the dialog of the tapped locked room";
}

// The game's bundle with its settings file replaced by `make` (given the file's path): the
// bundle's other entries are links to the game's.
template<class Make>
fs::path BundleWithSettings(const fs::path& at, Make make)
{
    const fs::path game = fs::path(ORVEX_GAME_BUNDLE) / "Data";
    fs::create_directories(at / "Data");
    for (const auto& entry : fs::directory_iterator(game))
        if (entry.path().filename() != "GameSettings.json")
            fs::create_symlink(entry.path(), at / "Data" / entry.path().filename());
    make(at / "Data" / "GameSettings.json");
    return at;
}

// A settings file that is a device, a named pipe, a folder, too large or not JSON: the start-up
// logs one error that names the file, the game plays on with its built-in defaults, soon and
// in bounded memory.
TEST_F(GameBundleRun, ASettingsFileThatCannotBeUsedIsNamedAndTheDefaultsServe)
{
    struct Case
    {
        const char* folder;
        void (*make)(const fs::path&);
        const char* problem;
    };
    const Case cases[] = {
        { "Folder", [](const fs::path& p) { fs::create_directory(p); }, "' is a folder" },
        { "Large", [](const fs::path& p) { std::ofstream(p) << std::string(70000, ' ') << "{\"analyticsAccountID\":\"x\"}"; },
          "' is larger than 65536 bytes" },
        { "NotJson", [](const fs::path& p) { std::ofstream(p) << "{\"analyticsAccountID\":"; }, "' holds no JSON object" },
        { "Zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "' is a character device, not a regular file" },
        { "Random", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); },
          "' is a character device, not a regular file" },
        // Never waited on for a writer.
        { "Pipe", [](const fs::path& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); }, "' is a named pipe, not a regular file" },
    };
    runLimitSeconds = 60;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const fs::path bundle = BundleWithSettings(root / c.folder, c.make);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(1, Run(bundle.string(), { "--frame-count", "20", "--fail-on-errors" })) << output;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        const std::string line = "The game's settings file '" + (bundle / "Data" / "GameSettings.json").string() + c.problem +
                                 "; the built-in defaults serve";
        EXPECT_NE(std::string::npos, output.find(line)) << output;
        EXPECT_NE(std::string::npos, output.find("orvex-player: the run logged 1 error\n")) << output;
    }
    rusage children;
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 1024L * 1024) << "kilobytes at the most of any run";
}
}
