#pragma once
// One runtime per test process: the environment starts it before the first case,
// with the bundle's Data/Managed folder, and loads the test script assemblies.

#include <string>
#include <vector>

#include <map>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"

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

// Places the objects being written at fixed path IDs of the file.
class WritingManager : public PathNamePersistentManager
{
public:
    WritingManager() : PathNamePersistentManager(0, 2) {}
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int instanceID) override
    {
        auto found = places.find(instanceID);
        return found == places.end() ? LocalSerializedObjectIdentifier() : found->second;
    }
    std::map<int, LocalSerializedObjectIdentifier> places;
};
