// The same managed loop of 1000 steps on both sides, each step reading a position, adding to
// its x and writing it back: through Transform.position (two internal calls into the engine a
// step) against a Vector3 field of a plain managed object. "ratio" = internal-call loop time /
// field loop time. A script's Update is also called 1000 times directly (the cached direct-call
// address) and through mono_runtime_invoke: "ratio" = direct time / invoke time.
#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/DirectCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "bench/EngineLogGuard.h"
#include "bench/InterleavedRatio.h"

#if ORVEX_BENCH_FULL_AOT
void RegisterBindingBenchAotModules();
#endif

namespace
{
// Also the count handed to the managed loops: one invoke covers 1000 steps, so each step carries
// only a thousandth of the invoke's own cost.
const int kStepsPerCall = 1000;

// StartRuntime fills this once before the benchmarks run, and they only read it.
struct Loops
{
    MonoMethod* transformPosition = nullptr;
    MonoMethod* fieldPosition = nullptr;
    MonoObject* transform = nullptr;
    MonoObject* holder = nullptr;
    MonoMethod* update = nullptr;
    void* updateDirect = nullptr;
    MonoObject* counter = nullptr;
};

Loops& SharedLoops()
{
    static Loops loops;
    return loops;
}

// Works from native to managed: class registration and messages, then the export bindings, the
// Mono runtime, the script assemblies, and last the lookups that need a loaded image. When it
// returns false, main exits before running a benchmark.
bool StartRuntime()
{
    std::string managed = std::string(ORVEX_BENCH_BUNDLE) + "/Data/Managed";
    SetCurrentDirectory(std::string(ORVEX_BENCH_BUNDLE) + "/Data");
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<MonoManager>();
    RegisterClass<MonoScript>();
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClassWithCallbacks<Behaviour>();
    RegisterClassWithCallbacks<MonoBehaviour>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    SetExportBindingsRegistration(InitializeExportBindings);
    SetUseDirectScriptMethodCalls(true);
#if ORVEX_BENCH_FULL_AOT
    // Mono takes the AOT mode only before the runtime starts. Full AOT has no JIT to fall back on,
    // so the compiled modules are registered ahead of the start as well.
    mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
    RegisterBindingBenchAotModules();
#endif
    if (!InitializeMonoRuntime({ managed }, managed))
        return false;
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The order counts: the lookups below search the image at kFirstScriptAssembly, which has to
    // be the benchmark's own assembly, listed after the two engine ones.
    manager->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexBindingBench.dll" };
    if (manager->ReloadAssembly(manager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
        return false;

    MonoImage* image = manager->GetScriptImage(MonoManager::kFirstScriptAssembly);
    MonoClass* loopsClass = mono_class_from_name(image, "BindingBench", "Loops");
    MonoClass* holderClass = mono_class_from_name(image, "BindingBench", "Holder");
    Loops& loops = SharedLoops();
    // The 2 is the parameter count, matching the target and step count that RunLoop passes. A name
    // or count that does not match yields null, which the return at the end tests.
    loops.transformPosition = mono_class_get_method_from_name(loopsClass, "TransformPosition", 2);
    loops.fieldPosition = mono_class_get_method_from_name(loopsClass, "FieldPosition", 2);
    GameObject& go = CreateGameObjectWithComponents("Moving", "Transform", nullptr);
    loops.transform = ObjectToManagedWrapper(go.QueryComponentExactClassID(ClassID(Transform)));
    loops.holder = mono_object_new(mono_domain_get(), holderClass);
    // The handle is pinned and never freed, so the object stays alive and at one address for the
    // raw pointer kept in native memory. The counter below is held the same way.
    mono_gchandle_new(loops.holder, true);
    MonoClass* counterClass = mono_class_from_name(image, "BindingBench", "Counter");
    loops.update = mono_class_get_method_from_name(counterClass, "Update", 0);
    loops.updateDirect = GetDirectCallAddress(loops.update);
    loops.counter = mono_object_new(mono_domain_get(), counterClass);
    mono_gchandle_new(loops.counter, true);
    return loops.transformPosition && loops.fieldPosition && loops.transform && loops.updateDirect;
}

void RunLoop(MonoMethod* method, MonoObject* target)
{
    int count = kStepsPerCall;
    // Mono's invoke takes a reference argument as the object pointer itself and a value type as a
    // pointer to the value, hence target but &count. The method is static, so RunLoop passes no
    // instance.
    void* arguments[] = { target, &count };
    mono_runtime_invoke(method, nullptr, arguments, nullptr);
}

void BM_TransformPositionInternalCalls(benchmark::State& state)
{
    Loops& loops = SharedLoops();
    for (auto _ : state)
        RunLoop(loops.transformPosition, loops.transform);
    // Counts loop steps rather than invokes, so the items rate is in position updates per second.
    state.SetItemsProcessed(state.iterations() * kStepsPerCall);
}
BENCHMARK(BM_TransformPositionInternalCalls);

void BM_PlainManagedField(benchmark::State& state)
{
    Loops& loops = SharedLoops();
    for (auto _ : state)
        RunLoop(loops.fieldPosition, loops.holder);
    state.SetItemsProcessed(state.iterations() * kStepsPerCall);
}
BENCHMARK(BM_PlainManagedField);

// Both loops in one run; the counter "ratio" is the internal-call loop's time over the field loop's.
void BM_InternalCallOverFieldRatio(benchmark::State& state)
{
    Loops& loops = SharedLoops();
    TimeInterleaved(
        state, [&] { RunLoop(loops.transformPosition, loops.transform); }, [&] { RunLoop(loops.fieldPosition, loops.holder); });
}
BENCHMARK(BM_InternalCallOverFieldRatio);

// Both variants go through this same loop and function pointer, so that overhead is equal on each
// side of the ratio.
void CallUpdates(MonoObject* (*call)(const Loops&))
{
    const Loops& loops = SharedLoops();
    for (int i = 0; i < kStepsPerCall; i++)
        call(loops);
}

MonoObject* UpdateDirectly(const Loops& loops)
{
    MonoObject* exception = nullptr;
    return InvokeDirectCall(loops.updateDirect, loops.counter, nullptr, &exception);
}

MonoObject* UpdateThroughInvoke(const Loops& loops)
{
    MonoObject* exception = nullptr;
    // Given an exception slot, Mono stores a thrown exception there and returns. Update takes no
    // parameters, so there is no argument array.
    return mono_runtime_invoke(loops.update, loops.counter, nullptr, &exception);
}

// The counter "ratio" is the direct calls' time over the invokes'.
void BM_ScriptUpdateDirectOverInvokeRatio(benchmark::State& state)
{
    TimeInterleaved(state, [] { CallUpdates(UpdateDirectly); }, [] { CallUpdates(UpdateThroughInvoke); });
    state.SetItemsProcessed(state.iterations() * kStepsPerCall);
}
BENCHMARK(BM_ScriptUpdateDirectOverInvokeRatio);
}

int main(int argc, char** argv)
{
    if (!StartRuntime())
    {
        EngineLoggedErrors();
        std::fprintf(stderr, "FAILED: the runtime or the benchmark's scripts did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A failure the reporter noted becomes a non-zero exit code, which a calling script or test
    // can check.
    return reporter.Failed() ? 1 : 0;
}
