/*
 * Builds predictable particle systems for tests and steps them by hand. A test gets a system from
 * NewSystem, fills it with AddRestingParticles, and advances it through Frame, which updates
 * whatever is on the global update list. That list and the job scheduler are process-wide state,
 * so SetUp and TearDown reset them around each test.
 */
#include "Runtime/Graphics/ParticleSystem/tests/ParticleTestSupport.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemJobs.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

ORVEX_REGISTER_TEST_CLASS(EditorExtension)
ORVEX_REGISTER_TEST_CLASS(NamedObject)
ORVEX_REGISTER_TEST_CLASS(Mesh)
ORVEX_REGISTER_TEST_CLASS(Shader)
ORVEX_REGISTER_TEST_CLASS(Material)
[[maybe_unused]] const int s_RendererRegistration = AddTestClassRegistration(&RegisterClassWithCallbacks<Renderer>);
[[maybe_unused]] const int s_PSRendererRegistration =
    AddTestClassRegistration(&RegisterClass<ParticleSystemRenderer>);
[[maybe_unused]] const int s_PSRegistration = AddTestClassRegistration(&RegisterClassWithCallbacks<ParticleSystem>);

void ParticleTest::SetUp()
{
    GameObjectTest::SetUp();
    SetParticleJobScheduler(nullptr);
}

void ParticleTest::TearDown()
{
    GameObjectTest::TearDown();
    // Clearing after the base teardown drops whatever is still listed, so the next test's Frame
    // cannot step systems from this one.
    ParticleSystem::GetUpdateList().clear();
    SetParticleJobScheduler(nullptr);
}

ParticleSystem& ParticleTest::NewSystem(const std::string& name, bool withRenderer)
{
    GameObject& go = NewGameObject(name);
    ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(ClassID(ParticleSystem), 0, kMemBaseObject, kCreateObjectDefault));
    // The settings are in place before the component is attached and awakened, so waking already
    // sees the fixed seed and playOnAwake off.
    system->GetSettings().randomSeed = 1;
    system->GetSettings().playOnAwake = false;
    system->GetShapeModule().enabled = false;
    system->GetEmissionModule().data.rate.scalar = 0.0F;
    system->GetInitialModule().startLifetime.scalar = 10.0F;
    go.AddComponentInternal(system);
    if (withRenderer)
        system->ResetAfterAttach();
    system->AwakeFromLoad(0);
    return *system;
}

void ParticleTest::AddRestingParticles(ParticleSystem& system, size_t n, float lifetime)
{
    const size_t first = system.AddParticles(n);
    ParticleArrays& p = system.GetParticles();
    // Start initialises the new particles from index first on; the loop then overrides velocity
    // and lifetime. With 3 particles present and n = 2, only indices 3 and 4 change.
    system.GetInitialModule().Start(p, system.GetSettings().lengthInSec, Matrix4x4f::identity, first, 0.0F);
    for (size_t i = first; i < p.GetParticleCount(); ++i)
    {
        p.velocity[i] = Vector3f::zero;
        p.lifetime[i] = p.startLifetime[i] = lifetime;
    }
}

void ParticleTest::Frame(float dt, bool fixedStep)
{
    ParticleSystem::UpdateAllWithJobs(ParticleSystem::GetUpdateList(), dt, fixedStep);
}

ParticleSystem& ParticleTest::RoundTrip(ParticleSystem& system)
{
    std::vector<uint8_t> bytes = WriteObject(system);
    ParticleSystem* copy = static_cast<ParticleSystem*>(Object::Produce(ClassID(ParticleSystem), 0, kMemBaseObject, kCreateObjectDefault));
    // The copy is only read into: it is neither attached to a game object nor awakened here.
    ReadObject(*copy, bytes);
    return *copy;
}

void SetLine(AnimationCurve& curve, float a, float b)
{
    Keyframe keys[2] = {Keyframe(0.0F, a), Keyframe(1.0F, b)};
    keys[0].outSlope = keys[0].inSlope = b - a;
    keys[1].outSlope = keys[1].inSlope = b - a;
    curve.SetKeys(keys, keys + 2);
    // The keys were replaced, so anything cached from the old ones must go before the next
    // evaluation.
    curve.InvalidateCache();
}
