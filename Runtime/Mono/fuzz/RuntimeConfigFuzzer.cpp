// libFuzzer entry: arbitrary bytes as the runtime's configuration (Data/Managed/mono/config),
// whose library maps the player checks before the runtime resolves a platform invoke.
// Seeds: the shipped file and one with a function entry (fuzz/config-seeds).
#include <cstdint>
#include <string>

#include "Runtime/Mono/NativeHelperCheck.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problem;
    CheckRuntimeConfigMaps(std::string(reinterpret_cast<const char*>(data), size), problem);
    return 0;
}
