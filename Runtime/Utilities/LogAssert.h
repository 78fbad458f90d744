/*
 * Declares the log sink, the hooks that observe it and the macros that feed it. A macro captures
 * the call site and a mode, and WriteLogEntry carries them on; the mode bits are later reduced to
 * a LogType for callbacks and listeners and to a print kind for the console. Each setter holds one
 * receiver and replaces the previous one, whereas listeners accumulate until cleared.
 */
#pragma once
// The engine's one log and assertion sink, and plain console output.

#include <cstdarg>
#include <string>

// Mode bits of a log entry.
enum LogMode
{
    kError = 1 << 0,
    kAssert = 1 << 1,
    kLog = 1 << 2,
    kFatal = 1 << 4,
    kScriptingError = 1 << 8,
    kScriptingWarning = 1 << 9,
    kScriptingLog = 1 << 10,
    kScriptingMessage = 1 << 14,
    kMemoryManagerMessage = 1 << 15,
    kScriptingException = 1 << 17,

    // An alias, so engine warnings and script warnings cannot be told apart by mode.
    kWarning = kScriptingWarning,
    // Bits 0 and 4 fall in the error mask of LogModeToLogType, so callbacks see LogType_Error.
    kMemoryError = kMemoryManagerMessage | kFatal | kError, // 0x8011
};

// What log callbacks receive.
enum LogType
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
};

// Console print kinds passed to the console print callback.
enum ConsolePrintKind
{
    kConsolePrintPlain = 0,
    kConsolePrintAssert = 1,
    kConsolePrintWarning = 2,
    kConsolePrintLog = 3,
    kConsolePrintDirect = 5,
};

typedef void (*LogEntryHandler)(const std::string& message, const std::string& stackTrace, LogType type);
// Fills the two traces and may redirect file and line; a new file pointer must stay valid until
// the logging call returns.
typedef void (*LogMessagePreprocessor)(const char* message, std::string& callbackStackTrace,
                                       std::string& consoleStackTrace, int errorNum,
                                       const char*& file, int& line, int mode, int instanceID);
typedef void (*LogListener)(LogType type, const char* format, va_list args);
// The entry is the message, followed by a newline and the callback trace when there is one.
typedef void (*LogEntryHook)(const char* entry, int errorNum, const char* file, int line,
                             int mode, int instanceID, int identifier);
typedef void (*ConsolePrintCallback)(int kind, const char* format, va_list args);
typedef void (*ScriptReloadHook)();

// Null message and file are taken as empty text.
void WriteLogEntry(const char* message, int errorNum, const char* file, int line, int mode,
                   int instanceID, int identifier);
void WriteLogEntryStr(const std::string& message, int errorNum, const char* file, int line,
                      int mode, int instanceID, int identifier);
// Skips the preprocessor. The message must not be null here; the traces and file may be.
void WriteLogEntryPostprocessed(const char* message, const char* callbackStackTrace,
                                const char* consoleStackTrace, int errorNum, const char* file,
                                int line, int mode, int instanceID, int identifier);

LogType LogModeToLogType(int mode);
int LogModeToConsolePrintKind(int mode);

// allowedFromAnyThread: when false the callback only sees entries logged on the main thread.
void SetLogCallback(LogEntryHandler callback, bool allowedFromAnyThread = false);
void SetLogMessagePreprocessor(LogMessagePreprocessor preprocessor);
void AddLogListener(LogListener listener);
void ClearLogListeners();
void SetLogEntryHook(LogEntryHook hook);
void SetConsolePrintCallback(ConsolePrintCallback callback);
void SetScriptReloadHook(ScriptReloadHook hook);
void CallScriptReloadHook();

void PrintToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Consumes args: the caller may only call va_end on it afterwards.
void VPrintToConsole(int kind, const char* format, va_list args);
void PrintToConsoleLines(const char* text);

namespace LogAssertDetail
{
// These overloads let the macros take C strings and std::string alike. A temporary string lives
// until the full logging expression ends, so its c_str() stays valid for the call.
inline const char* Text(const char* s) { return s ? s : ""; }
inline const char* Text(const std::string& s) { return s.c_str(); }
}

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that logs.
#define ORVEX_LOG_ENTRY(msg, mode, instanceID) \
    WriteLogEntry(LogAssertDetail::Text(msg), 0, __FILE__, __LINE__, (mode), (instanceID), 0)

#define ErrorString(msg) ORVEX_LOG_ENTRY(msg, kError, 0)
#define WarningString(msg) ORVEX_LOG_ENTRY(msg, kWarning, 0)
#define LogString(msg) ORVEX_LOG_ENTRY(msg, kLog, 0)
#define AssertString(msg) ORVEX_LOG_ENTRY(msg, kAssert, 0)
#define ErrorStringInstanceID(msg, id) ORVEX_LOG_ENTRY(msg, kError, (id))
#define WarningStringInstanceID(msg, id) ORVEX_LOG_ENTRY(msg, kWarning, (id))

// A failed assertion only logs, and execution goes on after it. The do/while form makes the macro
// one statement, usable in an unbraced if/else.
#define Assert(cond) \
    do { if (!(cond)) AssertString("Assertion failed on expression: '" #cond "'"); } while (0)
#define AssertMsg(cond, msg) \
    do { if (!(cond)) AssertString(msg); } while (0)
