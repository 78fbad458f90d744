#pragma once
// An upright capsule that the kit's controller library moves kinematically; its Transform
// follows the controller once per frame.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

struct ControllerHitRecord
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE(CharacterController)
public:
    CharacterController(MemLabelId label, ObjectCreationMode mode);
    ~CharacterController() override;
    // The collider class's start-up covers this class.
    static void InitializeClass() = delete;

    static void CreateControllerManager();
    static void ReleaseControllerManager();
    // Lets the controller manager update and moves every live controller's Transform to it.
    static void UpdateControllers();

    void AwakeFromLoad(int mode) override;
    void Reset() override;
    void ResetAfterAttach() override;
    AABB GetBounds() override;
    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int changeMask) override;

    void SetHeight(float height);
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Kit radius and middle-part height under the Transform's scale.
    void GetCapsuleSize(float& radius, float& height) const;
    pk::Controller* GetController() const { return m_Controller; }

protected:
    Vector3f GetWorldCenter() const override;

private:
    void ApplyCapsuleSize();

    float m_Height;
    float m_Radius;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_SkinWidth;
    float m_MinMoveDistance;
    Vector3f m_Center;

    pk::Controller* m_Controller;
    bool m_DetectCollisions;
    int m_LastCollisionFlags;
    ListNode<CharacterController> m_ControllerNode;
};

// The hit records of the controllers' moves (kept for game objects that handle the hit message).
const std::vector<ControllerHitRecord>& GetControllerHitRecords();
