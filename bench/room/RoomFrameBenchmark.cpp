// The script part of a room frame: a full room (24 characters running, a combo collect
// every tenth frame with its sparkles, a new arrival in its place) against the same room
// empty, in one run; the ratio printed at the end is full over empty. Then the managed bytes a
// frame of the full room allocates when left alone after its first second, by the runtime's
// allocation counter. A fixture failure or an engine error fails the program with no figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mono/metadata/object.h>
#include <string>

#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

void Register_orvex_room_bench_AotModules();

namespace
{
void Call(const char* method) { CallGameFixtureOrLog("RoomLoops", method); }

void BM_EmptyRoomFrame(benchmark::State& state)
{
    Call("BuildEmpty");
    for (auto _ : state)
        Call("EmptyFrame");
}

void BM_FullRoomFrame(benchmark::State& state)
{
    Call("BuildFull");
    for (auto _ : state)
        Call("FullFrame");
}

BENCHMARK(BM_EmptyRoomFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRoomFrame)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    WatchEngineLog();
    GameTestRuntimeOptions options;
    options.bundleDir = ORVEX_BENCH_BUNDLE;
    options.testAssembly = "OrvexRoomBench.dll";
    options.fixtureNamespace = "RoomFixtures";
    options.registerAotModules = Register_orvex_room_bench_AotModules;
    options.registerMoreClasses = RegisterRoomSuiteClasses;
    std::string error;
    if (!StartGameTestRuntime(options, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    EnsureRoomScene();
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Failed())
        return 1;
    // With repetitions the medians are compared.
    auto time = [&reporter](const std::string& name) {
        auto median = reporter.times.find(name + "_median");
        return median != reporter.times.end() ? median->second : reporter.times[name];
    };
    double empty = time("BM_EmptyRoomFrame");
    double full = time("BM_FullRoomFrame");
    if (empty > 0)
        std::printf("ratio full room / empty room: %.2f\n", full / empty);
    MonoObject* still = CallGameFixture("RoomLoops", "StillRoomBytesPerFrame");
    if (still == nullptr)
    {
        std::fprintf(stderr, "the still room failed: %s\n", TakeGameFixtureFailure().c_str());
        return 1;
    }
    std::printf("managed bytes allocated a frame in the still full room after its first second: %.1f\n",
                *static_cast<double*>(mono_object_unbox(still)));
    benchmark::Shutdown();
    return 0;
}
