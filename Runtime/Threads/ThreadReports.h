#pragma once
// The threads lie below the log sink, so they report failures through this hook, which the sink
// installs as the program starts. Without it failures go to the standard error stream.

#include "Runtime/Allocator/AllocatorReports.h"

typedef LowLayerReportHook::Function ThreadFailureReporter;
void SetThreadFailureReporter(ThreadFailureReporter reporter);

// An error entry of the log.
void ReportThreadFailure(const char* message, const char* file, int line);
