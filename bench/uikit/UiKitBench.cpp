/*
 * Gives the widget-kit benchmark programs one shared main: it brings up the embedded runtime and
 * the kit's scene, prepares the fixture class the caller names, then runs whatever benchmarks that
 * program registered.
 */
#include "bench/uikit/UiKitBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"

void RegisterUiKitBenchAotModules();

int RunUiKitBenchmarks(int argc, char** argv, const char* loopsClass)
{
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
    CallGameFixtureOrLog(loopsClass, "Setup");
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A start that works can still end in 1: the reporter's own failure state decides the exit
    // code.
    return reporter.Failed() ? 1 : 0;
}
