// The start-up's digest of every class library and ahead-of-time image the build made (about
// 100 MB, mapped from the page cache as the start-up maps them), in alternated runs beside
// plain references over the same files: zlib's CRC-32 (the slower checksum of the same
// strength), and a sum of every 64-bit word (the bytes read with no check at all). "ratio" is
// the digest's time over the reference's.
#include "Runtime/Mono/AssemblyDigest.h"
#include "Runtime/Utilities/MappedFile.h"
#include "bench/InterleavedRatio.h"
#include "bench/SmokeRun.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> ClassLibraryFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(ORVEX_CLASSLIB_DIR))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".dll") == 0 || name.compare(name.size() - 3, 3, ".so") == 0))
            files.push_back(entry.path().string());
    }
    return files;
}

uint64_t ZlibCrc32(const void* data, size_t size)
{
    return crc32_z(crc32_z(0L, Z_NULL, 0), static_cast<const Bytef*>(data), size);
}

uint64_t WordSum(const void* data, size_t size)
{
    const unsigned char* at = static_cast<const unsigned char*>(data);
    uint64_t sum = 0;
    for (; size >= 8; size -= 8, at += 8)
    {
        uint64_t word;
        std::memcpy(&word, at, sizeof(word));
        sum += word;
    }
    for (; size > 0; size--)
        sum += *at++;
    return sum;
}

template<class Reader>
uint64_t OverFiles(const std::vector<std::string>& files, Reader read)
{
    uint64_t combined = 0;
    for (const std::string& path : files)
    {
        MappedFile file(path);
        combined += read(file.Data(), file.Size());
    }
    return combined;
}

uint64_t Digests(const std::vector<std::string>& files)
{
    uint64_t combined = 0;
    for (const std::string& path : files)
    {
        AssemblyDigest digest;
        if (DigestOfFile(path, digest))
            combined += digest.crc + digest.size;
    }
    return combined;
}

void Report(benchmark::State& state, const std::vector<std::string>& files, const InterleavedTimes& times)
{
    uint64_t bytes = 0;
    for (const std::string& path : files)
        bytes += fs::file_size(path);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["digest_ms"] = times.MeasuredMicroseconds(state) / 1000.0;
    state.counters["reference_ms"] = times.ReferenceMicroseconds(state) / 1000.0;
}

template<class Reference>
void DigestBeside(benchmark::State& state, Reference reference)
{
    const std::vector<std::string> files = ClassLibraryFiles();
    const InterleavedTimes times = TimeInterleaved(
        state, [&] { benchmark::DoNotOptimize(Digests(files)); },
        [&] { benchmark::DoNotOptimize(OverFiles(files, reference)); });
    Report(state, files, times);
}

void BM_DigestAgainstZlibCrc32(benchmark::State& state)
{
    DigestBeside(state, ZlibCrc32);
}

void BM_DigestAgainstPlainRead(benchmark::State& state)
{
    DigestBeside(state, WordSum);
}

BENCHMARK(BM_DigestAgainstZlibCrc32)->Unit(benchmark::kMillisecond)->Iterations(RepetitionsOr1(20));
BENCHMARK(BM_DigestAgainstPlainRead)->Unit(benchmark::kMillisecond)->Iterations(RepetitionsOr1(20));
}

BENCHMARK_MAIN();
