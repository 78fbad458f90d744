#pragma once
// For benchmarks whose repetitions each give their own figures as counters: the median of the
// repetitions' counters, kept by name as the runs are reported (an engine error still fails the
// program, as with GuardedReporter).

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
            if (run.aggregate_name == "median")
                for (const auto& counter : run.counters)
                    medians[counter.first] = counter.second.value;
        GuardedReporter::ReportRuns(runs);
    }
    // Negative when no such counter was reported.
    double Median(const std::string& counter) const
    {
        auto found = medians.find(counter);
        return found != medians.end() ? found->second : -1;
    }

private:
    std::map<std::string, double> medians;
};
