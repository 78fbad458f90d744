// The skinning kernels against the general routine on the device's vector unit:
// built for ARMv7 with NEON and run under qemu-arm, where no Google Benchmark
// build exists. Both skin the same 16384 vertices; the median of 21 timed runs
// of each, and a plain copy of the same bytes, give the ratios. Under emulation
// they compare the two routines as the emulator runs them, not as the device would.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Runtime/Filters/Mesh/SimdKernels.h"
#include "bench/skinning/SkinningBenchData.h"

using namespace skinning_bench;

namespace
{
template<class F>
double MedianSeconds(F&& f)
{
    std::vector<double> runs;
    for (int r = 0; r < 21; ++r)
        runs.push_back(Seconds(f));
    std::nth_element(runs.begin(), runs.begin() + 10, runs.end());
    return runs[10];
}
} // namespace

int main()
{
    std::printf("vector unit: %s, %d vertices per run\n", GetSimdKernelFlavour(), kVertices);
    struct Case
    {
        int bones;
        bool tangents;
        const char* name;
    } cases[] = { { 2, false, "2 bones, position, normal, UV" }, { 4, true, "4 bones, tangents, two UV sets" } };
    for (const Case& c : cases)
    {
        Data data(c.bones, c.tangents);
        SkinMeshJob job = data.Job();
        const double kernel = MedianSeconds([&] { job.Run(); });
        const double generic = MedianSeconds([&] { SkinMeshGeneric(job); });
        const double copy = MedianSeconds([&] { std::memcpy(data.out.data(), data.in.data(), data.in.size() * 4); });
        std::printf("%-32s kernel %7.2f M vertices/s, general routine %7.2f M vertices/s, "
                    "ratio general/kernel %.2f, copy/kernel %.3f (check %g)\n",
                    c.name, kVertices / kernel / 1e6, kVertices / generic / 1e6, generic / kernel, copy / kernel,
                    double(data.out[7]));
    }
    return 0;
}
