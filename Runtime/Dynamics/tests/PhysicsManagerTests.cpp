/*
 * Checks that the physics manager's settings reach the kit and the scene, survive being written
 * and read back, and change how bodies move. Tests set values on m_Manager and read the result
 * from the SDK, the scene, the written bytes or a stepped box. The last two tests go through the
 * GameManager interface, which is how the per-frame hooks are called here. Several tests first set
 * values unlike the expected ones, so that a load or reset that did nothing would be noticed.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"
#include "Runtime/Misc/PlayerLoopServices.h"

#include <cstring>

namespace
{
class PhysicsManagerTest : public PhysicsTest
{
protected:
    // The offset of the solver count in the written bytes: where writing 6 and 7 differ.
    size_t SolverCountOffset()
    {
        m_Manager->SetSolverIterationCount(6);
        std::vector<uint8_t> six = WriteObject(*m_Manager);
        m_Manager->SetSolverIterationCount(7);
        std::vector<uint8_t> seven = WriteObject(*m_Manager);
        for (size_t i = 0; i < six.size(); i++)
            if (six[i] != seven[i])
                return i;
        return 0;
    }
};
}

TEST_F(PhysicsManagerTest, KitSettingsRoundTripThroughTheSdk)
{
    m_Manager->SetBounceThreshold(2.0f);
    m_Manager->SetSleepVelocity(0.5f);
    m_Manager->SetSleepAngularVelocity(0.25f);
    m_Manager->SetMaxAngularVelocity(9.0f);
    m_Manager->SetMinPenetrationForPenalty(0.02f);
    // The kit holds the bounce threshold with its sign reversed and the sleep velocity squared:
    // 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(-2.0f, GetPhysicsSDK()->getParameter(pk::kParamBounceThreshold));
    EXPECT_FLOAT_EQ(0.25f, GetPhysicsSDK()->getParameter(pk::kParamSleepLinVelSquared));
    std::vector<uint8_t> bytes = WriteObject(*m_Manager);

    // Each setting gets a different value, so the getters below can match only if the read
    // restored them.
    m_Manager->SetBounceThreshold(5.0f);
    m_Manager->SetSleepVelocity(3.0f);
    m_Manager->SetSleepAngularVelocity(3.0f);
    m_Manager->SetMaxAngularVelocity(1.0f);
    m_Manager->SetMinPenetrationForPenalty(0.5f);
    ReadObject(*m_Manager, bytes);
    EXPECT_FLOAT_EQ(2.0f, m_Manager->GetBounceThreshold());
    EXPECT_FLOAT_EQ(0.5f, m_Manager->GetSleepVelocity());
    EXPECT_FLOAT_EQ(0.25f, m_Manager->GetSleepAngularVelocity());
    EXPECT_FLOAT_EQ(9.0f, m_Manager->GetMaxAngularVelocity());
    EXPECT_FLOAT_EQ(0.02f, m_Manager->GetMinPenetrationForPenalty());
}

TEST_F(PhysicsManagerTest, SolverIterationCountLoadsClamped)
{
    size_t offset = SolverCountOffset();
    // Stops here when the field was not found, before the copies below overwrite the start of the
    // object.
    ASSERT_NE(0u, offset);
    std::vector<uint8_t> bytes = WriteObject(*m_Manager);
    // Loaded counts are held within 1 to 100: 0 and -3 become 1, 250 becomes 100 and 42 passes
    // unchanged.
    const std::pair<int32_t, int> cases[] = { { 0, 1 }, { -3, 1 }, { 250, 100 }, { 42, 42 } };
    for (const auto& c : cases)
    {
        std::memcpy(&bytes[offset], &c.first, 4);
        ReadObject(*m_Manager, bytes);
        EXPECT_EQ(c.second, m_Manager->GetSolverIterationCount()) << c.first;
    }
    m_Manager->SetSolverIterationCount(0);
    EXPECT_EQ(1, m_Manager->GetSolverIterationCount());
}

TEST_F(PhysicsManagerTest, LayerMatrixReadsOnlyTheUpperTriangle)
{
    // Clears bit 3 in the higher layer's entry, which is not consulted; the pair stays on until
    // entry 3 loses bit 5.
    m_Manager->SetLayerCollisionMask(5, 0xFFFFFFFFu & ~(1u << 3));
    EXPECT_TRUE(LayersCollide(3, 5)) << "entry 3 still has bit 5";
    m_Manager->SetLayerCollisionMask(3, 0xFFFFFFFFu & ~(1u << 5));
    EXPECT_FALSE(LayersCollide(3, 5));
    EXPECT_FALSE(LayersCollide(5, 3));

    // Layers that do not collide let a body fall through the ground.
    GameObject& ground = Box("Ground", Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10), false);
    GameObject& box = Box("Box", Vector3f(0, 1, 0), Vector3f::one, true);
    ground.SetLayer(3);
    box.SetLayer(5);
    Steps(60);
    // The ground's top is at -0.5 + 0.5 = 0 and a resting box would be at 0.5, so below -1 means
    // that it went through.
    EXPECT_LT(box.GetTransform().GetPosition().y, -1.0f);

    m_Manager->SetLayerCollisionMask(3, 0xFFFFFFFFu);
    box.GetTransform().SetPosition(Vector3f(0, 1, 0));
    // The body still has the speed of its fall, so it is stopped as well as moved back.
    Get<Rigidbody>(box).SetVelocity(Vector3f::zero);
    Steps(60);
    EXPECT_NEAR(0.5f, box.GetTransform().GetPosition().y, 0.05f) << "it rests on the ground again";
}

TEST_F(PhysicsManagerTest, ResetAndGravityReachTheScene)
{
    // Gravity is set to zero first, so -9.81 in the scene can come only from the reset.
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    m_Manager->Reset();
    m_Manager->AwakeFromLoad(0);
    EXPECT_FLOAT_EQ(-9.81f, GetDynamicsScene().getGravity().y);
    EXPECT_EQ(6, m_Manager->GetSolverIterationCount());
    EXPECT_FLOAT_EQ(0.01f, m_Manager->GetMinPenetrationForPenalty());
    for (uint32_t entry : m_Manager->GetLayerCollisionMatrix())
        EXPECT_EQ(0xFFFFFFFFu, entry);
}

TEST_F(PhysicsManagerTest, ADeepBodyIsWarnedAboutAndWrittenBackLast)
{
    GameObject* parent = &NewGameObject("Level0");
    for (int depth = 1; depth <= 63; depth++)
    {
        GameObject& child = NewGameObject("Level" + std::to_string(depth));
        child.GetTransform().SetParent(&parent->GetTransform());
        parent = &child;
    }
    // The loop leaves parent on Level63, the deepest object, with 63 ancestors above it; the
    // collider and the body go there.
    AddComponent(*parent, "BoxCollider");
    AddComponent(*parent, "Rigidbody");
    EXPECT_TRUE(m_Log.Has("Too deep hierarchy to perform rigidbody ordering", kError));
    float before = parent->GetTransform().GetPosition().y;
    Steps(3);
    EXPECT_LT(parent->GetTransform().GetPosition().y, before) << "bucket 63 is written back too";
}

// The per-frame hook before rendering ends with the skinned renderers' physics pass.
TEST_F(PhysicsManagerTest, ClothStepRunsTheSkinnedRenderersPhysicsPass)
{
    struct CountingRenderers : RendererServices
    {
        int physicsPasses = 0;
        void PhysicsSkinPass() override { ++physicsPasses; }
    } renderers;
    InstallPlayerLoopService<RendererServices>(&renderers);
    static_cast<GameManager&>(*m_Manager).BeforeRendering();
    static_cast<GameManager&>(*m_Manager).BeforeRendering();
    // The installed service is a local object, so it must be taken out before the test returns.
    InstallPlayerLoopService<RendererServices>(nullptr);
    EXPECT_EQ(2, renderers.physicsPasses);
}

TEST_F(PhysicsManagerTest, PlayerLoopHooksReachTheManager)
{
    GameObject& box = Box("Box", Vector3f(0, 10, 0), Vector3f::one, true);
    GameManager& hooks = *m_Manager;
    hooks.FixedUpdate();
    EXPECT_LT(box.GetTransform().GetPosition().y, 10.0f);
    EXPECT_NE(nullptr, hooks.Raycast(Vector3f(0, 20, 0), Vector3f(0, -1, 0), 100.0f, -1));
    // The ray from y 20 finds the box when it points down; pointing up it hits nothing, and a miss
    // gives null.
    EXPECT_EQ(nullptr, hooks.Raycast(Vector3f(0, 20, 0), Vector3f(0, 1, 0), 100.0f, -1));
    // For these hooks the test only checks that they can be called in this order with a body in
    // the scene.
    hooks.ZeroTimeScaleUpdate();
    hooks.BeforeFixedSteps();
    hooks.AfterFixedSteps();
    hooks.UpdateCharacterControllers();
    hooks.BeforeRendering();
    DestroyObjectWithComponents(&box);
    hooks.AfterWorldDestroyed();
    // The scene is asked for again here, because a reference taken before AfterWorldDestroyed
    // would belong to the replaced scene.
    EXPECT_FLOAT_EQ(-9.81f, GetDynamicsScene().getGravity().y) << "a new scene got the manager's settings";
}
