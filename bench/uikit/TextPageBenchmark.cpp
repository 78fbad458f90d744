// A 2,000-character page wrapped and printed by the kit's font against a plain C# loop that
// wraps the page to the same width greedily, then looks each glyph up and appends its quad,
// in the same run; "ratio" is the font's time over the loop's. A fixture failure or an engine
// error fails the program with no figure.
#include <benchmark/benchmark.h>

#include "bench/EngineLogGuard.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/ui-kit/tests/UiKitHost.h"
#include "bench/InterleavedRatio.h"
#include "bench/uikit/UiKitBench.h"

namespace
{
void BM_WrapAndPrintOverPlainLoop(benchmark::State& state)
{
    const InterleavedTimes times = TimeInterleaved(
        state, [] { CallGameFixtureOrLog("TextLoops", "WrapAndPrint"); }, [] { CallGameFixtureOrLog("TextLoops", "PlainLoop"); });
    state.counters["font_us"] = times.MeasuredMicroseconds(state);
    state.counters["plain_us"] = times.ReferenceMicroseconds(state);
}
BENCHMARK(BM_WrapAndPrintOverPlainLoop);
}

int main(int argc, char** argv)
{
    return RunUiKitBenchmarks(argc, argv, "TextLoops");
}
