#pragma once
#include "tools/player/Timeline.h"
#include <string>
#include <vector>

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
	// --errors-fail: a run in which the engine logged an error, warning, assertion or exception
	// ends with status 3 (for benchmarks, which must not measure a broken engine).
	bool errorsFail = false;
};

// Reads the command line; false with a message for a wrong one.
bool ParseLauncherArguments(int argc, const char* const* argv, LauncherOptions& options, std::string& error);

// Plays the device around the application: runs the application loop with the
// shell's delegate for the given number of display frames (or until the
// timeline terminates it), delivering the timeline's events, and writes the
// presented frames as "frame-%05d.png" (numbered by present). Returns the
// process's exit status.
int RunPlayer(const LauncherOptions& options);
