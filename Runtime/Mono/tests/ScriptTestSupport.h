#pragma once
// What every script test process sets up around the runtime: the registered classes,
// the captured log and console, and time that the cases move by hand.

#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"

struct CapturedLogEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
    int instanceID;
    int identifier;
};

// Log entries and console lines written since the last call of ClearCaptured.
const std::vector<CapturedLogEntry>& CapturedLog();
const std::vector<std::string>& CapturedConsole();
void ClearCaptured();
void StartCapturing();
bool CapturedLogContains(const std::string& text);

class ManualTimeClock : public TimeManagerClock
{
public:
    double GetTimeSinceStartup() override { return now; }
    void Sleep(double seconds) override { now += seconds; }
    double now = 0.0;
};

// Registers the object, behaviour, script and time classes and initialises classes and
// messages; `registerMore` adds a suite's own classes before the initialisation.
void RegisterScriptTestClasses(void (*registerMore)() = nullptr);

// The script component base's constructor binding (it does nothing), for programs that load the
// engine assembly without the managed API's bindings; call after the runtime started.
void RegisterScriptComponentConstructorBinding();

// Fresh time and delayed-call managers; the time manager runs on `clock` and has updated
// twice, so the first frame of a case already has a delta.
TimeManager& InstallManualTimeManagers(ManualTimeClock& clock);
