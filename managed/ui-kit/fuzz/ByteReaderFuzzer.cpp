// Feeds each input as a language file's bytes to the kit's line reader inside the embedded
// runtime: reading lines and the key-to-text table must end without an exception, every
// line free of line ends and every stored key and text trimmed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_LANGUAGE_SEEDS}, 256);
    GameTestRuntimeOptions options;
    options.bundleDir = ORVEX_GAME_TEST_BUNDLE;
    options.testAssembly = "OrvexUiKitTests.dll";
    options.fixtureNamespace = "UiKitFixtures";
    // The fuzzing build runs the managed code just in time (its assembler cannot take the
    // ahead-of-time output).
    options.registerAotModules = nullptr;
    options.aheadOfTime = false;
    std::string error;
    if (!StartGameTestRuntime(options, error))
    {
        std::fprintf(stderr, "byte reader fuzzer: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size > 0)
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), data, size);
    void* arguments[] = { bytes };
    std::string result = RunGameCase("LocalizationCases", "FuzzOnce", arguments);
    ClearCaptured();
    if (!result.empty())
    {
        std::fprintf(stderr, "byte reader fuzzer: %s\n", result.c_str());
        std::abort();
    }
    return 0;
}
