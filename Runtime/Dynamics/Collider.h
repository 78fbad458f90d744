#pragma once
// A game object's shape in the physics scene: on the nearest active rigid body's actor
// (on the game object or an ancestor), or else on a static actor of its own.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsTypes.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Numerics/Matrix4x4.h"

class Rigidbody;
class Transform;

// Bit 31 of a transform-change mask: set by a collider's own setters.
const int kColliderSetterChange = static_cast<int>(0x80000000u);

class Collider : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Collider, Component)
    DECLARE_OBJECT_SERIALIZE(Collider)
public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void SupportedMessagesDidChange(int supportedMessages) override;

    virtual void SetupActorGroup(int supportedMessages);
    virtual void SetEnabled(bool enabled);
    virtual AABB GetBounds();
    virtual void Create(const Rigidbody* ignoreBody) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual bool ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose);
    virtual void TransformChanged(int changeMask);
    virtual void UpdateStaticPose();
    // A static shape follows its moved transform at the physics scene's next read (a ray, a
    // step): scripts move a collider several times a frame, and only the last pose is read.
    void MarkStaticPoseStale();
    // Brings every static shape marked stale to its transform; the scenes call it before a read.
    static void SyncStaleStaticPoses();
    virtual pk::CCDSkeleton* CreateCCDSkeleton(float scale) { return nullptr; }

    bool GetEnabled() const { return m_Enabled; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);
    Rigidbody* FindAttachedRigidbody(const Rigidbody* ignoreBody);
    // The rigid body whose actor carries the shape, or null for a static shape.
    Rigidbody* GetRigidbody() const;
    void UpdateAttachedBodyMass();

    pk::Shape* GetShape() const { return m_Shape; }

protected:
    // Fills the common part of the descriptor and creates the shape on the right actor.
    void FinalizeCreate(pk::ShapeDesc& desc, bool assignMaterial, const Rigidbody* ignoreBody);
    // The world position of the shape's centre: the Transform's by default.
    virtual Vector3f GetWorldCenter() const;
    int MaterialIndex() const;

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
    pk::Shape* m_Shape;

private:
    void ForgetStaleStaticPose();
    void SyncOwnStaticPose()
    {
        if (m_StaticPoseStale)
        {
            ForgetStaleStaticPose();
            UpdateStaticPose();
        }
    }
    bool m_StaticPoseStale = false;
};

// The renderer's or the mesh's box in the game object's local space, when either exists.
// Renderers and meshes answer through the provider they install.
typedef bool (*ColliderFitBoundsProvider)(GameObject& go, AABB& bounds);
void SetColliderFitBoundsProvider(ColliderFitBoundsProvider provider);
bool CalculateColliderFitBounds(GameObject& go, AABB& bounds);

pk::Pose KitPoseFromMatrix(const Matrix4x4f& matrix);
