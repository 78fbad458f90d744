#include "managed/swf-player/tests/SwfTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"

void RegisterSwfTestAotModules();

namespace
{
MonoManager* gManager = nullptr;
ManualTimeClock gClock;

class SwfEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetCurrentDirectory(std::string(ORVEX_SWF_TEST_BUNDLE) + "/Data");
        StartCapturing();
        RegisterScriptTestClasses();
        RegisterDefaultTagsAndLayers();
        InstallManualTimeManagers(gClock);

        mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
        RegisterSwfTestAotModules();
        SetExportBindingsRegistration(InitializeExportBindings);
        std::string managed = std::string(ORVEX_SWF_TEST_BUNDLE) + "/Data/Managed";
        ASSERT_TRUE(InitializeMonoRuntime({ managed }, managed));

        gManager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
        gManager->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexSwfPlayerTests.dll", "OrvexSwfPlayer.dll" };
        ASSERT_EQ(MonoManager::kReloadSucceeded, gManager->ReloadAssembly(gManager->GetAvailableAssemblyMask()));
        ClearCaptured();
    }
};
}

MonoObject* CallSwfFixture(const char* className, const char* method, void** arguments)
{
    MonoImage* image = gManager->GetScriptImage(MonoManager::kFirstScriptAssembly);
    MonoClass* klass = mono_class_from_name(image, "SwfFixtures", className);
    EXPECT_NE(nullptr, klass) << className;
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
    EXPECT_NE(nullptr, found) << method;
    if (found == nullptr)
        return nullptr;
    MonoObject* raised = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments, &raised);
    if (raised)
    {
        MonoObject* inner = nullptr;
        MonoString* text = mono_object_to_string(raised, &inner);
        ADD_FAILURE() << className << "." << method << " raised " << MonoStringToCpp(text);
        return nullptr;
    }
    return result;
}

std::string RunSwfCase(const char* className, const char* method, void** arguments)
{
    MonoObject* result = CallSwfFixture(className, method, arguments);
    return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string("no result");
}

void AdvanceSwfTestClock(double seconds) { gClock.now += seconds; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new SwfEnvironment);
    return RUN_ALL_TESTS();
}
