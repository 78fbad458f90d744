/*
 * Checks physics from both sides of the script binding: some fixtures do all their work in script,
 * while others hand objects back so that native code can cast a ray or step the simulation before
 * a second fixture judges the outcome. A fixture reports success as an empty string, so a failure
 * shows its own text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"

namespace
{
// A perspective camera looking down +z, turning screen points into rays as cameras do:
// through the viewport at the near plane, normalised.
struct TestCamera
{
    Vector3f position{ 0, 0, -10 };
    float verticalFov = 60.0f;
    float nearPlane = 0.3f;
    float width = 640.0f;
    float height = 960.0f;

    float TanHalfFov() const { return std::tan(verticalFov * 0.5f * 3.1415927f / 180.0f); }
    float Aspect() const { return width / height; }

    // Inverse of ScreenPointToRay. With the default camera, (1.2, 2.1, 0) lies 10 units ahead,
    // giving vx 0.312 and vy 0.364, hence about pixel (420, 655). The point must not have the
    // camera's own z, which is the divisor.
    Vector2f WorldToScreenPoint(const Vector3f& point) const
    {
        Vector3f relative = point - position;
        float vx = relative.x / (relative.z * TanHalfFov() * Aspect());
        float vy = relative.y / (relative.z * TanHalfFov());
        return Vector2f((vx + 1) * 0.5f * width, (vy + 1) * 0.5f * height);
    }

    Ray ScreenPointToRay(const Vector2f& screen) const
    {
        float vx = screen.x / width * 2 - 1;
        float vy = screen.y / height * 2 - 1;
        Vector3f direction = Normalize(Vector3f(vx * TanHalfFov() * Aspect(), vy * TanHalfFov(), 1.0f));
        // Dividing by direction.z makes the origin lie exactly nearPlane in front of the camera
        // for any pixel, here at z = -9.7.
        return { position + direction * (nearPlane / direction.z), direction };
    }
};

class PhysicsBindingTest : public testing::Test
{
protected:
    void SetUp() override { ClearCaptured(); }
};
}

TEST_F(PhysicsBindingTest, BoxColliderMembersAndRaysFromScripts)
{
    EXPECT_EQ("", CallFixtureForString("PhysicsCases", "BoxColliderMembers"));
    EXPECT_EQ("", CallFixtureForString("PhysicsCases", "RaysFromScript"));
}

TEST_F(PhysicsBindingTest, ATouchRayFromTheCameraReachesTheWidgetsBoxCollider)
{
    MonoObject* widget = CallFixture("PhysicsCases", "TouchTarget");
    ASSERT_NE(nullptr, widget);
    TestCamera camera;
    Ray ray = camera.ScreenPointToRay(camera.WorldToScreenPoint(Vector3f(1.2f, 2.1f, 0)));
    void* arguments[] = { &ray, widget };
    EXPECT_EQ("", CallFixtureForString("PhysicsCases", "TouchRay", arguments));
}

TEST_F(PhysicsBindingTest, CollisionMessagesCarryTheManagedCollisionOfEachSide)
{
    MonoArray* listeners = reinterpret_cast<MonoArray*>(CallFixture("PhysicsCases", "CollisionScene"));
    ASSERT_NE(nullptr, listeners);
    MonoObject* ball = mono_array_get(listeners, MonoObject*, 0);
    MonoObject* floor = mono_array_get(listeners, MonoObject*, 1);
    // The contact has to happen within these 40 fixed steps, because CheckCollision only looks at
    // what the listeners received.
    for (int step = 0; step < 40; step++)
        GetPhysicsManager().FixedUpdate();
    void* arguments[] = { ball, floor };
    EXPECT_EQ("", CallFixtureForString("PhysicsCases", "CheckCollision", arguments));
    // No actor may remain in the scene once CheckCollision has returned.
    EXPECT_EQ(0u, GetDynamicsScene().getNbActors());
}
