/*
 * Puts a new physics manager in the manager context for a test, builds boxes with or without a
 * body, and steps the manager directly. Messages reach listener components through Hear, which
 * appends a line of text to one process-wide list that tests empty with TakeHeard. The list and
 * the hook outlive a test, so SetUp clears the first and TearDown the second. The manager is
 * destroyed last, after the base teardown and the actor count.
 */
#include "Runtime/Dynamics/tests/PhysicsTestFixture.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Misc/GameObjectUtility.h"

ORVEX_REGISTER_TEST_CLASS(BoxCollider)
ORVEX_REGISTER_TEST_CLASS(CharacterController)
ORVEX_REGISTER_TEST_CLASS(ConstantForce)
ORVEX_REGISTER_TEST_CLASS(HingeJoint)

namespace
{
// The classes with start-up callbacks register them too.
const int kCallbacks = AddTestClassRegistration(&RegisterClassWithCallbacks<PhysicsManager>)
                       + AddTestClassRegistration(&RegisterClassWithCallbacks<Rigidbody>)
                       + AddTestClassRegistration(&RegisterClassWithCallbacks<Collider>)
                       + AddTestClassRegistration(&RegisterClassWithCallbacks<PhysicsListener>);

void Hear(Object* receiver, int messageID, MessageData& data)
{
    PhysicsListener& listener = *static_cast<PhysicsListener*>(receiver);
    std::string message = GetMessageHandler().GetMessageName(messageID);
    std::string other;
    // Other data types leave the name empty, so such a message is recorded as "label:message()".
    if (data.type == ClassID(Collider))
        other = data.GetObject() ? static_cast<Object*>(data.GetObject())->GetName() : "null";
    else if (data.type == ClassID_Collision)
    {
        CollisionRecord& record = *reinterpret_cast<CollisionRecord*>(data.data);
        other = "side" + std::to_string(record.receiverSide);
        // A copy is kept, so tests can look at the record after the message has been handled.
        // TakeHeard does not clear these.
        listener.m_Collisions.push_back(record);
    }
    PhysicsListener::Heard().push_back(listener.m_Label + ":" + message + "(" + other + ")");
    // The hook runs after the recording, so it finds the current message already at the end of
    // Heard().
    if (PhysicsListener::Hook())
        PhysicsListener::Hook()(listener, message, data);
}
}

IMPLEMENT_CLASS(PhysicsListener)

void PhysicsListener::InitializeClass()
{
    for (const MessageIdentifier* message : { &kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter,
                                              &kOnCollisionExit, &kOnCollisionStay, &kOnJointBreak })
        RegisterMessageHandler(ClassID(PhysicsListener), *message, Hear, 0);
}

std::vector<std::string>& PhysicsListener::Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

std::function<void(PhysicsListener&, const std::string&, MessageData&)>& PhysicsListener::Hook()
{
    static std::function<void(PhysicsListener&, const std::string&, MessageData&)> hook;
    return hook;
}

void PhysicsTest::SetUp()
{
    GameObjectTest::SetUp();
    ASSERT_NE(nullptr, GetPhysicsSDK());
    m_Manager = NewTestObject<PhysicsManager>();
    m_Manager->Reset();
    SetManagerByIndex(ManagerContext::kPhysicsManager, m_Manager);
    m_Manager->AwakeFromLoad(0);
    PhysicsListener::Heard().clear();
}

void PhysicsTest::TearDown()
{
    // Cleared before the base teardown, so that a hook holding references to a test's locals
    // cannot run for messages sent from there on.
    PhysicsListener::Hook() = nullptr;
    GameObjectTest::TearDown();
    EXPECT_EQ(0u, GetDynamicsScene().getNbActors()) << "every actor left with its component";
    DestroyOneObject(m_Manager);
}

GameObject& PhysicsTest::Box(const std::string& name, const Vector3f& position, const Vector3f& size, bool body)
{
    GameObject& go = NewGameObject(name);
    go.GetTransform().SetPosition(position);
    AddComponent(go, "BoxCollider");
    Get<BoxCollider>(go).SetSize(size);
    if (body)
        AddComponent(go, "Rigidbody");
    return go;
}

PhysicsListener& PhysicsTest::Listen(GameObject& go, const std::string& label)
{
    PhysicsListener& listener = *static_cast<PhysicsListener*>(AddComponent(go, "PhysicsListener"));
    listener.m_Label = label;
    go.SetSupportedMessagesDirty();
    return listener;
}

// Runs only the manager's fixed update. Components driven by the fixed behaviour manager, such as
// ConstantForce, need that manager updated as well.
void PhysicsTest::Steps(int count)
{
    for (int i = 0; i < count; i++)
        m_Manager->FixedUpdate();
}

std::vector<std::string> PhysicsTest::TakeHeard()
{
    std::vector<std::string> heard;
    // The swap leaves the shared list empty, so the next call returns only what was heard since
    // this one.
    heard.swap(PhysicsListener::Heard());
    return heard;
}
