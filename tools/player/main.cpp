/*
 * Parses the command line and plays it; a refused one prints the reason and usage to stderr and
 * exits with 2.
 */
#include "tools/player/PlayerLauncher.h"
#include <cstdio>

int main(int argc, char** argv)
{
	LauncherOptions options;
	std::string error;
	if (!ParseLauncherArguments(argc, argv, options, error))
	{
		std::fprintf(stderr, "orvex-player: %s\n"
			"usage: orvex-player --bundle <folder> [--frames <folder>] [--frame-count N] [--timeline <file>] [--user-folder <folder>]\n",
			error.c_str());
		return 2;
	}
	return RunPlayer(options);
}
