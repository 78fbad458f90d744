#pragma once
// The older component-based particles: an emitter component keeps its own list of particles,
// and sibling components animate them (class 12), collide them with the physics world (class 76)
// and draw them (class 26). Only the abstract emitter base is in the player's class list, so no
// legacy particle is created from data; the steps below are what its base class carries.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Matrix3x3.h"
#include "Runtime/Numerics/RandomGenerator.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

enum
{
    ClassID_ParticleAnimator = 12,
    ClassID_WorldParticleCollider = 76,
    kLegacyParticleRendererClassID = 26
};

struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBA32 color;
};
static_assert(sizeof(LegacyParticle) == 48, "a legacy particle is 48 bytes");

typedef std::vector<LegacyParticle> LegacyParticleList;

// Written by the emitter, read by the animator, the collider and the renderer.
struct LegacyParticleState
{
    Vector3f boundsMin = Vector3f::zero;
    Vector3f boundsMax = Vector3f::zero;
    bool boundsEmpty = true;
    float maxParticleSize = 0.0F;
    float maxParticleSizeGrown = 0.0F;
    float maxEnergy = 0.0F;
    bool useWorldSpace = false;
    bool hasEmitted = false;
    bool emit = false;

    void ClearBounds() { boundsEmpty = true; }
    void Encapsulate(const Vector3f& point);
};

// The engine-wide generators of the legacy particles, seeded 3, 4, 2 and 5.
enum { kLegacyRandomPosition, kLegacyRandomVelocity, kLegacyRandomForce, kLegacyRandomEmission, kLegacyRandomCount };
RandomGenerator& GetLegacyParticleRandom(int which);
void ResetLegacyParticleRandomGenerators();

class ParticleAnimator : public Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Component)
    DECLARE_OBJECT_SERIALIZE(ParticleAnimator)
public:
    ParticleAnimator(MemLabelId label, ObjectCreationMode mode);

    // The autodestruct test of an empty one-shot emitter: true when the object would be destroyed.
    bool WouldAutodestruct(const LegacyParticleState& state) const;
    void Step(float dt, LegacyParticleList& particles, LegacyParticleState& state);

    Vector3f worldRotationAxis = Vector3f::zero;
    Vector3f localRotationAxis = Vector3f::zero;
    Vector3f rndForce = Vector3f::zero;
    Vector3f force = Vector3f::zero;
    float damping = 1.0F;
    float sizeGrow = 0.0F;
    ColorRGBA32 colorAnimation[5];
    int autodestruct = 0;
    bool doesAnimateColor = false;
    bool stopSimulation = false;
};

class WorldParticleCollider : public Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Component)
    DECLARE_OBJECT_SERIALIZE(WorldParticleCollider)
public:
    WorldParticleCollider(MemLabelId label, ObjectCreationMode mode);

    void Step(float dt, LegacyParticleList& particles, LegacyParticleState& state);

    float minKillVelocity = 0.0F;
    float bounceFactor = 0.5F;
    float collisionEnergyLoss = 0.0F;
    uint32_t collidesWith = 0xFFFFFFFFU;
    bool sendCollisionMessage = false;
};

class ParticleEmitter : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(ParticleEmitter, Component)
    DECLARE_OBJECT_SERIALIZE(ParticleEmitter)
public:
    enum { kMaxParticles = 16250 };

    ParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void AwakeFromLoad(int awakeMode) override;
    void Deactivate(DeactivateOperation operation) override;

    // Once per frame: nothing when the delta is below 0.0001, else every listed emitter in order.
    static void UpdateAll();
    static List<ListNode<ParticleEmitter>>& GetEmitterList();
    void Update(float dt);
    void SetEmitterReference(PPtr<Object> reference) { m_EmitterReference = reference; }
    void ResetEmitterPosition();
    void AddToEmitterList();

    LegacyParticleList& GetParticles() { return m_Particles; }
    LegacyParticleState& GetState() { return m_State; }

    float m_EmissionFraction = 0.0F;
    float m_MaxSize = 0.0F;
    float m_MaxEnergy = 0.0F;
    float m_MinEmission = 0.0F;
    float m_MaxEmission = 0.0F;
    float m_EmitterVelocityScale = 0.0F;
    Vector3f m_WorldVelocity = Vector3f::zero;
    Vector3f m_LocalVelocity = Vector3f::zero;
    bool m_UseWorldSpace = true;
    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_OneShot = false;
    bool m_FirstFrame = true;

protected:
    // Fills the new particles from firstIndex on; the concrete emitter shapes implement it.
    virtual void InitParticles(LegacyParticleList& particles, const Vector3f& emitterVelocity,
                               const Matrix3x3f& rotation, size_t firstIndex) = 0;

private:
    void Emit(float dt);

    Vector3f m_Position = Vector3f::zero;
    Vector3f m_PreviousPosition = Vector3f::zero;
    LegacyParticleList m_Particles;
    LegacyParticleState m_State;
    PPtr<Object> m_EmitterReference;
    ListNode<ParticleEmitter> m_EmitterNode;
};
