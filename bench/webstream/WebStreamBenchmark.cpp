// Decoding a large compressed web stream as it arrives (fed in download-sized pieces, decoded
// on the stream's worker into memory blocks) against the LZMA SDK's one-call decoder on the
// same bytes into one buffer. Prints the ratio at the end.
//   build/bench/webstream/orvex_webstream_bench [--megabytes=N]
#include <benchmark/benchmark.h>

#include "bench/EngineLogGuard.h"
#include "bench/SmokeRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/CommonWebPlugin/tests/WebStreamFileWriter.h"

extern "C" {
#include "LzmaDec.h"
}

namespace
{
// Megabytes of 1048576 bytes of uncompressed content; main may replace it, but only before
// BuildFile reads it.
size_t gMegabytes = IsSmokeRun() ? 2 : 24;
Bytes gFile;
uint32_t gHeaderSize = 0;
size_t gDataSize = 0;

void* Alloc(void*, size_t size) { return malloc(size); }
void Free(void*, void* address) { free(address); }
ISzAlloc gAllocator = { Alloc, Free };

void BuildFile()
{
    // Text that compresses well, with stretches of noise between, like assets and their textures.
    std::string content;
    // Every fourth chunk is noise, at i = 3, 7, 11 and so on. The size is tested before a chunk is
    // added, so the content may end past the target.
    for (uint32_t i = 0; content.size() < gMegabytes * 1048576; i++)
        content += i % 4 == 3 ? NoiseText(65536, i) : SampleText(262144, i);
    WebStreamFileSpec spec;
    spec.files = { { "mainData", content } };
    gFile = BuildWebStreamFile(spec);
    WebStreamHeader header;
    OrvexWebStream::ParseHeader(header, gFile.data(), gFile.data() + gFile.size());
    gHeaderSize = header.headerSize;
    // Both benchmarks count their bytes by the whole data part, which BuildDataPart makes from the
    // files, not by the length of the content alone.
    gDataSize = BuildDataPart(spec.files).size();
}

void WebStreamDecode(benchmark::State& state)
{
    const size_t piece = 16384;
    for (auto _ : state)
    {
        OrvexWebStream* stream = new OrvexWebStream(nullptr, 0);
        stream->Retain();
        for (size_t at = 0; at < gFile.size(); at += piece)
        {
            size_t count = std::min(piece, gFile.size() - at);
            // The last argument is true only for the piece that reaches the end: a 40000-byte file
            // goes in as 16384, 16384 and 7232 bytes, and 32768 + 7232 ends it.
            stream->FeedDownloadedData(gFile.data() + at, (uint32_t)count, at + count == gFile.size());
        }
        // Decoding can go on after the last piece is fed, so without this wait the checks below
        // could see an unfinished stream.
        stream->WaitForWorker();
        if (stream->HasFailed() || !stream->IsFinished())
            state.SkipWithError(stream->GetError().c_str());
        stream->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gDataSize));
}

void SdkDecode(benchmark::State& state)
{
    // Allocated once outside the timed loop, so the SDK's time holds no allocation of the output.
    Bytes out(gDataSize);
    const uint8_t* lzma = gFile.data() + gHeaderSize;
    for (auto _ : state)
    {
        SizeT outLength = out.size();
        // LzmaDecode writes the sizes it used back into both lengths, so they are set again on
        // each pass. The input starts after the properties and eight more bytes.
        SizeT inLength = gFile.size() - gHeaderSize - LZMA_PROPS_SIZE - 8;
        ELzmaStatus status;
        SRes result = LzmaDecode(out.data(), &outLength, lzma + LZMA_PROPS_SIZE + 8, &inLength, lzma, LZMA_PROPS_SIZE,
                                 LZMA_FINISH_END, &status, &gAllocator);
        if (result != SZ_OK || outLength != gDataSize)
            state.SkipWithError("decoding failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gDataSize));
}

}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--megabytes=", 12) == 0)
            gMegabytes = std::strtoul(argv[i] + 12, nullptr, 10);
    BuildFile();
    std::printf("web stream: %.1f MB uncompressed, %.1f MB compressed\n", gDataSize / 1048576.0, gFile.size() / 1048576.0);

    // Real time is needed because the worker's decoding is not in the main thread's CPU time. It
    // also adds the /real_time suffix that the lookups below depend on.
    benchmark::RegisterBenchmark("WebStreamDecode", WebStreamDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SdkDecode", SdkDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Failed())
        return 1;
    const double stream = reporter.Time("WebStreamDecode/real_time");
    const double sdk = reporter.Time("SdkDecode/real_time");
    if (stream > 0 && sdk > 0)
        std::printf("ratio web stream / sdk decoder: %.2f\n", stream / sdk);
    return 0;
}
