// The script part of a room frame: a full room (24 characters running, a combo collect every tenth
// frame with its sparkles, a new arrival in its place) against the same room empty, in one run.
// Both rooms are built afresh, each build ending with a full collection of the managed heap, and
// timed from their first frame, with the scripts' random numbers seeded, so that every round plays
// the same scenes. The machine's speed swings by up to 2x over tenths of a second (seen in the
// empty room alone), so each round times the empty room right before and right after the full one
// and gives the full room's time a frame over the two empty blocks' mean; a repetition's ratio is
// the median of its rounds', and the figure printed at the end is the median of the repetitions'
// ratios. Then the managed bytes a frame of the full room allocates when left alone after its
// first second, by the runtime's allocation counter. A fixture failure or an engine error fails
// the program with no figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <string>
#include <vector>

#include "bench/EngineLogGuard.h"
#include "bench/MedianOf.h"
#include "bench/MedianReporter.h"
#include "bench/SmokeRun.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

void Register_orvex_room_bench_AotModules();

namespace
{
const int kRepetitions = RepetitionsOr1(5);
const int kRoundsPerRepetition = RepetitionsOr1(3);
// 20 game-seconds of the full room: its start, the excitement it starts with (5 s) and 60
// collects with their flights and sparkles.
const int kFullFrames = 600;
// About as long in time as a tenth of the full block, on either side of it.
const int kEmptyFrames = 3000;

void Call(const char* method) { CallGameFixtureOrLog("RoomLoops", method); }

// Microseconds a frame of the room, from its build (not timed) on. The build ends, as a level
// load does, with a full collection: otherwise the first nursery collection inside the timed
// frames copies the whole freshly built room (about 3 MB, 8-11 ms for the full room) and lands
// in the frames or outside them by chance.
double RoomFrameMicroseconds(const char* build, const char* frame, int frames)
{
    Call(build);
    mono_gc_collect(mono_gc_max_generation());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        Call(frame);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
}

struct Round
{
    double empty = 0;
    double full = 0;
    double Ratio() const { return empty > 0 ? full / empty : 0; }
};

Round MeasureRound()
{
    Round round;
    const double before = RoomFrameMicroseconds("BuildEmpty", "EmptyFrame", kEmptyFrames);
    round.full = RoomFrameMicroseconds("BuildFull", "FullFrame", kFullFrames);
    const double after = RoomFrameMicroseconds("BuildEmpty", "EmptyFrame", kEmptyFrames);
    round.empty = (before + after) / 2;
    return round;
}

void BM_FullRoomAgainstEmpty(benchmark::State& state)
{
    // The first round of the process meets code and data not touched yet: it is not counted.
    static bool warmedUp = false;
    if (!warmedUp)
    {
        MeasureRound();
        warmedUp = true;
    }
    for (auto _ : state)
    {
        std::vector<double> empty, full, ratio;
        for (int i = 0; i < kRoundsPerRepetition; ++i)
        {
            const Round round = MeasureRound();
            empty.push_back(round.empty);
            full.push_back(round.full);
            ratio.push_back(round.Ratio());
        }
        state.SetIterationTime(MedianOf(full) * 1e-6);
        state.counters["empty_us"] = MedianOf(empty);
        state.counters["full_us"] = MedianOf(full);
        state.counters["ratio"] = MedianOf(ratio);
    }
}
BENCHMARK(BM_FullRoomAgainstEmpty)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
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
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Failed())
        return 1;
    const double empty = reporter.Median("empty_us");
    const double full = reporter.Median("full_us");
    const double ratio = reporter.Median("ratio");
    if (empty > 0 && full > 0 && ratio > 0)
        std::printf("script time a frame (medians of %d repetitions of %d rounds): empty room %.2f us, full room %.1f us; "
                    "ratio full room / empty room (median of the repetitions' ratios): %.2f\n",
                    kRepetitions, kRoundsPerRepetition, empty, full, ratio);
    MonoObject* still = CallGameFixture("RoomLoops", "StillRoomBytesPerFrame");
    if (still == nullptr)
    {
        std::fprintf(stderr, "the still room failed: %s\n", TakeGameFixtureFailure().c_str());
        return 1;
    }
    if (EngineLoggedErrors())
        return 1;
    std::printf("managed bytes allocated a frame in the still full room after its first second: %.1f\n",
                *static_cast<double*>(mono_object_unbox(still)));
    benchmark::Shutdown();
    return 0;
}
