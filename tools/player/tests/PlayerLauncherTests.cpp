// The launcher executable playing the real player on the sample bundle, each
// run a process of its own.
#include "Runtime/Misc/ScreenshotPNG.h"
#include "tests/fixtures/ChildProcess.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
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
		args.insert(args.begin(), { "--bundle", ORVEX_SAMPLE_BUNDLE, "--user-folder", (root / "user").string() });
		return Run(args);
	}

	int Run(const std::vector<std::string>& args)
	{
		ChildResult result = RunInChild([&] {
			std::vector<char*> argv;
			argv.push_back(const_cast<char*>(ORVEX_PLAYER_PATH));
			for (const std::string& arg : args)
				argv.push_back(const_cast<char*>(arg.c_str()));
			argv.push_back(nullptr);
			dup2(STDOUT_FILENO, STDERR_FILENO);
			execv(ORVEX_PLAYER_PATH, argv.data());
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
		{ { "--bundle", noMainData.string() }, 1, "No mainData file was found, quitting player!\n   engine intialization failed\n" },
		{ { "--bundle", noManaged.string() }, 1, "   mono intialization failed\n" },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(c.status, Run(c.args)) << c.args.back() << "\n" << output;
		EXPECT_NE(std::string::npos, output.find(c.text)) << c.args.back() << "\n" << output;
	}
}
}
