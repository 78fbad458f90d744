#pragma once
// The allocator lies below the log sink, so it reports through hooks, which the sink installs as the
// program starts. Without them (before that, or in a program without the sink) reports go to the
// standard error stream.

// One report hook of a layer below the log sink (the threads keep one too).
class LowLayerReportHook
{
public:
    typedef void (*Function)(const char* message, const char* file, int line);
    void Set(Function function) { m_Function = function; }
    void Report(const char* message, const char* file, int line) const;

private:
    Function m_Function = nullptr;
};

typedef LowLayerReportHook::Function MemoryErrorReporter;
typedef void (*MemoryReportPrinter)(const char* text);
void SetAllocatorReporters(MemoryErrorReporter logError, MemoryReportPrinter printToConsole);

// A memory error entry of the log.
void ReportMemoryError(const char* message, const char* file, int line);
// Plain console text.
void PrintMemoryReport(const char* text);
