/*
 * Checks how a game object drives its components: awakening and deactivation, message dispatch,
 * the supported-message mask, layers and tags, repair of damaged component lists, and the
 * serialized form. A test typically acts on a game object and compares the recorder log with an
 * expected list, so both the order and any surplus call count. TakeEvents empties that log, and it
 * is called after setup steps to drop events that are not under test. Leftover game objects go in
 * teardown, but components cut off from their game object and links bent by hand are put right
 * inside the test.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DeferredObjectErrors.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"

namespace
{
typedef std::vector<std::string> Events;

// Keeps the events that contain kind anywhere, in their old order: "Awake" keeps "p:Awake8" and
// drops "p:Mask0". The label is searched too, so labels must not contain the kind.
Events Only(const std::string& kind, const Events& events)
{
    Events kept;
    for (const std::string& event : events)
    {
        if (event.find(kind) != std::string::npos)
            kept.push_back(event);
    }
    return kept;
}

class GameObjectModelTest : public GameObjectTest
{
protected:
    // A bare game object with two recorders (no transform), inactive.
    GameObject& TwoRecorders(const char* name)
    {
        GameObject& go = NewBareGameObject(name);
        AddRecorder(go, std::string(name) + "1");
        AddRecorder(go, std::string(name) + "2");
        // Drops the events of the setup, so a test starts with an empty log. For the name "go" the
        // recorders are labelled go1 and go2, in list order.
        TakeEvents();
        return go;
    }
};

TEST_F(GameObjectModelTest, AddingComponentsAwakesByActivityAndAnnounces)
{
    GameObject& go = NewBareGameObject("go");
    AddRecorder(go, "a");
    EXPECT_EQ((Events{"a:Awake0", "a:Added:Recorder"}), TakeEvents());  // inactive: awake mode 0
    go.Activate();
    TakeEvents();
    AddRecorder(go, "b");
    // Active: mode 8, then "OnDidAddComponent" to those present and the new one, in list
    // order; the mask, uncomputed while inactive, now changes to 0.
    EXPECT_EQ((Events{"b:Awake8", "a:Added:Recorder", "b:Added:Recorder", "a:Mask0", "b:Mask0"}), TakeEvents());
    EXPECT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(1, go.GetComponentIndex(go.GetComponentPtrAtIndex(1)));
}

TEST_F(GameObjectModelTest, ActivationOrderAndRepeats)
{
    GameObject& go = TwoRecorders("go");
    go.Activate();
    EXPECT_EQ((Events{"go1:Awake8", "go2:Awake8"}), TakeEvents());
    go.Activate();  // already active: nothing
    EXPECT_TRUE(TakeEvents().empty());

    go.Deactivate();
    EXPECT_EQ((Events{"go1:Deactivate0", "go2:Deactivate0"}), TakeEvents());
    go.Deactivate();
    EXPECT_TRUE(TakeEvents().empty());

    // Marked persistent, the object counts as stored in an asset: Activate logs an error, leaves
    // it inactive and awakes nothing. The mark is taken off again before teardown destroys the
    // object.
    go.SetIsPersistent(true);
    go.Activate();
    EXPECT_FALSE(go.IsActive());
    EXPECT_TRUE(m_Log.Contains("GameObjects stored in assets can not be made active! (go)"));
    EXPECT_TRUE(TakeEvents().empty());
    go.SetIsPersistent(false);
}

TEST_F(GameObjectModelTest, SetActiveRecursivelyChildrenFirstAndAgain)
{
    GameObject& parent = NewGameObject("parent");
    GameObject& child = NewGameObject("child");
    GameObject& grandchild = NewGameObject("grandchild");
    child.GetTransform().SetParent(&parent.GetTransform());
    grandchild.GetTransform().SetParent(&child.GetTransform());
    // Recorders are added from the parent down, so the expected order g, c, p cannot come from the
    // order of creation.
    AddRecorder(parent, "p");
    AddRecorder(child, "c");
    AddRecorder(grandchild, "g");
    TakeEvents();

    // Already active: every component completes again, children before parents.
    parent.SetActiveRecursively(true);
    // Only awakenings are compared, as other events may be logged along with them; the
    // deactivation below is compared in full.
    EXPECT_EQ((Events{"g:Awake8", "c:Awake8", "p:Awake8"}), Only("Awake", TakeEvents()));

    parent.SetActiveRecursively(false);
    EXPECT_EQ((Events{"g:Deactivate0", "c:Deactivate0", "p:Deactivate0"}), TakeEvents());
    EXPECT_FALSE(grandchild.IsActive());
    EXPECT_FALSE(parent.IsActive());
}

TEST_F(GameObjectModelTest, SetActiveRecursivelySkipsChildrenThatCannotBeFound)
{
    GameObject& parent = NewGameObject("parent");
    AddRecorder(parent, "p");
    // A child that cannot be loaded and a child transform without a game object.
    ImmediateRef<Transform> missing;
    missing.SetUnresolvedInstanceID(-999998);
    parent.GetTransform().GetChildrenInternal().push_back(missing);
    Transform& loose = *static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    parent.GetTransform().GetChildrenInternal().push_back(ImmediateRef<Transform>(&loose));
    TakeEvents();

    // Neither odd child may stop the walk: the parent's own recorder must still be deactivated and
    // later awakened.
    parent.SetActiveRecursively(false);
    EXPECT_EQ((Events{ "p:Deactivate0" }), TakeEvents());
    parent.SetActiveRecursively(true);
    EXPECT_EQ((Events{ "p:Awake8" }), Only("Awake", TakeEvents()));
    EXPECT_TRUE(parent.IsActive());
    // Both made-up children leave the list before loose is destroyed, so neither a dangling entry
    // nor an unresolvable one is left for teardown to follow.
    parent.GetTransform().GetChildrenInternal().clear();
    DestroyOneObject(&loose);
}

TEST_F(GameObjectModelTest, LayersAndTagsWithActiveLists)
{
    GameObject& go = TwoRecorders("go");
    // The highest valid layer. The recorders hear of the change although the game object is
    // inactive.
    go.SetLayer(31);
    EXPECT_EQ(31u, go.GetLayer());
    EXPECT_EQ((Events{"go1:Layers", "go2:Layers"}), TakeEvents());
    // One past the range: the call logs an error, keeps layer 31 and sends no message.
    go.SetLayer(32);
    EXPECT_EQ(31u, go.GetLayer());
    EXPECT_TRUE(m_Log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    EXPECT_TRUE(TakeEvents().empty());

    // Inactive: no list.
    go.SetTag(5);
    EXPECT_EQ(0u, GameObject::GetActiveTaggedGameObjects().size());
    // Activation puts go on the tagged list, because its tag 5 was set while it was inactive.
    go.Activate();
    GameObject& other = NewGameObject("other");
    other.SetTag(0);
    EXPECT_EQ(&go, &*GameObject::GetActiveTaggedGameObjects().front());
    other.SetTag(5);  // moves to the end of the tagged list
    EXPECT_EQ(&other, &*GameObject::GetActiveTaggedGameObjects().back());
    EXPECT_EQ(2u, GameObject::GetActiveTaggedGameObjects().size());
    // Tag 0 takes an active object off the tagged list, which leaves only other.
    go.SetTag(0);
    EXPECT_EQ(1u, GameObject::GetActiveTaggedGameObjects().size());
}

// A handler may destroy its own game object, another one or a later component of its own, or
// add a component: the dispatch goes on over what the list then holds and stops when its game
// object is gone, whether or not an earlier dispatch already found the game object registered.
TEST_F(GameObjectModelTest, ADispatchGoesOnOverWhatItsHandlersLeave)
{
    enum Victim { kNothing, kAnotherGameObject, kLaterComponent, kItsGameObject, kNoneButOneAdded };
    struct Case
    {
        const char* name;
        Victim victim;
        Events heard;
    };
    // The lists show what must be heard when go1, first in line, makes the change. With go2
    // destroyed, go3 must still be reached and not skipped; a component added at the end is
    // reached in the same dispatch.
    const std::vector<Case> cases = {
        { "nothing destroyed", kNothing, { "go1:Layers", "go2:Layers", "go3:Layers" } },
        { "another game object destroyed", kAnotherGameObject, { "go1:Layers", "go2:Layers", "go3:Layers" } },
        { "a later component destroyed", kLaterComponent, { "go1:Layers", "go3:Layers" } },
        { "its game object destroyed", kItsGameObject, { "go1:Layers" } },
        { "nothing destroyed, a component added", kNoneButOneAdded, { "go1:Layers", "go2:Layers", "go3:Layers", "late:Layers" } },
    };
    // Runs the five cases twice. With sentBefore, one message goes out before the hook is set, so
    // the dispatch under test is not the first for its game object.
    for (bool sentBefore : { false, true })
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (sentBefore ? ", sent before" : ""));
            GameObject& go = TwoRecorders("go");
            AddRecorder(go, "go3");
            GameObject& other = NewBareGameObject("other");
            // Fetched before the dispatch; the pointer is good only until the hook destroys the
            // component, and is not used after that.
            Component* second = go.GetComponentPtrAtIndex(1);
            MessageData data;
            if (sentBefore)
            {
                go.SendMessageAny(kOnLayersChanged, data);
                TakeEvents();
            }
            // Captures the locals of this round by reference, so the hook must be cleared before
            // the round ends. The reset after the check does that even if go1 never ran it.
            Recorder::LayersHook() = [&](Recorder& r) {
                if (r.m_Label != "go1")
                    return;
                // Makes the hook act once. Clearing it from inside is allowed because
                // OnLayersChanged runs a copy.
                Recorder::LayersHook() = nullptr;
                if (c.victim == kAnotherGameObject)
                    DestroyObjectWithComponents(&other);
                else if (c.victim == kLaterComponent)
                    DestroyObjectWithComponents(second);
                else if (c.victim == kItsGameObject)
                    DestroyObjectWithComponents(&go);
                else if (c.victim == kNoneButOneAdded)
                    AddRecorder(go, "late");
            };
            go.SendMessageAny(kOnLayersChanged, data);
            // Filtered, because destroying or adding components logs events of its own. In the
            // case where go is destroyed, go must not be used here any more.
            EXPECT_EQ(c.heard, Only("Layers", TakeEvents()));
            Recorder::LayersHook() = nullptr;
        }
    }
}

TEST_F(GameObjectModelTest, SupportedMessagesMask)
{
    GameObject& go = TwoRecorders("go");
    Recorder& first = static_cast<Recorder&>(go.GetComponentAtIndex(0));
    Recorder& second = static_cast<Recorder&>(go.GetComponentAtIndex(1));
    first.m_SupportedMessages = kHasCollisionStay;
    second.m_SupportedMessages = kHasOnWillRenderObject;
    go.Activate();
    TakeEvents();
    go.SetSupportedMessagesDirty();
    // The mask joins what the components report with a bitwise or. Each recorder is then told the
    // joined value 17, not just its own part.
    EXPECT_EQ(kHasCollisionStay | kHasOnWillRenderObject, go.GetSupportedMessages());
    EXPECT_EQ((Events{"go1:Mask17", "go2:Mask17"}), TakeEvents());
    go.SetSupportedMessagesDirty();  // same value: nobody is told
    EXPECT_TRUE(TakeEvents().empty());

    // Inactive: the mask stays until the next change, which leaves it uncomputed.
    go.Deactivate();
    TakeEvents();
    EXPECT_EQ(17, go.GetSupportedMessages());
    go.SetSupportedMessagesDirty();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(17, go.GetSupportedMessages());  // a reader computes it
}

TEST_F(GameObjectModelTest, ComponentQueries)
{
    GameObject& go = NewGameObject("go");
    AddRecorder(go, "a");
    EXPECT_EQ(&go.GetComponentAtIndex(0), go.QueryComponentExactClassID(ClassID(Transform)));
    // A query by class ID also accepts derived classes and returns the first match in list order,
    // here the Transform at index 0. The exact query for Component below finds nothing, as no
    // entry is of just that class.
    EXPECT_EQ(&go.GetComponentAtIndex(0), go.QueryComponentByClassID(ClassID(Component)));
    EXPECT_EQ(&go.GetComponentAtIndex(1), go.QueryComponentExactClassID(ClassID(Recorder)));
    EXPECT_EQ(nullptr, go.QueryComponentExactClassID(ClassID(Component)));
    EXPECT_EQ(2, go.CountDerivedComponents(ClassID(Component)));
    EXPECT_EQ(&go, go.GetComponentAtIndex(1).GetGameObjectPtr());
    EXPECT_STREQ("go", go.GetComponentAtIndex(1).GetName());

    // The reference is taken before the removal, which detaches the component but does not destroy
    // it. From then on the game object no longer takes it along, so the test destroys it itself.
    Component& removed = go.GetComponentAtIndex(0);
    go.RemoveComponentAtIndex(0);
    EXPECT_EQ(nullptr, removed.GetGameObjectPtr());
    EXPECT_STREQ("Transform", removed.GetName());  // detached: its class name
    EXPECT_EQ(1, go.GetComponentCount());
    DestroyOneObject(&removed);
}

TEST_F(GameObjectModelTest, CheckConsistencyRepairsTheComponentList)
{
    GameObject& go = NewBareGameObject("go");
    GameObject& owner = NewBareGameObject("owner");
    Recorder& own = AddRecorder(go, "own");
    Recorder& foreign = AddRecorder(owner, "foreign");
    Recorder& orphan = AddRecorder(owner, "orphan");
    // Index 1 is orphan, as foreign was added first. Removing it clears its link to owner but
    // leaves the object alive.
    owner.RemoveComponentAtIndex(1);  // orphan has no game object now

    GameObject::Container& list = go.GetComponentContainerInternal();
    ImmediateRef<Component> missing;
    missing.SetUnresolvedInstanceID(-999998);
    // These entries go straight into the container, past AddComponentInternal, so the components'
    // own links stay as they were: foreign still points to owner and orphan to nothing.
    list.push_back(GameObject::ComponentPair(ClassID(Recorder), missing));
    list.push_back(GameObject::ComponentPair(ClassID(Recorder), ImmediateRef<Component>(&foreign)));
    list.push_back(GameObject::ComponentPair(ClassID(Recorder), ImmediateRef<Component>(&orphan)));

    // Before the call the list holds own, missing, foreign and orphan. The repair drops missing
    // and foreign, adopts orphan and appends a Transform, which gives own, orphan, Transform:
    // three entries.
    go.CheckConsistency();
    EXPECT_TRUE(m_Log.Contains("Component Recorder could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(m_Log.Contains("Failed to load component (Recorder)! Removing it!"));
    EXPECT_TRUE(m_Log.Contains("Component (Recorder) has a broken GameObject reference. Fixing!"));
    EXPECT_TRUE(m_Log.Contains("Transform component could not be found on game object. Adding one!"));
    ASSERT_EQ(3, go.GetComponentCount());
    EXPECT_EQ(&own, go.GetComponentPtrAtIndex(0));
    EXPECT_EQ(&orphan, go.GetComponentPtrAtIndex(1));
    EXPECT_EQ(&go, orphan.GetGameObjectPtr());
    EXPECT_EQ(ClassID(Transform), go.GetComponentClassIDAtIndex(2));
    // Being dropped from go's list does not destroy foreign or take it from owner; only its hide
    // flags differ.
    EXPECT_EQ(13, foreign.GetHideFlags());
    EXPECT_EQ(&owner, foreign.GetGameObjectPtr());
}

TEST_F(GameObjectModelTest, CheckConsistencyDropsAnEntryWhoseClassIDLies)
{
    GameObject& go = NewGameObject("go");
    Recorder& recorder = AddRecorder(go, "liar");
    // A file that pairs the Transform's class ID with another component.
    GameObject::Container& list = go.GetComponentContainerInternal();
    // Also removes the real Transform and the recorder's correct entry, so the false pair is the
    // only one left.
    list.clear();
    list.push_back(GameObject::ComponentPair(ClassID(Transform), ImmediateRef<Component>(&recorder)));

    go.CheckConsistency();
    EXPECT_TRUE(m_Log.Contains("The component list names the Recorder with instance ID " + std::to_string(recorder.GetInstanceID())
                               + " as a Transform! Removing it!")) << m_Log.All();
    Component* transform = go.QueryComponentExactClassID(ClassID(Transform));
    ASSERT_NE(nullptr, transform);
    // The false pair carried the Transform class ID as well, so finding an entry is not enough;
    // the object itself is asked for its class.
    EXPECT_EQ(ClassID(Transform), transform->GetClassID());
    EXPECT_EQ(-1, go.GetComponentIndex(&recorder));
    EXPECT_EQ(1, go.GetComponentCount());
    // The repair took the recorder off the list without destroying it, so go no longer takes it
    // along.
    DestroyOneObject(&recorder);
}

TEST_F(GameObjectModelTest, ComponentCheckConsistency)
{
    GameObject& go = NewBareGameObject("go");
    Recorder& listed = AddRecorder(go, "listed");
    // A component that points at a game object that does not list it is attached.
    Recorder& unlisted = *static_cast<Recorder*>(Object::Produce(ClassID(Recorder), 0, kMemBaseObject, kCreateObjectDefault));
    // Sets only the component's side of the link. CheckConsistency has to complete the other side
    // by appending the component to go's list, at index 1 after listed.
    unlisted.SetGameObjectInternal(&go);
    unlisted.CheckConsistency();
    EXPECT_TRUE(m_Log.Contains("CheckConsistency: GameObject does not reference component Recorder. Fixing."));
    EXPECT_EQ(1, go.GetComponentIndex(&unlisted));
    // A component already in the list must not be added again, so the count stays at 2.
    listed.CheckConsistency();
    EXPECT_EQ(2, go.GetComponentCount());

    // A detached non-behaviour component gets the deferred error.
    Recorder& detached = *static_cast<Recorder*>(Object::Produce(ClassID(Recorder), 0, kMemBaseObject, kCreateObjectDefault));
    detached.CheckConsistency();
    bool recorded = false;
    // Other objects may have left records too, so a record counts only if both the instance ID and
    // the message match.
    for (const DeferredObjectErrors::Record* record : DeferredObjectErrors::Get().GetRecords())
        recorded = recorded || (record->instanceID == detached.GetInstanceID() && record->message == "GameObject pointer is invalid");
    EXPECT_TRUE(recorded);
    DestroyOneObject(&detached);
}

TEST_F(GameObjectModelTest, SerializedFormWithAndWithoutLinks)
{
    GameObject& go = NewGameObject("Cube");
    go.SetLayer(3);
    go.SetTag(7);
    std::vector<uint8_t> full = WriteObject(go);
    // count 4, one pair (4 + 8), layer 4, "Cube" 4 + 4, tag 2, active 1.
    EXPECT_EQ(31u, full.size());
    // Cloning leaves out the component list, its count of 4 bytes and one pair of 12, so 31 - 16 =
    // 15 bytes remain: layer at 0, name length at 4, "Cube" at 8, tag at 12 and the active flag at
    // 14. Numbers have their low byte first, so one byte is enough to check 3, 4 and 7.
    std::vector<uint8_t> clone = WriteObject(go, kIsCloningObject);
    ASSERT_EQ(15u, clone.size());
    EXPECT_EQ(3, clone[0]);
    EXPECT_EQ(4, clone[4]);
    EXPECT_EQ('C', clone[8]);
    EXPECT_EQ(7, clone[12]);
    EXPECT_EQ(1, clone[14]);

    GameObject& copy = NewBareGameObject("");
    // Reading the full form replaces the fields of an empty, inactive object. The component pair
    // holds a reference and not a copy, so both lists now name the same Transform.
    ReadObject(copy, full);
    EXPECT_STREQ("Cube", copy.GetName());
    EXPECT_EQ(3u, copy.GetLayer());
    EXPECT_EQ(7, copy.GetTag());
    EXPECT_TRUE(copy.IsActive());
    ASSERT_EQ(1, copy.GetComponentCount());
    EXPECT_EQ(&go.GetTransform(), copy.GetComponentPtrAtIndex(0));  // the reference, resolved on use
    // The Transform belongs to go, so copy must let go of it before teardown destroys copy with
    // its components. The active flag came from the bytes and not from Activate, so it is reset
    // directly, without Deactivate.
    copy.GetComponentContainerInternal().clear();
    copy.SetIsActiveFlag(false);
}
}
