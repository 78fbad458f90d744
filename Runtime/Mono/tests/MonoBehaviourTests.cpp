#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
class TestClock : public TimeManagerClock
{
public:
    double now = 0.0;
    double GetTimeSinceStartup() override { return now; }
    void Sleep(double seconds) override { now += seconds; }
};

class MonoBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemDefault, kCreateObjectDefault));
        time->SetClock(&m_Clock);
        time->SetMaximumTimestep(1.0e6f);
        time->ResetTime();
        SetManagerByIndex(ManagerContext::kTimeManager, time);
        time->UpdateClocks();
        time->UpdateClocks();
        SetManagerByIndex(ManagerContext::kDelayedCallManager,
                          Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));
        Journal();
    }

    void TearDown() override
    {
        for (GameObject* go : m_GameObjects)
            if (Object::IDToPointer(go->GetInstanceID()))
                DestroyObjectWithComponents(go, true);
        for (MonoScript* script : m_Scripts)
            DestroyOneObject(script);
        DestroyOneObject(GetManagerByIndex(ManagerContext::kDelayedCallManager));
        DestroyOneObject(GetManagerByIndex(ManagerContext::kTimeManager));
    }

    MonoScript* Script(const char* className)
    {
        MonoScript* script = CreateMonoScriptFromClass(mono_class_from_name(TestScriptImage(), "ScriptFixtures", className));
        script->SetName(className);
        m_Scripts.push_back(script);
        return script;
    }

    GameObject& NewGameObject(const char* name, bool active = true)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        if (!active)
            go.Deactivate();
        m_GameObjects.push_back(&go);
        return go;
    }

    MonoBehaviour* AddScript(GameObject& go, const char* className, std::string* error = nullptr)
    {
        return static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), Script(className), error));
    }

    // A message receiver that names itself after its game object.
    MonoBehaviour* AddReceiver(GameObject& go)
    {
        MonoBehaviour* receiver = AddScript(go, "MessageReceiver");
        MonoClassField* label = mono_class_get_field_from_name(receiver->GetClass(), "label");
        mono_field_set_value(receiver->GetInstance(), label, MonoStringNew(go.GetName()));
        return receiver;
    }

    // One frame of the player loop's script part.
    void RunFrame()
    {
        m_Clock.now += 0.02;
        GetTimeManager().UpdateClocks();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
        GetFixedBehaviourManager().Update();
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }

    static std::string Journal()
    {
        MonoClass* journal = mono_class_from_name(TestScriptImage(), "ScriptFixtures", "Journal");
        return MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticMonoMethodByName(journal, "Take", nullptr)));
    }

    TestClock m_Clock;
    std::vector<GameObject*> m_GameObjects;
    std::vector<MonoScript*> m_Scripts;
};
}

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
    DestroyObjectWithComponents(&go, true);
    EXPECT_EQ("OnDisable,OnDestroy", Journal());
}

TEST_F(MonoBehaviourTest, AnInactiveGameObjectWaitsForActivation)
{
    GameObject& go = NewGameObject("sleeper", false);
    AddScript(go, "LifecycleRecorder");
    RunFrame();
    EXPECT_EQ("", Journal());

    go.Activate();
    EXPECT_EQ("Awake,OnEnable", Journal());
    RunFrame();
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", Journal());
}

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
    MonoBehaviour* failing = AddScript(go, "FailingUpdate");
    AddScript(go, "AwakeAndUpdate");
    Journal();
    ClearCaptured();
    RunFrame();
    EXPECT_EQ("Start,Update", Journal());
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(0x20104, CapturedLog()[0].mode);
    EXPECT_EQ(failing->GetInstanceID(), CapturedLog()[0].instanceID);
    EXPECT_EQ(0u, CapturedLog()[0].message.find("InvalidOperationException: update failed"));
}

TEST_F(MonoBehaviourTest, ScriptsThatCannotRunAreReported)
{
    GameObject& go = NewGameObject("broken");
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
    missing->Rebuild();
    ClearCaptured();
    behaviour->SetScript(PPtr<MonoScript>(missing));
    EXPECT_TRUE(CapturedLogContains("The class defined in script file named 'Renamed' does not match the file name!"));
    EXPECT_EQ(nullptr, behaviour->GetInstance());

    std::string error;
    EXPECT_EQ(nullptr, AddComponent(go, ClassID(MonoBehaviour), missing, &error));
    EXPECT_EQ("Can't add script behaviour Renamed. The scripts file name does not match the name of the class defined in the script!", error);
}

TEST_F(MonoBehaviourTest, GenericScriptsAreRefused)
{
    GameObject& go = NewGameObject("generic");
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
    EXPECT_EQ(instance, ObjectToManagedWrapper(behaviour));
    EXPECT_EQ(behaviour->GetInstanceID(), AsWrapper(instance)->instanceID);
    EXPECT_EQ(behaviour, GetCachedPtrFromScriptingWrapper(instance));

    behaviour->ReleaseMonoInstance();
    EXPECT_EQ(nullptr, ObjectToManagedWrapper(behaviour)) << "no instance, no wrapper";
    EXPECT_EQ(0, AsWrapper(instance)->instanceID);
}

TEST_F(MonoBehaviourTest, SendMessageConvertsArgumentsAndReachesDisabledScripts)
{
    GameObject& go = NewGameObject("target");
    MonoBehaviour* receiver = AddReceiver(go);
    receiver->SetEnabled(false);
    Journal();
    MonoDomain* domain = mono_domain_get();
    int three = 3;
    double half = 2.5;
    float seven = 7.9f;
    MonoBoolean yes = 1;

    EXPECT_TRUE(SendMessageToScripts(go, "Hit", mono_value_box(domain, mono_get_int32_class(), &three)));
    EXPECT_TRUE(SendMessageToScripts(go, "Hit", mono_value_box(domain, mono_get_double_class(), &half)));
    EXPECT_TRUE(SendMessageToScripts(go, "Count", mono_value_box(domain, mono_get_single_class(), &seven)));
    EXPECT_TRUE(SendMessageToScripts(go, "Named", reinterpret_cast<MonoObject*>(MonoStringNew("text"))));
    EXPECT_TRUE(SendMessageToScripts(go, "Ping", nullptr));
    EXPECT_EQ("Hit 3.0,Hit 2.5,Count 7,Named text,Ping target", Journal());

    ClearCaptured();
    EXPECT_TRUE(SendMessageToScripts(go, "Hit", mono_value_box(domain, mono_get_boolean_class(), &yes)));
    EXPECT_EQ("", Journal()) << "a boolean does not convert to float, even by reflection";
    ASSERT_EQ(1u, CapturedLog().size());
    EXPECT_EQ(0x20104, CapturedLog()[0].mode);

    EXPECT_FALSE(SendMessageToScripts(go, "Absent", nullptr));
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

    receiver->SetEnabled(false);
    go.SendMessageAny(kOnApplicationPause, paused);
    EXPECT_EQ("Pause True", Journal()) << "pause reaches disabled scripts";
}
