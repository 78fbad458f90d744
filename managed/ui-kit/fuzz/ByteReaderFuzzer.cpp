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
    StartJustInTimeGameTestRuntime("byte reader fuzzer", ORVEX_GAME_TEST_BUNDLE, "OrvexUiKitTests.dll", "UiKitFixtures");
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
