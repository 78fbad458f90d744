/*
 * Declares a hinge whose setters can be called at any time: they store the value and, while the
 * component is active, pass it on to the kit joint.
 */
#pragma once

#include "Runtime/Dynamics/Joint.h"

// A revolute joint with an optional motor, limits and spring; angles in degrees.
class HingeJoint : public Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(HingeJoint)
public:
    HingeJoint(MemLabelId label, ObjectCreationMode mode);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

    void SetUseSpring(bool use);
    void SetSpring(const JointSpring& spring);
    void SetUseMotor(bool use);
    void SetMotor(const JointMotor& motor);
    void SetUseLimits(bool use);
    void SetLimits(const JointLimits& limits);
    const JointLimits& GetLimits() const { return m_Limits; }

private:
    // Null for axis or anchor means "keep the stored one"; flags must name the part that changed.
    void UpdateFrames(const Vector3f* axis, const Vector3f* anchor, int flags);
    // Runs Create again, which updates an existing joint in place.
    void Refresh();

    bool m_UseSpring;
    JointSpring m_Spring;
    bool m_UseMotor;
    JointMotor m_Motor;
    bool m_UseLimits;
    JointLimits m_Limits;
};
