#pragma once
// A benchmark of a broken engine measures nothing: every error, warning (a script the engine
// cannot run is reported as one), assertion or exception the engine logs while a benchmark
// program runs is kept, and the program then prints them and
// exits non-zero instead of printing a figure. Every benchmark program links EngineLogWatch.cpp,
// which starts the watch before main and fails the program at its exit after such an entry.
//
//   int main(...) { ...run...; if (EngineLoggedErrors()) return 1; ...figures... }

#include "Runtime/Utilities/LogAssert.h"
#include "bench/RatioReporter.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace engine_log_guard
{
inline std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

inline std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}

inline void Listen(LogType type, const char* format, va_list args)
{
    if (type == LogType_Log)
        return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> guard(Lock());
    Errors().push_back(text);
}
} // namespace engine_log_guard

// Before the engine starts. The lock and the list are made first, so that they outlive a check
// made at exit by a handler registered after this call.
inline void WatchEngineLog()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    engine_log_guard::Lock();
    engine_log_guard::Errors();
    AddLogListener(engine_log_guard::Listen);
}

// True when the engine logged an error so far; each entry is printed to stderr once.
inline bool EngineLoggedErrors()
{
    static size_t printed = 0;
    std::lock_guard<std::mutex> guard(engine_log_guard::Lock());
    const std::vector<std::string>& errors = engine_log_guard::Errors();
    for (; printed < errors.size(); ++printed)
        std::fprintf(stderr, "engine error or warning during the benchmark: %s", errors[printed].c_str());
    return !errors.empty();
}

// Prints no run once the engine has logged an error; a run that stopped with an error counts
// as a failure too.
class GuardedReporter : public RatioReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
            {
                std::fprintf(stderr, "%s failed: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                m_RunFailed = true;
            }
        if (EngineLoggedErrors() || m_RunFailed)
            return;
        RatioReporter::ReportRuns(runs);
    }
    // Call after the runs: true (with the reason on stderr) when the figures must not be used.
    bool Failed() const
    {
        if (!EngineLoggedErrors() && !m_RunFailed)
            return false;
        std::fprintf(stderr, "FAILED: the engine logged errors or warnings, or a run failed; no figure is printed\n");
        return true;
    }

private:
    bool m_RunFailed = false;
};

// main() of a benchmark program whose figures are its runs' counters.
#define ORVEX_GUARDED_BENCHMARK_MAIN()                    \
    int main(int argc, char** argv)                       \
    {                                                     \
        benchmark::Initialize(&argc, argv);               \
        GuardedReporter reporter;                         \
        benchmark::RunSpecifiedBenchmarks(&reporter);     \
        benchmark::Shutdown();                            \
        return reporter.Failed() ? 1 : 0;                 \
    }
