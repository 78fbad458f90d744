/*
 * Checks that cloning an object copies everything that belongs to it, points references inside the
 * copied set at the copies, and leaves references to other objects alone. The fixture builds a
 * small hierarchy whose components carry a label and a target, and the tests clone parts of it,
 * then compare pointers, names and recorded events. The remaining tests cover delayed destruction,
 * which depends on the game time and on the point of the frame being updated, and the block
 * storage of the memory writer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/tests/MiscTestClasses.h"

namespace
{
typedef std::vector<std::string> Events;

class CloneObjectTest : public GameObjectTest
{
protected:
    template<class T>
    T& Add(GameObject& go, const char* label, Object* target = nullptr)
    {
        // Attached directly: script components need a script for AddComponent.
        T& linker = *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        go.AddComponentInternal(&linker);
        linker.m_Label = label;
        linker.m_Target = target;
        return linker;
    }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        root = &NewGameObject("Root");
        child = &NewGameObject("Child");
        outside = &NewGameObject("Outside");
        child->GetTransform().SetParent(&root->GetTransform());
        rootLinker = &Add<Linker>(*root, "rootlinker", &child->GetTransform());
        script = &Add<MonoBehaviour>(*root, "script", root);
        childLinker = &Add<Linker>(*child, "childlinker", &outside->GetTransform());
        body = &Add<Rigidbody>(*child, "body");
        // The result is dropped on purpose: events recorded while the hierarchy was built must not
        // mix with those a test collects after cloning.
        TakeEvents();
    }

    GameObject* root;
    GameObject* child;
    GameObject* outside;
    Linker* rootLinker;
    // The MonoBehaviour and Rigidbody of these tests convert to Linker, so all four components can
    // be checked through the same label and target.
    Linker* script;
    Linker* childLinker;
    Linker* body;
};

TEST_F(CloneObjectTest, HierarchyWithReferencesRemapped)
{
    // The source is switched off so that the active flag of the copy cannot simply have been
    // copied from it.
    root->Deactivate();
    GameObject* copy = dynamic_cast<GameObject*>(CloneObject(*root));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(root, copy);
    EXPECT_STREQ("Root(Clone)", copy->GetName());
    EXPECT_TRUE(copy->IsActive());  // whatever the source's flag
    EXPECT_FALSE(root->IsActive());
    EXPECT_EQ(nullptr, copy->GetTransform().GetParent());
    // The transform, the linker and the script.
    ASSERT_EQ(3, copy->GetComponentCount());
    ASSERT_EQ(1, copy->GetTransform().GetChildrenCount());

    Transform& copiedChildTransform = copy->GetTransform().GetChild(0);
    GameObject& copiedChild = copiedChildTransform.GetGameObject();
    EXPECT_NE(child, &copiedChild);
    EXPECT_STREQ("Child", copiedChild.GetName());
    EXPECT_EQ(&copy->GetTransform(), copiedChildTransform.GetParent());

    Linker* copiedRootLinker = static_cast<Linker*>(copy->QueryComponentExactClassID(ClassID(Linker)));
    Linker* copiedScript = static_cast<Linker*>(copy->QueryComponentExactClassID(ClassID(MonoBehaviour)));
    Linker* copiedChildLinker = static_cast<Linker*>(copiedChild.QueryComponentExactClassID(ClassID(Linker)));
    ASSERT_TRUE(copiedRootLinker && copiedScript && copiedChildLinker);
    // Inside the copied set: the copies. Outside it: the same objects.
    EXPECT_EQ(&copiedChildTransform, copiedRootLinker->m_Target.Dereference());
    EXPECT_EQ(copy, copiedScript->m_Target.Dereference());
    EXPECT_EQ(&outside->GetTransform(), copiedChildLinker->m_Target.Dereference());
    EXPECT_EQ("childlinker", copiedChildLinker->m_Label);
    // The sources are untouched.
    EXPECT_EQ(&child->GetTransform(), rootLinker->m_Target.Dereference());
    EXPECT_EQ(1, root->GetTransform().GetChildrenCount());

    // Woken with mode 4: rigid bodies first, script components last.
    Events awakened;
    for (const std::string& event : TakeEvents())
        if (event.find(":Awake4") != std::string::npos)
            awakened.push_back(event);
    // One event for each labelled component in the copied set: rootlinker, script, childlinker and
    // body. The order of the two linkers between the first and the last is left open.
    ASSERT_EQ(4u, awakened.size());
    EXPECT_EQ("body:Awake4", awakened.front());
    EXPECT_EQ("script:Awake4", awakened.back());
}

TEST_F(CloneObjectTest, ComponentAndChildCopies)
{
    // Cloning a component clones its whole game object, and the result is the matching component
    // of the copy, not the game object.
    Object* copy = CloneObject(*childLinker);
    Linker* linker = dynamic_cast<Linker*>(copy);
    ASSERT_NE(nullptr, linker);
    EXPECT_NE(childLinker, linker);
    GameObject& go = linker->GetGameObject();
    EXPECT_STREQ("Child(Clone)", go.GetName());
    EXPECT_EQ(nullptr, go.GetTransform().GetParent());  // a copied child stands at the top
    EXPECT_EQ(0, go.GetTransform().GetChildrenCount());
    EXPECT_EQ(3, go.GetComponentCount());
}

// Names of every length around the room kept on the stack for the new name.
TEST_F(CloneObjectTest, CopiesAreNamedAfterTheSourceWhateverItsLength)
{
    // The suffix "(Clone)" adds 7 characters and the terminating zero one more, so a source name
    // of 120 needs 128 bytes and one of 121 needs 129; the lengths lie on both sides of that step,
    // with 0 and 500 as the extremes.
    for (size_t length : { 0, 1, 119, 120, 121, 122, 500 })
    {
        std::string name(length, 'n');
        // Calling back() on an empty string is undefined, so length 0 skips it. The different last
        // letter shows in a failure message where the source name ends.
        if (length > 0)
            name.back() = 'e';
        root->SetName(name.c_str());
        GameObject* copy = dynamic_cast<GameObject*>(CloneObject(*root));
        ASSERT_NE(nullptr, copy) << length;
        EXPECT_EQ(name + "(Clone)", copy->GetName()) << length;
        EXPECT_EQ(name, root->GetName()) << length;
    }
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCopy)
{
    // Instantiate takes a position and a rotation but no scale, so the copy has to keep this one.
    root->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f);
    GameObject* copy = dynamic_cast<GameObject*>(Instantiate(*root, Vector3f(1, 2, 3), rotation));
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("Root(Clone)", copy->GetName());
    EXPECT_EQ(Vector3f(1, 2, 3), copy->GetTransform().GetPosition());
    EXPECT_TRUE(CompareApproximately(rotation, copy->GetTransform().GetRotation()));
    EXPECT_EQ(Vector3f(2, 2, 2), copy->GetTransform().GetLocalScale());
}

TEST_F(CloneObjectTest, ObjectOutsideAGameObjectIsCopiedAlone)
{
    Linker& loose = *static_cast<Linker*>(Object::Produce(ClassID(Linker), 0, kMemBaseObject, kCreateObjectDefault));
    loose.m_Label = "asset";
    // The target is the object itself, the smallest case of a reference inside the copied set;
    // there is no game object to bring anything else along.
    loose.m_Target = &loose;
    Linker* copy = dynamic_cast<Linker*>(CloneObject(loose));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("asset", copy->m_Label);
    EXPECT_EQ(copy, copy->m_Target.Dereference());  // its reference to itself follows it
    EXPECT_EQ(nullptr, copy->GetGameObjectPtr());
}

TEST_F(CloneObjectTest, LargeObjectsCrossBlocks)
{
    // 1000 characters do not fit into one 256-byte block of the writer measured in
    // BlocksFollowTheLength, so data of this size has to be put together from several.
    rootLinker->m_Label = std::string(1000, 'x');
    GameObject* copy = dynamic_cast<GameObject*>(CloneObject(*root));
    ASSERT_NE(nullptr, copy);
    Linker* copied = static_cast<Linker*>(copy->QueryComponentExactClassID(ClassID(Linker)));
    EXPECT_EQ(rootLinker->m_Label, copied->m_Label);
}

TEST_F(CloneObjectTest, DestroyObjectDelayedWaitsForTheDelay)
{
    // The ID is taken while the child is alive; afterwards the pointer may dangle, and a lookup by
    // ID tells whether the object still exists.
    const int id = child->GetInstanceID();
    DestroyObjectDelayed(child, 0.5f);
    // No time has passed yet, so the call with a delay of 0.5 is not due.
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    AdvanceGameTime(0.6);
    GetDelayedCallManager().Update(kDelayedCallFrameEnd);  // not its point of the frame
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    // After 0.6 the call is due, and the fixed step is one of the points at which it may run.
    GetDelayedCallManager().Update(kDelayedCallFixedStep);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // Destroying the child must also take it out of its parent's list.
    EXPECT_EQ(0, root->GetTransform().GetChildrenCount());

    DestroyObjectDelayed(nullptr, 0.0f);  // dropped when it comes due
    AdvanceGameTime(0.1);
    GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    EXPECT_EQ(0u, GetDelayedCallManager().GetCallCount());
}

TEST(BlockMemoryCacheWriterTest, BlocksFollowTheLength)
{
    BlockMemoryCacheWriter writer(kMemIOTemp);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // Locking block 3 creates the blocks before it as well, so 0 to 3 make four of 256 bytes each.
    writer.LockCacheBlock(3, &begin, &end);
    EXPECT_EQ(256, end - begin);
    EXPECT_EQ(4u, writer.GetBlocks().size());
    writer.UnlockCacheBlock(3);
    // 300 bytes need two blocks, since one holds 256; completing drops the other two but keeps the
    // exact length.
    EXPECT_TRUE(writer.CompleteWriting(300));
    EXPECT_EQ(2u, writer.GetBlocks().size());
    EXPECT_EQ(300u, writer.GetFileLength());
    EXPECT_EQ("MemoryStream", writer.GetPathName());
    EXPECT_EQ(nullptr, writer.GetAddressOfMemory());
}
}
