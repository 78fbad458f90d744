/*
 * Checks how a timeline text becomes a list of events and how the player's command line becomes a
 * set of options, down to the exact wording of errors and warnings. The first two tests hand text
 * straight to ParseTimeline; the command-line tests go through ParseLauncherArguments, which also
 * reads the file named by --timeline and tells of events that will not play as written. The last
 * test calls ReadTimelineFile itself, to look at its size bound. Most checks are tables of input
 * and expected result, with fresh outputs for each row. The expected messages are compared whole,
 * so a changed wording has to be changed here too.
 */
#include "tools/player/Timeline.h"
#include "tools/player/PlayerLauncher.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

TEST(TimelineTests, ReadsEveryKindOfEvent)
{
	std::vector<TimelineEvent> events;
	std::string error;
	// The literals join into one text, in which two events share frame 3. The comment line, the
	// blank line and the comment behind an event must leave no event, so 15 events would mean that
	// these were counted.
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
	// Stops the test on a wrong count, because the checks below index up to events[12] and would
	// read past the end of a shorter list.
	ASSERT_EQ(13u, events.size());
	EXPECT_EQ(TimelineEvent::kTouch, events[0].kind);
	EXPECT_EQ(3, events[0].frame);
	// A phase is stored as a number: "began" is 0 here and "ended" is 3 in the next event. This
	// touch gives no tap count, so 1 is filled in; the next one gives 2.
	EXPECT_EQ(0, events[0].phase);
	EXPECT_EQ(1, events[0].taps);
	EXPECT_EQ(3, events[1].phase);
	EXPECT_FLOAT_EQ(11.5f, events[1].values[0]);
	EXPECT_EQ(2, events[1].taps);
	EXPECT_EQ(TimelineEvent::kVanish, events[2].kind);
	EXPECT_EQ(1, events[2].touchID);
	EXPECT_FLOAT_EQ(-0.9f, events[3].values[1]);
	EXPECT_EQ(3, events[4].orientation);
	// The same order as frames 7 to 12 of the text. Five events come before them, so "resign" is
	// events[5] and "terminate" is events[10]; a line added to the text above them shifts these
	// indexes.
	const TimelineEvent::Kind lifeCycle[] = { TimelineEvent::kResign, TimelineEvent::kBackground, TimelineEvent::kForeground,
		TimelineEvent::kBecome, TimelineEvent::kMemory, TimelineEvent::kTerminate };
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(lifeCycle[i], events[5 + i].kind);
	EXPECT_EQ(TimelineEvent::kClockSet, events[11].kind);
	// The quarter second shows that the moment keeps double precision: at this size neighbouring
	// floats lie 128 apart, so a float would lose the fraction.
	EXPECT_DOUBLE_EQ(1800000000.25, events[11].seconds);
	EXPECT_EQ(TimelineEvent::kClockAdvance, events[12].kind);
	EXPECT_DOUBLE_EQ(-3600.0, events[12].seconds);
}

TEST(TimelineTests, NamesTheLineOfAnError)
{
	struct Case { const char* text; const char* error; };
	// Each row fails for one reason. The second has a good first line, which shows that the number
	// in the message is that of the wrong line, here 2, and not a count of errors.
	const Case cases[] = {
		{ "1 touch 0 pressed 1 2\n", "timeline line 1: expected: touch <id> <phase> <x> <y> [taps]" },
		{ "1 resign\n2 jump\n", "timeline line 2: unknown event \"jump\"" },
		{ "0 resign\n", "timeline line 1: expected a frame number from 1 and an event" },
		{ "1 orientation 9\n", "timeline line 1: expected: orientation <1..6>" },
		{ "1 accel 1 2\n", "timeline line 1: expected: accel <x> <y> <z>" },
		{ "1 become now\n", "timeline line 1: unexpected \"now\"" },
		{ "1 clock-set soon\n", "timeline line 1: clock-set takes a moment in Unix seconds, not \"soon\"" },
		{ "1 clock-advance inf\n",
			"timeline line 1: clock-advance takes a number of seconds (3600 for an hour, negative to go back), not \"inf\"" },
		// A unit is not read as a number with a stray word after it.
		{ "1 clock-advance 1h\n",
			"timeline line 1: clock-advance takes a number of seconds (3600 for an hour, negative to go back), not \"1h\"" },
		{ "1 clock-advance\n", "timeline line 1: clock-advance takes a number of seconds (3600 for an hour, negative to go back)" },
		{ "1 clock-advance 5 6\n", "timeline line 1: unexpected \"6\"" } };
	for (const Case& c : cases)
	{
		std::vector<TimelineEvent> events;
		std::string error;
		EXPECT_FALSE(ParseTimeline(c.text, events, error)) << c.text;
		// One side is a std::string, so this compares the text and not the pointers.
		EXPECT_EQ(c.error, error);
	}
}

TEST(TimelineTests, CommandLine)
{
	// The arguments are a vector so that each row has its own count, passed on as argc. The
	// leading "p" takes the place of the program's name.
	struct Case { std::vector<const char*> args; bool ok; const char* error; };
	// A value that is itself a known option counts as a missing value: in "--frames --frame-count
	// 10" the message is about --frames. The row with --cpu-from 90 gives no --frame-count, so it
	// also pins the default: its last frame may not lie above 90.
	const Case cases[] = {
		{ { "p", "--bundle", "b/", "--frames", "f", "--frame-count", "12" }, true, "" },
		{ { "p", "--frames", "f" }, false, "--bundle <folder> is required" },
		{ { "p", "--bundle", "b", "--frame-count", "0" }, false, "--frame-count takes a number from 1 to 1000000" },
		{ { "p", "--bundle", "b", "--frame-count", "2000000" }, false, "--frame-count takes a number from 1 to 1000000" },
		{ { "p", "--bundle", "b", "--fast", "1" }, false, "unknown option --fast" },
		{ { "p", "--bundle" }, false, "--bundle needs a value" },
		{ { "p", "--bundle", "b", "--frames", "--frame-count", "10" }, false, "--frames needs a value" },
		{ { "p", "--bundle", "b", "--timeline", "--fail-on-errors" }, false, "--timeline needs a value" },
		// Not an option either: refused rather than made into a folder named "--foo".
		{ { "p", "--bundle", "b", "--frames", "--foo" }, false,
			"--frames takes no value that starts with --, such as --foo (a file or folder of that name is ./--foo)" },
		{ { "p", "--bundle", "b", "--help", "now" }, true, "" },
		{ { "p", "--bundle", "b", "--timeline", "/nonexistent/t" }, false, "cannot read the timeline /nonexistent/t: No such file or directory" },
		{ { "p", "--bundle", "b", "--audio-output", "speaker" }, false, "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>" },
		{ { "p", "--bundle", "b", "--audio-output", "wav:" }, false, "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>" },
		{ { "p", "--bundle", "b", "--audio-output", "wav-per-frame:" }, false, "--audio-output takes none, openal, wav:<file> or wav-per-frame:<file>" },
		{ { "p", "--bundle", "b", "--gles", "3" }, false, "--gles takes 1 or 2" },
		{ { "p", "--bundle", "b", "--cpu-from", "0" }, false, "--cpu-from takes a number from 1 to 1000000" },
		{ { "p", "--bundle", "b", "--cpu-from", "90" }, false, "--cpu-from takes a frame before the last (--frame-count)" },
		{ { "p", "--bundle", "b", "--frame-count", "20", "--cpu-from", "30" }, false, "--cpu-from takes a frame before the last (--frame-count)" },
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
		// Of the accepted rows only the first gets here, as the other asks for help. The values
		// below are therefore that row's own (b, f, 12) together with the defaults, and a new
		// accepted row would have to give the same ones or be checked elsewhere.
		if (c.ok && !options.helpRequested)
		{
			// The row gives "b/". Paths compare element by element, and a trailing slash adds an
			// empty last element, so this also checks that the slash was dropped.
			EXPECT_EQ(std::filesystem::current_path() / "b", options.bundle);
			EXPECT_EQ(std::filesystem::current_path() / "f", options.framesFolder);
			EXPECT_EQ(12, options.frameCount);
			EXPECT_EQ("none", options.audioOutput);
			EXPECT_EQ(0, options.glesAPI);
			EXPECT_EQ(0, options.cpuFrom);
		}
	}
	// The calls below share these options. Each check that a flag is still false stands before the
	// call that gives the option, so it holds whether or not a call resets what an earlier one
	// set.
	LauncherOptions options;
	std::string error;
	// The largest seed allowed, 2^32 - 1; the table above refuses the next number. The count
	// passed with each of these arrays is written by hand and must match its length.
	const char* seeded[] = { "p", "--bundle", "b", "--random-seed", "4294967295" };
	EXPECT_TRUE(ParseLauncherArguments(5, seeded, options, error)) << error;
	EXPECT_TRUE(options.randomSeedSet);
	EXPECT_EQ(4294967295u, options.randomSeed);
	const char* wav[] = { "p", "--bundle", "b", "--audio-output", "wav:/tmp/mix.wav" };
	EXPECT_TRUE(ParseLauncherArguments(5, wav, options, error)) << error;
	EXPECT_EQ("wav:/tmp/mix.wav", options.audioOutput);
	EXPECT_FALSE(options.failOnErrors);
	const char* failing[] = { "p", "--fail-on-errors", "--bundle", "b" };
	EXPECT_TRUE(ParseLauncherArguments(4, failing, options, error)) << error;
	EXPECT_TRUE(options.failOnErrors);
	const char* perFrame[] = { "p", "--bundle", "b", "--audio-output", "wav-per-frame:/tmp/mix.wav" };
	EXPECT_TRUE(ParseLauncherArguments(5, perFrame, options, error)) << error;
	EXPECT_EQ("wav-per-frame:/tmp/mix.wav", options.audioOutput);
	const char* es1[] = { "p", "--bundle", "b", "--gles", "1" };
	EXPECT_TRUE(ParseLauncherArguments(5, es1, options, error)) << error;
	EXPECT_EQ(1, options.glesAPI);
	EXPECT_FALSE(options.clockStartSet);
	// A moment before 1970, a day and half a second earlier. The value starts with a single dash,
	// so it is not taken for an option.
	const char* clock[] = { "p", "--bundle", "b", "--clock-start", "-86400.5" };
	EXPECT_TRUE(ParseLauncherArguments(5, clock, options, error)) << error;
	EXPECT_TRUE(options.clockStartSet);
	EXPECT_DOUBLE_EQ(-86400.5, options.clockStart);
	// The frame count has to be raised along with it: without --frame-count even frame 90 is
	// refused as a start.
	const char* cpu[] = { "p", "--bundle", "b", "--frame-count", "900", "--cpu-from", "300" };
	EXPECT_TRUE(ParseLauncherArguments(7, cpu, options, error)) << error;
	EXPECT_EQ(300, options.cpuFrom);
}

// Paths are absolute as they are parsed, so that no later step reads them against another
// folder; the default user folder then lies beside the bundle, also for "--bundle .".
TEST(TimelineTests, CommandLinePathsAreAbsolute)
{
	const std::string here = std::filesystem::current_path().string();
	const std::string parent = std::filesystem::current_path().parent_path().string();
	// The member pointer tells which option field a row fills, so one loop can check them all.
	struct Case { const char* option; const char* value; std::string LauncherOptions::*field; std::string expected; };
	// For the audio outputs just the part behind the prefix is a path: "wav:mix.wav" keeps "wav:"
	// and gets the folder put after it. A path that is absolute already, such as /tmp/calls, stays
	// as it is.
	const Case cases[] = {
		{ "--bundle", ".", &LauncherOptions::bundle, here },
		{ "--bundle", "./", &LauncherOptions::bundle, here },
		{ "--bundle", "..", &LauncherOptions::bundle, parent },
		{ "--bundle", "x/../b/", &LauncherOptions::bundle, here + "/b" },
		{ "--user-folder", "u", &LauncherOptions::userFolder, here + "/u" },
		{ "--frames", "f/./g", &LauncherOptions::framesFolder, here + "/f/g" },
		{ "--game-store", "s.sqlite", &LauncherOptions::gameStore, here + "/s.sqlite" },
		{ "--ad-calls", "/tmp/calls", &LauncherOptions::adCallsPath, "/tmp/calls" },
		{ "--audio-output", "wav:mix.wav", &LauncherOptions::audioOutput, "wav:" + here + "/mix.wav" },
		{ "--audio-output", "wav-per-frame:m.wav", &LauncherOptions::audioOutput, "wav-per-frame:" + here + "/m.wav" },
	};
	for (const Case& c : cases)
	{
		LauncherOptions options;
		std::string error;
		// The rows for --bundle give that option twice, and the later value must win: "." gives
		// the current folder and not its "b".
		const char* args[] = { "p", "--bundle", "b", c.option, c.value };
		ASSERT_TRUE(ParseLauncherArguments(5, args, options, error)) << error;
		EXPECT_EQ(c.expected, options.*c.field) << c.option << " " << c.value;
	}
}

// A timeline that plays only in part is told, not dropped without a word.
TEST(TimelineTests, TimelineEventsPastTheLastFrameOrOutOfOrderAreReported)
{
	// The process ID keeps test processes running at the same time from writing over each other's
	// file.
	const std::string path = (std::filesystem::temp_directory_path() /
		("orvex-timeline-" + std::to_string(::getpid()) + ".txt")).string();
	struct Case { const char* text; const char* frames; std::string warnings; };
	const Case cases[] = {
		{ "5 resign\n6 become\n", "10", "" },
		{ "5 resign\n10 become\n", "10", "" },
		{ "5 resign\n# late\n11 become\n12 memory\n", "10",
		  "2 timeline events from line 3 on come after the last frame (10) and are not played\n" },
		{ "5 resign\n90 become\n", "90", "" },
		{ "8 resign\n5 become\n9 memory\n", "10",
		  "timeline line 2: frame 5 comes after an event of frame 8; events play in frame order\n" },
		{ "8 resign\n30 become\n", "20",
		  "1 timeline event (line 2) comes after the last frame (20) and is not played\n" },
	};
	for (const Case& c : cases)
	{
		// The temporary stream closes at the end of this statement, so the text is on disk before
		// the parser opens the file. Opening it again also clears the previous row's text.
		std::ofstream(path) << c.text;
		LauncherOptions options;
		std::string error, warnings;
		const char* args[] = { "p", "--bundle", "b", "--timeline", path.c_str(), "--frame-count", c.frames };
		// Events that will not play are no error: the arguments are accepted and the text arrives
		// in the separate warnings string.
		ASSERT_TRUE(ParseLauncherArguments(7, args, options, error, &warnings)) << error;
		EXPECT_EQ(c.warnings, warnings) << c.text;
	}
	std::filesystem::remove(path);
}

// A timeline file is read up to its bound: a file at the bound plays, one byte more is refused, and
// a long word of a wrong line is not repeated whole in the message.
TEST(TimelineTests, ReadsAFileUpToItsBound)
{
	const std::string path = (std::filesystem::temp_directory_path() /
		("orvex-timeline-bound-" + std::to_string(::getpid()) + ".txt")).string();
	const std::string event = "1 memory\n";
	// Exactly the bound: 9 bytes of event, 1 for "#", the bound less 11 in dashes, and 1 for the
	// newline. The filler is a comment, so the file still holds a single event.
	const std::string atBound = event + "#" + std::string(kMostTimelineBytes - event.size() - 2, '-') + "\n";
	struct Case { std::string text; bool ok; std::string error; };
	// The second row's message spells the bound out, so it changes with kMostTimelineBytes. In the
	// third, 5000 letters are cut to 40 and "...", and the message names the file's path, which
	// ParseTimeline's own messages lack.
	const Case cases[] = {
		{ atBound, true, "" },
		{ atBound + "\n", false, "the timeline " + path + " is larger than 1048576 bytes" },
		{ "1 become " + std::string(5000, 'x') + "\n", false,
		  "the timeline " + path + ", line 1: unexpected \"" + std::string(40, 'x') + "...\"" },
	};
	for (const Case& c : cases)
	{
		// Binary mode writes each newline as one byte, on which the exact file sizes depend.
		std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
		std::vector<TimelineEvent> events;
		std::string error;
		// A failure prints the size, as the text itself can be about a megabyte long.
		EXPECT_EQ(c.ok, ReadTimelineFile(path, events, error)) << c.text.size();
		EXPECT_EQ(c.error, error);
		if (c.ok)
			EXPECT_EQ(1u, events.size());
	}
	std::filesystem::remove(path);
}
