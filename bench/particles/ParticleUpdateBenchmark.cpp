// One frame (one 0.03 s step) of the particle update for 100 systems of 1000 particles with the
// velocity, force and rotation modules on, with 1, 2, 4, ... threads up to every processor: the
// engine prepares each system, runs one job per system (the initial, rotation, velocity and force
// modules, ageing, integration, bounds) and finishes on the main thread. The reference is a plain
// loop on one thread over the same particles doing the same maths: the initial module's reset
// and gravity, the rotation curve by age, the velocity module's and the force module's values,
// ageing with the death test, integration of position and rotation, and the bounds. Prints the
// speed-ups (1 thread / n threads) and the per-particle cost of the update against the plain
// loop; with --benchmark_repetitions the medians are used. A speed-up is only meaningful on
// processors that nothing else uses: the share of perfect speed-up (speed-up / threads) is
// printed beside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemJobs.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "bench/EngineLogGuard.h"

namespace
{
const int kSystems = 100;
const int kParticles = 1000;
const float kFrame = 0.03F;

void InitializeObjectModel()
{
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClass<EditorExtension>();
    RegisterClass<NamedObject>();
    RegisterClass<Mesh>();
    RegisterClass<Material>();
    RegisterClassWithCallbacks<Renderer>();
    RegisterClass<ParticleSystemRenderer>();
    RegisterClassWithCallbacks<ParticleSystem>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
}

// Systems that keep their 1000 particles for the whole run.
std::vector<ParticleSystem*>& Systems()
{
    static std::vector<ParticleSystem*> systems;
    if (!systems.empty())
        return systems;
    InitializeObjectModel();
    for (int s = 0; s < kSystems; ++s)
    {
        GameObject& go = CreateGameObjectWithComponents("Bench", "Transform", nullptr);
        ParticleSystem* system =
            static_cast<ParticleSystem*>(Object::Produce(ClassID(ParticleSystem), 0, kMemDefault, kCreateObjectDefault));
        system->GetSettings().randomSeed = 1 + s;
        system->GetSettings().playOnAwake = false;
        system->GetEmissionModule().data.rate.scalar = 0.0F;
        system->GetInitialModule().startLifetime.scalar = 1.0e6F;
        system->GetVelocityModule().enabled = true;
        system->GetForceModule().enabled = true;
        system->GetForceModule().y.scalar = -1.0F;
        system->GetRotationModule().enabled = true;
        go.AddComponentInternal(system);
        system->AwakeFromLoad(0);
        system->Play();
        const size_t first = system->AddParticles(kParticles);
        system->GetInitialModule().Start(system->GetParticles(), 5.0F, Matrix4x4f::identity, first, 0.0F);
        systems.push_back(system);
    }
    return systems;
}

void BM_Update(benchmark::State& state)
{
    Systems();
    const int threads = (int)state.range(0);
    JobScheduler scheduler(threads - 1, 4);
    SetParticleJobScheduler(&scheduler);
    for (auto _ : state)
        ParticleSystem::UpdateAllWithJobs(ParticleSystem::GetUpdateList(), kFrame, false);
    SetParticleJobScheduler(nullptr);
    scheduler.Shutdown();
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
    state.SetLabel(std::to_string(threads) + " threads");
}

// The same particles through the same maths as one plain loop per system, over the arrays.
void PlainStep(ParticleSystem& system, float h)
{
    ParticleArrays& p = system.GetParticles();
    const Vector3f gravityStep = Vector3f::zero * h;  // gravity modifier 0
    VelocityModule& velocityModule = system.GetVelocityModule();
    ForceModule& forceModule = system.GetForceModule();
    MinMaxCurve& rotationCurve = system.GetRotationModule().curve;
    const Vector3f v(velocityModule.x.scalar, velocityModule.y.scalar, velocityModule.z.scalar);
    const Vector3f forceStep = Vector3f(forceModule.x.scalar, forceModule.y.scalar, forceModule.z.scalar) * h;
    const size_t count = p.GetParticleCount();
    Vector3f* position = p.position.data();
    Vector3f* velocity = p.velocity.data();
    Vector3f* animatedVelocity = p.animatedVelocity.data();
    float* rotation = p.rotation.data();
    float* angularVelocity = p.angularVelocity.data();
    float* lifetime = p.lifetime.data();
    const float* startLifetime = p.startLifetime.data();
    Vector3f lo = position[0], hi = lo;
    for (size_t i = 0; i < count; ++i)
    {
        const float age = (startLifetime[i] - lifetime[i]) / startLifetime[i];
        const Vector3f moved = velocity[i] + gravityStep + forceStep;
        const float spin = rotationCurve.maxCurve.Evaluate(age) * rotationCurve.scalar;
        velocity[i] = moved;
        animatedVelocity[i] = v;
        angularVelocity[i] = spin;
        lifetime[i] -= h;
        if (lifetime[i] < 0.0F)
            continue;  // never here: the particles live for the whole run
        position[i] += (moved + v) * h;
        rotation[i] += spin * h;
        lo = min(lo, position[i]);
        hi = max(hi, position[i]);
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
}

void BM_PlainLoop(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = Systems();
    for (auto _ : state)
    {
        for (ParticleSystem* system : systems)
            PlainStep(*system, kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}

const int kAllThreads = std::max(2, (int)std::thread::hardware_concurrency());

// 1, 2, 4, ... and every processor.
std::vector<int> ThreadCounts()
{
    std::vector<int> counts;
    for (int n = 1; n < kAllThreads; n *= 2)
        counts.push_back(n);
    counts.push_back(kAllThreads);
    return counts;
}

void ThreadArgs(benchmark::internal::Benchmark* b)
{
    for (int threads : ThreadCounts())
        b->Arg(threads);
}

BENCHMARK(BM_Update)->Apply(ThreadArgs)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GuardedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Failed())
        return 1;
    const double one = reporter.Time("BM_Update/1/real_time");
    const double plain = reporter.Time("BM_PlainLoop/real_time");
    if (one <= 0.0 || plain <= 0.0)
        return 0;
    for (int threads : ThreadCounts())
    {
        const double t = reporter.Time("BM_Update/" + std::to_string(threads) + "/real_time");
        if (threads > 1 && t > 0.0)
            std::printf("speed-up with %d threads (1 thread / %d threads): %.2f, %.0f %% of perfect\n", threads,
                        threads, one / t, 100.0 * one / t / threads);
    }
    std::printf("per-particle cost of the update against the plain loop, ratio (update / plain): %.2f\n", one / plain);
    return 0;
}
