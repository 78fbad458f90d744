#include "Runtime/Misc/ScreenshotPNG.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
		fs::create_directories(root / "Bundle" / "Data");
		std::ofstream(root / "Bundle" / "Data" / "mainData") << "";
	}
	void TearDown() override { fs::remove_all(root); }

	int Run(const std::string& args)
	{
		std::string command = std::string(ORVEX_PLAYER_PATH) + " " + args + " 2>&1";
		FILE* pipe = ::popen(command.c_str(), "r");
		if (!pipe)
			return -1;
		output.clear();
		char buffer[4096];
		while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
			output.append(buffer, n);
		int status = ::pclose(pipe);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	size_t Count(const std::string& line) const
	{
		size_t count = 0;
		for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
			++count;
		return count;
	}

	fs::path root;
	std::string output;
};

TEST_F(PlayerLauncherTest, RunsATimelineOnABundleAndWritesTheFrames)
{
	std::ofstream(root / "timeline.txt") <<
		"2 touch 0 began 100 200\n"
		"3 touch 0 moved 120 220\n"
		"4 touch 0 ended 120 220\n"
		"4 accel 0 -1 0\n"
		"5 orientation 3\n"
		"6 touch 1 began 10 10\n"
		"6 vanish 1\n"
		"6 touch 2 began 20 20\n"
		"7 resign\n"
		"8 background\n"
		"9 memory\n"
		"10 foreground\n"
		"11 become\n";
	std::string frames = (root / "frames").string();
	ASSERT_EQ(0, Run("--bundle " + (root / "Bundle").string() + " --frames " + frames +
		" --frame-count 14 --timeline " + (root / "timeline.txt").string())) << output;

	const char* lines[] = {
		"-> applicationDidFinishLaunching()", "Initialize engine version: 3.5.6f4", "-> applicationDidBecomeActive()",
		"-> applicationWillResignActive()", "-> applicationDidEnterBackground()",
		"WARNING -> applicationDidReceiveMemoryWarning()", "-> applicationWillEnterForeground()",
		"-> applicationDidBecomeActive()", "-> applicationWillTerminate()" };
	size_t at = 0;
	for (const char* line : lines)
	{
		size_t found = output.find(line, at);
		ASSERT_NE(std::string::npos, found) << line << "\n" << output;
		at = found + 1;
	}
	EXPECT_EQ(1u, Count("Stale touch detected!"));
	EXPECT_EQ(0u, Count("OpenGLES error"));

	// Frames were presented except while inactive; each is a picture.
	int pngs = 0;
	for (const auto& entry : fs::directory_iterator(frames))
		pngs += entry.path().extension() == ".png";
	EXPECT_GE(pngs, 10);
	int w = 0, h = 0;
	std::vector<uint8_t> rgba;
	ASSERT_TRUE(LoadPNGAsRGBA(frames + "/frame-00001.png", w, h, rgba));
	EXPECT_EQ(640, w);
	EXPECT_EQ(960, h);
	EXPECT_NEAR(48, rgba[0], 1);
	EXPECT_NEAR(77, rgba[1], 1);
	EXPECT_NEAR(120, rgba[2], 1);
	char last[32];
	std::snprintf(last, sizeof(last), "/frame-%05d.png", pngs);
	ASSERT_TRUE(LoadPNGAsRGBA(frames + last, w, h, rgba));
	EXPECT_EQ(960, w);   // turned to landscape at frame 5
	EXPECT_EQ(640, h);
}

TEST_F(PlayerLauncherTest, ATerminateEventEndsTheRunEarly)
{
	std::ofstream(root / "timeline.txt") << "3 terminate\n";
	ASSERT_EQ(0, Run("--bundle " + (root / "Bundle").string() + " --frame-count 1000 --timeline " + (root / "timeline.txt").string()));
	EXPECT_EQ(1u, Count("-> applicationWillTerminate()"));
}

TEST_F(PlayerLauncherTest, FailuresEndWithTheirStatus)
{
	EXPECT_EQ(2, Run("--bundle " + (root / "Nothing").string()));
	EXPECT_NE(std::string::npos, output.find("no bundle folder"));
	EXPECT_EQ(2, Run("--frames x"));

	fs::remove(root / "Bundle" / "Data" / "mainData");
	EXPECT_EQ(1, Run("--bundle " + (root / "Bundle").string()));
	EXPECT_NE(std::string::npos, output.find("No mainData file was found, quitting player!\n   engine intialization failed\n")) << output;
}
}
