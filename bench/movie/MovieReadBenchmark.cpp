// Reading a large prepared movie against a plain binary-reader pass over the same
// bytes, both ahead of time in one run; the counter "ratio" is reading over the pass.
#include <benchmark/benchmark.h>
#include <fstream>
#include <sstream>

#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/File.h"
#include "bench/InterleavedRatio.h"

void RegisterMovieBenchAotModules();

namespace
{
struct Loops
{
    MonoMethod* read = nullptr;
    MonoMethod* plain = nullptr;
    MonoArray* bytes = nullptr;
};

Loops& SharedLoops()
{
    static Loops loops;
    return loops;
}

bool StartRuntime()
{
    std::string managed = std::string(ORVEX_BENCH_BUNDLE) + "/Data/Managed";
    SetCurrentDirectory(std::string(ORVEX_BENCH_BUNDLE) + "/Data");
    RegisterScriptTestClasses([] {
        RegisterClass<Shader>();
        RegisterClass<Material>();
        RegisterClass<Texture>();
        RegisterClass<Texture2D>();
    });
    SetExportBindingsRegistration(InitializeExportBindings);
    mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
    RegisterMovieBenchAotModules();
    if (!InitializeMonoRuntime({ managed }, managed))
        return false;
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->GetAssemblyNames() = { "OrvexEngine.dll", "OrvexEditorOnly.dll", "OrvexMovieBench.dll", "OrvexSwfPlayer.dll" };
    if (manager->ReloadAssembly(manager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
        return false;

    std::ifstream in(ORVEX_BENCH_MOVIE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string movie = text.str();
    if (movie.empty())
        return false;
    Loops& loops = SharedLoops();
    loops.bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), movie.size());
    std::copy(movie.begin(), movie.end(), mono_array_addr(loops.bytes, char, 0));
    mono_gchandle_new(reinterpret_cast<MonoObject*>(loops.bytes), true);
    MonoClass* loopsClass = mono_class_from_name(manager->GetScriptImage(MonoManager::kFirstScriptAssembly), "MovieBench", "Loops");
    loops.read = mono_class_get_method_from_name(loopsClass, "ReadMovie", 2);
    loops.plain = mono_class_get_method_from_name(loopsClass, "PlainPass", 2);
    return loops.read && loops.plain;
}

void Run(MonoMethod* method)
{
    int times = 1;
    void* arguments[] = { SharedLoops().bytes, &times };
    mono_runtime_invoke(method, nullptr, arguments, nullptr);
}

void BM_ReadLargeMovie(benchmark::State& state)
{
    for (auto _ : state)
        Run(SharedLoops().read);
    state.SetBytesProcessed(state.iterations() * mono_array_length(SharedLoops().bytes));
}
BENCHMARK(BM_ReadLargeMovie);

void BM_PlainBinaryReaderPass(benchmark::State& state)
{
    for (auto _ : state)
        Run(SharedLoops().plain);
    state.SetBytesProcessed(state.iterations() * mono_array_length(SharedLoops().bytes));
}
BENCHMARK(BM_PlainBinaryReaderPass);

void BM_ReadOverPlainPassRatio(benchmark::State& state)
{
    TimeInterleaved(state, [] { Run(SharedLoops().read); }, [] { Run(SharedLoops().plain); });
}
BENCHMARK(BM_ReadOverPlainPassRatio);
}

int main(int argc, char** argv)
{
    if (!StartRuntime())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
