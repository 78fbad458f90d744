/*
 * Translates the hinge's serialized settings into a kit revolute joint. Create builds a full
 * descriptor and either loads it into the existing joint or makes a new one. The spring, motor and
 * limit setters store their value and go through Refresh to Create, while axis and anchor changes
 * take the narrower path of UpdateFrames, which alters only the frames.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include <utility>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

template<class TransferFunction>
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", kDebugPropertyMask);
    transfer.Transfer(damper, "damper", kDebugPropertyMask);
    transfer.Transfer(targetPosition, "targetPosition", kDebugPropertyMask);
}

template<class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", kDebugPropertyMask);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", kTreatIntegerValueAsBoolean);
}

template<class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kDebugPropertyMask);
    transfer.Transfer(max, "max", kDebugPropertyMask);
    transfer.Transfer(minBounce, "minBounce", kDebugPropertyMask);
    transfer.Transfer(maxBounce, "maxBounce", kDebugPropertyMask);
}

HingeJoint::HingeJoint(MemLabelId label, ObjectCreationMode mode)
    : Joint(label, mode), m_UseSpring(false), m_UseMotor(false), m_UseLimits(false)
{
}

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    // Skips Joint's own Transfer and goes to the class above it, so the shared joint fields are
    // listed here, with the break values after the hinge's settings. A field that Joint serializes
    // must be added here too.
    Super::Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kDebugPropertyMask);
    transfer.Transfer(m_Anchor, "m_Anchor", kDebugPropertyMask);
    transfer.Transfer(m_Axis, "m_Axis", kDebugPropertyMask);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

void HingeJoint::Create()
{
    pk::RevoluteJointDesc desc;
    // Starting from the live joint's state keeps whatever the lines below don't overwrite.
    if (m_Joint && m_Joint->getState() == pk::kJointSimulating)
        m_Joint->saveToDesc(desc);
    desc.motor.velTarget = Deg2RadForKit(m_Motor.targetVelocity);
    desc.motor.maxForce = m_Motor.force;
    desc.motor.freeSpin = m_Motor.freeSpin;
    desc.limit.low = { Deg2RadForKit(m_Limits.min), m_Limits.minBounce, m_Limits.minHardness };
    desc.limit.high = { Deg2RadForKit(m_Limits.max), m_Limits.maxBounce, m_Limits.maxHardness };
    // The kit gets its limits in ascending order. Whole entries are swapped, so a low of 1.5 and a
    // high of -0.5 become -0.5 and 1.5, each still with its own bounce and hardness.
    if (desc.limit.low.value > desc.limit.high.value)
        std::swap(desc.limit.low, desc.limit.high);
    desc.spring = { m_Spring.spring, m_Spring.damper, Deg2RadForKit(m_Spring.targetPosition) };
    // Motor, limit and spring values are filled in even when unused; these bits alone switch them
    // on.
    desc.flags = (m_UseLimits ? uint32_t(pk::kRevoluteLimitEnabled) : 0u) | (m_UseMotor ? uint32_t(pk::kRevoluteMotorEnabled) : 0u)
                 | (m_UseSpring ? uint32_t(pk::kRevoluteSpringEnabled) : 0u);
    SetupJointDesc(desc, false);
    // Loading into the existing joint keeps m_Joint valid across setting changes.
    if (m_Joint)
        m_Joint->loadFromDesc(desc);
    else
        m_Joint = GetDynamicsScene().createJoint(desc);
}

// A null pointer leaves that field unchanged. New values are stored even while inactive or without
// a joint, and then the kit is not touched.
void HingeJoint::UpdateFrames(const Vector3f* axis, const Vector3f* anchor, int flags)
{
    if (axis)
        m_Axis = *axis;
    if (anchor)
        m_Anchor = *anchor;
    if (!IsActive() || m_Joint == nullptr)
        return;
    pk::RevoluteJointDesc desc;
    // Reading the descriptor back first preserves the motor, limits and spring, since only the
    // frames named by flags are to be recalculated.
    m_Joint->saveToDesc(desc);
    CalculateAnchorsAndAxes(desc, flags);
    m_Joint->loadFromDesc(desc);
}

void HingeJoint::SetAxis(const Vector3f& axis)
{
    UpdateFrames(&axis, nullptr, kChangeAxes);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    UpdateFrames(nullptr, &anchor, kChangeAnchors);
}

// While inactive, a setter only stores its value; the next Create picks it up.
void HingeJoint::Refresh()
{
    if (IsActive())
        Create();
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    Refresh();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    Refresh();
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    Refresh();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    Refresh();
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    Refresh();
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    Refresh();
}

IMPLEMENT_CLASS(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
