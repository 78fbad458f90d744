/*
 * Hooks into logging so that entries made by scripts get the managed stack trace and the place in
 * the script they came from. Other entries, and those for which no trace can be had, pass through
 * unchanged.
 */
#include "Runtime/Export/ScriptLogStackTrace.h"

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The bit that the script log modes (0x4400, 0x4200, 0x4100) share.
const int kScriptLogModeBit = 0x4000;

std::string ExtractManagedStackTrace()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* extract = manager ? manager->GetCommonClasses().extractStackTrace : nullptr;
    if (extract == nullptr)
        return std::string();
    MonoObject* exception = nullptr;
    // Passing the exception pointer makes a managed exception come back here, where it counts as
    // having no trace.
    MonoObject* trace = mono_runtime_invoke(extract, nullptr, nullptr, &exception);
    if (exception != nullptr || trace == nullptr)
        return std::string();
    return MonoStringToCpp(reinterpret_cast<MonoString*>(trace));
}

void AddScriptStackTrace(const char* message, std::string& callbackStackTrace, std::string& consoleStackTrace,
                         int errorNum, const char*& file, int& line, int mode, int instanceID)
{
    // Mode 0x4400 passes this test, mode 4 does not. The main-thread check also means that only
    // one thread writes frameFile below.
    if ((mode & kScriptLogModeBit) == 0 || !Thread::CurrentThreadIsMainThread())
        return;
    std::string raw = ExtractManagedStackTrace();
    if (raw.empty())
        return;
    std::string processed = CallPostprocessStacktrace(raw.c_str());
    callbackStackTrace = processed;
    consoleStackTrace = processed;

    // The sink reads the file after this returns.
    static std::string frameFile;
    int frameLine = -1;
    std::string found;
    ExtractFileAndLineFromStacktrace(processed, frameLine, found);
    // -1 means no frame with a file was found, so the caller's file and line stay.
    if (frameLine != -1)
    {
        frameFile = found;
        file = frameFile.c_str();
        line = frameLine;
    }
}
}

void InstallScriptLogPreprocessor()
{
    SetLogMessagePreprocessor(AddScriptStackTrace);
}
