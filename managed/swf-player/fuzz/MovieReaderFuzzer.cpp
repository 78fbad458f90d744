// Feeds each input to the managed movie reader inside the embedded runtime. The
// managed code carries no coverage, so the mutator works on what the format is made
// of: it rewrites aligned 32-bit words (tags, lengths, counts) with values at the
// edges, cuts the input, or leaves the change to libFuzzer's own mutations.
//
// Leaks are looked for once every batch of inputs, when the movies of the batch have been
// let go, and not by libFuzzer after each input: an input's textures stay cached until
// then, so each input would end with more allocations than frees, and the scan of the
// whole heap that follows (a tenth of a second or more with the runtime's heap) would be
// nearly all the time an input takes. The inputs of a batch that leaked are written out.
#include <sanitizer/lsan_interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace
{
// A check scans the heap for about 0.2 s, as long as a thousand inputs take to read; the
// inputs kept for a report are bounded too.
const size_t kInputsPerLeakCheck = 1024;
const size_t kBatchBytesPerLeakCheck = size_t(64) << 20;
std::vector<std::string> gBatch;
size_t gBatchBytes = 0;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "movie reader fuzzer: %s\n", what.c_str());
    std::abort();
}

// Into the working folder, where libFuzzer writes its findings by default; the target run
// on that folder with -runs=0 reads them all and reports the leak as it ends.
void WriteBatch()
{
    const std::string folder = "leak-batch-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0777);
    for (size_t i = 0; i < gBatch.size(); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/input-%04zu", i);
        WriteFuzzInputFile(folder + name, reinterpret_cast<const uint8_t*>(gBatch[i].data()), gBatch[i].size());
    }
    std::fprintf(stderr, "movie reader fuzzer: the %zu inputs read since the last check are in %s\n", gBatch.size(),
                 folder.c_str());
}

void CheckForLeaksAfterBatch()
{
    if (gBatch.size() < kInputsPerLeakCheck && gBatchBytes < kBatchBytesPerLeakCheck)
        return;
    const std::string result = RunSwfCase("FuzzCases", "LetMoviesGo");
    ClearCaptured();
    if (!result.empty())
        Fail(result);
    if (__lsan_do_recoverable_leak_check())
    {
        WriteBatch();
        Fail("memory leaked by one of the inputs of the batch");
    }
    gBatch.clear();
    gBatchBytes = 0;
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_SWF_MOVIES}, 4096);
    AddFuzzDefaultOption(argc, argv, "detect_leaks", "0");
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
    gBatch.emplace_back(reinterpret_cast<const char*>(data), size);
    gBatchBytes += size;
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size)
        std::memcpy(mono_array_addr(bytes, uint8_t, 0), data, size);
    void* arguments[] = { bytes };
    std::string result = RunSwfCase("FuzzCases", "ReadOnce", arguments);
    ClearCaptured();
    if (!result.empty())
        Fail(result);
    CheckForLeaksAfterBatch();
    return 0;
}
