/*
 * Checks that LoadAwakeQueue wakes queued objects by kind rather than in the order they were
 * added, that the sorted form goes by instance ID inside a kind, and that destroyed objects drop
 * out. The fixture empties the shared awake log before a test, Make builds live objects and
 * remembers them for TearDown, and the tests read the resulting order back from the log.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/tests/PersistentTestSupport.h"

namespace
{
class AwakeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTestClassesRegistered();
        AwakeLog::Take();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyOneObject(object);
    }
    TestAsset* Make(const char* name, int classID, int instanceID = 0)
    {
        TestAsset* object = TestAsset::CreateLive(name, classID, instanceID);
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};
}

TEST_F(AwakeQueueTest, KindsAwakeInTheirFixedOrder)
{
    LoadAwakeQueue queue;
    queue.Reserve(5);
    // The script goes in first although it must awake last, so a queue that merely followed
    // insertion order would fail.
    queue.Add(*Make("script", ClassID_TestScript));
    queue.Add(*Make("gameobject", ClassID_TestGameObject));
    queue.Add(*Make("transform", ClassID_TestTransform));
    queue.Add(*Make("rigidbody", ClassID_TestRigidbody));
    queue.Add(*Make("texture", ClassID_TestAsset));

    queue.AwakeAll(4);

    std::vector<AwakeRecord> records = AwakeLog::Take();
    std::vector<std::string> names;
    for (const AwakeRecord& record : records)
    {
        names.push_back(record.name);
        EXPECT_EQ(4, record.awakeMode);
    }
    EXPECT_EQ((std::vector<std::string>{ "texture", "rigidbody", "gameobject", "transform", "script" }), names);
}

TEST_F(AwakeQueueTest, SortedFormOrdersEachKindByInstanceID)
{
    LoadAwakeQueue queue;
    // A transform and a plain component count as one kind here, so 100012 awakes before 100040.
    // Both scripts have lower IDs than 100040 yet come after it, because kind outranks ID.
    queue.Add(*Make("component40", ClassID_TestTransform, 100040));
    queue.Add(*Make("script30", ClassID_TestScript, 100030));
    queue.Add(*Make("component12", ClassID_TestComponent, 100012));
    queue.Add(*Make("script20", ClassID_TestScript, 100020));

    queue.SortAndAwakeAll(3);

    EXPECT_EQ((std::vector<std::string>{ "component12", "component40", "script20", "script30" }), AwakeLog::TakeNames());
}

TEST_F(AwakeQueueTest, DestroyedObjectsAreSkipped)
{
    LoadAwakeQueue empty;
    empty.AwakeAll(4);
    EXPECT_TRUE(AwakeLog::Take().empty());

    LoadAwakeQueue queue;
    // Created without Make because the test destroys it itself; in m_Objects it would be destroyed
    // a second time by TearDown.
    TestAsset* gone = TestAsset::CreateLive("gone");
    queue.Add(*gone);
    queue.Add(*Make("kept", ClassID_TestAsset));
    DestroyOneObject(gone);
    queue.AwakeAll(4);
    EXPECT_EQ((std::vector<std::string>{ "kept" }), AwakeLog::TakeNames());
}
