#pragma once
#include "tools/player/Timeline.h"
#include <string>
#include <vector>

// Every path is absolute from parsing on, so that nothing the engine does with it depends on
// the working directory.
struct LauncherOptions
{
	std::string bundle;
	std::string framesFolder;   // empty: no PNG files
	std::string userFolder;     // empty: "<bundle>-user" beside the bundle
	// The game service's store; empty: "Library/Preferences/gameservice.sqlite" in the user folder.
	std::string gameStore;
	// The player signed in to the game service (--game-player, else ORVEX_GAME_PLAYER); empty: nobody.
	std::string gamePlayerID;
	std::string gamePlayerAlias;   // empty: the ID
	int frameCount = 90;
	int frameStep = 1;          // writes presents 1, 1 + step, 1 + 2 * step, ...
	// "none" (the default), "openal" (the host's sound device), "wav:<file>" (everything mixed, as a WAV file)
	// or "wav-per-frame:<file>" (the same, one mixed block per player-loop frame).
	std::string audioOutput = "none";
	// 0: an OpenGL ES 2.0 context, else 1.x; 1 or 2: only that API.
	int glesAPI = 0;
	std::vector<TimelineEvent> timeline;
	// --ad-calls: every call the advertising client received, written to this file at the end.
	std::string adCallsPath;
	// --clock-start: the game's clock starts at this moment (Unix seconds) in the first frame.
	bool clockStartSet = false;
	double clockStart = 0;
	// --random-seed: the scripts' random numbers start from this seed instead of the time.
	bool randomSeedSet = false;
	unsigned randomSeed = 0;
	// --cpu-from: after this display frame (0: never) the process's CPU time is noted, and after
	// the last frame the CPU seconds of the frames between are printed: a figure of the steady
	// frames alone, without start-up and clean-up.
	int cpuFrom = 0;
	// --fail-on-errors: a run that logged an error ends with status 1.
	bool failOnErrors = false;
	// --memory-report: after the run print the peak resident memory and what held it.
	bool memoryReport = false;
	// --help: print the usage and play nothing.
	bool helpRequested = false;
	// Set when the refusal is of the --timeline file, not of the command line.
	bool timelineRefused = false;
};

// What every option does, as --help prints it.
const char* LauncherUsage();
// The one line printed after a refused timeline file, instead of the usage.
const char* LauncherTimelineHint();

// Reads the command line; false with a message for a wrong one. Warnings about a
// timeline that plays only in part go to `warnings`, one a line.
bool ParseLauncherArguments(int argc, const char* const* argv, LauncherOptions& options, std::string& error,
	std::string* warnings = nullptr);

// Plays the device around the application: runs the application loop with the
// shell's delegate for the given number of display frames (or until the
// timeline terminates it), delivering the timeline's events, and writes the
// presented frames as "frame-%05d.png" (numbered by present). Returns the
// process's exit status.
int RunPlayer(const LauncherOptions& options);
