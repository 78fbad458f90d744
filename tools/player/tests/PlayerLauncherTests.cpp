// The launcher executable playing the real player on the sample bundle, each
// run a process of its own.
#include "Runtime/Misc/ScreenshotPNG.h"
#include "tests/fixtures/ChildProcess.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
			alarm(kRunLimitSeconds);
			execv(player, argv.data());
			return 127;
		});
		output = result.output;
		return result.status;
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

TEST_F(PlayerLauncherTest, StartUpFailuresEndWithTheirLineAndStatus)
{
	// Bundles that lack one piece of the sample's.
	fs::path noMainData = root / "NoMainData";
	fs::create_directories(noMainData / "Data");
	fs::create_directory_symlink(fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "Managed", noMainData / "Data" / "Managed");
	fs::path noManaged = root / "NoManaged";
	fs::create_directories(noManaged / "Data");
	fs::create_symlink(fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "mainData", noManaged / "Data" / "mainData");

	struct Case
	{
		std::vector<std::string> args;
		int status;
		const char* text;
	};
	const Case cases[] = {
		{ { "--bundle", (root / "Nothing").string() }, 2, "no bundle folder" },
		{ { "--frames", "x" }, 2, "--bundle <folder> is required" },
		{ { "--frame-step", "0" }, 2, "--frame-step takes a number from 1" },
		{ { "--bundle", noMainData.string() }, 1, "No mainData file was found, quitting player!\n   engine intialization failed\n" },
		{ { "--bundle", noManaged.string() }, 1, "   mono intialization failed\n" },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.status, Run(c.args)) << c.args.back() << "\n" << output;
		EXPECT_NE(std::string::npos, output.find(c.text)) << c.args.back() << "\n" << output;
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

// Scripts of the application class, played by the tests' own game.
TEST_F(PlayerLauncherTest, ScriptsLoadALevelAsynchronouslyQuitAndKeepPreferencesAcrossRuns)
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

	fs::remove_all(frames);
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("QuittingScript"), { "--frames", frames, "--frame-count", "60" }))
		<< output;
	expectInOrder({ "Quitting after 6 frames" });
	EXPECT_LT(CountFrames(), 12) << "the player ends after the loop that asked to quit";

	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("PreferencesScript"), { "--frame-count", "3" })) << output;
	expectInOrder({ "Saved preferences" });
	ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle("PreferencesScript"), { "--frame-count", "3" })) << output;
	expectInOrder({ "Read back runs=1 best=2.5 name=first run best as int=-1" });
	EXPECT_EQ(std::string::npos, output.find("Saved preferences"));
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
		args.insert(args.end(), { "--frame-count", "10" });
		ASSERT_EQ(0, RunBundle(ORVEX_COLLECTING_PLAYER_PATH, bundle, args)) << output;
		EXPECT_NE(std::string::npos, output.find(c.expected)) << output;
		EXPECT_TRUE(fs::is_regular_file(root / c.store)) << output;
		bool signedIn = std::string(c.expected).find("True") != std::string::npos;
		EXPECT_EQ(!signedIn, output.find("Failed to authenticate local user No player is signed in to the game service.") != std::string::npos)
			<< output;
	}
}
