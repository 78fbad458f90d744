// libFuzzer entry: arbitrary bytes as the index file of a cached download (and read as the
// folder's own), found by the cache's scan the way a start-up finds it, then read for its
// file names and evicted by age.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/DownloadCache.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/FuzzSupport.h"

namespace
{
bool WriteIndex(const std::string& folder, const uint8_t* data, size_t size)
{
    return CreateFolderRecursive(folder) && WriteFuzzInputFile(folder + "/__info", data, size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AddFuzzSeedArguments(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024);
    SetLogEntryHook([](const char*, int, const char*, int, int, int, int) {});
    SetHostUserFolder("/tmp/orvex-downloadcache-fuzz-" + std::to_string(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DownloadCache& cache = GetDownloadCache();
    cache.WaitForScan();
    const std::string shared = GetDownloadCacheFolderPath("Shared", true);
    if (shared.empty())
        return 0;
    const std::string entry = shared + "/" + HashStringSHA1Hex("level.bundle", 12);
    if (!WriteIndex(entry, data, size))
        return 0;
    WriteBytesToFile("payload", 7, entry + "/level.bundle");

    int32_t written = 0;
    std::vector<std::string> names;
    ReadDownloadCacheInfoFile(entry + "/__info", written, &names);

    // The scan reads every entry's index; the folder's own is read when the location is set again.
    cache.SetCacheLocation("Shared", 1 << 20);
    cache.WaitForScan();
    DownloadCacheFolder& folder = cache.GetCurrentFolder();
    cache.GetEntryCount(folder);
    cache.FreeSpace(folder, 1 << 19);
    cache.FreeSpace(folder, uint64_t(1) << 21);
    cache.GetUsedBytes(folder);
    return 0;
}
