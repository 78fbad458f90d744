// Building the mesh of a stage of a few thousand quads with each movie batcher against
// a plain loop filling the same arrays from a flat list of the quads, all ahead of time
// in one run; the counters "first" and "second" are each batcher's time over the loop's.
#include <benchmark/benchmark.h>
#include <chrono>

#include <mono/metadata/object.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
const int kQuads = 4000;

void Run(const char* loop, int times)
{
    void* arguments[] = { &times };
    CallSwfFixture("BatchLoops", loop, arguments);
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

void BM_BatchersOverPlainLoopRatio(benchmark::State& state)
{
    std::chrono::steady_clock::duration first{}, second{}, plain{};
    for (auto _ : state)
    {
        auto a = std::chrono::steady_clock::now();
        Run("First", 1);
        auto b = std::chrono::steady_clock::now();
        Run("Second", 1);
        auto c = std::chrono::steady_clock::now();
        Run("Plain", 1);
        auto d = std::chrono::steady_clock::now();
        first += b - a;
        second += c - b;
        plain += d - c;
    }
    double base = plain.count() > 0 ? (double)plain.count() : 1.0;
    state.counters["first"] = (double)first.count() / base;
    state.counters["second"] = (double)second.count() / base;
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
