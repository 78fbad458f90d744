/*
 * Keeps one kit actor in step with a game object: the actor sits in the main scene while the
 * object is active and in the spare scene otherwise. AwakeFromLoad drives the setup: Create makes
 * or moves the actor, the setters push the loaded fields into it, and the transform then gives it
 * its pose. Setters store their value as well as applying it, so settings made without an actor
 * are picked up by the next Create. Later poses arrive through TransformChanged or SetPosition and
 * SetRotation, and ReleaseActor tears down the colliders' shapes, the actor and the interpolation
 * record together.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Bits 1 to 6. Masking with this keeps SetConstraints from touching the actor's other body flags.
const uint32_t kConstraintFlags = 0x7E;
const float kMinimumMass = 0.0000001f;

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

uint16_t ActorGroupFor(int supportedMessages)
{
    // Stay is tested first, so a receiver with both stay and enter/exit handlers lands in group 2,
    // not 1.
    return (supportedMessages & kHasCollisionStay) ? 2 : (supportedMessages & kHasCollisionEnterExit) ? 1 : 0;
}

std::vector<Collider*> CollidersOnActor(const pk::Actor& actor)
{
    // Returns a separate list, so callers can destroy or rebuild shapes while walking it. Shapes
    // without a collider in userData are left out, and a collider owning several shapes is listed
    // once per shape.
    std::vector<Collider*> colliders;
    for (uint32_t i = 0; i < actor.getNbShapes(); i++)
        if (Collider* collider = static_cast<Collider*>(actor.getShapes()[i]->userData))
            colliders.push_back(collider);
    return colliders;
}

// The kit's calls that set an actor's pose, or move a kinematic one there.
struct PoseCalls
{
    // Member pointers let setting and moving share the choice made in ApplyPose between whole
    // pose, rotation and position.
    void (pk::Actor::*pose)(const pk::Pose&);
    void (pk::Actor::*rotation)(const pk::Quat&);
    void (pk::Actor::*position)(const pk::Vec3&);
};
const PoseCalls kSetPose = {&pk::Actor::setGlobalPose, &pk::Actor::setGlobalOrientationQuat, &pk::Actor::setGlobalPosition};
const PoseCalls kMovePose = {&pk::Actor::moveGlobalPose, &pk::Actor::moveGlobalOrientationQuat,
                             &pk::Actor::moveGlobalPosition};

// The whole pose, else the rotation alone, else the position alone.
void ApplyPose(pk::Actor& actor, const PoseCalls& calls, const pk::Pose& pose, bool full, bool rotation)
{
    if (full)
        (actor.*calls.pose)(pose);
    else if (rotation)
        (actor.*calls.rotation)(pose.q);
    else
        (actor.*calls.position)(pose.p);
}
}

// No actor exists yet; the first Create builds one from these fields. The applied collision
// detection mode starts equal to the stored one, so nothing counts as pending.
Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode)
    , m_Mass(1.0f)
    , m_Drag(0.0f)
    , m_AngularDrag(0.05f)
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_Interpolate(kNoInterpolation)
    , m_Constraints(0)
    , m_CollisionDetection(0)
    , m_Actor(nullptr)
    , m_InMainScene(false)
    , m_MassFromShapes(true)
    , m_AppliedCollisionDetection(0)
    , m_MovedByTransform(0)
    , m_DepthNode(this)
    , m_InterpolationInfo(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // False, because colliders must not be rebuilt for a body that is going away.
    ReleaseActor(false);
    m_DepthNode.RemoveFromList();
}

void Rigidbody::InitializeClass()
{
    RegisterMessageHandler(ClassID(Rigidbody), kOnTransformChanged, OnTransformChangedMessage, 0);
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass", kDebugPropertyMask);
    transfer.Transfer(m_Drag, "m_Drag", kDebugPropertyMask);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kDebugPropertyMask);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kDebugPropertyMask);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The narrow fields above can leave the stream unaligned, so it is padded before the ints that
    // follow.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN is caught too: 0, -5 and NaN all become
    // 0.0000001.
    if (!(m_Mass > kMinimumMass))
        m_Mass = kMinimumMass;
}

void Rigidbody::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_Constraints = 0;
    m_CollisionDetection = 0;
    // Assigning the fields does not reach a live actor, so each value is also sent through its
    // setter. Without an actor the fields are enough, since Create reads them.
    if (m_Actor)
    {
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetIsKinematic(m_IsKinematic);
        SetConstraints(m_Constraints);
        SetCollisionDetectionMode(m_CollisionDetection);
        UpdateInterpolationInfo();
    }
}

void Rigidbody::SetupActorGroup(int supportedMessages)
{
    if (m_Actor)
        m_Actor->setGroup(ActorGroupFor(supportedMessages));
}

void Rigidbody::SupportedMessagesDidChange(int supportedMessages)
{
    SetupActorGroup(supportedMessages);
}

void Rigidbody::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // A body that is only deactivated keeps its actor, moved to the spare scene. When the game
    // object is about to be destroyed the move would be wasted, as the destructor releases the
    // actor.
    if (operation != kWillDestroyGameObjectDeactivate)
        Create(false);
    m_DepthNode.RemoveFromList();
}

void Rigidbody::Create(bool active)
{
    // Already in the right scene, so repeated calls cost nothing. A failed creation leaves m_Actor
    // null and is therefore tried again on the next call.
    if (m_Actor && m_InMainScene == active)
        return;
    pk::BodyDesc body;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        body.solverIterationCount = static_cast<uint32_t>(manager->GetSolverIterationCount());
    if (m_Actor)
    {
        // Velocities and the rest of the body's state carry over to the new scene.
        m_Actor->saveBodyToDesc(body);
        // Must follow the save above, because the old actor no longer exists after this call.
        ReleaseActor(true);
    }
    else
    {
        // The new actor starts without shapes to derive an inertia from, so it gets a unit one;
        // SetMassFromShapes can replace it later.
        body.massSpaceInertia = { 1.0f, 1.0f, 1.0f };
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // Constraints are stored as the kit's own flag bits and can be combined without
        // translation.
        body.flags = pk::kBodyDefaultFlags | (m_UseGravity ? 0u : uint32_t(pk::kBodyDisableGravity))
                     | (m_IsKinematic ? uint32_t(pk::kBodyKinematic) : 0u) | uint32_t(m_Constraints);
    }
    pk::ActorDesc actor;
    actor.body = &body;
    // The way back from a kit actor to its component.
    actor.userData = this;
    if (Transform* transform = QueryTransform())
        actor.globalPose = KitPose(transform->GetPosition(), transform->GetRotation());
    if (active)
    {
        m_Actor = GetDynamicsScene().createActor(actor);
        m_InMainScene = true;
        if (m_Actor && GetGameObjectPtr())
            SetupActorGroup(GetGameObject().GetSupportedMessages());
    }
    else
    {
        m_Actor = GetSpareDynamicsScene().createActor(actor);
        m_InMainScene = false;
    }
    // ReleaseActor deleted the old interpolation record. A new one is made only if the body
    // interpolates and is now in the main scene.
    UpdateInterpolationInfo();
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor)
    {
        // Collected first, because the list is read from the actor's shapes and those go away
        // below.
        std::vector<Collider*> colliders = CollidersOnActor(*m_Actor);
        for (Collider* collider : colliders)
            collider->Cleanup();
        // Asks the actor for its scene, so the release works from the main and the spare scene
        // alike.
        m_Actor->getScene().releaseActor(*m_Actor);
        m_Actor = nullptr;
        if (recreateColliders)
            for (Collider* collider : colliders)
                if (collider->IsActive() && collider->GetEnabled())
                    collider->Create(this);
    }
    if (m_InterpolationInfo)
    {
        m_InterpolationInfo->node.RemoveFromList();
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
    }
    // The old shapes are gone, so the stored mode now counts as applied and setting the same mode
    // again causes no further rebuild.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_DepthNode.RemoveFromList();
}

void Rigidbody::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    bool active = IsActive();
    // Comes before the setters, which need an actor to act on.
    Create(active);
    // Create leaves an actor alone when it is already in the right scene, so newly loaded values
    // reach it only through the setters below.
    if (!(mode & 1))
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        // Loading writes m_CollisionDetection directly. If the applied mode is still 0 and the
        // loaded one is 1, this call sees the difference and rebuilds the colliders.
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationInfo();
    // Has to come after SetIsKinematic, which resets m_MovedByTransform; the other way round, the
    // mark set here for a kinematic body would be lost. It also reads the actor's kinematic flag,
    // which must be current by then.
    if (active)
        SetPoseFromTransform();
    if (!m_IsKinematic)
        m_MovedByTransform = 0;
    if (mode & 8)
    {
        MessageData data;
        GetTransform().BroadcastMessageDownwards(kForceRecreateCollider, data);
    }
    // The depth may have changed since the last awake, so the node is taken out and filed again.
    // Bodies in the spare scene stay in no bucket.
    m_DepthNode.RemoveFromList();
    if (m_InMainScene)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToDepthBucket(GetTransform().GetDepth(), m_DepthNode);
}

void Rigidbody::SetMassFromShapes()
{
    if (!m_MassFromShapes || m_Actor == nullptr)
        return;
    bool anySolid = false;
    // Triggers do not count: a body with one trigger and one solid shape takes the branch below, a
    // body with triggers alone does not.
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); i++)
        anySolid = anySolid || !m_Actor->getShapes()[i]->getFlag(pk::kShapeTriggerEnable);
    if (anySolid)
    {
        m_Actor->updateMassFromShapes(0.0f, m_Mass);
        return;
    }
    // With no solid shape there is nothing to compute from, so the actor gets the plain mass, its
    // centre at the local origin and a unit inertia.
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition({ 0.0f, 0.0f, 0.0f });
    m_Actor->setMassSpaceInertiaTensor({ 1.0f, 1.0f, 1.0f });
}

// Safe to repeat: a record exists only while the body interpolates and has an actor in the main
// scene, and an existing one is kept along with its previous pose.
void Rigidbody::UpdateInterpolationInfo()
{
    if (m_Interpolate != kNoInterpolation && m_InMainScene && m_Actor)
    {
        if (m_InterpolationInfo == nullptr)
            m_InterpolationInfo = new RigidbodyInterpolationInfo(this);
        // Checked apart from the allocation, so a record made while there was no manager is listed
        // on a later call.
        if (!m_InterpolationInfo->node.IsInList())
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                manager->GetInterpolatedBodies().push_back(m_InterpolationInfo->node);
        return;
    }
    if (m_InterpolationInfo)
    {
        m_InterpolationInfo->node.RemoveFromList();
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
    }
}

void Rigidbody::SetPoseFromTransform()
{
    if (m_Actor == nullptr)
        return;
    Transform& transform = GetTransform();
    pk::Pose pose = KitPose(transform.GetPosition(), transform.GetRotation());
    // A kinematic actor gets the pose both as its current place and as its target, so the two
    // agree when the next step runs.
    if (IsKinematicActor())
    {
        m_Actor->setGlobalPose(pose);
        m_Actor->moveGlobalPose(pose);
        m_MovedByTransform = 1;
    }
    else
        m_Actor->setGlobalPose(pose);
}

// Puts the record back to its starting state after a jump, since the stored previous pose no
// longer leads up to the current one.
void Rigidbody::FlagNoStepYet()
{
    if (m_InterpolationInfo)
        m_InterpolationInfo->noStepYet = true;
}

void Rigidbody::TransformChanged(int changeMask)
{
    if (m_Actor == nullptr)
        return;
    bool kinematic = IsKinematicActor();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // While messages are off the manager itself is moving transforms, and an awake dynamic actor
    // is not to have that pose written back into it. Kinematic and sleeping actors still follow
    // their transform.
    if (manager && !manager->GetTransformMessageEnabled() && !kinematic && !m_Actor->isSleeping())
        return;
    // A scale change alone also counts as full. Position with rotation gives the whole pose,
    // rotation alone only the rotation, position alone only the position.
    bool full = ((changeMask & kPositionChanged) && (changeMask & kRotationChanged)) || (changeMask & kScaleChanged);
    bool rotation = !full && (changeMask & kRotationChanged);
    bool position = !full && !rotation && (changeMask & kPositionChanged);
    // Masks with none of the three change bits stop here, so ApplyPose's last branch is reached
    // only for a real position change.
    if (!full && !rotation && !position)
        return;
    Transform& transform = GetTransform();
    pk::Pose pose = KitPose(transform.GetPosition(), transform.GetRotation());
    if (kinematic)
    {
        // An animated kinematic body (bit 16) reaches its pose by the target alone.
        if (!(changeMask & 16))
            ApplyPose(*m_Actor, kSetPose, pose, full, rotation);
        ApplyPose(*m_Actor, kMovePose, pose, full, rotation);
        m_MovedByTransform = 1;
        return;
    }
    ApplyPose(*m_Actor, kSetPose, pose, full, rotation);
    FlagNoStepYet();
}

void Rigidbody::SetMass(float mass)
{
    // Stored before anything else because SetMassFromShapes reads m_Mass.
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    if (m_MassFromShapes)
        SetMassFromShapes();
    else
        m_Actor->setMass(mass);
}

float Rigidbody::GetMass() const
{
    // Reads the live actor, so the result is the mass the simulation uses.
    return m_Actor ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor)
    {
        if (use)
        {
            m_Actor->clearBodyFlag(pk::kBodyDisableGravity);
            // A sleeping body would otherwise stay where it is when gravity returns. This runs
            // even if gravity was already on.
            m_Actor->wakeUp(0.4f);
        }
        else
            m_Actor->raiseBodyFlag(pk::kBodyDisableGravity);
    }
    m_UseGravity = use;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(pk::kBodyKinematic);
        else
            m_Actor->clearBodyFlag(pk::kBodyKinematic);
    }
    m_IsKinematic = kinematic;
    // Runs after the flag and field are updated.
    UpdateInterpolationInfo();
    m_MovedByTransform = 0;
}

void Rigidbody::SetConstraints(int constraints)
{
    if (m_Actor)
    {
        // Clears the whole constraint range first so that old bits do not linger: going from 0x0E
        // to 0x83 leaves just 0x02, as bits 0 and 7 fall outside the mask.
        m_Actor->clearBodyFlag(kConstraintFlags);
        m_Actor->raiseBodyFlag(static_cast<uint32_t>(constraints) & kConstraintFlags);
    }
    m_Constraints = constraints & kConstraintFlags;
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode, not the stored one, because loading can change the stored
    // one without touching the shapes.
    if (mode == m_AppliedCollisionDetection)
        return;
    // Both fields are set before the rebuild, so a collider that asks for the mode while being
    // recreated gets the new one.
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor)
        for (Collider* collider : CollidersOnActor(*m_Actor))
            collider->ReCreate();
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = static_cast<uint8_t>(interpolation);
    UpdateInterpolationInfo();
}

Vector3f Rigidbody::GetVelocity() const
{
    // Velocities live only in the actor: without one they read as zero, and setting them has no
    // effect.
    return m_Actor ? FromKit(m_Actor->getLinearVelocity()) : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->setLinearVelocity(ToKit(velocity));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? FromKit(m_Actor->getAngularVelocity()) : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->setAngularVelocity(ToKit(velocity));
}

Vector3f Rigidbody::GetPosition() const
{
    // The simulated position, which can differ from the transform's while the body is
    // interpolated.
    return m_Actor ? FromKit(m_Actor->getGlobalPosition()) : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor ? FromKit(m_Actor->getGlobalOrientationQuat()) : Quaternionf::identity();
}

template<class Place, class Sweep>
void Rigidbody::PlaceActor(Place place, Sweep sweep)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor())
    {
        place(*m_Actor);
        sweep(*m_Actor);
        m_MovedByTransform = 0;
        return;
    }
    // Unlike the kinematic case there is no target to set; the actor simply jumps, and
    // interpolation must not blend across the gap.
    FlagNoStepYet();
    place(*m_Actor);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    PlaceActor([&](pk::Actor& actor) { actor.setGlobalPosition(ToKit(position)); },
               [&](pk::Actor& actor) { actor.moveGlobalPosition(ToKit(position)); });
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    PlaceActor([&](pk::Actor& actor) { actor.setGlobalOrientationQuat(ToKit(rotation)); },
               [&](pk::Actor& actor) { actor.moveGlobalOrientationQuat(ToKit(rotation)); });
}

template<class Push>
void Rigidbody::PushActor(Push push)
{
    // Pushes on a kinematic body, or on one without an actor, are dropped silently and not kept
    // for later.
    if (m_Actor && !IsKinematicActor())
        push(*m_Actor);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    PushActor([&](pk::Actor& actor) { actor.addForce(ToKit(force), static_cast<pk::ForceMode>(mode), true); });
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    // Takes the force in the actor's local frame, where AddForce takes it in world space.
    PushActor([&](pk::Actor& actor) { actor.addLocalForce(ToKit(force), static_cast<pk::ForceMode>(mode), true); });
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    PushActor([&](pk::Actor& actor) { actor.addTorque(ToKit(torque), static_cast<pk::ForceMode>(mode), true); });
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    PushActor([&](pk::Actor& actor) { actor.addLocalTorque(ToKit(torque), static_cast<pk::ForceMode>(mode), true); });
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor reports false.
    return m_Actor && m_Actor->isSleeping();
}

IMPLEMENT_CLASS(Rigidbody)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)
