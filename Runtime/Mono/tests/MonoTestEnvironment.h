#pragma once
// One runtime per test process: the environment starts it before the first case,
// with the bundle's Data/Managed folder, and loads the test script assemblies.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"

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

// What the environment saw while starting the runtime and loading the assemblies.
struct StartupReport
{
    std::vector<std::string> console;
    std::vector<CapturedLogEntry> log;
    int absentScriptResult = -1;
    int absentScriptManagerID = 0;
    std::vector<CapturedLogEntry> absentScriptEntries;
    int absentEngineResult = -1;
    bool absentEngineTableEmpty = false;
};
const StartupReport& GetStartupReport();
inline const std::vector<std::string>& StartupConsole() { return GetStartupReport().console; }

std::string TestBundlePath();
std::string TestManagedFolder();
MonoImage* TestScriptImage();
