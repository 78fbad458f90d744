/*
 * Drives real agents through component, manager and Detour crowd on one mesh built for the whole
 * suite. Each fixture test gets a fresh manager initialised on that mesh, and agents join its
 * crowd as their objects are activated. Frame moves the game clock and then calls the player
 * loop's navigation service, which updates the manager, so paths and positions change only when
 * frames run. Results are read from the agent, its transform or its crowd slot, and some tests
 * edit the slot to force a state. The heading functions are tested on plain numbers without a
 * crowd.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <recastnavigation/DetourNavMeshQuery.h>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/tests/NavMeshTestWorld.h"

ORVEX_REGISTER_TEST_CLASS(NavMeshAgent)

namespace
{
const float kPi = 3.14159265F;
// Stands for an unknown remaining distance and for a heading that is not set yet.
const float kInf = std::numeric_limits<float>::infinity();

// Detour allocates meshes with its own allocator, so they must go back through dtFreeNavMesh and
// not through delete.
struct MeshDeleter
{
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
typedef std::unique_ptr<dtNavMesh, MeshDeleter> MeshPtr;

class NavMeshAgentTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite() { s_Mesh.reset(BuildTestNavMesh(FloorWithObstacle())); }
    static void TearDownTestSuite() { s_Mesh.reset(); }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_NE(nullptr, s_Mesh);
        CreateNavMeshManager();
        GetNavMeshManager().Initialize(s_Mesh.get(), nullptr);
    }
    void TearDown() override
    {
        // The agents have to go while the manager still exists, as they hold slots in its crowd.
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        DestroyNavMeshManager();
        GameObjectTest::TearDown();
    }

    NavMeshAgent& NewAgent(const Vector3f& position)
    {
        // The object starts inactive and is activated last, so the agent enters the crowd at the
        // given position and not at the place where the object was created.
        GameObject& go = NewGameObject("Agent", false);
        go.GetComponent<Transform>().SetPosition(position);
        NavMeshAgent* agent = static_cast<NavMeshAgent*>(Object::Produce(ClassID(NavMeshAgent), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(agent);
        go.Activate();
        m_Objects.push_back(&go);
        return *agent;
    }

    // One frame of dt through the player loop's navigation step.
    void Frame(float dt)
    {
        // The clock goes first because the manager's update reads the delta time of the current
        // frame.
        AdvanceGameTime(dt);
        GetPlayerLoopService<NavigationServices>().UpdateNavMesh();
    }
    // Frames until the agent's path is planned (the crowd plans on its update).
    void FramesUntilPlanned(NavMeshAgent& agent)
    {
        // Gives up after ten frames without failing, so a test that relies on the path has to
        // check HasPath itself.
        for (int i = 0; i < 10 && !agent.HasPath(); ++i)
            Frame(0.05F);
    }

    static Vector3f PositionOf(NavMeshAgent& agent) { return agent.GetTransform().GetPosition(); }
    // The agent must be in the crowd, since Detour returns null for index -1. The reference points
    // into the crowd's own storage, so take it anew after the crowd grows or is replaced.
    const dtCrowdAgent& Slot(NavMeshAgent& agent) { return *GetNavMeshManager().GetCrowd()->getAgent(agent.GetCrowdIndex()); }

    static MeshPtr s_Mesh;
    std::vector<GameObject*> m_Objects;
};
MeshPtr NavMeshAgentTest::s_Mesh;

// The player loop reaches the manager only while the settings class has installed it.
class NavMeshLoopInstalled : public NavigationServices
{
public:
    // Takes the manager by reference with no null check, so Frame may run only between the
    // fixture's SetUp and TearDown.
    void UpdateNavMesh() override { GetNavMeshManager().Update(); }
};
NavMeshLoopInstalled s_Loop;
struct InstallLoop
{
    // Runs during static initialisation; s_Loop is defined above it in the same file and is
    // therefore constructed before its address is handed out.
    InstallLoop() { InstallPlayerLoopService<NavigationServices>(&s_Loop); }
} s_InstallLoop;
}

TEST_F(NavMeshAgentTest, TheCrowdIsSetUpFromTheMeshWithFourAvoidancePresets)
{
    dtCrowd* crowd = GetNavMeshManager().GetCrowd();
    ASSERT_NE(nullptr, crowd);
    // r = 10 x the tile's walkable radius of 0.3.
    EXPECT_FLOAT_EQ(6.0F, crowd->getQueryExtents()[0]);
    // Detour derives the extents from the largest agent radius r, here 3: 2r = 6 sideways and 1.5r
    // = 4.5 in height.
    EXPECT_FLOAT_EQ(4.5F, crowd->getQueryExtents()[1]);
    EXPECT_FLOAT_EQ(6.0F, crowd->getQueryExtents()[2]);
    EXPECT_EQ(nullptr, GetNavMeshManager().GetHeightQuery()) << "no height fields, no height query";

    const dtObstacleAvoidanceParams& base = *crowd->getObstacleAvoidanceParams(0);
    struct Preset { int set, divisions, rings, depth; };
    // The sets differ in how many velocities Detour tries, which is (divisions x rings + 1) for
    // each depth pass: set 1 tries 11 x 1 = 11 and set 4 tries 22 x 3 = 66. The values compared
    // with set 0 must stay equal.
    const Preset presets[] = { { 1, 5, 2, 1 }, { 2, 5, 2, 2 }, { 3, 7, 2, 3 }, { 4, 7, 3, 3 } };
    for (const Preset& p : presets)
    {
        SCOPED_TRACE(p.set);
        const dtObstacleAvoidanceParams& set = *crowd->getObstacleAvoidanceParams(p.set);
        EXPECT_EQ(p.divisions, set.adaptiveDivs);
        EXPECT_EQ(p.rings, set.adaptiveRings);
        EXPECT_EQ(p.depth, set.adaptiveDepth);
        EXPECT_EQ(base.velBias, set.velBias);
        EXPECT_EQ(base.weightToi, set.weightToi);
        EXPECT_EQ(base.gridSize, set.gridSize);
    }
}

TEST_F(NavMeshAgentTest, TheSameMeshKeepsItsAgentsAndAnotherMeshOrNoneSendsThemAway)
{
    NavMeshAgent& a = NewAgent(Vector3f(2, 0, 2));
    NavMeshAgent& b = NewAgent(Vector3f(4, 0, 2));
    ASSERT_EQ(0, a.GetCrowdIndex());
    ASSERT_EQ(1, b.GetCrowdIndex());

    GetNavMeshManager().Initialize(s_Mesh.get(), nullptr);
    EXPECT_EQ(0, a.GetCrowdIndex());
    EXPECT_EQ(1, b.GetCrowdIndex());

    // Same geometry at another address: the manager tells meshes apart by pointer, not by content.
    MeshPtr other(BuildTestNavMesh(FloorWithObstacle()));
    GetNavMeshManager().Initialize(other.get(), nullptr);
    EXPECT_EQ(-1, a.GetCrowdIndex());
    EXPECT_EQ(-1, b.GetCrowdIndex());
    ASSERT_NE(nullptr, GetNavMeshManager().GetCrowd());
    EXPECT_EQ(0, GetNavMeshManager().GetCrowd()->getActiveAgents(nullptr, 0));

    // Agents that were sent away do not rejoin by themselves, so this one is put into the new
    // crowd by hand.
    a.RemoveFromManager();
    a.AddToManager();
    ASSERT_EQ(0, a.GetCrowdIndex());
    // This must also happen before the test ends, because the second mesh is freed on leaving the
    // scope, ahead of TearDown.
    GetNavMeshManager().Initialize(nullptr, nullptr);
    EXPECT_EQ(-1, a.GetCrowdIndex()) << "a scene without a mesh empties the crowd";
    EXPECT_EQ(nullptr, GetNavMeshManager().GetCrowd());
    Frame(0.1F);  // nothing to update
}

TEST_F(NavMeshAgentTest, AFullCrowdGrowsAndEveryAgentKeepsItsSlotPathAndWay)
{
    // Four agents fill the first crowd; one leaves a hole; two more make it grow twice over its first size.
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 4; ++i)
        agents.push_back(&NewAgent(Vector3f(2.0F + i, 0, 2)));
    ASSERT_EQ(4, GetNavMeshManager().GetCrowd()->getAgentCount());
    for (NavMeshAgent* agent : agents)
        ASSERT_TRUE(agent->SetDestination(PositionOf(*agent) + Vector3f(0, 0, 14)));
    FramesUntilPlanned(*agents[0]);
    agents[1]->RemoveFromManager();
    Frame(0.05F);

    agents[1]->AddToManager();
    EXPECT_EQ(1, agents[1]->GetCrowdIndex()) << "the hole is taken before the crowd grows";
    // These bring the total to nine agents: the fifth doubles the crowd from 4 to 8 slots, and the
    // ninth doubles it again to 16.
    for (int i = 0; i < 5; ++i)
        agents.push_back(&NewAgent(Vector3f(12.0F + i, 0, 2)));
    // Fetched only after the last agent was added, as growth can leave an earlier pointer stale.
    dtCrowd* crowd = GetNavMeshManager().GetCrowd();
    EXPECT_EQ(16, crowd->getAgentCount());
    for (int i = 0; i < (int)agents.size(); ++i)
    {
        EXPECT_EQ(i, agents[i]->GetCrowdIndex());
        // The user data leads from a slot back to its agent, so growth has to carry it over.
        EXPECT_EQ(agents[i], crowd->getAgent(i)->params.userData);
    }
    EXPECT_TRUE(agents[0]->HasPath()) << "a planned path survives the growth";
    // Leaving the crowd cost this agent its path, so it needs a new destination before the walk.
    ASSERT_TRUE(agents[1]->SetDestination(Vector3f(3, 0, 16)));

    // 600 frames of 0.05 are 30 seconds for a walk of 14 units.
    for (int f = 0; f < 600; ++f)
        Frame(0.05F);
    for (int i : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE(i);
        EXPECT_GT(PositionOf(*agents[i]).z, 15.0F) << "walked on in the grown crowd";
    }
}

TEST_F(NavMeshAgentTest, AnAgentWalksAroundTheObstacleAndStopsWithinItsStoppingDistance)
{
    NavMeshAgent& agent = NewAgent(Vector3f(10, 0, 2));
    agent.stoppingDistance = 1.0F;
    ASSERT_TRUE(agent.SetDestination(Vector3f(10, 0, 18)));
    EXPECT_NEAR(18.0F, agent.GetDestination().z, 0.3F);

    float widest = 0.0F;
    for (int i = 0; i < 400 && !agent.GetFlag(NavMeshAgent::kWithinStoppingDistance); ++i)
    {
        Frame(0.05F);
        Vector3f p = PositionOf(agent);
        widest = std::max(widest, std::fabs(p.x - 10.0F));
        // The straight line at x 10 runs through the box, so over this stretch the agent has to be
        // out at one side.
        if (p.z > 6.0F && p.z < 14.0F)
        {
            ASSERT_GT(std::fabs(p.x - 10.0F), 2.0F) << "the agent went through the box at z " << p.z;
        }
    }
    ASSERT_TRUE(agent.GetFlag(NavMeshAgent::kWithinStoppingDistance));
    // Proves the detour even if no frame happened to fall into the stretch checked above.
    EXPECT_GT(widest, 2.0F);
    // The loop ended on the first frame that raised the flag. To get from 1.0 to below 0.5 within
    // one frame of 0.05, the agent would have to move at 10 units a second.
    float remaining = agent.GetRemainingDistance();
    EXPECT_LT(remaining, 1.0F);
    EXPECT_GT(remaining, 0.5F) << "it stops at the stopping distance, not at the destination";

    Vector3f stopped = PositionOf(agent);
    for (int i = 0; i < 10; ++i)
        Frame(0.05F);
    EXPECT_LT(Magnitude(PositionOf(agent) - stopped), 0.05F) << "a stopped agent stays where it stopped";
}

TEST_F(NavMeshAgentTest, WithoutAStoppingDistanceTheAgentWalksToTheEnd)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(6, 0, 2)));
    // Ten seconds for 4 units, so the flag is also checked long after the agent has arrived.
    for (int i = 0; i < 200; ++i)
    {
        Frame(0.05F);
        ASSERT_FALSE(agent.GetFlag(NavMeshAgent::kWithinStoppingDistance)) << "frame " << i;
    }
    EXPECT_LT(Magnitude(PositionOf(agent) - Vector3f(6, 0, 2)), 0.2F);
}

TEST_F(NavMeshAgentTest, RemainingDistanceIsFiniteForAFullPathAndInfiniteForAPartialOne)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(6, 0, 2)));
    FramesUntilPlanned(agent);
    ASSERT_TRUE(agent.HasPath());
    EXPECT_FALSE(agent.IsPathPartial());
    EXPECT_NEAR(4.0F, agent.GetRemainingDistance(), 0.5F);

    // The box's top is reached only by the link down from it, never from the floor.
    ASSERT_TRUE(agent.SetDestination(Vector3f(10, 3, 10)));
    // The destination is accepted because a polygon lies there; that it cannot be reached shows
    // only once the crowd has planned. The path then ends short of it, so no length to the
    // destination exists.
    for (int i = 0; i < 10 && !agent.IsPathPartial(); ++i)
        Frame(0.05F);
    ASSERT_TRUE(agent.IsPathPartial());
    EXPECT_EQ(kInf, agent.GetRemainingDistance());
}

TEST_F(NavMeshAgentTest, ASecondDestinationOnTheSamePolygonAdjustsTheTargetWithoutANewRequest)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(3, 0, 3)));
    FramesUntilPlanned(agent);
    ASSERT_EQ(DT_CROWDAGENT_TARGET_VALID, Slot(agent).targetState);
    dtPolyRef polygon = Slot(agent).targetRef;

    // No frame runs between this call and the checks. A new request would have taken the slot out
    // of the valid state at once, so an unchanged state proves that just the target point moved.
    ASSERT_TRUE(agent.SetDestination(Vector3f(3.2F, 0, 3.1F)));
    ASSERT_EQ(polygon, Slot(agent).targetRef) << "the fixture's points must share a polygon";
    EXPECT_EQ(DT_CROWDAGENT_TARGET_VALID, Slot(agent).targetState) << "no new path request";
    EXPECT_NEAR(3.2F, Slot(agent).targetPos[0], 1e-4F);
    EXPECT_NEAR(3.2F, agent.GetDestination().x, 1e-4F);
}

TEST_F(NavMeshAgentTest, OperationsOutsideTheCrowdAndDestinationsOffTheMeshAreRefused)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(4, 0, 4)));
    Vector3f kept = agent.GetDestination();
    EXPECT_FALSE(agent.SetDestination(Vector3f(100, 0, 100))) << "no polygon within the extents";
    EXPECT_EQ(kept.x, agent.GetDestination().x);
    // A destination off the mesh is refused silently, unlike the calls outside the crowd below,
    // which each log one error.
    EXPECT_EQ(0, (int)m_Log.Entries().size());

    agent.RemoveFromManager();
    struct Case { const char* name; std::function<void()> call; };
    const Case cases[] = {
        { "SetDestination", [&] { EXPECT_FALSE(agent.SetDestination(Vector3f(4, 0, 4))); } },
        { "ResetPath", [&] { agent.ResetPath(); } },
        { "GetRemainingDistance", [&] { EXPECT_EQ(kInf, agent.GetRemainingDistance()); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = std::string("\"") + c.name + "\" can only be called on an active agent that has been placed on a NavMesh.";
        int before = m_Log.Count(text);
        c.call();
        EXPECT_EQ(before + 1, m_Log.Count(text));
    }
    EXPECT_FALSE(agent.HasPath());
    EXPECT_FALSE(agent.IsPathValid());
}

TEST_F(NavMeshAgentTest, AnInvalidatedPathIsPlannedAgainInTheSameFrame)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(6, 0, 6)));
    FramesUntilPlanned(agent);
    dtCrowdAgent* slot = GetNavMeshManager().GetCrowd()->getEditableAgent(agent.GetCrowdIndex());
    // Fails the target by hand, as the crowd does when it cannot plan a path.
    slot->targetState = DT_CROWDAGENT_TARGET_FAILED;
    ASSERT_FALSE(agent.IsPathValid());

    Frame(0.05F);
    EXPECT_TRUE(agent.IsPathValid());
    EXPECT_NE(DT_CROWDAGENT_TARGET_NONE, slot->targetState);
    EXPECT_NEAR(6.0F, slot->targetPos[0], 0.3F) << "towards the stored destination";

    // With autoRepath off, the same failure has to outlast the frame.
    agent.autoRepath = false;
    slot->targetState = DT_CROWDAGENT_TARGET_FAILED;
    Frame(0.05F);
    EXPECT_FALSE(agent.IsPathValid());
}

TEST_F(NavMeshAgentTest, APausedFrameMovesNothingAndUpdatePositionOffKeepsTheTransform)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 2)));
    for (int i = 0; i < 10; ++i)
        Frame(0.05F);
    // Taken from the slot and not the transform, so that it shows whether the crowd itself moved.
    float x = Slot(agent).npos[0];
    GetTimeManager().SetTimeScale(0.0F);
    Frame(0.05F);
    EXPECT_EQ(0.0F, GetTimeManager().GetDeltaTime());
    EXPECT_EQ(x, Slot(agent).npos[0]) << "delta time 0 leaves the crowd alone";
    // Restored at once, since the frames below need time to pass again.
    GetTimeManager().SetTimeScale(1.0F);

    // From here the crowd goes on moving the slot while the transform stays behind.
    agent.SetFlag(NavMeshAgent::kUpdatePosition, false);
    Vector3f kept = PositionOf(agent);
    for (int i = 0; i < 10; ++i)
        Frame(0.05F);
    EXPECT_GT(Slot(agent).npos[0], x + 0.5F);
    EXPECT_EQ(kept.x, PositionOf(agent).x);
}

TEST(NavMeshHeading, TurnsAtMostAtTheAngularSpeedAndSlowAgentsByTheirShareOfTheAngle)
{
    struct Case { float heading, vx, vz, angularSpeed, dt, expected; };
    // Speed 0.1 over half a second: 0.5 x 1.571 x 1.1 = 0.864 radians, about 49.5 degrees and far
    // below the cap of 720 x 0.5 = 360.
    const float slowStep = 0.5F * (kPi / 2) * 1.1F;
    // Headings count from +z towards +x, so velocity (1, 0) means pi / 2. In the case across pi
    // the result is 3.283: it runs on past pi and is not wrapped back to -3.
    const Case cases[] = {
        { 0, 1, 0, 120, 0.5F, kPi / 3 },               // capped by 120 degrees a second
        { 0, 1, 0, 120, 5.0F, kPi / 2 },               // never past the target
        { 0, 0.1F, 0, 720, 0.5F, slowStep },           // slow: the angle times (speed + 1)
        { 0, -1, 0, 120, 0.5F, -kPi / 3 },             // turns the short way, to the left
        { 3.0F, std::sin(-3.0F), std::cos(-3.0F), 3600, 1.0F, 3.0F + (2 * kPi - 6.0F) },  // across pi
        { 1.0F, 0.01F, 0.01F, 120, 0.5F, 1.0F },       // too slow to turn at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.heading << " towards (" << c.vx << ", " << c.vz << ")");
        EXPECT_NEAR(c.expected, NavMeshTurnHeading(c.heading, c.vx, c.vz, c.angularSpeed, c.dt), 1e-4F);
    }
    // The difference runs from the first angle to the second, and a half turn, equally short both
    // ways, comes out positive.
    EXPECT_NEAR(-kPi / 2, NavMeshDeltaAngle(kPi / 2, 0), 1e-5F);
    EXPECT_NEAR(kPi, NavMeshDeltaAngle(0, kPi), 1e-5F);
}

TEST_F(NavMeshAgentTest, TheTransformFollowsTheHeadingEveryFrame)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    agent.angularSpeed = 120.0F;
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 2)));
    float previous = 0.0F;
    for (int i = 0; i < 40; ++i)
    {
        Frame(0.05F);
        if (agent.GetHeading() == kInf)
            continue;
        // The cap is 120 x 0.05 = 6 degrees a frame, so the quarter turn needs at least 15 of the
        // 40 frames.
        EXPECT_LE(std::fabs(agent.GetHeading() - previous), 120.0F * kPi / 180.0F * 0.05F + 1e-4F) << "frame " << i;
        previous = agent.GetHeading();
        Vector3f forward = agent.GetTransform().TransformDirection(Vector3f(0, 0, 1));
        EXPECT_NEAR(std::sin(previous), forward.x, 1e-3F);
        EXPECT_NEAR(std::cos(previous), forward.z, 1e-3F);
    }
    EXPECT_NEAR(kPi / 2, agent.GetHeading(), 0.05F) << "walking along +x it faces +x";
}

// The heading goes to the transform as it is: the local rotation is the parent's inverse times
// the heading's rotation, not normalised even when the parent's rotation is slightly off unit.
TEST_F(NavMeshAgentTest, TheHeadingIsWrittenWithoutNormalising)
{
    NavMeshAgent& agent = NewAgent(Vector3f(2, 0, 2));
    GameObject& parent = NewGameObject("Parent");
    // Listed after the agent's object, which becomes its child. TearDown destroys whole
    // hierarchies in list order, so a parent listed first would take the child along and leave a
    // dead pointer in the list.
    m_Objects.push_back(&parent);
    agent.GetTransform().SetParent(&parent.GetComponent<Transform>());
    const Quaternionf offUnit(0, 0, 0, 1.01F);
    parent.GetComponent<Transform>().SetLocalRotationRaw(offUnit);
    ASSERT_TRUE(agent.SetDestination(Vector3f(8, 0, 2)));
    for (int i = 0; i < 10; ++i)
        Frame(0.05F);
    ASSERT_NE(kInf, agent.GetHeading());
    // The conjugate keeps the parent's length, so the result is 1.01 times a unit rotation.
    // Normalising would make that factor 1, and a true inverse would make it 1 / 1.01, about 0.99;
    // both would fail the checks below.
    Quaternionf expected = Conjugate(offUnit) * AxisAngleToQuaternion(Vector3f(0, 1, 0), agent.GetHeading());
    const Quaternionf& local = agent.GetTransform().GetLocalRotation();
    EXPECT_FLOAT_EQ(expected.x, local.x);
    EXPECT_FLOAT_EQ(expected.y, local.y);
    EXPECT_FLOAT_EQ(expected.z, local.z);
    EXPECT_FLOAT_EQ(expected.w, local.w);
}
