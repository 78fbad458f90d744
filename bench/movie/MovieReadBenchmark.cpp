// Reading a large prepared movie against a plain binary-reader pass over the same bytes,
// hosted like the movie player's tests, both ahead of time in one run; the counter "ratio" is
// reading over the pass. A fixture failure or an engine error fails the program with no figure.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "bench/InterleavedRatio.h"

#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
MonoArray* gBytes = nullptr;

bool LoadMovieBytes()
{
    std::ifstream in(ORVEX_BENCH_MOVIE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string movie = text.str();
    if (movie.empty())
        return false;
    gBytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), movie.size());
    std::copy(movie.begin(), movie.end(), mono_array_addr(gBytes, char, 0));
    mono_gchandle_new(reinterpret_cast<MonoObject*>(gBytes), true);
    return true;
}

void Run(const char* loop)
{
    int times = 1;
    void* arguments[] = { gBytes, &times };
    CallGameFixtureOrLog("ReadLoops", loop, arguments);
}

void BM_ReadLargeMovie(benchmark::State& state)
{
    for (auto _ : state)
        Run("ReadMovie");
    state.SetBytesProcessed(state.iterations() * mono_array_length(gBytes));
}
BENCHMARK(BM_ReadLargeMovie);

void BM_PlainBinaryReaderPass(benchmark::State& state)
{
    for (auto _ : state)
        Run("PlainPass");
    state.SetBytesProcessed(state.iterations() * mono_array_length(gBytes));
}
BENCHMARK(BM_PlainBinaryReaderPass);

void BM_ReadOverPlainPassRatio(benchmark::State& state)
{
    TimeInterleaved(state, [] { Run("ReadMovie"); }, [] { Run("PlainPass"); });
}
BENCHMARK(BM_ReadOverPlainPassRatio);
}

int main(int argc, char** argv)
{
    std::string error;
    if (!StartSwfRuntime(error) || !LoadMovieBytes())
    {
        std::fprintf(stderr, "%s\n", error.empty() ? "the large movie cannot be read" : error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
