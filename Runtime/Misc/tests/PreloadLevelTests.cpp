/*
 * Tests level loading end to end. Small serialized files are written to disk, a
 * PreloadLevelOperation is queued on a PreloadManager, and the test thread steps the manager until
 * the loading thread's work has been integrated and completed. Completion comes back through
 * hooks, which keep their arguments in file-level records that SetUp resets, while AwakeLog tells
 * which objects were woken and in what order. Every test notes the instance IDs it caused to
 * exist, so that TearDown can destroy them after the loader has stopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/tests/MiscTestObjects.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Threads/Thread.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace
{
// These type IDs go into the written files. The first three repeat the ClassID_ values of the enum
// below and have to stay equal to them, so that a stored object is produced as the matching test
// class.
const int kGlobalManagerID = 1002;
const int kLevelManagerID = 1003;
const int kLightmapSettingsID = 157;
const int kPreloadDataID = 150;

enum
{
    ClassID_TestGlobalManager = 1002,
    ClassID_TestLevelManager = 1003,
    ClassID_TestLightmapSettings = 157,
};

// Arguments of the last completion call and the number of calls. The index starts at -100 so that
// an untouched record cannot pass for level 1. AddLevel leaves it at that, because the additive
// hook is given no index.
struct CompletionCall
{
    int calls = 0;
    int levelIndex = -100;
    std::string levelPath;
    std::vector<int> ids;
};
CompletionCall gReplace;
CompletionCall gAdditive;

// Takes the second field of statm, the resident page count, times a page size of 4096 bytes. If
// the file cannot be opened or parsed, the result is 0.
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(resident) * 4096;
}

// What a level's completion frees (the replaced level's objects, its loading buffers), in small
// blocks of the C library, touched; and the resident size just after.
size_t gCompletionFrees = 0;
size_t gResidentAfterCompletionFrees = 0;

// The size must be at least one block of 2048 bytes, since the last block is used without a check;
// ReplaceLevel skips the call for 0. The 48 MiB of the memory test make 24576 blocks.
void FreeSmallBlocks(size_t bytes)
{
    const size_t kBlock = 2048;
    std::vector<void*> blocks(bytes / kBlock);
    // Writing to each block makes its pages resident. Memory that is only allocated need not show
    // up in the resident size, and the later comparison would then measure nothing.
    for (void*& block : blocks)
        std::memset(block = std::malloc(kBlock), 1, kBlock);
    // The last block stays, so the freed ones are not the heap's top, which is trimmed on its own.
    for (size_t i = 0; i + 1 < blocks.size(); i++)
        std::free(blocks[i]);
    // Measured while the last block still pins the top of the heap, so the number includes freed
    // memory that the C library is holding back.
    gResidentAfterCompletionFrees = ResidentBytes();
    std::free(blocks.back());
}

// Plays the player's part when a level replaces the current one: it frees the memory first, as the
// old level would, then records the call and integrates.
void ReplaceLevel(int levelIndex, const std::string& levelPath, const std::vector<int>& managerIDs)
{
    if (gCompletionFrees)
        FreeSmallBlocks(gCompletionFrees);
    gReplace.calls++;
    gReplace.levelIndex = levelIndex;
    gReplace.levelPath = levelPath;
    gReplace.ids = managerIDs;
    // Objects read by the loading thread wait until somebody integrates them. Doing it inside the
    // completion means they are awake once the operation is done; the unknown-mode test below
    // shows what happens when no completion does this.
    GetPersistentManager().IntegrateAllThreadedObjects();
}

// The additive counterpart of ReplaceLevel. It receives the IDs of the level's objects rather than
// only its managers, so the two records cannot be compared with each other.
void AddLevel(const std::string& levelPath, const std::vector<int>& objectIDs)
{
    gAdditive.calls++;
    gAdditive.levelPath = levelPath;
    gAdditive.ids = objectIDs;
    GetPersistentManager().IntegrateAllThreadedObjects();
}

// Fake clock in seconds. Only the awake hook of the priority test moves it, so the time spent
// there depends on the number of objects woken and not on the machine.
double gNow = 0.0;

class PreloadLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MiscTestEnvironment::Ensure();
        // Throws away what earlier tests woke; otherwise their names would appear in this test's
        // expected lists.
        AwakeLog::Take();
        gReplace = CompletionCall();
        gAdditive = CompletionCall();
        gCompletionFrees = 0;
        PreloadManagerHooks hooks;
        hooks.playerLoadLevel = &ReplaceLevel;
        hooks.completeAdditiveLevelLoad = &AddLevel;
        SetPreloadManagerHooks(hooks);
        // The counter lives as long as the process, so each test gets file names of its own.
        // Instance IDs are looked up by path, and a reused path could lead to objects of an
        // earlier test.
        static int counter = 0;
        m_Prefix = MiscTestEnvironment::Folder() + "/set" + std::to_string(++counter) + "-";
    }
    void TearDown() override
    {
        // The hooks and the clock are reset before Stop, so an operation that Stop still finishes
        // no longer reaches this file's functions.
        SetPreloadManagerHooks(PreloadManagerHooks());
        AwakeLog::SetAwakeHook(nullptr);
        GetPersistentManager().SetTimeSource(nullptr);
        // The loader stops before the objects are destroyed, so the loading thread cannot be
        // working on them at that moment.
        m_Loader.Stop();
        // IDs are looked up again here instead of keeping pointers. An ID that was noted twice, or
        // whose object is gone or was never loaded, gives null and is skipped.
        for (int id : m_Loaded)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
        }
    }

    // Shared assets: the preload data (path ID 1) lists path ID 2; then
    // `sharedCount` plain assets from path ID 2 on.
    std::string WriteShared(int sharedCount)
    {
        SerializedFileWriter writer;
        // The list holds one reference, (0, 2): file 0 is this file itself and 2 is the path ID.
        // With a sharedCount of 2 the file has path IDs 1 to 3, but only path ID 2 is listed.
        writer.AddObjectData(1, kPreloadDataID, ObjectBytes().String("").Int(1).Reference(0, 2).Get());
        for (int i = 0; i < sharedCount; i++)
            writer.AddObjectData(2 + i, ClassID_TestAsset, TestAssetBytes("shared" + std::to_string(2 + i), 0, 0, 0));
        std::string path = m_Prefix + "sharedassets1.assets";
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // The level: a global manager (never loaded from a level), a level
    // manager, lightmap settings and a scene object referring to a shared asset.
    std::string WriteLevel()
    {
        // Path IDs 1 to 4 fix the order in which the tests expect the level's IDs, so inserting an
        // object here shifts the indices they use.
        SerializedFileWriter writer;
        writer.AddObjectData(1, kGlobalManagerID, {});
        writer.AddObjectData(2, kLevelManagerID, {});
        // The reference (1, 2) means the first external file, path ID 2. That file is added below
        // under the name WriteShared uses, so the reference leads to "shared2".
        writer.AddObjectData(3, ClassID_TestAsset, TestAssetBytes("scene", 1, 2, 0));
        writer.AddObjectData(4, kLightmapSettingsID, {});
        writer.AddExternal(m_Prefix + "sharedassets1.assets");
        std::string path = m_Prefix + "level1";
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // The caller keeps the reference from the creation and must call Release when it has finished
    // reading results. The level index is fixed at 1, which the replacing test checks.
    PreloadLevelOperation* Queue(const std::string& level, const std::string& shared, int mode)
    {
        PreloadLevelOperation* operation = new PreloadLevelOperation(level, shared, 1, mode, false);
        m_Loader.AddToQueue(operation);
        return operation;
    }

    // Steps the main thread until the operation is done and the loading thread has let go of it.
    // Both are needed: the done flag can be set while the manager still counts the operation as
    // loading.
    void RunUntilDone(AsyncOperation* operation)
    {
        while (!operation->IsDone() || m_Loader.IsLoading())
            m_Loader.UpdatePreloadingSingleStep();
        // A finished operation gets its completion callbacks from a later step, so one more is run
        // before the test looks at results.
        m_Loader.UpdatePreloadingSingleStep();
    }

    void Remember(const std::vector<int>& ids) { m_Loaded.insert(m_Loaded.end(), ids.begin(), ids.end()); }
    // The count is the highest path ID, so it includes the preload data at path ID 1: a shared
    // file with two assets needs 3.
    void RememberFile(const std::string& path, int count)
    {
        for (int pathID = 1; pathID <= count; pathID++)
            m_Loaded.push_back(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, pathID));
    }

    std::string m_Prefix;
    PreloadManager m_Loader;
    // Instance IDs of the objects that TearDown destroys.
    std::vector<int> m_Loaded;
};

// The kind of manager that no level load takes from a level file, whatever the mode.
class TestGlobalManager : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(TestGlobalManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TestGlobalManager)
    TestGlobalManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

// A level manager that a replacing load hands over and an additive load drops.
class TestLevelManager : public LevelGameManager
{
public:
    REGISTER_DERIVED_CLASS(TestLevelManager, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(TestLevelManager)
    TestLevelManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

// The one level manager that survives in both modes. Its class ID, 157, is what sets it apart from
// TestLevelManager, as both have the same base.
class TestLightmapSettings : public LevelGameManager
{
public:
    REGISTER_DERIVED_CLASS(TestLightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(TestLightmapSettings)
    TestLightmapSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};
}


// The three classes add no fields and only pass the transfer on to their base, which is why
// WriteLevel can store them with empty data.
template<class TransferFunction>
void TestGlobalManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template<class TransferFunction>
void TestLevelManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template<class TransferFunction>
void TestLightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
IMPLEMENT_CLASS(TestGlobalManager)
IMPLEMENT_OBJECT_SERIALIZE(TestGlobalManager)
IMPLEMENT_CLASS(TestLevelManager)
IMPLEMENT_OBJECT_SERIALIZE(TestLevelManager)
IMPLEMENT_CLASS(TestLightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(TestLightmapSettings)

void RegisterPreloadLevelTestClasses()
{
    // The classes sit in the unnamed namespace and cannot be named elsewhere, so this function
    // with external linkage registers them for the test environment.
    RegisterClass<TestGlobalManager>();
    RegisterClass<TestLevelManager>();
    RegisterClass<TestLightmapSettings>();
}

TEST_F(PreloadLevelTest, ReplacingLoadKeepsEveryLevelManagerAndNoGlobalOne)
{
    std::string shared = WriteShared(2);
    std::string level = WriteLevel();
    PreloadLevelOperation* operation = Queue(level, shared, PreloadLevelOperation::kLoadLevel);

    RunUntilDone(operation);

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    ASSERT_EQ(1, gReplace.calls);
    EXPECT_EQ(1, gReplace.levelIndex);
    EXPECT_EQ(level, gReplace.levelPath);
    // Of the four stored objects only path IDs 2 and 4 are level managers, and they arrive in that
    // order. The scene object at path ID 3 is not among them.
    ASSERT_EQ(2u, gReplace.ids.size());
    EXPECT_NE(nullptr, dynamic_cast<TestLevelManager*>(Object::IDToPointer(gReplace.ids[0])));
    EXPECT_NE(nullptr, dynamic_cast<TestLightmapSettings*>(Object::IDToPointer(gReplace.ids[1])));
    // Three level objects: the global manager was left in the file.
    ASSERT_EQ(3u, operation->GetLevelObjectIDs().size());
    Remember(operation->GetLevelObjectIDs());
    RememberFile(shared, 3);

    // Only the listed "shared2" is reported as a preload asset, yet the names further down include
    // "shared3": the rest of the shared file is loaded as well.
    ASSERT_EQ(1u, operation->GetPreloadAssetIDs().size());
    EXPECT_EQ(GetPersistentManager().GetInstanceIDFromPathAndFileID(shared, 2), operation->GetPreloadAssetIDs()[0]);
    // The level IDs stand for path IDs 2, 3 and 4, so index 1 is the scene object.
    TestAsset* scene = static_cast<TestAsset*>(Object::IDToPointer(operation->GetLevelObjectIDs()[1]));
    ASSERT_NE(nullptr, scene);
    TestAsset* sharedAsset = static_cast<TestAsset*>(Object::IDToPointer(scene->m_Reference.GetInstanceID()));
    ASSERT_NE(nullptr, sharedAsset);
    EXPECT_EQ("shared2", std::string(sharedAsset->GetName()));
    // Shared assets were woken before the level objects.
    std::vector<std::string> names = AwakeLog::TakeNames();
    EXPECT_EQ((std::vector<std::string>{ "shared2", "shared3", "scene" }), names);
    operation->Release();
}

// The memory a level load freed is not kept for the next load, which may be minutes away.
TEST_F(PreloadLevelTest, ALoadedLevelGivesTheMemoryItsLoadFreedBackToTheSystem)
{
#if ORVEX_SANITIZE
    GTEST_SKIP() << "sanitizer build: its allocator holds freed blocks back on purpose";
#endif
    const size_t kFreed = 48u << 20;
    // Set before the operation is queued, because ReplaceLevel reads it during the completion.
    gCompletionFrees = kFreed;
    std::string shared = WriteShared(1);
    std::string level = WriteLevel();
    PreloadLevelOperation* operation = Queue(level, shared, PreloadLevelOperation::kLoadLevel);
    RunUntilDone(operation);
    // Taken before the bookkeeping and the release below can change the heap.
    const size_t resident = ResidentBytes();
    ASSERT_EQ(1, gReplace.calls);
    Remember(operation->GetLevelObjectIDs());
    RememberFile(shared, 2);
    operation->Release();
    // At least half of the 48 MiB must have gone back: with 100 MiB resident after the frees, less
    // than 76 MiB may remain. Adding on the left avoids an unsigned subtraction that would wrap if
    // memory had grown.
    EXPECT_LT(resident + kFreed / 2, gResidentAfterCompletionFrees)
        << "resident after the frees " << (gResidentAfterCompletionFrees >> 20) << " MiB, after the load " << (resident >> 20) << " MiB";
}

TEST_F(PreloadLevelTest, AdditiveLoadKeepsOnlyTheLightmapSettings)
{
    std::string shared = WriteShared(1);
    std::string level = WriteLevel();
    PreloadLevelOperation* operation = Queue(level, shared, PreloadLevelOperation::kLoadLevelAdditive);

    RunUntilDone(operation);

    ASSERT_EQ(1, gAdditive.calls);
    EXPECT_EQ(0, gReplace.calls);
    ASSERT_EQ(1u, operation->GetLevelManagerIDs().size());
    EXPECT_NE(nullptr, dynamic_cast<TestLightmapSettings*>(Object::IDToPointer(operation->GetLevelManagerIDs()[0])));
    // The scene object and the lightmap settings remain: the global manager is not loaded and the
    // other level manager is dropped.
    ASSERT_EQ(2u, gAdditive.ids.size());
    Remember(gAdditive.ids);
    RememberFile(shared, 2);
    operation->Release();
}

TEST_F(PreloadLevelTest, IntegrationPerFrameFollowsTheLoadingPriority)
{
    // Each awake takes 0.9 ms of the fake clock: objects are taken until the
    // budget is exceeded, so 2, 4, 10 and 50 ms give 3, 5, 12 and 20 a frame.
    gNow = 0.0;
    GetPersistentManager().SetTimeSource([] { return gNow; });
    // With a 4 ms budget, four awakes reach 3.6 ms and a fifth is still taken, ending at 4.5 ms.
    // With 10 ms, eleven reach 9.9 ms and the twelfth is the last. The 50 ms budget outlasts all
    // 20 assets.
    AwakeLog::SetAwakeHook([] { gNow += 0.0009; });

    // Starting the thread sets the priority to 1: start it before the cases.
    PreloadLevelOperation* warmUp = Queue("", "", PreloadLevelOperation::kLoadMainData);
    RunUntilDone(warmUp);
    warmUp->Release();

    const int kAssets = 20;
    struct Case { int priority; size_t perFrame; };
    // Priority 3 has no budget of its own and falls back to the 4 ms of priority 1, hence 5 a
    // frame for both.
    const Case cases[] = { { 1, 5 }, { 0, 3 }, { 2, 12 }, { 4, 20 }, { 3, 5 } };
    for (const Case& c : cases)
    {
        // A shared-assets file whose preload data lists all its assets.
        std::string shared = m_Prefix + "priority" + std::to_string(c.priority) + ".assets";
        SerializedFileWriter writer;
        ObjectBytes preload;
        preload.String("").Int(kAssets);
        for (int i = 2; i <= kAssets + 1; i++)
        {
            preload.Reference(0, i);
            writer.AddObjectData(i, ClassID_TestAsset, TestAssetBytes("s" + std::to_string(i), 0, 0, 0));
        }
        // The preload data is added last because its bytes are complete only after the loop. It
        // still has path ID 1, and the assets take 2 to 21.
        writer.AddObjectData(1, kPreloadDataID, preload.Get());
        ASSERT_TRUE(writer.WriteToFile(shared));

        // Without a level the loading thread reads the preload list and waits
        // for the main thread's budgeted integration.
        m_Loader.SetThreadPriority(c.priority);
        PreloadLevelOperation* operation = Queue("", shared, PreloadLevelOperation::kLoadMainData);
        std::vector<size_t> perFrame;
        while (!operation->IsDone())
        {
            m_Loader.UpdatePreloadingSingleStep();
            // Take empties the log, so the count covers this step alone. Steps that woke nothing
            // are left out, as the loading thread may not have read the list yet.
            size_t count = AwakeLog::Take().size();
            if (count)
                perFrame.push_back(count);
            Thread::Sleep(0.0005);
        }
        m_Loader.UpdatePreloadingSingleStep();
        RememberFile(shared, kAssets + 1);
        // A frame may also end early when the waiting thread holds the
        // integration mutex for a moment; never later than the budget.
        ASSERT_FALSE(perFrame.empty());
        std::string frames;
        for (size_t n : perFrame)
            frames += std::to_string(n) + " ";
        // The first frame that wakes anything must use its whole budget. Later ones may be
        // shorter: at 3 a frame, 20 assets leave 2 for the last.
        EXPECT_EQ(c.perFrame, perFrame.front()) << c.priority << ": " << frames;
        EXPECT_LE(*std::max_element(perFrame.begin(), perFrame.end()), c.perFrame) << c.priority;
        // The sum shows that no asset was lost or woken twice between frames.
        EXPECT_EQ((size_t)kAssets, std::accumulate(perFrame.begin(), perFrame.end(), (size_t)0)) << c.priority;
        EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
        operation->Release();
    }
}

// A level of a mode without a completion is not integrated by its main-thread part: its objects
// wait for the next operation that waits for integration, which takes them.
TEST_F(PreloadLevelTest, ALevelOfAnUnknownModeWaitsForTheNextIntegration)
{
    std::string shared = WriteShared(1);
    const int kSceneObjects = 4;
    SerializedFileWriter writer;
    for (int pathID = 1; pathID <= kSceneObjects; pathID++)
        writer.AddObjectData(pathID, ClassID_TestAsset, TestAssetBytes("scene" + std::to_string(pathID), 0, 0, 0));
    std::string level = m_Prefix + "unknownmode";
    ASSERT_TRUE(writer.WriteToFile(level));

    // Mode 7 matches neither hook, so the load ends normally but nothing integrates the level's
    // objects for it.
    PreloadLevelOperation* operation = Queue(level, shared, 7);
    RunUntilDone(operation);
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(0, gReplace.calls + gAdditive.calls);
    ASSERT_EQ((size_t)kSceneObjects, operation->GetLevelObjectIDs().size());
    Remember(operation->GetLevelObjectIDs());
    RememberFile(shared, 2);
    // A frame's budgeted integration may still wake a level object that the loading thread read
    // while it was finishing its wait; the operation's own part wakes none.
    std::vector<std::string> woken = AwakeLog::TakeNames();
    ASSERT_FALSE(woken.empty());
    EXPECT_EQ("shared2", woken.front());
    // Fewer than five names means that at least one of the four scene objects is still waiting,
    // whatever the timing of the frames was.
    EXPECT_LT(woken.size(), (size_t)kSceneObjects + 1);
    EXPECT_TRUE(GetPersistentManager().HasObjectsToIntegrate());

    // This operation has no files of its own. It only waits for integration, and that wait takes
    // in the objects left over.
    PreloadLevelOperation* next = Queue("", "", PreloadLevelOperation::kLoadMainData);
    RunUntilDone(next);
    for (const std::string& name : AwakeLog::TakeNames())
        woken.push_back(name);
    // Both parts together must give each object once, the shared asset first and the scene objects
    // in path ID order.
    EXPECT_EQ((std::vector<std::string>{ "shared2", "scene1", "scene2", "scene3", "scene4" }), woken);
    EXPECT_FALSE(GetPersistentManager().HasObjectsToIntegrate());
    for (int id : operation->GetLevelObjectIDs())
        EXPECT_NE(nullptr, Object::IDToPointer(id));
    next->Release();
    operation->Release();
}
