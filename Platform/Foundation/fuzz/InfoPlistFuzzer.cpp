// libFuzzer entry: arbitrary bytes as the bundle's Info.plist, read from the bundle folder
// the way the start-up reads it, then asked for the values the shell uses.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Platform/Foundation/NSBundle.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
const std::string& BundleFolder()
{
    static const std::string folder = [] {
        std::string path = "/tmp/orvex-infoplist-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = BundleFolder();
    if (!WriteFuzzInputFile((folder + "/Info.plist"), data, size))
        return 0;
    NSBundle& bundle = NSBundle::MainBundle();
    bundle.SetBundlePath(folder);
    bundle.GetInfoString("UIInterfaceOrientation");
    bundle.GetInfoString("CFBundleIdentifier");
    bundle.GetInfoArray("UISupportedInterfaceOrientations");
    return 0;
}
