// The legacy emitter's emission, the animator step and the world collider against boxes of the
// physics scene, through a small concrete emitter that starts particles at rest.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

namespace
{
enum
{
    ClassID_TestEmitter = 214
};

class TestEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(TestEmitter, ParticleEmitter)
public:
    TestEmitter(MemLabelId label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}

protected:
    void InitParticles(LegacyParticleList& particles, const Vector3f& emitterVelocity, const Matrix3x3f&,
                       size_t firstIndex) override
    {
        // Only the slots from firstIndex on are written, so particles already alive keep their
        // state. Each new one has the emitter's velocity and an energy of 1 second, whatever
        // m_MaxEnergy says.
        for (size_t i = firstIndex; i < particles.size(); ++i)
            particles[i] = LegacyParticle{Vector3f::zero, emitterVelocity, 0.1F, 0.0F, 0.0F, 1.0F, 1.0F,
                                          ColorRGBA32(255, 255, 255, 255)};
    }
};
IMPLEMENT_CLASS(TestEmitter)

ORVEX_REGISTER_TEST_CLASS(ParticleEmitter)
ORVEX_REGISTER_TEST_CLASS(TestEmitter)
ORVEX_REGISTER_TEST_CLASS(ParticleAnimator)
ORVEX_REGISTER_TEST_CLASS(WorldParticleCollider)

class LegacyParticleTest : public PhysicsTest
{
protected:
    // Builds a component the way the tests need it: produced by class id, attached to the object,
    // then awoken. Attaching comes first so that AwakeFromLoad already finds its game object;
    // awaking is what puts an emitter into the global list.
    template<class T>
    T& Add(GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(component);
        component->AwakeFromLoad(0);
        return *component;
    }

    // Emission values are set after the component has awoken, so they count from the first Update
    // on. The other fields keep their defaults: emitting, enabled, not one-shot.
    TestEmitter& NewEmitter(float minEmission, float maxEmission, float maxEnergy)
    {
        GameObject& go = NewGameObject("Emitter");
        TestEmitter& emitter = Add<TestEmitter>(go);
        emitter.m_MinEmission = minEmission;
        emitter.m_MaxEmission = maxEmission;
        emitter.m_MaxEnergy = maxEnergy;
        return emitter;
    }
};
} // namespace

// At 100 particles per second a step of 0.015 s is worth 1.5 particles: the first update emits 1
// and carries 0.5, the second has 0.5 + 1.5 = 2 to emit, which makes 3.
TEST_F(LegacyParticleTest, EmissionCarriesFractionsAndStaysWithinItsCapacity)
{
    ResetLegacyParticleRandomGenerators();
    TestEmitter& emitter = NewEmitter(100.0F, 100.0F, 5.0F);
    EXPECT_TRUE(emitter.GetEmitterList().begin() != emitter.GetEmitterList().end()) << "awake emitters are listed";
    emitter.Update(0.015F);
    EXPECT_EQ(emitter.GetParticles().size(), 1u);
    emitter.Update(0.015F);
    EXPECT_EQ(emitter.GetParticles().size(), 3u) << "1.5 + 1.5 particles";

    // A rate of a billion per second asks for far more than the list may hold, so the count must
    // stop exactly at kMaxParticles, also when further updates follow.
    TestEmitter& flood = NewEmitter(1.0e9F, 1.0e9F, 1.0e9F);
    for (int i = 0; i < 3; ++i)
        flood.Update(1.0F);
    EXPECT_EQ(flood.GetParticles().size(), size_t(ParticleEmitter::kMaxParticles));

    // A frame below 0.0001 s updates no emitter.
    const size_t before = emitter.GetParticles().size();
    AdvanceGameTime(0.00005);
    ParticleEmitter::UpdateAll();
    EXPECT_EQ(emitter.GetParticles().size(), before);
}

TEST_F(LegacyParticleTest, OneShotEmittersWaitUntilTheirBatchHasDied)
{
    TestEmitter& emitter = NewEmitter(4.0F, 4.0F, 1.0F);
    emitter.m_OneShot = true;
    ParticleAnimator& animator = Add<ParticleAnimator>(emitter.GetGameObject());
    emitter.Update(0.1F);
    EXPECT_EQ(emitter.GetParticles().size(), 4u);
    emitter.Update(0.5F);
    EXPECT_EQ(emitter.GetParticles().size(), 4u) << "no second batch while particles live";
    // At most 0.5 s of energy is left after the step before, so 0.6 s uses it up for the whole
    // batch at once.
    emitter.Update(0.6F);
    EXPECT_EQ(emitter.GetParticles().size(), 0u) << "their energy of 1 s ran out";
    emitter.Update(0.1F);
    EXPECT_EQ(emitter.GetParticles().size(), 4u);
    (void)animator;
}

TEST_F(LegacyParticleTest, AnimatorDampsPushesGrowsAndColours)
{
    // With an emission of zero the list holds only the particles pushed by hand below.
    TestEmitter& emitter = NewEmitter(0.0F, 0.0F, 1.0F);
    ParticleAnimator& animator = Add<ParticleAnimator>(emitter.GetGameObject());
    animator.damping = 0.5F;
    animator.force = Vector3f(0, -2, 0);
    animator.sizeGrow = 1.0F;
    animator.doesAnimateColor = true;
    for (int i = 0; i < 5; ++i)
        animator.colorAnimation[i] = ColorRGBA32(uint8_t(i * 50), 0, 0, 255);
    LegacyParticleList& particles = emitter.GetParticles();
    particles.push_back(LegacyParticle{Vector3f::zero, Vector3f(4, 0, 0), 1.0F, 0.0F, 2.0F, 1.0F, 1.0F, ColorRGBA32()});
    particles.push_back(LegacyParticle{Vector3f::zero, Vector3f::zero, 1.0F, 0.0F, 0.0F, 0.25F, 1.0F, ColorRGBA32()});
    emitter.Update(0.5F);
    ASSERT_EQ(particles.size(), 1u) << "the one with a quarter second of energy died";
    const LegacyParticle& p = particles[0];
    // Damping is the share of velocity kept per second, so half a second keeps 0.5 to the power
    // 0.5, about 0.707, and 4 becomes 2.83. The force adds -2 * 0.5 = -1 undamped, and the
    // position moves with the new velocity.
    EXPECT_NEAR(p.velocity.x, 4.0F * std::sqrt(0.5F), 1e-5F);
    EXPECT_NEAR(p.velocity.y, -1.0F, 1e-5F);
    EXPECT_NEAR(p.position.x, 0.5F * 4.0F * std::sqrt(0.5F), 1e-5F);
    // Size grows by the factor (1 + sizeGrow) to the power dt, here 2 to the power 0.5.
    EXPECT_NEAR(p.size, std::sqrt(2.0F), 1e-5F);
    EXPECT_NEAR(p.rotation, 1.0F, 1e-6F);
    // Half of the life left: halfway through the five colours, the middle one.
    EXPECT_NEAR(p.color.r, 100, 1);
    // The bounds are taken after the move and after the dead particle has gone, so the one
    // survivor is their maximum.
    EXPECT_FLOAT_EQ(emitter.GetState().boundsMax.x, p.position.x);
}

TEST_F(LegacyParticleTest, WorldColliderBouncesOffBoxesAndReportsIt)
{
    Box("Ground", Vector3f(0, -0.5F, 0), Vector3f(10, 1, 10), false);
    // No animator is attached, so nothing moves or ages the particles; the collider works out the
    // path of the step from position, velocity and dt.
    TestEmitter& emitter = NewEmitter(0.0F, 0.0F, 1.0F);
    WorldParticleCollider& collider = Add<WorldParticleCollider>(emitter.GetGameObject());
    collider.bounceFactor = 0.5F;
    collider.collisionEnergyLoss = 0.25F;
    LegacyParticleList& particles = emitter.GetParticles();
    // Already moved 0.5 below the ground by the step of 0.05 s at 10 units per second.
    particles.push_back(LegacyParticle{Vector3f(0, -0.3F, 0), Vector3f(0, -10, 0), 0.1F, 0, 0, 1.0F, 1.0F, ColorRGBA32()});
    // Its path runs from y = 2.5 to 2 and meets no box.
    particles.push_back(LegacyParticle{Vector3f(3, 2, 0), Vector3f(0, -10, 0), 0.1F, 0, 0, 1.0F, 1.0F, ColorRGBA32()});
    emitter.Update(0.05F);
    ASSERT_EQ(particles.size(), 2u);
    // The particle came from y = 0.2 and crossed the top of the box at 0. It is put back at half
    // its size, 0.05, plus a gap of 0.001.
    EXPECT_NEAR(particles[0].position.y, 0.051F, 1e-4F);
    // The speed of 10 is turned round and scaled by the bounce factor of 0.5; the energy falls
    // from 1 to 0.75 by the collision loss alone.
    EXPECT_NEAR(particles[0].velocity.y, 5.0F, 1e-4F);
    EXPECT_FLOAT_EQ(particles[0].energy, 0.75F);
    EXPECT_FLOAT_EQ(particles[1].position.y, 2.0F) << "far above the ground: untouched";

    collider.minKillVelocity = 6.0F;
    // The first step changed this particle, so it is set up again. It would leave at speed 5,
    // below the limit of 6, and is removed.
    particles[0] = LegacyParticle{Vector3f(0, -0.3F, 0), Vector3f(0, -10, 0), 0.1F, 0, 0, 1.0F, 1.0F, ColorRGBA32()};
    emitter.Update(0.05F);
    EXPECT_EQ(particles.size(), 1u) << "bounced slower than the kill speed";
}
