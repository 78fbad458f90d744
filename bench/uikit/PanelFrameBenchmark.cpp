// The panel's frame for 1,000 widgets against a plain C# loop that sets the same arrays on
// one mesh, in the same run; each "ratio" counter is the panel's time over the loop's.
// A fixture failure or an engine error fails the program with no figure.
#include <benchmark/benchmark.h>
#include <chrono>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

void RegisterUiKitBenchAotModules();

namespace
{
void Call(const char* method)
{
    CallGameFixtureOrLog("PanelLoops", method);
}

void MeasureAgainstPlainLoop(benchmark::State& state, const char* method)
{
    std::chrono::steady_clock::duration panel{};
    std::chrono::steady_clock::duration plain{};
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        Call(method);
        auto middle = std::chrono::steady_clock::now();
        Call("PlainLoop");
        auto end = std::chrono::steady_clock::now();
        panel += middle - start;
        plain += end - middle;
    }
    state.counters["panel_us"] = std::chrono::duration<double, std::micro>(panel).count() / state.iterations();
    state.counters["plain_us"] = std::chrono::duration<double, std::micro>(plain).count() / state.iterations();
    state.counters["ratio"] = plain.count() > 0 ? (double)panel.count() / (double)plain.count() : 0.0;
}

void BM_PanelStillOverPlainLoop(benchmark::State& state) { MeasureAgainstPlainLoop(state, "Still"); }
void BM_PanelOneMovedOverPlainLoop(benchmark::State& state) { MeasureAgainstPlainLoop(state, "OneMoved"); }
void BM_PanelAllChangedOverPlainLoop(benchmark::State& state) { MeasureAgainstPlainLoop(state, "AllChanged"); }
BENCHMARK(BM_PanelStillOverPlainLoop);
BENCHMARK(BM_PanelOneMovedOverPlainLoop);
BENCHMARK(BM_PanelAllChangedOverPlainLoop);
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
    Call("Setup");
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
