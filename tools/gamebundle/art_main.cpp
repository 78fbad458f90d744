// orvex-gameart <art folder>: writes the game's placeholder art (see GameArt.h).
#include <cstdio>
#include <string>

#include "tools/gamebundle/GameArt.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvex-gameart <art folder>\n");
        return 2;
    }
    std::string error;
    if (!gameart::WriteGameArt(argv[1], ORVEX_MOVIE_NAMES, error))
    {
        std::fprintf(stderr, "orvex-gameart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
