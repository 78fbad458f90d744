#pragma once
// Game objects with colliders and bodies in the process's one physics scene, a fresh physics
// manager per test, and a listener component that records the physics messages it hears.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

enum
{
    ClassID_PhysicsListener = 213
};

// Hears the trigger, collision and joint-break messages: "label:OnCollisionEnter(other)".
class PhysicsListener : public Component
{
    REGISTER_DERIVED_CLASS(PhysicsListener, Component)
public:
    PhysicsListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    int GetSupportedMessages() override { return m_SupportedMessages; }

    static std::vector<std::string>& Heard();
    // Runs on every message heard, with the message's name.
    static std::function<void(PhysicsListener&, const std::string&, MessageData&)>& Hook();

    std::string m_Label;
    int m_SupportedMessages = kHasCollisionStay | kHasCollisionEnterExit;
    std::vector<CollisionRecord> m_Collisions;
};

class PhysicsTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A box of full size `size` at `position`; with a rigid body when asked.
    GameObject& Box(const std::string& name, const Vector3f& position, const Vector3f& size, bool body);
    PhysicsListener& Listen(GameObject& go, const std::string& label);
    void Steps(int count);
    std::vector<std::string> TakeHeard();

    PhysicsManager* m_Manager = nullptr;
};

template<class T>
T& Get(GameObject& go)
{
    return *go.QueryComponent<T>();
}
