/*
 * Turns a joint component's local anchor and axis into the joint frames of a kit descriptor and
 * keeps the kit joint in step with the component's life. Loading while active calls the subclass's
 * Create, and so do the setters here while the component is active. SetupJointDesc is the helper
 * that readies both bodies, fills the descriptor and drops a joint whose actors have changed.
 * GetGlobalFrame and CalculateAnchorsAndAxes then carry the frame from local to world space and on
 * into the space of both sides.
 */
#include "Runtime/Dynamics/Joint.h"

#include <limits>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
// Only the rotation is undone, not position or scale, so lengths stay in world units. Callers that
// convert a point subtract the transform's position first.
pk::Vec3 ToLocalOf(const Transform& transform, const Vector3f& worldDirection)
{
    return ToKit(RotateVectorByQuat(Inverse(transform.GetRotation()), worldDirection));
}
}

// Infinite break limits make a new joint unbreakable by default; SetupJointDesc turns them into
// the largest float for the kit.
Joint::Joint(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode)
    , m_Anchor(0.0f, 0.0f, 0.0f)
    , m_Axis(1.0f, 0.0f, 0.0f)
    , m_BreakForce(std::numeric_limits<float>::infinity())
    , m_BreakTorque(std::numeric_limits<float>::infinity())
    , m_Joint(nullptr)
    , m_FramesComputed(false)
{
}

Joint::~Joint()
{
    ReleaseJoint();
}

void Joint::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
        Create();
    else
        ReleaseJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    // A body cannot be joined to itself, so such a reference is cleared and the joint ties to the
    // world instead.
    Rigidbody* connected = m_ConnectedBody.Dereference();
    if (connected && connected == QueryComponent<Rigidbody>())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    // Puts the anchor at the top of the collider bounds: a center height of 1 and an extent of 0.5
    // give 1.5. Without bounds it falls back to the origin.
    if (go && CalculateColliderFitBounds(*go, bounds))
        m_Anchor = Vector3f(0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f);
    else
        m_Anchor = Vector3f::zero;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    ReleaseJoint();
}

void Joint::ReleaseJoint()
{
    if (m_Joint == nullptr)
        return;
    // The scene owns the kit joint, so it goes back through the scene. Clearing the pointer
    // afterwards makes repeated calls harmless.
    m_Joint->getScene().releaseJoint(*m_Joint);
    m_Joint = nullptr;
}

void Joint::GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // A near-zero axis has no direction to normalize, so the x axis stands in for it.
    Vector3f localAxis = SqrMagnitude(m_Axis) < 0.00001f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    // The normal is perpendicular to both the anchor arm and the axis: anchor (0, 1, 0) with axis
    // (1, 0, 0) gives (0, 0, 1). A zero anchor gives a zero vector, which leaves the choice of
    // direction to OrthoNormalize.
    Vector3f localNormal = Cross(-m_Anchor, localAxis);
    OrthoNormalize(&localAxis, &localNormal);
    Transform& transform = GetTransform();
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(localAxis);
    normal = transform.TransformDirection(localNormal);
}

void Joint::CalculateAnchorsAndAxes(pk::RevoluteJointDesc& desc, int flags)
{
    Vector3f anchor, axis, normal;
    GetGlobalFrame(anchor, axis, normal);
    Transform& own = GetTransform();
    if (flags & kChangeAnchors)
        desc.localAnchor[0] = ToLocalOf(own, anchor - own.GetPosition());
    if (flags & kChangeAxes)
    {
        desc.localNormal[0] = ToLocalOf(own, normal);
        desc.localAxis[0] = ToLocalOf(own, axis);
    }
    Rigidbody* connected = m_ConnectedBody.Dereference();
    if (connected && desc.actor[1])
    {
        Transform& other = connected->GetTransform();
        if (flags & kChangeAnchors)
            desc.localAnchor[1] = ToLocalOf(other, anchor - other.GetPosition());
        if (flags & kChangeAxes)
        {
            desc.localNormal[1] = ToLocalOf(other, normal);
            desc.localAxis[1] = ToLocalOf(other, axis);
        }
        return;
    }
    // With no connected actor the second side is the world, so the world-space frame is stored as
    // it is.
    if (flags & kChangeAnchors)
        desc.localAnchor[1] = ToKit(anchor);
    if (flags & kChangeAxes)
    {
        desc.localNormal[1] = ToKit(normal);
        desc.localAxis[1] = ToKit(axis);
    }
}

void Joint::SetupJointDesc(pk::RevoluteJointDesc& desc, bool swapSides)
{
    desc.maxForce = InfinityToMaxFloat(m_BreakForce);
    desc.maxTorque = InfinityToMaxFloat(m_BreakTorque);
    desc.userData = this;
    pk::Actor* own = nullptr;
    if (Rigidbody* body = QueryComponent<Rigidbody>())
    {
        // The actor must exist and stand at the transform's current pose before frames are
        // measured against it.
        body->Create(true);
        body->SetPoseFromTransform();
        own = body->GetActor();
    }
    pk::Actor* connected = nullptr;
    Rigidbody* connectedBody = m_ConnectedBody.Dereference();
    // An inactive connected body counts as none, which leaves that side tied to the world.
    if (connectedBody && connectedBody->IsActive())
    {
        connectedBody->Create(true);
        connectedBody->SetPoseFromTransform();
        connected = connectedBody->GetActor();
    }
    int ownSide = swapSides ? 1 : 0;
    bool changed = false;
    if (desc.actor[ownSide] != own)
    {
        desc.actor[ownSide] = own;
        changed = true;
    }
    if (desc.actor[1 - ownSide] != connected)
    {
        desc.actor[1 - ownSide] = connected;
        changed = true;
    }
    // A joint made for other actors cannot be kept. Releasing it also nulls m_Joint, which forces
    // the frames below to be computed again.
    if (changed)
        ReleaseJoint();
    // While a joint lives on with the same actors, the descriptor keeps the frames it came with,
    // so moving the bodies does not shift the rest pose.
    if (!m_FramesComputed || m_Joint == nullptr)
    {
        CalculateAnchorsAndAxes(desc, kChangeAxes | kChangeAnchors);
        m_FramesComputed = true;
    }
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    m_ConnectedBody = body;
    if (IsActive())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (IsActive())
        Create();
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (IsActive())
        Create();
}

IMPLEMENT_CLASS(Joint)
