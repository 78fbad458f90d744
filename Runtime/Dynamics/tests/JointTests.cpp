/*
 * Checks that a hinge joint component passes its settings to the kit's revolute joint and that the
 * joint holds a body when simulated. Each test adds a hinge to a dynamic box and changes it
 * through its setters. It then reads the kit joint back with Desc, asks the component itself, or
 * steps the world and looks at the transform.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"

#include <cmath>

#include "Runtime/Dynamics/HingeJoint.h"

namespace
{
class JointTest : public PhysicsTest
{
protected:
    HingeJoint& Hinge(GameObject& go) { return *static_cast<HingeJoint*>(AddComponent(go, "HingeJoint")); }
    // Reads the settings out of the live kit joint, so checks see what reached the kit and not
    // what the component stored. The kit joint must exist.
    static pk::RevoluteJointDesc Desc(HingeJoint& joint)
    {
        pk::RevoluteJointDesc desc;
        joint.GetKitJoint()->saveToDesc(desc);
        return desc;
    }
};

const float kDegree = 3.1415927f / 180.0f;
}

TEST_F(JointTest, SwappedLimitsReachTheKitInOrderWithTheirBounces)
{
    GameObject& door = Box("Door", Vector3f::zero, Vector3f::one, true);
    HingeJoint& hinge = Hinge(door);
    JointLimits limits;
    limits.min = 30.0f;
    limits.minBounce = 0.1f;
    limits.max = -30.0f;
    limits.maxBounce = 0.7f;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    pk::RevoluteJointDesc desc = Desc(hinge);
    // The limits were given with min above max, so the pairs trade places and each bounce stays
    // with its angle: -30 degrees, about -0.5236 radians, keeps 0.7 and +30 keeps 0.1.
    EXPECT_NEAR(-30.0f * kDegree, desc.limit.low.value, 1e-6f);
    EXPECT_NEAR(30.0f * kDegree, desc.limit.high.value, 1e-6f);
    EXPECT_FLOAT_EQ(0.7f, desc.limit.low.restitution);
    EXPECT_FLOAT_EQ(0.1f, desc.limit.high.restitution);
    // Compares the whole value, so any further flag would fail the test.
    EXPECT_EQ(uint32_t(pk::kRevoluteLimitEnabled), desc.flags);
}

TEST_F(JointTest, AZeroAxisActsAsXAndTheNormalIsPerpendicular)
{
    GameObject& door = Box("Door", Vector3f(1, 2, 3), Vector3f::one, true);
    HingeJoint& hinge = Hinge(door);
    hinge.SetAxis(Vector3f::zero);
    hinge.SetAnchor(Vector3f::zero);
    Vector3f anchor, axis, normal;
    hinge.GetGlobalFrame(anchor, axis, normal);
    EXPECT_EQ(Vector3f(1, 2, 3), anchor);
    EXPECT_EQ(Vector3f(1, 0, 0), axis);
    EXPECT_NEAR(1.0f, Magnitude(normal), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(axis, normal), 1e-5f);
    pk::RevoluteJointDesc desc = Desc(hinge);
    EXPECT_EQ(nullptr, desc.actor[1]) << "attached to the world";
    // The door stands at x 1 and the anchor is its own origin, so the world-side anchor is at x 1
    // too.
    EXPECT_FLOAT_EQ(1.0f, desc.localAnchor[1].x) << "the world side holds the world frame";
    EXPECT_EQ(pk::kMaxFloat, desc.maxForce) << "infinite break force travels as the largest float";
    EXPECT_EQ(pk::kMaxFloat, desc.maxTorque);
}

TEST_F(JointTest, AConnectedBodyOnAnInactiveGameObjectLeavesTheJointOnTheWorld)
{
    GameObject& door = Box("Door", Vector3f::zero, Vector3f::one, true);
    GameObject& frame = Box("Frame", Vector3f(2, 0, 0), Vector3f::one, true);
    HingeJoint& hinge = Hinge(door);
    hinge.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(frame)));
    // Shows that an active body is taken as the second actor; without this, the null after
    // Deactivate would prove little.
    EXPECT_EQ(Get<Rigidbody>(frame).GetActor(), Desc(hinge).actor[1]);
    frame.Deactivate();
    hinge.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(frame)));
    EXPECT_EQ(nullptr, Desc(hinge).actor[1]);
    EXPECT_EQ(pk::kJointSimulating, hinge.GetKitJoint()->getState());
}

TEST_F(JointTest, CheckConsistencyUndoesAConnectionToItsOwnBody)
{
    GameObject& door = Box("Door", Vector3f::zero, Vector3f::one, true);
    HingeJoint& hinge = Hinge(door);
    hinge.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(door)));
    hinge.CheckConsistency();
    EXPECT_EQ(nullptr, hinge.GetConnectedBody().Dereference());
}

TEST_F(JointTest, AHangingWeightSwingsOnItsHinge)
{
    GameObject& weight = Box("Weight", Vector3f(0, 0, 0), Vector3f::one, true);
    HingeJoint& hinge = Hinge(weight);
    hinge.SetAxis(Vector3f(0, 0, 1));
    // The anchor is 2 units to the left of the box's centre and the axis is z, so the box swings
    // in the x-y plane on a radius of 2.
    hinge.SetAnchor(Vector3f(-2, 0, 0));
    Steps(50);
    Vector3f position = weight.GetTransform().GetPosition();
    EXPECT_NEAR(2.0f, Magnitude(position - Vector3f(-2, 0, 0)), 0.05f) << "it keeps its distance to the anchor";
    // A box that never moved would also keep its distance, so this makes sure that it fell.
    EXPECT_LT(position.y, -0.5f);
    EXPECT_NEAR(0.0f, position.z, 1e-3f);
}
