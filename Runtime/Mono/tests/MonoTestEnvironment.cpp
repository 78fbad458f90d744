/*
 * Starts the managed runtime once for the test process and provides the script image that the
 * cases use. SetUp first loads two managers with a missing assembly, keeps their results in
 * gReport and destroys them, then loads the manager that stays as gManager. The captured console
 * and log are copied into the report along the way, because later steps and cases clear them.
 */
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
MonoManager* gManager = nullptr;
StartupReport gReport;

MonoBoolean NativeCompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs);
}

// The bindings these tests need; the managed API's full registration lives with the bindings.
void RegisterTestBindings()
{
    mono_add_internal_call("OrvexEngine.Object::CompareBaseObjects", reinterpret_cast<const void*>(NativeCompareBaseObjects));
    RegisterScriptComponentConstructorBinding();
}

MonoManager* NewManager()
{
    return static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
}

class MonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetCurrentDirectory(TestBundlePath() + "/Data");
        StartCapturing();
        // The player settings carry the unused-asset collection's debug mode.
        RegisterScriptTestClasses([] { RegisterClass<PlayerSettings>(); });
        // Has to be set before the runtime is initialized on the next line, so that the start
        // finds the registration function.
        SetExportBindingsRegistration(RegisterTestBindings);
        ASSERT_TRUE(InitializeMonoRuntime({ TestManagedFolder() }, TestManagedFolder()));
        // Saved at once, since the loads below clear the captured lines. The lines of the shared
        // load are appended further down.
        gReport.console = CapturedConsole();
        LoadWithoutEngine();
        LoadWithAbsentScript();

        gManager = NewManager();
        gManager->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexRuntimeScripts.dll" };
        ClearCaptured();
        ASSERT_EQ(MonoManager::kReloadSucceeded, gManager->ReloadAssembly(gManager->GetAvailableAssemblyMask()));
        gReport.console.insert(gReport.console.end(), CapturedConsole().begin(), CapturedConsole().end());
        gReport.log = CapturedLog();
    }

    // Each manager loads once; these run before the one that the cases share.
    void LoadWithoutEngine()
    {
        MonoManager& manager = *NewManager();
        manager.GetAssemblyNames() = { "OrvexNoEngine.dll", "OrvexEditorOnly.dll", "OrvexRuntimeScripts.dll" };
        // The engine assembly's file is absent, so its bit is forced into the mask; the load is
        // then asked for it and must report the failure.
        gReport.absentEngineResult = manager.ReloadAssembly(manager.GetAvailableAssemblyMask() | 1);
        gReport.absentEngineTableEmpty = manager.GetCommonClasses().monoBehaviour == nullptr && manager.GetEngineImage() == nullptr
            && manager.GetClassForClassID(ClassID(Object)) == nullptr;
        DestroyOneObject(&manager);
    }

    void LoadWithAbsentScript()
    {
        MonoManager& manager = *NewManager();
        manager.GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexAbsent.dll" };
        ClearCaptured();
        // Bits follow the name list: 0x5 is binary 101 and asks for entries 0 and 2, the engine
        // and the absent script assembly, while entry 1 is left out.
        gReport.absentScriptResult = manager.ReloadAssembly(0x5);
        // Read before the manager is destroyed, so that cases can match it against the captured
        // entries.
        gReport.absentScriptManagerID = manager.GetInstanceID();
        DestroyOneObject(&manager);
        for (const CapturedLogEntry& entry : CapturedLog())
            if (entry.message.find("Loading script assembly") == 0)
                gReport.absentScriptEntries.push_back(entry);
    }
};
}

const StartupReport& GetStartupReport() { return gReport; }

std::string TestBundlePath() { return ORVEX_TEST_BUNDLE; }
std::string TestManagedFolder() { return TestBundlePath() + "/Data/Managed"; }

MonoImage* TestScriptImage()
{
    // Null until SetUp has created the shared manager.
    return gManager ? gManager->GetScriptImage(MonoManager::kFirstScriptAssembly) : nullptr;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it.
    testing::AddGlobalTestEnvironment(new MonoEnvironment);
    return RUN_ALL_TESTS();
}
