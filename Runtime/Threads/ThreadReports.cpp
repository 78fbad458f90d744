/*
 * Holds the process-wide hook that thread failures pass through, and lets a reporter be installed
 * in it.
 */
#include "Runtime/Threads/ThreadReports.h"

namespace
{
LowLayerReportHook gThreadFailures;
} // namespace

void SetThreadFailureReporter(ThreadFailureReporter reporter)
{
    gThreadFailures.Set(reporter);
}

void ReportThreadFailure(const char* message, const char* file, int line)
{
    gThreadFailures.Report(message, file, line);
}
