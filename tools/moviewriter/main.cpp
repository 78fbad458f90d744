// orvex-moviewriter <description> <output folder> [--names <format-names.txt>] [--version <n>]
// Writes <name>.bytes (the movie), <name>_<texture>.png for every atlas and
// <sound>.wav for every sound of the description; --version writes the same
// description at another format version.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/moviewriter/MovieDescription.h"

using namespace moviewriter;

// Exit codes: 2 for a bad command line, 1 when reading, building or writing fails, 0 when all
// files were written.
int main(int argc, char** argv)
{
    std::string names = ORVEX_MOVIE_NAMES;
    // Stays negative unless the option is given, which leaves the version from the description in
    // force.
    int version = -1;
    // Options come in pairs after the program name and two paths, so a valid argc is odd and at
    // least 3: 5 is one option with its value, 4 is an option lacking one.
    bool usage = argc < 3 || argc % 2 == 0;
    for (int i = 3; !usage && i + 1 < argc; i += 2)
    {
        std::string option = argv[i];
        if (option == "--names")
            names = argv[i + 1];
        else if (option == "--version")
            version = std::atoi(argv[i + 1]);
        else
            usage = true;
    }
    if (usage || version > 8)
    {
        std::fprintf(stderr, "usage: orvex-moviewriter <description> <output folder> [--names <table>] [--version <0..8>]\n");
        return 2;
    }
    std::string descriptionPath = argv[1];
    std::string folder = argv[2];
    std::ifstream in(descriptionPath);
    if (!in)
    {
        std::fprintf(stderr, "orvex-moviewriter: cannot read %s\n", descriptionPath.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    NameTable table;
    std::string error;
    if (!ReadNameTable(names, table, error))
    {
        std::fprintf(stderr, "orvex-moviewriter: %s\n", error.c_str());
        return 1;
    }
    // Keeps what lies before the last slash, so "art/menu.txt" gives "art"; a bare "menu.txt"
    // gives an empty string, which is replaced by "." below.
    std::string base = descriptionPath.substr(0, descriptionPath.find_last_of('/') == std::string::npos ? 0 : descriptionPath.find_last_of('/'));
    MovieOutputs out;
    if (!BuildMovie(text.str(), base.empty() ? "." : base, table, out, error))
    {
        std::fprintf(stderr, "orvex-moviewriter: %s: %s\n", descriptionPath.c_str(), error.c_str());
        return 1;
    }
    // Applied after the description has been built, so it changes how the finished movie is laid
    // out and not how the description is read.
    if (version >= 0)
        out.movie.version = version;
    bool ok = WriteFile(folder + "/" + out.name + ".bytes", WriteMovie(out.movie));
    // The write stands on the left of the && so that it runs even when an earlier one failed; the
    // remaining files are still attempted and one failure is enough to clear ok.
    for (const auto& atlas : out.atlases)
        ok = WriteFile(folder + "/" + out.name + "_" + atlas.first + ".png", EncodePng(atlas.second)) && ok;
    for (const auto& sound : out.sounds)
        ok = WriteSound(folder + "/" + sound.first + ".wav", sound.second) && ok;
    if (!ok)
    {
        std::fprintf(stderr, "orvex-moviewriter: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
