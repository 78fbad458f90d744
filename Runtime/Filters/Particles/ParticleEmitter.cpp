/*
 * Simulates legacy particles on the CPU. UpdateAll steps the emitters in a shared list; each one
 * copies its settings into m_State, emits into m_Particles, and passes both to the animator and
 * then the world collider on its game object, before flagging the renderer. The collider must
 * follow the animator, because it works out the path just travelled from the position and velocity
 * the animator leaves. Both drop dead particles by swapping in the last one, so particle order is
 * not kept. Random numbers come from generators that all emitters share.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// These must match the initial seeds of s_LegacyRandom, index by index, or a reset would start
// different sequences from those of a fresh start.
const uint32_t kLegacySeeds[kLegacyRandomCount] = {3, 4, 2, 5};
RandomGenerator s_LegacyRandom[kLegacyRandomCount] = {RandomGenerator(3), RandomGenerator(4), RandomGenerator(2),
                                                      RandomGenerator(5)};

// Mirrors v about the plane with normal n, which must have unit length. For v = (1, -1, 0) and n =
// (0, 1, 0) the dot product is -1, giving (1, 1, 0).
Vector3f Reflect(const Vector3f& v, const Vector3f& n)
{
    return v - n * (2.0F * Dot(n, v));
}

// Constant time, at the cost of order. The former last particle now sits at i and has not been
// visited yet, so a loop must look at i again instead of advancing.
void RemoveAt(LegacyParticleList& particles, size_t i)
{
    particles[i] = particles.back();
    particles.pop_back();
}
} // namespace

// The first point replaces both corners, so values left from before the box was emptied cannot
// stretch it.
void LegacyParticleState::Encapsulate(const Vector3f& point)
{
    if (boundsEmpty)
    {
        boundsMin = boundsMax = point;
        boundsEmpty = false;
        return;
    }
    boundsMin = min(boundsMin, point);
    boundsMax = max(boundsMax, point);
}

// The index goes straight into the array, so it must be from 0 to kLegacyRandomCount - 1. Draws
// through the reference advance the state for every user of that generator.
RandomGenerator& GetLegacyParticleRandom(int which)
{
    return s_LegacyRandom[which];
}

void ResetLegacyParticleRandomGenerators()
{
    for (int i = 0; i < kLegacyRandomCount; ++i)
        s_LegacyRandom[i].SetSeed(kLegacySeeds[i]);
}

// --- Animator ---

ParticleAnimator::ParticleAnimator(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    for (ColorRGBA32& c : colorAnimation)
        c = ColorRGBA32(255, 255, 255, 255);
}

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Mode 2 is ready at once, while mode 1 also needs an emission in the past and emitting now
// switched off. Callers must check for themselves that no particles are left.
bool ParticleAnimator::WouldAutodestruct(const LegacyParticleState& state) const
{
    return autodestruct != 0 && IsGamePlaying() && (autodestruct == 2 || (state.hasEmitted && !state.emit));
}

void ParticleAnimator::Step(float dt, LegacyParticleList& particles, LegacyParticleState& state)
{
    if (particles.empty())
    {
        if (WouldAutodestruct(state) && GetGameObjectPtr())
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0F);
        return;
    }
    // Live particles have been seen, so from now on an empty list is enough to destroy the object,
    // even while emitting is on.
    if (autodestruct == 1)
        autodestruct = 2;
    // Returning before the bounds are cleared keeps the frozen particles' box along with their
    // positions and energy.
    if (stopSimulation)
        return;

    state.ClearBounds();
    // Damping is the share of velocity kept per second, so the power makes it independent of the
    // step: at 0.25, two steps of half a second each keep 0.5, together 0.25.
    const float dampFactor = std::pow(damping, dt);
    const Vector3f f = force * dt;
    const Vector3f randomBox = rndForce * dt;
    Vector3f axis;
    Transform* transform = QueryTransform();
    // Both axes must be in the space the particles live in, so the one given in the other space is
    // converted before they are added.
    if (state.useWorldSpace)
        axis = (worldRotationAxis + (transform ? transform->TransformDirection(localRotationAxis) : localRotationAxis)) * dt;
    else
        axis = (localRotationAxis + (transform ? transform->InverseTransformDirection(worldRotationAxis) : worldRotationAxis)) * dt;
    const float growFactor = std::pow(sizeGrow + 1.0F, dt);
    RandomGenerator& random = GetLegacyParticleRandom(kLegacyRandomForce);

    size_t i = 0;
    while (i < particles.size())
    {
        LegacyParticle& p = particles[i];
        p.energy -= dt;
        if (p.energy <= 0.0F)
        {
            RemoveAt(particles, i);
            continue;
        }
        if (doesAnimateColor)
        {
            // Five colours make four segments. With half the energy left u is 2, giving colour 2
            // exactly; at 2.5 it is halfway between colours 2 and 1. The cap just below 4 keeps a
            // newborn in segment 3, so 4 - k does not drop to 0.
            const float u = std::min(4.0F * p.energy / p.startEnergy, 4.0F - 0.00001F);
            const int k = std::max((int)std::floor(u), 0);
            // Reverse order: the first colour at birth, the fifth at death.
            const ColorRGBA32 from = colorAnimation[4 - k];
            const ColorRGBA32 to = colorAnimation[std::max(3 - k, 0)];
            p.color = LerpColorBytes(from, to, uint32_t((u - float(k)) * 255.0F + 0.5F));
        }
        // Damping applies to the old velocity only; this step's force is added undamped.
        p.velocity = p.velocity * dampFactor + f;
        p.velocity += random.GetVector3InBox(randomBox);
        p.velocity += Cross(axis, p.velocity);
        // The new velocity moves the particle, so position minus velocity * dt is where it was
        // before. The collider relies on this.
        p.position += p.velocity * dt;
        p.size *= growFactor;
        state.Encapsulate(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
    // No particle outlives maxEnergy seconds, so this bounds the grown size: 2 with a growth of 1
    // over 3 seconds gives 2 * 2^3 = 16. When particles shrink, the size at birth is the largest.
    state.maxParticleSizeGrown =
        sizeGrow >= 0.0F ? state.maxParticleSize * std::pow(sizeGrow + 1.0F, state.maxEnergy) : state.maxParticleSize;
}

// --- World collider ---

WorldParticleCollider::WorldParticleCollider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void WorldParticleCollider::Step(float dt, LegacyParticleList& particles, LegacyParticleState& state)
{
    PhysicsManager* physics = GetPhysicsManagerPtr();
    if (!physics)
        return;
    Transform* transform = QueryTransform();
    const bool local = !state.useWorldSpace && transform;
    // Leaving out scale keeps lengths equal in both spaces, so particle sizes and the kill speed
    // can be used on world values.
    const Matrix4x4f toWorld = local ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f::identity;
    const Matrix4x4f toLocal = local ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    const float killSpeed2 = minKillVelocity * minKillVelocity;
    size_t i = 0;
    while (i < particles.size())
    {
        LegacyParticle& p = particles[i];
        Vector3f position = toWorld.MultiplyPoint3(p.position);
        Vector3f velocity = toWorld.MultiplyVector3(p.velocity);
        const Vector3f s = velocity * dt;
        const float length = Magnitude(s);
        // Particles that barely move are skipped, which also keeps the division by length below
        // away from zero.
        if (length < 0.00001F)
        {
            ++i;
            continue;
        }
        Ray ray{position - s, s / length};
        RaycastHit hit;
        // The extra half size lets the particle's edge, not its centre, meet the surface: a step
        // of 0.2 at size 1 looks 0.7 ahead.
        if (!physics->RaycastClosest(ray, length + 0.5F * p.size, hit, (int)collidesWith))
        {
            ++i;
            continue;
        }
        velocity = Reflect(velocity * bounceFactor, hit.normal);
        // Slightly more than the radius of 0.5 * size, so the particle ends just clear of the
        // surface.
        position = hit.point + hit.normal * (0.51F * p.size);
        if (sendCollisionMessage && hit.collider && GetGameObjectPtr())
        {
            GameObject& other = hit.collider->GetGameObject();
            MessageData toThis = MessageData::FromObject(&other, ClassID(GameObject));
            GetGameObject().SendMessageAny(kOnParticleCollision, toThis);
            MessageData toOther = MessageData::FromObject(GetGameObjectPtr(), ClassID(GameObject));
            other.SendMessageAny(kOnParticleCollision, toOther);
        }
        p.position = toLocal.MultiplyPoint3(position);
        p.velocity = toLocal.MultiplyVector3(velocity);
        p.energy -= collisionEnergyLoss;
        if (p.energy <= 0.0F || SqrMagnitude(velocity) < killSpeed2)
        {
            RemoveAt(particles, i);
            continue;
        }
        // The animator already added the position before the bounce; this adds the corrected one
        // and does not shrink the box.
        state.Encapsulate(p.position);
        ++i;
    }
}

// --- Emitter ---

ParticleEmitter::ParticleEmitter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_EmitterNode(this)
{
}

// The list links through a node inside this object, so it must be unlinked before the memory goes.
ParticleEmitter::~ParticleEmitter()
{
    m_EmitterNode.RemoveFromList();
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void ParticleEmitter::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if (IsActive())
        AddToEmitterList();
}

void ParticleEmitter::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    m_EmitterNode.RemoveFromList();
}

List<ListNode<ParticleEmitter>>& ParticleEmitter::GetEmitterList()
{
    static List<ListNode<ParticleEmitter>> list;
    return list;
}

void ParticleEmitter::AddToEmitterList()
{
    // Waking can happen again while the emitter is listed, and a second insertion must not link
    // the same node twice.
    if (!m_EmitterNode.IsInList())
        GetEmitterList().push_back(m_EmitterNode);
}

void ParticleEmitter::UpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0F;
    // Also covers a missing time manager, and keeps tiny steps from blowing up the division by dt
    // in Emit.
    if (dt < 0.0001F)
        return;
    for (ListNode<ParticleEmitter>& node : GetEmitterList())
        node->Update(dt);
}

void ParticleEmitter::ResetEmitterPosition()
{
    Transform* transform = QueryTransform();
    // Equal positions mean no movement, hence no inherited emitter velocity.
    m_Position = m_PreviousPosition = (m_UseWorldSpace && transform) ? transform->GetPosition() : Vector3f::zero;
}

void ParticleEmitter::Update(float dt)
{
    if (!GetGameObjectPtr() || !IsActive() || !m_Enabled)
        return;
    m_State.maxParticleSize = m_State.maxParticleSizeGrown = m_MaxSize;
    m_State.maxEnergy = clamp(m_MaxEnergy, 0.0F, 1e20F);
    m_State.useWorldSpace = m_UseWorldSpace;
    m_State.emit = m_Emit;
    if (m_Emit)
        m_State.hasEmitted = true;

    ParticleAnimator* animator = static_cast<ParticleAnimator*>(GetGameObject().QueryComponentByClassID(ClassID_ParticleAnimator));
    // A one-shot emitter about to destroy itself must not refill its empty list, or the animator
    // would never find it empty and act.
    const bool skipEmission =
        !m_Emit || (animator && m_OneShot && m_Particles.empty() && animator->WouldAutodestruct(m_State));
    if (!skipEmission)
        Emit(dt);
    if (animator)
        animator->Step(dt, m_Particles, m_State);
    if (Component* collider = GetGameObject().QueryComponentByClassID(ClassID_WorldParticleCollider))
        static_cast<WorldParticleCollider*>(collider)->Step(dt, m_Particles, m_State);
    // The class ID alone does not prove the type, so it is checked before the cast.
    if (Component* renderer = GetGameObject().QueryComponentByClassID(kLegacyParticleRendererClassID))
        if (renderer->IsDerivedFrom(ClassID(Renderer)))
            static_cast<Renderer*>(renderer)->SetPendingUpdate(true);
}

void ParticleEmitter::Emit(float dt)
{
    const float maxEnergy = m_State.maxEnergy;
    const float limit = (float)kMaxParticles;
    // One-shot capacity is the largest burst; otherwise it is rate times lifetime, rounded up: 10
    // a second living 2.55 seconds make 25.5, so 26.
    const size_t capacity = m_OneShot ? (size_t)(std::min(m_MaxEmission, limit) + 0.5F)
                                      : (size_t)(std::min(m_MaxEmission * maxEnergy, limit) + 0.99999994F);
    m_Particles.reserve(capacity);
    const float n = std::min(GetLegacyParticleRandom(kLegacyRandomEmission).GetFloat(m_MinEmission, m_MaxEmission),
                             (float)capacity);
    size_t count = 0;
    if (!m_OneShot)
    {
        // The unspent fraction carries over so low rates still emit. At 10 a second and steps of
        // 0.25, the first gives 2.5, so 2 particles, and the next 2.5 + 0.5, so 3.
        const float x = dt * n + m_EmissionFraction;
        const float whole = std::floor(std::max(x, 0.0F));
        count = (size_t)whole;
        m_EmissionFraction = x - whole;
    }
    else if (m_Particles.empty())
    {
        count = (size_t)std::max(n + 0.5F, 0.0F);
    }
    // Lowered settings can leave more particles than the capacity; the comparison keeps the
    // unsigned subtraction from wrapping.
    count = std::min(count, capacity > m_Particles.size() ? capacity - m_Particles.size() : 0);

    Transform* transform = QueryTransform();
    if (m_UseWorldSpace && transform)
    {
        // Tracked before the return for an empty count, so the movement used below spans one step
        // and not the time since the last emission.
        m_PreviousPosition = m_Position;
        m_Position = transform->GetPosition();
    }
    else
    {
        m_Position = m_PreviousPosition = Vector3f::zero;
    }
    if (count == 0)
        return;
    // The previous position means nothing before the first emission, and would give these
    // particles a false burst of speed.
    if (m_FirstFrame)
    {
        ResetEmitterPosition();
        m_FirstFrame = false;
    }
    const size_t first = m_Particles.size();
    m_Particles.resize(std::min(first + count, (size_t)kMaxParticles));
    Matrix3x3f rotation;
    Vector3f velocity;
    if (m_UseWorldSpace && transform)
    {
        QuaternionToMatrix(transform->GetRotation(), rotation);
        // Particles inherit a share of the emitter's own speed: moving 1 in 0.5 seconds at a scale
        // of 0.1 adds 0.2.
        velocity = RotateVectorByQuat(transform->GetRotation(), m_LocalVelocity) + m_WorldVelocity +
                   (m_Position - m_PreviousPosition) * (m_EmitterVelocityScale * SafeReciprocal(dt));
    }
    else
    {
        // Local particles already move with the transform, so no emitter speed is added, and the
        // world velocity is turned into local space.
        rotation.SetIdentity();
        velocity = m_LocalVelocity + (transform ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
    }
    InitParticles(m_Particles, velocity, rotation, first);
}

IMPLEMENT_CLASS(ParticleAnimator)
IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)
IMPLEMENT_CLASS(WorldParticleCollider)
IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)
IMPLEMENT_CLASS(ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
