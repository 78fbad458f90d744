/*
 * Sends memory errors and plain report text through two separate hooks kept here, each tested when
 * a report is made.
 */
#include "Runtime/Allocator/AllocatorReports.h"

#include <cstdio>

namespace
{
LowLayerReportHook gMemoryErrors;
MemoryReportPrinter gPrintToConsole = nullptr;
} // namespace

void LowLayerReportHook::Report(const char* message, const char* file, int line) const
{
    if (m_Function)
        m_Function(message, file, line);
    else
        std::fprintf(stderr, "%s (Filename: %s Line: %d)\n", message, file, line);
}

// Replaces both hooks together; passing null for one returns that kind of report to standard
// error.
void SetAllocatorReporters(MemoryErrorReporter logError, MemoryReportPrinter printToConsole)
{
    gMemoryErrors.Set(logError);
    gPrintToConsole = printToConsole;
}

void ReportMemoryError(const char* message, const char* file, int line)
{
    gMemoryErrors.Report(message, file, line);
}

void PrintMemoryReport(const char* text)
{
    // The text goes out unchanged, so callers supply their own line breaks.
    if (gPrintToConsole)
        gPrintToConsole(text);
    else
        std::fputs(text, stderr);
}
