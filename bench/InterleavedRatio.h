#pragma once
// A measured piece of work and its plain reference, run one after the other in every iteration so
// that both meet the same machine state; the counter "ratio" is the measured time over the
// reference's (0 when the reference took no time).

#include <benchmark/benchmark.h>

#include <chrono>

struct InterleavedTimes
{
    std::chrono::steady_clock::duration measured{};
    std::chrono::steady_clock::duration reference{};

    // Microseconds a run of each, for benchmarks that print them beside the ratio.
    double MeasuredMicroseconds(const benchmark::State& state) const { return PerRun(measured, state); }
    double ReferenceMicroseconds(const benchmark::State& state) const { return PerRun(reference, state); }

private:
    static double PerRun(std::chrono::steady_clock::duration total, const benchmark::State& state)
    {
        return std::chrono::duration<double, std::micro>(total).count() / state.iterations();
    }
};

template<class Measured, class Reference>
InterleavedTimes TimeInterleaved(benchmark::State& state, Measured measured, Reference reference)
{
    InterleavedTimes times;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        measured();
        auto middle = std::chrono::steady_clock::now();
        reference();
        auto end = std::chrono::steady_clock::now();
        times.measured += middle - start;
        times.reference += end - middle;
    }
    state.counters["ratio"] = times.reference.count() > 0
        ? (double)times.measured.count() / (double)times.reference.count() : 0.0;
    return times;
}
