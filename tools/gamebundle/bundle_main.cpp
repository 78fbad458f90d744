// orvex-gamebundle <bundle folder> <art folder> [first scene]: writes the game's data folder
// under <bundle folder>/Data (see GameBundle.h).
#include <cstdio>
#include <string>

#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/gamebundle/GameBundle.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: orvex-gamebundle <bundle folder> <art folder> [first scene]\n");
        return 2;
    }
    GameBundleOptions options;
    options.artFolder = argv[2];
    if (argc == 4)
        options.firstScene = argv[3];
    std::string error;
    if (!WriteGameBundleData(AppendPathName(argv[1], "Data"), options, error))
    {
        std::fprintf(stderr, "orvex-gamebundle: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
