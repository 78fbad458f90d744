#include <cstdio>
#include <string>

#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/samplebundle/SampleBundle.h"

// orvex-samplebundle [--screen] <bundle folder> [<script class> <script assembly>]:
// writes <bundle folder>/Data, with the sample's script or the one named (with its namespace,
// if it has one: My.Namespace.Hello) and the built-in GUI
// skin, built over the assemblies in Data/Managed; with --screen also the sprite screen, built
// by its script the same way.
int main(int argc, char** argv)
{
    SampleBundleOptions options;
    for (; argc > 1 && std::string(argv[1]).rfind("--", 0) == 0; --argc, ++argv)
    {
        const std::string option = argv[1];
        if (option == "--screen")
            options.storeSpriteScreen = true;
        else
            break;
    }
    if (argc != 2 && argc != 4)
    {
        std::fprintf(stderr, "usage: orvex-samplebundle [--screen] <bundle folder> [<script class> <script assembly>]\n");
        return 2;
    }
    if (argc == 4)
    {
        options.scriptClass = argv[2];
        options.scriptAssembly = argv[3];
    }
    std::string data = AppendPathName(argv[1], "Data");
    if (!WriteSampleBundleData(data, options))
    {
        std::fprintf(stderr, "could not write the sample bundle to %s\n", data.c_str());
        return 1;
    }
    return 0;
}
