// The panel's frame for 1,000 widgets against a plain C# loop that sets the same arrays on
// one mesh, in the same run; each "ratio" counter is the panel's time over the loop's.
// Still and one moved are set against a loop that writes every quad from its grid place and
// sets positions, texture corners, colours and triangles. All changed rebuilds every widget,
// whose quad the panel bakes through the widget's own matrix: its loop reads each widget's
// local-to-world matrix, bakes the four corners through the panel's matrix times it and sets
// positions, texture corners and colours, the triangles staying, as the panel's batch does.
// A fixture failure or an engine error fails the program with no figure.
#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"
#include "bench/InterleavedRatio.h"
#include "bench/uikit/UiKitBench.h"

namespace
{
void Call(const char* method)
{
    CallGameFixtureOrLog("PanelLoops", method);
}

void MeasureAgainstPlainLoop(benchmark::State& state, const char* method, const char* plain = "PlainLoop")
{
    const InterleavedTimes times = TimeInterleaved(state, [&] { Call(method); }, [&] { Call(plain); });
    state.counters["panel_us"] = times.MeasuredMicroseconds(state);
    state.counters["plain_us"] = times.ReferenceMicroseconds(state);
}

void BM_PanelStillOverPlainLoop(benchmark::State& state) { MeasureAgainstPlainLoop(state, "Still"); }
void BM_PanelOneMovedOverPlainLoop(benchmark::State& state) { MeasureAgainstPlainLoop(state, "OneMoved"); }
void BM_PanelAllChangedOverPlainLoop(benchmark::State& state) { MeasureAgainstPlainLoop(state, "AllChanged", "PlainRebuild"); }
BENCHMARK(BM_PanelStillOverPlainLoop);
BENCHMARK(BM_PanelOneMovedOverPlainLoop);
BENCHMARK(BM_PanelAllChangedOverPlainLoop);
}

int main(int argc, char** argv)
{
    return RunUiKitBenchmarks(argc, argv, "PanelLoops");
}
