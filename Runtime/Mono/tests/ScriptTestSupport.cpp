/*
 * Supplies what script tests share: capture of log and console output, registration of the engine
 * classes, and hand-driven time managers. Hooks append to two global lists under a mutex; the
 * accessors return references to these lists without locking, so they may be used only while no
 * other thread logs. StartCapturing must run before the output a test wants to see.
 */
#include "Runtime/Mono/tests/ScriptTestSupport.h"

#include <cstdarg>
#include <mutex>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::vector<CapturedLogEntry> gLog;
std::vector<std::string> gConsole;
// Service threads log too; cases read only after those threads went quiet.
std::mutex gCaptureMutex;

void CaptureEntry(const char* entry, int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    // A null text or file name is stored as an empty string, since std::string cannot be built
    // from null.
    gLog.push_back({ entry ? entry : "", file ? file : "", line, mode, instanceID, identifier });
}

void CaptureConsole(int kind, const char* format, va_list args)
{
    // Formatted before the lock is taken, so the mutex is held just for the append.
    std::string line = VFormat(format, args);
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    gConsole.push_back(line);
}
}

void StartCapturing()
{
    SetLogEntryHook(CaptureEntry);
    SetConsolePrintCallback(CaptureConsole);
}

const std::vector<CapturedLogEntry>& CapturedLog() { return gLog; }
const std::vector<std::string>& CapturedConsole() { return gConsole; }

void ClearCaptured()
{
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    gLog.clear();
    gConsole.clear();
}

bool CapturedLogContains(const std::string& text)
{
    for (const CapturedLogEntry& entry : gLog)
        if (entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// Registration has to be finished before InitializeAllClasses, which is why registerMore is called
// ahead of it; it may be null. Message identifiers are set up before the classes' own initializers
// run, and the message handlers come last.
void RegisterScriptTestClasses(void (*registerMore)())
{
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<MonoManager>();
    RegisterClass<MonoScript>();
    RegisterClass<TextAsset>();
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClassWithCallbacks<MonoBehaviour>();
    RegisterClass<TimeManager>();
    RegisterClass<DelayedCallManager>();
    if (registerMore)
        registerMore();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
}

namespace
{
// Does nothing, but gives the managed constructor a native function to call when a test creates a
// script component.
void ScriptComponentConstructor(MonoObject*)
{
}
}

void RegisterScriptComponentConstructorBinding()
{
    mono_add_internal_call("OrvexEngine.MonoBehaviour::.ctor", reinterpret_cast<const void*>(&ScriptComponentConstructor));
}

// Installs a time manager driven by the caller's clock, and a delayed-call manager. The clock is
// passed by address, so it must outlive the time manager. Nothing here destroys the two managers;
// that is left to the caller.
TimeManager& InstallManualTimeManagers(ManualTimeClock& clock)
{
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    time->SetClock(&clock);
    time->SetMaximumTimestep(1.0e6f);
    time->ResetTime();
    SetManagerByIndex(ManagerContext::kTimeManager, time);
    time->UpdateClocks();
    time->UpdateClocks();
    SetManagerByIndex(ManagerContext::kDelayedCallManager,
                      Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));
    return *time;
}
