// libFuzzer entry: arbitrary bytes as an assembly and as an ahead-of-time image, checked as the
// assembly loader checks them before the managed runtime may see them. Seeds: a small
// assembly and a small shared object (fuzz/managed-file-seeds).
#include <cstdint>
#include <string>

#include "Runtime/Mono/ManagedFileCheck.h"
#include "tests/fixtures/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 65536);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string problem;
    CheckAssemblyBytes(data, size, problem);
    CheckSharedObjectBytes(data, size, problem);
    return 0;
}
