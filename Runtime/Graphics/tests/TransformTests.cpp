/*
 * Checks the transform hierarchy: world values against local ones, cached matrices against a walk
 * up the fathers, parenting, path lookup, repair of damaged links and the stored form. Much of it
 * concerns change messages. Recorder components write what they hear into a shared event list,
 * which TakeEvents hands over, so a test usually drops the events of its own setup, makes one
 * change and compares the list. Hooks on the recorders and the enabled state of a message for a
 * class are shared as well and have to be reset within the test that sets them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Graphics/Transform.h"

enum
{
    ClassID_CatchAll = 213
};

// Takes every message through one catch-all handler: its change bit starts off.
class CatchAll : public Component
{
    REGISTER_DERIVED_CLASS(CatchAll, Component)
public:
    CatchAll(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
};

IMPLEMENT_CLASS(CatchAll)
[[maybe_unused]] const int s_CatchAllRegistration = AddTestClassRegistration(&RegisterClassWithCallbacks<CatchAll>);

void CatchAll::InitializeClass()
{
    RegisterAllMessagesHandler(
        ClassID(CatchAll),
        [](Object*, int messageID, MessageData& data) {
            // The handler gets every message, so it has to pick out the transform change by its
            // ID. The text has the form of a recorder's entry, with the mask at the end, for
            // example "catch:Changed1".
            if (messageID == kOnTransformChanged.messageID)
                Recorder::Events().push_back("catch:Changed" + std::to_string(data.GetInt()));
        },
        nullptr);
}

namespace
{
const float kPi = 3.14159265f;

::testing::AssertionResult Near(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    // Written as "within the tolerance", so a component that is not a number makes its comparison
    // false and counts as a mismatch.
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance
        && std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Adds a short way to make a transform, with a father if wanted, to the game object fixture.
class TransformTest : public GameObjectTest
{
protected:
    Transform& NewTransform(const char* name, Transform* parent = nullptr)
    {
        Transform& t = NewGameObject(name).GetTransform();
        // Option 0 keeps the local values and not the world pose, so a new child sits exactly on
        // its father until a test moves it.
        if (parent)
            t.SetParent(parent, 0);
        return t;
    }
};

TEST_F(TransformTest, TransformTypeFromScale)
{
    struct Case
    {
        Vector3f scale;
        int type;
    };
    // 1 stands for no scale, 2 for uniform, 4 for non-uniform, and 12 is 4 with the odd negative
    // bit 8. 1.00005 still counts as 1, while 1.0002 is already a scale. Three equal negative
    // values are not uniform but 12, and a zero on one axis gives 12 as well.
    const Case cases[] = {
        {Vector3f(1.00005f, 1, 0.99995f), 1}, {Vector3f(1, 1, 1), 1}, {Vector3f(2, 2, 2), 2},
        {Vector3f(-1, -1, -1), 12}, {Vector3f(1, 2, 1), 4}, {Vector3f(1, -2, 1), 12}, {Vector3f(1, 0, 1), 12},
        {Vector3f(0.5f, 0.5f, 0.5f), 2}, {Vector3f(1.0002f, 1, 1), 4},
    };
    Transform& t = NewTransform("T");
    for (const Case& c : cases)
    {
        t.SetLocalScale(c.scale);
        EXPECT_EQ(c.type, t.GetInternalTransformType()) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST_F(TransformTest, WorldValuesThroughScaledHierarchy)
{
    Transform& root = NewTransform("Root");
    Transform& child = NewTransform("Child", &root);
    Transform& leaf = NewTransform("Leaf", &child);
    root.SetLocalPosition(Vector3f(10, 0, 0));
    root.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2));  // x -> y
    root.SetLocalScale(Vector3f(2, 2, 2));
    child.SetLocalPosition(Vector3f(1, 0, 0));
    child.SetLocalScale(Vector3f(1, 3, 1));
    leaf.SetLocalPosition(Vector3f(0, 1, 0));

    // child: scale 2 and a quarter turn take (1,0,0) to (0,2,0), plus (10,0,0).
    EXPECT_TRUE(Near(Vector3f(10, 2, 0), child.GetPosition()));
    // leaf: (0,1,0) scaled by child -> (0,3,0), plus (1,0,0) -> (1,3,0); root: (2,6,0) turned -> (-6,2,0) + (10,0,0).
    EXPECT_TRUE(Near(Vector3f(4, 2, 0), leaf.GetPosition()));
    // Two ways to the same value: GetPosition and the translation part of the cached matrix have
    // to agree.
    EXPECT_TRUE(Near(leaf.GetPosition(), leaf.GetLocalToWorldMatrix().GetPosition()));
    // The child's factor of 3 is on its y axis, which gives (2 * 1, 2 * 3, 2 * 1).
    EXPECT_TRUE(Near(Vector3f(2, 6, 2), leaf.GetLossyScale()));
    // Directions follow the rotations only. The root's quarter turn takes x to y, and neither
    // scale changes the length.
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), leaf.TransformDirection(Vector3f(1, 0, 0))));
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), leaf.InverseTransformDirection(Vector3f(0, 1, 0))));

    // Worked through: the leaf's offset makes it (0.5, 0, 2), the child's scale and position (1.5,
    // 0, 2), the root's scale (3, 0, 4), its turn (0, 3, 4) and its position (10, 3, 4). Point and
    // matrix forms have to agree there and on the way back.
    const Vector3f p(0.5f, -1, 2);
    Vector3f world = leaf.TransformPoint(p);
    EXPECT_TRUE(Near(world, leaf.GetLocalToWorldMatrix().MultiplyPoint3(p)));
    EXPECT_TRUE(Near(p, leaf.InverseTransformPoint(world)));
    EXPECT_TRUE(Near(p, leaf.GetWorldToLocalMatrix().MultiplyPoint3(world)));
}

TEST_F(TransformTest, DeepChainCachesAgreeWithTheWalk)
{
    // Longer than the 31 levels one cache fill collects.
    std::vector<Transform*> chain;
    chain.push_back(&NewTransform("0"));
    // Levels 1 to 79 get small offsets and growing turns. Levels 10, 20 and so on up to 70 also
    // get a non-uniform scale, so shears pile up along the chain.
    for (int i = 1; i < 80; i++)
    {
        Transform& t = NewTransform("n", chain.back());
        t.SetLocalPosition(Vector3f(0.1f * (i % 7), 1, 0));
        t.SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.05f * i));
        t.SetLocalScale(i % 10 == 0 ? Vector3f(1.1f, 1, 0.9f) : Vector3f(1, 1, 1));
        chain.push_back(&t);
    }
    Transform& leaf = *chain.back();
    // Branches off at level 60 and so shares a long line of ancestors with the leaf.
    Transform& sibling = NewTransform("sibling", chain[60]);
    const Vector3f p(1, 2, 3);
    // Asking the leaf for its matrix fills caches on the way, which the check on level 60
    // confirms. The tolerance is wider than usual because rounding adds up over 80 levels.
    Vector3f viaMatrix = leaf.GetLocalToWorldMatrix().MultiplyPoint3(p);
    EXPECT_TRUE(Near(leaf.TransformPoint(p), viaMatrix, 1e-3f));
    EXPECT_TRUE(leaf.HasCachedMatrix());
    EXPECT_TRUE(chain[60]->HasCachedMatrix());
    EXPECT_TRUE(Near(sibling.GetPosition(), sibling.GetLocalToWorldMatrix().GetPosition(), 1e-3f));

    // A change high up invalidates every cache below it.
    chain[10]->SetLocalPosition(Vector3f(5, 5, 5));
    EXPECT_FALSE(leaf.HasCachedMatrix());
    EXPECT_FALSE(sibling.HasCachedMatrix());
    // The leaf's matrix is computed again here and must show the new position of level 10.
    EXPECT_TRUE(Near(leaf.TransformPoint(p), leaf.GetLocalToWorldMatrix().MultiplyPoint3(p), 1e-3f));
    // The root has depth 0, so the last of 80 transforms has depth 79.
    EXPECT_EQ(79, leaf.GetDepth());
    EXPECT_EQ(chain[0], &leaf.GetRoot());
}

TEST_F(TransformTest, MirroredChainKeepsOddNegativeBit)
{
    Transform& root = NewTransform("Root");
    Transform& child = NewTransform("Child", &root);
    root.SetLocalScale(Vector3f(-1, 1, 1));
    // The call returns the type bits of the whole chain beside filling in the matrix.
    Matrix4x4f m;
    // The child's own "no scale" bit stays in the chain's bits.
    EXPECT_EQ(kTransformNoScale | kTransformNonUniformScale | kTransformOddNegativeScale,
              child.CalculateLocalToWorldMatrix(m));
    child.SetLocalScale(Vector3f(1, -1, 1));  // two mirrors cancel
    // Both levels carry 12 now. The odd bit flips with each mirrored level, so two of them leave
    // plain 4.
    EXPECT_EQ(kTransformNonUniformScale, child.CalculateLocalToWorldMatrix(m));
    // A uniform father under a non-uniform chain loses the uniform bit.
    root.SetLocalScale(Vector3f(2, 1, 1));
    child.SetLocalScale(Vector3f(3, 3, 3));
    // The child alone would be uniform, but below a non-uniform root the chain as a whole is not,
    // so the uniform bit must not show up beside the other.
    EXPECT_EQ(kTransformNonUniformScale, child.CalculateLocalToWorldMatrix(m));
}

TEST_F(TransformTest, SetParentWithAndWithoutWorldPose)
{
    Transform& father = NewTransform("Father");
    father.SetLocalPosition(Vector3f(10, 0, 0));
    Transform& kept = NewTransform("Kept");
    Transform& moved = NewTransform("Moved");

    // The world position stays at 0 under a father at x = 10, so the local position has to become
    // -10.
    EXPECT_TRUE(kept.SetParent(&father, kWorldPositionStays));
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), kept.GetPosition()));
    EXPECT_TRUE(Near(Vector3f(-10, 0, 0), kept.GetLocalPosition()));

    // Without the flag it is the other way round: the local position stays 0 and the transform
    // jumps to the father's 10.
    EXPECT_TRUE(moved.SetParent(&father, 0));
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), moved.GetLocalPosition()));
    EXPECT_TRUE(Near(Vector3f(10, 0, 0), moved.GetPosition()));
    ASSERT_EQ(2, father.GetChildrenCount());
    // Children are listed in the order in which they were attached.
    EXPECT_EQ(&kept, &father.GetChild(0));

    // A scaled, rotated father: the world pose still stays.
    father.SetLocalScale(Vector3f(2, 3, 4));
    father.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f));
    Transform& other = NewTransform("Other");
    other.SetLocalPosition(Vector3f(1, 2, 3));
    other.SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f));
    // Read before the father changes, as the value to compare the world rotation with afterwards.
    Quaternionf rotation = other.GetRotation();
    EXPECT_TRUE(other.SetParent(&father, kWorldPositionStays));
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), other.GetPosition()));
    EXPECT_TRUE(CompareApproximately(rotation, other.GetRotation(), 1e-4f));

    EXPECT_TRUE(kept.SetParent(nullptr, kWorldPositionStays));
    EXPECT_EQ(nullptr, kept.GetParent());
    // Taking one child away leaves the two others, "Moved" and "Other", in the list.
    EXPECT_EQ(2, father.GetChildrenCount());
}

TEST_F(TransformTest, SetParentRefusesCycles)
{
    Transform& a = NewTransform("A");
    Transform& b = NewTransform("B", &a);
    Transform& c = NewTransform("C", &b);
    // A transform can be neither its own father nor the child of a descendant. Both calls return
    // false, and the checks below show that no link was half changed.
    EXPECT_FALSE(a.SetParent(&a));
    EXPECT_FALSE(a.SetParent(&c));
    EXPECT_EQ(nullptr, a.GetParent());
    EXPECT_EQ(&b, c.GetParent());
    EXPECT_EQ(1, b.GetChildrenCount());
}

TEST_F(TransformTest, ChangeMasksReachTheSubtree)
{
    Transform& top = NewTransform("top");
    Transform& left = NewTransform("left", &top);
    Transform& right = NewTransform("right", &top);
    AddRecorder(top.GetGameObject(), "top");
    AddRecorder(left.GetGameObject(), "left");
    AddRecorder(right.GetGameObject(), "right");
    // Drops the events that adding the recorders caused, so the first case starts from an empty
    // list.
    TakeEvents();

    struct Case
    {
        const char* name;
        std::function<void()> change;
        int mask;
    };
    // Position sends 1, rotation 2, and both in one call 3. A change of scale sends 11, and a
    // reset sends 43, which is 11 and the parent bit 32 together.
    const Case cases[] = {
        {"local position", [&] { top.SetLocalPosition(Vector3f(1, 2, 3)); }, 1},
        {"world position", [&] { top.SetPosition(Vector3f(1, 2, 4)); }, 1},
        {"local rotation", [&] { top.SetLocalRotation(Quaternionf(0, 1, 0, 1)); }, 2},
        {"euler angles", [&] { top.SetLocalEulerAngles(Vector3f(0, 90, 0)); }, 2},
        {"rotate around local", [&] { top.RotateAroundLocal(Vector3f(0, 0, 1), 0.5f); }, 2},
        {"physics pose", [&] { top.SetPositionAndRotationForPhysics(Vector3f(0, 0, 0), Quaternionf()); }, 3},
        {"local scale", [&] { top.SetLocalScale(Vector3f(2, 2, 2)); }, 11},
        {"trs", [&] { top.SetLocalTRS(Vector3f(), Quaternionf(), Vector3f(1, 1, 1)); }, 11},
        {"reset", [&] { top.Reset(); }, 43},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change();
        const std::string own = std::to_string(c.mask);
        // Whatever changes above a child also changes where it is in the world, so the mask it
        // hears has bit 1 added: 2 becomes 3, while 11 and 43 hold that bit already.
        const std::string children = std::to_string(c.mask | 1);
        EXPECT_EQ((std::vector<std::string>{"top:Changed" + own, "left:Changed" + children, "right:Changed" + children}),
                  TakeEvents());
    }

    // This setter moves the transform but tells nobody, so the list has to stay empty.
    top.SetPositionAndRotationSafe(Vector3f(5, 5, 5), Quaternionf());
    EXPECT_TRUE(TakeEvents().empty());

    Transform& other = NewTransform("other");
    TakeEvents();
    left.SetParent(&other, 0);
    // A new father without keeping the pose comes as one message with 43. The new father itself
    // hears nothing, having no recorder.
    EXPECT_EQ(std::vector<std::string>{"left:Changed43"}, TakeEvents());
    // Keeping the world pose: the setters' masks, then the parent bit alone.
    right.SetParent(&other, kWorldPositionStays);
    EXPECT_EQ((std::vector<std::string>{"right:Changed2", "right:Changed1", "right:Changed11", "right:Changed32"}),
              TakeEvents());
}

// A handler that switches its class's change message off mid-send is obeyed by the rest of the
// subtree, and switched back on, the next change reaches every recorder again.
TEST_F(TransformTest, AClassSwitchedOffMidChangeHearsNoMoreOfIt)
{
    Transform& top = NewTransform("top");
    Transform& child = NewTransform("child", &top);
    AddRecorder(top.GetGameObject(), "top");
    AddRecorder(child.GetGameObject(), "child");
    // Adding recorders causes events of its own, which would otherwise stand before the change
    // under test.
    TakeEvents();
    MessageHandler& handler = GetMessageHandler();
    const int message = kOnTransformChanged.messageID;
    // Runs inside the first recorder's handler, after that recorder has noted its event. Switching
    // off applies to the whole class, so the child's recorder falls silent too.
    Recorder::ChangedHook() = [&](Recorder&) { handler.SetMessageEnabled(ClassID(Recorder), message, false); };
    top.SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(std::vector<std::string>{"top:Changed1"}, TakeEvents());
    // The hook holds references to locals and would switch the message off again at the next
    // change, so it goes first; then the class is switched back on.
    Recorder::ChangedHook() = nullptr;
    handler.SetMessageEnabled(ClassID(Recorder), message, true);
    top.SetLocalPosition(Vector3f(3, 2, 1));
    EXPECT_EQ((std::vector<std::string>{"top:Changed1", "child:Changed1"}), TakeEvents());
}

// A change reaches every taker in list order: one added by a handler during the send too, and
// after one is removed, the rest.
TEST_F(TransformTest, AChangeReachesTheTakersInListOrderAsTheListChanges)
{
    Transform& t = NewTransform("t");
    GameObject& go = t.GetGameObject();
    AddRecorder(go, "a");
    AddRecorder(go, "b");
    TakeEvents();
    // Keeps the hook to a single addition, and the label check ties that to the first recorder.
    bool added = false;
    Recorder::ChangedHook() = [&](Recorder& r) {
        if (!added && r.m_Label == "a")
        {
            added = true;
            AddRecorder(go, "c");
        }
    };
    t.SetLocalPosition(Vector3f(1, 2, 3));
    Recorder::ChangedHook() = nullptr;
    // The send is interrupted in the middle: "a" hears the change, its handler adds "c" with the
    // Awake and Added events that this brings, and only then do "b" and the newcomer hear the
    // change.
    EXPECT_EQ((std::vector<std::string>{"a:Changed1", "c:Awake8", "a:Added:Recorder", "b:Added:Recorder",
                                        "c:Added:Recorder", "b:Changed1", "c:Changed1"}),
              TakeEvents());
    t.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ((std::vector<std::string>{"a:Changed11", "b:Changed11", "c:Changed11"}), TakeEvents());
    // Index 0 is the transform, so index 1 is the recorder "a". The events of the removal are
    // dropped before the next change.
    go.RemoveComponentAtIndex(1);
    TakeEvents();
    t.SetLocalPosition(Vector3f(3, 2, 1));
    EXPECT_EQ((std::vector<std::string>{"b:Changed1", "c:Changed1"}), TakeEvents());
}

// Whatever a taker's handler does to the component list, a change is heard as a plain send of
// its message is, with one, two or three takers.
TEST_F(TransformTest, AChangeIsHeardAsAPlainSendOfItsMessage)
{
    enum Edit { kNothing, kAddATaker, kDestroyTheLast, kRemoveItself, kDestroyItself };
    const Edit edits[] = {kNothing, kAddATaker, kDestroyTheLast, kRemoveItself, kDestroyItself};
    for (int takers = 1; takers <= 3; takers++)
    {
        for (Edit edit : edits)
        {
            SCOPED_TRACE(std::to_string(takers) + " takers, edit " + std::to_string(edit));
            // Index 0 holds what a plain send gives and index 1 what a change through the
            // transform gives.
            std::vector<std::string> heard[2];
            // Both runs build the same game object from nothing, so the way the message is sent is
            // the only difference between them.
            for (bool viaTransform : {false, true})
            {
                Transform& t = NewTransform("t");
                GameObject& go = t.GetGameObject();
                Recorder* last = nullptr;
                // With a single taker the last one is also "a", so destroying the last then means
                // destroying the recorder whose handler is running.
                for (int i = 0; i < takers; i++)
                    last = &AddRecorder(go, std::string(1, static_cast<char>('a' + i)));
                // A change before the edit, so that the takers are already listed when the handler
                // alters the component list.
                t.SetLocalPosition(Vector3f(1, 1, 1));
                TakeEvents();
                bool done = false;
                Recorder::ChangedHook() = [&](Recorder& r) {
                    if (done || r.m_Label != "a")
                        return;
                    // Set before the edit is made, so that messages caused by the edit cannot
                    // start a second one.
                    done = true;
                    if (edit == kAddATaker)
                        AddRecorder(go, "z");
                    else if (edit == kDestroyTheLast)
                        DestroyObjectWithComponents(last);
                    else if (edit == kRemoveItself)
                        go.RemoveComponentAtIndex(go.GetComponentIndex(&r));
                    else if (edit == kDestroyItself)
                        DestroyObjectWithComponents(&r);
                };
                if (viaTransform)
                    t.SetLocalPosition(Vector3f(1, 2, 3));
                else
                {
                    // The same mask that SetLocalPosition sends, otherwise the two lists could not
                    // be equal.
                    MessageData data = MessageData::FromInt(kPositionChanged);
                    go.SendMessageAny(kOnTransformChanged, data);
                }
                Recorder::ChangedHook() = nullptr;
                heard[viaTransform] = TakeEvents();
            }
            // The plain send serves as the measure, so the test holds no expected events of its
            // own for the 15 combinations of takers and edit.
            EXPECT_EQ(heard[false], heard[true]);
        }
    }
}

// The takers a change reaches follow each way the component list changes between changes.
TEST_F(TransformTest, AChangeFollowsTheComponentListBetweenChanges)
{
    // Makes a recorder that belongs to no game object yet. The two cases that enter a component
    // without AddRecorder need this.
    auto produce = [](const char* label) -> Recorder& {
        Recorder& r = *static_cast<Recorder*>(Object::Produce(ClassID(Recorder), 0, kMemBaseObject, kCreateObjectDefault));
        r.m_Label = label;
        return r;
    };
    struct Case
    {
        const char* name;
        std::function<void(GameObject&)> edit;
        std::vector<std::string> heard;
    };
    // Each edit starts from a game object with the one recorder "a" at index 1. Two edits go round
    // the usual way of adding: one writes the pair into the container itself, the other leaves the
    // listing to CheckConsistency. A deactivated object still hears its changes.
    const Case cases[] = {
        {"a taker added", [&](GameObject& go) { AddRecorder(go, "b"); }, {"a:Changed1", "b:Changed1"}},
        {"the taker removed", [&](GameObject& go) { go.RemoveComponentAtIndex(1); }, {}},
        {"two takers added", [&](GameObject& go) { AddRecorder(go, "b"); AddRecorder(go, "c"); },
         {"a:Changed1", "b:Changed1", "c:Changed1"}},
        {"the first of three removed",
         [&](GameObject& go) { AddRecorder(go, "b"); AddRecorder(go, "c"); go.RemoveComponentAtIndex(1); },
         {"b:Changed1", "c:Changed1"}},
        {"a taker put in the list as clones build it",
         [&](GameObject& go) {
             Recorder& b = produce("b");
             // The recorder must know its game object before it goes into the container, since
             // nothing on this path sets the link later.
             b.SetGameObjectInternal(&go);
             go.GetComponentContainerInternal().push_back(GameObject::ComponentPair(ClassID(Recorder), &b));
         },
         {"a:Changed1", "b:Changed1"}},
        {"a taker listed by the consistency check",
         [&](GameObject& go) {
             Recorder& b = produce("b");
             // The link points at the game object while the object does not list the recorder;
             // CheckConsistency closes that gap.
             b.SetGameObjectInternal(&go);
             b.CheckConsistency();
         },
         {"a:Changed1", "b:Changed1"}},
        {"deactivated", [&](GameObject& go) { go.Deactivate(); }, {"a:Changed1"}},
        {"deactivated, a taker added, activated",
         [&](GameObject& go) { go.Deactivate(); AddRecorder(go, "b"); go.Activate(); }, {"a:Changed1", "b:Changed1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform& t = NewTransform("t");
        GameObject& go = t.GetGameObject();
        AddRecorder(go, "a");
        // Makes the game object settle on its takers before the edit. An edit that failed to renew
        // that choice would then show in the second change.
        t.SetLocalPosition(Vector3f(1, 1, 1));
        c.edit(go);
        TakeEvents();
        t.SetLocalPosition(Vector3f(1, 2, 3));
        EXPECT_EQ(c.heard, TakeEvents());
    }
}

// A class whose change bit comes on for the first time after a game object's takers were listed
// is heard from then on.
TEST_F(TransformTest, AClassSwitchedOnForTheFirstTimeIsHeard)
{
    Transform& t = NewTransform("t");
    GameObject& go = t.GetGameObject();
    AddRecorder(go, "a");
    go.AddComponentInternal(static_cast<Component*>(Object::Produce(ClassID(CatchAll), 0, kMemBaseObject, kCreateObjectDefault)));
    // At this change the takers are found while the second component's class has the message
    // switched off, so that component does not count among them.
    t.SetLocalPosition(Vector3f(1, 1, 1));
    TakeEvents();
    t.SetLocalPosition(Vector3f(1, 2, 1));
    EXPECT_EQ(std::vector<std::string>{"a:Changed1"}, TakeEvents());
    MessageHandler& handler = GetMessageHandler();
    // Switching on comes after the takers were listed, and the component list itself has not
    // changed. The list still has to be renewed.
    handler.SetMessageEnabled(ClassID(CatchAll), kOnTransformChanged.messageID, true);
    t.SetLocalPosition(Vector3f(1, 2, 3));
    // Switched off again before the result is checked, since the state belongs to the class and
    // would carry over into other tests.
    handler.SetMessageEnabled(ClassID(CatchAll), kOnTransformChanged.messageID, false);
    EXPECT_EQ((std::vector<std::string>{"a:Changed1", "catch:Changed1"}), TakeEvents());
}

// With a father, a world position whose local position equals (==) the one held stores nothing
// and sends nothing; any other position, and any position without a father, is the position
// setter's write, bit for bit, with its mask.
TEST_F(TransformTest, SetPositionIfChangedSkipsOnlyAnUnchangedLocalPosition)
{
    // Without turn or scale a world position is the local one plus (1, 2, 3), which makes the
    // cases easy to follow.
    Transform& plain = NewTransform("plain");
    plain.SetLocalPosition(Vector3f(1, 2, 3));
    Transform& turned = NewTransform("turned");
    turned.SetLocalPosition(Vector3f(0.3f, -1.7f, 2.0f));
    turned.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0.2f, 0.3f, 1), 0.7f));
    turned.SetLocalScale(Vector3f(1.5f, 0.75f, 2));
    Transform& t = NewTransform("t");
    // Gets the same father, the same start and the plain SetPosition, and so supplies the bits
    // that a written position must have. It has no recorder, so its changes leave no events.
    Transform& twin = NewTransform("twin");
    AddRecorder(t.GetGameObject(), "t");
    const float nan = std::nanf("");

    struct Case
    {
        const char* name;
        Transform* father;
        Vector3f held;  // local position before the call
        Vector3f world;
        bool written;
    };
    // In the first case (1.25, 1.5, 4.125) less the father's (1, 2, 3) is exactly the (0.25, -0.5,
    // 1.125) already held; these fractions are exact in binary. With z at 4.25 the local z becomes
    // 1.25, and one differing axis is enough to write. A value that is not a number does not equal
    // itself, so it counts as changed.
    const Case cases[] = {
        {"the position it holds", &plain, Vector3f(0.25f, -0.5f, 1.125f), Vector3f(1.25f, 1.5f, 4.125f), false},
        {"minus zeros held, plus zeros computed", &plain, Vector3f(-0.0f, -0.0f, -0.0f), Vector3f(1, 2, 3), false},
        {"one axis moved", &plain, Vector3f(0.25f, -0.5f, 1.125f), Vector3f(1.25f, 1.5f, 4.25f), true},
        {"a turned and scaled father", &turned, Vector3f(0.25f, -0.5f, 1.125f), Vector3f(1.1f, 0.4f, -3.0f), true},
        {"a local position that is not a number", &plain, Vector3f(nan, 0, 0), Vector3f(nan, 2, 3), true},
        {"no father, the position it holds", nullptr, Vector3f(4, 5, 6), Vector3f(4, 5, 6), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Option 0 leaves the local values alone; the held position is set just below in any case.
        t.SetParent(c.father, 0);
        twin.SetParent(c.father, 0);
        t.SetLocalPosition(c.held);
        twin.SetLocalPosition(c.held);
        twin.SetPosition(c.world);
        TakeEvents();
        EXPECT_EQ(c.written, t.SetPositionIfChanged(c.world));
        EXPECT_EQ(c.written ? std::vector<std::string>{"t:Changed1"} : std::vector<std::string>{}, TakeEvents());
        // Nothing written means the old local position is still there, down to the sign of a zero.
        const Vector3f& expected = c.written ? twin.GetLocalPosition() : c.held;
        // Compares bits and not values: == takes -0 for +0 and would hide a write, and it would
        // fail for a value that is not a number.
        EXPECT_EQ(0, std::memcmp(&expected, &t.GetLocalPosition(), sizeof expected));
    }
}

// Unturned up to the root means each level's own rotation is exactly (+0, +0, +0, 1): a turn
// anywhere above, a minus zero, or a turn undone by the level below all count as turned.
TEST_F(TransformTest, UnturnedUpToTheRootAsksEveryLevelForTheExactIdentity)
{
    Transform& top = NewTransform("top");
    Transform& middle = NewTransform("middle", &top);
    Transform& leaf = NewTransform("leaf", &middle);
    const Quaternionf unturned(0, 0, 0, 1);
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    struct Case
    {
        const char* name;
        Quaternionf top, middle, leaf;
        bool unturned;
    };
    // In the last case the leaf's world rotation comes out close to none, but the answer is about
    // the levels one by one and not about their product. The minus zero compares equal to zero and
    // still counts as turned.
    const Case cases[] = {
        {"every level unturned", unturned, unturned, unturned, true},
        {"the top turned", turn, unturned, unturned, false},
        {"a minus zero in the middle", unturned, Quaternionf(-0.0f, 0, 0, 1), unturned, false},
        {"the leaf turned back against the middle", unturned, turn, Conjugate(turn), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The raw setter is used because the exact components matter here, such as the sign of a
        // zero.
        top.SetLocalRotationRaw(c.top);
        middle.SetLocalRotationRaw(c.middle);
        leaf.SetLocalRotationRaw(c.leaf);
        EXPECT_EQ(c.unturned, leaf.IsUnturnedUpToRoot());
    }
    // Scale and position play no part.
    top.SetLocalRotationRaw(unturned);
    middle.SetLocalRotationRaw(unturned);
    leaf.SetLocalRotationRaw(unturned);
    // A mirrored, non-uniform scale in the middle and a moved top leave the answer at true.
    middle.SetLocalScale(Vector3f(2, -1, 3));
    top.SetLocalPosition(Vector3f(4, 5, 6));
    EXPECT_TRUE(leaf.IsUnturnedUpToRoot());
}

TEST_F(TransformTest, NoMessageWithoutAHandler)
{
    Transform& t = NewTransform("quiet");
    // The mask of supported messages has the bit only once a component on the game object handles
    // the message, here the recorder added next.
    EXPECT_EQ(0, t.GetGameObject().GetSupportedMessages() & kTransformChangedMessage);
    AddRecorder(t.GetGameObject(), "r");
    EXPECT_NE(0, t.GetGameObject().GetSupportedMessages() & kTransformChangedMessage);
}

// Whichever of a parent and its child handle the change, and whether the parent's game object
// has its takers listed or (inactive, so that nothing lists them at once) still to be found, the
// change drops both caches and reaches exactly the takers there are, the child's with the
// parent bit.
TEST_F(TransformTest, AChangeReachesTheTakersThereAreAndDropsTheCaches)
{
    struct Case
    {
        const char* name;
        bool parentTakes;
        bool childTakes;
        // Whether the parent's takers are marked as unknown before the change, so that they have
        // to be found again during the send.
        bool parentMaskToFind;
        std::vector<std::string> heard;
    };
    // The parent's own turn is mask 2 and the child hears 2 with bit 1 added, which is 3. The
    // child has to be told even when its parent has no taker, so a parent without one must not end
    // the walk down.
    const Case cases[] = {
        {"no taker", false, false, false, {}},
        {"only the child", false, true, false, {"child:Changed3"}},
        {"only the parent", true, false, false, {"parent:Changed2"}},
        {"both", true, true, false, {"parent:Changed2", "child:Changed3"}},
        {"parent's takers to be found", true, true, true, {"parent:Changed2", "child:Changed3"}},
        {"child below a mask to be found", false, true, true, {"child:Changed3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform& parent = NewTransform("parent");
        Transform& child = NewTransform("child", &parent);
        child.SetLocalPosition(Vector3f(1, 0, 0));
        if (c.parentTakes)
            AddRecorder(parent.GetGameObject(), "parent");
        if (c.childTakes)
            AddRecorder(child.GetGameObject(), "child");
        // These two reads fill the kept position and the matrix; without them there would be
        // nothing for the change to drop.
        EXPECT_TRUE(Near(Vector3f(1, 0, 0), child.GetPosition()));
        EXPECT_TRUE(Near(Vector3f(1, 0, 0), child.GetLocalToWorldMatrix().GetPosition()));
        if (c.parentMaskToFind)
        {
            // Deactivated first and marked after that, so that the mark is still there when the
            // change comes.
            parent.GetGameObject().Deactivate();
            parent.GetGameObject().SetSupportedMessagesDirty();
        }
        TakeEvents();
        // A quarter turn about z takes the child from +x to +y.
        parent.SetLocalRotation(Quaternionf(0, 0, 0.70710678f, 0.70710678f));
        EXPECT_EQ(c.heard, TakeEvents());
        // Position and matrix are checked one by one, because each has its own cache that could be
        // out of date.
        EXPECT_TRUE(Near(Vector3f(0, 1, 0), child.GetPosition()));
        EXPECT_TRUE(Near(Vector3f(0, 1, 0), child.GetLocalToWorldMatrix().GetPosition()));
        EXPECT_TRUE(Near(Vector3f(0, 0, 0), parent.GetPosition()));
    }
}

TEST_F(TransformTest, FindWithPathsAndParentSteps)
{
    Transform& root = NewTransform("Root");
    Transform& arm = NewTransform("Arm", &root);
    Transform& hand = NewTransform("Hand", &arm);
    Transform& leg = NewTransform("Leg", &root);
    // Begins with "Arm", so a search that compares only the front of a name could end up here.
    NewTransform("Armor", &root);

    EXPECT_EQ(&hand, root.Find("Arm/Hand"));
    EXPECT_EQ(&leg, arm.Find("../Leg"));
    EXPECT_EQ(&root, arm.Find(".."));
    // Two steps up lead from "Hand" by way of "Arm" to "Root", and the rest of the path goes down
    // again from there.
    EXPECT_EQ(&hand, hand.Find("../../Arm/Hand"));
    EXPECT_EQ(nullptr, root.Find("arm"));  // case-sensitive
    EXPECT_EQ(nullptr, root.Find("Ar"));   // whole names only
    EXPECT_EQ(nullptr, root.Find("Arm/Hand/Finger"));
    EXPECT_EQ(nullptr, root.Find(".."));  // no father
    EXPECT_EQ(nullptr, root.Find("../Arm"));

    // A slash in front starts at the top of the hierarchy, so the path names the root itself.
    EXPECT_EQ(&hand, root.Find("/Root/Arm/Hand"));
    EXPECT_EQ(&hand, FindActiveTransformWithPath("Root/Arm/Hand"));
    EXPECT_EQ(&root, FindActiveTransformWithPath("/Root"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("/Arm"));  // not a root
    // Without the slash the first name may lie anywhere in a hierarchy; with it, as in the line
    // above, it has to be a root.
    EXPECT_EQ(&arm, FindActiveTransformWithPath("Arm"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath(""));

    // The path still exists, but the search passes over game objects that are not active.
    hand.GetGameObject().Deactivate();
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("Root/Arm/Hand"));
}

TEST_F(TransformTest, ActivePathMatchesWholeNamesOnly)
{
    // "Cube" is the front of "Cube2", and "Cube" has a child "2": taking "Cube" for the
    // front of the path would find Cube/2 instead of Cube2.
    Transform& cube = NewTransform("Cube");
    Transform& two = NewTransform("2", &cube);
    Transform& cube2 = NewTransform("Cube2");
    EXPECT_EQ(&cube2, FindActiveTransformWithPath("Cube2"));
    EXPECT_EQ(&two, FindActiveTransformWithPath("Cube/2"));
    // The front of both names, and still no match.
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("Cub"));
}

TEST_F(TransformTest, DegenerateScaleAndTinyAxes)
{
    Transform& t = NewTransform("T");
    t.SetLocalScale(Vector3f(0, 1, 1));
    // There is no way back along an axis scaled to 0, so that component becomes 0 instead of the
    // result of a division by zero. The other two come through unchanged.
    EXPECT_TRUE(Near(Vector3f(0, 5, 6), t.InverseTransformPoint(Vector3f(4, 5, 6))));

    Quaternionf before = t.GetLocalRotation();
    // An axis of length 0.001 is too short to give a direction. Both rotation calls then do
    // nothing, and the comparison is exact.
    t.RotateAroundLocal(Vector3f(0.001f, 0, 0), 1.0f);
    EXPECT_EQ(before, t.GetLocalRotation());
    t.RotateAround(Vector3f(0.001f, 0, 0), 1.0f);
    EXPECT_EQ(before, t.GetLocalRotation());

    t.SetLocalScale(Vector3f(1, 1, 1));
    t.SetLocalEulerAngles(Vector3f(0, 90, 0));
    EXPECT_TRUE(Near(Vector3f(0, 90, 0), t.GetLocalEulerAngles(), 1e-3f));
    // A quarter turn about y takes the x axis to minus z.
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), t.TransformDirection(Vector3f(1, 0, 0))));
}

TEST_F(TransformTest, CheckConsistencyRepairsChildrenAndValues)
{
    Transform& a = NewTransform("A");
    Transform& b = NewTransform("B");
    Transform& child = NewTransform("Child", &b);
    // a lists a child whose father is b, and a child that cannot be loaded.
    a.GetChildrenInternal().push_back(ImmediateRef<Transform>(&child));
    ImmediateRef<Transform> missing;
    // An ID that no object has, so the reference cannot be resolved when the check looks at it.
    missing.SetUnresolvedInstanceID(-999998);
    a.GetChildrenInternal().push_back(missing);
    a.CheckConsistency();
    // Both bad entries go, each with a message of its own.
    EXPECT_EQ(0, a.GetChildrenCount());
    EXPECT_TRUE(m_Log.Contains("CheckConsistency: Transform child has another parent"));
    EXPECT_TRUE(m_Log.Contains("CheckConsistency: Transform child can't be loaded"));

    // A father that does not list its child gets it back; NaN and infinite values become 0.
    b.GetChildrenInternal().clear();
    // Two bad components beside a good one, to show that the repair works per component: the 1 in
    // the middle stays.
    child.SetLocalPosition(Vector3f(std::nanf(""), 1, INFINITY));
    child.CheckConsistency();
    ASSERT_EQ(1, b.GetChildrenCount());
    EXPECT_EQ(Vector3f(0, 1, 0), child.GetLocalPosition());
}

TEST_F(TransformTest, CheckConsistencyBreaksFatherCycles)
{
    // Father links as a file could hold them: a -> b -> c -> a.
    Transform& a = NewTransform("A");
    Transform& b = NewTransform("B");
    Transform& c = NewTransform("C");
    // Written straight into the fields, since SetParent refuses to make a cycle. The child lists
    // are filled to match, so that the cycle is the one thing wrong.
    a.GetParentPtrInternal() = &b;
    b.GetParentPtrInternal() = &c;
    c.GetParentPtrInternal() = &a;
    b.GetChildrenInternal().push_back(&a);
    c.GetChildrenInternal().push_back(&b);
    a.GetChildrenInternal().push_back(&c);
    for (Transform* t : {&a, &b, &c})
        t->CheckConsistency();
    EXPECT_TRUE(m_Log.Contains("cycle"));
    int roots = 0;
    for (Transform* t : {&a, &b, &c})
        roots += t->GetParent() == nullptr;
    // Exactly one link may be cut. The three transforms then form a single chain with one root,
    // which the child counts below confirm.
    EXPECT_EQ(1, roots);
    Transform& root = a.GetRoot();
    ASSERT_EQ(1, root.GetChildrenCount());
    EXPECT_EQ(1, root.GetChild(0).GetChildrenCount());
    // Queries, notifications and destruction end.
    root.SendTransformChanged(1);
    EXPECT_EQ(2, root.GetChild(0).GetChild(0).GetDepth());
    DestroyObjectWithComponents(root.GetGameObjectPtr());
}

TEST_F(TransformTest, CheckConsistencyCutsTooDeepChains)
{
    std::vector<Transform*> chain;
    chain.push_back(&NewTransform("0"));
    // Built through the fields, as SetParent stops at the limit. The last transform lies 5 levels
    // too deep.
    for (int i = 1; i <= kMaxTransformHierarchyDepth + 5; i++)
    {
        Transform& t = NewTransform("n");
        t.GetParentPtrInternal() = chain.back();
        chain.back()->GetChildrenInternal().push_back(&t);
        chain.push_back(&t);
    }
    // Checked from the top down, and only after the whole chain exists.
    for (Transform* t : chain)
        t->CheckConsistency();
    EXPECT_TRUE(m_Log.Contains("too deep"));
    for (Transform* t : chain)
        EXPECT_LE(t->GetDepth(), kMaxTransformHierarchyDepth);

    // Building such a depth at run time is refused.
    Transform& deepest = *chain[kMaxTransformHierarchyDepth];
    // The transform at exactly the greatest depth is still allowed, so it keeps its place.
    EXPECT_EQ(kMaxTransformHierarchyDepth, deepest.GetDepth());
    Transform& extra = NewTransform("extra");
    // A child of the deepest transform would lie one level past the limit. The same transform is
    // accepted under the root, so it is the depth that was refused.
    EXPECT_FALSE(extra.SetParent(&deepest));
    EXPECT_TRUE(extra.SetParent(chain[0]));
}

TEST_F(TransformTest, SerializedFormAndCloningFlag)
{
    Transform& father = NewTransform("Father");
    // Has a father so that the father link has something to store, and so that the copy below can
    // show that the link was left out.
    Transform& t = NewTransform("T", &father);
    t.SetLocalPosition(Vector3f(1, 2, 3));
    t.SetLocalScale(Vector3f(2, 2, 2));
    // m_GameObject 8, rotation 16, position 12, scale 12, children count 4, father 8.
    EXPECT_EQ(60u, WriteObject(t).size());
    // Cloning leaves the links out: rotation, position and scale only.
    std::vector<uint8_t> bytes = WriteObject(t, kIsCloningObject);
    // 16 for the rotation, 12 for the position and 12 for the scale.
    EXPECT_EQ(40u, bytes.size());

    Transform& copy = NewTransform("Copy");
    // The flag has to match the one used for writing, because the reader would otherwise expect
    // the links in the bytes.
    ReadObject(copy, bytes, kIsCloningObject);
    EXPECT_EQ(Vector3f(1, 2, 3), copy.GetLocalPosition());
    // The type is not among the stored fields listed above, so it has to be worked out from the
    // scale of (2, 2, 2) after the read.
    EXPECT_EQ(kTransformUniformScale, copy.GetInternalTransformType());
    EXPECT_EQ(nullptr, copy.GetParent());
}
}

namespace
{
TEST_F(TransformTest, RendererMatrixSplitsOffNonUniformScale)
{
    Transform& root = NewTransform("Root");
    Transform& child = NewTransform("Child", &root);
    root.SetLocalPosition(Vector3f(1, 2, 3));
    root.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.4f));
    root.SetLocalScale(Vector3f(2, 2, 2));
    child.SetLocalScale(Vector3f(3, 3, 3));

    Matrix4x4f matrix, scale;
    float uniform = 0;
    // Uniform scales: one matrix with the scale in it, the product of the scales beside it.
    int bits = child.CalculateTransformMatrix(matrix, scale, uniform);
    EXPECT_EQ(kTransformUniformScale, bits);
    // The product along the chain, 2 * 3.
    EXPECT_FLOAT_EQ(6.0f, uniform);
    EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, scale));
    const Vector3f p(1, -1, 0.5f);
    EXPECT_TRUE(Near(child.TransformPoint(p), matrix.MultiplyPoint3(p)));

    // Non-uniform: the matrix carries position and rotation only, the scale matrix the rest.
    child.SetLocalScale(Vector3f(1, 2, 3));
    bits = child.CalculateTransformMatrix(matrix, scale, uniform);
    EXPECT_EQ(kTransformNonUniformScale, bits);  // the uniform bit of the root is cleared
    EXPECT_EQ(1.0f, uniform);
    EXPECT_EQ(0.0f, scale[12]);
    // Both matrices together still have to give the full transform, with the scale applied first
    // and the rotation and position after it.
    EXPECT_TRUE(Near(child.TransformPoint(p), matrix.MultiplyPoint3(scale.MultiplyPoint3(p))));
    EXPECT_TRUE(Near(child.GetPosition(), matrix.GetPosition()));
}

TEST_F(TransformTest, WorldRotationAndScaleRoundTrip)
{
    Transform& root = NewTransform("Root");
    Transform& child = NewTransform("Child", &root);
    root.SetLocalScale(Vector3f(2, 1, 1));
    child.SetLocalScale(Vector3f(1, 3, 5));
    // Holds the rotation and scale of both levels together, here diagonal with 2, 3 and 5.
    Matrix3x3f world = child.GetWorldRotationAndScale();
    // Wipes the child's scale, so the values checked below can only come from the matrix.
    child.SetLocalScale(Vector3f(1, 1, 1));
    child.SetWorldRotationAndScale(world);
    // The root's share is taken out again: 2 / 2, 3 / 1 and 5 / 1 give (1, 3, 5).
    EXPECT_TRUE(Near(Vector3f(1, 3, 5), child.GetLocalScale()));
    EXPECT_TRUE(Near(Vector3f(2, 3, 5), child.GetLossyScale()));
}
}

namespace
{
// A leaf's world position read once (and so kept) follows every kind of change to it or to an
// ancestor, bit for bit what the walk up its father chain gives afterwards, also for the change
// that leaves the matrix caches alone and for fields written directly and then announced.
TEST_F(TransformTest, KeptWorldPositionFollowsEveryChange)
{
    struct Case
    {
        const char* name;
        std::function<void(Transform& top, Transform& middle, Transform& leaf, Transform& other)> change;
    };
    // Together the cases touch each level above the leaf and the leaf itself, by setters, by a new
    // father, by a setter that sends no message and by a direct write to the field.
    const Case cases[] = {
        { "top moved", [](Transform& top, Transform&, Transform&, Transform&) { top.SetLocalPosition(Vector3f(3, -1, 2)); } },
        { "middle turned", [](Transform&, Transform& middle, Transform&, Transform&) {
              middle.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.9f)); } },
        { "top scaled", [](Transform& top, Transform&, Transform&, Transform&) { top.SetLocalScale(Vector3f(2, 0.5f, 3)); } },
        { "leaf placed in world space", [](Transform&, Transform&, Transform& leaf, Transform&) { leaf.SetPosition(Vector3f(7, 8, 9)); } },
        { "middle moved under another father", [](Transform&, Transform& middle, Transform&, Transform& other) {
              middle.SetParent(&other, 0); } },
        { "middle placed for physics without notice", [](Transform&, Transform& middle, Transform&, Transform&) {
              middle.SetPositionAndRotationSafe(Vector3f(-4, 1, 0.5f), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.4f)); } },
        { "top's field written, then announced", [](Transform& top, Transform&, Transform&, Transform&) {
              // Writing the field goes past the setter, so nothing knows of it until
              // SendTransformChanged is called. Without that call the leaf could go on giving its
              // old position.
              top.GetLocalPositionField() = Vector3f(0.125f, 6, -2);
              top.SendTransformChanged(kPositionChanged); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform& top = NewTransform("top");
        top.SetLocalPosition(Vector3f(1, 2, 3));
        top.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0.3f, 1, 0.2f), 0.6f));
        Transform& middle = NewTransform("middle", &top);
        middle.SetLocalPosition(Vector3f(0.5f, -0.25f, 4));
        middle.SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));
        Transform& leaf = NewTransform("leaf", &middle);
        leaf.SetLocalPosition(Vector3f(-2, 0.75f, 1));
        Transform& other = NewTransform("other");
        other.SetLocalPosition(Vector3f(10, 0, -10));
        other.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.1f));

        // This first read makes the leaf keep its world position, which the change then has to
        // make invalid.
        const Vector3f before = leaf.GetPosition();
        c.change(top, middle, leaf, other);
        // Starts from the father and the leaf's local position, so the value kept in the leaf
        // plays no part in it.
        const Vector3f walked = leaf.GetParent()->TransformPoint(leaf.GetLocalPosition());
        const Vector3f now = leaf.GetPosition();
        // The bits decide. Near with a tolerance of 0 is there only to print both positions on a
        // failure.
        EXPECT_EQ(0, std::memcmp(&walked, &now, sizeof now)) << Near(walked, now, 0);
        // A change that left the leaf where it was would also pass with an outdated position, so
        // each case has to move it visibly.
        EXPECT_FALSE(Near(before, now, 1e-3f)) << "the change moves the leaf";
    }
}
}
