// Feeds each input, one character a byte, to the kit font's four text questions (measure, wrap,
// tail, quads) with colour codes and symbols on and off, inside the embedded runtime; the
// case checks what must hold whatever the text. The runtime compiles the scripts as it goes
// here: the fuzz build has no modules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "managed/game/tests/GameTestRuntime.h"


extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartJustInTimeGameTestRuntime("text layout fuzzer", ORVEX_UI_KIT_TEST_BUNDLE, "OrvexUiKitTests.dll", "UiKitFixtures");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<mono_unichar2> units(data + 1, data + size);
    MonoString* text = mono_string_new_utf16(mono_domain_get(), units.data(), static_cast<int32_t>(units.size()));
    int width = data[0];
    void* arguments[] = { text, &width };
    std::string result = RunGameCase("TextFuzzCases", "LayOut", arguments);
    if (!result.empty())
    {
        std::fprintf(stderr, "text layout fuzzer: %s\n", result.c_str());
        std::abort();
    }
    return 0;
}
