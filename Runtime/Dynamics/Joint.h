/*
 * Declares the base that concrete joints derive from, along with the small serialized structs for
 * spring, motor and limit settings. The base holds the connected body, local frame, break limits
 * and kit joint, while subclasses supply Create and the axis and anchor setters. An implementation
 * of Create can call SetupJointDesc to fill its descriptor before it makes the kit joint.
 */
#pragma once
// Ties the rigid body of its game object to a connected body or to the world.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsTypes.h"

class Rigidbody;

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int freeSpin = 0;
    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Laid out as the kit's limit pair: low value, bounce, hardness; high value, bounce, hardness.
struct JointLimits
{
    // Keep the order of these fields: a member inserted between them would shift the later ones
    // away from the kit's layout.
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;
    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

class Joint : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Joint, Component)
public:
    // Bit flags for CalculateAnchorsAndAxes; 3 asks for both parts.
    enum
    {
        kChangeAxes = 1,
        kChangeAnchors = 2
    };

    Joint(MemLabelId label, ObjectCreationMode mode);
    ~Joint() override;

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;

    virtual void SetAxis(const Vector3f& axis) = 0;
    virtual void SetAnchor(const Vector3f& anchor) = 0;
    virtual void GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Runs again on a live joint whenever a setter here changes a value, so an implementation must
    // cope with m_Joint being set already.
    virtual void Create() = 0;

    void ReleaseJoint();
    // May create the actors of both bodies and release the current joint, so look at m_Joint after
    // this call, not before it.
    void SetupJointDesc(pk::RevoluteJointDesc& desc, bool swapSides);
    void CalculateAnchorsAndAxes(pk::RevoluteJointDesc& desc, int flags);
    // The kit released a broken joint itself.
    void ForgetBrokenJoint() { m_Joint = nullptr; }

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    // Null while no kit joint exists, as after deactivation or a break.
    pk::Joint* GetKitJoint() const { return m_Joint; }

protected:
    PPtr<Rigidbody> m_ConnectedBody;
    // Anchor and axis are in the space of this object's transform; the axis need not have unit
    // length.
    Vector3f m_Anchor;
    Vector3f m_Axis;
    float m_BreakForce;
    float m_BreakTorque;
    // Owned by the kit's scene and released through it, never deleted here.
    pk::Joint* m_Joint;
    bool m_FramesComputed;
};
