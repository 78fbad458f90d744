/*
 * Checks the table that turns instance IDs into objects, first on its own and then beneath the
 * object model. The map tests fill private tables with invented pointers and watch the bucket and
 * element counts to see when a table grows, shrinks or is replaced. The later tests create real
 * objects, which share one process-wide map and ID counter, so each test destroys the objects it
 * makes. Loading goes through a fake manager, and deletions of whole lists are read back from the
 * record that TestBase keeps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/tests/FakePersistentManager.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"

namespace
{
// There is no object behind the pointer: the value is only stored and compared, and must not be
// dereferenced.
Object* Fake(uintptr_t value) { return reinterpret_cast<Object*>(value); }

// Keys whose home bucket in a table of the given size is the same.
std::vector<int32_t> KeysWithSameHomeBucket(uint32_t bucketCount, int count)
{
    std::vector<int32_t> keys;
    // The mask stands in for a modulo and needs a power of two as bucket count; with 32 buckets it
    // keeps the low five bits of the hash.
    const uint32_t home = InstanceIDMap::Hash(2) & (bucketCount - 1);
    // Key 2 matches its own bucket and so comes first. The search has no upper limit and ends once
    // enough colliding even keys are found.
    for (int32_t key = 2; static_cast<int>(keys.size()) < count; key += 2)
    {
        if ((InstanceIDMap::Hash(key) & (bucketCount - 1)) == home)
            keys.push_back(key);
    }
    return keys;
}

}

TEST(InstanceIDMap, StartsWithTheLargeTableAndThresholds)
{
    InstanceIDMap map;
    EXPECT_EQ(131072u, map.GetBucketCount());
    EXPECT_EQ(nullptr, map.Find(0));
    EXPECT_EQ(nullptr, map.Find(-12));
}

TEST(InstanceIDMap, InsertFindEraseAndMarkers)
{
    InstanceIDMap map(32);
    // The last argument says whether the calling thread may free tables that a rehash has
    // replaced.
    EXPECT_TRUE(map.Insert(-12, Fake(16), true));
    EXPECT_FALSE(map.Insert(-12, Fake(32), true)) << "an existing key keeps its first object";
    EXPECT_EQ(Fake(16), map.Find(-12));
    // The two markers describe the state of a bucket, so neither can be a key: inserting them
    // fails, and looking up the empty marker finds nothing even in a table with empty buckets.
    EXPECT_FALSE(map.Insert(InstanceIDMap::kEmptyKey, Fake(16), true));
    EXPECT_FALSE(map.Insert(InstanceIDMap::kDeletedKey, Fake(16), true));
    EXPECT_EQ(nullptr, map.Find(InstanceIDMap::kEmptyKey));
    EXPECT_TRUE(map.Erase(-12, true));
    EXPECT_FALSE(map.Erase(-12, true));
    EXPECT_EQ(nullptr, map.Find(-12));

    ASSERT_TRUE(map.Insert(-14, Fake(16), true));
    EXPECT_FALSE(map.EraseObject(-14, Fake(32), true)) << "another object's entry under the same ID stays";
    EXPECT_EQ(Fake(16), map.Find(-14));
    EXPECT_TRUE(map.EraseObject(-14, Fake(16), true));
    EXPECT_EQ(nullptr, map.Find(-14));
    EXPECT_FALSE(map.EraseObject(InstanceIDMap::kDeletedKey, nullptr, true));
}

TEST(InstanceIDMap, InsertionThroughADeletedBucketReusesIt)
{
    InstanceIDMap map(32);
    ASSERT_EQ(32u, map.GetBucketCount());
    // All three keys want the same bucket, so the second is placed further along the probe path,
    // and the third comes upon the bucket that the first one leaves.
    std::vector<int32_t> keys = KeysWithSameHomeBucket(32, 3);
    map.Insert(keys[0], Fake(16), true);
    map.Insert(keys[1], Fake(32), true);
    const int64_t bucketOfFirst = map.GetBucketIndex(keys[0]);
    map.Erase(keys[0], true);
    // The element count includes deleted buckets: it stands at 2 here, one live and one deleted.
    // Taking over the deleted bucket leaves it at 2, where using an empty one would have made it
    // 3.
    const uint32_t elements = map.GetElementCount();
    ASSERT_EQ(1u, map.GetDeletedCount());

    map.Insert(keys[2], Fake(48), true);
    EXPECT_EQ(bucketOfFirst, map.GetBucketIndex(keys[2]));
    EXPECT_EQ(0u, map.GetDeletedCount());
    EXPECT_EQ(elements, map.GetElementCount());
    EXPECT_EQ(Fake(32), map.Find(keys[1])) << "the probe path past the reused bucket still works";
}

TEST(InstanceIDMap, GrowsPastHalfFullAndShrinksToFitTheLiveEntriesAfterAnErase)
{
    InstanceIDMap map(32);
    map.Insert(1000002, Fake(8), true);
    // Sixteen elements fit 32 buckets; the seventeenth doubles the table.
    for (int i = 0; i < 15; ++i)
        map.Insert(2 * (i + 1), Fake(16), true);
    EXPECT_EQ(32u, map.GetBucketCount());
    // Key 100 is new, as the loop stopped at 30, and makes the seventeenth element, one more than
    // half of 32.
    map.Insert(100, Fake(16), true);
    EXPECT_EQ(64u, map.GetBucketCount());
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(Fake(16), map.Find(2 * (i + 1)));

    // After a mass erase the next insertion shrinks the table to fit what is left, below the size
    // the map was made with.
    InstanceIDMap big(1024);
    // 4096 buckets take 2048 entries before the table doubles, so 4000 entries need 8192 buckets,
    // whose limit is 4096.
    for (int i = 0; i < 4000; ++i)
        big.Insert(2 * (i + 1), Fake(16), true);
    ASSERT_EQ(8192u, big.GetBucketCount());
    for (int i = 0; i < 3990; ++i)
        big.Erase(2 * (i + 1), true);
    EXPECT_EQ(8192u, big.GetBucketCount()) << "an erase only marks the shrink";
    // An odd key cannot meet one of the even ones, so this is a real insertion. With the ten
    // entries left it makes 11, which fits the 16 allowed in 32 buckets.
    big.Insert(1, Fake(16), true);
    EXPECT_EQ(32u, big.GetBucketCount());
    EXPECT_EQ(11u, big.GetLiveCount());
    EXPECT_EQ(0u, big.GetDeletedCount());
    for (int i = 3990; i < 4000; ++i)
        EXPECT_EQ(Fake(16), big.Find(2 * (i + 1)));

    InstanceIDMap fresh;
    fresh.Insert(2, Fake(16), true);
    fresh.Erase(2, true);
    fresh.Insert(4, Fake(16), true);
    EXPECT_EQ(32u, fresh.GetBucketCount()) << "the engine's large first table goes at the first insertion after an erase";
    EXPECT_EQ(Fake(16), fresh.Find(4));
}

TEST(InstanceIDMap, ObjectsMadeAndDestroyedAllTheTimeRebuildTheTableOnlyNowAndThen)
{
    // 30 live entries in 64 buckets, then one destroyed and one made per step (clones of a
    // busy scene): the deleted buckets fill the table, and a rebuild that kept it at 64 buckets
    // would leave room for two insertions only.
    InstanceIDMap map(32);
    int32_t next = 2;
    for (int i = 0; i < 30; ++i, next += 2)
        map.Insert(next, Fake(next), true);
    ASSERT_EQ(64u, map.GetBucketCount());

    int rebuilds = 0;
    int32_t oldest = 2;
    for (int step = 0; step < 400; ++step, next += 2, oldest += 2)
    {
        ASSERT_TRUE(map.Erase(oldest, true));
        // Taken after the erase, when the deleted bucket still counts. An insertion adds one
        // element, or none if it reuses a deleted bucket, so a smaller number afterwards means
        // that a rebuild threw deleted buckets out.
        const uint32_t before = map.GetElementCount();
        ASSERT_TRUE(map.Insert(next, Fake(next), true));
        if (map.GetElementCount() < before)
            ++rebuilds;
        ASSERT_EQ(30u, map.GetLiveCount());
    }
    EXPECT_EQ(128u, map.GetBucketCount());
    // With 30 live entries and a limit of 64 elements in 128 buckets, a rebuild leaves room for 34
    // more, so 400 steps come to about a dozen rebuilds.
    EXPECT_LE(rebuilds, 20) << "a rebuild leaves a tenth of the table at least for new entries";
    // The 30 entries left have the keys 802 to 860; the 400 even keys below them must be gone.
    for (int32_t key = 2; key < next; key += 2)
        EXPECT_EQ(key >= oldest ? Fake(key) : nullptr, map.Find(key)) << key;
}

TEST(InstanceIDMap, ReserveGrowsOnceForTheCountToCome)
{
    InstanceIDMap map(32);
    map.Insert(2, Fake(16), true);
    map.Reserve(1000, true);
    ASSERT_EQ(2048u, map.GetBucketCount()) << "1001 entries stay below half of 2048 buckets";
    for (int i = 0; i < 1000; ++i)
        map.Insert(2 * (i + 2), Fake(16), true);
    EXPECT_EQ(2048u, map.GetBucketCount());
    EXPECT_EQ(Fake(16), map.Find(2));
    map.Reserve(10, true);
    EXPECT_EQ(2048u, map.GetBucketCount()) << "reserving what fits changes nothing";
}

TEST(InstanceIDMap, ReserveAfterAMassEraseKeepsTheLiveEntriesAndDropsTheDeletedBuckets)
{
    // On the freeing thread the array is rebuilt in place; off it, a new one replaces it.
    for (bool mayFree : {true, false})
    {
        InstanceIDMap map(32);
        for (int i = 0; i < 3000; ++i)
            map.Insert(2 * (i + 1), Fake(8 * (i + 1)), true);
        const uint32_t buckets = map.GetBucketCount();
        for (int i = 0; i < 3000; ++i)
            if (i % 100 != 0)
                map.Erase(2 * (i + 1), true);
        ASSERT_GT(map.GetDeletedCount(), 0u);

        // Room for 3000 more on top of 3000 used buckets would pass the limit of 4096, but 30 live
        // entries and 3000 new ones fit. So the size can stay once the deleted buckets are
        // dropped.
        map.Reserve(3000, mayFree);
        EXPECT_EQ(buckets, map.GetBucketCount()) << mayFree;
        EXPECT_EQ(0u, map.GetDeletedCount()) << mayFree;
        EXPECT_EQ(30u, map.GetLiveCount()) << mayFree;
        EXPECT_EQ(mayFree ? 0u : 1u, map.GetRetiredTableCount());
        for (int i = 0; i < 3000; ++i)
            EXPECT_EQ(i % 100 == 0 ? Fake(8 * (i + 1)) : nullptr, map.Find(2 * (i + 1))) << mayFree << ", key " << 2 * (i + 1);
        for (int i = 0; i < 3000; ++i)
            map.Insert(100000 + 2 * i, Fake(16), mayFree);
        EXPECT_EQ(buckets, map.GetBucketCount()) << "the reserved room is there: " << mayFree;
        EXPECT_EQ(Fake(8), map.Find(2));
    }
}

TEST(InstanceIDMap, RehashOffTheFreeingThreadRetiresTheOldTable)
{
    InstanceIDMap map(32);
    // The seventeenth insertion moves the entries to 64 buckets. This caller may not free the old
    // table, which another thread could still be reading, so it is set aside.
    for (int i = 0; i < 20; ++i)
        map.Insert(2 * (i + 1), Fake(16), false);
    EXPECT_EQ(1u, map.GetRetiredTableCount());
    // With 21 elements in 64 buckets no rehash is due; the retired table goes just because this
    // caller may free it.
    map.Insert(1000, Fake(16), true);
    EXPECT_EQ(0u, map.GetRetiredTableCount());
}

class ObjectModel : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
};

TEST_F(ObjectModel, RunTimeIDsAreNegativeEvenAndDescending)
{
    TestBase* a = NewTestObject<TestBase>();
    TestBase* b = NewTestObject<TestBase>();
    EXPECT_EQ(0, a->GetInstanceID() % 2);
    EXPECT_LT(a->GetInstanceID(), 0);
    // Holds only because nothing else draws an ID between the two creations.
    EXPECT_EQ(a->GetInstanceID() - 2, b->GetInstanceID());
    EXPECT_EQ(a, Object::IDToPointer(a->GetInstanceID()));
    EXPECT_EQ(b, Object::IDToPointerLocked(b->GetInstanceID()));
    const int idOfA = a->GetInstanceID();
    DestroyOneObject(a);
    EXPECT_EQ(nullptr, Object::IDToPointer(idOfA));
    EXPECT_EQ(nullptr, Object::IDToPointer(0));
    DestroyOneObject(b);
}

TEST_F(ObjectModel, LoadingNeverAsksForIDsOfZeroOrBelow)
{
    FakePersistentManager manager;
    // The manager could deliver this object, so the null result shows that the negative ID was
    // turned away before the manager was asked.
    manager.loadable[-40] = ClassID_TestBase;
    EXPECT_EQ(nullptr, LoadObjectByInstanceID(-40));
    EXPECT_EQ(nullptr, LoadObjectByInstanceID(0));
    EXPECT_TRUE(manager.readRequests.empty());

    manager.loadable[40] = ClassID_TestBase;
    Object* loaded = LoadObjectByInstanceID(40);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(40, loaded->GetInstanceID());
    EXPECT_TRUE(IsObjectAvailable(40));
    EXPECT_FALSE(IsObjectAvailable(42));

    DestroyOneObject(loaded);
    ASSERT_EQ(1u, manager.unpersisted.size());
    EXPECT_EQ(40, manager.unpersisted[0].first);
    EXPECT_EQ(kDestroyFromFile, manager.unpersisted[0].second);
}

TEST_F(ObjectModel, ThreadSafeLookupReadsOnTheCallingThreadWhenTheObjectIsMissing)
{
    FakePersistentManager manager;
    TestBase* live = NewTestObject<TestBase>();
    Object* foundOffMain = nullptr;
    // Starts as a live object, so that null afterwards proves the lookup ran and failed.
    Object* missingOffMain = live;
    std::thread loader([&] {
        foundOffMain = InstanceIDToObjectThreadSafe(live->GetInstanceID());
        missingOffMain = InstanceIDToObjectThreadSafe(5000);
    });
    loader.join();
    EXPECT_EQ(live, foundOffMain);
    EXPECT_EQ(nullptr, missingOffMain);
    EXPECT_EQ(std::vector<int>{5000}, manager.threadedRequests);
    EXPECT_TRUE(manager.readRequests.empty());

    EXPECT_EQ(nullptr, InstanceIDToObjectThreadSafe(5002)) << "on the main thread it is the reference dereference";
    EXPECT_EQ(std::vector<int>{5002}, manager.readRequests);
    DestroyOneObject(live);
}

TEST_F(ObjectModel, ProduceOnTheLoadingThreadLeavesTheObjectOutOfTheMap)
{
    // The flag for other threads, together with an ID given by the caller, yields an object that
    // knows its ID but is not in the map until RegisterInstanceID.
    Object* object = Object::Produce(ClassID_TestBase, 1234, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(1234, object->GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(1234));
    int ids[3] = {1234, 0, 1236};
    // Clearing writes 0 over each ID whose object is in the map, so nothing changes yet; after the
    // registration the same call clears 1234 and leaves 1236.
    Object::ClearLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(1234, ids[0]);
    Object::RegisterInstanceID(object);
    EXPECT_EQ(object, Object::IDToPointer(1234));
    Object::ClearLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(1236, ids[2]);
    Object* unregistered = Object::Produce(ClassID_TestBase, 1234, kMemBaseObject, kCreateObjectFromNonMainThread);
    // Both objects carry 1234, so the deletion has to compare the object stored in the map and not
    // the ID alone.
    DeleteObject(unregistered);
    EXPECT_EQ(object, Object::IDToPointer(1234)) << "an unregistered twin leaves the entry alone";
    DeleteObject(object);
    EXPECT_EQ(nullptr, Object::IDToPointer(1234));
}

TEST_F(ObjectModel, FindObjectsOfTypeCountsOrListsSortedByID)
{
    std::vector<Object*> created;
    created.push_back(Object::Produce(ClassID_TestDerived, 5000, kMemBaseObject, kCreateObjectDefault));
    created.push_back(NewTestObject<TestBase>());
    created.push_back(Object::Produce(ClassID_TestBase, 4000, kMemBaseObject, kCreateObjectDefault));
    created.push_back(NewTestObject<TestDerived>());

    // Without a list the function only counts. Derived classes are included, so two TestBase and
    // two TestDerived make four, provided that earlier tests left no such objects.
    EXPECT_EQ(4, Object::FindObjectsOfType(ClassID_TestBase, nullptr));
    EXPECT_EQ(2, Object::FindObjectsOfType(ClassID_TestDerived, nullptr));

    // The entry already there must stay out of the sorting: the list ends as 77, two negative IDs,
    // 4000, 5000.
    std::vector<int> ids = {77};
    EXPECT_EQ(4, Object::FindInstanceIDsOfType(ClassID_TestBase, &ids, true));
    ASSERT_EQ(5u, ids.size());
    EXPECT_EQ(77, ids[0]) << "the list is appended to";
    EXPECT_TRUE(std::is_sorted(ids.begin() + 1, ids.end()));
    EXPECT_LT(ids[1], 0) << "run-time IDs come first";
    EXPECT_EQ(5000, ids[4]);

    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID_TestDerived, &objects, true);
    ASSERT_EQ(2u, objects.size());
    EXPECT_LT(objects[0]->GetInstanceID(), objects[1]->GetInstanceID());
    for (Object* object : created)
        DestroyOneObject(object);
}

TEST_F(ObjectModel, FlagsAndHideFlags)
{
    TestBase* object = NewTestObject<TestBase>();
    EXPECT_FALSE(object->IsPersistent());
    // The marking bits get a mixed pattern first, so that a hide flag spilling over into them
    // would show. Hide flags keep four bits: 0x1F has a fifth, and 0xF is read back.
    object->SetMarkingBits(0xAB);
    object->SetHideFlags(0x1F);
    EXPECT_EQ(0xF, object->GetHideFlags());
    EXPECT_EQ(0xAB, object->GetMarkingBits());
    object->ClearHideFlagsAndLinks();
    EXPECT_EQ(0, object->GetHideFlags());
    EXPECT_EQ(0xAB, object->GetMarkingBits());
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    object->SetIsPersistent(false);
    EXPECT_EQ(kMemBaseObject, object->GetMemoryLabel());
    DestroyOneObject(object);
}

namespace
{
// Handles whose targets can be "collected" by the test.
std::vector<ScriptingObjectPtr> gTargets;
std::vector<ScriptingObjectPtr> gClearedWrappers;
// A handle is the index in gTargets plus one, which leaves 0 free to mean no handle: the first
// wrapper gets 1.
uint32_t NewHandle(ScriptingObjectPtr wrapper)
{
    gTargets.push_back(wrapper);
    return static_cast<uint32_t>(gTargets.size());
}
ScriptingObjectPtr GetTarget(uint32_t handle) { return handle ? gTargets[handle - 1] : nullptr; }
// Empties the slot without removing it, since a removal would shift the targets of later handles.
void FreeHandle(uint32_t handle)
{
    if (handle)
        gTargets[handle - 1] = nullptr;
}
void ClearNative(ScriptingObjectPtr wrapper) { gClearedWrappers.push_back(wrapper); }
// Both creating functions are the same, so a weak handle does not lose its target by itself; the
// test has to empty the slot to play the garbage collector.
const ScriptingHandleFunctions kTestHandles = {NewHandle, NewHandle, GetTarget, FreeHandle, ClearNative};
ScriptingObjectPtr FakeWrapper(uintptr_t value) { return reinterpret_cast<ScriptingObjectPtr>(value); }
}

TEST_F(ObjectModel, ManagedWrapperLinkThroughStrongAndWeakHandles)
{
    SetScriptingHandleFunctions(&kTestHandles);
    TestBase* object = NewTestObject<TestBase>();
    object->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(0u, object->GetScriptingHandle()) << "null without a wrapper changes nothing";
    EXPECT_TRUE(gClearedWrappers.empty());

    object->SetCachedScriptingObject(FakeWrapper(0x100));
    EXPECT_NE(0u, object->GetScriptingHandle());
    object->MakeScriptingReferenceWeak();
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    EXPECT_TRUE(gClearedWrappers.empty()) << "a weakly held wrapper still reaches its live object";
    EXPECT_TRUE(object->MakeScriptingReferenceStrong()) << "the wrapper is still alive";
    EXPECT_EQ(FakeWrapper(0x100), object->GetCachedScriptingObject());

    object->MakeScriptingReferenceWeak();
    // Handles count from 1, hence the step back to the index. Turning the emptied handle strong
    // must fail and drop it.
    gTargets[object->GetScriptingHandle() - 1] = nullptr; // collected
    EXPECT_FALSE(object->MakeScriptingReferenceStrong());
    EXPECT_EQ(0u, object->GetScriptingHandle());

    object->SetCachedScriptingObject(FakeWrapper(0x200));
    DestroyOneObject(object);
    // The wrapper 0x100 was collected and never cleared, so 0x200 is the first one recorded.
    ASSERT_EQ(1u, gClearedWrappers.size()) << "destruction releases the wrapper";
    EXPECT_EQ(FakeWrapper(0x200), gClearedWrappers[0]);

    TestBase* weaklyHeld = NewTestObject<TestBase>();
    weaklyHeld->SetCachedScriptingObject(FakeWrapper(0x300));
    weaklyHeld->MakeScriptingReferenceWeak();
    DestroyOneObject(weaklyHeld);
    ASSERT_EQ(2u, gClearedWrappers.size()) << "a weakly held wrapper is disconnected too";
    EXPECT_EQ(FakeWrapper(0x300), gClearedWrappers[1]);
    SetScriptingHandleFunctions(nullptr);
}

TEST_F(ObjectModel, MainThreadLookupsStayCorrectWhileAnotherThreadInsertsAndRehashes)
{
    std::vector<Object*> fixed;
    for (int i = 0; i < 64; ++i)
        fixed.push_back(NewTestObject<TestBase>());

    std::atomic<bool> done{false};
    std::vector<Object*> produced;
    std::thread loader([&] {
        // Enough objects to force several rehashes of the map.
        for (int i = 0; i < 200000; ++i)
            produced.push_back(Object::Produce(ClassID_TestBase, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
        done = true;
    });
    int misses = 0;
    while (!done)
    {
        for (Object* object : fixed)
            misses += Object::IDToPointer(object->GetInstanceID()) != object;
    }
    loader.join();
    EXPECT_EQ(0, misses);
    // Produced with ID 0, these objects drew their IDs from the counter and entered the map
    // without a separate registration, unlike one produced with an ID of its own.
    for (Object* object : produced)
        EXPECT_EQ(object, Object::IDToPointer(object->GetInstanceID()));
    // One lock covers the whole run, as the internal deletion is called with object creation
    // already locked.
    LockObjectCreation();
    for (Object* object : produced)
        DeleteObjectInternal(object);
    UnlockObjectCreation();
    for (Object* object : fixed)
        DestroyOneObject(object);
}

TEST_F(ObjectModel, ImmediateDestructionGuard)
{
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(false);
}

namespace
{
std::vector<const Object*> InAddressOrder(std::vector<TestBase*> objects)
{
    std::sort(objects.begin(), objects.end());
    return std::vector<const Object*>(objects.begin(), objects.end());
}
} // namespace

// Small lists are sorted by comparison, larger ones by address digits, and a list already in
// either order is only walked.
TEST_F(ObjectModel, DeletingAListGoesInAddressOrderWhateverOrderTheIDsHave)
{
    // kMade means ascending addresses here, whatever the order of creation, because each list is
    // sorted before the order is applied.
    enum Order { kMade, kReversed, kShuffled };
    const struct
    {
        int count;
        Order order;
    } cases[] = {{2, kShuffled}, {40, kShuffled}, {600, kMade}, {600, kReversed}, {600, kShuffled}};
    // A fixed seed lets a failing shuffle come back in the next run.
    std::mt19937 random(114);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " objects, order " << c.order);
        std::vector<TestBase*> objects;
        for (int i = 0; i < c.count; ++i)
            objects.push_back(NewTestObject<TestBase>());
        std::vector<TestBase*> listed = objects;
        std::sort(listed.begin(), listed.end());
        if (c.order == kReversed)
            std::reverse(listed.begin(), listed.end());
        if (c.order == kShuffled)
            std::shuffle(listed.begin(), listed.end(), random);
        std::vector<ObjectAndID> list;
        for (TestBase* object : listed)
            list.push_back({object, object->GetInstanceID()});
        // The IDs are looked up from this copy, so the check does not depend on what the deletion
        // leaves in the list.
        const std::vector<ObjectAndID> given = list;

        TestBase::destroyed.clear();
        LockObjectCreation();
        DeleteObjectsInternal(list);
        UnlockObjectCreation();
        EXPECT_EQ(InAddressOrder(objects), TestBase::destroyed);
        for (const ObjectAndID& entry : given)
            EXPECT_EQ(nullptr, Object::IDToPointer(entry.instanceID));
    }
}

TEST_F(ObjectModel, DeletingAListSkipsIDsOfNoLiveObjectAndObjectsAnEarlierDeletionTookAlong)
{
    std::vector<TestBase*> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(NewTestObject<TestBase>());
    std::sort(objects.begin(), objects.end());
    // Each of the first ten takes the object a hundred places after it along, which comes later
    // in address order.
    for (int i = 0; i < 10; ++i)
        objects[i]->destroyAlong = objects[i + 100]->GetInstanceID();
    TestBase* gone = NewTestObject<TestBase>();
    const int goneID = gone->GetInstanceID();
    DestroyOneObject(gone);

    // None of these names a live object: 0 stands for none, goneID was just destroyed, and -3 is
    // odd while run-time IDs are even.
    std::vector<int> ids = {0, goneID, -3};
    for (TestBase* object : objects)
        ids.push_back(object->GetInstanceID());
    ids.push_back(objects[5]->GetInstanceID());   // listed twice
    std::shuffle(ids.begin(), ids.end(), std::mt19937(2));

    TestBase::destroyed.clear();
    const int destroyedBefore = TestBase::destroyedCount;
    LockObjectCreation();
    DeleteObjectsInternal(ids);
    UnlockObjectCreation();
    // 304 IDs were given, but three have no object, one is a repeat, and the ten objects taken
    // along must not be destroyed again when their turn comes.
    EXPECT_EQ(300, TestBase::destroyedCount - destroyedBefore);
    std::vector<const Object*> destroyed = TestBase::destroyed;
    // Objects taken along go before their turn in address order, so here only the set is compared.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(InAddressOrder(objects), destroyed);
}
