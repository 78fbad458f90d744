/*
 * Casts rays along +z from the origin at unit boxes and checks which collider answers and at what
 * distance. Closest turns a scene ray into a collider's name or "none", which keeps the mask and
 * trigger checks short. Expected distances are to the front face, half a unit before a box's
 * centre. The later tests cover rays against a single collider and static colliders that moved
 * since the scene was last read.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"

#include <functional>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
class RaycastTest : public PhysicsTest
{
protected:
    const Ray kForward{ Vector3f::zero, Vector3f(0, 0, 1) };
    std::string Closest(int mask, float distance = 100.0f)
    {
        RaycastHit hit;
        if (!m_Manager->RaycastClosest(kForward, distance, hit, mask))
            return "none";
        return hit.collider->GetName();
    }
};
}

TEST_F(RaycastTest, LayerMasksChooseTheShapes)
{
    GameObject& near = Box("Near", Vector3f(0, 0, 5), Vector3f::one, false);
    Box("Far", Vector3f(0, 0, 10), Vector3f::one, false);
    near.SetLayer(2);
    EXPECT_EQ("Near", Closest(-1));
    // -5 has all bits set but bit 2 (value 4), so Near on layer 2 is passed over and the ray goes
    // on to Far.
    EXPECT_EQ("Far", Closest(-5)) << "-5 skips layer 2 only";
    EXPECT_EQ("none", Closest(0));
    // Far's front face is at 10 - 0.5 = 9.5, beyond the 9 allowed.
    EXPECT_EQ("none", Closest(-5, 9.0f));
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->RaycastClosest(kForward, 100.0f, hit, -1));
    EXPECT_NEAR(4.5f, hit.distance, 1e-5f);
    EXPECT_EQ(Vector3f(0, 0, -1), hit.normal);
    EXPECT_NEAR(4.5f, hit.point.z, 1e-5f);
    EXPECT_EQ(2u, m_Manager->RaycastAll(kForward, 100.0f, -1).size());
    EXPECT_EQ(1u, m_Manager->RaycastAll(kForward, 100.0f, -5).size());
    EXPECT_TRUE(m_Manager->RaycastAny(kForward, 100.0f, -1));
}

TEST_F(RaycastTest, TriggersAreHitOnlyWhileRaysHitTriggers)
{
    GameObject& trigger = Box("Trigger", Vector3f(0, 0, 5), Vector3f::one, false);
    Box("Behind", Vector3f(0, 0, 10), Vector3f::one, false);
    Get<BoxCollider>(trigger).SetIsTrigger(true);
    EXPECT_EQ("Trigger", Closest(-1));
    m_Manager->SetRaycastsHitTriggers(false);
    EXPECT_EQ("Trigger", Closest(-1)) << "the setting reaches a trigger when its state is applied again";
    // The value is the same as before, yet the call must still apply the state: that is how the
    // changed setting reaches the shape.
    Get<BoxCollider>(trigger).SetIsTrigger(true);
    EXPECT_EQ("Behind", Closest(-1));
    m_Manager->SetRaycastsHitTriggers(true);
    // Waking the collider again is the other way to apply the setting.
    Get<BoxCollider>(trigger).AwakeFromLoad(0);
    EXPECT_EQ("Trigger", Closest(-1));
}

TEST_F(RaycastTest, InfiniteDistancesReachEverythingAndEmptyDirectionsNothing)
{
    Box("Distant", Vector3f(0, 0, 50000), Vector3f::one, false);
    RaycastHit hit;
    EXPECT_TRUE(m_Manager->RaycastClosest(kForward, std::numeric_limits<float>::infinity(), hit, -1));
    // Floats near 50000 are about 0.004 apart, hence the wider tolerance.
    EXPECT_NEAR(49999.5f, hit.distance, 0.01f);
    EXPECT_FALSE(m_Manager->RaycastClosest({ Vector3f::zero, Vector3f::zero }, 100.0f, hit, -1));
    EXPECT_TRUE(m_Manager->RaycastAll({ Vector3f::zero, Vector3f::zero }, 100.0f, -1).empty());
}

TEST_F(RaycastTest, ColliderRaysTestOnlyTheirOwnShape)
{
    GameObject& near = Box("Near", Vector3f(0, 0, 5), Vector3f::one, true);
    GameObject& far = Box("Far", Vector3f(0, 0, 10), Vector3f::one, false);
    RaycastHit hit;
    // Near stands in front of Far on the same line, so a scene ray would have stopped at it.
    ASSERT_TRUE(Get<BoxCollider>(far).Raycast(kForward, 100.0f, hit));
    EXPECT_EQ(&Get<BoxCollider>(far), hit.collider);
    EXPECT_NEAR(9.5f, hit.distance, 1e-5f);
    EXPECT_FALSE(Get<BoxCollider>(far).Raycast(kForward, 9.0f, hit));
    near.Deactivate();
    EXPECT_FALSE(Get<BoxCollider>(near).Raycast(kForward, 100.0f, hit)) << "no shape, no hit";
    EXPECT_EQ("Far", Closest(-1)) << "inactive game objects are out of the scene";
}

// A static collider's moves reach the scene when it is next read: every read meets it where
// its transform last put it, and one that left before the read leaves nothing behind.
TEST_F(RaycastTest, MovedStaticCollidersAreMetWhereTheirTransformsNowAre)
{
    // Makes seven moves with no read between them, ending at z = 12. The front face is then at
    // 11.5, and an answer from an earlier place would differ by at least 1.
    auto moved = [this](const char* name, float y) -> GameObject& {
        // It starts off the rays' line, so that only the moves bring it there.
        GameObject& go = Box(name, Vector3f(10, y, 5), Vector3f::one, false);
        for (float z = 6; z <= 12; z += 1)
            go.GetTransform().SetPosition(Vector3f(0, y, z));
        return go;
    };
    // Each kind of read gets its own new mover. With a shared one, the first read could bring the
    // scene up to date and hide a failure in the next.
    const struct
    {
        const char* read;
        std::function<void(BoxCollider&)> check;
    } reads[] = {
        { "a scene ray",
          [this](BoxCollider& collider) {
              RaycastHit hit;
              // A failed ASSERT returns from this lambda only, so the loop below still destroys
              // the mover and goes on.
              ASSERT_TRUE(m_Manager->RaycastClosest(kForward, 100.0f, hit, -1));
              EXPECT_EQ(&collider, hit.collider);
              EXPECT_NEAR(11.5f, hit.distance, 1e-5f);
          } },
        { "its own ray",
          [this](BoxCollider& collider) {
              RaycastHit hit;
              ASSERT_TRUE(collider.Raycast(kForward, 100.0f, hit));
              EXPECT_NEAR(11.5f, hit.distance, 1e-5f);
          } },
        { "its bounds", [](BoxCollider& collider) { EXPECT_NEAR(12.0f, collider.GetBounds().m_Center.z, 1e-5f); } },
    };
    for (const auto& read : reads)
    {
        SCOPED_TRACE(read.read);
        GameObject& go = moved("Mover", 0);
        read.check(Get<BoxCollider>(go));
        // Removed so that it cannot stand in the way of the next mover's rays.
        DestroyObjectWithComponents(&go);
    }
    // Both boxes leave with their moves not yet read.
    moved("Deactivated", 0).Deactivate();
    DestroyObjectWithComponents(&moved("Destroyed", 0));
    EXPECT_EQ("none", Closest(-1)) << "left before the read";

    // The floor starts at x 8 to 12, clear of the ball at x = 0. Once moved, its top is at -1 +
    // 0.5 = -0.5, so the unit ball rests with its centre at 0. Had the step used the old place,
    // the ball would fall past.
    GameObject& floor = Box("Floor", Vector3f(10, -1, 0), Vector3f(4, 1, 4), false);
    floor.GetTransform().SetPosition(Vector3f(0, -1, 0));
    GameObject& ball = Box("Ball", Vector3f(0, 1, 0), Vector3f::one, true);
    Steps(100);
    EXPECT_NEAR(0.0f, ball.GetTransform().GetPosition().y, 0.05f) << "a step meets the floor where it was moved";
}
