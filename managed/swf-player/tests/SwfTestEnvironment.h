#pragma once
// One runtime per test process, full ahead-of-time as on the device, with the engine
// API, the movie player and the player's test scripts loaded. Cases are static methods
// of SwfFixtures.<class> that return "" or the list of what failed.

#include <string>

#include "Runtime/Mono/tests/ScriptTestSupport.h"

struct _MonoObject;

std::string RunSwfCase(const char* className, const char* method, void** arguments = nullptr);
_MonoObject* CallSwfFixture(const char* className, const char* method, void** arguments = nullptr);
void AdvanceSwfTestClock(double seconds);
