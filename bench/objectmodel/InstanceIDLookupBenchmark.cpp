// Instance-ID lookups: the engine's map (lock-free reads that tolerate a concurrent writer)
// against a plain hash map of the same IDs. The ratio of interest is
// BM_EngineMapFind / BM_PlainHashMapFind (and BM_ObjectIDToPointer for the whole call), printed
// at the end. Run one
// object count per process, since every fixture adds its objects to the engine map:
//   orvex_objectmodel_bench --benchmark_filter=/20000$   (and /200000$)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "bench/EngineLogGuard.h"

#include <cstdio>
#include <string>

namespace
{
struct Fixture
{
    std::vector<Object*> objects;
    std::vector<int> lookupOrder;
    InstanceIDMap map;
    std::unordered_map<int, Object*> plain;

    explicit Fixture(int count)
    {
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            RegisterMaximumClassID(221);
            RegisterClass<EditorExtension>();
            Object::InitializeAllClasses();
        }
        for (int i = 0; i < count; ++i)
        {
            Object* object = Object::Produce(ClassID(EditorExtension), 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(object);
            map.Insert(object->GetInstanceID(), object, true);
            plain.emplace(object->GetInstanceID(), object);
        }
        for (Object* object : objects)
            lookupOrder.push_back(object->GetInstanceID());
        std::shuffle(lookupOrder.begin(), lookupOrder.end(), std::mt19937(7));
    }
};

// One fixture per object count; the engine map holds the objects of every fixture made so far.
Fixture& GetFixture(int count)
{
    static std::unordered_map<int, Fixture*> fixtures;
    Fixture*& fixture = fixtures[count];
    if (!fixture)
        fixture = new Fixture(count);
    return *fixture;
}

void BM_EngineMapFind(benchmark::State& state)
{
    Fixture& f = GetFixture(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.map.Find(f.lookupOrder[i]));
        i = i + 1 == f.lookupOrder.size() ? 0 : i + 1;
    }
}

void BM_PlainHashMapFind(benchmark::State& state)
{
    Fixture& f = GetFixture(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = f.plain.find(f.lookupOrder[i]);
        benchmark::DoNotOptimize(found == f.plain.end() ? nullptr : found->second);
        i = i + 1 == f.lookupOrder.size() ? 0 : i + 1;
    }
}

void BM_ObjectIDToPointer(benchmark::State& state)
{
    Fixture& f = GetFixture(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::IDToPointer(f.lookupOrder[i]));
        i = i + 1 == f.lookupOrder.size() ? 0 : i + 1;
    }
}

// The cost of taking the object-creation mutex for every lookup, for comparison.
void BM_ObjectIDToPointerLocked(benchmark::State& state)
{
    Fixture& f = GetFixture(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::IDToPointerLocked(f.lookupOrder[i]));
        i = i + 1 == f.lookupOrder.size() ? 0 : i + 1;
    }
}

// Main-thread lookups while a loading-style thread keeps producing objects (with rehashes as the
// map grows) and destroying them again.
void BM_ObjectIDToPointerWhileInserting(benchmark::State& state)
{
    Fixture& f = GetFixture(static_cast<int>(state.range(0)));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::vector<Object*> batch;
        while (!stop.load(std::memory_order_relaxed))
        {
            for (int i = 0; i < 4096; ++i)
                batch.push_back(Object::Produce(ClassID(EditorExtension), 0, kMemBaseObject, kCreateObjectFromNonMainThread));
            for (Object* object : batch)
                DeleteObject(object);
            batch.clear();
        }
    });
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::IDToPointer(f.lookupOrder[i]));
        i = i + 1 == f.lookupOrder.size() ? 0 : i + 1;
    }
    stop = true;
    writer.join();
}
}

BENCHMARK(BM_EngineMapFind)->Arg(20000)->Arg(200000);
BENCHMARK(BM_PlainHashMapFind)->Arg(20000)->Arg(200000);
BENCHMARK(BM_ObjectIDToPointer)->Arg(20000)->Arg(200000);
BENCHMARK(BM_ObjectIDToPointerLocked)->Arg(20000)->Arg(200000);
BENCHMARK(BM_ObjectIDToPointerWhileInserting)->Arg(20000)->Arg(200000);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.Failed())
        return 1;
    for (const char* count : {"20000", "200000"})
    {
        const double engine = reporter.Time(std::string("BM_EngineMapFind/") + count);
        const double plain = reporter.Time(std::string("BM_PlainHashMapFind/") + count);
        if (engine > 0 && plain > 0)
            std::printf("%s objects: ratio engine map find / plain hash map find = %.2f\n", count, engine / plain);
    }
    return 0;
}
