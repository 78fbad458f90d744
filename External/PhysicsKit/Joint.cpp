/*
 * Runs a revolute joint as a Bullet hinge between two actors, or between one actor and the scene's
 * fixed body. loadFromDesc checks a descriptor, drops the old constraint and lets Build make the
 * new one, which also lists the joint with its actors. PreStep applies motor and spring and clears
 * the feedback, which CheckBreak compares with the joint's force and torque limits.
 */
#include "External/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cmath>

namespace pk
{
namespace
{
// The hinge turns about the frame's z axis; x is the normal.
btTransform HingeFrame(const Vec3& anchor, const Vec3& axis, const Vec3& normal)
{
    btVector3 z = ToBt(axis);
    z = z.length2() > 1e-12f ? z.normalized() : btVector3(1, 0, 0);
    btVector3 x = ToBt(normal);
    // Takes the part along z out of the normal: axis (0,0,1) with normal (1,0,1) leaves (1,0,0). A
    // normal parallel to the axis leaves nothing, so any perpendicular is used.
    x -= z * z.dot(x);
    if (x.length2() < 1e-12f)
    {
        btVector3 y;
        btPlaneSpace1(z, x, y);
    }
    x.normalize();
    btVector3 y = z.cross(x);
    // The constructor takes rows, so x, y and z become columns; getVelocity and PreStep read the
    // axis back as column 2.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBt(anchor));
}

void Unlink(std::vector<Joint*>& joints, Joint* joint)
{
    joints.erase(std::remove(joints.begin(), joints.end(), joint), joints.end());
}
}

Joint::~Joint()
{
    Unbind();
}

// Negating the angle also swaps the limit's ends: low -0.5 and high 1.0 reach Bullet as -1.0 to
// 0.5.
void Joint::Build()
{
    RemoveConstraint();
    Actor* a0 = m_Desc.actor[0];
    Actor* a1 = m_Desc.actor[1];
    if (a0 == nullptr && a1 == nullptr)
        return;
    btRigidBody& bodyA = a0 ? a0->GetBody() : *m_Scene->m_FixedBody;
    btRigidBody& bodyB = a1 ? a1->GetBody() : *m_Scene->m_FixedBody;
    btTransform frameA = HingeFrame(m_Desc.localAnchor[0], m_Desc.localAxis[0], m_Desc.localNormal[0]);
    btTransform frameB = HingeFrame(m_Desc.localAnchor[1], m_Desc.localAxis[1], m_Desc.localNormal[1]);
    // Anchors are given in the actor's frame, but Bullet wants them in the body's. With the body 1
    // above the actor's origin, an anchor at height 3 becomes 2.
    if (a0)
        frameA = a0->BodyLocal().inverse() * frameA;
    if (a1)
        frameB = a1->BodyLocal().inverse() * frameB;
    m_Hinge = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB, false);
    // The kit's angle turns the second side about +axis against the first: Bullet measures it negated.
    if (m_Desc.flags & kRevoluteLimitEnabled)
        // Bullet's relaxation factor is the limit's bounce.
        m_Hinge->setLimit(-m_Desc.limit.high.value, -m_Desc.limit.low.value, 0.9f, 0.3f,
                          std::clamp(std::max(m_Desc.limit.low.restitution, m_Desc.limit.high.restitution), 0.0f, 1.0f));
    m_Hinge->setJointFeedback(&m_Feedback);
    m_Hinge->enableFeedback(true);
    m_Feedback = btJointFeedback();
    m_Scene->m_World->addConstraint(m_Hinge.get(), true);
    if (a0)
    {
        a0->m_Joints.push_back(this);
        a0->wakeUp();
    }
    if (a1)
    {
        a1->m_Joints.push_back(this);
        a1->wakeUp();
    }
    m_State = kJointSimulating;
}

void Joint::RemoveConstraint()
{
    if (!m_Hinge)
        return;
    // The world holds a raw pointer to the hinge, so it has to come out before reset destroys it.
    m_Scene->m_World->removeConstraint(m_Hinge.get());
    m_Hinge.reset();
    for (Actor* actor : m_Desc.actor)
        if (actor)
            Unlink(actor->m_Joints, this);
}

void Joint::Unbind()
{
    RemoveConstraint();
    m_Desc.actor[0] = m_Desc.actor[1] = nullptr;
    m_State = kJointUnbound;
}

void Joint::loadFromDesc(const RevoluteJointDesc& desc)
{
    if (!desc.isValid())
    {
        m_Scene->m_Sdk->Error(kErrorInvalidParameter, "loadFromDesc: invalid joint descriptor", __FILE__, __LINE__);
        return;
    }
    // Has to run before m_Desc is replaced, because it unlinks the joint from the actors named
    // there.
    RemoveConstraint();
    m_Desc = desc;
    userData = desc.userData;
    Build();
}

void Joint::saveToDesc(RevoluteJointDesc& desc) const
{
    desc = m_Desc;
    desc.userData = userData;
}

float Joint::getAngle() const
{
    return m_Hinge ? -m_Hinge->getHingeAngle() : 0.0f;
}

float Joint::getVelocity() const
{
    if (!m_Hinge)
        return 0.0f;
    btVector3 axis = m_Hinge->getRigidBodyA().getWorldTransform().getBasis() * m_Hinge->getAFrame().getBasis().getColumn(2);
    btVector3 relative = m_Hinge->getRigidBodyB().getAngularVelocity() - m_Hinge->getRigidBodyA().getAngularVelocity();
    return relative.dot(axis);
}

void Joint::PreStep(float dt)
{
    if (!m_Hinge)
        return;
    m_Feedback = btJointFeedback();
    // Bullet takes an impulse per step, not a force: maxForce 120 at dt 1/60 gives 2.
    if (m_Desc.flags & kRevoluteMotorEnabled)
        m_Hinge->enableAngularMotor(true, -m_Desc.motor.velTarget, m_Desc.motor.maxForce * dt);
    else
        m_Hinge->enableMotor(false);
    if (m_Desc.flags & kRevoluteSpringEnabled)
    {
        // With spring 10, target 0.5, angle 0.2, damper 1 and velocity 1 the torque is 3 - 1 = 2,
        // applied to both bodies in opposite directions.
        float torque = m_Desc.spring.spring * (m_Desc.spring.targetValue - getAngle()) - m_Desc.spring.damper * getVelocity();
        btVector3 axis = m_Hinge->getRigidBodyA().getWorldTransform().getBasis() * m_Hinge->getAFrame().getBasis().getColumn(2);
        m_Hinge->getRigidBodyA().applyTorque(-axis * torque);
        m_Hinge->getRigidBodyB().applyTorque(axis * torque);
        m_Hinge->getRigidBodyA().activate();
        m_Hinge->getRigidBodyB().activate();
    }
}

// Force is tested before torque, so it is the one reported when both exceed their limits; force
// stays untouched when nothing breaks.
bool Joint::CheckBreak(float& force) const
{
    if (!m_Hinge)
        return false;
    float f = m_Feedback.m_appliedForceBodyA.length();
    float t = m_Feedback.m_appliedTorqueBodyA.length();
    if (f > m_Desc.maxForce)
    {
        force = f;
        return true;
    }
    if (t > m_Desc.maxTorque)
    {
        force = t;
        return true;
    }
    return false;
}
}
