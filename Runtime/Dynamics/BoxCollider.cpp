/*
 * Keeps a box shape of the physics kit in line with a collider's size, centre and transform. Size
 * and centre are stored unscaled; scale enters when HalfExtents computes the dimensions handed to
 * the kit. Before Create has made a shape, the setters only store their values. Afterwards SetSize
 * writes the dimensions, and SetCenter goes through TransformChanged, which updates the pose
 * relative to a rigidbody or the static pose.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Size(1.0f, 1.0f, 1.0f), m_Center(0.0f, 0.0f, 0.0f)
{
}

// The order and names of the fields are the stored format, so a change here affects data that is
// already saved.
template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size", kDebugPropertyMask);
    transfer.Transfer(m_Center, "m_Center");
}

void BoxCollider::AwakeFromLoad(int mode)
{
    // Loading writes the fields directly, so an existing shape still has its old dimensions and
    // pose. The setters push the same values again, which works because they update the shape even
    // when nothing differs.
    if (m_Shape)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::AwakeFromLoad(mode);
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Size = Vector3f::one;
    m_Center = Vector3f::zero;
}

// The bounds hold half sizes, so an extent of (0.5, 1, 0.5) becomes a size of (1, 2, 1). Without
// bounds to fit, the box is a unit cube at the origin.
void BoxCollider::ResetAfterAttach()
{
    AABB bounds;
    if (CalculateColliderFitBounds(GetGameObject(), bounds))
    {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetSize(Vector3f::one);
        SetCenter(Vector3f::zero);
    }
}

Vector3f BoxCollider::HalfExtents() const
{
    // A size of (1, 1, 1) under scale (-2, 1, 1) gives (1, 0.5, 0.5). Abs keeps a mirrored object
    // from producing a negative extent.
    return Abs(Scale(GetTransform().GetLossyScale(), m_Size) * 0.5f);
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

void BoxCollider::Create(const Rigidbody* ignoreBody)
{
    if (m_Shape)
        Cleanup();
    pk::ShapeDesc desc(pk::kShapeBox);
    desc.dimensions = ToKit(HalfExtents());
    FinalizeCreate(desc, true, ignoreBody);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->setDimensions(ToKit(HalfExtents()));
}

bool BoxCollider::ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    return Collider::ComputeLocalPose(own, body, pose);
}

// The base class goes first. With a rigidbody the shape's pose is stored relative to it; without
// one the static pose is updated at once for a setter and only marked stale for a plain move.
void BoxCollider::TransformChanged(int changeMask)
{
    Collider::TransformChanged(changeMask);
    if (m_Shape)
    {
        if (Rigidbody* body = GetRigidbody())
        {
            Matrix4x4f pose;
            if (ComputeLocalPose(GetTransform(), body->GetTransform(), pose))
                m_Shape->setLocalPose(KitPoseFromMatrix(pose));
            // A collider on the body's own object keeps its place relative to the body when both
            // move, so a plain move needs no new mass there.
            if (body->GetGameObjectPtr() != GetGameObjectPtr() || (changeMask & kScaleChanged) || (changeMask & kColliderSetterChange))
                UpdateAttachedBodyMass();
        }
        else if (changeMask & kColliderSetterChange)
            UpdateStaticPose();
        else
            MarkStaticPoseStale();
    }
    if (changeMask & kScaleChanged)
        ScaleChanged();
}

void BoxCollider::UpdateStaticPose()
{
    Collider::UpdateStaticPose();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (!(size == m_Size))
        m_Size = size;
    if (m_Shape)
    {
        // The dimensions go in before the mass is updated, since that works from the shape.
        m_Shape->setDimensions(ToKit(HalfExtents()));
        UpdateAttachedBodyMass();
    }
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (!(center == m_Center))
        m_Center = center;
    // The setter flag makes the new centre take effect immediately, on a static collider too.
    if (m_Shape)
        TransformChanged(kColliderSetterChange | kPositionChanged | kRotationChanged);
}

pk::CCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    Vector3f half = Scale(m_Size, Vector3f(scale, scale, scale));
    float corners[8][3];
    for (int i = 0; i < 8; i++)
    {
        // Bits 0, 1 and 2 of the index choose the side in x, y and z: corner 5 is +x, -y, +z. The
        // triangle table relies on this numbering.
        corners[i][0] = m_Center.x + ((i & 1) ? half.x : -half.x);
        corners[i][1] = m_Center.y + ((i & 2) ? half.y : -half.y);
        corners[i][2] = m_Center.z + ((i & 4) ? half.z : -half.z);
    }
    // Two triangles per face of the closed box.
    static const uint32_t kTriangles[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                                                { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
    pk::SimpleTriangleMesh mesh;
    mesh.numVertices = 8;
    mesh.numTriangles = 12;
    // Both strides are three 4-byte values, tightly packed.
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = corners;
    mesh.triangles = kTriangles;
    mesh.flags = 0;
    return GetPhysicsSDK() ? GetPhysicsSDK()->createCCDSkeleton(mesh) : nullptr;
}

IMPLEMENT_CLASS(BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
