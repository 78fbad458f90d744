// The launcher executable playing the real player on the sample bundle, each
// run a process of its own.
#include "External/AudioKit/tests/AudioKitTestSupport.h"
#include "Runtime/Misc/ScreenshotPNG.h"
#include "Runtime/Mono/ManagedFileCheck.h"
#include "tests/fixtures/ChildProcess.h"
#include "tools/player/PlayerLauncher.h"
#include "tools/player/tests/FramePixels.h"
#include "tools/samplebundle/SampleBundle.h"
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A player that hangs is killed after this long (its status then reads -1).
const unsigned kRunLimitSeconds = 120;

class PlayerLauncherTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		root = fs::temp_directory_path() / ("orvex-player-" + std::to_string(::getpid()) + "-" +
			::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::create_directories(root);
		frames = (root / "frames").string();
	}
	void TearDown() override { fs::remove_all(root); }

	// The player on the sample bundle, with its preferences and documents kept
	// out of the build tree.
	int RunSample(std::vector<std::string> args)
	{
		return RunBundle(ORVEX_PLAYER_PATH, ORVEX_SAMPLE_BUNDLE, args);
	}

	int RunBundle(const char* player, const std::string& bundle, std::vector<std::string> args)
	{
		args.insert(args.begin(), { "--bundle", bundle, "--user-folder", (root / "user").string() });
		return Run(args, player);
	}

	int Run(const std::vector<std::string>& args, const char* player = ORVEX_PLAYER_PATH)
	{
		ChildResult result = RunInChild([&] {
			if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0)
				return 126;
			if (gamePlayerEnvironment.empty())
				unsetenv("ORVEX_GAME_PLAYER");
			else
				setenv("ORVEX_GAME_PLAYER", gamePlayerEnvironment.c_str(), 1);
			std::vector<char*> argv;
			argv.push_back(const_cast<char*>(player));
			for (const std::string& arg : args)
				argv.push_back(const_cast<char*>(arg.c_str()));
			argv.push_back(nullptr);
			dup2(STDOUT_FILENO, STDERR_FILENO);
			if (fileSizeLimit != RLIM_INFINITY)
			{
				// A full disk as an unprivileged process sees one: writes past the limit fail.
				const rlimit limit = { fileSizeLimit, fileSizeLimit };
				std::signal(SIGXFSZ, SIG_IGN);
				if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
					return 126;
			}
			alarm(runLimitSeconds);
			execv(player, argv.data());
			return 127;
		});
		output = result.output;
		return result.status;
	}

	// The tests' own player, sent the signal once its output holds the line.
	ChildResult RunUntilLineThenSignal(const std::vector<std::string>& args, const std::string& line, int signal)
	{
		int ends[2];
		if (pipe(ends) != 0)
			return ChildResult();
		std::vector<char*> argv = { const_cast<char*>(ORVEX_COLLECTING_PLAYER_PATH) };
		for (const std::string& arg : args)
			argv.push_back(const_cast<char*>(arg.c_str()));
		argv.push_back(nullptr);
		std::fflush(stdout);
		const pid_t child = fork();
		if (child == 0)
		{
			dup2(ends[1], STDOUT_FILENO);
			dup2(ends[1], STDERR_FILENO);
			close(ends[0]);
			// As from a terminal, also when the tests run under nohup.
			std::signal(SIGHUP, SIG_DFL);
			alarm(kRunLimitSeconds);
			execv(argv[0], argv.data());
			_exit(127);
		}
		close(ends[1]);
		ChildResult result;
		bool sent = false;
		char buffer[4096];
		for (ssize_t got; (got = read(ends[0], buffer, sizeof(buffer))) > 0;)
		{
			result.output.append(buffer, size_t(got));
			if (!sent && result.output.find(line) != std::string::npos)
				sent = kill(child, signal) == 0;
		}
		close(ends[0]);
		int status = 0;
		waitpid(child, &status, 0);
		result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		return result;
	}

	std::string Timeline(const char* text)
	{
		std::string path = (root / "timeline.txt").string();
		std::ofstream(path) << text;
		return path;
	}

	size_t Count(const std::string& line) const
	{
		size_t count = 0;
		for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
			++count;
		return count;
	}

	// The output's last line, without its line break.
	std::string LastLine() const
	{
		std::string text = output;
		while (!text.empty() && text.back() == '\n')
			text.pop_back();
		return text.substr(text.rfind('\n') + 1);
	}

	int CountFrames() const
	{
		int pngs = 0;
		if (fs::is_directory(frames))
			for (const auto& entry : fs::directory_iterator(frames))
				pngs += entry.path().extension() == ".png";
		return pngs;
	}

	fs::path root;
	std::string frames;
	std::string output;
	std::string gamePlayerEnvironment;   // the child's ORVEX_GAME_PLAYER; empty: unset
	std::string workingFolder;           // the child's working directory; empty: the test's
	unsigned runLimitSeconds = kRunLimitSeconds;
	rlim_t fileSizeLimit = RLIM_INFINITY;    // the largest file the child may write
};

TEST_F(PlayerLauncherTest, PlaysTheSampleBundleThroughATimelineUntilItTerminates)
{
	std::string timeline = Timeline(
		"2 touch 0 began 100 200\n"
		"3 touch 0 moved 120 220\n"
		"4 touch 0 ended 120 220\n"
		"4 accel 0 -1 0\n"
		"6 touch 1 began 10 10\n"
		"6 vanish 1\n"
		"6 touch 2 began 20 20\n"
		"7 resign\n"
		"8 background\n"
		"9 memory\n"
		"10 foreground\n"
		"11 become\n"
		"16 terminate\n");
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "1000", "--timeline", timeline })) << output;

	// The modules are registered before the application starts, and the
	// engine that starts is the player: its runtime, its managers, its scripts.
	const char* lines[] = {
		"-> registered mono modules 0x", "-> applicationDidFinishLaunching()",
		"Mono path[0] = '", "Initialize engine version: 3.5.6f4", "Begin MonoManager ReloadAssembly",
		"-> applicationDidBecomeActive()", "-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
		"WARNING -> applicationDidReceiveMemoryWarning()", "-> applicationWillEnterForeground()",
		"-> applicationDidBecomeActive()", "-> applicationWillTerminate()" };
	size_t at = 0;
	for (const char* line : lines)
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
	EXPECT_EQ(1u, Count("-> applicationWillTerminate()"));
	EXPECT_EQ(1u, Count("Stale touch detected!"));
	EXPECT_EQ(0u, Count("OpenGLES error"));
	EXPECT_EQ(0u, Count("intialization failed"));
	EXPECT_EQ(0u, Count("couldn't be found")) << "every class and method of the engine's table resolves";

	// Sixteen frames, less those not presented while inactive; each one a
	// picture of the sample's portrait surface.
	int pngs = CountFrames();
	EXPECT_GE(pngs, 10);
	EXPECT_LE(pngs, 17);
	for (int frame : { 1, pngs })
	{
		char name[32];
		std::snprintf(name, sizeof(name), "/frame-%05d.png", frame);
		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		ASSERT_TRUE(LoadPNGAsRGBA(frames + name, w, h, rgba)) << name;
		EXPECT_EQ(640, w) << name;
		EXPECT_EQ(960, h) << name;
	}
}

TEST_F(PlayerLauncherTest, RunsTheFramesItIsAskedFor)
{
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "5" })) << output;
	EXPECT_EQ(1u, Count("-> applicationWillTerminate()"));
	EXPECT_GE(CountFrames(), 5);
}

TEST_F(PlayerLauncherTest, WritesEveryKthFrameNamedByItsPresent)
{
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "9", "--frame-step", "3" })) << output;
	std::vector<int> numbers;
	for (const auto& entry : fs::directory_iterator(frames))
		numbers.push_back(std::stoi(entry.path().stem().string().substr(6)));
	ASSERT_GE(numbers.size(), 3u);
	for (int n : numbers)
		EXPECT_EQ(0, (n - 1) % 3) << n;
	for (const char* name : { "/frame-00001.png", "/frame-00007.png" })
	{
		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		ASSERT_TRUE(LoadPNGAsRGBA(frames + name, w, h, rgba)) << name;
		EXPECT_EQ(640, w) << name;
		// The sample's camera clears to its background colour.
		EXPECT_NEAR(49, rgba[0], 2) << name;
		EXPECT_NEAR(132, rgba[2], 2) << name;
	}
}

// The first level: a still grey block (colour 0.8) lit from the left by a
// directional light of intensity 0.6 shining 30 degrees down, under the
// default ambient 0.2; a textured cube that its script turns. The diffuse
// shader doubles texture times vertex lighting, and the device's ambient is
// half the scene's: a face sees 2 * 0.8 * (0.1 + 0.6 * cos), where cos is
// 0.612 for the block's front-left face and 0 for its front-right one.
TEST_F(PlayerLauncherTest, TheSampleFramesShowItsLitScene)
{
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "12" })) << output;
	ASSERT_GE(CountFrames(), 12);
	struct Frame
	{
		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
	};
	Frame first, later;
	ASSERT_TRUE(LoadPNGAsRGBA(frames + "/frame-00002.png", first.w, first.h, first.rgba));
	ASSERT_TRUE(LoadPNGAsRGBA(frames + "/frame-00012.png", later.w, later.h, later.rgba));
	ASSERT_EQ(640, later.w);

	struct Expected
	{
		int x, y, r, g, b;
		const char* what;
	};
	// PNG rows run from the top of the picture.
	const Expected pixels[] = {
		{ 10, 10, 49, 77, 132, "background (clear colour 0.2, 0.3, 0.5)" },
		{ 150, 330, 191, 191, 191, "block face towards the light: 2 * 0.8 * (0.1 + 0.6 * 0.612)" },
		{ 240, 330, 41, 41, 41, "block face away from it: ambient only, 2 * 0.8 * 0.1" },
		{ 130, 260, 163, 163, 163, "block top: 2 * 0.8 * (0.1 + 0.6 * 0.5)" },
	};
	for (const Expected& e : pixels)
	{
		const uint8_t* p = later.At(e.x, e.y);
		EXPECT_NEAR(e.r, p[0], 3) << e.what;
		EXPECT_NEAR(e.g, p[1], 3) << e.what;
		EXPECT_NEAR(e.b, p[2], 3) << e.what;
	}

	// The turning cube covers other pixels from frame to frame; the still block does not.
	int changed = 0;
	for (int y = 420; y < 660; y += 4)
		for (int x = 280; x < 560; x += 4)
			changed += std::memcmp(first.At(x, y), later.At(x, y), 3) != 0;
	EXPECT_GT(changed, 100);
	EXPECT_EQ(0, std::memcmp(first.At(150, 330), later.At(150, 330), 3));
}

// The sample's two movie characters (flat colours: torso 3080c0, head f0c090, legs
// 404040), seen by its camera ten units in front of the origin with a vertical field of
// 60 degrees on a 640 x 960 screen: at the depth of the origin a world unit is
// 480 / (10 tan 30) pixels, and a stage pixel is 0.05 units, its y running down.
class MovieFrames
{
public:
	explicit MovieFrames(const std::string& folder) : m_Folder(folder) {}

	bool Load(int present)
	{
		char name[32];
		std::snprintf(name, sizeof(name), "/frame-%05d.png", present);
		return LoadPNGAsRGBA(m_Folder + name, m_Width, m_Height, m_Pixels);
	}

	// The colour at a stage point of the character standing at `position`.
	const uint8_t* At(const Vector3f& position, double stageX, double stageY) const
	{
		const double unit = 480.0 / (10.0 * std::tan(M_PI / 6));
		int x = int(320 + (position.x + 0.05 * stageX) * unit);
		int y = int(480 - (position.y - 0.05 * stageY) * unit);
		return &m_Pixels[(size_t(y) * m_Width + x) * 4];
	}

	// A pixel of the picture, rows from its top.
	const uint8_t* Pixel(int x, int y) const { return &m_Pixels[(size_t(y) * m_Width + x) * 4]; }

	// Within one step of the 16-bit frame buffer the frames are read from.
	static bool Shows(const uint8_t* p, int r, int g, int b)
	{
		return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 4 && std::abs(p[2] - b) <= 8;
	}

private:
	std::string m_Folder;
	int m_Width = 0, m_Height = 0;
	std::vector<uint8_t> m_Pixels;
};

// The walker steps its torso 4 stage pixels right a movie frame; the action list of the
// fourth frame jumps back to the first as that frame is entered, so three positions
// show. At 12 movie frames a second and 30 presents a second a frame is due every third
// present by the launcher's clock, so each position holds 3 presents. The standing
// character's legs (a nested clip at 20 frames a second) change every second present.
TEST_F(PlayerLauncherTest, TheMovieCharactersPlayOnTheLaunchersClock)
{
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "60" })) << output;
	MovieFrames f(frames);
	std::string positions, legs;
	int torsoChecked = 0;
	for (int present = 1; present <= 60; ++present)
	{
		ASSERT_TRUE(f.Load(present)) << present;
		// The torso is 12 stage pixels wide from its placement's x (-6, -2, 2 or 6): probe
		// one pixel inside each possible left edge, halfway down.
		int shown = -1;
		for (int step = 0; step < 4; ++step)
		{
			bool inside = MovieFrames::Shows(f.At(kSampleWalkerPosition, -6 + 4 * step + 1, 10), 48, 128, 192);
			bool leftOfIt = MovieFrames::Shows(f.At(kSampleWalkerPosition, -6 + 4 * step - 1, 10), 48, 128, 192);
			if (inside && !leftOfIt)
				shown = step;
		}
		positions += shown < 0 ? '.' : char('1' + shown);
		if (shown >= 0)
		{
			double left = -6 + 4 * shown;
			EXPECT_TRUE(MovieFrames::Shows(f.At(kSampleWalkerPosition, left + 6, 19), 48, 128, 192)) << present;
			EXPECT_TRUE(MovieFrames::Shows(f.At(kSampleWalkerPosition, left + 6, -5), 240, 192, 144)) << "head " << present;
			EXPECT_TRUE(MovieFrames::Shows(f.At(kSampleWalkerPosition, left + 6, -11), 49, 77, 132)) << "above " << present;
			++torsoChecked;
		}
		// Standing: legs apart put the right leg over stage x 4..8, together over 1..5.
		bool apart = MovieFrames::Shows(f.At(kSampleStandingWalkerPosition, 6, 27), 64, 64, 64);
		legs += shown < 0 ? '.' : apart ? 'A' : 'T';
		EXPECT_TRUE(shown < 0 || MovieFrames::Shows(f.At(kSampleStandingWalkerPosition, -5, 10), 48, 128, 192)) << present;
	}
	// From its first drawn frame (frame 2: the first advance moves on from the frame the
	// set-up showed), the walk repeats exactly; the list of frame 4 jumps back to "walk" as
	// the frame is entered, so frames 4 and 5 never show.
	size_t first = positions.find_first_not_of('.');
	ASSERT_NE(std::string::npos, first) << positions;
	EXPECT_LT(first, 10u) << positions;
	std::string cycle = "222333111";
	std::string expected;
	while (expected.size() < positions.size() - first)
		expected += cycle;
	EXPECT_EQ(expected.substr(0, positions.size() - first), positions.substr(first)) << positions;
	EXPECT_GT(torsoChecked, 40);
	std::string drawnLegs = legs.substr(first);
	for (size_t i = 2; i < drawnLegs.size(); ++i)
		EXPECT_NE(drawnLegs[i], drawnLegs[i - 2]) << "legs change every second present: " << legs;
}

// The sample's screen of sprite buttons (its script: SampleSpriteScreen), a pixel a unit
// from the screen's centre: a nine-sliced backdrop of 600 x 220 pixels round (0, -330)
// with 8-pixel light borders (200) round a dark centre (70), and three 96-pixel buttons
// at x -200 (red e63c3c), 0 (blue 3c5ae6) and 200 (green 3cc85a). A tap turns the first
// yellow (f0d23c), the dragged one is at half strength while it is dragged, and the one
// it is dropped on takes its sprite; a tap beside them changes nothing.
TEST_F(PlayerLauncherTest, TimelineTouchesTapDragAndDropTheSampleSpriteButtons)
{
	// Touches are in the view's points: half the pixels, from the top.
	std::string timeline = Timeline(
		"5 touch 0 began 60 405\n"
		"7 touch 0 ended 60 405\n"
		"12 touch 1 began 160 405\n"
		"14 touch 1 moved 190 405\n"
		"16 touch 1 moved 260 405\n"
		"20 touch 1 ended 260 405\n"
		"26 touch 2 began 110 405\n"
		"28 touch 2 ended 110 405\n");
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "34", "--timeline", timeline })) << output;
	struct Screen
	{
		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		const uint8_t* At(int x, int y) const { return &rgba[(size_t(479 - y) * w + 320 + x) * 4]; }
	};
	auto load = [&](int present, Screen& screen) {
		char name[32];
		std::snprintf(name, sizeof(name), "/frame-%05d.png", present);
		return LoadPNGAsRGBA(frames + name, screen.w, screen.h, screen.rgba) && screen.w == 640 && screen.h == 960;
	};
	struct Probe
	{
		int x, y;
		const char* what;
	};
	const Probe probes[] = {
		{ -200, -330, "first button" }, { -246, -284, "first button's corner" }, { 0, -330, "second button" },
		{ 200, -330, "third button" }, { 247, -377, "third button's corner" }, { -296, -330, "backdrop's border" },
		{ 0, -224, "backdrop's top border" }, { -270, -330, "backdrop's centre" }, { -100, -330, "between two buttons" },
		{ -200, -386, "below the first button" } };
	const int red = 0xe63c3c, blue = 0x3c5ae6, green = 0x3cc85a, yellow = 0xf0d23c, light = 0xc8c8c8, dark = 0x464646;
	const int halfBlue = 0x415096;   // blue at alpha 0.5 over the dark centre
	struct Expected
	{
		int present;
		const char* when;
		int colours[10];
	};
	const Expected expected[] = {
		{ 3, "before the first touch", { red, red, blue, green, green, light, light, dark, dark, dark } },
		{ 11, "after the tap", { yellow, yellow, blue, green, green, light, light, dark, dark, dark } },
		{ 18, "while the second is dragged", { yellow, yellow, halfBlue, green, green, light, light, dark, dark, dark } },
		{ 24, "after the drop", { yellow, yellow, blue, blue, blue, light, light, dark, dark, dark } },
		{ 34, "after the tap beside them", { yellow, yellow, blue, blue, blue, light, light, dark, dark, dark } },
	};
	for (const Expected& e : expected)
	{
		Screen screen;
		ASSERT_TRUE(load(e.present, screen)) << e.present;
		for (size_t i = 0; i < 10; ++i)
		{
			const uint8_t* p = screen.At(probes[i].x, probes[i].y);
			int c = e.colours[i];
			EXPECT_TRUE(MovieFrames::Shows(p, c >> 16, (c >> 8) & 255, c & 255))
				<< e.when << ", " << probes[i].what << ": " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]);
		}
	}
	// Just outside the first button's edges the backdrop shows.
	Screen last;
	ASSERT_TRUE(load(34, last));
	for (const Probe& edge : { Probe{ -249, -330, "left" }, Probe{ -151, -330, "right" }, Probe{ -200, -281, "top" },
							   Probe{ -200, -379, "bottom" } })
		EXPECT_TRUE(MovieFrames::Shows(last.At(edge.x, edge.y), 70, 70, 70)) << edge.what;
}

// tools/run-player.sh's timeline: its two fingers at frame 25 tap the red and the green
// button (a move past the drag threshold would make both drags): red turns yellow, green
// keeps its colour, blue is untouched.
TEST_F(PlayerLauncherTest, TheDemoTimelineTapsTheRedAndTheGreenButton)
{
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "40", "--timeline", ORVEX_SAMPLE_DEMO_TIMELINE })) << output;
	MovieFrames f(frames);
	struct Expected
	{
		int present, red, green;
	};
	// The buttons' centres in pixels from the top left: red (120, 810), green (520, 810).
	for (const Expected& e : { Expected{ 22, 0xe63c3c, 0x3cc85a }, Expected{ 40, 0xf0d23c, 0x3cc85a } })
	{
		ASSERT_TRUE(f.Load(e.present)) << e.present;
		const uint8_t* red = f.Pixel(120, 810);
		const uint8_t* green = f.Pixel(520, 810);
		EXPECT_TRUE(MovieFrames::Shows(red, e.red >> 16, (e.red >> 8) & 255, e.red & 255))
			<< e.present << ": " << int(red[0]) << ", " << int(red[1]) << ", " << int(red[2]);
		EXPECT_TRUE(MovieFrames::Shows(green, e.green >> 16, (e.green >> 8) & 255, e.green & 255))
			<< e.present << ": " << int(green[0]) << ", " << int(green[1]) << ", " << int(green[2]);
		EXPECT_TRUE(MovieFrames::Shows(f.Pixel(320, 810), 0x3c, 0x5a, 0xe6)) << e.present << ": blue";
	}
}

// The sample screen's controls (SampleControls), stored with the level. A person opens the
// language menu and picks the second language, ticks the second radio box and flicks the
// clipped list up. The menu's caption and the greeting are words of the default face, so a
// label's right end tells its width: "Francais" is wider than "English", "Bonjour" than
// "Hello", and the strokes leave most of a label's box dark. A second run in the same user
// folder starts in the chosen language.
TEST_F(PlayerLauncherTest, TimelinePicksALanguageTicksARadioBoxAndScrollsTheSampleList)
{
	std::string timeline = Timeline(
		"5 touch 0 began 185 50\n"    // the menu's caption
		"7 touch 0 ended 185 50\n"
		"12 touch 1 began 195 74\n"   // its second item, below it
		"14 touch 1 ended 195 74\n"
		"20 touch 2 began 210 20\n"   // the second radio box
		"22 touch 2 ended 210 20\n"
		"26 touch 3 began 270 292\n"  // a row of the list, dragged up 50 points
		"28 touch 3 moved 270 272\n"
		"30 touch 3 moved 270 252\n"
		"32 touch 3 moved 270 242\n"
		"34 touch 3 ended 270 242\n");
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "60", "--timeline", timeline })) << output;
	struct Frame
	{
		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
		bool Light(int x, int y) const { return At(x, y)[0] > 150 && At(x, y)[1] > 150 && At(x, y)[2] > 150; }
		// The rightmost light pixel in the rows of a label of the top right, or -1.
		int RightEnd(int y) const
		{
			int right = -1;
			for (int row = y - 10; row <= y + 10; ++row)
				for (int x = 330; x < 480; ++x)
					if (Light(x, row))
						right = std::max(right, x);
			return right;
		}
		// The light share of the label's box, from its left edge (x 340) to its right end.
		double Fill(int y) const
		{
			int light = 0, all = 0;
			for (int row = y - 6; row <= y + 6; ++row)
				for (int x = 340; x <= RightEnd(y); ++x, ++all)
					light += Light(x, row);
			return all ? double(light) / all : 1;
		}
	};
	auto load = [&](int present, Frame& f) {
		char name[32];
		std::snprintf(name, sizeof(name), "/frame-%05d.png", present);
		return LoadPNGAsRGBA(frames + name, f.w, f.h, f.rgba) && f.w == 640 && f.h == 960;
	};
	const int captionRow = 100, greetingRow = 160;
	Frame before, chosen, after;
	ASSERT_TRUE(load(10, before));
	ASSERT_TRUE(load(24, chosen));
	ASSERT_TRUE(load(60, after));
	EXPECT_GT(before.RightEnd(captionRow), 380) << "English";
	EXPECT_GT(chosen.RightEnd(captionRow), before.RightEnd(captionRow) + 4) << "the caption shows the chosen language";
	EXPECT_GT(chosen.RightEnd(greetingRow), before.RightEnd(greetingRow) + 15) << "the greeting follows it";
	for (const Frame* f : { &before, &chosen })
		for (int row : { captionRow, greetingRow })
			EXPECT_LT(f->Fill(row), 0.4) << "words, not boxes, in row " << row;

	struct Probe
	{
		int x, y, rgb;
		const char* what;
	};
	const int green = 0x39cb5a, dark = 0x424542, blue = 0x3959e7, yellow = 0xf7d339, red = 0xe73c39, light = 0xcecbce;
	const Probe probes[] = {
		{ 360, 40, dark, "the first radio box, unticked" },
		{ 420, 40, green, "the second, ticked" },
		{ 540, 590, yellow, "the list's middle shows its fourth row" },
		{ 540, 665, red, "the last row reaches the clip's lower edge" },
		{ 540, 673, light, "below the edge the frame shows, not the row" },
		{ 540, 512, blue, "the second row is cut at the upper edge" },
	};
	const Probe untouched[] = {
		{ 360, 40, green, "the first radio box starts ticked" },
		{ 540, 590, blue, "the list starts at its top" },
	};
	auto check = [](const Frame& f, const Probe& p, const char* when) {
		const uint8_t* at = f.At(p.x, p.y);
		EXPECT_NEAR((p.rgb >> 16) & 255, at[0], 12) << when << ": " << p.what;
		EXPECT_NEAR((p.rgb >> 8) & 255, at[1], 12) << when << ": " << p.what;
		EXPECT_NEAR(p.rgb & 255, at[2], 12) << when << ": " << p.what;
	};
	for (const Probe& p : untouched)
		check(before, p, "before");
	for (const Probe& p : probes)
		check(after, p, "after");

	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "3" })) << output;
	Frame second;
	ASSERT_TRUE(load(3, second));
	EXPECT_EQ(chosen.RightEnd(captionRow), second.RightEnd(captionRow)) << "the second run starts in the chosen language";
	EXPECT_EQ(chosen.RightEnd(greetingRow), second.RightEnd(greetingRow));
}

// The sample screen's name field (SampleTextField): the block font at 2 pixels a font pixel,
// each glyph a solid rectangle 8 pixels wide ("i" 4) and 16 high, 2 pixels from its pen.
// A person taps the field, types on the on-screen keyboard and presses Done; the label that
// the submit message's script fills shows the typed text in green.
TEST_F(PlayerLauncherTest, TimelineTypesIntoTheSampleScreensTextField)
{
	// Touches are in the view's points: half the pixels, from the top; the field spans x -240..240 at y 100.
	std::string timeline = Timeline(
		"5 touch 0 began 110 190\n"
		"7 touch 0 ended 110 190\n"
		"10 keyboard-type Hi\n"
		"14 keyboard-done\n");
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "22", "--timeline", timeline })) << output;
	struct Screen
	{
		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		// Kit space: from the screen's centre, y up.
		const uint8_t* At(int x, int y) const { return &rgba[(size_t(479 - y) * w + 320 + x) * 4]; }
	};
	const int grey = 0x999999, white = 0xffffff, green = 0x00ff00, none = -1;
	// The field's first glyph (columns -238..-231, rows 92..107), the typed label's "H" (-238..-231,
	// rows -8..7), the gap before its "i", the "i" (-226..-223) and the field's caret after "Hi"
	// (-218..-211). The atlas is sampled bilinearly, so the probes keep off the glyphs' edge pixels.
	const struct
	{
		int x, y;
		const char* what;
	} probes[] = { { -235, 100, "field's first glyph" }, { -235, 0, "typed H" }, { -228, 0, "gap after H" }, { -224, 0, "typed i" },
		{ -235, -6, "typed H's lower part" }, { -235, 8, "above the typed H" }, { -215, 100, "caret after the field's Hi" } };
	const struct
	{
		int present;
		const char* when;
		int colours[7];
	} expected[] = {
		{ 4, "before the tap", { grey, none, none, none, none, none, none } },
		{ 13, "while typing", { white, none, none, none, none, none, white } },
		{ 22, "after Done", { white, green, none, green, green, none, none } },
	};
	for (const auto& e : expected)
	{
		Screen screen;
		char name[32];
		std::snprintf(name, sizeof(name), "/frame-%05d.png", e.present);
		ASSERT_TRUE(LoadPNGAsRGBA(frames + name, screen.w, screen.h, screen.rgba) && screen.w == 640) << e.present;
		for (size_t i = 0; i < 7; ++i)
		{
			const uint8_t* p = screen.At(probes[i].x, probes[i].y);
			int c = e.colours[i];
			bool ok = c == none ? !MovieFrames::Shows(p, 0, 255, 0) && !MovieFrames::Shows(p, 255, 255, 255)
								: MovieFrames::Shows(p, c >> 16, (c >> 8) & 255, c & 255);
			EXPECT_TRUE(ok) << e.when << ", " << probes[i].what << ": " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]);
		}
	}
}

// The stage camera's layer (an orthographic camera that clears depth only, one stage
// pixel a screen pixel from the top left) shows the sample button four times its size
// at (40, 600), so 160 x 64 pixels, and the text field twice its size at (30, 520): a
// white box of 240 x 40 pixels with the field's text in black. The timeline taps the
// button's middle (touches are in the view's points, two pixels a point). The press
// takes the button to its down frame, whose face is a new object under the finger that
// never moved: it takes the first face's place, so nothing goes out or comes over, and
// the release over it clicks it.
TEST_F(PlayerLauncherTest, TimelineTapsReachTheButtonOnTheStageCameraLayer)
{
	std::string timeline = Timeline(
		"8 touch 0 began 60 316\n"
		"10 touch 0 ended 60 316\n");
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "16", "--timeline", timeline })) << output;
	size_t at = 0;
	for (const char* line : { "Sample button heard pointerOver from face", "Sample button heard pointerDown from face",
			 "Sample button heard pointerMove from face", "Sample button heard pointerUp from face",
			 "Sample button heard pointerClick from face" })
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
	EXPECT_EQ(1u, Count("Sample button heard pointerDown"));
	EXPECT_EQ(1u, Count("Sample button heard pointerClick"));
	EXPECT_EQ(1u, Count("Sample button heard pointerOver"));
	EXPECT_EQ(0u, Count("Sample button heard pointerOut")) << "the finger was lifted over the button";
	EXPECT_EQ(0u, Count("found no sound manager")) << "the click plays through the scene's sound manager\n" << output;

	MovieFrames f(frames);
	ASSERT_TRUE(f.Load(6));
	struct Expected
	{
		int x, y, r, g, b;
		const char* what;
	};
	const Expected pixels[] = {
		{ 120, 632, 32, 96, 160, "button face (2060a0), drawn after the scene's camera" },
		{ 42, 602, 32, 96, 160, "button face, its top-left corner" },
		{ 197, 661, 32, 96, 160, "button face, its bottom-right corner" },
		{ 36, 632, 49, 77, 132, "left of the button: the background" },
		{ 260, 556, 255, 255, 255, "text field box, lower right, past the text" },
		{ 120, 562, 49, 77, 132, "below the text field" },
	};
	for (const Expected& e : pixels)
	{
		const uint8_t* p = f.Pixel(e.x, e.y);
		EXPECT_TRUE(MovieFrames::Shows(p, e.r, e.g, e.b)) << e.what << ": " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]);
	}
	// The field's text: dark glyph pixels in the box's left part, none in its right half.
	int dark = 0, darkRight = 0;
	for (int y = 520; y < 560; ++y)
		for (int x = 30; x < 270; ++x)
		{
			const uint8_t* p = f.Pixel(x, y);
			if (p[0] < 100 && p[1] < 100 && p[2] < 100)
				(x < 150 ? dark : darkRight)++;
		}
	EXPECT_GT(dark, 40);
	EXPECT_EQ(0, darkRight);
	ASSERT_TRUE(f.Load(16));
	EXPECT_TRUE(MovieFrames::Shows(f.Pixel(120, 632), 16, 48, 96)) << "after the tap the button shows its down face (103060)";
}

// The timeline's touches reach the GUI through the mouse emulation: a person presses
// the form's button, ticks its toggle, types into its text field and then slides off
// the button before lifting the finger.
TEST_F(PlayerLauncherTest, TimelineTouchesClickAButtonAndTypeIntoATextField)
{
	// Touches are in the view's points, the GUI in pixels (two a point, from the top).
	std::string timeline = Timeline(
		"5 touch 0 began 160 75\n"
		"7 touch 0 ended 160 75\n"
		"9 touch 0 began 160 125\n"
		"11 touch 0 ended 160 125\n"
		"13 touch 0 began 160 170\n"
		"15 touch 0 ended 160 170\n"
		"17 keyboard-type Ada Lovelace Byron\n"
		"19 keyboard-done\n"
		"21 touch 0 began 160 75\n"
		"23 touch 0 moved 160 300\n"
		"25 touch 0 ended 160 300\n");
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/GUIFormScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frames", frames, "--frame-count", "32", "--timeline", timeline }))
		<< output;
	size_t at = 0;
	for (const char* line : { "Button clicked 1", "Toggle now True", "Field now \"Ada Lovelace\"",
			 "Field finished with \"Ada Lovelace\"" })
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
	EXPECT_EQ(std::string::npos, output.find("Button clicked 2")) << "released outside the button";
	EXPECT_EQ(1u, Count("Field finished with"));

	std::vector<uint8_t> rgba;
	int w = 0, h = 0;
	ASSERT_TRUE(LoadPNGAsRGBA(frames + "/frame-00032.png", w, h, rgba));
	ASSERT_EQ(640, w);
	auto at_ = [&](int x, int y) { return &rgba[(size_t(y) * w + x) * 4]; };
	ExpectPixels(rgba, w,
				 { { 10, 10, 49, 77, 132, "background outside the form" },
				   { 100, 120, 181, 181, 181, "button face, released" },
				   { 100, 260, 123, 182, 255, "toggle face, on" },
				   { 100, 370, 49, 49, 49, "text field face" },
				   { 80, 150, 255, 255, 255, "button frame, left edge" } },
				 4);
	// The typed text is drawn in light glyphs at the field's upper left, not beyond its rectangle.
	int glyphPixels = 0, outside = 0;
	for (int y = 300; y < 380; ++y)
		for (int x = 80; x < 560; ++x)
		{
			const uint8_t* p = at_(x, y);
			bool light = p[0] > 150 && p[1] > 150 && p[2] > 150;
			bool frame = x == 80 || x == 559 || y == 300 || y == 379;
			if (light && !frame)
				(x < 220 && y < 330 ? glyphPixels : outside)++;
		}
	EXPECT_GT(glyphPixels, 60);
	EXPECT_EQ(0, outside);
}

// The widget kit's on-screen log: one automatic-layout label per line, oldest first, stacked
// from the screen's top left in the built-in skin. Rows of light glyph pixels form three bands
// whose right ends follow the lines' lengths (3, 24 and 12 letters).
TEST_F(PlayerLauncherTest, TheKitsDebugLogShowsItsLinesAsLabels)
{
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/DebugLogScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frames", frames, "--frame-count", "3" })) << output;
	std::vector<uint8_t> rgba;
	int w = 0, h = 0;
	ASSERT_TRUE(LoadPNGAsRGBA(frames + "/frame-00003.png", w, h, rgba));
	ASSERT_EQ(640, w);
	struct Band
	{
		int top, bottom, right;
	};
	std::vector<Band> bands;
	for (int y = 0; y < 160; ++y)
	{
		int right = -1;
		for (int x = 0; x < 600; ++x)
		{
			const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
			if (p[0] > 150 && p[1] > 150 && p[2] > 150)
				right = x;
		}
		if (right < 0)
			continue;
		if (bands.empty() || bands.back().bottom + 1 < y)
			bands.push_back({ y, y, right });
		bands.back().bottom = y;
		bands.back().right = std::max(bands.back().right, right);
	}
	ASSERT_EQ(3u, bands.size()) << "one label a line";
	EXPECT_LT(bands[0].right, bands[2].right) << "the 3 letters end before the 12";
	EXPECT_LT(bands[2].right, bands[1].right) << "the 12 letters end before the 24";
	EXPECT_LT(bands[0].top, 30) << "from the top left";
}

TEST_F(PlayerLauncherTest, PlaysOnAnES1ContextWhenAskedTo)
{
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "5", "--gles", "1" })) << output;
	EXPECT_EQ(1u, Count("Creating OpenGLES1.x graphics device")) << output;
	EXPECT_EQ(0u, Count("Creating OpenGLES2.0 graphics device"));
	EXPECT_EQ(1u, Count("-> applicationWillTerminate()"));
	EXPECT_GE(CountFrames(), 5);
	int w = 0, h = 0;
	std::vector<uint8_t> rgba;
	ASSERT_TRUE(LoadPNGAsRGBA(frames + "/frame-00005.png", w, h, rgba));
	EXPECT_EQ(640, w);
	EXPECT_EQ(960, h);
}

// The steady frames' CPU is printed once, after the last frame and before the clean-up, for the
// frames after the one asked for; a run without the option prints no figure.
TEST_F(PlayerLauncherTest, PrintsTheCpuOfTheFramesAfterTheOneAskedFor)
{
	ASSERT_EQ(0, RunSample({ "--frame-count", "6", "--cpu-from", "2" })) << output;
	const std::string figure = "orvex-player: CPU seconds of frames 3 to 6: ";
	ASSERT_EQ(1u, Count(figure)) << output;
	const size_t at = output.find(figure);
	EXPECT_LT(at, output.find("-> applicationWillTerminate()")) << output;
	const char* number = output.c_str() + at + figure.size();
	char* end = nullptr;
	const double seconds = std::strtod(number, &end);
	EXPECT_NE(number, end) << output;
	EXPECT_GE(seconds, 0.0) << output;
	EXPECT_LT(seconds, 60.0) << output;

	ASSERT_EQ(0, RunSample({ "--frame-count", "3" })) << output;
	EXPECT_EQ(0u, Count("CPU seconds")) << output;
}

// The figure after a line's label, in MiB; -1 when the label is missing.
double MiBAfter(const std::string& output, const std::string& label)
{
	size_t at = output.find(label);
	return at == std::string::npos ? -1 : std::strtod(output.c_str() + at + label.size(), nullptr);
}

TEST_F(PlayerLauncherTest, TheMemoryReportGivesThePeakAndWhatHeldIt)
{
	ASSERT_EQ(0, RunSample({ "--frame-count", "20", "--memory-report" })) << output;
	const double peak = MiBAfter(output, "memory: peak resident ");
	const size_t sampled = output.find("memory: at the sampled peak, ");
	ASSERT_NE(std::string::npos, sampled) << output;
	const double atSample = MiBAfter(output.substr(sampled), " in, ");
	EXPECT_GE(peak, atSample) << output;
	EXPECT_GT(atSample, 20.0) << output;
	double parts = 0;
	for (const char* label : { "Mesa's and LLVM's libraries", "managed runtime's library and assemblies",
			 "player (engine, compiled managed code)", "other libraries", "heap and anonymous memory" })
	{
		const double part = MiBAfter(output, label);
		EXPECT_GT(part, 0.0) << label << "\n" << output;
		parts += part;
	}
	// The parts are rounded to a tenth each, and the mappings are read just after the resident figure.
	EXPECT_NEAR(atSample, parts, 2.0) << output;
	EXPECT_GT(MiBAfter(output, "engine heap (memory manager)"), 0.0) << output;
	EXPECT_GT(MiBAfter(output, "memory: engine heap peak "), 0.0) << output;
	EXPECT_NE(std::string::npos, output.find("ALLOC_GFX ")) << output;
	// The assemblies' load ends with a full collection.
	const size_t full = output.find(" full collections in the run");
	ASSERT_NE(std::string::npos, full) << output;
	EXPECT_GE(std::atoi(output.c_str() + output.rfind(' ', full - 1) + 1), 1) << output;

	ASSERT_EQ(0, RunSample({ "--frame-count", "3" })) << output;
	EXPECT_EQ(0u, Count("memory:")) << output;
}

// The sample's Data folder, but for its Managed folder (made empty), as links; the sample's
// Data folder is answered.
fs::path LinkSampleDataButManaged(const fs::path& at)
{
	const fs::path sample = fs::path(ORVEX_SAMPLE_BUNDLE) / "Data";
	fs::create_directories(at / "Data" / "Managed");
	for (const auto& entry : fs::directory_iterator(sample))
		if (entry.path().filename() != "Managed")
			fs::create_symlink(entry.path(), at / "Data" / entry.path().filename());
	return sample;
}

// A bundle whose data are the sample's (linked), with one file of its Data/Managed folder
// replaced by the given bytes or, without bytes, missing.
fs::path BundleWithManagedFile(const fs::path& at, const std::string& name, const std::string* bytes)
{
	const fs::path sample = LinkSampleDataButManaged(at);
	for (const auto& entry : fs::directory_iterator(sample / "Managed"))
		if (entry.path().filename() != name)
			fs::create_symlink(entry.path(), at / "Data" / "Managed" / entry.path().filename());
	if (bytes)
		std::ofstream(at / "Data" / "Managed" / name, std::ios::binary) << *bytes;
	return at;
}

std::string FileBytes(const fs::path& path, size_t most = std::string::npos)
{
	std::ifstream in(path, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	return bytes.substr(0, most);
}

TEST_F(PlayerLauncherTest, StartUpFailuresEndWithTheirLineAndStatus)
{
	// Bundles that lack one piece of the sample's.
	fs::path noMainData = root / "NoMainData";
	fs::create_directories(noMainData / "Data");
	fs::create_directory_symlink(fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "Managed", noMainData / "Data" / "Managed");
	fs::path noManaged = root / "NoManaged";
	fs::create_directories(noManaged / "Data");
	fs::create_symlink(fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "mainData", noManaged / "Data" / "mainData");

	// Bundles with a script assembly missing, empty or cut, as the runtime would end the process
	// on them (SIGABRT): each is refused by name, with what needs it, before it reaches the runtime.
	const fs::path managed = fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "Managed";
	const std::string scripts = FileBytes(managed / "OrvexGameScripts.dll");
	const std::string empty, cut96 = scripts.substr(0, 96421), cut45 = scripts.substr(0, 45324);
	const std::string engine = FileBytes(managed / "OrvexEngine.dll", 100000);
	const std::string markup = FileBytes(managed / "OrvexSwfMarkup.dll", 2000);
	auto damaged = [&](const char* folder, const char* file, const std::string* bytes) {
		return BundleWithManagedFile(root / folder, file, bytes).string();
	};

	struct Case
	{
		std::vector<std::string> args;
		int status;
		const char* text;
		const char* neverLoaded = nullptr;   // a script assembly that must not reach the runtime
		// The rest of the line after text's number, when it depends on how the assembly is laid out.
		const char* textAfterNumber = nullptr;
	};
	// A start-up that fails counts as an error of the run: the last line agrees with status 1.
	const Case cases[] = {
		{ { "--bundle", damaged("Deleted", "OrvexGameScripts.dll", nullptr) }, 1,
		  "needs 'Managed/OrvexGameScripts.dll', which is missing\n", "OrvexGameScripts.dll" },
		{ { "--bundle", damaged("Empty", "OrvexGameScripts.dll", &empty) }, 1,
		  "The script assembly 'Managed/OrvexGameScripts.dll' is empty\n", "OrvexGameScripts.dll" },
		{ { "--bundle", damaged("Cut96421", "OrvexGameScripts.dll", &cut96) }, 1,
		  "The script assembly 'Managed/OrvexGameScripts.dll' is damaged: its section 1 ends at byte ",
		  "OrvexGameScripts.dll", ", past the file's 96421 bytes\n" },
		{ { "--bundle", damaged("Cut45324", "OrvexGameScripts.dll", &cut45) }, 1,
		  "The script assembly 'Managed/OrvexGameScripts.dll' is damaged: ", "OrvexGameScripts.dll" },
		{ { "--bundle", damaged("CutEngine", "OrvexEngine.dll", &engine) }, 1,
		  "The script assembly 'Managed/OrvexEngine.dll' is damaged: ", "OrvexEngine.dll" },
		// The movie player loads its markup reader only when a text needs it, yet is refused with it.
		{ { "--bundle", damaged("CutMarkup", "OrvexSwfMarkup.dll", &markup) }, 1,
		  "The script assembly 'Managed/OrvexSwfPlayer.dll' loads 'Managed/OrvexSwfMarkup.dll', which is refused\n",
		  "OrvexSwfPlayer.dll" },
		{ { "--bundle", (root / "Nothing").string() }, 2, "no bundle folder" },
		{ { "--frames", "x" }, 2, "--bundle <folder> is required" },
		{ { "--frame-step", "0" }, 2, "--frame-step takes a number from 1" },
		{ { "--bundle", noMainData.string() }, 1, "No mainData file was found, quitting player!\n   engine intialization failed\n" },
		{ { "--bundle", noManaged.string() }, 1, "   mono intialization failed\n" },
		// The sample's player has no ahead-of-time code of the collecting scripts that this bundle names.
		// A user folder of this run's own: beside the shared bundle, a run of another suspend policy
		// at the same time would hold the same store.
		{ { "--bundle", std::string(ORVEX_TESTS_BUNDLES) + "/CollectingScriptBundle", "--user-folder",
			  (root / "collecting-user").string() }, 1,
		  "The script assembly 'Managed/OrvexCollectingScripts.dll' has no ahead-of-time module in the player\n" },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.status, Run(c.args)) << c.args.back() << "\n" << output;
		EXPECT_NE(std::string::npos, output.find(c.text)) << c.args.back() << "\n" << output;
		if (c.textAfterNumber && output.find(c.text) != std::string::npos)
		{
			size_t number = output.find(c.text) + std::strlen(c.text);
			size_t digits = output.find_first_not_of("0123456789", number);
			EXPECT_LT(number, digits) << output;
			EXPECT_EQ(digits, output.find(c.textAfterNumber, number)) << output;
		}
		if (c.status == 1)
			EXPECT_NE(std::string::npos, LastLine().find(std::string("the start-up failed)"))) << c.args.back() << "\n" << output;
		else
			EXPECT_NE(0u, LastLine().rfind("orvex-player: the run logged", 0)) << "a refused command line plays nothing\n" << output;
		if (c.neverLoaded)
			EXPECT_EQ(std::string::npos, output.find(std::string("Managed/") + c.neverLoaded + " into Orvex Child Domain"))
				<< c.args.back() << "\n" << output;
	}
}

// A copy of the sample bundle (its Data/Managed files hard links, or copies where the temporary
// folder is on another disk: the runtime follows symbolic links to the files beside their
// targets) with one file replaced by `make`, given its path.
template<class Make>
fs::path BundleWithManagedEntry(const fs::path& at, const std::string& name, Make make)
{
	const fs::path sample = LinkSampleDataButManaged(at);
	for (const auto& entry : fs::recursive_directory_iterator(sample / "Managed"))
	{
		const fs::path copy = at / "Data" / "Managed" / fs::relative(entry.path(), sample / "Managed");
		std::error_code failure;
		if (entry.is_directory())
			fs::create_directories(copy);
		else if (fs::create_hard_link(entry.path(), copy, failure), failure)
			fs::copy_file(entry.path(), copy);
	}
	fs::remove(at / name);
	make(at / name);
	return at;
}

// A named pipe or a device in the place of a file that the player, the runtime or the shell opens
// from the bundle holds no open for ever: the start-up ends with a line naming it and status 1.
TEST_F(PlayerLauncherTest, AFileOfTheBundleThatIsNotARegularFileEndsTheStartUpWithALineNamingIt)
{
	auto pipe = [](const fs::path& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); };
	auto device = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
	struct Case
	{
		const char* folder;
		const char* file;   // in the bundle
		std::function<void(const fs::path&)> make;
		const char* fault;
	};
	const char* const aPipe = "is a named pipe, not a regular file";
	const Case cases[] = {
		{ "Engine", "Data/Managed/OrvexEngine.dll", pipe, aPipe },
		{ "CoreImage", "Data/Managed/mscorlib.dll.so", pipe, aPipe },
		{ "RuntimeConfiguration", "Data/Managed/mono/config", pipe, aPipe },
		{ "RuntimeConfigurationDevice", "Data/Managed/mono/config", device, "is a character device, not a regular file" },
		{ "AssemblyConfiguration", "Data/Managed/OrvexGameScripts.dll.config", pipe, aPipe },
		{ "InfoPlist", "Info.plist", pipe, aPipe },
	};
	runLimitSeconds = 60;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.folder);
		const fs::path bundle = BundleWithManagedEntry(root / c.folder, c.file, c.make);
		const auto started = std::chrono::steady_clock::now();
		EXPECT_EQ(1, RunBundle(ORVEX_PLAYER_PATH, bundle.string(), { "--frame-count", "3" })) << output;
		EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
		const std::string named = (bundle / c.file).string() + (c.file == std::string("Info.plist") ? " " : "' ") + c.fault;
		EXPECT_EQ(1u, Count(named)) << output;
		EXPECT_EQ(0u, Count("Begin MonoManager ReloadAssembly")) << "refused before the runtime loads an assembly\n" << output;
	}
}

// A copy of an assembly with one row of one metadata table changed: `change` is given each row's
// file offset and the table's place until it changes one.
template<class Change>
std::string WithTableRowChanged(std::string bytes, int table, Change change)
{
	MetadataTablePlace place;
	if (!FindMetadataTable(bytes.data(), bytes.size(), table, place))
		return std::string();
	const size_t rows = place.rows - reinterpret_cast<const uint8_t*>(bytes.data());
	for (uint32_t row = 0; row < place.rowCount; row++)
		if (change(row, rows + size_t(row) * place.rowSize, place, bytes))
			return bytes;
	return std::string();
}

uint16_t Word16(const std::string& bytes, size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); }

// The first flipped bit in each of `slices` equal parts of the file that the assembly check refuses.
std::vector<std::string> RefusedBitFlips(const std::string& bytes, int slices)
{
	std::vector<std::string> flipped;
	for (int slice = 0; slice < slices; slice++)
	{
		for (size_t at = bytes.size() * slice / slices; at < bytes.size() * (slice + 1) / slices; at += 7)
		{
			std::string copy = bytes, problem;
			copy[at] = char(copy[at] ^ (1 << (at % 8)));
			if (!CheckAssemblyBytes(copy.data(), copy.size(), problem))
			{
				flipped.push_back(copy);
				break;
			}
		}
	}
	return flipped;
}

// Assemblies damaged as one flipped bit leaves them, on which the runtime crashes (a method handed
// another's generic parameter) or asserts (a field's signature past the blob heap), and class
// libraries and their images that are empty, cut or differ from the build's by a bit, which the
// runtime ends the process on or fails inside: each start-up ends soon
// with a line that names the file, the closing line and status 1, no signal.
TEST_F(PlayerLauncherTest, DamagedAssembliesEndTheStartUpWithALineNamingThem)
{
	const fs::path managed = fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "Managed";
	const std::string scripts = FileBytes(managed / "OrvexGameScripts.dll");
	const int kGenericParam = 0x2A, kOwner = 2, kField = 0x04, kSignature = 2;
	// Bit 6 of an owner's first byte flipped, at the first row where that puts it before the row above.
	const std::string owners = WithTableRowChanged(scripts, kGenericParam,
		[](uint32_t row, size_t at, const MetadataTablePlace& place, std::string& b) {
			const size_t owner = at + place.columnOffsets[kOwner];
			if (row == 0 || (Word16(b, owner) ^ 0x40) >= Word16(b, owner - place.rowSize))
				return false;
			b[owner] = char(b[owner] ^ 0x40);
			return true;
		});
	// The first field's signature past the heap that two-byte offsets reach.
	const std::string fields = WithTableRowChanged(FileBytes(managed / "OrvexGameFirstPass.dll"), kField,
		[](uint32_t, size_t at, const MetadataTablePlace& place, std::string& b) {
			b[at + place.columnOffsets[kSignature]] = b[at + place.columnOffsets[kSignature] + 1] = char(0xFF);
			return true;
		});
	const std::string core = FileBytes(managed / "mscorlib.dll"), empty, cutCore = core.substr(0, core.size() / 2);
	const std::string coreImage = FileBytes(managed / "mscorlib.dll.so"), cutCoreImage = coreImage.substr(0, coreImage.size() / 2);
	const std::string systemImage = FileBytes(managed / "System.dll.so");
	// One bit of machine code or of instructions flipped: the structure stays sound, the runtime
	// fails inside the code (SIGSEGV, SIGABRT) or runs other instructions.
	const auto flipped = [](std::string bytes, size_t at, int bit) {
		bytes[at] = char(bytes[at] ^ (1 << bit));
		return bytes;
	};
	const std::string flippedCoreImage = flipped(coreImage, 2541525, 6);
	const std::string flippedXmlImage = flipped(FileBytes(managed / "System.Xml.dll.so"), 9000000, 3);
	const std::string flippedCore = flipped(core, 0x400, 2);
	ASSERT_FALSE(owners.empty());
	ASSERT_FALSE(fields.empty());

	struct Case
	{
		const char* folder;
		const char* file;
		const std::string* bytes;   // null: the file is missing
		std::string line;
	};
	const Case cases[] = {
		{ "Owners", "OrvexGameScripts.dll", &owners, "The script assembly 'Managed/OrvexGameScripts.dll' is damaged: row " },
		{ "Fields", "OrvexGameFirstPass.dll", &fields,
		  "The script assembly 'Managed/OrvexGameFirstPass.dll' is damaged: row 1 of its Field table has a blob at 65535 that runs past its heap\n" },
		{ "MissingCore", "mscorlib.dll", nullptr, "/MissingCore/Data/Managed/mscorlib.dll' is missing\n" },
		{ "EmptyCore", "mscorlib.dll", &empty, "/EmptyCore/Data/Managed/mscorlib.dll' is empty\n" },
		{ "CutCore", "mscorlib.dll", &cutCore, "/CutCore/Data/Managed/mscorlib.dll' is damaged: its section " },
		// A class library that the compiled code needs, not listed: named by its own line too.
		{ "EmptySystem", "System.dll", &empty, "/EmptySystem/Data/Managed/System.dll' is empty\n" },
		// The core library's code, which the runtime loads from its image as it starts (SIGABRT, SIGSEGV).
		{ "MissingCoreImage", "mscorlib.dll.so", nullptr,
		  "/MissingCoreImage/Data/Managed/mscorlib.dll.so' of the core library cannot be used: it is missing\n" },
		{ "CutCoreImage", "mscorlib.dll.so", &cutCoreImage,
		  "/CutCoreImage/Data/Managed/mscorlib.dll.so' of the core library cannot be used: its section headers lie outside the file\n" },
		{ "OtherCoreImage", "mscorlib.dll.so", &systemImage,
		  "/OtherCoreImage/Data/Managed/mscorlib.dll.so' of the core library cannot be used: it holds the code of 'System'\n" },
		// Class libraries and images whose bytes differ from the build's, loaded at the start or later.
		{ "FlippedCoreImage", "mscorlib.dll.so", &flippedCoreImage,
		  "The ahead-of-time image '" + (root / "FlippedCoreImage/Data/Managed/mscorlib.dll.so").string() +
			  "' is not the one the build made (its content differs)\n" },
		{ "FlippedXmlImage", "System.Xml.dll.so", &flippedXmlImage,
		  "The ahead-of-time image '" + (root / "FlippedXmlImage/Data/Managed/System.Xml.dll.so").string() +
			  "' is not the one the build made (its content differs)\n" },
		{ "FlippedCore", "mscorlib.dll", &flippedCore,
		  "The assembly '" + (root / "FlippedCore/Data/Managed/mscorlib.dll").string() +
			  "' is not the one the build made (its content differs)\n" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.folder);
		const fs::path bundle = BundleWithManagedFile(root / c.folder, c.file, c.bytes);
		// The runtime looks for an assembly's image beside the file that a link names.
		const std::string file = c.file;
		if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0)
		{
			const std::string assembly = file.substr(0, file.size() - 3);
			fs::remove(bundle / "Data" / "Managed" / assembly);
			fs::copy_file(managed / assembly, bundle / "Data" / "Managed" / assembly);
		}
		const auto started = std::chrono::steady_clock::now();
		EXPECT_EQ(1, Run({ "--bundle", bundle.string(), "--frame-count", "3" }))
			<< output;
		EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
		EXPECT_NE(std::string::npos, output.find(c.line)) << output;
		EXPECT_NE(std::string::npos, LastLine().find("the start-up failed)")) << output;
	}

	// Bits flipped all over the game's scripts: each start-up with one the check refuses ends the same way.
	const std::vector<std::string> flips = RefusedBitFlips(scripts, 8);
	EXPECT_GE(flips.size(), 6u) << "most parts of an assembly are checked";
	for (size_t i = 0; i < flips.size(); i++)
	{
		EXPECT_EQ(1, Run({ "--bundle", BundleWithManagedFile(root / ("Flip" + std::to_string(i)), "OrvexGameScripts.dll", &flips[i]).string(),
			"--frame-count", "3" })) << output;
		EXPECT_NE(std::string::npos, output.find("The script assembly 'Managed/OrvexGameScripts.dll' is damaged: ")) << output;
		EXPECT_NE(std::string::npos, LastLine().find("the start-up failed)")) << output;
	}
	rusage children;
	getrusage(RUSAGE_CHILDREN, &children);
	EXPECT_LT(children.ru_maxrss, 1024L * 1024) << "kilobytes at the most of any run";
}

// A copy with one bit flipped `offset` bytes into the first place that holds `pattern`; empty when none does.
std::string WithBitFlipped(std::string bytes, const std::string& pattern, size_t offset, int bit)
{
	const size_t at = bytes.find(pattern);
	if (at == std::string::npos)
		return std::string();
	bytes[at + offset] = char(bytes[at + offset] ^ (1 << bit));
	return bytes;
}

uint32_t Word32(const std::string& bytes, size_t at) { return Word16(bytes, at) | uint32_t(Word16(bytes, at + 2)) << 16; }

// A copy with one bit of the first instruction of the first method that has a body flipped.
std::string WithFirstInstructionFlipped(std::string bytes)
{
	const int kMethodDef = 0x06;
	MetadataTablePlace place;
	if (!FindMetadataTable(bytes.data(), bytes.size(), kMethodDef, place))
		return std::string();
	const size_t rows = place.rows - reinterpret_cast<const uint8_t*>(bytes.data());
	uint32_t rva = 0;
	for (uint32_t row = 0; row < place.rowCount && rva == 0; row++)
		rva = Word32(bytes, rows + size_t(row) * place.rowSize);
	// The section that holds the body: its headers follow the PE file and optional headers.
	const size_t pe = Word32(bytes, 0x3C), sections = pe + 24 + Word16(bytes, pe + 20);
	for (uint16_t i = 0; i < Word16(bytes, pe + 6); i++)
	{
		const size_t header = sections + 40u * i;
		const uint32_t address = Word32(bytes, header + 12), length = Word32(bytes, header + 16);
		if (rva < address || rva - address >= length)
			continue;
		const size_t body = Word32(bytes, header + 20) + (rva - address);
		const bool tiny = (uint8_t(bytes[body]) & 0x3) == 0x2;
		const size_t code = body + (tiny ? 1 : (uint8_t(bytes[body + 1]) >> 4) * 4u);
		bytes[code] = char(bytes[code] ^ 0x01);
		return bytes;
	}
	return std::string();
}

std::string Utf16(const std::string& text)
{
	std::string wide;
	for (char c : text)
		wide += { c, '\0' };
	return wide;
}

// Damage that keeps an assembly's metadata sound (a member renamed in the string heap, a
// changed string literal, a changed instruction) keeps its build identity too; the runtime
// then runs the compiled code of the original over it, or ends the process (the renamed class).
// Each start-up ends soon with a line that names the file, the closing line and status 1.
TEST_F(PlayerLauncherTest, AssembliesThatDifferFromTheirCompiledCodeEndTheStartUpWithALineNamingThem)
{
	const fs::path managed = fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "Managed";
	const std::string firstPass = FileBytes(managed / "OrvexGameFirstPass.dll");
	const std::string scripts = FileBytes(managed / "OrvexGameScripts.dll");
	const std::string markup = FileBytes(managed / "OrvexSwfMarkup.dll");
	const std::string engine = FileBytes(managed / "OrvexEngine.dll");
	struct Case
	{
		const char* folder;
		const char* file;
		std::string bytes;
		const char* line;
	};
	const Case cases[] = {
		{ "Strings", "OrvexGameFirstPass.dll", WithBitFlipped(firstPass, std::string("\0Dispose\0", 9), 4, 0),
		  "The script assembly 'Managed/OrvexGameFirstPass.dll' is not the one the player's ahead-of-time module was compiled from (its content differs)\n" },
		// The engine's class renamed: SIGABRT as the scene's objects are made.
		{ "EngineStrings", "OrvexEngine.dll", WithBitFlipped(engine, std::string("\0Transform\0", 11), 2, 0),
		  "The script assembly 'Managed/OrvexEngine.dll' is not the one the player's ahead-of-time module was compiled from (its content differs)\n" },
		{ "UserStrings", "OrvexGameFirstPass.dll", WithBitFlipped(firstPass, Utf16("holds no JSON object"), 0, 0),
		  "The script assembly 'Managed/OrvexGameFirstPass.dll' is not the one the player's ahead-of-time module was compiled from (its content differs)\n" },
		{ "Code", "OrvexGameScripts.dll", WithFirstInstructionFlipped(scripts),
		  "The script assembly 'Managed/OrvexGameScripts.dll' is not the one the player's ahead-of-time module was compiled from (its content differs)\n" },
		// Not listed: the movie player loads it by name, and is refused with it.
		{ "CompanionStrings", "OrvexSwfMarkup.dll", WithBitFlipped(markup, std::string("\0System.Xml\0", 12), 1, 1),
		  "The assembly 'Managed/OrvexSwfMarkup.dll' is not the one the player's ahead-of-time module was compiled from (its content differs)\n" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.folder);
		std::string problem;
		ASSERT_FALSE(c.bytes.empty());
		ASSERT_TRUE(CheckAssemblyBytes(c.bytes.data(), c.bytes.size(), problem)) << "the damage keeps the structure sound: " << problem;
		const auto started = std::chrono::steady_clock::now();
		EXPECT_EQ(1, Run({ "--bundle", BundleWithManagedFile(root / c.folder, c.file, &c.bytes).string(), "--frame-count", "3" }))
			<< output;
		EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
		EXPECT_NE(std::string::npos, output.find(c.line)) << output;
		EXPECT_NE(std::string::npos, LastLine().find("the start-up failed)")) << output;
	}
}

// A frames folder that takes no file at all, and one whose later frame names are taken by
// folders: each frame not written counts as an error of the run, the first is named once with
// its reason, libpng's own lines stay out, and the status tells.
TEST_F(PlayerLauncherTest, FramesThatCannotBeWrittenAreCountedInTheLastLineAndTheStatus)
{
	// Presents 3 to 6 of a four-frame run: the first level presents two before the first refresh.
	const fs::path taken = root / "taken";
	for (int present = 3; present <= 6; ++present)
	{
		char name[32];
		std::snprintf(name, sizeof(name), "frame-%05d.png", present);
		fs::create_directories(taken / name / "inside");
	}
	struct Case
	{
		std::string folder;
		const char* firstNotWritten;
		const char* reason;
		const char* lastLine;
	};
	// The kernel's own folder takes no new file, also for root.
	const Case cases[] = {
		{ "/sys", "/sys/frame-00001.png", "", "orvex-player: the run logged 6 errors (6 frames not written)" },
		{ taken.string(), "/frame-00003.png", std::strerror(EISDIR), "orvex-player: the run logged 4 errors (4 frames not written)" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.folder);
		EXPECT_EQ(1, RunSample({ "--frames", c.folder, "--frame-count", "4" })) << output;
		EXPECT_EQ(1u, Count("orvex-player: cannot write the frame ")) << output;
		const size_t named = output.find("orvex-player: cannot write the frame ");
		ASSERT_NE(std::string::npos, named);
		const std::string line = output.substr(named, output.find('\n', named) - named);
		EXPECT_NE(std::string::npos, line.find(std::string(c.firstNotWritten) + ": " + c.reason)) << line;
		EXPECT_EQ(0u, Count("Write Error")) << output;
		EXPECT_EQ(0u, Count("libpng")) << output;
		EXPECT_EQ(c.lastLine, LastLine()) << output;
	}
	EXPECT_TRUE(fs::exists(taken / "frame-00001.png")) << "the frames that could be written are there";
	EXPECT_TRUE(fs::exists(taken / "frame-00003.png" / "inside")) << "folders with frame names are not removed";
}

// A sound file that cannot be made or written is named once with its reason before anything
// plays, and the status tells; no source reports the audio kit's stopped system.
TEST_F(PlayerLauncherTest, ASoundFileThatCannotBeWrittenIsNamedAndFailsTheRun)
{
	struct Case
	{
		std::string path;
		const char* reason;
	};
	const Case cases[] = {
		{ root.string(), std::strerror(EISDIR) },
		{ (root / "missing" / "sound.wav").string(), std::strerror(ENOENT) },
		{ "/dev/full", std::strerror(ENOSPC) },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.path);
		EXPECT_EQ(1, RunSample({ "--audio-output", "wav:" + c.path, "--frame-count", "4" })) << output;
		EXPECT_EQ(1u, Count("orvex-player: cannot write the sound to " + c.path + ": " + c.reason + "\n")) << output;
		EXPECT_EQ(0u, Count("The system has not been started.")) << output;
	}
	EXPECT_EQ(0, RunSample({ "--audio-output", "wav-per-frame:" + (root / "sound.wav").string(), "--frame-count", "4" })) << output;
	EXPECT_GT(fs::file_size(root / "sound.wav"), 44u) << "a file that can be written gets the mix";
}

uint32_t LittleEndian32(const std::string& bytes, size_t at)
{
	uint32_t value = 0;
	for (int i = 3; i >= 0; --i)
		value = value << 8 | uint8_t(bytes[at + size_t(i)]);
	return value;
}

// A sound file whose disk fills during the run (a file size limit here) is named once with the
// reason, the run fails, and the file holds whole sound frames that its header counts.
TEST_F(PlayerLauncherTest, ASoundFileWhoseDiskFillsDuringTheRunIsNamedAndFailsTheRun)
{
	fileSizeLimit = 64 * 1024;
	for (const char* output : { "wav-per-frame:", "wav:" })
	{
		SCOPED_TRACE(output);
		const std::string path = (root / "sound.wav").string();
		fs::remove_all(root / "user");
		EXPECT_EQ(1, RunSample({ "--audio-output", output + path, "--frame-count", "100" })) << this->output;
		EXPECT_EQ(1u, Count("Cannot write the sound to " + path + ": " + std::strerror(EFBIG))) << this->output;
		EXPECT_EQ("orvex-player: the run logged 1 error", LastLine()) << this->output;
		const std::string bytes = FileBytes(path);
		ASSERT_GE(bytes.size(), 44u);
		EXPECT_LE(bytes.size(), size_t(fileSizeLimit));
		EXPECT_EQ(bytes.size() - 8, LittleEndian32(bytes, 4)) << "the RIFF size";
		EXPECT_EQ(bytes.size() - 44, LittleEndian32(bytes, 40)) << "the data size";
		EXPECT_EQ(0u, (bytes.size() - 44) % 8) << "whole stereo float frames";
	}
}

// The entries of the folder that are links leading out of it: a bundle holding one breaks when
// it is moved or the build tree is rebuilt.
std::vector<std::string> LinksLeadingOut(const fs::path& folder)
{
	std::vector<std::string> out;
	const std::string inside = fs::canonical(folder).string() + "/";
	for (const auto& entry : fs::recursive_directory_iterator(folder))
	{
		if (!entry.is_symlink())
			continue;
		std::error_code failure;
		const fs::path target = fs::canonical(entry.path(), failure);
		if (failure || target.string().compare(0, inside.size(), inside) != 0)
			out.push_back(entry.path().string());
	}
	return out;
}

// A copy of the sample bundle plays where the original bundle and the build's managed folder
// cannot be reached: the player runs in a mount namespace of its own with empty folders
// mounted over both (where the host allows namespaces; the links are checked in any case).
TEST_F(PlayerLauncherTest, ABundleCopiedElsewherePlaysWithoutTheBuildTree)
{
	const fs::path sample(ORVEX_SAMPLE_BUNDLE);
	for (const fs::path& bundle : { sample, fs::path(ORVEX_TESTS_BUNDLES) })
		EXPECT_EQ(std::vector<std::string>(), LinksLeadingOut(bundle)) << bundle;

	const fs::path copy = root / "elsewhere" / "Copied";
	fs::create_directories(copy.parent_path());
	fs::copy(sample, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
	const std::string unshare = "/usr/bin/unshare";
	const std::string managed = (sample.parent_path() / "managed").string();
	const bool isolated = fs::exists(unshare) && Run({ "--mount", "--map-root-user", "true" }, unshare.c_str()) == 0;
	std::vector<std::string> play = { "--bundle", copy.string(), "--user-folder", (root / "user").string(),
		"--frame-count", "5" };
	if (isolated)
	{
		play.insert(play.begin(), { "--mount", "--map-root-user", "sh", "-c",
			"mount -t tmpfs none \"$1\" && mount -t tmpfs none \"$2\" && shift 3 && exec \"$0\" \"$@\"",
			ORVEX_PLAYER_PATH, managed, sample.string(), "--" });
		ASSERT_EQ(0, Run(play, unshare.c_str())) << output;
	}
	else
		ASSERT_EQ(0, Run(play)) << output;
	EXPECT_NE(std::string::npos, output.find("Loading " + copy.string() + "/Data/Managed/OrvexEngine.dll into")) << output;
	EXPECT_NE(std::string::npos, output.find("orvex-player: the run logged 0 errors")) << output;
	if (!isolated)
		std::printf("ran without a mount namespace of its own: only the links were checked\n");
}

// What a person who runs the launcher by hand reads when a command line or a folder is wrong;
// nothing is written before the refusal.
TEST_F(PlayerLauncherTest, WrongCommandLinesAndFoldersAreNamedInTheirMessages)
{
	fs::create_directories(root / "NotABundle");
	std::ofstream(root / "file") << "not a folder";
	std::string late = Timeline("2 resign\n3 become\n40 memory\n");
	const std::string hourly = (root / "hourly.txt").string();
	std::ofstream(hourly) << "2 clock-advance 1h\n";
	workingFolder = (root / "work").string();
	fs::create_directories(workingFolder);
	struct Case
	{
		std::vector<std::string> args;
		int status;
		std::string text;
	};
	const Case cases[] = {
		{ { "--bundle", (root / "NotABundle").string() }, 2, "NotABundle is not a bundle: it has no Data folder" },
		{ { "--bundle", ORVEX_SAMPLE_BUNDLE, "--frames", "--frame-count", "10" }, 2, "orvex-player: --frames needs a value\n" },
		{ { "--bundle", ORVEX_SAMPLE_BUNDLE, "--frame-count" }, 2, "orvex-player: --frame-count needs a value\n" },
		{ { "--bundle", ORVEX_SAMPLE_BUNDLE, "--user-folder", (root / "user").string(), "--frames",
			(root / "file" / "frames").string(), "--frame-count", "2" }, 2,
			"orvex-player: cannot make the frames folder " + (root / "file" / "frames").string() + ": Not a directory\n" },
		{ { "--bundle", ORVEX_SAMPLE_BUNDLE, "--user-folder", (root / "user").string(), "--frame-count", "5",
			"--timeline", late }, 0, "orvex-player: 1 timeline event (line 3) comes after the last frame (5) and is not played\n" },
		{ { "--bundle", ORVEX_SAMPLE_BUNDLE, "--frames", "--foo" }, 2,
			"orvex-player: --frames takes no value that starts with --, such as --foo (a file or folder of that name is ./--foo)\n" },
		{ { "--bundle", ORVEX_SAMPLE_BUNDLE, "--frame-count", "2000000" }, 2,
			"orvex-player: --frame-count takes a number from 1 to 1000000\n" },
		// The kernel's own folder takes no new folder, also for root; the refusal names the user folder.
		{ { "--bundle", ORVEX_SAMPLE_BUNDLE, "--user-folder", "/sys", "--frame-count", "2" }, 2,
			"orvex-player: the user folder /sys cannot be written: cannot make /sys/Documents (" },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.status, Run(c.args)) << c.args[1] << "\n" << output;
		EXPECT_NE(std::string::npos, output.find(c.text)) << output;
		if (c.status == 2)
			EXPECT_EQ(std::string::npos, output.find("applicationDidFinishLaunching")) << output;
	}
	// A timeline file that cannot be played is named with why, then one hint line instead of the usage.
	const Case timelines[] = {
		{ { "--timeline", hourly }, 1, "orvex-player: the timeline " + hourly + ", line 1: clock-advance takes a number of "
			"seconds (3600 for an hour, negative to go back), not \"1h\"\n" },
		{ { "--timeline", "/dev/zero" }, 1, "orvex-player: the timeline /dev/zero is larger than 1048576 bytes\n" },
		{ { "--timeline", root.string() }, 1, "orvex-player: the timeline " + root.string() + " is a folder, not a file\n" },
		{ { "--timeline", (root / "absent").string() }, 1,
			"orvex-player: cannot read the timeline " + (root / "absent").string() + ": No such file or directory\n" },
	};
	for (const Case& c : timelines)
	{
		std::vector<std::string> args = { "--bundle", ORVEX_SAMPLE_BUNDLE, "--user-folder", (root / "user").string() };
		args.insert(args.end(), c.args.begin(), c.args.end());
		EXPECT_EQ(1, Run(args)) << c.args[1] << "\n" << output;
		EXPECT_EQ(c.text + LauncherTimelineHint() + "\n", output);
	}
	EXPECT_TRUE(fs::is_empty(workingFolder)) << "no folder named after a mistyped option";
	EXPECT_FALSE(fs::exists("/sys/Documents"));

	// A user folder whose folders are there but read-only (permission bits do not stop root).
	if (::geteuid() != 0)
	{
		const fs::path readOnly = root / "read-only-user";
		for (const char* inside : { "Documents", "Library/Caches", "Library/Preferences" })
			fs::create_directories(readOnly / inside);
		for (const char* inside : { "Library/Preferences", "Library/Caches", "Documents", "Library", "" })
			fs::permissions(readOnly / inside, fs::perms::owner_read | fs::perms::owner_exec);
		EXPECT_EQ(2, Run({ "--bundle", ORVEX_SAMPLE_BUNDLE, "--user-folder", readOnly.string(), "--frame-count", "2" })) << output;
		EXPECT_NE(std::string::npos, output.find("orvex-player: the user folder " + readOnly.string() + " cannot be written: "
			"cannot write in " + readOnly.string() + "/Documents (Permission denied)")) << output;
		for (const char* inside : { "", "Library", "Documents", "Library/Caches", "Library/Preferences" })
			fs::permissions(readOnly / inside, fs::perms::owner_all);
	}
	EXPECT_TRUE(fs::is_empty(root / "NotABundle"));
	EXPECT_FALSE(fs::exists(root / "NotABundle-user"));

	// --help says what every option does, and plays nothing.
	ASSERT_EQ(0, Run({ "--help" })) << output;
	for (const char* option : { "--bundle", "--frames", "--frame-count", "--frame-step", "--timeline", "--user-folder",
			 "--game-store", "--game-player", "--game-player-alias", "--audio-output", "--gles", "--ad-calls",
			 "--clock-start", "--random-seed", "--cpu-from", "--fail-on-errors", "--help" })
		EXPECT_NE(std::string::npos, output.find(std::string("\n  ") + option + " ")) << option << "\n" << output;
	EXPECT_EQ(std::string::npos, output.find("applicationDidFinishLaunching")) << output;
}

// Relative paths name the same folders for the whole run: the saved preferences there are
// read and kept, and nothing is made inside the bundle.
TEST_F(PlayerLauncherTest, RelativePathsReadAndKeepTheSavedState)
{
	const fs::path bundle = fs::path(ORVEX_TESTS_BUNDLES) / "PreferencesScriptBundle";
	// A bundle folder of the test's own (its data the script bundle's), so that the working
	// folder can be the bundle itself.
	fs::create_directories(root / "Prefs");
	fs::create_directory_symlink(bundle / "Data", root / "Prefs" / "Data");
	fs::create_directories(root / "work");
	struct Case
	{
		const char* name;
		std::vector<std::string> args;
		fs::path preferences;
	};
	const Case cases[] = {
		{ "relative user folder", { "--bundle", bundle.string(), "--user-folder", "../saved" },
		  root / "saved/Library/Preferences/orvex.userdefaults" },
		{ "relative bundle, its default user folder", { "--bundle", "../Prefs" },
		  root / "Prefs-user/Library/Preferences/orvex.userdefaults" },
		{ "the working folder as the bundle", { "--bundle", "." }, root / "Prefs-user/Library/Preferences/orvex.userdefaults" },
	};
	const std::set<std::string> before = [&] {
		std::set<std::string> names;
		for (const auto& entry : fs::recursive_directory_iterator(bundle))
			names.insert(entry.path().string());
		return names;
	}();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		workingFolder = (root / (std::string(c.name) == "the working folder as the bundle" ? "Prefs" : "work")).string();
		fs::remove_all(root / "saved");
		fs::remove_all(root / "Prefs-user");
		std::vector<std::string> args = c.args;
		args.insert(args.end(), { "--frame-count", "3" });
		ASSERT_EQ(0, Run(args, ORVEX_COLLECTING_PLAYER_PATH)) << output;
		EXPECT_NE(std::string::npos, output.find("Saved preferences")) << output;
		EXPECT_TRUE(fs::is_regular_file(c.preferences)) << output;
		ASSERT_EQ(0, Run(args, ORVEX_COLLECTING_PLAYER_PATH)) << output;
		EXPECT_NE(std::string::npos, output.find("Read back runs=1 best=2.5 name=first run best as int=-1")) << output;
		EXPECT_EQ(std::string::npos, output.find("Saved preferences")) << output;
	}
	std::set<std::string> after;
	for (const auto& entry : fs::recursive_directory_iterator(bundle))
		after.insert(entry.path().string());
	EXPECT_EQ(before, after) << "the runs made nothing inside the bundle";
	EXPECT_EQ(1, std::distance(fs::directory_iterator(root / "Prefs"), fs::directory_iterator())) << "only Data/ is in the bundle";
}

// A frames folder holds one run's frames: a shorter run after a longer one leaves none of
// the longer one's.
TEST_F(PlayerLauncherTest, ARunsFramesNeverMixWithAnEarlierRuns)
{
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "12" })) << output;
	const int longer = CountFrames();
	EXPECT_EQ(12 + 2, longer) << "the frames asked for and the first level's two presents before the first refresh";
	std::ofstream(frames + "/notes.txt") << "kept";
	ASSERT_EQ(0, RunSample({ "--frames", frames, "--frame-count", "3" })) << output;
	EXPECT_NE(std::string::npos, output.find("orvex-player: removed " + std::to_string(longer) + " frames of an earlier run from "))
		<< output;
	EXPECT_EQ(3 + 2, CountFrames());
	EXPECT_FALSE(fs::exists(frames + "/frame-00012.png"));
	EXPECT_TRUE(fs::exists(frames + "/notes.txt")) << "only frame files are removed";
}

// A broken bundle plays an empty scene; the closing line counts what it logged, and
// --fail-on-errors makes the status tell.
TEST_F(PlayerLauncherTest, TheLastLineCountsTheLoggedErrorsWhichCanFailTheRun)
{
	const fs::path sample = fs::path(ORVEX_SAMPLE_BUNDLE);
	const fs::path broken = root / "Broken";
	fs::create_directories(broken / "Data");
	for (const auto& entry : fs::directory_iterator(sample / "Data"))
		if (entry.path().filename() != "sharedassets0.assets")
			fs::create_symlink(entry.path(), broken / "Data" / entry.path().filename());
	{
		std::ifstream in(sample / "Data" / "sharedassets0.assets", std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ASSERT_GT(bytes.size(), 200u);
		std::ofstream(broken / "Data" / "sharedassets0.assets", std::ios::binary).write(bytes.data(), bytes.size() / 3);
	}
	struct Case
	{
		std::string bundle;
		std::vector<std::string> extra;
		int status;
		bool errors;
	};
	const Case cases[] = {
		{ sample.string(), {}, 0, false },
		{ sample.string(), { "--fail-on-errors" }, 0, false },
		{ broken.string(), {}, 0, true },
		{ broken.string(), { "--fail-on-errors" }, 1, true },
	};
	for (const Case& c : cases)
	{
		std::vector<std::string> args = c.extra;
		args.insert(args.end(), { "--frame-count", "4" });
		EXPECT_EQ(c.status, RunBundle(ORVEX_PLAYER_PATH, c.bundle, args)) << c.bundle << "\n" << output;
		const size_t line = output.rfind("orvex-player: the run logged ");
		ASSERT_NE(std::string::npos, line) << output;
		EXPECT_EQ(c.errors, output.compare(line, 32, "orvex-player: the run logged 0 e") != 0) << output.substr(line);
	}
}

// Scripts that collect in Start and allocate 4 MB in every Update, while the
// loading thread idles in its poll and the job workers wait for work, and in
// the second game while the next level loads in the background.
TEST_F(PlayerLauncherTest, CollectionsDuringPlayLetThePlayerGoOn)
{
	struct Case
	{
		const char* script;
		std::vector<const char*> lines;   // in this order
	};
	const Case cases[] = {
		{ "CollectingScript", { "Collected in Start", "Allocated through 100 updates, " } },
		{ "CollectingWhileLoadingScript",
			{ "Collected in Start", "Loaded level 1", "Collected in Start", "Allocated through 100 updates, " } },
	};
	for (const Case& c : cases)
	{
		fs::remove_all(frames);
		std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/" + c.script + "Bundle";
		ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frames", frames, "--frame-count", "120" }))
			<< c.script << "\n" << output;
		size_t at = 0;
		for (const char* line : c.lines)
		{
			size_t found = output.find(line, at);
			ASSERT_NE(std::string::npos, found) << c.script << ": " << line << "\n" << output;
			at = found + 1;
		}
		EXPECT_GE(CountFrames(), 120) << c.script;
	}
}

// The sample script appends to a string at every pause and resume: the
// collections that this brings run while the player is paused or resuming.
// Five of each a frame, for 200 frames.
TEST_F(PlayerLauncherTest, OutlivesAThousandResignAndBecomeEvents)
{
	std::string events;
	for (int frame = 2; frame < 202; ++frame)
		for (int i = 0; i < 5; ++i)
			events += std::to_string(frame) + " resign\n" + std::to_string(frame) + " become\n";
	ASSERT_EQ(0, RunSample({ "--frame-count", "205", "--timeline", Timeline(events.c_str()) })) << output;
	EXPECT_EQ(1000u, Count("-> applicationWillResignActive()"));
	EXPECT_EQ(1u, Count("-> applicationWillTerminate()"));
}
}

// Ctrl-C (or a SIGTERM, or the SIGHUP of a closed terminal) ends a run as the device's quit does:
// the application terminates after its frame, the preferences set since the last save are kept,
// and the run closes with its line and a status that tells the signal.
TEST_F(PlayerLauncherTest, AnInterruptedRunQuitsAsTheDeviceDoesAndKeepsItsProgress)
{
	const std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/UnsavedProgressScriptBundle";
	struct Case
	{
		int signal;
		const char* name;
		int status;
	};
	for (const Case& c : { Case { SIGINT, "SIGINT", 130 }, Case { SIGTERM, "SIGTERM", 143 }, Case { SIGHUP, "SIGHUP", 129 } })
	{
		fs::remove_all(root / "user");
		const std::vector<std::string> args = { "--bundle", bundle, "--user-folder", (root / "user").string(),
			"--frame-count", "1000000" };
		ChildResult stopped = RunUntilLineThenSignal(args, "Progress not saved yet", c.signal);
		output = stopped.output;
		EXPECT_EQ(c.status, stopped.status) << c.name << "\n" << output;
		EXPECT_NE(std::string::npos, output.find(std::string("orvex-player: ") + c.name + " after frame ")) << output;
		EXPECT_EQ(1u, Count("-> applicationWillTerminate()")) << output;
		EXPECT_EQ("orvex-player: the run logged 0 errors", LastLine()) << c.name;

		ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frame-count", "2" })) << output;
		EXPECT_NE(std::string::npos, output.find("Kept progress of ")) << c.name << "\n" << output;
	}
}

// Scripts of the application class, played by the tests' own game.
TEST_F(PlayerLauncherTest, ScriptsLoadAndAddLevelsQuitAndKeepPreferencesAcrossRuns)
{
	auto bundle = [](const char* script) { return std::string(ORVEX_TESTS_BUNDLES) + "/" + script + "Bundle"; };
	auto expectInOrder = [this](const std::vector<const char*>& lines) {
		size_t at = 0;
		for (const char* line : lines)
		{
			size_t found = output.find(line, at);
			ASSERT_NE(std::string::npos, found) << line << "\n" << output;
			at = found + 1;
		}
	};

	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("AsyncLevelLoadScript"), { "--frames", frames, "--frame-count", "60" }))
		<< output;
	expectInOrder({ "Level load queued, done False, loading True", "Loaded level 1",
		"Level load finished, done True, loaded level 1", "Unused assets unloaded" });
	expectInOrder({ "Loaded level 1", "Started in level 1" });

	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("AdditiveLevelScript"), { "--frame-count", "60" })) << output;
	expectInOrder({ "Added asynchronously by index: 2 scripts, loaded level 0", "Added asynchronously by name: 3 scripts",
		"Added by index: 4 scripts", "Added by name: 5 scripts" });

	fs::remove_all(frames);
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("QuittingScript"), { "--frames", frames, "--frame-count", "60" }))
		<< output;
	expectInOrder({ "Quitting after 6 frames" });
	EXPECT_LT(CountFrames(), 12) << "the player ends after the loop that asked to quit";
	EXPECT_EQ("orvex-player: the run logged 0 errors", LastLine()) << "a script's quit ends the run as its last frame does";

	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("PreferencesScript"), { "--frame-count", "3" })) << output;
	expectInOrder({ "Saved preferences" });
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("PreferencesScript"), { "--frame-count", "3" })) << output;
	expectInOrder({ "Read back runs=1 best=2.5 name=first run best as int=-1" });
	EXPECT_EQ(std::string::npos, output.find("Saved preferences"));
}

// The stored quality level is read at start-up and its texture limit applied: the script's
// mipmapped columns show at full size up to level 1 of the default six ("Fastest", level 0,
// halves textures); a stored level past either end is clamped.
TEST_F(PlayerLauncherTest, TheStoredQualityLevelSetsTheTextureLimit)
{
	const std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/TextureLimitScriptBundle";
	struct Case
	{
		const char* name;
		const char* preference;   // null: none stored
		bool halved;
	};
	const Case cases[] = {
		{ "none: the file's level 3", nullptr, false },
		{ "level 3", "3", false },
		{ "level 0", "0", true },
		{ "below the first level", "-4", true },
		{ "past the last level", "10", false },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		fs::remove_all(root / "user");
		fs::remove_all(frames);
		if (c.preference)
		{
			fs::create_directories(root / "user/Library/Preferences");
			std::ofstream(root / "user/Library/Preferences/orvex.userdefaults")
				<< "orvex-user-defaults 1\nq OrvexGraphicsQuality\t" << c.preference << "\n";
		}
		ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frames", frames, "--frame-count", "4" })) << output;
		int w = 0, h = 0;
		std::vector<uint8_t> rgba;
		ASSERT_TRUE(LoadPNGAsRGBA(frames + "/frame-00004.png", w, h, rgba));
		ASSERT_GE(w, 320);
		// The first column's texel at 20, the second's at 60: black and white at full size,
		// their average over both when halved.
		const uint8_t first = rgba[(size_t(160) * w + 20) * 4], second = rgba[(size_t(160) * w + 60) * 4];
		EXPECT_EQ(255, second);
		if (c.halved)
			EXPECT_EQ(second, first);
		else
			EXPECT_LT(first, 16);
	}
}

// The timeline's person types and taps Done; the ad service fails, then loads.
TEST_F(PlayerLauncherTest, TimelineEventsReachTheKeyboardAndTheBannerOfAScript)
{
	std::string timeline = Timeline(
		"4 keyboard-type Ada Lovelace\n"
		"6 keyboard-done\n"
		"7 ad-fail 3 No inventory\n"
		"9 ad-load\n"
		"10 location 52.5 13.25\n"
		"10 remote-notification {\"aps\":{\"alert\":\"Hi\",\"badge\":\"x\"}}\n"
		"11 local-notification 0.05 Come back\n");
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/DeviceServicesScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frame-count", "20", "--timeline", timeline })) << output;
	size_t at = 0;
	for (const char* line : { "Keyboard open, done False", "Keyboard done with \"Ada Lovelace\"", "Banner failed: 3 No inventory",
			 "Banner loaded, error none" })
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
	EXPECT_NE(std::string::npos, output.find("Notification payload: 'aps.badge' is not an integer; the entry is ignored")) << output;
}

// The player signed in by option or environment authenticates a script's local
// user against the store; without one the script hears a clear failure.
TEST_F(PlayerLauncherTest, AScriptAuthenticatesThePlayerTheLauncherSignsIn)
{
	struct Case
	{
		const char* name;
		std::vector<std::string> args;
		std::string environment;
		const char* store;       // relative to the test's folder
		const char* expected;
	};
	const Case cases[] = {
		{ "option", { "--game-player", "G:1", "--game-player-alias", "Ada" }, "", "user/Library/Preferences/gameservice.sqlite",
		  "Authenticated True as 'Ada' id 'G:1'" },
		{ "environment", { "--game-store", (root / "stores/game.sqlite").string() }, "G:2", "stores/game.sqlite",
		  "Authenticated True as 'G:2' id 'G:2'" },
		{ "option over environment", { "--game-player", "G:3" }, "G:2", "user/Library/Preferences/gameservice.sqlite",
		  "Authenticated True as 'G:3' id 'G:3'" },
		{ "nobody", {}, "", "user/Library/Preferences/gameservice.sqlite", "Authenticated False" },
	};
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/SocialScriptBundle";
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		fs::remove_all(root / "user");
		fs::remove_all(root / "stores");
		gamePlayerEnvironment = c.environment;
		std::vector<std::string> args = c.args;
		// The service answers on its own thread in real time while the frames run on the
		// launcher's clock: enough frames that a loaded machine's answer still arrives.
		args.insert(args.end(), { "--frame-count", "150" });
		ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, args)) << output;
		EXPECT_NE(std::string::npos, output.find(c.expected)) << output;
		EXPECT_TRUE(fs::is_regular_file(root / c.store)) << output;
		bool signedIn = std::string(c.expected).find("True") != std::string::npos;
		EXPECT_EQ(!signedIn, output.find("Failed to authenticate local user No player is signed in to the game service.") != std::string::npos)
			<< output;
	}
}

// Every sibling accessor answers the component that a look-up by type finds on the object,
// or null where it has none; an abstract class that the player cannot add answers null.
TEST_F(PlayerLauncherTest, SiblingAccessorsAnswerTheComponentsTheObjectHas)
{
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/AccessorScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frame-count", "3" })) << output;
	struct Row
	{
		const char* accessor;
		const char* answer;
	};
	const Row rows[] = {
		{ "GameObject.transform", "Transform" }, { "GameObject.rigidbody", "Rigidbody" }, { "GameObject.camera", "Camera" },
		{ "GameObject.light", "Light" }, { "GameObject.animation", "Animation" }, { "GameObject.constantForce", "ConstantForce" },
		{ "GameObject.renderer", "MeshRenderer" }, { "GameObject.audio", "AudioSource" }, { "GameObject.guiText", "GUIText" },
		{ "GameObject.networkView", "NetworkView" }, { "GameObject.guiElement", "GUIText" }, { "GameObject.guiTexture", "GUITexture" },
		{ "GameObject.collider", "BoxCollider" }, { "GameObject.hingeJoint", "HingeJoint" }, { "GameObject.particleEmitter", "null" },
		{ "Component.transform", "Transform" }, { "Component.camera", "Camera" }, { "Component.light", "Light" },
		{ "Component.animation", "Animation" }, { "Component.renderer", "MeshRenderer" }, { "Component.audio", "AudioSource" },
		{ "Component.guiText", "GUIText" }, { "Component.collider", "BoxCollider" },
	};
	for (const Row& row : rows)
	{
		std::string line = std::string("Accessor ") + row.accessor + " " + row.answer + " agrees";
		EXPECT_EQ(1u, Count(line)) << line << "\n" << output;
	}
	EXPECT_EQ(1u, Count("Accessors of a bare object all null True")) << output;
}

// The game's clock starts at the launcher's moment, already when the first level starts, and
// follows the timeline's clock events (frames are a thirtieth of a second apart, so five
// frames after a set moment and a step back of half a second the clock reads one second
// less); a bundle without the game's clock says so once and plays on.
TEST_F(PlayerLauncherTest, TheGameClockStartsAtTheGivenMomentAndFollowsClockEvents)
{
	std::string timeline = Timeline("10 clock-advance 3600\n20 clock-set 86400\n22 clock-advance -0.5\n");
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/ClockScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle,
		{ "--frame-count", "26", "--clock-start", "1800000000", "--timeline", timeline })) << output;
	size_t at = 0;
	for (const char* line : { "Game clock at the first level's start: 1800000000", "Game clock in update 5: 1800000000",
			 "Game clock in update 15: 1800003600",
			 "Game clock in update 25: 86399" })
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
	EXPECT_EQ(0u, Count("no game clock")) << output;

	// Without the game's scripts there is no clock to set.
	ASSERT_EQ(0, RunBundle(ORVEX_PLAYER_PATH, std::string(ORVEX_TESTS_BUNDLES) + "/NoGameScriptsBundle",
		{ "--frame-count", "12", "--clock-start", "0", "--timeline", timeline })) << output;
	EXPECT_EQ(1u, Count("orvex-player: the bundle's scripts have no game clock; clock events are ignored")) << output;
}

// The first level's first frame keeps game time 0, the second advances by 0.02 s (the clock's
// first step after a reset), and each display refresh then adds its 1/30 s, nothing more.
TEST_F(PlayerLauncherTest, TheFirstFramesTimesFollowTheDisplayRefreshes)
{
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/ClockScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frame-count", "6" })) << output;
	size_t at = 0;
	for (const char* line : { "Time in update 1: 0.000000 frame 1", "Time in update 2: 0.020000 frame 2",
			 "Time in update 3: 0.053333 frame 3", "Time in update 4: 0.086667 frame 4", "Time in update 5: 0.120000 frame 5" })
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
}

// The game's scene change on the real level loading: the first level's start-up object
// and fader survive the asynchronous load of the second level, whose own copies destroy
// themselves, and the fader uncovers once the level is there.
TEST_F(PlayerLauncherTest, TheGameChangesScenesBehindItsFader)
{
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/SceneChangeScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frame-count", "100000" })) << output;
	size_t at = 0;
	for (const char* line : { "Scene change script starts in First", "Changing to Second, fader idle False",
			 "Scene change script starts in Second",
			 "Scene change done in Second: start-up objects 1, faders 1, kept start-up 1 and fader 1, loading shown during the change True, now False" })
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
}

// A level asked for in one frame is there in the next, however long the loading thread
// takes: a timeline's tap in that next frame reaches the new level on any machine. (Without
// the wait the level came many frames later and the tap fell on the old one.) The run's
// first two frames come before the timeline's first, so display frame 4 is frame 6.
TEST_F(PlayerLauncherTest, ALevelAskedForInOneFrameTakesTheTapOfTheNext)
{
	std::string timeline = Timeline("4 touch 0 began 100 100\n5 touch 0 ended 100 100\n");
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/LevelTapScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, { "--frame-count", "12", "--timeline", timeline })) << output;
	size_t at = 0;
	for (const char* line : { "Second level asked for in frame 5", "Second level starts in frame 6", "Tap began in level 1 in frame 6" })
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
	EXPECT_EQ(0u, Count("Tap began in level 0")) << output;
}

// The sample button on a movie stage low on the left (MovieButtonScript): the timeline taps
// it, the frame actions of its clip show the pressed frame and play the click. The per-frame
// WAV output mixes one block of the kit's 1024 frames each player-loop frame, so the block
// that first holds sound tells the frame the click started in.
TEST_F(PlayerLauncherTest, ATappedMovieButtonShowsItsPressedFrameAndClicksWithinAFrame)
{
	std::string timeline = Timeline("30 touch 0 began 97 443\n32 touch 0 ended 97 443\n");
	std::string wav = (root / "mix.wav").string();
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/MovieButtonScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle,
			{ "--frames", frames, "--frame-count", "45", "--timeline", timeline, "--audio-output", "wav-per-frame:" + wav }))
		<< output;
	const std::string tapped = "Movie button tapped at frame ";
	size_t at = output.find(tapped);
	ASSERT_NE(std::string::npos, at) << output;
	const int tapFrame = std::atoi(output.c_str() + at + tapped.size());
	EXPECT_EQ(1u, Count(tapped));

	const Vector3f button(-2.5F, -4.5F, 0);
	MovieFrames f(frames);
	ASSERT_TRUE(f.Load(28));
	EXPECT_TRUE(MovieFrames::Shows(f.At(button, 20, 8), 32, 96, 160)) << "the face is up before the tap";
	ASSERT_TRUE(f.Load(40));
	EXPECT_TRUE(MovieFrames::Shows(f.At(button, 20, 8), 16, 48, 96)) << "and pressed after it";
	EXPECT_TRUE(MovieFrames::Shows(f.At(button, 20, -3), 49, 77, 132)) << "above the face";

	int channels = 0, rate = 0;
	std::vector<float> mixed = AudioKitTest::ReadWav(wav, &channels, &rate);
	ASSERT_EQ(2, channels);
	size_t first = 0;
	while (first < mixed.size() && std::fabs(mixed[first]) < 1e-4f)
		++first;
	ASSERT_LT(first, mixed.size()) << "the click is in the output";
	const int block = int(first / size_t(channels) / 1024);
	EXPECT_LE(std::abs(block - tapFrame), 1) << "click in block " << block << ", tap in frame " << tapFrame;
}

// The logo overlays over the sample (LogoOverlayScript), both showing the button movie's
// atlas: the splash's picture fades in within a second, holds until three and is gone by
// four; the badge slides into the top-left corner from five seconds and stands at (10, 10)
// from seven. Taps open the web page at most once per 2.6 seconds for each overlay, and not
// on a faded splash.
TEST_F(PlayerLauncherTest, LogoOverlaysFadeSlideAndOpenTheirPageOnTaps)
{
	std::string timeline = Timeline(
		"45 touch 0 began 160 240\n47 touch 0 ended 160 240\n"       // splash, shown
		"60 touch 0 began 160 240\n62 touch 0 ended 160 240\n"       // splash, half a second later
		"150 touch 0 began 15 15\n152 touch 0 ended 15 15\n"         // faded splash, badge not in yet
		"215 touch 0 began 15 15\n217 touch 0 ended 15 15\n"         // badge
		"245 touch 0 began 15 15\n247 touch 0 ended 15 15\n"         // badge, a second later
		"305 touch 0 began 15 15\n307 touch 0 ended 15 15\n");       // badge, three seconds after
	std::string bundle = std::string(ORVEX_TESTS_BUNDLES) + "/LogoOverlayScriptBundle";
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle,
			{ "--frames", frames, "--frame-count", "310", "--frame-step", "30", "--timeline", timeline }))
		<< output;
	EXPECT_EQ(3u, Count("Opening URL https://orvex.app")) << output;

	struct Probe
	{
		int present, x, y, r, g, b;
		const char* what;
	};
	const Probe probes[] = {
		{ 61, 308, 456, 32, 96, 160, "the splash's picture, centred" },
		{ 151, 308, 456, 49, 77, 132, "the splash faded out" },
		{ 151, 30, 18, 49, 77, 132, "the badge not in yet" },
		{ 241, 30, 18, 32, 96, 160, "the badge in its corner" },
		{ 241, 5, 18, 49, 77, 132, "left of the badge" },
	};
	for (const Probe& p : probes)
	{
		std::vector<uint8_t> rgba;
		int w = 0, h = 0;
		char name[32];
		std::snprintf(name, sizeof(name), "/frame-%05d.png", p.present);
		ASSERT_TRUE(LoadPNGAsRGBA(frames + name, w, h, rgba)) << name;
		const uint8_t* pixel = &rgba[(size_t(p.y) * w + p.x) * 4];
		EXPECT_TRUE(MovieFrames::Shows(pixel, p.r, p.g, p.b))
			<< p.what << ": " << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]);
	}
}
