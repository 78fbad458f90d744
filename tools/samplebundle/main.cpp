#include <cstdio>
#include <string>

#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/samplebundle/SampleBundle.h"

// orvex-samplebundle <bundle folder>: writes <bundle folder>/Data.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: orvex-samplebundle <bundle folder>\n");
        return 2;
    }
    std::string data = AppendPathName(argv[1], "Data");
    if (!WriteSampleBundleData(data))
    {
        std::fprintf(stderr, "could not write the sample bundle to %s\n", data.c_str());
        return 1;
    }
    return 0;
}
