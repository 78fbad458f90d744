// Showing a 40-part character of 12 frames by stepping its baked frames against ticking
// its live clip and rebuilding the mesh with the second batcher, a frame per iteration,
// both ahead of time in one run; the counter "ratio" is the live rebuild over the step.
// A fixture failure or an engine error fails the program with no figure.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"
#include "bench/InterleavedRatio.h"

namespace
{
void Run(const char* loop, int frames)
{
    void* arguments[] = { &frames };
    CallGameFixtureOrLog("BakedLoops", loop, arguments);
}

void BM_BakedStep(benchmark::State& state)
{
    for (auto _ : state)
        Run("Baked", 1);
}
BENCHMARK(BM_BakedStep);

void BM_LiveRebuild(benchmark::State& state)
{
    for (auto _ : state)
        Run("Live", 1);
}
BENCHMARK(BM_LiveRebuild);

void BM_LiveOverBakedRatio(benchmark::State& state)
{
    TimeInterleaved(state, [] { Run("Live", 1); }, [] { Run("Baked", 1); });
}
BENCHMARK(BM_LiveOverBakedRatio);
}

int main(int argc, char** argv)
{
    std::string error;
    if (!StartSwfRuntime(error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    AddSwfFixtureMovies({ "character" });
    void* arguments[] = { SwfString("character|walk") };
    std::string prepared = RunSwfCase("BakedLoops", "Prepare", arguments);
    if (!prepared.empty())
    {
        std::fprintf(stderr, "%s\n", prepared.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
