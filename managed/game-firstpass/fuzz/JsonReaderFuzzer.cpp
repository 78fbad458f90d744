// Feeds each input, one character per byte, to the game's JSON reader inside the embedded
// runtime. The reader may raise only the errors its grammar names (a read past the end,
// a bad \u escape); whatever it returns must write and read back without failing.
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
    AddFuzzSeedArguments(argc, argv, {ORVEX_JSON_SEEDS}, 256);
    StartJustInTimeGameTestRuntime("json reader fuzzer", ORVEX_GAME_TEST_BUNDLE, "OrvexGameBridgeTests.dll", "BridgeFixtures");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<mono_unichar2> text(data, data + size);
    MonoString* json = mono_string_new_utf16(mono_domain_get(), text.data(), static_cast<int32_t>(text.size()));
    void* arguments[] = { json };
    std::string result = RunGameCase("JsonCases", "FuzzOnce", arguments);
    ClearCaptured();
    if (!result.empty())
    {
        std::fprintf(stderr, "json reader fuzzer: %s\n", result.c_str());
        std::abort();
    }
    return 0;
}
