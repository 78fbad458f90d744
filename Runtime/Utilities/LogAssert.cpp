/*
 * Delivers log entries to their receivers. WriteLogEntry lets the preprocessor supply stack traces
 * and adjust the source location, then WriteLogEntryPostprocessed hands the entry to the log
 * callback, the listeners, the console and the entry hook, in that order. The receivers are
 * function pointers kept in globals, and unset ones are skipped. A per-thread flag stops a
 * receiver from re-entering the delivery. Direct console output shares VPrintToConsole with the
 * entries but bypasses the other receivers.
 */
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/AllocatorReports.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadReports.h"

namespace
{
LogEntryHandler gLogCallback = nullptr;
bool gLogCallbackFromAnyThread = false;
LogMessagePreprocessor gPreprocessor = nullptr;
LogEntryHook gEntryHook = nullptr;
ConsolePrintCallback gConsolePrintCallback = nullptr;
ScriptReloadHook gScriptReloadHook = nullptr;

// Listener list on the heap so that ClearLogListeners can really free it.
std::vector<LogListener>* gLogListeners = nullptr;

// Set while the thread is inside the sink: entries logged from a callback are dropped.
thread_local bool tInsideLogSink = false;

// Each listener gets a freshly started va_list, since reading one leaves it indeterminate for the
// next. A listener must not add or clear listeners: the loop walks the live vector.
void CallListeners(LogType type, const char* format, ...)
{
    if (!gLogListeners)
        return;
    for (LogListener listener : *gLogListeners)
    {
        va_list args;
        va_start(args, format);
        listener(type, format, args);
        va_end(args);
    }
}

void PrintToConsoleKind(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintToConsoleKind(int kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintToConsole(kind, format, args);
    va_end(args);
}

// A null trace adds nothing, while an empty one still adds the newline: "a" with "" becomes "a\n",
// which PrintEntry then lays out as multi-line text.
std::string WithStackTrace(const char* message, const char* stackTrace)
{
    std::string text(message);
    if (stackTrace)
    {
        text += '\n';
        text += stackTrace;
    }
    return text;
}

void PrintEntry(int kind, const std::string& consoleText, int errorNum, const char* file, int line)
{
    // The console formats print with %li; long is 64-bit here, so the 32-bit values are widened.
    const bool multiLine = consoleText.find('\n') != std::string::npos;
    const long error = errorNum;
    const long lineNumber = line;
    if (errorNum != 0)
    {
        // Text containing a line break gets its location on a separate line and a blank line after
        // the entry.
        if (multiLine)
            PrintToConsoleKind(kind, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(), error, file, lineNumber);
        else
            PrintToConsoleKind(kind, "%s (Error: %li Filename: %s Line: %li)\n", consoleText.c_str(), error, file, lineNumber);
    }
    else
    {
        if (multiLine)
            PrintToConsoleKind(kind, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file, lineNumber);
        else
            PrintToConsoleKind(kind, "%s (Filename: %s Line: %li)\n", consoleText.c_str(), file, lineNumber);
    }
}

void LogMemoryError(const char* message, const char* file, int line)
{
    WriteLogEntry(message, 0, file, line, kMemoryError, 0, 0);
}

void PrintMemoryText(const char* text)
{
    PrintToConsole("%s", text);
}

void LogThreadFailure(const char* message, const char* file, int line)
{
    WriteLogEntry(message, 0, file, line, kError, 0, 0);
}

// The allocator and the threads lie below this sink: it hands itself to them as the program starts.
[[maybe_unused]] const bool gLowerLayersReportHere = [] {
    SetAllocatorReporters(LogMemoryError, PrintMemoryText);
    SetThreadFailureReporter(LogThreadFailure);
    return true;
}();
} // namespace

// The first matching test wins, so kError | kAssert (3) is an error, as 3 & 0x2951 is 1. Modes
// that match no test, such as kLog or kScriptingMessage, end as LogType_Log.
LogType LogModeToLogType(int mode)
{
    if (mode & kScriptingException)
        return LogType_Exception;
    if (mode & 0x2951)
        return LogType_Error;
    if (mode & kAssert)
        return LogType_Assert;
    if (mode & 0x1280)
        return LogType_Warning;
    return LogType_Log;
}

// Errors and exceptions have no kind of their own: kError (1) misses each test and prints as
// plain. The log bits come first here, so kLog | kAssert (6) prints as log although
// LogModeToLogType makes it an assert.
int LogModeToConsolePrintKind(int mode)
{
    if (mode & 0x404)
        return kConsolePrintLog;
    if (mode & 0x280)
        return kConsolePrintWarning;
    if (mode & kAssert)
        return kConsolePrintAssert;
    return kConsolePrintPlain;
}

void WriteLogEntry(const char* message, int errorNum, const char* file, int line, int mode,
                   int instanceID, int identifier)
{
    std::string callbackStackTrace;
    std::string consoleStackTrace;
    if (!message)
        message = "";
    if (!file)
        file = "";
    // File and line go by reference, so a location changed here is the one the console and the
    // entry hook get.
    if (gPreprocessor)
        gPreprocessor(message, callbackStackTrace, consoleStackTrace, errorNum, file, line, mode, instanceID);
    // The trace pointers refer to local strings and die with this call; a receiver that keeps the
    // text must copy it.
    WriteLogEntryPostprocessed(message, callbackStackTrace.c_str(), consoleStackTrace.c_str(), errorNum,
                               file, line, mode, instanceID, identifier);
}

void WriteLogEntryStr(const std::string& message, int errorNum, const char* file, int line, int mode,
                      int instanceID, int identifier)
{
    WriteLogEntry(message.c_str(), errorNum, file, line, mode, instanceID, identifier);
}

void WriteLogEntryPostprocessed(const char* message, const char* callbackStackTrace,
                                const char* consoleStackTrace, int errorNum, const char* file,
                                int line, int mode, int instanceID, int identifier)
{
    if (tInsideLogSink)
        return;
    const LogType type = LogModeToLogType(mode);
    // The flag is per thread, so other threads keep logging meanwhile. A return added between here
    // and the reset at the end would silence this thread for good.
    tInsideLogSink = true;

    // Off the main thread a restricted callback is skipped, but the entry still reaches the
    // listeners, the console and the hook.
    if (gLogCallback && (gLogCallbackFromAnyThread || Thread::CurrentThreadIsMainThread()))
        gLogCallback(message, callbackStackTrace ? callbackStackTrace : "", type);

    // The two traces serve different receivers: this text goes to the console, the one with the
    // callback trace to the entry hook.
    const std::string consoleText = WithStackTrace(message, consoleStackTrace);
    const std::string entryText = WithStackTrace(message, callbackStackTrace);

    // Listeners get the bare message without a trace, and the error number only when it is not
    // zero.
    if (errorNum != 0)
        CallListeners(type, "%s (Error: %d)\n\n", message, errorNum);
    else
        CallListeners(type, "%s\n\n", message);

    PrintEntry(LogModeToConsolePrintKind(mode), consoleText, errorNum, file ? file : "", line);

    // The hook receives file as passed in, so it can be null when this function was called
    // directly.
    if (gEntryHook)
        gEntryHook(entryText.c_str(), errorNum, file, line, mode, instanceID, identifier);

    tInsideLogSink = false;
}

void SetLogCallback(LogEntryHandler callback, bool allowedFromAnyThread)
{
    gLogCallback = callback;
    gLogCallbackFromAnyThread = allowedFromAnyThread;
}

void SetLogMessagePreprocessor(LogMessagePreprocessor preprocessor) { gPreprocessor = preprocessor; }

// Duplicates are not filtered: a listener added twice is called twice per entry.
void AddLogListener(LogListener listener)
{
    if (!gLogListeners)
        gLogListeners = new std::vector<LogListener>();
    gLogListeners->push_back(listener);
}

void ClearLogListeners()
{
    // Deleting null does nothing, so repeated calls are fine; the next AddLogListener creates a
    // new vector.
    delete gLogListeners;
    gLogListeners = nullptr;
}

void SetLogEntryHook(LogEntryHook hook) { gEntryHook = hook; }
void SetConsolePrintCallback(ConsolePrintCallback callback) { gConsolePrintCallback = callback; }
void SetScriptReloadHook(ScriptReloadHook hook) { gScriptReloadHook = hook; }

void CallScriptReloadHook()
{
    if (gScriptReloadHook)
        gScriptReloadHook();
}

void VPrintToConsole(int kind, const char* format, va_list args)
{
    static FILE* const console = stdout;
    if (!console)
        return;
    if (gConsolePrintCallback)
    {
        // The callback may consume its argument list, so it gets a copy and args stays intact for
        // vfprintf below.
        va_list copy;
        va_copy(copy, args);
        gConsolePrintCallback(kind, format, copy);
        va_end(copy);
    }
    vfprintf(console, format, args);
    // Flushing each time keeps text from being left in the stdio buffer if the process dies.
    fflush(console);
}

void PrintToConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintToConsole(kConsolePrintDirect, format, args);
    va_end(args);
}

// Runs of line breaks count as one and blank lines vanish: "a\r\n\nb" prints "a" and "b", each as
// a separate print ending in "\n".
void PrintToConsoleLines(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    while (*p)
    {
        while (*p == '\r' || *p == '\n')
            ++p;
        if (!*p)
            break;
        const char* end = p;
        while (*end && *end != '\r' && *end != '\n')
            ++end;
        const std::string line(p, end);
        // The line is passed as an argument, not as the format, so a percent sign in it prints
        // literally.
        PrintToConsoleKind(kConsolePrintDirect, "%s\n", line.c_str());
        p = end;
    }
}
