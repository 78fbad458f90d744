#include "tools/player/Timeline.h"
#include "tools/player/PlayerLauncher.h"
#include <gtest/gtest.h>

TEST(TimelineTests, ReadsEveryKindOfEvent)
{
	std::vector<TimelineEvent> events;
	std::string error;
	ASSERT_TRUE(ParseTimeline(
		"# a tap and a turn\n"
		"3 touch 0 began 10 20\n"
		"3 touch 0 ended 11.5 20 2   # double tap\n"
		"\n"
		"4 vanish 1\n"
		"5 accel 0.1 -0.9 0\n"
		"6 orientation 3\n"
		"7 resign\n8 background\n9 foreground\n10 become\n11 memory\n12 terminate\n"
		"13 clock-set 1800000000.25\n14 clock-advance -3600\n",
		events, error)) << error;
	ASSERT_EQ(13u, events.size());
	EXPECT_EQ(TimelineEvent::kTouch, events[0].kind);
	EXPECT_EQ(3, events[0].frame);
	EXPECT_EQ(0, events[0].phase);
	EXPECT_EQ(1, events[0].taps);
	EXPECT_EQ(3, events[1].phase);
	EXPECT_FLOAT_EQ(11.5f, events[1].values[0]);
	EXPECT_EQ(2, events[1].taps);
	EXPECT_EQ(TimelineEvent::kVanish, events[2].kind);
	EXPECT_EQ(1, events[2].touchID);
	EXPECT_FLOAT_EQ(-0.9f, events[3].values[1]);
	EXPECT_EQ(3, events[4].orientation);
	const TimelineEvent::Kind lifeCycle[] = { TimelineEvent::kResign, TimelineEvent::kBackground, TimelineEvent::kForeground,
		TimelineEvent::kBecome, TimelineEvent::kMemory, TimelineEvent::kTerminate };
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(lifeCycle[i], events[5 + i].kind);
	EXPECT_EQ(TimelineEvent::kClockSet, events[11].kind);
	EXPECT_DOUBLE_EQ(1800000000.25, events[11].seconds);
	EXPECT_EQ(TimelineEvent::kClockAdvance, events[12].kind);
	EXPECT_DOUBLE_EQ(-3600.0, events[12].seconds);
}

TEST(TimelineTests, NamesTheLineOfAnError)
{
	struct Case { const char* text; const char* error; };
	const Case cases[] = {
		{ "1 touch 0 pressed 1 2\n", "timeline line 1: expected: touch <id> <phase> <x> <y> [taps]" },
		{ "1 resign\n2 jump\n", "timeline line 2: unknown event \"jump\"" },
		{ "0 resign\n", "timeline line 1: expected a frame number from 1 and an event" },
		{ "1 orientation 9\n", "timeline line 1: expected: orientation <1..6>" },
		{ "1 accel 1 2\n", "timeline line 1: expected: accel <x> <y> <z>" },
		{ "1 become now\n", "timeline line 1: unexpected \"now\"" },
		{ "1 clock-set soon\n", "timeline line 1: expected: clock-set <seconds>" },
		{ "1 clock-advance inf\n", "timeline line 1: expected: clock-advance <seconds>" },
		{ "1 clock-advance 5 6\n", "timeline line 1: unexpected \"6\"" } };
	for (const Case& c : cases)
	{
		std::vector<TimelineEvent> events;
		std::string error;
		EXPECT_FALSE(ParseTimeline(c.text, events, error)) << c.text;
		EXPECT_EQ(c.error, error);
	}
}

TEST(TimelineTests, CommandLine)
{
	struct Case { std::vector<const char*> args; bool ok; const char* error; };
	const Case cases[] = {
		{ { "p", "--bundle", "b/", "--frames", "f", "--frame-count", "12" }, true, "" },
		{ { "p", "--frames", "f" }, false, "--bundle <folder> is required" },
		{ { "p", "--bundle", "b", "--frame-count", "0" }, false, "--frame-count takes a number from 1" },
		{ { "p", "--bundle", "b", "--fast", "1" }, false, "unknown option --fast" },
		{ { "p", "--bundle" }, false, "missing value after --bundle" },
		{ { "p", "--bundle", "b", "--timeline", "/nonexistent/t" }, false, "cannot read the timeline /nonexistent/t" },
		{ { "p", "--bundle", "b", "--audio-output", "speaker" }, false, "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>" },
		{ { "p", "--bundle", "b", "--audio-output", "wav:" }, false, "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>" },
		{ { "p", "--bundle", "b", "--audio-output", "wav-per-frame:" }, false, "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>" },
		{ { "p", "--bundle", "b", "--gles", "3" }, false, "--gles takes 1 or 2" },
		{ { "p", "--bundle", "b", "--clock-start", "noon" }, false, "--clock-start takes a moment in Unix seconds" },
		{ { "p", "--bundle", "b", "--clock-start", "nan" }, false, "--clock-start takes a moment in Unix seconds" },
		{ { "p", "--bundle", "b", "--random-seed", "-1" }, false, "--random-seed takes a number from 0 to 4294967295" },
		{ { "p", "--bundle", "b", "--random-seed", "4294967296" }, false, "--random-seed takes a number from 0 to 4294967295" },
		{ { "p", "--bundle", "b", "--random-seed", "7x" }, false, "--random-seed takes a number from 0 to 4294967295" } };
	for (const Case& c : cases)
	{
		LauncherOptions options;
		std::string error;
		EXPECT_EQ(c.ok, ParseLauncherArguments((int)c.args.size(), c.args.data(), options, error)) << error;
		EXPECT_EQ(c.error, error);
		if (c.ok)
		{
			EXPECT_EQ("b", options.bundle);
			EXPECT_EQ("f", options.framesFolder);
			EXPECT_EQ(12, options.frameCount);
			EXPECT_EQ("none", options.audioOutput);
			EXPECT_EQ(0, options.glesAPI);
		}
	}
	LauncherOptions options;
	std::string error;
	const char* seeded[] = { "p", "--bundle", "b", "--random-seed", "4294967295" };
	EXPECT_TRUE(ParseLauncherArguments(5, seeded, options, error)) << error;
	EXPECT_TRUE(options.randomSeedSet);
	EXPECT_EQ(4294967295u, options.randomSeed);
	const char* wav[] = { "p", "--bundle", "b", "--audio-output", "wav:/tmp/mix.wav" };
	EXPECT_TRUE(ParseLauncherArguments(5, wav, options, error)) << error;
	EXPECT_EQ("wav:/tmp/mix.wav", options.audioOutput);
	const char* perFrame[] = { "p", "--bundle", "b", "--audio-output", "wav-per-frame:/tmp/mix.wav" };
	EXPECT_TRUE(ParseLauncherArguments(5, perFrame, options, error)) << error;
	EXPECT_EQ("wav-per-frame:/tmp/mix.wav", options.audioOutput);
	const char* es1[] = { "p", "--bundle", "b", "--gles", "1" };
	EXPECT_TRUE(ParseLauncherArguments(5, es1, options, error)) << error;
	EXPECT_EQ(1, options.glesAPI);
	EXPECT_FALSE(options.clockStartSet);
	const char* clock[] = { "p", "--bundle", "b", "--clock-start", "-86400.5" };
	EXPECT_TRUE(ParseLauncherArguments(5, clock, options, error)) << error;
	EXPECT_TRUE(options.clockStartSet);
	EXPECT_DOUBLE_EQ(-86400.5, options.clockStart);
}
