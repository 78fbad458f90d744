// libFuzzer entry: arbitrary bytes as the preferences store's file, read as a start-up reads
// it; every value is asked for as the preferences ask, one is changed, the store written and
// read again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Platform/UserDefaults/NSUserDefaults.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
const std::string& StorePath()
{
    static const std::string path = [] {
        std::string folder = "/tmp/orvex-userdefaults-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
        return folder + "/orvex.userdefaults";
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024);
    SetLogEntryHook([](const char*, int, const char*, int, int, int, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = StorePath();
    if (!WriteFuzzInputFile(path, data, size))
        return 0;
    NSUserDefaults store(path);
    for (const std::string& key : store.DictionaryRepresentationKeys())
    {
        NSUserDefaultsValue value;
        if (!store.ValueForKey(key, value))
            continue;
        value.IntValue();
        value.FloatValue();
    }
    store.SetObject("fuzz", std::string(reinterpret_cast<const char*>(data), size < 16 ? size : 16));
    store.Synchronize();
    NSUserDefaults reread(path);
    return 0;
}
