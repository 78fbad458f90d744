// Cost of a small job through the scheduler against the same work run inline, for
// tiny jobs (a 64-value sum) and for jobs of about a microsecond. Prints, after the
// runs, the ratio of the per-job times (scheduler / inline) of each job size.

#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int kJobsPerBatch = 64;

struct SmallWork
{
    float values[64];
    float sum;
};

void* SumValues(void* data)
{
    SmallWork* work = static_cast<SmallWork*>(data);
    float sum = 0.0F;
    for (float v : work->values)
        sum += v * v;
    work->sum = sum;
    return nullptr;
}

// About a microsecond of arithmetic on this machine's cores.
void* MicrosecondJob(void* data)
{
    SmallWork* work = static_cast<SmallWork*>(data);
    float sum = 0.0F;
    for (int pass = 0; pass < 8; ++pass)
        for (float v : work->values)
            sum = sum * 0.999F + v * v;
    work->sum = sum;
    return nullptr;
}

typedef void* (*WorkFunc)(void*);
WorkFunc WorkOfSize(int64_t size) { return size == 0 ? &SumValues : &MicrosecondJob; }
const char* SizeName(int64_t size) { return size == 0 ? "tiny" : "1us"; }

std::vector<SmallWork> MakeWork()
{
    std::vector<SmallWork> work(kJobsPerBatch);
    for (int j = 0; j < kJobsPerBatch; ++j)
        for (int i = 0; i < 64; ++i)
            work[j].values[i] = (float)(i + j) * 0.5F;
    return work;
}

void BM_Inline(benchmark::State& state)
{
    WorkFunc func = WorkOfSize(state.range(0));
    std::vector<SmallWork> work = MakeWork();
    for (auto _ : state)
    {
        for (SmallWork& w : work)
            func(&w);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerBatch);
    state.SetLabel(SizeName(state.range(0)));
}

void BM_Scheduler(benchmark::State& state)
{
    WorkFunc func = WorkOfSize(state.range(0));
    int workers = (int)state.range(1);
    JobScheduler scheduler(workers, 4);
    std::vector<SmallWork> work = MakeWork();
    for (auto _ : state)
    {
        JobScheduler::JobGroupID group = scheduler.BeginGroup(1);
        for (SmallWork& w : work)
            scheduler.SubmitJob(group, func, &w, nullptr);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerBatch);
    state.SetLabel(std::string(SizeName(state.range(0))) + ", " + std::to_string(workers) + " workers");
}

// Job size 0 is tiny, 1 about a microsecond.
BENCHMARK(BM_Inline)->Arg(0)->Arg(1)->UseRealTime();
// 0 workers: the one-processor path; processor count - 1 is what the engine creates.
BENCHMARK(BM_Scheduler)
    ->ArgsProduct({ { 0, 1 }, { 0, 1, std::max(1, (int)std::thread::hardware_concurrency() - 1) } })
    ->UseRealTime();

// Collects the real time per job of every run and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                m_NanosecondsPerJob[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * ToNanoseconds(run.time_unit) / kJobsPerBatch;
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        for (const char* size : { "0", "1" })
        {
            auto inlineRun = m_NanosecondsPerJob.find(std::string("BM_Inline/") + size + "/real_time");
            if (inlineRun == m_NanosecondsPerJob.end() || inlineRun->second <= 0.0)
                continue;
            std::printf("\n%s jobs: per-job cost relative to inline (%.1f ns per job inline):\n",
                        SizeName(size[0] - '0'), inlineRun->second);
            const std::string prefix = std::string("BM_Scheduler/") + size + "/";
            for (const auto& entry : m_NanosecondsPerJob)
                // Significant digits: in a one-iteration smoke run on a loaded host, a
                // preempted inline batch makes the ratio tiny, and two decimals would print 0.
                if (entry.first.compare(0, prefix.size(), prefix) == 0)
                    std::printf("  %-32s %8.1f ns per job  ratio %.3g\n", entry.first.c_str(), entry.second,
                                entry.second / inlineRun->second);
        }
    }

private:
    static double ToNanoseconds(benchmark::TimeUnit unit)
    {
        switch (unit)
        {
            case benchmark::kNanosecond: return 1.0;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            default: return 1e9;
        }
    }

    std::map<std::string, double> m_NanosecondsPerJob;
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
