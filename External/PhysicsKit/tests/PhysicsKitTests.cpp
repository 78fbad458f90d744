/*
 * Runs the kit through its public interface on small scenes and compares positions, ray distances
 * and recorded events with values worked out by hand. The KitTest fixture gives each test a new
 * SDK and scene, an allocator that counts live blocks, a stream that keeps error messages and an
 * Events object that keeps the scene's callbacks. Most tests build boxes with Box, advance time
 * with Step and then read the events. They clear the event lists between phases, since the lists
 * otherwise keep growing. TearDown releases the SDK and checks that the block count is back at
 * zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "External/PhysicsKit/PhysicsKit.h"

using namespace pk;

namespace
{
// While `descending` is set, blocks come from an arena of its own from the top down, so each
// lies below the one before it whatever the process's allocator would have done.
class CountingAllocator : public UserAllocator
{
public:
    void* mallocDebug(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        // Counted for arena and heap blocks alike, so the check in TearDown covers both.
        live++;
        // Rounds up to a multiple of 16, which aligned_alloc wants and which keeps the arena's top
        // aligned: 20 becomes 32, and 32 stays 32.
        size = (size + 15) & ~size_t(15);
        // A request too large for what is left of the arena falls through to the heap, where the
        // descending order no longer holds.
        if (descending && size <= size_t(m_ArenaTop - m_Arena))
        {
            m_ArenaTop -= size;
            return m_ArenaTop;
        }
        return std::aligned_alloc(16, size);
    }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override
    {
        live--;
        // Arena blocks are part of this object and must not reach std::free. Their space is not
        // reused; only the count goes down.
        if (!InArena(memory))
            std::free(memory);
    }
    int live = 0;
    bool descending = false;

private:
    bool InArena(const void* memory) const
    {
        // std::less gives a total order even for pointers into unrelated blocks, where the
        // built-in comparison promises none.
        return std::less_equal<const void*>()(m_Arena, memory) && std::less<const void*>()(memory, m_Arena + sizeof m_Arena);
    }
    alignas(16) unsigned char m_Arena[256 * 1024];
    // Starts one past the arena's end and moves down by each block's size.
    unsigned char* m_ArenaTop = m_Arena + sizeof m_Arena;
};

class RecordingStream : public OutputStream
{
public:
    void reportError(int code, const char* message, const char*, int) override { errors.push_back(message); }
    AssertResponse reportAssertViolation(const char* message, const char*, int) override { return kAssertContinue; }
    void print(const char*) override {}
    std::vector<std::string> errors;
};

struct Events : TriggerReport, ContactReport, UserNotify
{
    void onTrigger(Shape& trigger, Shape& other, TriggerState state) override { triggers.push_back(state); }
    // Appends the event bits and the actors of each report, but keeps shape pairs and point count
    // for the latest report only.
    void onContactNotify(ContactPair& pair, uint32_t events) override
    {
        contacts.push_back(events);
        contactActors.push_back({ pair.actors[0], pair.actors[1] });
        lastShapes.clear();
        for (const ContactShapePair& shapes : pair.stream)
            lastShapes.push_back({ shapes.shapes[0], shapes.shapes[1] });
        // Walks the stream as a user would, with one loop per level; each inner loop starts anew
        // because the outer step resets its position.
        ContactStreamIterator it(pair.stream);
        int points = 0;
        while (it.goNextPair())
            while (it.goNextPatch())
                while (it.goNextPoint())
                    points++;
        lastPoints = points;
    }
    bool onJointBreak(float force, Joint&) override
    {
        // The force is kept so that a test can compare it with the joint's limit; the joint test
        // then expects the joint to be gone.
        breaks.push_back(force);
        return true;
    }
    void onWake(Actor**, uint32_t) override {}
    void onSleep(Actor**, uint32_t) override {}
    std::vector<int> triggers;
    std::vector<uint32_t> contacts;
    std::vector<std::pair<Actor*, Actor*>> contactActors;
    std::vector<float> breaks;
    int lastPoints = 0;
    // The shape pairs of the last contact report, in stream order.
    std::vector<std::pair<Shape*, Shape*>> lastShapes;
};

class KitTest : public testing::Test
{
protected:
    // The reports are attached before a test adds its first actor, so no event is missed.
    void SetUp() override
    {
        sdk = Sdk::create(kSdkVersion, &allocator, &stream, SdkDesc());
        ASSERT_NE(nullptr, sdk);
        SceneDesc desc;
        desc.gravity = { 0, -9.81f, 0 };
        desc.timeStepMethod = 1;
        desc.maxTimestep = 1.0f;
        scene = sdk->createScene(desc);
        scene->setUserTriggerReport(&events);
        scene->setUserContactReport(&events);
        scene->setUserNotify(&events);
    }
    void TearDown() override
    {
        // Releasing the SDK destroys its scenes with whatever they still hold, so a test may leave
        // its actors behind. The count is read only after that.
        sdk->release();
        EXPECT_EQ(0, allocator.live) << "every block the kit took went back";
    }

    // Makes a one-shape box actor centred at the position. The sizes are half extents, so 0.5
    // gives a cube of side 1. Without the dynamic flag no body is passed and the box is static.
    Actor* Box(Vec3 position, Vec3 half, bool dynamic, uint16_t group = 0, uint32_t flags = kShapeDefaultFlags)
    {
        // The descriptors are locals that the actor's descriptor points to, so they have to live
        // until createActor returns.
        ShapeDesc shape(kShapeBox);
        shape.dimensions = half;
        shape.group = group;
        shape.shapeFlags = flags;
        BodyDesc body;
        body.mass = 1.0f;
        ActorDesc actor;
        actor.shapes.push_back(&shape);
        actor.body = dynamic ? &body : nullptr;
        actor.globalPose.p = position;
        return scene->createActor(actor);
    }
    // Each round simulates and then waits for the results, so events and poses are up to date on
    // return. Fifty default steps make one second.
    void Step(int count = 1, float dt = 0.02f)
    {
        for (int i = 0; i < count; i++)
        {
            scene->simulate(dt);
            scene->fetchResults(true);
        }
    }

    CountingAllocator allocator;
    RecordingStream stream;
    Sdk* sdk = nullptr;
    Scene* scene = nullptr;
    Events events;
};
}

TEST_F(KitTest, OnlyOneSdkOfTheRightVersion)
{
    // SetUp's SDK is still alive, which is enough for create to return null.
    EXPECT_EQ(nullptr, Sdk::create(kSdkVersion, &allocator, &stream, SdkDesc())) << "a second SDK";
    EXPECT_EQ(nullptr, Sdk::create(0x02070000, &allocator, &stream, SdkDesc()));
    // Each refused call reports once to the stream it was given.
    EXPECT_EQ(2u, stream.errors.size());
    EXPECT_GT(allocator.live, 0) << "Bullet allocates through the user allocator";
}

TEST_F(KitTest, DescriptorsAreValidatedBeforeCreation)
{
    // Each bad field is put right before the next is spoiled, so every refusal has a single cause.
    ShapeDesc box(kShapeBox);
    box.dimensions = { 1, -1, 1 };
    EXPECT_FALSE(box.isValid());
    box.dimensions = { 1, 1, 1 };
    box.group = 32;
    EXPECT_FALSE(box.isValid());
    box.group = 31;
    // Negative but not -1, the one negative value that is accepted.
    box.skinWidth = -0.5f;
    EXPECT_FALSE(box.isValid());
    box.skinWidth = -1.0f;
    box.localPose.p.x = std::nanf("");
    EXPECT_FALSE(box.isValid());
    box.localPose.p.x = 0;
    // With the last bad field mended the same descriptor passes, which shows that nothing else in
    // it was at fault.
    EXPECT_TRUE(box.isValid());
    ActorDesc actor;
    EXPECT_EQ(nullptr, scene->createActor(actor)) << "a static actor needs a shape";
    EXPECT_EQ(0u, scene->getNbActors());
}

// Damping scales velocity by (1 - d dt) per step, also for drags above 1, which Bullet
// would clamp to a full stop.
TEST_F(KitTest, DampingFollowsTheKitsLinearRule)
{
    // Without gravity, damping is all that changes the speed.
    scene->setGravity({ 0, 0, 0 });
    Actor* body = Box({ 0, 0, 0 }, { 0.5f, 0.5f, 0.5f }, true);
    body->setLinearDamping(5.0f);
    body->setLinearVelocity({ 10, 0, 0 });
    Step(10);
    // The factor is 1 - 5 * 0.02 = 0.9 per step, so ten steps leave 10 * 0.3487, about 3.49.
    EXPECT_NEAR(10.0f * std::pow(0.9f, 10), body->getLinearVelocity().x, 1e-3f);
}

TEST_F(KitTest, AFallingBoxComesToRestOnTheGroundAndSleeps)
{
    Box({ 0, -0.5f, 0 }, { 50, 0.5f, 50 }, false);
    Actor* body = Box({ 0, 3, 0 }, { 0.5f, 0.5f, 0.5f }, true);
    // Half a second of free fall is a little over 1.2 units, so the box is below 2 but has not yet
    // reached the ground, whose top is at 0.
    Step(25);
    EXPECT_LT(body->getGlobalPosition().y, 3.0f - 1.0f) << "fell under gravity";
    Step(150);
    // Resting on the ground at 0, a cube of half size 0.5 has its centre at 0.5.
    EXPECT_NEAR(0.5f, body->getGlobalPosition().y, 0.05f);
    EXPECT_TRUE(body->isSleeping());
    body->wakeUp();
    EXPECT_FALSE(body->isSleeping());
}

// More touching pairs than the scene keeps room for up front: each one still collides.
TEST_F(KitTest, BoxesPastThePairPoolsStillRestOnTheGround)
{
    // Each box makes one pair with the ground, so this count alone goes 64 past the pool.
    const int count = kScenePairPoolSize + 64;
    Box({ 0, -0.5f, 0 }, { 100, 0.5f, 100 }, false);
    // The grid has 20 columns 2 units apart and the boxes are 1 wide, so neighbours stay clear of
    // each other and touch only the ground.
    std::vector<Actor*> boxes;
    for (int i = 0; i < count; i++)
        boxes.push_back(Box({ float(i % 20) * 2.0f - 19.0f, 1.0f, float(i / 20) * 2.0f - 17.0f }, { 0.5f, 0.5f, 0.5f }, true));
    Step(100);
    for (int i = 0; i < count; i++)
        EXPECT_NEAR(0.5f, boxes[i]->getGlobalPosition().y, 0.05f) << "box " << i;
}

TEST_F(KitTest, ContactEventsStartTouchAndEndByThePairFlags)
{
    // The flags belong to a pair of actor groups, so both actors have to be in group 1 before
    // anything is reported.
    scene->setActorGroupPairFlags(1, 1, kNotifyStartTouch | kNotifyEndTouch | kNotifyTouch);
    Actor* ground = Box({ 0, -0.5f, 0 }, { 5, 0.5f, 5 }, false);
    // The box starts 0.1 above the ground, a fall of about 7 steps, so 20 steps hold both the
    // first touch and later ones.
    Actor* body = Box({ 0, 0.6f, 0 }, { 0.5f, 0.5f, 0.5f }, true);
    ground->setGroup(1);
    body->setGroup(1);
    Step(20);
    ASSERT_FALSE(events.contacts.empty());
    // The first report carries start and touch together; later ones carry touch alone.
    EXPECT_EQ(uint32_t(kNotifyStartTouch | kNotifyTouch), events.contacts.front());
    EXPECT_EQ(uint32_t(kNotifyTouch), events.contacts.back());
    EXPECT_GT(events.lastPoints, 0);
    events.contacts.clear();
    // Lifting the body away ends the contact: the next step gives exactly one report, with the end
    // bit and no touch bit.
    body->setGlobalPosition({ 0, 10, 0 });
    Step(1);
    ASSERT_EQ(1u, events.contacts.size());
    EXPECT_EQ(uint32_t(kNotifyEndTouch), events.contacts[0]);

    events.contacts.clear();
    // The same drop again, now with the body in group 0. It lands, but no flags were set for
    // groups 0 and 1.
    body->setGroup(0);
    body->setGlobalPosition({ 0, 0.6f, 0 });
    Step(10);
    EXPECT_TRUE(events.contacts.empty()) << "groups 0 and 1 report nothing";
}

TEST_F(KitTest, TriggersEnterStayAndLeave)
{
    // The trigger is a static box with the trigger flag added, and with gravity off the body stays
    // wherever the test puts it.
    Box({ 0, 0, 0 }, { 1, 1, 1 }, false, 0, kShapeDefaultFlags | kShapeTriggerEnable);
    scene->setGravity({ 0, 0, 0 });
    Actor* body = Box({ 5, 0, 0 }, { 0.25f, 0.25f, 0.25f }, true);
    Step(1);
    EXPECT_TRUE(events.triggers.empty());
    body->setGlobalPosition({ 0, 0, 0 });
    Step(3);
    // One event per step while inside: enter on the first, stay on the two after it.
    EXPECT_EQ((std::vector<int>{ kTriggerEnter, kTriggerStay, kTriggerStay }), events.triggers);
    events.triggers.clear();
    body->setGlobalPosition({ 5, 0, 0 });
    // Two steps but one event: after the leave, the second step apart adds nothing.
    Step(2);
    EXPECT_EQ((std::vector<int>{ kTriggerLeave }), events.triggers);
}

// A trigger pair touches in exactly the steps after which its shapes overlap (within the skin):
// enter in the first, stay in each later one, leave in the first step apart, however the
// body's box sits on its actor.
TEST_F(KitTest, TriggersTouchWhileTheirShapesOverlap)
{
    struct Case
    {
        const char* name;
        Vec3 localOffset;   // of the box on its actor
    };
    const Case cases[] = { { "a box at its actor's frame", { 0, 0, 0 } }, { "a box off its actor's frame", { 0, 0.5f, 0 } } };
    scene->setGravity({ 0, 0, 0 });
    const float skin = sdk->getParameter(kParamSkinWidth);
    Actor* zone = Box({ 0, 0, 0 }, { 1, 1, 1 }, false, 0, kShapeDefaultFlags | kShapeTriggerEnable);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeDesc box(kShapeBox);
        box.dimensions = { 0.25f, 0.25f, 0.25f };
        box.localPose.p = c.localOffset;
        BodyDesc body;
        body.mass = 1.0f;
        ActorDesc desc;
        desc.body = &body;
        desc.shapes.push_back(&box);
        // The actor is lowered by the box's offset, so in both cases the box itself crosses the
        // trigger at y = 0.
        desc.globalPose.p = { -3, -c.localOffset.y, 0 };
        Actor* ball = scene->createActor(desc);
        // At 2 units a second each step covers 0.04, so 200 steps carry the box from -3 to about
        // 5, right through the zone.
        ball->setLinearVelocity({ 2, 0, 0 });
        std::vector<int> expected;
        bool wasInside = false;
        events.triggers.clear();
        for (int step = 0; step < 200; step++)
        {
            Step(1);
            float x = ball->getShapes()[0]->getGlobalPose().p.x;
            // Along x the half sizes add up to 1 + 0.25 = 1.25; the skin is the margin within
            // which shapes still count as touching.
            bool inside = std::fabs(x) - 1.25f <= skin;
            // The expected list is built from the pose after each step with the same rule the kit
            // must follow: enter, then stays, then one leave.
            if (inside)
                expected.push_back(wasInside ? kTriggerStay : kTriggerEnter);
            else if (wasInside)
                expected.push_back(kTriggerLeave);
            wasInside = inside;
        }
        // Guards against a run in which nothing happened: the overlap is about 2.55 units long, or
        // some 64 steps of 0.04.
        ASSERT_GT(expected.size(), 60u);
        EXPECT_EQ(expected, events.triggers);
        scene->releaseActor(*ball);
    }
    scene->releaseActor(*zone);
}

// A pair whose groups stop colliding has left the trigger at the next step, whichever side or
// switch changed; groups that still collide keep it.
TEST_F(KitTest, APairThatStopsCollidingLeavesTheTrigger)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene&, Shape& trigger, Shape& body)> change;
        std::vector<int> after;
    };
    // Each case changes one thing while the body sits inside the trigger, and lists the events of
    // the two steps that follow. A pair that parts gives one leave and then silence; a pair that
    // stays gives two stays.
    const std::vector<Case> cases = {
        { "the body's shape to a group the trigger's excludes", [](Scene&, Shape&, Shape& body) { body.setGroup(5); }, { kTriggerLeave } },
        { "the trigger's shape to such a group", [](Scene&, Shape& trigger, Shape&) { trigger.setGroup(5); }, { kTriggerLeave } },
        { "the groups' switch turned off", [](Scene& s, Shape&, Shape&) { s.setGroupCollisionFlag(0, 0, false); }, { kTriggerLeave } },
        { "the body's shape to a group that still collides", [](Scene&, Shape&, Shape& body) { body.setGroup(6); },
          { kTriggerStay, kTriggerStay } },
    };
    scene->setGravity({ 0, 0, 0 });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because the third one switches group 0 against itself off.
        scene->setGroupCollisionFlag(0, 0, true);
        scene->setGroupCollisionFlag(0, 5, false);
        Actor* zone = Box({ 0, 0, 0 }, { 1, 1, 1 }, false, 0, kShapeDefaultFlags | kShapeTriggerEnable);
        Actor* ball = Box({ 0, 0, 0 }, { 0.25f, 0.25f, 0.25f }, true);
        // These steps produce the enter and a stay, which are cleared so that only the effect of
        // the change is compared.
        Step(2);
        events.triggers.clear();
        c.change(*scene, *zone->getShapes()[0], *ball->getShapes()[0]);
        Step(2);
        EXPECT_EQ(c.after, events.triggers);
        scene->releaseActor(*ball);
        scene->releaseActor(*zone);
    }
}

// The reports of one step come in the order of their actors' creation, not in the order the
// pairs began to touch nor in the order of the actors' addresses: `late` is made first and
// touches last, and the allocator hands the body made after it a block below its own.
TEST_F(KitTest, ContactReportsOfAStepComeInTheActorsOrder)
{
    scene->setActorGroupPairFlags(1, 1, kNotifyStartTouch | kNotifyTouch);
    scene->setGravity({ 0, 0, 0 });
    Actor* ground = Box({ 0, -0.5f, 0 }, { 10, 0.5f, 10 }, false);
    // Only the two bodies are made in descending mode, so `early`, made second, gets the lower
    // address.
    allocator.descending = true;
    Actor* late = Box({ -3, 2, 0 }, { 0.5f, 0.5f, 0.5f }, true);
    // Its bottom is at 0, level with the ground's top, so it touches while `late` still hangs at y
    // = 2.
    Actor* early = Box({ 3, 0.5f, 0 }, { 0.5f, 0.5f, 0.5f }, true);
    allocator.descending = false;
    // The test proves something only if address order and creation order differ, so that is made
    // sure of first.
    ASSERT_TRUE(std::less<Actor*>()(early, late)) << "the later actor lies below the earlier one";
    for (Actor* actor : { ground, late, early })
        actor->setGroup(1);
    Step(3);
    // Now `late` begins to touch, after `early`. By order of touching or by address it would come
    // second; by creation it comes first.
    late->setGlobalPosition({ -3, 0.5f, 0 });
    Step(2);
    // Both contacts are established by now, so the single step below reports each pair once.
    events.contactActors.clear();
    Step(1);
    typedef std::vector<std::pair<Actor*, Actor*>> Pairs;
    EXPECT_EQ((Pairs{ { ground, late }, { ground, early } }), events.contactActors);
}

// Scripts move static colliders every frame: rays, resting bodies and triggers meet a moved
// shape where it now is, and nothing is left where it was.
TEST_F(KitTest, MovedStaticShapesAreMetWhereTheyNowAre)
{
    scene->setGravity({ 0, 0, 0 });
    Shape* wall = Box({ 0, 0, 5 }, { 1, 1, 1 }, false)->getShapes()[0];
    Shape* trigger = Box({ 0, 0, -20 }, { 1, 1, 1 }, false, 0, kShapeDefaultFlags | kShapeTriggerEnable)->getShapes()[0];
    Actor* body = Box({ 10, 0, 0 }, { 0.25f, 0.25f, 0.25f }, true);
    // Moves the shape itself, not its actor, and leaves the rotation at the default.
    auto place = [](Shape* shape, Vec3 p) {
        Pose pose;
        pose.p = p;
        shape->setGlobalPose(pose);
    };
    // Ten moves with no step or query between them; only the last, z = 15, may count. The near
    // face is then at 14.
    for (float z = 6; z <= 15; z += 1)
        place(wall, { 0, 0, z });
    Ray ray{ { 0, 0, 0 }, { 0, 0, 1 } };
    RaycastHit hit;
    ASSERT_EQ(wall, scene->raycastClosestShape(ray, kAllShapes, hit));
    EXPECT_FLOAT_EQ(14.0f, hit.distance);
    // This ray goes down through z = 5, where the wall started.
    EXPECT_FALSE(scene->raycastAnyShape({ { 0, 5, 5 }, { 0, -1, 0 } }, kAllShapes, 0xFFFFFFFF, 10.0f)) << "nothing where it was";

    Step(1);
    // The trigger is moved along x in steps of 2 and ends around the origin's line at x = 10,
    // where the body is. Only that last place matters for the events.
    for (float x = -10; x <= 10; x += 2)
        place(trigger, { x, 0, 0 });
    Step(2);
    // The places passed on the way add no events: the first step enters and the second stays.
    EXPECT_EQ((std::vector<int>{ kTriggerEnter, kTriggerStay }), events.triggers);
    events.triggers.clear();
    place(trigger, { 0, 0, -20 });
    Step(1);
    EXPECT_EQ((std::vector<int>{ kTriggerLeave }), events.triggers);

    scene->setGravity({ 0, -9.81f, 0 });
    // The wall's top is now at -3 + 1 = -2, so a body of half size 0.25 comes to rest at -1.75.
    place(wall, { 10, -3, 0 });
    Step(150);
    EXPECT_NEAR(-1.75f, body->getGlobalPosition().y, 0.05f) << "rests on the wall at its new place";
}

// A static shape moved by its pose meets a body at rest at once; a body that comes after the
// moves meets it where it now is, whether or not a body was there while it moved.
TEST_F(KitTest, MovedStaticShapesPairWithBodiesBeforeAndAfterTheMove)
{
    // The cases differ in whether a body exists while the shape moves: one already resting, none
    // so far, or one that has come and gone.
    enum Order { kBodyResting, kBodyAfter, kBodyGoneThenAnother };
    struct Case
    {
        const char* name;
        Order order;
        bool trigger;
    };
    const std::vector<Case> cases = {
        { "solid onto a resting body", kBodyResting, false },
        { "trigger onto a resting body", kBodyResting, true },
        { "solid, the body made after", kBodyAfter, false },
        { "trigger, the body made after", kBodyAfter, true },
        { "solid, after the last body left", kBodyGoneThenAnother, false },
        { "trigger, after the last body left", kBodyGoneThenAnother, true },
    };
    scene->setGravity({ 0, 0, 0 });
    scene->setActorGroupPairFlags(1, 1, kNotifyStartTouch);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.contacts.clear();
        events.triggers.clear();
        Actor* wall = Box({ 0, 0, 20 }, { 1, 1, 1 }, false, 0, kShapeDefaultFlags | (c.trigger ? kShapeTriggerEnable : 0));
        // Group 1 on both sides turns on start reports for solid pairs; a trigger reports through
        // its own callback.
        wall->setGroup(1);
        Actor* body = nullptr;
        // Puts the body at the origin, at whichever point of the sequence the case calls for.
        auto makeBody = [&] {
            body = Box({ 0, 0, 0 }, { 0.5f, 0.5f, 0.5f }, true);
            body->setGroup(1);
        };
        if (c.order == kBodyResting)
            makeBody();
        if (c.order == kBodyGoneThenAnother)
        {
            // The step makes the scene really deal with this body before it is released, so the
            // moves below happen in a scene that has lost its last one.
            makeBody();
            Step(1);
            scene->releaseActor(*body);
        }
        // The wall is still at z = 20, far from the origin, so this step causes no event.
        Step(1);
        // Goes through z = 10, 7, 4 and 1. At 1 the wall spans 0 to 2 and overlaps the body, which
        // reaches from -0.5 to 0.5.
        for (float z = 10; z >= 1; z -= 3)
        {
            Pose pose;
            pose.p = { 0, 0, z };
            wall->getShapes()[0]->setGlobalPose(pose);
        }
        if (c.order != kBodyResting)
            makeBody();
        // One step has to be enough: exactly one enter for a trigger, one start for a solid.
        Step(1);
        if (c.trigger)
            EXPECT_EQ((std::vector<int>{ kTriggerEnter }), events.triggers);
        else
            EXPECT_EQ((std::vector<uint32_t>{ kNotifyStartTouch }), events.contacts);
        scene->releaseActor(*body);
        scene->releaseActor(*wall);
    }
}

// In a scene of static shapes only, moves reach the broadphase when it is next read: a ray
// meets every moved shape at its last place and none where they were, and an actor released
// between its moves and the next read leaves nothing behind.
TEST_F(KitTest, StaticMovesWithoutBodiesAreMetAtTheNextRead)
{
    // They start off the rays' lines, so that only their new bounds bring them to a ray.
    Actor* first = Box({ 10, 0, 5 }, { 1, 1, 1 }, false);
    Actor* second = Box({ 10, 3, 5 }, { 1, 1, 1 }, false);
    Actor* released = Box({ 10, 6, 5 }, { 1, 1, 1 }, false);
    auto place = [](Actor* actor, Vec3 p) {
        Pose pose;
        pose.p = p;
        actor->getShapes()[0]->setGlobalPose(pose);
    };
    // No step is taken in this test, so queries are what has to bring the moves into effect.
    for (float z = 6; z <= 12; z += 1)
    {
        place(first, { 0, 0, z });
        place(second, { 0, 3, 2 * z });
        place(released, { 0, 6, z });
    }
    // Each distance is the last z less the half size 1: 12 gives 11, and the second actor, moved
    // twice as far to 24, gives 23.
    const struct
    {
        float y;
        Shape* shape;
        float distance;
    } rays[] = { { 0, first->getShapes()[0], 11 }, { 3, second->getShapes()[0], 23 }, { 6, released->getShapes()[0], 11 } };
    for (const auto& ray : rays)
    {
        SCOPED_TRACE(ray.y);
        RaycastHit hit;
        EXPECT_EQ(ray.shape, scene->raycastClosestShape({ { 0, ray.y, 0 }, { 0, 0, 1 } }, kAllShapes, hit));
        if (ray.shape)
        {
            EXPECT_FLOAT_EQ(ray.distance, hit.distance);
        }
    }
    // Comes down at x = 10, z = 5 through all three starting places, at heights 6, 3 and 0.
    EXPECT_FALSE(scene->raycastAnyShape({ { 10, 10, 5 }, { 0, -1, 0 } }, kAllShapes, 0xFFFFFFFF, 20.0f)) << "nothing where they were";
    // One more move with no query after it, then the release. The two other actors end at y = 4,
    // so the ray at y = 6 can meet only this one.
    place(released, { 0, 6, 20 });
    scene->releaseActor(*released);
    EXPECT_FALSE(scene->raycastAnyShape({ { 0, 6, 0 }, { 0, 0, 1 } }, kAllShapes)) << "released before the read";
}

TEST_F(KitTest, LayerSwitchesStopCollisions)
{
    Box({ 0, -0.5f, 0 }, { 5, 0.5f, 5 }, false, 3);
    Actor* body = Box({ 0, 1, 0 }, { 0.5f, 0.5f, 0.5f }, true, 5);
    // The switch is set after both actors exist, so it has to reach pairs of shapes already in the
    // scene.
    scene->setGroupCollisionFlag(3, 5, false);
    Step(50);
    // One second of free fall takes the box nearly 5 units down from y = 1, well past the limit of
    // -1.
    EXPECT_LT(body->getGlobalPosition().y, -1.0f) << "fell through the ground";
}

// However an actor's shapes are set out (one at its frame, one stood up, several, one added
// later, one beside a trigger), it lands on the shape that is lowest, the contact names that
// shape, and each shape stays at its local place on the actor.
TEST_F(KitTest, ABodyCollidesThroughEachOfItsSolidShapes)
{
    struct Part
    {
        Vec3 offset;
        float turn;   // radians about z
        Vec3 half;
        uint32_t flags;
    };
    struct Case
    {
        const char* name;
        std::vector<Part> parts;
        int addedLater;   // how many of the last parts are created after the actor
        float restingY;
        int touching;     // index of the part expected in the ground contact
    };
    const uint32_t solid = kShapeDefaultFlags;
    const uint32_t trigger = kShapeDefaultFlags | kShapeTriggerEnable;
    const Vec3 cube = { 0.5f, 0.5f, 0.5f };
    const Vec3 flat = { 0.5f, 0.25f, 0.5f };
    // In the second case the quarter turn stands the half width of 0.5 upright in place of 0.25,
    // hence 0.5. With a second cube at -1 the lowest point is 1.5 below the actor, hence 1.5. The
    // large trigger reaches into the ground but must not hold the actor up.
    const std::vector<Case> cases = {
        { "one box at its frame", { { { 0, 0, 0 }, 0, cube, solid } }, 0, 0.5f, 0 },
        { "one flat box stood on its side", { { { 0, 0, 0 }, 1.570796f, flat, solid } }, 0, 0.5f, 0 },
        { "two boxes", { { { 0, 0, 0 }, 0, cube, solid }, { { 0, -1, 0 }, 0, cube, solid } }, 0, 1.5f, 1 },
        { "a second box added later", { { { 0, 0, 0 }, 0, cube, solid }, { { 0, -1, 0 }, 0, cube, solid } }, 1, 1.5f, 1 },
        { "a box inside a larger trigger", { { { 0, 0, 0 }, 0, { 2, 2, 2 }, trigger }, { { 0, 0, 0 }, 0, cube, solid } }, 0, 0.5f, 1 },
    };
    scene->setActorGroupPairFlags(1, 1, kNotifyStartTouch | kNotifyTouch);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.contacts.clear();
        Actor* ground = Box({ 0, -0.5f, 0 }, { 5, 0.5f, 5 }, false);
        ground->setGroup(1);
        // Sized in full up front, because the actor's descriptor keeps pointers to the elements.
        std::vector<ShapeDesc> descs(c.parts.size(), ShapeDesc(kShapeBox));
        for (size_t i = 0; i < c.parts.size(); i++)
        {
            const Part& part = c.parts[i];
            descs[i].dimensions = part.half;
            descs[i].localPose.p = part.offset;
            // A turn about z as a quaternion, built from the sine and cosine of half the angle.
            descs[i].localPose.q = { 0, 0, std::sin(part.turn / 2), std::cos(part.turn / 2) };
            descs[i].shapeFlags = part.flags;
        }
        BodyDesc body;
        body.mass = 1.0f;
        ActorDesc desc;
        desc.body = &body;
        // Starts 0.2 above its resting height, a fall of about 10 steps out of the 60 below.
        desc.globalPose.p = { 0, c.restingY + 0.2f, 0 };
        desc.group = 1;
        // Leaves out the last addedLater parts: with two parts and one added later, only index 0
        // goes in here and index 1 follows through createShape.
        for (size_t i = 0; i + c.addedLater < descs.size(); i++)
            desc.shapes.push_back(&descs[i]);
        Actor* probe = scene->createActor(desc);
        ASSERT_NE(nullptr, probe);
        for (size_t i = descs.size() - c.addedLater; i < descs.size(); i++)
            ASSERT_NE(nullptr, probe->createShape(descs[i]));
        ASSERT_EQ(c.parts.size(), probe->getNbShapes());
        Step(60);

        EXPECT_NEAR(c.restingY, probe->getGlobalPosition().y, 0.05f);
        ASSERT_FALSE(events.lastShapes.empty());
        // Works because the shapes were added in the order of the parts, so both share an index.
        Shape* expected = probe->getShapes()[c.touching];
        Shape* floor = ground->getShapes()[0];
        // Either side of a pair may be the ground, so both orders are accepted, but no other shape
        // may appear.
        for (const auto& shapes : events.lastShapes)
            EXPECT_TRUE((shapes.first == floor && shapes.second == expected) || (shapes.first == expected && shapes.second == floor));
        Pose actorPose = probe->getGlobalPose();
        for (uint32_t i = 0; i < probe->getNbShapes(); i++)
        {
            // A shape's world pose is its actor's pose times its local pose. It is worked out here
            // on its own and compared with what the shape reports.
            btTransform expectedPose = ToBt(actorPose) * ToBt(probe->getShapes()[i]->getLocalPose());
            btVector3 at = ToBt(probe->getShapes()[i]->getGlobalPose().p);
            EXPECT_LT((at - expectedPose.getOrigin()).length(), 1e-4f) << "shape " << i;
            Pose local = probe->getShapes()[i]->getLocalPose();
            EXPECT_NEAR(c.parts[i].offset.y, local.p.y, 1e-6f) << "shape " << i;
        }
        scene->releaseActor(*probe);
        scene->releaseActor(*ground);
    }
}

// A static actor's shape is where its actor and local pose put it, however it got there: at
// the actor's frame, off it, turned, moved through the shape or the actor, or joined by a second
// shape. A box lands on its top, a ray meets it there, and the shape reports that pose.
TEST_F(KitTest, AStaticShapeCollidesWhereItsActorAndLocalPosePutIt)
{
    const Quat upright = { 0, 0, 0.7071068f, 0.7071068f };   // 90 degrees about z
    struct Case
    {
        const char* name;
        Pose actor;
        Pose local;
        Vec3 half;
        Pose movedShape;        // applied through the shape when its position is not zero
        Pose movedActor;        // applied through the actor when its position is not zero
        bool secondShape;
    };
    const Pose none = { { 0, 0, 0, 1 }, { 0, 0, 0 } };
    // A pose lists its rotation first and its position second. Every case ends with the box's
    // centre at y = -0.5 and an upright half size of 0.5, so the top is at 0; the turned box gets
    // that from its x size.
    const std::vector<Case> cases = {
        { "at its actor's frame", { { 0, 0, 0, 1 }, { 0, -0.5f, 0 } }, none, { 5, 0.5f, 5 }, none, none, false },
        { "off its actor's frame", none, { { 0, 0, 0, 1 }, { 0, -0.5f, 0 } }, { 5, 0.5f, 5 }, none, none, false },
        { "turned", none, { upright, { 0, -0.5f, 0 } }, { 0.5f, 5, 5 }, none, none, false },
        { "moved through the shape", none, none, { 5, 0.5f, 5 }, { { 0, 0, 0, 1 }, { 0, -0.5f, 0.001f } }, none, false },
        { "moved through the actor", none, none, { 5, 0.5f, 5 }, none, { { 0, 0, 0, 1 }, { 0, -0.5f, 0.001f } }, false },
        { "joined by a second shape", none, { { 0, 0, 0, 1 }, { 0, -0.5f, 0 } }, { 5, 0.5f, 5 }, none, none, true },
        { "moved through the shape, then joined by a second shape", none, { { 0, 0, 0, 1 }, { 0, -30, 0 } }, { 5, 0.5f, 5 },
          { { 0, 0, 0, 1 }, { 0, -0.5f, 0 } }, none, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeDesc shape(kShapeBox);
        shape.dimensions = c.half;
        shape.localPose = c.local;
        ActorDesc desc;
        desc.shapes.push_back(&shape);
        desc.globalPose = c.actor;
        Actor* ground = scene->createActor(desc);
        ASSERT_NE(nullptr, ground);
        Shape* top = ground->getShapes()[0];
        // The y value decides whether a move is applied, so a case that wants one has to give a y
        // other than zero.
        if (c.movedShape.p.y != 0)
            top->setGlobalPose(c.movedShape);
        if (c.movedActor.p.y != 0)
            ground->setGlobalPose(c.movedActor);
        if (c.secondShape)
        {
            ShapeDesc below(kShapeBox);
            below.dimensions = { 1, 1, 1 };
            // Far below the first shape, so it changes how the actor is made up but meets neither
            // the ray nor the falling box.
            below.localPose.p = { 0, -20, 0 };
            ASSERT_NE(nullptr, ground->createShape(below));
        }
        // Taken after all the moves, so the local pose used here is the one the shape has now.
        btTransform expected = ToBt(ground->getGlobalPose()) * ToBt(top->getLocalPose());
        EXPECT_LT((ToBt(top->getGlobalPose().p) - expected.getOrigin()).length(), 1e-5f);
        EXPECT_NEAR(-0.5f, top->getGlobalPose().p.y, 1e-5f);

        RaycastHit hit;
        EXPECT_EQ(top, scene->raycastClosestShape({ { 0.2f, 5, 0.3f }, { 0, -1, 0 } }, kAllShapes, hit));
        // From y = 5 down to the top at 0.
        EXPECT_NEAR(5.0f, hit.distance, 1e-4f);

        Actor* probe = Box({ 0, 0.7f, 0 }, { 0.5f, 0.5f, 0.5f }, true);
        Step(60);
        EXPECT_NEAR(0.5f, probe->getGlobalPosition().y, 0.05f);
        scene->releaseActor(*probe);
        scene->releaseActor(*ground);
    }
}

// A trigger on a layer that meets the ground does not make the actor's solid shape, on a
// layer that does not, collide with it.
TEST_F(KitTest, ATriggerDoesNotLetItsActorsSolidShapeCollideAcrossItsLayer)
{
    // The ground is on layer 5 like the trigger, while the solid shape is on layer 3, and the
    // switch below turns 3 against 5 off.
    Box({ 0, -0.5f, 0 }, { 5, 0.5f, 5 }, false, 5);
    ShapeDesc solid(kShapeBox), trigger(kShapeBox);
    solid.dimensions = { 0.5f, 0.5f, 0.5f };
    solid.group = 3;
    // Larger than the solid box around it, so the trigger is the first to reach the ground and the
    // actor has a touching pair there while it falls.
    trigger.dimensions = { 0.6f, 0.6f, 0.6f };
    trigger.group = 5;
    trigger.shapeFlags |= kShapeTriggerEnable;
    BodyDesc body;
    body.mass = 1.0f;
    ActorDesc desc;
    desc.body = &body;
    desc.shapes = { &solid, &trigger };
    desc.globalPose.p = { 0, 1, 0 };
    Actor* actor = scene->createActor(desc);
    scene->setGroupCollisionFlag(3, 5, false);
    Step(50);
    EXPECT_LT(actor->getGlobalPosition().y, -1.0f) << "fell through the ground";
}

TEST_F(KitTest, RayQueriesRespectGroupsRayFlagsAndDistance)
{
    Box({ 0, 0, 5 }, { 1, 1, 1 }, false, 2);
    Box({ 0, 0, 10 }, { 1, 1, 1 }, false, 4, kShapeDefaultFlags | kShapeDisableRaycasting);
    Box({ 0, 0, 20 }, { 1, 1, 1 }, false, 4);
    Ray ray{ { 0, 0, 0 }, { 0, 0, 1 } };
    RaycastHit hit;
    ASSERT_NE(nullptr, scene->raycastClosestShape(ray, kAllShapes, hit));
    // The first box is centred at 5 with half size 1, so its near face is at 4 and faces back
    // along the ray.
    EXPECT_FLOAT_EQ(4.0f, hit.distance);
    EXPECT_FLOAT_EQ(-1.0f, hit.worldNormal.z);
    // The mask has one bit per group; this one leaves out group 2 and with it the first box. The
    // box at 10 has ray casts disabled, so the next hit is the face at 19.
    ASSERT_NE(nullptr, scene->raycastClosestShape(ray, kAllShapes, hit, ~(1u << 2)));
    EXPECT_FLOAT_EQ(19.0f, hit.distance) << "the second box hides from rays";
    // Same query with a reach of 18, one short of that face.
    EXPECT_EQ(nullptr, scene->raycastClosestShape(ray, kAllShapes, hit, ~(1u << 2), 18.0f));
    EXPECT_TRUE(scene->raycastAnyShape(ray, kAllShapes, 0xFFFFFFFF, kMaxFloat));
    // All three boxes are static, so a query for dynamic shapes finds none.
    EXPECT_FALSE(scene->raycastAnyShape(ray, kDynamicShapes));
    // A ray without a direction hits nothing.
    EXPECT_FALSE(scene->raycastAnyShape({ { 0, 0, 0 }, { 0, 0, 0 } }, kAllShapes));

    struct Collect : RaycastReport
    {
        bool onHit(const RaycastHit& h) override
        {
            distances.push_back(h.distance);
            // True asks for further hits, so the whole ray is reported.
            return true;
        }
        std::vector<float> distances;
    } all;
    // Three boxes lie on the ray, and the one with ray casts disabled is not counted.
    EXPECT_EQ(2u, scene->raycastAllShapes(ray, all, kAllShapes));
}

TEST_F(KitTest, CookedMeshesLoadBackAndRaysReportTheirFaces)
{
    // A stream over a byte vector: stores append at the end, and reads move a position of their
    // own.
    struct Memory : Stream
    {
        uint8_t readByte() const override { uint8_t v = 0; readBuffer(&v, 1); return v; }
        uint16_t readWord() const override { uint16_t v = 0; readBuffer(&v, 2); return v; }
        uint32_t readDword() const override { uint32_t v = 0; readBuffer(&v, 4); return v; }
        float readFloat() const override { float v = 0; readBuffer(&v, 4); return v; }
        double readDouble() const override { double v = 0; readBuffer(&v, 8); return v; }
        void readBuffer(void* b, uint32_t n) const override
        {
            // A read past the end copies nothing and leaves the zero its caller set, so running
            // out looks like zeros to LoadMesh.
            if (at + n <= bytes.size())
            {
                std::memcpy(b, bytes.data() + at, n);
                at += n;
            }
        }
        Stream& storeByte(uint8_t v) override { return storeBuffer(&v, 1); }
        Stream& storeWord(uint16_t v) override { return storeBuffer(&v, 2); }
        Stream& storeDword(uint32_t v) override { return storeBuffer(&v, 4); }
        Stream& storeFloat(float v) override { return storeBuffer(&v, 4); }
        Stream& storeDouble(double v) override { return storeBuffer(&v, 8); }
        Stream& storeBuffer(const void* b, uint32_t n) override
        {
            bytes.insert(bytes.end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
            return *this;
        }
        std::vector<uint8_t> bytes;
        // Mutable because the read methods are const and still have to advance.
        mutable size_t at = 0;
    };
    // A floor of two triangles at y = 0.
    const float points[] = { -5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5 };
    // The diagonal runs from corner 0 to corner 2, so face 0 covers the points with x above z and
    // face 1 those with x below z.
    const uint32_t triangles[] = { 0, 2, 1, 0, 3, 2 };
    TriangleMeshDesc desc;
    desc.numVertices = 4;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    Memory cooked;
    ASSERT_TRUE(CookTriangleMesh(desc, cooked));
    MeshData* mesh = sdk->createTriangleMesh(cooked);
    ASSERT_NE(nullptr, mesh);
    ShapeDesc shape(kShapeMesh);
    shape.meshData = mesh;
    ActorDesc actor;
    actor.shapes.push_back(&shape);
    ASSERT_NE(nullptr, scene->createActor(actor));
    RaycastHit hit;
    // At x = 2, z = -1 the ray meets face 0; the next one, at x = -2, z = 1, meets face 1.
    ASSERT_NE(nullptr, scene->raycastClosestShape({ { 2, 3, -1 }, { 0, -1, 0 } }, kAllShapes, hit));
    EXPECT_NEAR(3.0f, hit.distance, 1e-4f);
    EXPECT_EQ(0u, hit.faceID);
    ASSERT_NE(nullptr, scene->raycastClosestShape({ { -2, 3, 1 }, { 0, -1, 0 } }, kAllShapes, hit));
    EXPECT_EQ(1u, hit.faceID);

    Memory truncated;
    // 24 bytes hold the five header words and one float. The rest reads as zeros, valid as
    // vertices and indices, until the closing word fails to match.
    truncated.bytes.assign(cooked.bytes.begin(), cooked.bytes.begin() + 24);
    EXPECT_EQ(nullptr, sdk->createTriangleMesh(truncated)) << "a stream that ends early";
    // The copy takes the read position along, which is at the end after the load, so it is set
    // back. The kind word then decides the refusal.
    Memory convexBytes = cooked;
    convexBytes.at = 0;
    EXPECT_EQ(nullptr, sdk->createConvexMesh(convexBytes)) << "a triangle mesh is not a convex mesh";
    // Index 9 is past the four vertices, so cooking fails before anything is stored.
    const uint32_t outOfRange[] = { 0, 1, 9 };
    desc.numTriangles = 1;
    desc.triangles = outOfRange;
    Memory refused;
    EXPECT_FALSE(CookTriangleMesh(desc, refused));
}

TEST_F(KitTest, AJointBreaksAboveItsForceAndIsReleased)
{
    Actor* anchor = Box({ 0, 5, 0 }, { 0.5f, 0.5f, 0.5f }, false);
    Actor* weight = Box({ 0, 3, 0 }, { 0.5f, 0.5f, 0.5f }, true);
    weight->setMass(10.0f);
    RevoluteJointDesc desc;
    desc.actor[0] = weight;
    desc.actor[1] = anchor;
    // Two units above the weight's centre at y = 3 is y = 5, the anchor's own centre, so the joint
    // starts with its ends together.
    desc.localAnchor[0] = { 0, 2, 0 };
    desc.localAnchor[1] = { 0, 0, 0 };
    desc.maxForce = 50.0f;
    Joint* joint = scene->createJoint(desc);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(kJointSimulating, joint->getState());
    Step(5);
    // The pull is 10 * 9.81, about 98, nearly twice the limit. Five steps give one report only,
    // since the joint is gone after it.
    ASSERT_EQ(1u, events.breaks.size()) << "about 98 N pull against 50 N";
    EXPECT_GT(events.breaks[0], 50.0f);
    EXPECT_EQ(0u, scene->getNbJoints());
}

TEST_F(KitTest, HingeLimitsHoldTheAngle)
{
    scene->setGravity({ 0, 0, 0 });
    Actor* door = Box({ 1, 0, 0 }, { 1, 1, 0.1f }, true);
    RevoluteJointDesc desc;
    desc.actor[0] = nullptr;
    // With no first actor, the first anchor, axis and normal are given in world space.
    desc.actor[1] = door;
    desc.localAxis[0] = desc.localAxis[1] = { 0, 1, 0 };
    desc.localNormal[0] = desc.localNormal[1] = { 1, 0, 0 };
    desc.localAnchor[0] = { 0, 0, 0 };
    // The door's centre is at x = 1, so its anchor at -1 puts the hinge at the origin, where the
    // world's anchor is.
    desc.localAnchor[1] = { -1, 0, 0 };
    desc.flags = kRevoluteLimitEnabled;
    desc.limit.low.value = -0.5f;
    desc.limit.high.value = 0.5f;
    Joint* joint = scene->createJoint(desc);
    ASSERT_NE(nullptr, joint);
    // At 3 radians a second the limit of 0.5 is reached in about 9 of the 50 steps; after that the
    // limit has to hold the door.
    door->setAngularVelocity({ 0, 3, 0 });
    Step(50);
    EXPECT_NEAR(0.5f, joint->getAngle(), 0.08f);
    door->setAngularVelocity({ 0, -3, 0 });
    // The way back to the other limit is a whole radian, and it gets more steps to settle there.
    Step(150);
    EXPECT_NEAR(-0.5f, joint->getAngle(), 0.08f);
}

TEST_F(KitTest, KinematicActorsFollowTheirTargetsAndPushBodies)
{
    Actor* pusher = Box({ 0, 0, 0 }, { 0.5f, 0.5f, 0.5f }, true);
    pusher->raiseBodyFlag(kBodyKinematic);
    scene->setGravity({ 0, 0, 0 });
    // The target is reached within the next step, however far that is in one go.
    pusher->moveGlobalPosition({ 1, 0, 0 });
    Step(1);
    EXPECT_FLOAT_EQ(1.0f, pusher->getGlobalPosition().x);
    // A free body of mass 1 would gain speed from this; the kinematic one has to stay at exactly
    // 1.
    pusher->addForce({ 100, 0, 0 });
    Step(1);
    EXPECT_FLOAT_EQ(1.0f, pusher->getGlobalPosition().x) << "forces do not move a kinematic actor";
}

TEST_F(KitTest, MassFromShapesAndCentreOfMass)
{
    ShapeDesc a(kShapeBox), b(kShapeBox);
    a.dimensions = b.dimensions = { 0.5f, 0.5f, 0.5f };
    a.localPose.p = { -1, 0, 0 };
    b.localPose.p = { 3, 0, 0 };
    BodyDesc body;
    ActorDesc desc;
    desc.body = &body;
    desc.shapes = { &a, &b };
    Actor* actor = scene->createActor(desc);
    ASSERT_NE(nullptr, actor);
    // The total of 4 is spread over two equal cubes at x = -1 and x = 3, so the centre of mass is
    // halfway between them, at 1.
    actor->updateMassFromShapes(0.0f, 4.0f);
    EXPECT_FLOAT_EQ(4.0f, actor->getMass());
    EXPECT_NEAR(1.0f, actor->getCMassLocalPosition().x, 1e-5f);
    // The centre of mass moved but the actor's frame must not: code that keeps the two apart
    // wrongly would report 1 here.
    EXPECT_NEAR(0.0f, actor->getGlobalPosition().x, 1e-5f) << "the actor's pose stays where it was";
    RaycastHit hit;
    ASSERT_NE(nullptr, scene->raycastClosestShape({ { 3, 5, 0 }, { 0, -1, 0 } }, kAllShapes, hit));
    // The second box's top is at 0.5, so a ray from y = 5 travels 4.5.
    EXPECT_NEAR(4.5f, hit.distance, 1e-5f) << "the second box stays at its local place";
}

TEST_F(KitTest, ControllersCarryAKinematicCapsule)
{
    ControllerManager* manager = CreateControllerManager(&allocator);
    CapsuleControllerDesc desc;
    desc.radius = 0.5f;
    desc.height = 1.0f;
    desc.position = { 0, 2, 0 };
    Controller* controller = manager->createController(scene, desc);
    ASSERT_NE(nullptr, controller);
    ASSERT_NE(nullptr, controller->getActor());
    EXPECT_TRUE(controller->getActor()->readBodyFlag(kBodyKinematic));
    controller->setPosition({ 3, 2, 0 });
    // The new position reaches the actor through this call and the step after it, so both are
    // needed before it is read.
    manager->updateControllers();
    Step(1);
    EXPECT_FLOAT_EQ(3.0f, controller->getActor()->getGlobalPosition().x);
    RaycastHit hit;
    ASSERT_NE(nullptr, scene->raycastClosestShape({ { 3, 10, 0 }, { 0, -1, 0 } }, kAllShapes, hit));
    // Half the height is 0.5 and the radius 0.5, so the cap's top is 1 above the centre at 2, and
    // the ray travels 10 - 3 = 7.
    EXPECT_NEAR(10.0f - 2.0f - 1.0f, hit.distance, 1e-3f) << "the cap's top at half the height plus the radius";
    // A radius of zero fails the descriptor's check, so no second controller is made.
    desc.radius = 0.0f;
    EXPECT_EQ(nullptr, manager->createController(scene, desc));
    // The manager is released while the scene still exists, and its controller's actor has to
    // leave the scene with it.
    ReleaseControllerManager(*manager);
    EXPECT_EQ(0u, scene->getNbActors()) << "the controller took its actor along";
}

namespace
{
// A global, because the hook is a plain function pointer and carries no state.
int gBeforeReads = 0;
void CountBeforeRead() { gBeforeReads++; }
}

// Activating, re-parenting and rescaling a game object give its box the same size again: that
// leaves the shape where it is in the world, reads nothing and keeps the other objects' waiting
// moves for the next read; a new size is met at once.
TEST_F(KitTest, ABoxGivenItsOwnSizeAgainStaysAsItIs)
{
    scene->setBeforeRead(&CountBeforeRead);
    Actor* moved = Box({ 10, 0, 5 }, { 1, 1, 1 }, false);
    Shape* box = Box({ 0, 6, 5 }, { 1, 1, 1 }, false)->getShapes()[0];
    // The box's top is at 7, so this body of half size 0.5 starts exactly on it.
    Actor* body = Box({ 0, 7.5f, 5 }, { 0.5f, 0.5f, 0.5f }, true);
    Step(100);
    const Vec3 resting = body->getGlobalPosition();
    Pose pose;
    pose.p = { 0, 0, 8 };
    // This move is left waiting on purpose: nothing reads the scene between here and
    // setDimensions.
    moved->getShapes()[0]->setGlobalPose(pose);
    events.contacts.clear();
    // Reset here so that reads made during the setup do not count.
    gBeforeReads = 0;
    box->setDimensions({ 1, 1, 1 });
    EXPECT_EQ(0, gBeforeReads) << "the same size reads nothing";
    Step(1);
    EXPECT_NEAR(resting.y, body->getGlobalPosition().y, 1e-4f) << "the body still rests on it";
    EXPECT_TRUE(events.contacts.empty()) << "no contact starts or ends";

    const struct
    {
        const char* name;
        float y;
        // The moved box is centred at z = 8 and the other at z = 5, each with half size 1, so
        // their near faces are at 7 and 4.
        float distance;
    } rays[] = { { "the moved box where it now is", 0, 7 }, { "the box at its size", 6, 4 } };
    for (const auto& ray : rays)
    {
        SCOPED_TRACE(ray.name);
        RaycastHit hit;
        ASSERT_NE(nullptr, scene->raycastClosestShape({ { 0, ray.y, 0 }, { 0, 0, 1 } }, kAllShapes, hit));
        EXPECT_FLOAT_EQ(ray.distance, hit.distance);
    }
    // Doubling the half size along z brings the near face from 4 to 3, and the ray must see that
    // without a step in between.
    box->setDimensions({ 1, 1, 2 });
    RaycastHit hit;
    ASSERT_NE(nullptr, scene->raycastClosestShape({ { 0, 6, 0 }, { 0, 0, 1 } }, kAllShapes, hit));
    EXPECT_FLOAT_EQ(3.0f, hit.distance) << "a new size is met at once";
    scene->setBeforeRead(nullptr);
}
