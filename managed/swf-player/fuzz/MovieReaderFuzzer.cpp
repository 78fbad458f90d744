// Feeds each input to the managed movie reader inside the embedded runtime. The
// managed code carries no coverage, so the mutator works on what the format is made
// of: it rewrites aligned 32-bit words (tags, lengths, counts) with values at the
// edges, cuts the input, or leaves the change to libFuzzer's own mutations.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_SWF_MOVIES}, 4096);
    std::string error;
    if (!StartSwfRuntime(error))
    {
        std::fprintf(stderr, "movie reader fuzzer: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    const int choice = static_cast<int>(random() % 8);
    if (size >= 8 && choice < 5)
    {
        static const int32_t edges[] = { 0, 1, -1, 2, 3, 7, 8, 100, 109, 110, 111, 65535, 65536, 0x7FFFFFFF,
                                         static_cast<int32_t>(0x80000000) };
        const size_t at = (random() % (size / 4)) * 4;
        int32_t value;
        std::memcpy(&value, data + at, 4);
        if (choice < 3)
            value = edges[random() % (sizeof edges / sizeof edges[0])];
        else
            value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(random() % 17) - 8u);
        std::memcpy(data + at, &value, 4);
        return size;
    }
    if (size > 1 && choice == 5)
        return 1 + random() % (size - 1);
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size)
        std::memcpy(mono_array_addr(bytes, uint8_t, 0), data, size);
    void* arguments[] = { bytes };
    std::string result = RunSwfCase("FuzzCases", "ReadOnce", arguments);
    ClearCaptured();
    if (!result.empty())
    {
        std::fprintf(stderr, "movie reader fuzzer: %s\n", result.c_str());
        std::abort();
    }
    return 0;
}
