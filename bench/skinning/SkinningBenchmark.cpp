// CPU skinning throughput of 16384 vertices (2 bones, position, normal and one UV set;
// 4 bones with tangents and both UV sets), for the kernel and the general routine, against
// two references measured in the same run: a plain loop of the same arithmetic written
// straight over the arrays, and a plain copy of the same bytes (the memory-bandwidth limit).
// Prints vertices per second and the ratios kernel / reference (1.0 = as fast).
#include <benchmark/benchmark.h>

#include "Runtime/Filters/Mesh/SimdKernels.h"
#include "bench/EngineLogGuard.h"
#include "bench/skinning/SkinningBenchData.h"

namespace
{
using namespace skinning_bench;

void BM_Skinning(benchmark::State& state)
{
    Data data(int(state.range(0)), state.range(1) != 0);
    SkinMeshJob job = data.Job();
    double kernel = 0, generic = 0, plain = 0, copy = 0;
    for (auto _ : state)
    {
        const double k = Seconds([&] { job.Run(); });
        benchmark::ClobberMemory();
        generic += Seconds([&] { SkinMeshGeneric(job); });
        benchmark::ClobberMemory();
        plain += Seconds([&] { data.PlainLoop(); });
        benchmark::ClobberMemory();
        copy += Seconds([&] { std::memcpy(data.out.data(), data.in.data(), data.in.size() * 4); });
        benchmark::ClobberMemory();
        kernel += k;
        state.SetIterationTime(k);
    }
    const double n = double(state.iterations());
    state.counters["kernel_Mvertices_per_s"] = kVertices * n / kernel / 1e6;
    state.counters["general_Mvertices_per_s"] = kVertices * n / generic / 1e6;
    state.counters["ratio_plain_loop_over_kernel"] = plain / kernel;
    state.counters["ratio_general_over_kernel"] = generic / kernel;
    state.counters["ratio_copy_over_kernel"] = copy / kernel;
    state.SetLabel(GetSimdKernelFlavour());
}
} // namespace

BENCHMARK(BM_Skinning)->Args({2, 0})->Args({4, 1})->UseManualTime();
ORVEX_GUARDED_BENCHMARK_MAIN()
