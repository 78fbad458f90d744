/*
 * Hosts the game's script assemblies in a test process and lets C++ tests call static methods of
 * the test assembly. StartGameTestRuntime builds the engine managers, the graphics device and the
 * managed runtime once, and fills the globals that the other functions use, so it must succeed
 * before any of them is called. Test suites reach it through a global test environment, fuzzers
 * through StartJustInTimeGameTestRuntime. After that, cases run by name, and time moves by hand
 * through RunGameFrame.
 */
#include "managed/game/tests/GameTestRuntime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/object.h>

#include "External/tintscape/Library/ShaderBuilder.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"

namespace
{
MonoManager* gManager = nullptr;
ResourceManager* gResources = nullptr;
MonoImage* gTestImage = nullptr;
const char* gFixtureNamespace = "";
ManualTimeClock gClock;
// Text of the latest failed call; it stays until another failure replaces it or
// TakeGameFixtureFailure empties it.
std::string gLastFailure;
GLContextFixture gGL;
// Hands the suite's extra registration to RegisterGameTestClasses, which takes no arguments; it
// has to be set before RegisterScriptTestClasses runs.
void (*gRegisterMoreClasses)() = nullptr;

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

void RegisterGameTestClasses()
{
    RegisterClass<ResourceManager>();
    RegisterClass<AssetBundle>();
    RegisterClass<Shader>();
    RegisterClass<Material>();
    RegisterClass<Texture>();
    RegisterClass<Texture2D>();
    RegisterClass<ScriptMapper>();
    if (gRegisterMoreClasses)
        gRegisterMoreClasses();
}

bool StartDevice(std::string& error)
{
    // The context comes first, because the device and the shader library after it need OpenGL ES.
    if (!gGL.Create(kEAGLRenderingAPIOpenGLES2))
    {
        error = "no OpenGL ES 2 context";
        return false;
    }
    SetGfxDevice(CreateGfxDeviceGLES20());
    Tintscape::InitializeLibrary();
    ScreenManager* screen = new ScreenManager();
    screen->SetCurrentSize(640, 960);
    SetScreenManager(screen);
    return true;
}

MonoImage* FindScriptImage(const char* assemblyFile)
{
    std::string name(assemblyFile);
    // Image names carry no extension: "OrvexGameTests.dll" is looked up as "OrvexGameTests". A
    // name without a dot stays whole.
    name = name.substr(0, name.rfind('.'));
    for (int i = 0; i < gManager->GetScriptImageCount(); ++i)
    {
        MonoImage* image = gManager->GetScriptImage(i);
        if (image && name == mono_image_get_name(image))
            return image;
    }
    return nullptr;
}
}

bool StartGameTestRuntime(const GameTestRuntimeOptions& options, std::string& error)
{
    SetHostBundlePath(options.bundleDir);
    SetCurrentDirectory(std::string(options.bundleDir) + "/Data");
    StartCapturing();
    gRegisterMoreClasses = options.registerMoreClasses;
    RegisterScriptTestClasses(RegisterGameTestClasses);
    RegisterDefaultTagsAndLayers();
    InstallManualTimeManagers(gClock);
    if (!StartDevice(error))
        return false;
    SetManagerByIndex(ManagerContext::kScriptMapper, NewObject<ScriptMapper>());
    gResources = NewObject<ResourceManager>();
    SetManagerByIndex(ManagerContext::kResourceManager, gResources);

    if (options.aheadOfTime)
    {
        // The mode and the modules must be set before the runtime initializes. Full mode never
        // compiles at run time, so the code called has to be in the registered modules.
        mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
        options.registerAotModules();
    }
    SetExportBindingsRegistration(InitializeExportBindings);
    std::string managed = std::string(options.bundleDir) + "/Data/Managed";
    if (!InitializeMonoRuntime({ managed }, managed))
    {
        error = "the managed runtime does not start";
        return false;
    }
    gManager = NewObject<MonoManager>();
    // The player's order of script assemblies, the test assembly last.
    gManager->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexGameFirstPass.dll",
        "OrvexGameScripts.dll", "OrvexSwfPlayer.dll", options.testAssembly };
    if (gManager->ReloadAssembly(gManager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
    {
        error = "the assemblies do not load";
        return false;
    }
    gTestImage = FindScriptImage(options.testAssembly);
    if (gTestImage == nullptr)
    {
        error = std::string("no script image for ") + options.testAssembly;
        return false;
    }
    gFixtureNamespace = options.fixtureNamespace;
    // Drops what start-up logged, so a suite's checks of the log see only what comes later.
    ClearCaptured();
    return true;
}

// Calls a static method, as no instance is passed. Arguments follow mono_runtime_invoke: a pointer
// to the value for a value type, the object itself for a reference. Null means a failure, but also
// a void method or a null result; only gLastFailure tells them apart.
MonoObject* CallGameFixture(const char* className, const char* method, void** arguments)
{
    MonoClass* klass = mono_class_from_name(gTestImage, gFixtureNamespace, className);
    // -1 accepts any number of parameters, so overloads of a case cannot be told apart.
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
    if (found == nullptr)
    {
        gLastFailure = std::string("no method ") + className + "." + method;
        return nullptr;
    }
    MonoObject* raised = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments, &raised);
    if (raised)
    {
        MonoObject* inner = nullptr;
        MonoString* text = mono_object_to_string(raised, &inner);
        gLastFailure = std::string(className) + "." + method + " raised " + MonoStringToCpp(text);
        return nullptr;
    }
    return result;
}

std::string TakeGameFixtureFailure()
{
    std::string failure;
    failure.swap(gLastFailure);
    return failure;
}

void CallGameFixtureOrLog(const char* className, const char* method, void** arguments)
{
    if (CallGameFixture(className, method, arguments) != nullptr)
        return;
    // Null with no failure text is a method that simply returned nothing, and is not logged.
    std::string failure = TakeGameFixtureFailure();
    if (!failure.empty())
        ErrorString(failure);
}

// The result is cast unchecked, so a case must return a string. A missing method or an exception
// comes back as text too, and so fails a comparison with "".
std::string RunGameCase(const char* className, const char* method, void** arguments)
{
    MonoObject* result = CallGameFixture(className, method, arguments);
    return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : gLastFailure;
}

// Moves the time without running a frame; the next RunGameFrame picks it up along with its own
// step.
void AdvanceGameTestClock(double seconds) { gClock.now += seconds; }

// Plays one frame in a fixed order: clocks, updates, delayed calls, late updates, delayed calls
// again, then the frame-end calls. The clocks go first so that scripts see the new time; the
// second pass catches calls that fall due during the late updates.
void RunGameFrame(double seconds)
{
    gClock.now += seconds;
    GetTimeManager().UpdateClocks();
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    GetLateBehaviourManager().Update();
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    GetDelayedCallManager().Update(kDelayedCallFrameEnd);
}

void AddGameResource(const std::string& path, Object* asset)
{
    // The entry refers to the asset by instance ID and does not own it.
    gResources->m_Container.insert({ path, PPtr<Object>::FromInstanceID(asset->GetInstanceID()) });
}

void RemoveGameResource(const std::string& path) { gResources->m_Container.erase(path); }

MonoObject* GameWrapper(Object* object) { return ObjectToManagedWrapper(object); }

MonoObject* GameString(const std::string& text)
{
    // Text is read as UTF-8 and ends at the first NUL.
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str()));
}

namespace
{
// Starts the runtime inside RUN_ALL_TESTS, before the first test. A failed ASSERT in SetUp keeps
// the tests from running.
class GameRuntimeEnvironment : public testing::Environment
{
public:
    explicit GameRuntimeEnvironment(const GameTestRuntimeOptions& options) : m_Options(options) {}
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartGameTestRuntime(m_Options, error)) << error;
    }

private:
    GameTestRuntimeOptions m_Options;
};
}

int RunGameTestMain(int argc, char** argv, const GameTestRuntimeOptions& options)
{
    testing::InitGoogleTest(&argc, argv);
    // The test framework takes ownership of the environment and deletes it.
    testing::AddGlobalTestEnvironment(new GameRuntimeEnvironment(options));
    return RUN_ALL_TESTS();
}

void StartJustInTimeGameTestRuntime(const char* target, const char* bundleDir, const char* testAssembly,
                                    const char* fixtureNamespace)
{
    GameTestRuntimeOptions options;
    options.bundleDir = bundleDir;
    options.testAssembly = testAssembly;
    options.fixtureNamespace = fixtureNamespace;
    // May be null here, as StartGameTestRuntime calls it only when aheadOfTime is set.
    options.registerAotModules = nullptr;
    options.aheadOfTime = false;
    std::string error;
    if (!StartGameTestRuntime(options, error))
    {
        std::fprintf(stderr, "%s: %s\n", target, error.c_str());
        // A fuzzer has no test result to fail, so a runtime that does not start ends the process.
        std::abort();
    }
}
