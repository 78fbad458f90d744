// Feeds each input to the game's saved-state reader inside the embedded runtime: the bytes,
// one character each and split at NUL, become the stored texts and numbers of the state's
// keys. The managed code carries no coverage; libFuzzer's own mutations drive the search.
// The runtime compiles the scripts as it goes here: the fuzz build has no modules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_GAME_STATE_SEEDS}, 256);
    StartJustInTimeGameTestRuntime("game state fuzzer", ORVEX_GAME_TEST_BUNDLE, "OrvexGameTests.dll", "GameFixtures");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<mono_unichar2> units(data, data + size);
    MonoString* text = mono_string_new_utf16(mono_domain_get(), units.data(), static_cast<int32_t>(units.size()));
    void* arguments[] = { text };
    std::string result = RunGameCase("FuzzCases", "LoadFrom", arguments);
    if (!result.empty())
    {
        std::fprintf(stderr, "game state fuzzer: %s\n", result.c_str());
        std::abort();
    }
    return 0;
}
