/*
 * Checks which game objects hear trigger, collision and joint-break messages, in what order, and
 * what a handler may do during delivery. A test attaches listeners with Listen, moves bodies,
 * advances the world with Steps and compares the lines that TakeHeard hands over. TakeHeard also
 * empties the record, so each comparison covers only what came since the last call. SetUp turns
 * gravity off, so bodies move only as a test tells them to; the joint test turns it on again. The
 * hook is shared by the listeners, and a test that sets it must clear it.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"

#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
class PhysicsEventTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        m_Manager->SetGravity(Vector3f::zero);
    }
};

// Keeps the lines that contain the given part, in their order. The match is case-sensitive: "ball"
// finds lines heard by that label but not "wall:OnCollisionEnter(Ball)", where the name has a
// capital.
std::vector<std::string> Only(const std::vector<std::string>& heard, const std::string& part)
{
    std::vector<std::string> kept;
    for (const std::string& line : heard)
        if (line.find(part) != std::string::npos)
            kept.push_back(line);
    return kept;
}
}

TEST_F(PhysicsEventTest, TriggersReachBothSidesAsEnterStayAndExit)
{
    GameObject& zone = Box("Zone", Vector3f::zero, Vector3f(2, 2, 2), false);
    Get<BoxCollider>(zone).SetIsTrigger(true);
    GameObject& ball = Box("Ball", Vector3f(5, 0, 0), Vector3f::one, true);
    Listen(zone, "zone");
    Listen(ball, "ball");
    Steps(1);
    // The zone reaches to x 1 and the ball starts at 5 - 0.5 = 4.5, so nothing overlaps yet.
    EXPECT_TRUE(TakeHeard().empty());
    Get<Rigidbody>(ball).SetPosition(Vector3f::zero);
    Steps(2);
    // Two steps give one enter and one stay for each side, with the trigger's side first in each
    // pair.
    EXPECT_EQ((std::vector<std::string>{ "zone:OnTriggerEnter(Ball)", "ball:OnTriggerEnter(Zone)", "zone:OnTriggerStay(Ball)",
                                         "ball:OnTriggerStay(Zone)" }),
              TakeHeard());
    Get<Rigidbody>(ball).SetPosition(Vector3f(5, 0, 0));
    Steps(1);
    EXPECT_EQ((std::vector<std::string>{ "zone:OnTriggerExit(Ball)", "ball:OnTriggerExit(Zone)" }), TakeHeard());
}

// A body moved to a layer the trigger's layer does not collide with has left the trigger: both
// sides hear the exit at the next step, and nothing after it.
TEST_F(PhysicsEventTest, ABodyMovedToAnExcludedLayerLeavesTheTrigger)
{
    // Clears bit 5 in entry 0. The entry of the lower layer decides a pair, so clearing bit 0 in
    // entry 5 would have no effect.
    m_Manager->SetLayerCollisionMask(0, 0xFFFFFFFFu & ~(1u << 5));
    GameObject& zone = Box("Zone", Vector3f::zero, Vector3f(2, 2, 2), false);
    Get<BoxCollider>(zone).SetIsTrigger(true);
    GameObject& ball = Box("Ball", Vector3f::zero, Vector3f::one, true);
    Listen(zone, "zone");
    Listen(ball, "ball");
    Steps(2);
    // Drops the enter and stay lines, so that the comparison below sees only what follows the
    // layer change.
    TakeHeard();
    ball.SetLayer(5);
    Steps(3);
    EXPECT_EQ((std::vector<std::string>{ "zone:OnTriggerExit(Ball)", "ball:OnTriggerExit(Zone)" }), TakeHeard());
}

TEST_F(PhysicsEventTest, CollisionsGoToTheBodyOrTheColliderSideBySideInEventOrder)
{
    GameObject& wall = Box("Wall", Vector3f::zero, Vector3f(1, 4, 4), false);
    GameObject& ball = Box("Ball", Vector3f(3, 0, 0), Vector3f::one, true);
    // The nose spans x 2.4 to 2.6 and the ball starts at 2.5, so the nose sticks out by 0.1
    // towards the wall and touches it first. That makes the child collider the one in contact.
    GameObject& child = Box("Nose", Vector3f(2.5f, 0, 0), Vector3f(0.2f, 0.2f, 0.2f), false);
    child.GetTransform().SetParent(&ball.GetTransform());
    PhysicsListener& wallListener = Listen(wall, "wall");
    PhysicsListener& ballListener = Listen(ball, "ball");
    Listen(child, "nose");
    Get<Rigidbody>(ball).SetVelocity(Vector3f(-20, 0, 0));
    std::vector<std::string> heard;
    // Stops at the first step that delivers anything, so the lines checked below all come from
    // that one step; 40 steps is the limit if the two never meet.
    for (int i = 0; i < 40 && heard.empty(); i++)
    {
        Steps(1);
        heard = TakeHeard();
    }
    ASSERT_EQ(4u, heard.size());
    // Enter to both sides, then stay to both sides; the static wall hears it on its own game
    // object, the body side on the body's, never the child collider's.
    std::vector<std::string> enters = Only(heard, "OnCollisionEnter");
    ASSERT_EQ(2u, enters.size());
    EXPECT_EQ(enters, std::vector<std::string>(heard.begin(), heard.begin() + 2));
    // The first four letters are the labels "wall" and "ball". They must differ, but which side
    // comes first is left open.
    EXPECT_NE(enters[0].substr(0, 4), enters[1].substr(0, 4));
    EXPECT_EQ(Only(heard, "Stay"), std::vector<std::string>(heard.begin() + 2, heard.end()));
    EXPECT_TRUE(Only(heard, "nose").empty());
    ASSERT_EQ(2u, wallListener.m_Collisions.size());
    const CollisionRecord& record = wallListener.m_Collisions[0];
    // A first contact sets both bits, which fits the enter and the stay arriving in the same step.
    EXPECT_EQ(pk::kNotifyStartTouch | pk::kNotifyTouch, record.events);
    // The body may be on either side of the record, and the static wall's side has a null body, so
    // the index is looked up first.
    int bodySide = record.bodies[0] ? 0 : 1;
    EXPECT_EQ(&Get<Rigidbody>(ball), record.bodies[bodySide]);
    EXPECT_EQ(nullptr, record.bodies[1 - bodySide]);
    EXPECT_EQ(&Get<BoxCollider>(wall), record.colliders[1 - bodySide]);
    float bodyVelocity = Get<Rigidbody>(ball).GetVelocity().x;
    // The wall stands still, so the relative velocity is the ball's own, or its negative when the
    // ball is the second side.
    EXPECT_NEAR(bodySide == 0 ? bodyVelocity : -bodyVelocity, record.relativeVelocity.x, 1.0f);
    EXPECT_FALSE(record.contacts.empty());

    Get<Rigidbody>(ball).SetPosition(Vector3f(10, 0, 0));
    Steps(1);
    // Builds the expected exits from the enters by changing only the word, so the exits must also
    // keep the same order of sides.
    std::vector<std::string> exits = enters;
    for (std::string& line : exits)
        line.replace(line.find("Enter"), 5, "Exit");
    EXPECT_EQ(exits, TakeHeard()) << "first side, then second side";
}

TEST_F(PhysicsEventTest, PairsWithoutCollisionHandlersAskForNoReports)
{
    GameObject& wall = Box("Wall", Vector3f::zero, Vector3f(1, 4, 4), false);
    GameObject& ball = Box("Ball", Vector3f(1.5f, 0, 0), Vector3f::one, true);
    PhysicsListener& a = Listen(wall, "wall");
    PhysicsListener& b = Listen(ball, "ball");
    // With no supported messages on either side the pair needs no contact reports. The masks
    // change after Listen, so both game objects are told to look at them again.
    a.m_SupportedMessages = b.m_SupportedMessages = 0;
    wall.SetSupportedMessagesDirty();
    ball.SetSupportedMessagesDirty();
    EXPECT_EQ(0, Get<BoxCollider>(wall).GetShape()->getActor().getGroup());
    // The gap is 1.5 - 0.5 - 0.5 = 0.5, which the ball crosses in 0.1 seconds, so the silence does
    // not come from a missed contact.
    Get<Rigidbody>(ball).SetVelocity(Vector3f(-5, 0, 0));
    Steps(20);
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(PhysicsEventTest, ABrokenJointHearsOfItAndIsDestroyed)
{
    m_Manager->SetGravity(Vector3f(0, -9.81f, 0));
    GameObject& weight = Box("Weight", Vector3f::zero, Vector3f::one, true);
    Get<Rigidbody>(weight).SetMass(10.0f);
    HingeJoint& hinge = *static_cast<HingeJoint*>(AddComponent(weight, "HingeJoint"));
    hinge.SetAnchor(Vector3f(0, 2, 0));
    // Holding 10 units of mass against gravity takes 98.1, well above 20, so the joint must break.
    hinge.SetBreakForce(20.0f);
    // The reference is invalid once the joint is destroyed, so the ID is kept to look it up
    // afterwards.
    int jointID = hinge.GetInstanceID();
    Listen(weight, "weight");
    Steps(3);
    std::vector<std::string> heard = TakeHeard();
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ("weight:OnJointBreak()", heard[0]);
    EXPECT_EQ(nullptr, Object::IDToPointer(jointID));
    EXPECT_EQ(0u, GetDynamicsScene().getNbJoints());
    // This message is for handlers that destroy objects during delivery; the removal of a broken
    // joint must not set it off.
    EXPECT_FALSE(m_Log.Contains("not permitted"));

    // Unheard breaks destroy the joint all the same.
    GameObject& other = Box("Other", Vector3f(10, 0, 0), Vector3f::one, true);
    HingeJoint& quiet = *static_cast<HingeJoint*>(AddComponent(other, "HingeJoint"));
    quiet.SetAnchor(Vector3f(0, 2, 0));
    quiet.SetBreakForce(1.0f);
    int quietID = quiet.GetInstanceID();
    Steps(3);
    EXPECT_EQ(nullptr, Object::IDToPointer(quietID));
}

TEST_F(PhysicsEventTest, ObjectsCannotBeDestroyedImmediatelyWhileEventsAreDelivered)
{
    GameObject& wall = Box("Wall", Vector3f::zero, Vector3f(1, 4, 4), false);
    GameObject& ball = Box("Ball", Vector3f(3, 0, 0), Vector3f::one, true);
    Listen(wall, "wall");
    Listen(ball, "ball");
    int ballID = ball.GetInstanceID();
    // While the wall's enter message is being delivered, its handler tries to destroy the ball
    // that is the other side of the same event.
    PhysicsListener::Hook() = [&](PhysicsListener& listener, const std::string& message, MessageData&) {
        if (message == "OnCollisionEnter" && listener.m_Label == "wall")
            DestroyObjectWithComponents(Object::IDToPointer(ballID));
    };
    Get<Rigidbody>(ball).SetVelocity(Vector3f(-20, 0, 0));
    Steps(20);
    EXPECT_TRUE(m_Log.Contains("Destroying object immediately is not permitted during physics trigger and contact callbacks"));
    EXPECT_NE(nullptr, Object::IDToPointer(ballID)) << "the ball outlived the delivery";
    std::vector<std::string> heard = TakeHeard();
    EXPECT_EQ(1u, Only(heard, "ball:OnCollisionEnter").size()) << "the other side still heard it";
    // The hook refers to a local variable, so it must be cleared before the test returns. Delivery
    // is over by now, and the same destruction goes through.
    PhysicsListener::Hook() = nullptr;
    DestroyObjectWithComponents(Object::IDToPointer(ballID));
    Steps(2);
    EXPECT_EQ((std::vector<std::string>{}), Only(TakeHeard(), "ball")) << "nothing reaches the destroyed ball";
}

// The events of a step reach every side whatever a handler did to the other side before: a side
// deactivated by the first side's handler still hears its own message.
TEST_F(PhysicsEventTest, ASideDeactivatedByTheOtherSidesHandlerStillHearsItsMessage)
{
    struct Case
    {
        const char* name;
        bool trigger;
        const char* message;
    };
    const Case cases[] = { { "a trigger", true, "OnTriggerEnter" }, { "a collision", false, "OnCollisionEnter" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& wall = Box("Wall", Vector3f::zero, Vector3f(1, 4, 4), false);
        Get<BoxCollider>(wall).SetIsTrigger(c.trigger);
        GameObject& ball = Box("Ball", Vector3f(3, 0, 0), Vector3f::one, true);
        Listen(wall, "wall");
        Listen(ball, "ball");
        std::string message = c.message;
        // Deactivating is allowed during delivery, unlike destroying, but the ball's own message
        // must still arrive.
        PhysicsListener::Hook() = [&](PhysicsListener& listener, const std::string& heard, MessageData&) {
            if (heard == message && listener.m_Label == "wall")
                ball.Deactivate();
        };
        Get<Rigidbody>(ball).SetVelocity(Vector3f(-20, 0, 0));
        std::vector<std::string> heard;
        for (int i = 0; i < 40 && heard.empty(); i++)
        {
            Steps(1);
            heard = TakeHeard();
        }
        PhysicsListener::Hook() = nullptr;
        EXPECT_EQ(1u, Only(heard, "wall:" + message).size());
        EXPECT_EQ(1u, Only(heard, "ball:" + message).size()) << "the deactivated ball heard it too";
        // Both cases share one world, so this one's objects and any late messages must be gone
        // before the next begins.
        DestroyObjectWithComponents(&ball);
        DestroyObjectWithComponents(&wall);
        Steps(1);
        TakeHeard();
    }
}
