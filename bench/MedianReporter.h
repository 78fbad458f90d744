#pragma once
// For benchmarks whose repetitions each give their own figures as counters: the median of the
// repetitions' counters, kept by name as the runs are reported, or the one run's counters when
// there was a single repetition (an engine error still fails the program, as with
// GuardedReporter).

#include "bench/EngineLogGuard.h"

#include <map>
#include <string>
#include <vector>

class MedianReporter : public GuardedReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.aggregate_name == "median" || single)
                for (const auto& counter : run.counters)
                {
                    medians[counter.first] = counter.second.value;
                    byBenchmark[run.run_name.function_name][counter.first] = counter.second.value;
                }
        }
        GuardedReporter::ReportRuns(runs);
    }
    // Negative when no such counter was reported; the last benchmark's when several report it.
    double Median(const std::string& counter) const { return Find(medians, counter); }
    // The counter of the benchmark registered under this name.
    double Median(const std::string& benchmark, const std::string& counter) const
    {
        auto found = byBenchmark.find(benchmark);
        return found != byBenchmark.end() ? Find(found->second, counter) : -1;
    }

private:
    static double Find(const std::map<std::string, double>& counters, const std::string& counter)
    {
        auto found = counters.find(counter);
        return found != counters.end() ? found->second : -1;
    }

    std::map<std::string, double> medians;
    std::map<std::string, std::map<std::string, double>> byBenchmark;
};
