// A 2,000-character page wrapped and printed by the kit's font against a plain C# loop that
// wraps the page to the same width greedily, then looks each glyph up and appends its quad,
// in the same run; "ratio" is the font's time over the loop's. A fixture failure or an engine
// error fails the program with no figure.
#include <benchmark/benchmark.h>
#include <chrono>

#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

void RegisterUiKitBenchAotModules();

namespace
{
void BM_WrapAndPrintOverPlainLoop(benchmark::State& state)
{
    std::chrono::steady_clock::duration font{};
    std::chrono::steady_clock::duration plain{};
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        CallGameFixtureOrLog("TextLoops", "WrapAndPrint");
        auto middle = std::chrono::steady_clock::now();
        CallGameFixtureOrLog("TextLoops", "PlainLoop");
        auto end = std::chrono::steady_clock::now();
        font += middle - start;
        plain += end - middle;
    }
    state.counters["font_us"] = std::chrono::duration<double, std::micro>(font).count() / state.iterations();
    state.counters["plain_us"] = std::chrono::duration<double, std::micro>(plain).count() / state.iterations();
    state.counters["ratio"] = plain.count() > 0 ? (double)font.count() / (double)plain.count() : 0.0;
}
BENCHMARK(BM_WrapAndPrintOverPlainLoop);
}

int main(int argc, char** argv)
{
    WatchEngineLog();
    GameTestRuntimeOptions options;
    options.bundleDir = ORVEX_BENCH_BUNDLE;
    options.testAssembly = "OrvexUiKitBench.dll";
    options.fixtureNamespace = "UiKitFixtures";
    options.registerAotModules = RegisterUiKitBenchAotModules;
    options.registerMoreClasses = RegisterUiKitTestClasses;
    std::string error;
    if (!StartGameTestRuntime(options, error))
    {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    EnsureUiKitScene();
    CallGameFixtureOrLog("TextLoops", "Setup");
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
