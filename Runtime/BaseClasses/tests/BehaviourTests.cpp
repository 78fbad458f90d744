/*
 * Tests how behaviours join, leave and run in the manager lists, including changes made while a
 * pass is under way. The test behaviour puts one node in each of three lists and records its calls
 * in g_Calls, and a hook run from its Update can alter the lists mid-pass. The fixture's Pass
 * clears the record, runs the update list once and returns the labels, so expectations compare the
 * exact order of calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"

namespace
{
std::vector<std::string> g_Calls;

enum
{
    ClassID_ListedBehaviour = 211
};

// Joins the Update list with its own key; its Update runs a hook so that a
// test can change the lists from inside the pass.
class ListedBehaviour : public Behaviour
{
public:
    REGISTER_DERIVED_CLASS(ListedBehaviour, Behaviour)

    ListedBehaviour(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Node(this) {}

    void Update() override
    {
        // Recorded before the hook runs, so a behaviour that destroys itself still shows up in
        // that pass.
        g_Calls.push_back(m_Label);
        // A copy: the hook may destroy this behaviour.
        std::function<void()> hook = m_OnUpdate;
        if (hook)
            hook();
    }
    void FixedUpdate() override { g_Calls.push_back("fixed:" + m_Label); }
    void LateUpdate() override { g_Calls.push_back("late:" + m_Label); }
    void AddToManager() override
    {
        // The counters reveal redundant calls that the final list state would hide.
        m_AddCount++;
        GetBehaviourManager().AddBehaviour(m_Node, m_ExecutionOrder);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, m_ExecutionOrder);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, m_ExecutionOrder);
    }
    void RemoveFromManager() override
    {
        m_RemoveCount++;
        GetBehaviourManager().RemoveBehaviour(m_Node);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }

    std::string m_Label;
    int m_ExecutionOrder = 0;
    int m_AddCount = 0;
    int m_RemoveCount = 0;
    std::function<void()> m_OnUpdate;
    // One node for each list, because the behaviour is in all three at the same time.
    BehaviourListNode m_Node;
    BehaviourListNode m_FixedNode{this};
    BehaviourListNode m_LateNode{this};
};

IMPLEMENT_CLASS(ListedBehaviour)

ORVEX_REGISTER_TEST_CLASS(ListedBehaviour)

class BehaviourListTest : public GameObjectTest
{
protected:
    ListedBehaviour& Add(GameObject& go, const char* label, int order = 0)
    {
        ListedBehaviour* b = static_cast<ListedBehaviour*>(Object::Produce(ClassID(ListedBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        // Label and order are set before the component is added: on an active game object, adding
        // leads to AddToManager, which reads the order.
        b->m_Label = label;
        b->m_ExecutionOrder = order;
        go.AddComponentInternal(b);
        return *b;
    }
    std::vector<std::string> Pass()
    {
        g_Calls.clear();
        GetBehaviourManager().Update();
        return g_Calls;
    }
    typedef std::vector<std::string> Calls;
};

TEST_F(BehaviourListTest, EnabledStateFollowsActivationAndEnabledFlag)
{
    GameObject& go = NewGameObject("Go", false);
    ListedBehaviour& b = Add(go, "b");
    EXPECT_FALSE(b.IsAddedToManager());  // inactive game object

    b.SetEnabled(true);  // already enabled: nothing
    EXPECT_EQ(0, b.m_AddCount + b.m_RemoveCount);

    b.SetEnabled(false);
    b.SetEnabled(true);  // enabled, but the game object is inactive
    EXPECT_EQ(0, b.m_AddCount);

    go.Activate();
    EXPECT_TRUE(b.IsAddedToManager());
    EXPECT_EQ(1, b.m_AddCount);
    EXPECT_EQ(Calls{"b"}, Pass());

    go.Deactivate();
    EXPECT_FALSE(b.IsAddedToManager());
    EXPECT_EQ(1, b.m_RemoveCount);
    EXPECT_EQ(Calls{}, Pass());

    // Removing a behaviour that is in no list does nothing.
    GetBehaviourManager().RemoveBehaviour(b.m_Node);
    EXPECT_EQ(Calls{}, Pass());
}

// The same behaviour sits in all three lists, and the prefix of the recorded string tells which
// method a manager called.
TEST_F(BehaviourListTest, EachListCallsItsOwnOperation)
{
    GameObject& go = NewGameObject("Go");
    Add(go, "b");
    struct Case
    {
        BaseBehaviourManager& manager;
        const char* call;
    };
    const Case cases[] = {
        {GetBehaviourManager(), "b"},
        {GetFixedBehaviourManager(), "fixed:b"},
        {GetLateBehaviourManager(), "late:b"},
    };
    for (const Case& c : cases)
    {
        g_Calls.clear();
        c.manager.Update();
        EXPECT_EQ(Calls{c.call}, g_Calls);
    }
    // Nothing joins the update manager; it still runs.
    g_Calls.clear();
    GetUpdateManager().Update();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(BehaviourListTest, OrderByKeyThenByAdding)
{
    GameObject& go = NewGameObject("Go");
    Add(go, "a0");
    Add(go, "b-1", -1);
    Add(go, "c0");
    Add(go, "d5", 5);
    Add(go, "e-1", -1);
    // Lower keys run first and equal keys keep the order of adding: -1 gives b-1 and e-1, 0 gives
    // a0 and c0, and 5 comes last. The second pass shows that running leaves the order as it was.
    EXPECT_EQ((Calls{"b-1", "e-1", "a0", "c0", "d5"}), Pass());
    EXPECT_EQ((Calls{"b-1", "e-1", "a0", "c0", "d5"}), Pass());
}

TEST_F(BehaviourListTest, ChangesDuringThePass)
{
    GameObject& go = NewGameObject("Go");
    ListedBehaviour& a = Add(go, "a");
    ListedBehaviour& b = Add(go, "b");
    ListedBehaviour& c = Add(go, "c");
    ListedBehaviour& d = Add(go, "d");
    Pass();

    // a disables c (not reached yet) and b enables a late newcomer.
    a.m_OnUpdate = [&] { c.SetEnabled(false); };
    ListedBehaviour* late = nullptr;
    b.m_OnUpdate = [&] {
        // Without this check b would add another newcomer on each later pass.
        if (late == nullptr)
            late = &Add(go, "late");
    };
    // c left the list before its turn and is skipped, while the newcomer added mid-pass waits for
    // the next one.
    EXPECT_EQ((Calls{"a", "b", "d"}), Pass());
    EXPECT_EQ((Calls{"a", "b", "d", "late"}), Pass());

    // Disabling and enabling again before being reached delays to the next pass, behind the others.
    a.m_OnUpdate = [&] {
        d.SetEnabled(false);
        d.SetEnabled(true);
        // The hook clears itself so that the following pass leaves d alone. Update runs a copy, so
        // replacing the member does not destroy the function being executed.
        a.m_OnUpdate = nullptr;
    };
    EXPECT_EQ((Calls{"a", "b", "late"}), Pass());
    // Enabling d again counts as a new addition, so among equal keys it now comes after late.
    EXPECT_EQ((Calls{"a", "b", "late", "d"}), Pass());

    // A behaviour that disables itself and one already called.
    a.m_OnUpdate = nullptr;
    b.m_OnUpdate = [&] {
        b.SetEnabled(false);
        a.SetEnabled(false);
    };
    // Both had already been called when b's hook disabled them, so they appear in this pass and
    // are gone from the next.
    EXPECT_EQ((Calls{"a", "b", "late", "d"}), Pass());
    EXPECT_EQ((Calls{"late", "d"}), Pass());
}

TEST_F(BehaviourListTest, DestroyedDuringThePassIsNotCalled)
{
    GameObject& go = NewGameObject("Go");
    ListedBehaviour& a = Add(go, "a");
    ListedBehaviour& b = Add(go, "b");
    ListedBehaviour& c = Add(go, "c");
    Pass();
    a.m_OnUpdate = [&] {
        DestroyObjectWithComponents(&b);
        // Cleared because b no longer exists on the second pass, when the captured reference would
        // dangle.
        a.m_OnUpdate = nullptr;
    };
    // Destroys the object whose Update is still on the stack; this works because Update touches no
    // member after calling its copy of the hook.
    c.m_OnUpdate = [&] { DestroyObjectWithComponents(&c); };
    EXPECT_EQ((Calls{"a", "c"}), Pass());
    EXPECT_EQ((Calls{"a"}), Pass());
}

TEST_F(BehaviourListTest, SerializedEnabledFlagAndAlignment)
{
    GameObject& go = NewGameObject("Go");
    ListedBehaviour& b = Add(go, "b");
    b.SetEnabled(false);
    std::vector<uint8_t> bytes = WriteObject(b);
    // m_GameObject (file ID, path ID), then m_Enabled padded to 4 bytes.
    ASSERT_EQ(12u, bytes.size());
    // Two 4-byte integers fill bytes 0 to 7, so the flag is byte 8. Bytes 9 to 11 are padding and
    // have to be written as zero, which the combined OR checks at once.
    EXPECT_EQ(0, bytes[8]);
    EXPECT_EQ(0, bytes[9] | bytes[10] | bytes[11]);
}
}
