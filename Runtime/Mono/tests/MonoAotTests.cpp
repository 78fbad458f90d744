// The runtime with code generation off: the script assemblies run from their
// registered ahead-of-time modules and the class libraries from their AOT images.

#include <gtest/gtest.h>

#include "Runtime/Utilities/File.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"

// Called in main before the runtime starts.
void RegisterTestAotModules();

namespace
{
std::string ManagedFolder() { return std::string(ORVEX_TEST_BUNDLE) + "/Data/Managed"; }
// What main got from loading the assemblies. The first test asserts on it, so a failed load shows
// up as a failed test; -1 stands until main has set it.
int gReloadResult = -1;
}

TEST(MonoAheadOfTimeOnly, RunsScriptsFromRegisteredModules)
{
    ASSERT_EQ(MonoManager::kReloadSucceeded, gReloadResult);
    MonoManager& manager = GetMonoManager();

    MonoClass* probe = mono_class_from_name(manager.GetScriptImage(MonoManager::kFirstScriptAssembly), "ScriptFixtures", "Probe");
    ASSERT_NE(nullptr, probe);
    // Arguments of value type are passed by address, and the int result comes back boxed.
    int x = 21;
    void* arguments[] = { &x };
    MonoObject* result = CallStaticMonoMethodByName(probe, "Twice", arguments);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(42, *static_cast<int*>(mono_object_unbox(result)));

    // Reflection through the engine assembly's helper, and string conversion.
    MonoClass* receiverClass = mono_class_from_name(manager.GetScriptImage(MonoManager::kFirstScriptAssembly), "ScriptFixtures", "Receiver");
    MonoObject* receiver = manager.CreateManagedObject(receiverClass);
    RunDefaultConstructorLogged(receiver);
    int three = 3;
    // The argument is boxed as an Int32 while the field read back below is a float, so on its way
    // 3 has to become 3.0f.
    CallMonoMethodByName(receiver, "TakeFloat", mono_value_box(mono_domain_get(), mono_get_int32_class(), &three), 0);
    float value = 0;
    mono_field_get_value(receiver, mono_class_get_field_from_name(receiverClass, "received"), &value);
    EXPECT_EQ(3.0f, value);

    // Number formatting reaches the class libraries' native helpers through the configuration.
    float f = 2.5f;
    void* floatArguments[] = { &f };
    EXPECT_EQ("2.50", MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(probe, "FormatFloat", floatArguments))));

    // The literal is split before the last letter because a hex escape takes in all hex digits
    // that follow it, and "e" is one. The text goes from UTF-8 to a managed UTF-16 string and
    // back, so its two letters outside ASCII must survive both conversions.
    void* echoArguments[] = { MonoStringNew("gr\xC3\xBC\xC3\x9F" "e") };
    EXPECT_EQ("gr\xC3\xBC\xC3\x9F" "e",
              MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(probe, "Echo", echoArguments))));
}

TEST(MonoAheadOfTimeOnly, ScriptComponentsRunTheirLifeCycle)
{
    MonoManager& manager = GetMonoManager();
    MonoImage* scripts = manager.GetScriptImage(MonoManager::kFirstScriptAssembly);
    ASSERT_NE(nullptr, scripts);
    // main itself creates just the MonoManager, so the time and delayed call managers are put in
    // place here before a component exists.
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    SetManagerByIndex(ManagerContext::kTimeManager, time);
    SetManagerByIndex(ManagerContext::kDelayedCallManager,
                      Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));

    MonoClass* journal = mono_class_from_name(scripts, "ScriptFixtures", "Journal");
    // Taking the journal also empties it, which is why each expectation below lists only what
    // happened since the one before.
    auto take = [&] { return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(journal, "Take", nullptr))); };
    MonoScript* script = CreateMonoScriptFromClass(mono_class_from_name(scripts, "ScriptFixtures", "LifecycleRecorder"));
    GameObject& go = CreateGameObjectWithComponents("aot", "Transform", nullptr);
    ASSERT_NE(nullptr, AddComponent(go, ClassID(MonoBehaviour), script));
    EXPECT_EQ("Awake,OnEnable", take());
    // Adding the component ran Awake and OnEnable at once, while Start waits for the first update
    // and comes right before Update.
    GetBehaviourManager().Update();
    EXPECT_EQ("Start,Update", take());
    DestroyObjectWithComponents(&go, true);
    EXPECT_EQ("OnDisable,OnDestroy", take());
}

// The engine's stepping helper is one more ahead-of-time method: without it here a step
// would fail, and its frame must stay out of a step's logged exception as it does in the JIT.
TEST(MonoAheadOfTimeOnly, CoroutineStepsAllocateNothingAndLogOnlyTheScriptsFrames)
{
    MonoImage* scripts = GetMonoManager().GetScriptImage(MonoManager::kFirstScriptAssembly);
    ManualTimeClock clock;
    InstallManualTimeManagers(clock);
    // One frame: the clock moves by 0.5 and the time manager takes that in before the delayed
    // calls run, first those of the frame's update, then those of its end.
    auto frame = [&] {
        clock.now += 0.5;
        GetTimeManager().UpdateClocks();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
        GetDelayedCallManager().Update(kDelayedCallFrameEnd);
    };
    MonoClass* allocations = mono_class_from_name(scripts, "ScriptFixtures", "Allocations");
    MonoScript* script = CreateMonoScriptFromClass(mono_class_from_name(scripts, "ScriptFixtures", "SteppedRunner"));
    GameObject& go = CreateGameObjectWithComponents("aot steps", "Transform", nullptr);
    MonoBehaviour* stepped = static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), script));
    ASSERT_NE(nullptr, stepped);
    StartCapturing();
    ClearCaptured();
    // One coroutine goes on without end and the other fails after a while, so the same frames show
    // both an undisturbed step and a logged failure.
    stepped->StartCoroutineByName("YieldsForever", nullptr);
    stepped->StartCoroutineByName("ThrowsLater", nullptr);
    // These frames take the failure out of the measured span, as the exception and its log entry
    // would count as allocations.
    for (int i = 0; i < 3; i++)
        frame();
    // Mark starts the measurement and Since reads it: twelve steps of the remaining coroutine must
    // add up to 0.
    CallStaticMonoMethodByName(allocations, "Mark", nullptr);
    for (int i = 0; i < 12; i++)
        frame();
    EXPECT_EQ(0, *static_cast<int64_t*>(mono_object_unbox(CallStaticMonoMethodByName(allocations, "Since", nullptr))));
    // The coroutine that threw is gone from the list, and the endless one is still there.
    ASSERT_EQ(1u, stepped->GetActiveCoroutines().size());
    const Coroutine& running = *stepped->GetActiveCoroutines().front();

    ASSERT_EQ(1u, CapturedLog().size());
    const std::string& entry = CapturedLog()[0].message;
    // Finding the text at position 0 means that the entry starts with the inner exception; the
    // rethrown one comes after it.
    EXPECT_EQ(0u, entry.find("InvalidOperationException: inner\n")) << entry;
    EXPECT_NE(std::string::npos, entry.find("Rethrow as ApplicationException: step failed")) << entry;
    // Frames of the engine's assembly would show by their namespace, so neither the console text
    // nor the log entry may contain it.
    for (const std::string& text : CapturedConsole())
        EXPECT_EQ(std::string::npos, text.find("OrvexEngine.")) << text;
    EXPECT_EQ(std::string::npos, entry.find("OrvexEngine.")) << entry;
    DestroyObjectWithComponents(&go, true);
    DestroyOneObject(script);
}

// Direct calls are on here, as in the player: the script methods that the cases above and
// below run are entered through their compiled code, and what cannot be is invoked.
TEST(MonoAheadOfTimeOnly, DirectCallsReportExceptionsWithTheirInstanceAndSurviveCollections)
{
    MonoImage* scripts = GetMonoManager().GetScriptImage(MonoManager::kFirstScriptAssembly);
    ManualTimeClock clock;
    InstallManualTimeManagers(clock);
    MonoClass* journal = mono_class_from_name(scripts, "ScriptFixtures", "Journal");
    auto take = [&] { return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(journal, "Take", nullptr))); };
    MonoScript* failingScript = CreateMonoScriptFromClass(mono_class_from_name(scripts, "ScriptFixtures", "FailingUpdate"));
    MonoScript* collectingScript = CreateMonoScriptFromClass(mono_class_from_name(scripts, "ScriptFixtures", "CollectingUpdate"));
    // The place of Update in a script's cache of direct calls. Both scripts must have an address
    // there, or the updates below would go through the invoke and the test would pass without
    // having tried a direct call.
    const int kUpdateSlot = 0;
    ASSERT_NE(nullptr, failingScript->GetDirectCallCache()[kUpdateSlot]);
    ASSERT_NE(nullptr, collectingScript->GetDirectCallCache()[kUpdateSlot]);

    GameObject& go = CreateGameObjectWithComponents("direct", "Transform", nullptr);
    MonoBehaviour* failing = static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), failingScript));
    ASSERT_NE(nullptr, AddComponent(go, ClassID(MonoBehaviour), collectingScript));
    // Drops what adding the components may have written to the journal.
    take();
    StartCapturing();
    ClearCaptured();
    // The failing component throws in both updates, yet the collecting one on the same object runs
    // both times, so an exception ends neither the round of updates nor the component's later
    // ones.
    GetBehaviourManager().Update();
    GetBehaviourManager().Update();
    EXPECT_EQ("Collected 1,Collected 2", take());
    ASSERT_EQ(2u, CapturedLog().size());
    for (const CapturedLogEntry& entry : CapturedLog())
    {
        EXPECT_EQ(0x20104, entry.mode);
        // The entry must name the component that threw, and not the other one on the object.
        EXPECT_EQ(failing->GetInstanceID(), entry.instanceID);
        EXPECT_EQ(0u, entry.message.find("InvalidOperationException: update failed")) << entry.message;
    }
    DestroyObjectWithComponents(&go, true);
    DestroyOneObject(failingScript);
    DestroyOneObject(collectingScript);
}

// A script component's constructor is found once per script; the first instance is built
// through the invoke, which runs the class's static constructor first, later ones directly.
TEST(MonoAheadOfTimeOnly, ScriptConstructorsRunAfterTheClassIsInitialisedAndReportFailures)
{
    MonoImage* scripts = GetMonoManager().GetScriptImage(MonoManager::kFirstScriptAssembly);
    ManualTimeClock clock;
    InstallManualTimeManagers(clock);
    MonoClass* journal = mono_class_from_name(scripts, "ScriptFixtures", "Journal");
    auto take = [&] { return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(journal, "Take", nullptr))); };
    MonoClass* recorder = mono_class_from_name(scripts, "ScriptFixtures", "ConstructionRecorder");
    MonoScript* script = CreateMonoScriptFromClass(recorder);
    GameObject& go = CreateGameObjectWithComponents("constructed", "Transform", nullptr);
    take();
    // Three components share one script, so "class" from the static constructor may appear once,
    // ahead of the first instance.
    for (int i = 0; i < 3; i++)
        ASSERT_NE(nullptr, AddComponent(go, ClassID(MonoBehaviour), script));
    EXPECT_EQ("class,instance 1,instance 2,instance 3", take());

    bool fail = true;
    // The flag is static, so it is set on the class's vtable in the domain and holds for the
    // instances made from here on.
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), recorder),
                                mono_class_get_field_from_name(recorder, "fail"), &fail);
    StartCapturing();
    ClearCaptured();
    MonoBehaviour* failing = static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), script));
    // A constructor that throws does not keep the component from being added. The journal still
    // gets "instance 4", so the throw comes after that entry, and the logged failure carries the
    // new component's ID.
    ASSERT_NE(nullptr, failing);
    EXPECT_EQ("instance 4", take());
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(failing->GetInstanceID(), CapturedLog()[0].instanceID);
    EXPECT_EQ(0u, CapturedLog()[0].message.find("InvalidOperationException: construction failed")) << CapturedLog()[0].message;
    DestroyObjectWithComponents(&go, true);
    DestroyOneObject(script);
}

TEST(MonoAheadOfTimeOnly, MethodsWithoutCompiledCodeOrOfGenericClassesAreInvokedInstead)
{
    MonoImage* corlib = mono_get_corlib();
    // Three methods of the core library, one for each answer: an ordinary method with compiled
    // code, an abstract one without a body, and one of an open generic class.
    MonoMethod* concrete = mono_class_get_method_from_name(mono_class_from_name(corlib, "System", "Object"), "ToString", 0);
    MonoMethod* abstract = mono_class_get_method_from_name(mono_class_from_name(corlib, "System.IO", "Stream"), "Flush", 0);
    MonoMethod* generic = mono_class_get_method_from_name(mono_class_from_name(corlib, "System.Collections.Generic", "List`1"), "Clear", 0);
    ASSERT_TRUE(concrete && abstract && generic);
    EXPECT_NE(nullptr, GetDirectCallAddress(concrete));
    EXPECT_EQ(nullptr, GetDirectCallAddress(abstract));
    EXPECT_EQ(nullptr, GetDirectCallAddress(generic));
    EXPECT_EQ(nullptr, GetDirectCallAddress(nullptr));
    // With the switch off even the method that just had an address gets none. It must go on again,
    // because main turns it on once for the whole process and other tests count on direct calls.
    SetUseDirectScriptMethodCalls(false);
    EXPECT_EQ(nullptr, GetDirectCallAddress(concrete));
    SetUseDirectScriptMethodCalls(true);

    // Through the address a method returns what the invoke returns (neither dispatches virtually).
    MonoObject* instance = reinterpret_cast<MonoObject*>(MonoStringNew("text"));
    // The method is Object's own ToString, called on a string. Without virtual dispatch it returns
    // the type's name, "System.String"; a virtual call would have returned "text".
    MonoObject* direct = InvokeDirectCall(GetDirectCallAddress(concrete), instance, nullptr, nullptr);
    MonoObject* invoked = mono_runtime_invoke(concrete, instance, nullptr, nullptr);
    EXPECT_EQ("System.String", MonoStringToCpp(reinterpret_cast<MonoString*>(direct)));
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(invoked)), MonoStringToCpp(reinterpret_cast<MonoString*>(direct)));
}

// Sets up the whole process once for all tests, and the order counts: the ahead-of-time mode and
// the modules must be in place before the runtime starts, and the assemblies are loaded before the
// first test runs.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    RegisterScriptTestClasses();
    // In this mode Mono may not generate code at run time, so methods have to come from compiled
    // modules. It has to be chosen before the runtime is initialised.
    mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
    SetUseDirectScriptMethodCalls(true);
    RegisterTestAotModules();
    SetCurrentDirectory(std::string(ORVEX_TEST_BUNDLE) + "/Data");
    SetExportBindingsRegistration(RegisterScriptComponentConstructorBinding);
    // Without a runtime no test could run, so the process ends with an error instead.
    if (!InitializeMonoRuntime({ ManagedFolder() }, ManagedFolder()))
        return 1;
    MonoManager& manager = *static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The names go in before the reload, whose mask of available assemblies is asked of this same
    // manager.
    manager.GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexRuntimeScripts.dll" };
    gReloadResult = manager.ReloadAssembly(manager.GetAvailableAssemblyMask());
    return RUN_ALL_TESTS();
}
