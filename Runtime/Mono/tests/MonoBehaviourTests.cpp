/*
 * Runs small fixture script classes through the engine's script component and compares what they
 * do with expected text. Fixture scripts add their messages to a managed journal; a test triggers
 * something, then takes the journal and checks the names and their order. Errors are checked
 * through the captured log, which tests clear just before the step they want to observe. Time
 * comes from a manual clock, so nothing moves until a test runs a frame. Game objects and script
 * assets made through the helpers are remembered and destroyed after the test, so a test that
 * makes them another way has to hand them over or destroy them itself.
 */
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Mono/tests/ScriptTestSupport.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace
{
class MonoBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The captured log and the journal outlive a single test, so both are emptied here;
        // otherwise the first comparison could see entries left by the test before.
        ClearCaptured();
        InstallManualTimeManagers(m_Clock);
        Journal();
    }

    void TearDown() override
    {
        // IDs are looked up again because a test may already have destroyed the object; the lookup
        // then gives null and the entry is skipped. Game objects go before the scripts their
        // components refer to.
        for (int id : m_GameObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectWithComponents(go, true);
        for (MonoScript* script : m_Scripts)
            DestroyOneObject(script);
        // SetUp installs time managers for each test, so these two are removed last, after the
        // objects whose destruction may still send messages.
        DestroyOneObject(GetManagerByIndex(ManagerContext::kDelayedCallManager));
        DestroyOneObject(GetManagerByIndex(ManagerContext::kTimeManager));
    }

    // Makes a new script asset on each call, even for a class name used before. Two assets can
    // therefore stand for the same managed class, which the query test depends on when it searches
    // with an asset other than the one attached.
    MonoScript* Script(const char* className)
    {
        MonoScript* script = CreateMonoScriptFromClass(mono_class_from_name(TestScriptImage(), "ScriptFixtures", className));
        script->SetName(className);
        m_Scripts.push_back(script);
        return script;
    }

    // The object is deactivated before any script is added, so a script added later to an inactive
    // object has not yet had a chance to wake.
    GameObject& NewGameObject(const char* name, bool active = true)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        if (!active)
            go.Deactivate();
        m_GameObjects.push_back(go.GetInstanceID());
        return go;
    }

    // Gives null when the component is refused, and the reason goes to error if the caller passed
    // a string. Tests that expect success should check the pointer before using it.
    MonoBehaviour* AddScript(GameObject& go, const char* className, std::string* error = nullptr)
    {
        return static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), Script(className), error));
    }

    // A message receiver that names itself after its game object.
    MonoBehaviour* AddReceiver(GameObject& go)
    {
        MonoBehaviour* receiver = AddScript(go, "MessageReceiver");
        MonoClassField* label = mono_class_get_field_from_name(receiver->GetClass(), "label");
        // The label is written straight into the managed field. Receivers share one class, so this
        // text is what tells them apart in the journal, as in "Ping root" and "Ping child".
        mono_field_set_value(receiver->GetInstance(), label, MonoStringNew(go.GetName()));
        return receiver;
    }

    // One frame of the player loop's script part.
    void RunFrame()
    {
        // The clock must move before the time manager reads it. A step of 0.02 seconds is short
        // enough that a call delayed by 1 second stays pending after one frame.
        m_Clock.now += 0.02;
        GetTimeManager().UpdateClocks();
        // Delayed calls run ahead of the behaviour updates, so a script woken by one gets Start
        // and Update in the same frame, and an object destroyed by one gets no further update. The
        // fixed update runs once per frame here, whatever the step.
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
        GetFixedBehaviourManager().Update();
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }

    // Returns the messages recorded since the last call and empties the record, joined by commas.
    // Calling it for its effect alone discards what the setup steps produced.
    static std::string Journal()
    {
        MonoClass* journal = mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Journal");
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(journal, "Take", nullptr)));
    }

    // Handed to the time managers in SetUp and moved on by RunFrame, so it has to live as long as
    // they do.
    ManualTimeClock m_Clock;
    // Holds instance IDs and not pointers, so an entry stays harmless after its object is gone.
    std::vector<int> m_GameObjects;
    // Holds plain pointers that TearDown destroys without a check, so a test must not destroy a
    // script listed here.
    std::vector<MonoScript*> m_Scripts;
};
}

TEST_F(MonoBehaviourTest, QueryComponentWithScriptClassFindsTheClassItsBasesAndInterfaces)
{
    GameObject& go = NewGameObject("Queried");
    MonoBehaviour* other = AddScript(go, "QueriedOther");
    MonoBehaviour* leaf = AddScript(go, "QueriedLeaf");
    ASSERT_NE(nullptr, other);
    ASSERT_NE(nullptr, leaf);
    // The class is taken away from an asset whose class is present on the object, so a match here
    // could only come from something other than the class.
    MonoScript* classless = Script("QueriedOther");
    classless->SetClass(nullptr);
    // A null in found means that the search must come back empty. The name is printed on failure
    // to show which row broke.
    struct Case
    {
        const char* name;
        int classID;
        MonoScript* script;
        Component* found;
    } cases[] = {
        {"the class itself", ClassID(MonoBehaviour), Script("QueriedLeaf"), leaf},
        {"the first of its kind", ClassID(MonoBehaviour), Script("QueriedOther"), other},
        {"a base class", ClassID(MonoBehaviour), Script("QueriedBase"), leaf},
        {"an interface", ClassID(MonoBehaviour), Script("IQueried"), leaf},
        {"an unrelated class", ClassID(MonoBehaviour), Script("AwakeAndUpdate"), nullptr},
        {"no script", ClassID(MonoBehaviour), nullptr, nullptr},
        {"a script without its class", ClassID(MonoBehaviour), classless, nullptr},
        {"an engine class", ClassID(Transform), nullptr, go.QueryComponent<Transform>()},
        {"an engine base class", ClassID(Behaviour), Script("QueriedLeaf"), other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, QueryComponentWithScriptClass(go, c.classID, c.script)) << c.name;
}

// Start is held back until the first frame and comes before FixedUpdate, while Awake and OnEnable
// arrive as the component is added. Enabling again repeats OnEnable but neither Awake nor Start.
TEST_F(MonoBehaviourTest, LifeCycleMessagesArriveInOrderAndFrames)
{
    GameObject& go = NewGameObject("hero");
    MonoBehaviour* behaviour = AddScript(go, "LifecycleRecorder");
    ASSERT_NE(nullptr, behaviour);
    EXPECT_EQ("Awake,OnEnable", Journal());

    RunFrame();
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", Journal());
    RunFrame();
    EXPECT_EQ("FixedUpdate,Update,LateUpdate", Journal());

    behaviour->SetEnabled(false);
    EXPECT_EQ("OnDisable", Journal());
    RunFrame();
    EXPECT_EQ("", Journal());

    behaviour->SetEnabled(true);
    EXPECT_EQ("OnEnable", Journal());
    // The component is enabled at this point, so destruction first sends OnDisable and then
    // OnDestroy. TearDown later finds no object under the stored ID.
    DestroyObjectWithComponents(&go, true);
    EXPECT_EQ("OnDisable,OnDestroy", Journal());
}

TEST_F(MonoBehaviourTest, AnInactiveGameObjectWaitsForActivation)
{
    GameObject& go = NewGameObject("sleeper", false);
    AddScript(go, "LifecycleRecorder");
    RunFrame();
    EXPECT_EQ("", Journal());

    // Activation makes up for what was withheld: the frame run while inactive left no message, and
    // Awake and OnEnable now arrive at once, with Start following in the next frame.
    go.Activate();
    EXPECT_EQ("Awake,OnEnable", Journal());
    RunFrame();
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", Journal());
}

// Awake depends on the game object being active and not on the component being enabled, so the
// disabled script still wakes, while Start and Update wait for it to be enabled.
TEST_F(MonoBehaviourTest, DisablingBeforeAwakeCallsNoDisableMessages)
{
    GameObject& go = NewGameObject("quiet", false);
    MonoBehaviour* behaviour = AddScript(go, "AwakeAndUpdate");
    behaviour->SetEnabled(false);
    go.Activate();
    EXPECT_EQ("Awake", Journal()) << "a created component in an active game object wakes at once";
    RunFrame();
    EXPECT_EQ("", Journal()) << "disabled: no Start and no Update";
}

TEST_F(MonoBehaviourTest, ScriptExceptionsAreLoggedAndTheFrameGoesOn)
{
    GameObject& go = NewGameObject("fragile");
    // The failing script is added before the healthy one, and the "Start,Update" expected below
    // belongs to the healthy one: the exception must not end the frame for other components.
    MonoBehaviour* failing = AddScript(go, "FailingUpdate");
    AddScript(go, "AwakeAndUpdate");
    Journal();
    ClearCaptured();
    RunFrame();
    EXPECT_EQ("Start,Update", Journal());
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(0x20104, CapturedLog()[0].mode);
    EXPECT_EQ(failing->GetInstanceID(), CapturedLog()[0].instanceID);
    // A find result of 0 means that the message begins with this text; whatever follows it, such
    // as a stack trace, is left open.
    EXPECT_EQ(0u, CapturedLog()[0].message.find("InvalidOperationException: update failed"));
}

TEST_F(MonoBehaviourTest, ScriptsThatCannotRunAreReported)
{
    GameObject& go = NewGameObject("broken");
    // The component is produced and attached by hand because AddComponent refuses a script that
    // cannot run, as the end of this test shows. This gives a component on which SetScript can be
    // called with a bad reference.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    go.AddComponentInternal(behaviour);
    ClearCaptured();
    behaviour->SetScript(PPtr<MonoScript>());
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(0u, CapturedLog()[0].message.find("The referenced script on this Behaviour is missing!\n"));
    EXPECT_EQ(512, CapturedLog()[0].mode);
    EXPECT_EQ(behaviour->GetInstanceID(), CapturedLog()[0].instanceID);

    MonoScript* missing = Script("AwakeAndUpdate");
    missing->SetName("Renamed");
    missing->SetClassName("NoSuchClass");
    // Rebuild looks the class up again from the name just set. Without it the asset would keep the
    // class it was created with and the mismatch would not show.
    missing->Rebuild();
    ClearCaptured();
    behaviour->SetScript(PPtr<MonoScript>(missing));
    EXPECT_TRUE(CapturedLogContains("The class defined in script file named 'Renamed' does not match the file name!"));
    EXPECT_EQ(nullptr, behaviour->GetInstance());

    std::string error;
    // Through AddComponent the same asset yields no component and a text for the caller. That text
    // uses the asset's name, "Renamed", and not the class name "NoSuchClass".
    EXPECT_EQ(nullptr, AddComponent(go, ClassID(MonoBehaviour), missing, &error));
    EXPECT_EQ("Can't add script behaviour Renamed. The scripts file name does not match the name of the class defined in the script!", error);
}

// A writing tool names scripts it never resolves: storing the reference reports nothing and
// makes no instance, where setting it as the player does reports a script not yet initialized.
TEST_F(MonoBehaviourTest, AWritersScriptReferenceIsStoredWithoutRunningTheScript)
{
    GameObject& go = NewGameObject("written");
    MonoScript* unresolved = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault));
    unresolved->SetName("AwakeAndUpdate");
    unresolved->SetClassName("AwakeAndUpdate");
    // Each call attaches a fresh component, so the two ways of setting the script do not affect
    // one another. The log is cleared after attaching, leaving just what the setter reports. Both
    // ways must keep the reference and leave the instance null.
    auto attach = [&](bool asReference) {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(behaviour);
        ClearCaptured();
        if (asReference)
            behaviour->SetScriptReference(PPtr<MonoScript>(unresolved));
        else
            behaviour->SetScript(PPtr<MonoScript>(unresolved));
        EXPECT_EQ(PPtr<MonoScript>(unresolved), behaviour->GetScript());
        EXPECT_EQ(nullptr, behaviour->GetInstance());
    };
    attach(false);
    EXPECT_TRUE(CapturedLogContains("The class in script file named 'AwakeAndUpdate' is not yet initialized!"));
    attach(true);
    EXPECT_TRUE(CapturedLog().empty()) << CapturedLog()[0].message;
}

TEST_F(MonoBehaviourTest, GenericScriptsAreRefused)
{
    GameObject& go = NewGameObject("generic");
    // The suffix `1 is the metadata name of a generic type with one open type parameter. Such a
    // type cannot be instantiated until the parameter is filled in, whereas ClosedGeneric below is
    // accepted.
    for (const char* name : { "GenericBehaviour`1" })
    {
        std::string error;
        EXPECT_EQ(nullptr, AddScript(go, name, &error));
        EXPECT_EQ(std::string("Can't add script behaviour '") + name + "'. Generic MonoBehaviours are not supported.", error);
    }
    std::string error;
    EXPECT_NE(nullptr, AddScript(go, "ClosedGeneric", &error)) << error;
}

TEST_F(MonoBehaviourTest, WrappersOfScriptComponentsAreTheirInstances)
{
    GameObject& go = NewGameObject("wrapped");
    MonoBehaviour* behaviour = AddScript(go, "AwakeAndUpdate");
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(nullptr, instance);
    // The link is checked in both directions: from component to managed object, and from managed
    // object back through its stored ID and cached pointer.
    EXPECT_EQ(instance, ObjectToManagedWrapper(behaviour));
    EXPECT_EQ(behaviour->GetInstanceID(), AsWrapper(instance)->instanceID);
    EXPECT_EQ(behaviour, GetCachedPtrFromScriptingWrapper(instance));

    behaviour->ReleaseMonoInstance();
    EXPECT_EQ(nullptr, ObjectToManagedWrapper(behaviour)) << "no instance, no wrapper";
    // Releasing also resets the managed side, so script code still holding the object no longer
    // finds the component through its ID.
    EXPECT_EQ(0, AsWrapper(instance)->instanceID);
}

TEST_F(MonoBehaviourTest, SendMessageConvertsArgumentsAndReachesDisabledScripts)
{
    GameObject& go = NewGameObject("target");
    MonoBehaviour* receiver = AddReceiver(go);
    // The receiver stays disabled for the rest of the test, so each delivery below also shows that
    // the enabled state is ignored.
    receiver->SetEnabled(false);
    Journal();
    MonoDomain* domain = mono_domain_get();
    int three = 3;
    double half = 2.5;
    float seven = 7.9f;
    MonoBoolean yes = 1;

    EXPECT_TRUE(SendMessageToScripts(go, "Hit", mono_value_box(domain, mono_get_int32_class(), &three)));
    EXPECT_TRUE(SendMessageToScripts(go, "Hit", mono_value_box(domain, mono_get_double_class(), &half)));
    // A float passed to Count loses its fraction, so 7.9 arrives as 7 and is not rounded to 8. Hit
    // goes the other way: the integer 3 arrives as 3.0.
    EXPECT_TRUE(SendMessageToScripts(go, "Count", mono_value_box(domain, mono_get_single_class(), &seven)));
    EXPECT_TRUE(SendMessageToScripts(go, "Named", reinterpret_cast<MonoObject*>(MonoStringNew("text"))));
    EXPECT_TRUE(SendMessageToScripts(go, "Ping", nullptr));
    EXPECT_EQ("Hit 3.0,Hit 2.5,Count 7,Named text,Ping target", Journal());

    ClearCaptured();
    // The result is true because a method of that name was found, even though the argument could
    // not be converted and the method did not run. The failure shows up only in the log.
    EXPECT_TRUE(SendMessageToScripts(go, "Hit", mono_value_box(domain, mono_get_boolean_class(), &yes)));
    EXPECT_EQ("", Journal()) << "a boolean does not convert to float, even by reflection";
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(0x20104, CapturedLog()[0].mode);

    EXPECT_FALSE(SendMessageToScripts(go, "Absent", nullptr));
    // Unlike a disabled component, an inactive game object receives nothing: Ping exists and
    // worked above, but the result is now false.
    go.Deactivate();
    EXPECT_FALSE(SendMessageToScripts(go, "Ping", nullptr));
    EXPECT_EQ("", Journal());
}

TEST_F(MonoBehaviourTest, MessagesTravelUpAndDownTheHierarchy)
{
    GameObject& root = NewGameObject("root");
    GameObject& child = NewGameObject("child");
    GameObject& grandchild = NewGameObject("grandchild");
    child.GetTransform().SetParent(&root.GetTransform());
    grandchild.GetTransform().SetParent(&child.GetTransform());
    for (GameObject* go : { &root, &child, &grandchild })
        AddReceiver(*go);
    Journal();

    // A broadcast starts at the given object and visits parents before children. The upward send
    // also includes its starting object and then climbs to the root.
    EXPECT_TRUE(BroadcastMessageToScripts(root, "Ping", nullptr));
    EXPECT_EQ("Ping root,Ping child,Ping grandchild", Journal());
    EXPECT_TRUE(SendMessageUpwardsToScripts(grandchild, "Ping", nullptr));
    EXPECT_EQ("Ping grandchild,Ping child,Ping root", Journal());
}

TEST_F(MonoBehaviourTest, EngineMessagesReachScriptsByMessageNumber)
{
    GameObject& go = NewGameObject("listener");
    MonoBehaviour* receiver = AddScript(go, "MessageReceiver");
    Journal();
    MessageData paused = MessageData::FromBool(true);
    go.SendMessageAny(kOnApplicationPause, paused);
    MessageData none;
    go.SendMessageAny(kOnBecameVisible, none);
    EXPECT_EQ("Pause True,Visible", Journal());

    // The same pause message is sent before and after disabling, so the enabled state is the only
    // difference between the two deliveries.
    receiver->SetEnabled(false);
    go.SendMessageAny(kOnApplicationPause, paused);
    EXPECT_EQ("Pause True", Journal()) << "pause reaches disabled scripts";
}

TEST_F(MonoBehaviourTest, AGameObjectsMessageMaskFollowsItsScriptsMessageMethods)
{
    // The mask can carry bits from other components, so the comparison is limited to the three
    // bits that the cases are about.
    const int scriptBits = kHasCollisionStay | kHasCollisionEnterExit | kHasOnWillRenderObject;
    const struct
    {
        const char* script;
        int mask;
    } cases[] = {
        { "AwakeAndUpdate", 0 },
        { "CollisionExitListener", kHasCollisionEnterExit },
        { "CollisionStayListener", kHasCollisionStay },
        { "WillRenderListener", kHasOnWillRenderObject },
    };
    for (const auto& c : cases)
    {
        GameObject& go = NewGameObject(c.script);
        AddScript(go, c.script);
        EXPECT_EQ(c.mask, go.GetSupportedMessages() & scriptBits) << c.script;

        // The copy must get the same bits without a script being added to it by hand. It was not
        // made by NewGameObject, so its ID is stored here for TearDown.
        GameObject* copy = static_cast<GameObject*>(CloneObject(go));
        ASSERT_NE(nullptr, copy) << c.script;
        m_GameObjects.push_back(copy->GetInstanceID());
        EXPECT_EQ(c.mask, copy->GetSupportedMessages() & scriptBits) << c.script << " copy";
    }
}

namespace
{
// Reflection objects are made from a type within a domain, so the class is turned into its type
// first.
MonoReflectionType* TypeOf(MonoClass* klass)
{
    return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
}

// The namespace is a parameter because the requirement fixtures live in a nested one,
// "ScriptFixtures.Requirements".
MonoReflectionType* FixtureType(const char* name, const char* nameSpace = "ScriptFixtures")
{
    return TypeOf(mono_class_from_name(TestScriptImage(), nameSpace, name));
}
}

TEST_F(MonoBehaviourTest, ComponentsAreFoundByNameAndManagedType)
{
    GameObject& go = NewGameObject("finder");
    MonoBehaviour* receiver = AddReceiver(go);
    EXPECT_EQ(ObjectToManagedWrapper(go.QueryTransform()), GetComponentByName(go, "Transform"));
    EXPECT_EQ(receiver->GetInstance(), GetComponentByName(go, "MessageReceiver"));
    EXPECT_EQ(nullptr, GetComponentByName(go, "LifecycleRecorder"));

    // Each type asked again (its search class then known) and on the object deactivated, whose
    // own components are still found.
    struct TypeCase
    {
        MonoReflectionType* type;
        MonoObject* found;
    } typeCases[] = {
        { FixtureType("MessageReceiver"), receiver->GetInstance() },
        { TypeOf(GetMonoManager().GetBuiltinEngineClass("Component")), ObjectToManagedWrapper(go.QueryTransform()) },
        { TypeOf(GetMonoManager().GetBuiltinEngineClass("MonoBehaviour")), receiver->GetInstance() },
        { TypeOf(GetMonoManager().GetBuiltinEngineClass("Transform")), ObjectToManagedWrapper(go.QueryTransform()) },
        { FixtureType("LifecycleRecorder"), nullptr },
    };
    for (bool active : { true, true, false })
    {
        if (!active)
            go.Deactivate();
        for (const TypeCase& typeCase : typeCases)
            EXPECT_EQ(typeCase.found, GetComponentOfManagedType(go, typeCase.type)) << "active " << active;
    }
    go.Activate();

    GameObject& child = NewGameObject("child");
    child.GetTransform().SetParent(&go.GetTransform());
    MonoBehaviour* childReceiver = AddReceiver(child);
    MonoArray* all = GetComponentsOfManagedType(go, FixtureType("MessageReceiver"), true, true, false);
    ASSERT_EQ(2u, mono_array_length(all));
    // The array lists the parent's component before the child's, so a change in the order of the
    // walk would fail here.
    EXPECT_EQ(receiver->GetInstance(), mono_array_get(all, MonoObject*, 0));
    EXPECT_EQ(childReceiver->GetInstance(), mono_array_get(all, MonoObject*, 1));
}

TEST_F(MonoBehaviourTest, DestroyFromScriptsStopsAtOnceAndDestroysLater)
{
    GameObject& go = NewGameObject("doomed");
    MonoBehaviour* behaviour = AddScript(go, "LifecycleRecorder");
    RunFrame();
    Journal();
    // The ID is kept because the pointer is no longer valid after the next frame, while a lookup
    // by ID simply gives null.
    int id = behaviour->GetInstanceID();
    DestroyObjectFromScripting(id, 0.0f);
    EXPECT_EQ("OnDisable", Journal());
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    // With no delay the object is disabled at once but lives until this frame's delayed calls.
    // They run before the updates, so OnDestroy is the only message.
    RunFrame();
    EXPECT_EQ("OnDestroy", Journal());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));

    MonoBehaviour* later = AddScript(go, "AwakeAndUpdate");
    Journal();
    DestroyObjectFromScripting(later->GetInstanceID(), 1.0f);
    // The frame moves time by 0.02 of the 1 second asked for, so the script still gets its first
    // Start and Update.
    RunFrame();
    EXPECT_EQ("Start,Update", Journal()) << "a delayed destruction keeps it running";
}

TEST_F(MonoBehaviourTest, FindAllObjectsOfTypeTakesActiveSceneObjectsInIDOrder)
{
    GameObject& first = NewGameObject("first");
    GameObject& hidden = NewGameObject("hidden", false);
    GameObject& second = NewGameObject("second");
    MonoBehaviour* a = AddReceiver(first);
    AddReceiver(hidden);
    MonoBehaviour* b = AddReceiver(second);
    // Three receivers exist but two are returned, since the one on the inactive object is left
    // out. Results are in rising ID order, and objects created later have lower IDs, so second
    // comes before first.
    MonoArray* found = FindAllObjectsOfType(FixtureType("MessageReceiver"), 1);
    ASSERT_EQ(2u, mono_array_length(found));
    EXPECT_EQ(b->GetInstance(), mono_array_get(found, MonoObject*, 0)) << "run-time IDs fall";
    EXPECT_EQ(a->GetInstance(), mono_array_get(found, MonoObject*, 1));

    ClearCaptured();
    EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, 1));
    EXPECT_TRUE(CapturedLogContains("FindAllObjectsOfType: Invalid Type"));
    EXPECT_EQ(nullptr, FindAllObjectsOfType(FixtureType("Plain"), 1));
    EXPECT_TRUE(CapturedLogContains("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is Plain."));
}

TEST_F(MonoBehaviourTest, ScriptableObjectsAreCreatedFromTheirScripts)
{
    // The asset has to exist before the instance is requested, since creation searches for a
    // script by the name of the class. Plain has none and is refused below for that reason.
    Script("Settings");
    MonoObject* instance = CreateScriptableObjectInstance(FixtureType("Settings"));
    ASSERT_NE(nullptr, instance);
    MonoBehaviour* native = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(instance));
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(nullptr, native->GetGameObjectPtr());
    EXPECT_TRUE(native->DidAwake());
    // The object belongs to no game object, so TearDown would not reach it and it is destroyed
    // here.
    DestroyOneObject(native);

    ClearCaptured();
    EXPECT_EQ(nullptr, CreateScriptableObjectInstance(FixtureType("Plain")));
    EXPECT_TRUE(CapturedLogContains("Instance of Plain couldn't be created because there is no script with that name."));
    // With an asset present the search succeeds, and the request now fails on the base class,
    // which gives a different message.
    Script("AwakeAndUpdate");
    EXPECT_EQ(nullptr, CreateScriptableObjectInstance(FixtureType("AwakeAndUpdate")));
    EXPECT_TRUE(CapturedLogContains("Instance of AwakeAndUpdate couldn't be created. The the script class needs to derive from ScriptableObject."));
    EXPECT_EQ(nullptr, CreateScriptableObjectInstance(nullptr));
    EXPECT_TRUE(CapturedLogContains("Instance couldn't be created because type was null."));
}

TEST_F(MonoBehaviourTest, RequirementAndEditModeAttributesAreReadUpToMonoBehaviour)
{
    const CoreManagedClassTable& table = GetMonoManager().GetCommonClasses();
    ASSERT_NE(nullptr, table.getRequiredComponents);
    // Turns the managed result into names that can be compared: "null" for no array at all and "-"
    // for an empty slot. NeedsOne thus gives one name and two dashes, and NeedsNothing gives
    // "null", which differs from an empty list.
    auto required = [&](const char* name) -> std::vector<std::string> {
        void* arguments[] = { FixtureType(name, "ScriptFixtures.Requirements") };
        MonoArray* types = reinterpret_cast<MonoArray*>(CallStaticMonoMethod(table.getRequiredComponents, arguments));
        std::vector<std::string> names;
        if (types == nullptr)
            return { "null" };
        for (uintptr_t i = 0; i < mono_array_length(types); i++)
        {
            MonoReflectionType* type = mono_array_get(types, MonoReflectionType*, i);
            names.push_back(type ? mono_class_get_name(MonoClassFromReflectionType(type)) : "-");
        }
        return names;
    };
    EXPECT_EQ(std::vector<std::string>({ "Component", "-", "-" }), required("NeedsOne"));
    EXPECT_EQ(std::vector<std::string>({ "Behaviour" }), required("DerivedNeeds"));
    EXPECT_EQ(std::vector<std::string>({ "null" }), required("NeedsNothing"));
    std::vector<std::string> many = required("NeedsMany");
    // The names are sorted so that the check covers which types are required and not the order in
    // which they are gathered.
    std::sort(many.begin(), many.end());
    EXPECT_EQ(std::vector<std::string>({ "Behaviour", "Component", "MonoBehaviour" }), many);

    auto editor = [&](MonoReflectionType* type) {
        void* arguments[] = { type };
        MonoObject* result = CallStaticMonoMethod(table.checkIsEditorScript, arguments);
        // The call returns a boxed boolean, or null if there is no result, and null counts as
        // false.
        return result && *static_cast<MonoBoolean*>(mono_object_unbox(result));
    };
    EXPECT_TRUE(editor(FixtureType("EditLeaf", "ScriptFixtures.Requirements")));
    EXPECT_FALSE(editor(FixtureType("NeedsOne", "ScriptFixtures.Requirements")));
    EXPECT_FALSE(editor(TypeOf(table.monoBehaviour)));
    EXPECT_FALSE(editor(nullptr));
}

// The fields an update reads are placed by cache line, which holds only from an aligned start.
TEST_F(MonoBehaviourTest, ScriptComponentsAreProducedAtTheirClassAlignment)
{
    GameObject& go = NewGameObject("aligned");
    // A single block could be aligned by chance, so several are produced. Attaching each to the
    // game object keeps them all alive during the loop and lets TearDown free them.
    for (int i = 0; i < 8; i++)
    {
        Object* produced = Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(nullptr, produced);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(produced) % alignof(MonoBehaviour)) << i;
        go.AddComponentInternal(static_cast<MonoBehaviour*>(produced));
    }
}

TEST_F(MonoBehaviourTest, LoadedScriptsWakeInTheFirstDelayedPassUnlessTheyHaveOnEnable)
{
    GameObject& go = NewGameObject("loaded");
    // Imitates loading by hand: the script is set first and AwakeFromLoad follows, because waking
    // needs the instance that the script provides.
    auto load = [&](const char* className) {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(Script(className)));
        behaviour->AwakeFromLoad(1);
        return behaviour;
    };
    load("AwakeAndUpdate");
    EXPECT_EQ("", Journal());
    // Awake comes from the delayed calls at the start of the frame, early enough for Start and
    // Update to follow in the same frame.
    RunFrame();
    EXPECT_EQ("Awake,Start,Update", Journal());

    load("LifecycleRecorder");
    EXPECT_EQ("Awake,OnEnable", Journal());
}

TEST_F(MonoBehaviourTest, ALevelWithScriptComponentsLoadsOnTheLoadingThreadOnce)
{
    // The level: its script asset, then a game object with its transform and script component.
    // Per process: the suspend-policy runs of this program share the bundle folder and run at once.
    const std::string path = TestBundlePath() + "/Data/threaded-script-level-" + std::to_string(getpid());
    {
        GameObject& go = NewGameObject("threaded");
        MonoBehaviour* behaviour = AddScript(go, "AwakeAndUpdate");
        WritingManager manager;
        // The order fixes the file IDs: script 1, game object 2, transform 3, script component 4.
        // The indexes into ids further down rely on it.
        Object* objects[] = { behaviour->GetScript(), &go, go.QueryComponent<Transform>(), behaviour };
        SerializedFileWriter writer;
        // These places must match the IDs given to AddObject in the next loop, since references
        // between the objects are written by place.
        for (int i = 0; i < 4; i++)
            manager.places[objects[i]->GetInstanceID()] = { 0, i + 1 };
        for (int i = 0; i < 4; i++)
            writer.AddObject(i + 1, *objects[i]);
        ASSERT_TRUE(writer.WriteToFile(path));
        // The originals are destroyed so that messages seen after loading can come only from the
        // loaded copy. The Journal call below drops what the originals recorded.
        DestroyObjectWithComponents(&go, true);
    }
    Journal();
    ClearCaptured();

    PathNamePersistentManager reader(0, 2);
    int pathIDs[] = { 1, 2, 3, 4 };
    // Filled by the loader in the order of pathIDs, so ids[0] is the script, ids[1] the game
    // object and ids[3] the script component.
    std::vector<int> ids(4, 0);
    MonoDomain* domain = mono_domain_get();
    std::thread loader([&] {
        // A thread has to be attached to the Mono runtime before it touches managed objects, and
        // it is detached before it ends.
        AttachCurrentThreadToMono(domain);
        reader.LoadFileCompletely(path, pathIDs, ids.data(), 4, true, nullptr);
        DetachCurrentThreadFromMono();
    });
    // Joining first makes it certain that ids is complete and that the main thread does not read
    // it while the loader writes.
    loader.join();
    // The loading thread only reads: objects become visible when integrated.
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id)) << id;
    reader.IntegrateAllThreadedObjects();
    // Registered before the checks that may end the test early, so the loaded objects are still
    // cleaned up. Destroying the game object takes its components along.
    m_GameObjects.push_back(ids[1]);
    MonoScript* script = ObjectCast<MonoScript>(Object::IDToPointer(ids[0]));
    ASSERT_NE(nullptr, script);
    m_Scripts.push_back(script);

    MonoBehaviour* loaded = ObjectCast<MonoBehaviour>(Object::IDToPointer(ids[3]));
    ASSERT_NE(nullptr, loaded);
    // The reference was stored as a file ID and must now point to the script loaded from the same
    // file, not to the original asset, which still exists.
    EXPECT_EQ(ids[0], loaded->GetScript().GetInstanceID());
    ASSERT_NE(nullptr, loaded->GetInstance());
    EXPECT_EQ(script->GetClass(), loaded->GetClass());
    RunFrame();
    // A single Awake shows that the component was woken once, in the first frame after
    // integration, and not also on the loading thread.
    EXPECT_EQ("Awake,Start,Update", Journal());
    EXPECT_TRUE(CapturedLog().empty()) << CapturedLog()[0].message;
    std::remove(path.c_str());
}
