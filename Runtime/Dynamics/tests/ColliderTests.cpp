/*
 * Checks how a box collider keeps its kit shape in step with scale, size, layer, activation and
 * parenting, and how a memory stream reads and grows. A box test typically makes a box, changes it
 * through the component or its game object, and then inspects the kit shape. The shape is fetched
 * anew for each check, because a change may replace it or remove it. The stream test at the end
 * runs without the physics fixture.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"

#include "Runtime/Dynamics/MemoryStream.h"

namespace
{
class ColliderTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        SetColliderFitBoundsProvider(nullptr);
        PhysicsTest::TearDown();
    }
    // The kit gives half sizes, so a box of size 2 reads 1. The shape pointer is not tested here,
    // so the collider must have a shape when this is called.
    static pk::Vec3 HalfExtents(GameObject& go) { return Get<BoxCollider>(go).GetShape()->getDimensions(); }
    static Vector3f ShapePosition(GameObject& go) { return FromKit(Get<BoxCollider>(go).GetShape()->getGlobalPose().p); }
};

bool FitTwoByFour(GameObject& go, AABB& bounds)
{
    bounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 0.5f));
    // The bounds are filled in either way, but only the object named Fitted reports success; for
    // any other name the caller has to ignore them and use the defaults.
    return go.GetName() == std::string("Fitted");
}
}

TEST_F(ColliderTest, BoxSizeFollowsTheLossyScale)
{
    GameObject& go = Box("Box", Vector3f::zero, Vector3f(2, 4, 6), false);
    go.GetTransform().SetLocalScale(Vector3f(1, -2, 0.5f));
    pk::Vec3 half = HalfExtents(go);
    // Each value is size times scale without its sign, halved: 2 * 1 / 2 = 1, 4 * 2 / 2 = 4 and 6
    // * 0.5 / 2 = 1.5.
    EXPECT_FLOAT_EQ(1.0f, half.x);
    EXPECT_FLOAT_EQ(4.0f, half.y);
    EXPECT_FLOAT_EQ(1.5f, half.z);
    Get<BoxCollider>(go).SetSize(Vector3f(1, 1, 1));
    // The scale of -2 still applies to the new size: 1 * 2 / 2 = 1.
    EXPECT_FLOAT_EQ(1.0f, HalfExtents(go).y);
    AABB bounds = Get<BoxCollider>(go).GetBounds();
    EXPECT_NEAR(0.25f, bounds.m_Extent.z, 1e-5f);
}

TEST_F(ColliderTest, IllegalSizesAreRefusedWithTheirMessage)
{
    GameObject& go = Box("Box", Vector3f::zero, Vector3f::one, false);
    // A NaN in one component is enough: the collider must end up without a shape and log the
    // error.
    Get<BoxCollider>(go).SetSize(Vector3f(1, std::numeric_limits<float>::quiet_NaN(), 1));
    Get<BoxCollider>(go).ReCreate();
    EXPECT_EQ(nullptr, Get<BoxCollider>(go).GetShape());
    EXPECT_TRUE(m_Log.Has("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.", kError));
    Get<BoxCollider>(go).SetSize(Vector3f::one);
    Get<BoxCollider>(go).AwakeFromLoad(0);
    EXPECT_NE(nullptr, Get<BoxCollider>(go).GetShape()) << "the component stays usable";
}

TEST_F(ColliderTest, LayerChangesMoveTheShapeAtOnce)
{
    GameObject& go = Box("Box", Vector3f::zero, Vector3f::one, false);
    EXPECT_EQ(0, Get<BoxCollider>(go).GetShape()->getGroup());
    go.SetLayer(9);
    EXPECT_EQ(9, Get<BoxCollider>(go).GetShape()->getGroup());
}

TEST_F(ColliderTest, SettingTheSameCentreStillReplacesTheShape)
{
    GameObject& go = Box("Box", Vector3f::zero, Vector3f::one, false);
    Get<BoxCollider>(go).SetCenter(Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(1.0f, ShapePosition(go).y);
    // With transform messages off the collider misses the move, so its shape stays at x 0 while
    // the transform is at 5. Setting an equal centre must then rebuild the shape from the current
    // transform; a setter that skipped equal values would leave x at 0.
    m_Manager->SetTransformMessageEnabled(false);
    go.GetTransform().SetPosition(Vector3f(5, 0, 0));
    m_Manager->SetTransformMessageEnabled(true);
    EXPECT_FLOAT_EQ(0.0f, ShapePosition(go).x) << "the move was not heard";
    Get<BoxCollider>(go).SetCenter(Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(5.0f, ShapePosition(go).x);
    EXPECT_FLOAT_EQ(1.0f, ShapePosition(go).y);
}

TEST_F(ColliderTest, NewBoxesFitTheRenderedBoundsOrAreUnitCubes)
{
    SetColliderFitBoundsProvider(FitTwoByFour);
    GameObject& fitted = NewGameObject("Fitted");
    AddComponent(fitted, "BoxCollider");
    // The size is twice the extent of the provider's bounds: 2 * (1, 2, 0.5) = (2, 4, 1).
    EXPECT_EQ(Vector3f(2, 4, 1), Get<BoxCollider>(fitted).GetSize());
    EXPECT_EQ(Vector3f(0, 1, 0), Get<BoxCollider>(fitted).GetCenter());
    GameObject& empty = NewGameObject("Empty");
    AddComponent(empty, "BoxCollider");
    EXPECT_EQ(Vector3f::one, Get<BoxCollider>(empty).GetSize());
    EXPECT_EQ(Vector3f::zero, Get<BoxCollider>(empty).GetCenter());
}

TEST_F(ColliderTest, EnablingAndActivationOwnTheShape)
{
    GameObject& go = Box("Box", Vector3f::zero, Vector3f::one, false);
    BoxCollider& collider = Get<BoxCollider>(go);
    collider.SetEnabled(false);
    EXPECT_EQ(nullptr, collider.GetShape());
    // The box was the only object in the scene, so disabling its collider must remove the static
    // actor along with the shape.
    EXPECT_EQ(0u, GetDynamicsScene().getNbActors());
    collider.SetEnabled(true);
    EXPECT_NE(nullptr, collider.GetShape());
    go.Deactivate();
    EXPECT_EQ(nullptr, collider.GetShape());
    go.Activate();
    EXPECT_NE(nullptr, collider.GetShape());
}

TEST_F(ColliderTest, ChildCollidersJoinTheNearestBodyAndLeaveWhenReparented)
{
    GameObject& body = Box("Body", Vector3f::zero, Vector3f::one, true);
    GameObject& child = Box("Child", Vector3f(2, 0, 0), Vector3f::one, false);
    child.GetTransform().SetParent(&body.GetTransform());
    EXPECT_EQ(&Get<Rigidbody>(body), Get<BoxCollider>(child).GetRigidbody());
    // The body's own shape and the child's make two. The child keeps its place 2 units along x,
    // now as an offset within the body's actor.
    EXPECT_EQ(2u, Get<Rigidbody>(body).GetActor()->getNbShapes());
    EXPECT_NEAR(2.0f, FromKit(Get<BoxCollider>(child).GetShape()->getLocalPose().p).x, 1e-5f);
    child.GetTransform().SetParent(nullptr);
    EXPECT_EQ(nullptr, Get<BoxCollider>(child).GetRigidbody()) << "static again";
    EXPECT_EQ(1u, Get<Rigidbody>(body).GetActor()->getNbShapes());
}

TEST(MemoryStreamTest, ReadsStopAtTheCapacityAndStoresGrowTheBuffer)
{
    MemoryStream fresh(nullptr, 0);
    EXPECT_EQ(0.0, fresh.readDouble());
    uint8_t bytes[6] = { 1, 0, 2, 0, 0, 0 };
    MemoryStream borrowed(bytes, sizeof(bytes));
    // The word takes 2 bytes and the dword the other 4, so the third read finds nothing left. The
    // values 1 and 2 come from reading the low byte first.
    EXPECT_EQ(1, borrowed.readWord());
    EXPECT_EQ(2u, borrowed.readDword());
    EXPECT_EQ(0u, borrowed.readDword()) << "past the end: zero, and nothing read";
    MemoryStream owned(nullptr, 0);
    owned.storeDword(7).storeFloat(1.5f);
    // Only 4 + 4 = 8 bytes were stored, yet the first allocation is 4096.
    EXPECT_EQ(4096u, owned.GetCapacity());
    std::vector<uint8_t> big(5000, 3);
    owned.storeBuffer(big.data(), static_cast<uint32_t>(big.size()));
    // 8 + 5000 bytes do not fit into 4096, and the buffer grows by twice the request, 2 * 5000 =
    // 10000.
    EXPECT_EQ(4096u + 10000u, owned.GetCapacity());
    // Reading starts at the front although the stores have moved on, so the two positions are
    // separate. It also shows that the first 8 bytes survived the growth.
    EXPECT_EQ(7u, owned.readDword());
    EXPECT_EQ(1.5f, owned.readFloat());
    EXPECT_EQ(3, owned.readByte());
}
