// CPU skinning throughput of 16384 vertices (2 bones, position, normal and one UV set;
// 4 bones with tangents and both UV sets), for the kernel and the general routine, against
// two references measured in the same run: a plain loop of the same arithmetic written
// straight over the arrays, and a plain copy of the vertices (the memory-bandwidth limit).
// The kernel reads the vertices and the influence records and writes the vertices; the copy
// reads and writes the vertices only, so its bandwidth counts its own bytes and the kernel's
// counts the influence records as well. All buffers are aligned as the engine's (see
// SkinningBenchData.h); with the 16-byte alignment of plain vectors the copy and the kernel met
// line splits and copy paths that the engine's buffers never see. Prints vertices per second,
// the time ratios reference / kernel (1.0 = as fast) and the kernel's bandwidth as a share of
// the copy's; the label names the vector unit, and the wider twins where the processor has them.
#include <benchmark/benchmark.h>

#include <string>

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
    const double copiedBytes = 2.0 * data.in.size() * 4;
    const double kernelBytes = copiedBytes + double(data.influences.size());
    state.counters["bandwidth_kernel_over_copy"] = (kernelBytes / kernel) / (copiedBytes / copy);
    state.SetLabel(std::string(GetSimdKernelFlavour()) + (AllowWideSkinKernels(true) ? ", AVX pairs" : ""));
}
} // namespace

BENCHMARK(BM_Skinning)->Args({2, 0})->Args({4, 1})->UseManualTime();
ORVEX_GUARDED_BENCHMARK_MAIN()
