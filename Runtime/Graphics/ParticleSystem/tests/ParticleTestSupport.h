#pragma once
// Particle systems on game objects of the object-model fixture, stepped frame by frame through
// the list update, with every random draw made from fixed seeds.

#include <string>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

class ParticleTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A stopped system (no play on awake) with seed 1, no shape, no emission and lifetimes of 10 s; awake and listed.
    ParticleSystem& NewSystem(const std::string& name = "Particles", bool withRenderer = false);
    // Adds n particles at rest at the origin with the given lifetime, as the emission step would.
    void AddRestingParticles(ParticleSystem& system, size_t n, float lifetime = 10.0F);
    // One frame of the list update with that delta (jobs on whatever scheduler is set).
    void Frame(float dt, bool fixedStep = false);
    // The serialized form read back into a fresh system (to see what the checks keep).
    ParticleSystem& RoundTrip(ParticleSystem& system);
};

// Sets a curve to the two keys (0, a) and (1, b), slopes b - a, so that it is the line from a to b.
void SetLine(AnimationCurve& curve, float a, float b);
