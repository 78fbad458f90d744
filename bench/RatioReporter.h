#pragma once
// Console output of the runs plus each run's real time by name (aggregates too), for the ratio
// a benchmark program prints at its end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of the repetitions when there were some (--benchmark_repetitions), else the
    // one run's time; negative when the run is missing.
    double Time(const std::string& name) const
    {
        auto median = times.find(name + "_median");
        if (median != times.end())
            return median->second;
        auto run = times.find(name);
        return run != times.end() ? run->second : -1.0;
    }
    std::map<std::string, double> times;
};
