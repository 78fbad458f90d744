/*
 * Checks how components are added to and removed from game objects, how objects and hierarchies
 * are destroyed, and how objects are found or messaged. The tests build objects through the shared
 * fixture, call the utility functions, then compare return values, error strings, log entries and
 * the event list that recorder components fill. That event list is shared state: tests that
 * inspect it drain it with TakeEvents() after setup, so what remains comes from the call under
 * test. Instance IDs are read before a destruction, because afterwards the ID lookup is the valid
 * way to ask whether an object still exists.
 */
#include <gtest/gtest.h>

#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/tests/MiscTestClasses.h"

namespace
{
typedef std::vector<std::string> Events;

class GameObjectUtilityTest : public GameObjectTest
{
protected:
    // Gathers the class IDs in index order, so a single vector comparison checks which components
    // are present and the order they were added in.
    std::vector<int> ClassIDs(const GameObject& go)
    {
        std::vector<int> ids;
        for (int i = 0; i < go.GetComponentCount(); i++)
            ids.push_back(go.GetComponentClassIDAtIndex(i));
        return ids;
    }
};

TEST_F(GameObjectUtilityTest, CreateGameObjectFromNames)
{
    // The nullptr ends the variable-length name list. A qualified name such as OrvexEngine.Camera
    // resolves to Camera, while an unknown name is logged and skipped without giving up the
    // components named before it.
    GameObject& go = CreateGameObjectWithComponents("New Game Object", "Transform", "OrvexEngine.Camera", "Nope", nullptr);
    EXPECT_STREQ("New Game Object", go.GetName());
    EXPECT_TRUE(go.IsActive());
    EXPECT_EQ(0u, go.GetLayer());
    EXPECT_EQ(0, go.GetTag());
    EXPECT_EQ((std::vector<int>{ClassID(Transform), ClassID(Camera)}), ClassIDs(go));
    EXPECT_TRUE(m_Log.Contains("Can't add component because class 'Nope' doesn't exist!"));
}

TEST_F(GameObjectUtilityTest, AddComponentRefusals)
{
    // This object already carries a Transform, which is why adding ClassID(Transform) below is
    // refused as a duplicate. The camera and the audio source are added first so that one class
    // that refuses duplicates and one that accepts them are both present.
    GameObject& go = NewGameObject("go");
    ASSERT_NE(nullptr, AddComponent(go, ClassID(Camera)));
    ASSERT_NE(nullptr, AddComponent(go, ClassID(AudioSource)));

    struct Case
    {
        int classID;
        const char* message;
    };
    // One row per reason for refusal: not a component, a duplicate, an abstract class, a script
    // behaviour without a script, and the ID 219, which has no class name and so leaves empty
    // quotes in the message.
    const Case cases[] = {
        {ClassID(GameObject), "Can't add component because 'GameObject' is not derived from Component."},
        {ClassID(Camera), "Can't add component 'Camera' to go because such a component is already added to the game object!"},
        {ClassID(Transform), "Can't add component 'Transform' to go because such a component is already added to the game object!"},
        {ClassID(Collider), "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
        {ClassID(MonoBehaviour), "Can't add script behaviour because the script couldn't be found."},
        {219, "Can't add component because '' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        std::string error;
        // The count is compared after the call because a refusal must leave the object as it was,
        // besides returning null and filling in the error text.
        int before = go.GetComponentCount();
        EXPECT_EQ(nullptr, AddComponent(go, c.classID, nullptr, &error)) << c.message;
        EXPECT_EQ(c.message, error);
        EXPECT_EQ(before, go.GetComponentCount());
    }
    // Several audio sources are allowed.
    EXPECT_NE(nullptr, AddComponent(go, ClassID(AudioSource)));

    struct NameCase
    {
        const char* name;
        const char* message;
    };
    // Lookup by name ends in the same checks as lookup by ID. The qualified name is reduced to the
    // plain class name in the message, so OrvexEngine.Camera is reported as 'Camera'.
    const NameCase names[] = {
        {"Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"GameObject", "Can't add component because 'GameObject' is not derived from Component."},
        {"OrvexEngine.Camera", "Can't add component 'Camera' to go because such a component is already added to the game object!"},
    };
    for (const NameCase& c : names)
    {
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(go, c.name, &error));
        EXPECT_EQ(c.message, error);
    }

    // The refusal for generated prefabs is set up with both the persistent flag and the hide flags
    // value 8. The persistent flag is taken off again before the fixture tears down.
    GameObject& prefab = NewBareGameObject("prefab");
    prefab.SetIsPersistent(true);
    prefab.SetHideFlags(8);
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(prefab, ClassID(Camera), nullptr, &error));
    EXPECT_EQ("Can't add component 'Camera' to prefab because the game object is a generated prefab and can only be modified through an AssetPostprocessor.", error);
    prefab.SetIsPersistent(false);
}

TEST_F(GameObjectUtilityTest, RequiredComponentsComeFirst)
{
    GameObject& go = NewBareGameObject("go");
    // One call yields three components. The joint needs a Rigidbody, which is added ahead of it,
    // so the list reads Transform, Rigidbody, HingeJoint and a component finds its requirements in
    // place.
    Component* joint = AddComponent(go, ClassID(HingeJoint));
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ((std::vector<int>{ClassID(Transform), ClassID(Rigidbody), ClassID(HingeJoint)}), ClassIDs(go));

    // An abstract requirement cannot be added for the caller: the classes that would do are named.
    GameObject& other = NewGameObject("other");
    EXPECT_EQ(nullptr, AddComponent(other, ClassID(AudioLowPassFilter)));
    EXPECT_TRUE(m_Log.Contains("Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'other' first."));
    // Either of the two named classes satisfies the requirement. With the listener present, the
    // same call that returned null now succeeds.
    AddComponent(other, ClassID(AudioListener));
    EXPECT_NE(nullptr, AddComponent(other, ClassID(AudioLowPassFilter)));
}

TEST_F(GameObjectUtilityTest, RemovalAndDependants)
{
    GameObject& go = NewGameObject("go");
    // The joint brings its Rigidbody along, which sets up the dependency that the removal checks
    // below rely on.
    Component* joint = AddComponent(go, ClassID(HingeJoint));
    Component* body = go.QueryComponentExactClassID(ClassID(Rigidbody));
    ASSERT_NE(nullptr, body);

    std::string error;
    EXPECT_FALSE(CanRemoveComponent(go.GetTransform(), &error));
    EXPECT_EQ("Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.", error);
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint depends on it", error);
    // The string still holds the Rigidbody message from the previous call, so finding it empty
    // shows that a successful check clears the error text.
    EXPECT_TRUE(CanRemoveComponent(*joint, &error));
    EXPECT_EQ("", error);

    // Without the second argument the dependency check applies: the request is logged and the body
    // stays attached.
    DestroyObjectWithComponents(body);
    EXPECT_TRUE(m_Log.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
    EXPECT_EQ(body, go.QueryComponentExactClassID(ClassID(Rigidbody)));
    // Passing true overrides the dependency check, so the body goes although the joint still needs
    // it. The two components left are the Transform and the joint.
    DestroyObjectWithComponents(body, true);
    EXPECT_EQ(nullptr, go.QueryComponentExactClassID(ClassID(Rigidbody)));
    EXPECT_EQ(2, go.GetComponentCount());

    // A detached component is not removable from anything.
    Component* loose = static_cast<Component*>(Object::Produce(ClassID(BoxCollider), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_FALSE(CanRemoveComponent(*loose, &error));
    // The ID is saved first because the pointer dangles after the destruction. Being refused by
    // CanRemoveComponent does not keep a detached component from being destroyed.
    const int looseID = loose->GetInstanceID();
    DestroyObjectWithComponents(loose);
    EXPECT_EQ(nullptr, Object::IDToPointer(looseID));
}

TEST_F(GameObjectUtilityTest, DestroyingAHierarchy)
{
    GameObject& parent = NewGameObject("parent");
    GameObject& child = NewGameObject("child");
    child.GetTransform().SetParent(&parent.GetTransform());
    AddRecorder(parent, "p");
    AddRecorder(child, "c");
    // Drops the events that attaching the recorders and linking the transforms may have logged,
    // leaving the list to the destruction alone.
    TakeEvents();
    int parentID = parent.GetInstanceID();
    int childID = child.GetInstanceID();

    // Destroying the parent takes the child with it through the transform link. Both recorders are
    // deactivated and warned before either is deleted, so a handler in the first phase still finds
    // the whole hierarchy alive.
    DestroyObjectWithComponents(&parent);
    Events events = TakeEvents();
    // Preparation parents first, deletion children first and game objects last.
    EXPECT_EQ((Events{"p:Deactivate3", "p:WillDestroy", "c:Deactivate3", "c:WillDestroy", "c:Destroyed", "p:Destroyed"}),
              events);
    EXPECT_EQ(nullptr, Object::IDToPointer(parentID));
    EXPECT_EQ(nullptr, Object::IDToPointer(childID));
}

TEST_F(GameObjectUtilityTest, DestroyingAHierarchyWiderThanItsInlineIDs)
{
    // More children and components than are kept on the stack: all go, in their order.
    const int kCount = 20;
    GameObject& parent = NewGameObject("parent");
    // Ends up with 41 IDs: the parent, its 20 children and the 20 recorders on the parent.
    std::vector<int> ids{ parent.GetInstanceID() };
    Events expected;
    for (int i = 0; i < kCount; i++)
    {
        GameObject& child = NewGameObject("child");
        child.GetTransform().SetParent(&parent.GetTransform());
        AddRecorder(child, "c" + std::to_string(i));
        ids.push_back(child.GetInstanceID());
        // The expected list is built in deletion order: c0 to c19 from the children in the order
        // they were linked, then p0 to p19 from the parent itself.
        expected.push_back("c" + std::to_string(i) + ":Destroyed");
    }
    for (int i = 0; i < kCount; i++)
    {
        ids.push_back(AddRecorder(parent, "p" + std::to_string(i)).GetInstanceID());
        expected.push_back("p" + std::to_string(i) + ":Destroyed");
    }
    TakeEvents();

    DestroyObjectWithComponents(&parent);
    Events destroyed;
    // The deactivation and warning events are filtered out, because this test is about the order
    // of deletion alone.
    for (const std::string& event : TakeEvents())
        if (event.find(":Destroyed") != std::string::npos)
            destroyed.push_back(event);
    EXPECT_EQ(expected, destroyed);
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(GameObjectUtilityTest, DestroyingAComponentThatDestroysItself)
{
    GameObject& go = NewGameObject("go");
    Recorder& recorder = AddRecorder(go, "r");
    // Makes the recorder destroy itself from its own Deactivate handler, so a second destruction
    // starts while the first is still running.
    recorder.m_DestroyOnDeactivate = true;
    const int id = recorder.GetInstanceID();
    TakeEvents();
    // Its Deactivate destroys it; the outer destruction stops there without an error.
    DestroyObjectWithComponents(&recorder);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // The Transform is what remains on the game object.
    EXPECT_EQ(1, go.GetComponentCount());
    EXPECT_FALSE(m_Log.Contains("Component Removing internal failure"));
    // Both the outer and the nested call deactivate the recorder, hence two Deactivate2 entries.
    // One of them carries the destruction through, so WillDestroy and Destroyed appear once.
    EXPECT_EQ((Events{"r:Deactivate2", "r:Deactivate2", "r:WillDestroy", "r:Destroyed"}), TakeEvents());
}

TEST_F(GameObjectUtilityTest, DestroyRefusals)
{
    GameObject& go = NewGameObject("go");
    // This switch is global. It has to be turned off again before the rest of the test, or later
    // destructions would be refused as well.
    SetDisableImmediateDestruction(true);
    DestroyObjectWithComponents(&go);
    SetDisableImmediateDestruction(false);
    EXPECT_TRUE(m_Log.Contains("Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead."));
    // The log entry is pinned down to its reported source position, a file name without an
    // extension and the number 940, as well as its text.
    EXPECT_EQ("Runtime/Misc/GameObjectUtility", m_Log.Find("Destroying object immediately").file);
    EXPECT_EQ(940, m_Log.Find("Destroying object immediately").line);
    EXPECT_TRUE(go.IsActive());

    // Destroying again from inside the destruction is refused.
    Recorder& recorder = AddRecorder(go, "r");
    (void)recorder;
    // Puts the object into the being-destroyed state by hand, which spares the test a callback
    // that destroys its own object.
    go.WillDestroyGameObject();
    DestroyObjectWithComponents(&go);
    EXPECT_TRUE(m_Log.Contains("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."));
    // Asking for one component of an object under destruction is refused with the same message,
    // which brings the count to two.
    DestroyObjectWithComponents(&go.GetTransform());
    EXPECT_EQ(2, m_Log.Count("Destroying object multiple times."));
    // The ordinary entry point would refuse a third time, so the hierarchy is destroyed through
    // the lower-level function.
    DestroyGameObjectHierarchy(go);
}

TEST_F(GameObjectUtilityTest, FindByTagAndMainCamera)
{
    GameObject& untagged = NewGameObject("untagged");
    GameObject& player = NewGameObject("player");
    GameObject& player2 = NewGameObject("player2");
    player.SetTag(6);
    player2.SetTag(6);
    // Tag 0 marks an untagged object. The search returns null for it even though an object with
    // that tag exists.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    EXPECT_EQ(&player, FindGameObjectWithTag(6));
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(6, found);
    // With two objects sharing tag 6, the list holds both in creation order, and the single lookup
    // above returns the first of them.
    EXPECT_EQ((std::vector<GameObject*>{&player, &player2}), found);
    (void)untagged;

    EXPECT_EQ(nullptr, FindMainCamera());
    GameObject& first = NewGameObject("first");
    GameObject& main = NewGameObject("Main");
    first.SetTag(5);
    main.SetTag(5);
    Behaviour* disabled = static_cast<Behaviour*>(AddComponent(first, ClassID(Camera)));
    Behaviour* camera = static_cast<Behaviour*>(AddComponent(main, ClassID(Camera)));
    // The first object has the right tag too, but its camera is disabled, so the search must go on
    // to the second object instead of stopping at the first match.
    disabled->SetEnabled(false);
    EXPECT_EQ(camera, FindMainCamera());
    // The text is the object's name followed by the qualified class name in brackets. A null
    // pointer gives the word null and is not an error.
    EXPECT_EQ("Main (OrvexEngine.Camera)", ObjectToString(camera));
    EXPECT_EQ("null", ObjectToString(nullptr));
}

TEST_F(GameObjectUtilityTest, SendMessageToEveryoneSkipsTheDestroyed)
{
    GameObject& a = NewGameObject("a");
    GameObject& b = NewGameObject("b");
    // The second argument creates this object inactive. Its recorder must stay silent, because the
    // broadcast reaches active objects.
    GameObject& asleep = NewGameObject("asleep", false);
    AddRecorder(a, "a");
    AddRecorder(b, "b");
    AddRecorder(asleep, "asleep");
    TakeEvents();
    // The first receiver (lowest instance ID... a was made first, so its ID is higher) destroys the other.
    GameObject* first = a.GetInstanceID() < b.GetInstanceID() ? &a : &b;
    GameObject* second = first == &a ? &b : &a;
    // The hook runs inside the receiver's message handler, so the second object disappears while
    // the broadcast is still under way.
    Recorder::LayersHook() = [&](Recorder& r) {
        if (r.GetGameObjectPtr() == first)
            DestroyObjectWithComponents(second);
    };
    SendMessageToEveryone(kOnLayersChanged, MessageData());
    Events events = TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::string(first == &a ? "a" : "b") + ":Layers", events[0]);
    // The destruction inside the hook logs events of its own, so the loop looks for unwanted
    // Layers entries and does not compare the whole list. If a is first, no entry may contain
    // b:Layers.
    for (const std::string& event : events)
    {
        EXPECT_EQ(std::string::npos, event.find("asleep:Layers"));
        EXPECT_EQ(std::string::npos, event.find((first == &a ? "b" : "a") + std::string(":Layers")));
    }
}

TEST_F(GameObjectUtilityTest, ResetAndAwake)
{
    GameObject& go = NewGameObject("go");
    Recorder& recorder = AddRecorder(go, "r");
    TakeEvents();
    ResetAndAwakeObject(&recorder);
    // A reset followed by a wake-up shows as one Awake event with mode 0.
    EXPECT_EQ(Events{"r:Awake0"}, TakeEvents());
    // Null is accepted. The check is that the call returns.
    ResetAndAwakeObject(nullptr);
}
}
