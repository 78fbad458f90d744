/*
 * Drives a character controller component through its game object and compares what the component
 * reports with what the kit's controller behind it holds. Each test adds the component to a new
 * game object with Controller, then changes its size, position, serialized bytes or activation.
 * Results are read from the component, from GetController, from the transform or from a raycast
 * through the manager. Where the kit moves first, the manager's update has to run before the
 * transform shows it.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"

#include <cmath>
#include <cstring>

#include "Runtime/Dynamics/CharacterController.h"

namespace
{
class CharacterControllerTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        // The provider is set through a free function and would outlast the test, giving later
        // controllers fitted sizes instead of the defaults.
        SetColliderFitBoundsProvider(nullptr);
        PhysicsTest::TearDown();
    }
    CharacterController& Controller(GameObject& go) { return *static_cast<CharacterController*>(AddComponent(go, "CharacterController")); }
};

bool FitBounds(GameObject&, AABB& bounds)
{
    bounds = AABB(Vector3f(0.25f, 1, 0), Vector3f(0.5f, 1.5f, 0.25f));
    return true;
}
}

TEST_F(CharacterControllerTest, CapsuleSizeRules)
{
    struct Case
    {
        float height, radius;
        Vector3f scale;
        float kitRadius, kitHeight;
    };
    // The kit's height leaves out the two round ends: 2 - 2 * 0.3 = 1.4. In the second row 0.5 -
    // 0.6 is negative, so the smallest size, 0.00001, is used. In the third the radius takes the
    // larger of the x and z scales without sign, 0.5 * 2 = 1, and the height takes y: 2 * 3 - 2 *
    // 1 = 4.
    const Case cases[] = {
        { 2.0f, 0.3f, Vector3f::one, 0.3f, 1.4f },
        { 0.5f, 0.3f, Vector3f::one, 0.3f, 0.00001f },
        { 2.0f, 0.5f, Vector3f(-2, 3, 1), 1.0f, 4.0f },
        { 2.0f, 0.0f, Vector3f::one, 0.00001f, 2.0f },
    };
    GameObject& go = NewGameObject("Player");
    CharacterController& controller = Controller(go);
    for (const Case& c : cases)
    {
        go.GetTransform().SetLocalScale(c.scale);
        controller.SetHeight(c.height);
        controller.SetRadius(c.radius);
        float radius, height;
        controller.GetCapsuleSize(radius, height);
        EXPECT_NEAR(c.kitRadius, radius, 1e-6f) << c.height << " " << c.radius;
        EXPECT_NEAR(c.kitHeight, height, 1e-5f) << c.height << " " << c.radius;
        // The live kit controller must have the same size, so a setter that only stored its value
        // would fail here.
        EXPECT_NEAR(radius, controller.GetController()->getRadius(), 1e-6f);
        EXPECT_NEAR(height, controller.GetController()->getHeight(), 1e-5f);
    }
}

TEST_F(CharacterControllerTest, SteepSlopeLimitsBecomeZero)
{
    GameObject& go = NewGameObject("Player");
    CharacterController& controller = Controller(go);
    // The kit holds the limit as a cosine, so the default of 45 degrees reads about 0.7071.
    EXPECT_NEAR(std::cos(45.0f * 3.1415927f / 180.0f), controller.GetController()->getSlopeLimit(), 1e-5f);
    std::vector<uint8_t> bytes = WriteObject(controller);
    // The slope limit is the third float after the component's game-object reference.
    float original = 45.0f, steep = 120.0f;
    // Finds the field by the bytes of 45.0f and changes the first match only. With no match the
    // bytes would load unchanged, and the last check would see 0.7071 instead of 0.
    for (size_t i = 0; i + 4 <= bytes.size(); i++)
        if (std::memcmp(&bytes[i], &original, 4) == 0)
        {
            std::memcpy(&bytes[i], &steep, 4);
            break;
        }
    ReadObject(controller, bytes);
    controller.AwakeFromLoad(0);
    // The cosine of 120 degrees is -0.5, and the kit must be given 0 in its place.
    EXPECT_EQ(0.0f, controller.GetController()->getSlopeLimit());
}

TEST_F(CharacterControllerTest, ScriptMovesReachTheControllerAndTheControllerMovesTheTransform)
{
    GameObject& go = NewGameObject("Player");
    CharacterController& controller = Controller(go);
    go.GetTransform().SetPosition(Vector3f(1, 2, 3));
    EXPECT_DOUBLE_EQ(1.0, controller.GetController()->getPosition().x);
    // Moves the kit's controller directly, so the transform stays at x 1 until
    // UpdateCharacterControllers copies the position over.
    controller.GetController()->setPosition({ 5, 2, 3 });
    m_Manager->UpdateCharacterControllers();
    EXPECT_FLOAT_EQ(5.0f, go.GetTransform().GetPosition().x);
    EXPECT_DOUBLE_EQ(5.0, controller.GetController()->getPosition().x) << "the manager's move was not pushed back";
    Steps(1);
    EXPECT_FLOAT_EQ(5.0f, controller.GetController()->getActor()->getGlobalPosition().x);
}

TEST_F(CharacterControllerTest, NewControllersFitTheBoundsOrTakeTheDefaults)
{
    GameObject& empty = NewGameObject("Empty");
    CharacterController& plain = Controller(empty);
    EXPECT_FLOAT_EQ(0.5f, plain.GetRadius());
    EXPECT_FLOAT_EQ(2.0f, plain.GetHeight());
    SetColliderFitBoundsProvider(FitBounds);
    GameObject& fitted = NewGameObject("Fitted");
    CharacterController& fit = Controller(fitted);
    // The provider's box reaches up to 0.25 + 0.5 = 0.75 in x and 1 + 1.5 = 2.5 in y. The radius
    // matches that x and the height is twice that y, 5.
    EXPECT_FLOAT_EQ(0.75f, fit.GetRadius());
    EXPECT_FLOAT_EQ(5.0f, fit.GetHeight());
}

TEST_F(CharacterControllerTest, BoundsAndRaysSeeTheCapsule)
{
    GameObject& go = NewGameObject("Player");
    CharacterController& controller = Controller(go);
    controller.SetRadius(0.5f);
    controller.SetHeight(2.0f);
    AABB bounds = controller.GetBounds();
    EXPECT_FLOAT_EQ(0.5f, bounds.m_Extent.y);
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->RaycastClosest({ Vector3f(0, 10, 0), Vector3f(0, -1, 0) }, 100.0f, hit, -1));
    EXPECT_EQ(&controller, hit.collider);
    // The capsule's top is at half its height, y 1, so a ray from y 10 travels 9.
    EXPECT_NEAR(9.0f, hit.distance, 1e-3f);
    go.Deactivate();
    EXPECT_EQ(nullptr, controller.GetController());
    EXPECT_FALSE(m_Manager->RaycastClosest({ Vector3f(0, 10, 0), Vector3f(0, -1, 0) }, 100.0f, hit, -1));
}
