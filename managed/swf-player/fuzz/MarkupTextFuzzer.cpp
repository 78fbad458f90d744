// Feeds each input, as UTF-8 text, to a movie's markup text display inside the embedded
// runtime: the markup parse, colours, embeds and layout. Text the game passes in may be
// anything, so every input must end as drawn text or plain text, never as an exception.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_SWF_MARKUP_SEEDS}, 256);
    std::string error;
    if (!StartSwfRuntime(error))
    {
        std::fprintf(stderr, "markup text fuzzer: %s\n", error.c_str());
        std::abort();
    }
    AddSwfFixtureMovies({ "timeline" });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size)
        std::memcpy(mono_array_addr(bytes, uint8_t, 0), data, size);
    void* arguments[] = { bytes };
    std::string result = RunSwfCase("FuzzCases", "MarkupOnce", arguments);
    ClearCaptured();
    if (!result.empty())
    {
        std::fprintf(stderr, "markup text fuzzer: %s\n", result.c_str());
        std::abort();
    }
    return 0;
}
