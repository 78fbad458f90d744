/*
 * Declares the box collider, whose size and centre are kept in local space and applied to a
 * physics shape once one exists.
 */
#pragma once

#include "Runtime/Dynamics/Collider.h"

class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(BoxCollider)
public:
    BoxCollider(MemLabelId label, ObjectCreationMode mode);
    // The collider class's start-up covers this class.
    static void InitializeClass() = delete;

    void AwakeFromLoad(int mode) override;
    void Reset() override;
    void ResetAfterAttach() override;
    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override;
    bool ComputeLocalPose(const Transform& own, const Transform& body, Matrix4x4f& pose) override;
    void TransformChanged(int changeMask) override;
    void UpdateStaticPose() override;
    pk::CCDSkeleton* CreateCCDSkeleton(float scale) override;

    // The getters return the stored values, without the transform's scale.
    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);

protected:
    Vector3f GetWorldCenter() const override;

private:
    // Half the edge lengths after scaling, never negative.
    Vector3f HalfExtents() const;

    // Full edge lengths, not extents. Change it through SetSize, or the shape keeps its old
    // dimensions.
    Vector3f m_Size;
    Vector3f m_Center;
};
