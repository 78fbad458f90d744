// Building the mesh of a stage of a few thousand quads with each movie batcher against a
// plain loop that walks the same sprites and quads and fills the same arrays (for the first
// batcher, which also sets them on a mesh, the plain loop sets them on a mesh too), all ahead
// of time in one run; the counters "first_ratio" and "second_ratio" are each batcher's time over its loop's.
// A fixture failure or an engine error fails the program with no figure.
#include <benchmark/benchmark.h>
#include <chrono>

#include <mono/metadata/object.h>

#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
const int kQuads = 4000;

void Run(const char* loop, int times)
{
    void* arguments[] = { &times };
    CallGameFixtureOrLog("BatchLoops", loop, arguments);
}

void BM_FirstBatcher(benchmark::State& state)
{
    for (auto _ : state)
        Run("First", 1);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_FirstBatcher);

void BM_SecondBatcher(benchmark::State& state)
{
    for (auto _ : state)
        Run("Second", 1);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_SecondBatcher);

void BM_PlainLoop(benchmark::State& state)
{
    for (auto _ : state)
        Run("Plain", 1);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_PlainLoop);

void BM_PlainLoopWithMesh(benchmark::State& state)
{
    for (auto _ : state)
        Run("PlainWithMesh", 1);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_PlainLoopWithMesh);

void BM_BatchersOverPlainLoopRatio(benchmark::State& state)
{
    std::chrono::steady_clock::duration first{}, second{}, plain{}, plainWithMesh{};
    for (auto _ : state)
    {
        auto a = std::chrono::steady_clock::now();
        Run("First", 1);
        auto b = std::chrono::steady_clock::now();
        Run("PlainWithMesh", 1);
        auto c = std::chrono::steady_clock::now();
        Run("Second", 1);
        auto d = std::chrono::steady_clock::now();
        Run("Plain", 1);
        auto e = std::chrono::steady_clock::now();
        first += b - a;
        plainWithMesh += c - b;
        second += d - c;
        plain += e - d;
    }
    state.counters["first_ratio"] = plainWithMesh.count() > 0 ? (double)first.count() / (double)plainWithMesh.count() : 0.0;
    state.counters["second_ratio"] = plain.count() > 0 ? (double)second.count() / (double)plain.count() : 0.0;
}
BENCHMARK(BM_BatchersOverPlainLoopRatio);
}

int main(int argc, char** argv)
{
    std::string error;
    if (!StartSwfRuntime(error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int quads = kQuads;
    void* arguments[] = { &quads };
    if (RunSwfCase("BatchLoops", "Prepare", arguments) != "")
        return 1;
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
