#pragma once
// One runtime per test process for the game's scripts and the widget kit, full ahead of
// time as on the device: the engine API, the first-pass scripts, the game's scripts, the
// movie player and one test assembly loaded, an OpenGL ES 2 device, a 640 x 960 screen
// and a resource table. Cases are static methods of <namespace>.<class> in the test
// assembly that return "" or the list of what failed.

#include <string>

#include "Runtime/Mono/tests/ScriptTestSupport.h"

struct _MonoObject;
class Object;

struct GameTestRuntimeOptions
{
    const char* bundleDir;        // holds Data/Managed with the assemblies
    const char* testAssembly;     // file name, e.g. "OrvexGameTests.dll"
    const char* fixtureNamespace; // namespace of the case classes
    void (*registerAotModules)(); // the test's generated registration
    void (*registerMoreClasses)() = nullptr;
    // False: the runtime compiles as it goes (the fuzz targets, built without the modules).
    bool aheadOfTime = true;
};

// The whole set-up; false with the reason when a part of it fails.
bool StartGameTestRuntime(const GameTestRuntimeOptions& options, std::string& error);
// For fuzz targets: the runtime runs the managed code just in time (the fuzzing build's
// assembler cannot take the ahead-of-time output); a start that fails is printed with the
// target's name and aborts.
void StartJustInTimeGameTestRuntime(const char* target, const char* bundleDir, const char* testAssembly,
                                    const char* fixtureNamespace);
// "" or the failures a case returns; the raised exception when it raises one.
std::string RunGameCase(const char* className, const char* method, void** arguments = nullptr);
_MonoObject* CallGameFixture(const char* className, const char* method, void** arguments = nullptr);
// The failure of the last call that failed (missing method or raised exception), then "".
std::string TakeGameFixtureFailure();
// Calls the fixture; a failure is logged as an engine error (what a benchmark watches for).
void CallGameFixtureOrLog(const char* className, const char* method, void** arguments = nullptr);
void AdvanceGameTestClock(double seconds);
// The script part of one player-loop frame after the clock moved by `seconds`.
void RunGameFrame(double seconds);

void AddGameResource(const std::string& path, Object* asset);
void RemoveGameResource(const std::string& path);
_MonoObject* GameWrapper(Object* object);
_MonoObject* GameString(const std::string& text);

// A gtest main for a suite: starts the runtime once before the cases.
int RunGameTestMain(int argc, char** argv, const GameTestRuntimeOptions& options);
