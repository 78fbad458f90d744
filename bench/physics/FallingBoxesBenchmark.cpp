// 500 boxes falling on a plane: one fixed update of the engine (simulation through the kit
// layer, pose write-back, event delivery) against Bullet stepping the same world directly, in
// the same run. "ratio" = engine time per step / Bullet time per step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "bench/EngineLogGuard.h"

namespace
{
// With 10 boxes per row and 10 rows per layer, 500 boxes make 5 layers. Both worlds take their
// count and positions from here and from BoxPosition, so the two scenes stay alike.
constexpr int kBoxes = 500;
constexpr int kStepsPerRound = 50;
// Only the Bullet world is given this step length. The engine's FixedUpdate takes no argument, so
// the ratio compares equal work only while the engine's own fixed step has the same length.
constexpr float kStep = 0.02f;
// Each Bullet body gets the square root, about 0.775, so that the product for a touching pair
// comes back to 0.6.
constexpr float kContactFriction = 0.6f;
constexpr float kAngularDrag = 0.05f;

Vector3f BoxPosition(int i)
{
    // A loose grid of columns, so that the boxes fall, land and pile up.
    return Vector3f(float(i % 10) * 1.5f - 7.0f, 1.0f + float(i / 100) * 1.5f, float((i / 10) % 10) * 1.5f - 7.0f);
}

// Runs its body once per process, because the benchmark function is entered again for each
// repetition. Classes have to be registered before InitializeAllClasses, and objects can be
// produced only after that.
void InitializeEngine()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterClass<GameObject>();
    RegisterClass<Component>();
    RegisterClass<Transform>();
    RegisterClass<TimeManager>();
    RegisterClass<DelayedCallManager>();
    RegisterClassWithCallbacks<PhysicsManager>();
    RegisterClassWithCallbacks<Rigidbody>();
    RegisterClassWithCallbacks<Collider>();
    RegisterClass<BoxCollider>();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClasses();
    InitializeMessageHandlers();
    SetManagerByIndex(ManagerContext::kTimeManager, Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemDefault, kCreateObjectDefault));
    manager->Reset();
    // The manager takes its slot before it awakes, so a lookup by index during AwakeFromLoad would
    // already find it.
    SetManagerByIndex(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(0);
}

class EngineWorld
{
public:
    EngineWorld()
    {
        GameObject& ground = CreateGameObjectWithComponents("Ground", "Transform", "BoxCollider", nullptr);
        // The ground is 1 thick and centred at -0.5, which puts its top at y = 0. It gets no
        // Rigidbody, the counterpart of the mass of 0 in BulletWorld.
        ground.GetTransform().SetPosition(Vector3f(0, -0.5f, 0));
        ground.QueryComponent<BoxCollider>()->SetSize(Vector3f(100, 1, 100));
        m_Objects.push_back(&ground);
        for (int i = 0; i < kBoxes; i++)
        {
            GameObject& box = CreateGameObjectWithComponents("Box", "Transform", nullptr);
            // The box is placed before its collider and body are added, so neither has to be moved
            // afterwards.
            box.GetTransform().SetPosition(BoxPosition(i));
            AddComponent(box, "BoxCollider");
            AddComponent(box, "Rigidbody");
            m_Objects.push_back(&box);
        }
    }
    // The physics manager outlives this world, so objects left behind would be simulated again in
    // the next round and add to its time.
    ~EngineWorld()
    {
        for (GameObject* go : m_Objects)
            DestroyObjectWithComponents(go);
    }
    void Step() { GetPhysicsManager().FixedUpdate(); }

private:
    std::vector<GameObject*> m_Objects;
};

// The same scene built with Bullet alone: one box shape per body, the default pipeline, the
// engine's solver iterations, contact friction (0.6, its default material) and angular drag.
class BulletWorld
{
public:
    BulletWorld()
        : m_Dispatcher(&m_Config), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Config), m_Ground(btVector3(50, 0.5f, 50)),
          m_Box(btVector3(0.5f, 0.5f, 0.5f))
    {
        // Gravity and iterations are written out here, not read from PhysicsManager; if the
        // engine's values change, these have to follow.
        m_World.setGravity(btVector3(0, -9.81f, 0));
        m_World.getSolverInfo().m_numIterations = 6;
        Add(m_Ground, btVector3(0, -0.5f, 0), 0.0f);
        for (int i = 0; i < kBoxes; i++)
        {
            Vector3f p = BoxPosition(i);
            Add(m_Box, btVector3(p.x, p.y, p.z), 1.0f);
        }
    }
    // m_Bodies is destroyed before m_World, so the bodies must leave the world first or it would
    // be left with dangling pointers.
    ~BulletWorld()
    {
        for (auto& body : m_Bodies)
            m_World.removeRigidBody(body.get());
    }
    // Zero substeps makes Bullet advance by exactly the time passed in, once per call. With
    // substeps it would accumulate time, and rounding could give a call no step or two.
    void Step() { m_World.stepSimulation(kStep, 0, kStep); }

private:
    void Add(btCollisionShape& shape, const btVector3& position, float mass)
    {
        // Bullet treats a mass of 0 as a static body, whose inertia has to stay zero.
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(position);
        // Bullet multiplies the two bodies' frictions.
        info.m_friction = std::sqrt(kContactFriction);
        info.m_angularDamping = mass > 0 ? kAngularDrag : 0.0f;
        // The world keeps only a raw pointer. The body is held through unique_ptr, so its address
        // stays the same when the vector grows.
        m_Bodies.push_back(std::make_unique<btRigidBody>(info));
        m_World.addRigidBody(m_Bodies.back().get());
    }

    // The order of these members matters: the world is built from pointers to the four before it,
    // and has to be destroyed ahead of them.
    btDefaultCollisionConfiguration m_Config;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    // Bullet takes half extents: 50 x 0.5 x 50 is the engine's ground of 100 x 1 x 100. All boxes
    // share the one m_Box shape.
    btBoxShape m_Ground;
    btBoxShape m_Box;
    std::vector<std::unique_ptr<btRigidBody>> m_Bodies;
};

template<class World>
double TimeSteps(World& world)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStepsPerRound; i++)
        world.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FixedUpdateVsBullet(benchmark::State& state)
{
    InitializeEngine();
    double engineSeconds = 0;
    double bulletSeconds = 0;
    for (auto _ : state)
    {
        // Fresh worlds each round: the same fall, landing and pile-up every time.
        state.PauseTiming();
        auto engine = std::make_unique<EngineWorld>();
        auto bullet = std::make_unique<BulletWorld>();
        state.ResumeTiming();
        const double engineRound = TimeSteps(*engine);
        const double bulletRound = TimeSteps(*bullet);
        engineSeconds += engineRound;
        bulletSeconds += bulletRound;
        // Under manual time this is the only time the library reports for the round; Bullet's
        // share shows up only in the counters.
        state.SetIterationTime(engineRound);
        state.PauseTiming();
        engine.reset();
        bullet.reset();
        state.ResumeTiming();
    }
    // 5 rounds of 50 steps make 250 steps, so 0.5 s in total would be 2000 us per step.
    double steps = double(state.iterations()) * kStepsPerRound;
    state.counters["engine_us_per_step"] = engineSeconds * 1e6 / steps;
    state.counters["bullet_us_per_step"] = bulletSeconds * 1e6 / steps;
    state.counters["ratio"] = bulletSeconds > 0 ? engineSeconds / bulletSeconds : 0;
}
} // namespace

BENCHMARK(BM_FixedUpdateVsBullet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

ORVEX_GUARDED_BENCHMARK_MAIN()
