#pragma once
// What every script test process sets up around the runtime: the registered classes,
// and time that the cases move by hand.

#include "Runtime/Input/TimeManager.h"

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

// Fresh time and delayed-call managers; the time manager runs on `clock` and has updated
// twice, so the first frame of a case already has a delta.
TimeManager& InstallManualTimeManagers(ManualTimeClock& clock);
