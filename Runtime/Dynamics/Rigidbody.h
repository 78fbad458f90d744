#pragma once
// Puts a game object under the simulation: one dynamic kit actor that carries the shapes of
// the colliders on the game object and below it.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsTypes.h"

class Rigidbody : public Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Component)
    DECLARE_OBJECT_SERIALIZE(Rigidbody)
public:
    enum Interpolation
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    virtual void SetupActorGroup(int supportedMessages);
    void Deactivate(DeactivateOperation operation) override;
    void SupportedMessagesDidChange(int supportedMessages) override;

    // Moves or creates the actor: the main scene when active, else the spare scene.
    void Create(bool active);
    void ReleaseActor(bool recreateColliders);
    void SetPoseFromTransform();
    void TransformChanged(int changeMask);
    void SetMassFromShapes();
    void UpdateInterpolationInfo();

    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(int interpolation);
    int GetInterpolation() const { return m_Interpolate; }

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);
    bool IsSleeping() const;

    pk::Actor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    bool IsMovedByTransform() const { return m_MovedByTransform != 0; }
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    RigidbodyListNode& GetDepthNode() { return m_DepthNode; }

private:
    bool IsKinematicActor() const { return m_Actor && m_Actor->readBodyFlag(pk::kBodyKinematic); }
    void FlagNoStepYet();
    // Puts the actor where place(actor) sets it; a kinematic one is also moved there by sweep(actor)
    // and stops counting as moved by its transform, a dynamic one waits for its first step.
    template<class Place, class Sweep>
    void PlaceActor(Place place, Sweep sweep);
    // push(actor) acts on a dynamic actor only.
    template<class Push>
    void PushActor(Push push);

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    int m_Constraints;
    int m_CollisionDetection;

    pk::Actor* m_Actor;
    bool m_InMainScene;
    bool m_MassFromShapes;
    int m_AppliedCollisionDetection;
    int m_MovedByTransform;
    RigidbodyListNode m_DepthNode;
    RigidbodyInterpolationInfo* m_InterpolationInfo;
};
