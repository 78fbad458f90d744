/*
 * Checks how a Rigidbody component and its physics actor keep in step: motion, mass, constraints,
 * kinematic moves, interpolation, shape rebuilding and deactivation. Most tests build a box with a
 * body, change it through the component or its transform, run fixed steps and compare the
 * transform with the body. A fixed step is 0.02 s, so expected values follow from step counts.
 * Gravity is turned off where it would disturb the number under test.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"

#include <algorithm>

#include "Runtime/Dynamics/ConstantForce.h"

namespace
{
class RigidbodyTest : public PhysicsTest
{
};
}

TEST_F(RigidbodyTest, FallsRestsOnTheGroundAndSleeps)
{
    Box("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false);
    GameObject& box = Box("Box", Vector3f(0, 5, 0), Vector3f::one, true);
    // 25 steps of 0.02 s make the half second, which gives a height of about 3.77 and a speed of
    // about -4.9.
    Steps(25);
    // Half a second of free fall: 5 - g t^2 / 2, give or take the step discretisation.
    EXPECT_NEAR(5.0f - 0.5f * 9.81f * 0.25f, box.GetTransform().GetPosition().y, 0.1f);
    EXPECT_NEAR(-9.81f * 0.5f, Get<Rigidbody>(box).GetVelocity().y, 0.1f);
    // The box needs about one second in all to reach the ground, whose top is at y = 0. The
    // remaining steps let it settle with its centre at 0.5 and fall asleep.
    Steps(200);
    EXPECT_NEAR(0.5f, box.GetTransform().GetPosition().y, 0.05f);
    EXPECT_TRUE(Get<Rigidbody>(box).IsSleeping());
}

TEST_F(RigidbodyTest, OnlyTheFreezeBitsOfTheConstraintsCount)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f::one, true);
    Rigidbody& body = Get<Rigidbody>(box);
    // 0x81 holds only bits 0 and 7, neither of which is a freeze bit, so nothing is left of it.
    body.SetConstraints(0x81);
    EXPECT_EQ(0, body.GetConstraints());
    // These two bits hold x and y in place and leave z free. At a speed of 100 for 0.1 s the box
    // would travel about 10 along z, well past the 1 asked for below.
    body.SetConstraints(0x02 | 0x04);
    body.SetUseGravity(false);
    body.AddForce(Vector3f(100, 100, 100), pk::kVelocityChange);
    Steps(5);
    Vector3f position = box.GetTransform().GetPosition();
    EXPECT_FLOAT_EQ(0.0f, position.x);
    EXPECT_FLOAT_EQ(0.0f, position.y);
    EXPECT_GT(position.z, 1.0f);
}

TEST_F(RigidbodyTest, MassRules)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f(1, 1, 3), true);
    Rigidbody& body = Get<Rigidbody>(box);
    body.SetMass(4.0f);
    EXPECT_FLOAT_EQ(4.0f, body.GetMass());

    // A body whose colliders are all triggers: its mass at its origin with unit inertia.
    GameObject& triggerBody = Box("Trigger", Vector3f(5, 0, 0), Vector3f::one, true);
    // The child's centre is at world x = 7 and the parent's at 5, so it sits 2 units along the
    // body's local x. The last check of this test relies on that offset.
    GameObject& child = Box("Offset", Vector3f(7, 0, 0), Vector3f::one, false);
    child.GetTransform().SetParent(&triggerBody.GetTransform());
    Get<BoxCollider>(triggerBody).SetIsTrigger(true);
    Get<BoxCollider>(child).SetIsTrigger(true);
    Get<Rigidbody>(triggerBody).SetMass(3.0f);
    // The same actor is read again after the child turns solid, so the new mass centre must arrive
    // on the existing actor.
    pk::Actor& actor = *Get<Rigidbody>(triggerBody).GetActor();
    EXPECT_FLOAT_EQ(3.0f, actor.getMass());
    EXPECT_FLOAT_EQ(0.0f, actor.getCMassLocalPosition().x);
    EXPECT_FLOAT_EQ(1.0f, actor.getMassSpaceInertiaTensor().y);

    Get<BoxCollider>(child).SetIsTrigger(false);
    EXPECT_NEAR(2.0f, actor.getCMassLocalPosition().x, 1e-4f) << "the solid child carries all the mass";
}

// A plain TEST without the fixture: the body has no game object, and only the stored mass is
// checked.
TEST(RigidbodyMassTest, CheckConsistencyRaisesTinyMasses)
{
    Rigidbody* body = NewTestObject<Rigidbody>();
    body->SetMass(-1.0f);
    body->CheckConsistency();
    EXPECT_FLOAT_EQ(0.0000001f, body->GetMass());
    DestroyOneObject(body);
}

TEST_F(RigidbodyTest, KinematicBodiesMovedByTheirTransformAreNotWrittenBack)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f::one, true);
    Rigidbody& body = Get<Rigidbody>(box);
    body.SetIsKinematic(true);
    box.GetTransform().SetPosition(Vector3f(1, 0, 0));
    Steps(1);
    EXPECT_FLOAT_EQ(1.0f, box.GetTransform().GetPosition().x);
    EXPECT_FLOAT_EQ(1.0f, body.GetPosition().x) << "the target was reached";
    // Setting the position on the body leaves the transform alone until the next step writes it
    // back.
    body.SetPosition(Vector3f(3, 0, 0));
    EXPECT_FLOAT_EQ(1.0f, box.GetTransform().GetPosition().x);
    Steps(1);
    EXPECT_FLOAT_EQ(3.0f, box.GetTransform().GetPosition().x) << "moved through the body: written back";
    // A kinematic body ignores forces, so y must stay at 0.
    body.AddForce(Vector3f(0, 1000, 0));
    Steps(1);
    EXPECT_FLOAT_EQ(0.0f, box.GetTransform().GetPosition().y);
}

TEST_F(RigidbodyTest, TeleportingSuppressesInterpolationUntilTheNextStep)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f::one, true);
    Rigidbody& body = Get<Rigidbody>(box);
    body.SetUseGravity(false);
    body.SetInterpolation(Rigidbody::kInterpolate);
    ASSERT_NE(nullptr, body.GetInterpolationInfo());
    body.SetVelocity(Vector3f(10, 0, 0));
    Steps(2);
    // Two steps at speed 10 took the body to about x = 0.4. Blending from there would show the box
    // sliding towards 100, which noStepYet prevents until a step has run.
    box.GetTransform().SetPosition(Vector3f(100, 0, 0));
    EXPECT_TRUE(body.GetInterpolationInfo()->noStepYet);
    m_Manager->Interpolate();
    EXPECT_FLOAT_EQ(100.0f, box.GetTransform().GetPosition().x) << "no slide from the old pose";
    Steps(1);
    EXPECT_FALSE(body.GetInterpolationInfo()->noStepYet);

    GameObject& hidden = Box("Hidden", Vector3f(0, 5, 0), Vector3f::one, true);
    // An inactive body is outside the main scene, so asking for extrapolation creates no
    // interpolation data.
    hidden.Deactivate();
    Get<Rigidbody>(hidden).SetInterpolation(Rigidbody::kExtrapolate);
    EXPECT_EQ(nullptr, Get<Rigidbody>(hidden).GetInterpolationInfo());
    EXPECT_FALSE(Get<Rigidbody>(hidden).IsInMainScene());
}

TEST_F(RigidbodyTest, InterpolationBlendsThePreviousAndCurrentPoses)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f::one, true);
    Rigidbody& body = Get<Rigidbody>(box);
    body.SetUseGravity(false);
    body.SetInterpolation(Rigidbody::kInterpolate);
    body.SetVelocity(Vector3f(1, 0, 0));
    // Two steps are needed for two different poses, about x = 0.02 and 0.04. Halfway between them
    // is 0.03.
    Steps(1);
    Steps(1);
    float current = body.GetPosition().x;
    // Half a fixed step after the last one: halfway between the last two poses.
    AdvanceGameTime(0.01);
    float previous = body.GetInterpolationInfo()->previousPosition.x;
    m_Manager->Interpolate();
    float t = float((GetTimeManager().GetCurTime() - GetTimeManager().GetFixedTime().m_CurFrameTime) / 0.02);
    // Keeps the expected value between the two poses even if the clock is more than one step past
    // the last fixed frame.
    t = std::clamp(t, 0.0f, 1.0f);
    EXPECT_NEAR(current * t + previous * (1 - t), box.GetTransform().GetPosition().x, 1e-5f);
}

TEST_F(RigidbodyTest, ChangingTheCollisionDetectionModeRebuildsTheShapes)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f::one, true);
    Rigidbody& body = Get<Rigidbody>(box);
    // This pointer is good only until the mode changes, because the shape is then built anew.
    // Fetch the shape again afterwards, as is done below.
    pk::Shape* before = Get<BoxCollider>(box).GetShape();
    EXPECT_EQ(nullptr, before->getCCDSkeleton());
    body.SetCollisionDetectionMode(2);
    pk::Shape* after = Get<BoxCollider>(box).GetShape();
    ASSERT_NE(nullptr, after);
    EXPECT_NE(nullptr, after->getCCDSkeleton());
    EXPECT_TRUE(after->getFlag(pk::kShapeDynamicDynamicCCD));
    // A box has 6 faces of 2 triangles with 3 indices each: 6 * 2 * 3 = 36.
    EXPECT_EQ(36u, after->getCCDSkeleton()->triangles.size());
}

TEST_F(RigidbodyTest, DeactivationParksTheActorInTheSpareScene)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f::one, true);
    Rigidbody& body = Get<Rigidbody>(box);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(0, 0, 2));
    box.Deactivate();
    EXPECT_FALSE(body.IsInMainScene());
    EXPECT_EQ(&GetSpareDynamicsScene(), &body.GetActor()->getScene());
    EXPECT_EQ(nullptr, Get<BoxCollider>(box).GetShape());
    box.Activate();
    EXPECT_TRUE(body.IsInMainScene());
    // Exactly one shape: a second would mean that the old one had stayed on the actor.
    EXPECT_EQ(1u, body.GetActor()->getNbShapes()) << "the collider rebuilt its shape on the body";
    EXPECT_FLOAT_EQ(2.0f, body.GetVelocity().z) << "the body state carried over";
}

TEST_F(RigidbodyTest, ConstantForcePushesOnlyWhileEnabledAndDynamic)
{
    GameObject& box = Box("Box", Vector3f::zero, Vector3f::one, true);
    Rigidbody& body = Get<Rigidbody>(box);
    body.SetUseGravity(false);
    body.SetMass(2.0f);
    ConstantForce& force = *static_cast<ConstantForce*>(AddComponent(box, "ConstantForce"));
    force.m_Force = Vector3f(4, 0, 0);
    force.m_RelativeForce = Vector3f(0, 2, 0);
    // A quarter turn about z takes local +y to world -x, so the relative force works against the
    // world force.
    box.GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.1415927f / 2));
    // ConstantForce acts from the fixed behaviour update, which must come before the physics step.
    // The fixture's Steps leaves it out.
    auto stepWithForces = [&](int count) {
        for (int i = 0; i < count; i++)
        {
            GetFixedBehaviourManager().Update();
            m_Manager->FixedUpdate();
        }
    };
    // The net force is 4 - 2 = 2 N on 2 kg, so 1 m/s² for 0.2 s gives a speed of 0.2.
    stepWithForces(10);
    // a = F / m for 0.2 s: world x from 4 N, and the local y force turned onto world -x.
    EXPECT_NEAR((4.0f - 2.0f) / 2.0f * 0.2f, body.GetVelocity().x, 1e-3f);
    force.SetEnabled(false);
    Vector3f before = body.GetVelocity();
    // With the force disabled and no gravity, the speed must hold.
    stepWithForces(5);
    EXPECT_NEAR(before.x, body.GetVelocity().x, 1e-4f);
    force.SetEnabled(true);
    body.SetIsKinematic(true);
    stepWithForces(5);
    EXPECT_FLOAT_EQ(0.0f, body.GetVelocity().x);
    body.SetIsKinematic(false);
    stepWithForces(5);
    EXPECT_GT(body.GetVelocity().x, 0.0f) << "acts again without a change to the component";
}
