/*
 * Drives PathNamePersistentManager through real files: how it numbers objects, follows references
 * between files, loads on a second thread and hands the results to the main thread. A test usually
 * writes its files, asks for instance IDs by path and path ID, loads, integrates, and compares the
 * objects and the awake log. Objects read on a loading thread stay invisible until the main thread
 * integrates them, so tests join or serve the loader before looking them up. The fixture owns the
 * manager, the folder and the tracked objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "tests/fixtures/ConsoleCapture.h"
#include "tests/fixtures/LogCapture.h"
#include "Runtime/Serialize/tests/PersistentTestSupport.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace
{
// One object to be written to a test file. A refFileID of 0 means the same file and 1 the first
// external; a refPathID of 0 is a null reference. The value is plain data, except that the
// kFollowReference constants make the object follow its reference while it is read or awoken.
struct TestObject
{
    int pathID;
    int classID;
    std::string name;
    int refFileID;
    int refPathID;
    int value;
};

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTestClassesRegistered();
        // The awake log is shared by the tests, so records left from an earlier one are thrown
        // away first.
        AwakeLog::Take();
        m_Folder = MakeTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_Manager = new PathNamePersistentManager(0, 2);
    }
    void TearDown() override
    {
        for (Object* object : m_Created)
        {
            if (Object::IDToPointer(object->GetInstanceID()) == object)
                DeleteObject(object);
        }
        delete m_Manager;
        // The folder goes last, after the manager that opened files in it.
        RemoveTestFolder(m_Folder);
    }

    std::string Path(const std::string& name) { return m_Folder + "/" + name; }

    std::string WriteFile(const std::string& name, const std::vector<TestObject>& objects, const std::vector<std::string>& externals = {})
    {
        SerializedFileWriter writer;
        for (const TestObject& object : objects)
            writer.AddObjectData(object.pathID, object.classID, TestAssetBytes(object.name, object.refFileID, object.refPathID, object.value));
        // The order of externals matters: the first becomes file ID 1, the second file ID 2, and
        // the references in the objects rely on that. Names are expanded to full paths, so they
        // match the paths WriteFile returns.
        for (const std::string& external : externals)
            writer.AddExternal(Path(external));
        EXPECT_TRUE(writer.WriteToFile(Path(name)));
        return Path(name);
    }

    // Reads on the calling thread and hands the result to TearDown for deletion. The cast is
    // unchecked, so the ID must name an object of class TestAsset or one that gives null.
    TestAsset* Read(int instanceID)
    {
        Object* object = m_Manager->ReadObject(instanceID);
        if (object)
            Track(object);
        return static_cast<TestAsset*>(object);
    }
    void Track(Object* object) { m_Created.push_back(object); }
    // Call it after integration: an ID whose object is not yet visible resolves to null and is
    // passed over, so nothing would delete that object later.
    void TrackIntegrated(const std::vector<int>& ids)
    {
        for (int id : ids)
        {
            if (Object* object = Object::IDToPointer(id))
                Track(object);
        }
    }

    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    std::vector<Object*> m_Created;
};

}

TEST_F(PersistentManagerTest, InstanceIDsRiseByTwoAndStayStablePerFileAndPathID)
{
    int first = m_Manager->GetInstanceIDFromPathAndFileID("Some/File.assets", 5);
    int second = m_Manager->GetInstanceIDFromPathAndFileID("Some/File.assets", 1);
    EXPECT_EQ(2, first);
    EXPECT_EQ(4, second);
    EXPECT_EQ(first, m_Manager->GetInstanceIDFromPathAndFileID("Some/File.assets", 5));
    // Another spelling of the path is the same file; the first spelling is the one kept.
    EXPECT_EQ(second, m_Manager->GetInstanceIDFromPathAndFileID("some/file.ASSETS", 1));
    // With false the call only looks a path up. A different spelling finds the known entry, and a
    // path not seen before gives -1 instead of being added.
    EXPECT_EQ(m_Manager->InsertPathName("SOME/FILE.assets", false), m_Manager->InsertPathName("Some/File.assets", false));
    EXPECT_EQ("Some/File.assets", m_Manager->InstanceIDToPathName(first));
    EXPECT_EQ(-1, m_Manager->InsertPathName("never/seen", false));

    // A path that does not exist still gets an ID; reading it gives nothing.
    int missing = m_Manager->GetInstanceIDFromPathAndFileID(Path("missing.assets"), 1);
    // The ID is 6, directly after 2 and 4: the repeated queries and the lookups in between used up
    // no IDs.
    EXPECT_EQ(6, missing);
    EXPECT_EQ(nullptr, m_Manager->ReadObject(missing));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(missing));

    // Raises the highest ID to 10000, so the next one handed out is 10002.
    m_Manager->SkipLowInstanceIDs();
    EXPECT_EQ(10002, m_Manager->GetInstanceIDFromPathAndFileID("Some/File.assets", 9));
}

TEST_F(PersistentManagerTest, EveryManagerRegistersTheBuiltInTypeNameConversions)
{
    // The table is global and outlives the manager, so this reference stays valid across the
    // delete. Entries are added without removing earlier ones: a second manager raises the first
    // count by one and the second by two.
    const AllowedTypeNameConversions& conversions = GetAllowedTypeNameConversions();
    const size_t identifiers = conversions.count("UniqueIdentifier"), fileTextures = conversions.count("PPtr<FileTexture>");
    ASSERT_LE(1u, identifiers) << "the fixture's manager registered them";
    // The replacement goes into m_Manager, so TearDown deletes the new manager and not the old one
    // again.
    delete m_Manager;
    m_Manager = new PathNamePersistentManager(0, 2);
    EXPECT_EQ(identifiers + 1, conversions.count("UniqueIdentifier"));
    EXPECT_EQ(fileTextures + 2, conversions.count("PPtr<FileTexture>"));
}

TEST_F(PersistentManagerTest, FailedOpenReleasesTheFileLock)
{
    int missing = m_Manager->GetInstanceIDFromPathAndFileID(Path("missing.assets"), 1);
    EXPECT_EQ(nullptr, m_Manager->ReadObject(missing));
    // Two ways to fail are covered: an ID whose file is missing and an ID that was not handed out
    // at all.
    EXPECT_EQ(nullptr, m_Manager->ReadObject(424242));

    std::future<int> other = std::async(std::launch::async, [this] {
        return m_Manager->GetInstanceIDFromPathAndFileID(Path("other.assets"), 1);
    });
    // A lock left held by this thread would block the other one for good; the time limit turns
    // that into a failed assertion.
    ASSERT_EQ(std::future_status::ready, other.wait_for(std::chrono::seconds(5)));
    EXPECT_GT(other.get(), 0);
}

TEST_F(PersistentManagerTest, FilesReferencingEachOtherLoadIntoOneGraph)
{
    // a.assets: path ID 1 refers to b.assets path ID 2 (external 0 = file ID 1).
    // b.assets: path ID 2 refers back to a.assets path ID 1, path ID 3 to itself.
    std::string a = WriteFile("a.assets", { { 1, ClassID_TestAsset, "a1", 1, 2, 11 } }, { "b.assets" });
    std::string b = WriteFile("b.assets", { { 2, ClassID_TestAsset, "b2", 1, 1, 22 }, { 3, ClassID_TestAsset, "b3", 0, 2, 33 } }, { "a.assets" });

    int a1 = m_Manager->GetInstanceIDFromPathAndFileID(a, 1);
    TestAsset* first = Read(a1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(a1, first->GetInstanceID());
    EXPECT_EQ(11, first->m_Value);
    EXPECT_TRUE(first->IsPersistent());
    // The reference was mapped when a.assets was read: the next ID.
    EXPECT_EQ(a1 + 2, first->m_Reference.GetInstanceID());
    EXPECT_EQ(first->m_Reference.GetInstanceID(), m_Manager->GetInstanceIDFromPathAndFileID(b, 2));

    // Following the reference loads b2 on demand. Its own reference leads back to a1, which is
    // already live, so the cycle closes on the existing object instead of starting another read.
    TestAsset* second = static_cast<TestAsset*>(first->m_Reference.Dereference());
    ASSERT_NE(nullptr, second);
    Track(second);
    EXPECT_EQ("b2", std::string(second->GetName()));
    EXPECT_EQ(first, second->m_Reference.Dereference());

    TestAsset* third = Read(m_Manager->GetInstanceIDFromPathAndFileID(b, 3));
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(second, third->m_Reference.Dereference());

    // Loading an object that is already live gives that object.
    EXPECT_EQ(first, m_Manager->ReadObject(a1));
    std::vector<AwakeRecord> awakes = AwakeLog::Take();
    // Three objects and three awakes: neither the reference back to a1 nor the second read of it
    // awoke anything again. The awake mode is 1 for direct reads on the main thread, where objects
    // from a loading thread get 3.
    ASSERT_EQ(3u, awakes.size());
    EXPECT_EQ(1, awakes[0].awakeMode);
    EXPECT_EQ(b, m_Manager->InstanceIDToPathName(second->GetInstanceID()));
}

TEST_F(PersistentManagerTest, ReferenceThroughAnUnlistedFileIDIsNull)
{
    // Two externals: file IDs 1 and 2 exist, 3 does not.
    std::string a = WriteFile("a.assets", { { 1, ClassID_TestAsset, "a", 3, 1, 0 }, { 2, ClassID_TestAsset, "zero", 1, 0, 0 } }, { "b.assets", "c.assets" });
    TestAsset* asset = Read(m_Manager->GetInstanceIDFromPathAndFileID(a, 1));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(0, asset->m_Reference.GetInstanceID());
    // The second object uses the valid file ID 1 but path ID 0, which is null in whatever file it
    // points to.
    TestAsset* zero = Read(m_Manager->GetInstanceIDFromPathAndFileID(a, 2));
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(0, zero->m_Reference.GetInstanceID());
}

TEST_F(PersistentManagerTest, LoadingThreadReadsWaitForIntegrationAndLoadOnce)
{
    std::string a = WriteFile("a.assets", { { 1, ClassID_TestAsset, "a1", 0, 0, 1 }, { 2, ClassID_TestAsset, "a2", 0, 0, 2 } });
    int a1 = m_Manager->GetInstanceIDFromPathAndFileID(a, 1);
    int a2 = m_Manager->GetInstanceIDFromPathAndFileID(a, 2);

    Object* threaded = nullptr;
    Object* again = nullptr;
    std::thread loader([&] {
        threaded = m_Manager->ReadObjectThreaded(a1);
        again = m_Manager->ReadObjectThreaded(a1);
        // The list mixes an object already read, one named twice and the null ID 0. None of them
        // may cause an extra read, as the two awakes counted below confirm.
        int ids[] = { a1, a2, a2, 0 };
        m_Manager->LoadObjects(ids, 4, nullptr);
    });
    loader.join();

    ASSERT_NE(nullptr, threaded);
    EXPECT_EQ(threaded, again);
    EXPECT_TRUE(static_cast<TestAsset*>(threaded)->m_FinishedOnLoadingThread);
    // Read, but not visible until integrated.
    EXPECT_EQ(nullptr, Object::IDToPointer(a1));
    EXPECT_TRUE(m_Manager->HasObjectsToIntegrate());
    EXPECT_TRUE(m_Manager->IsObjectAvailable(a1));
    // Without a waiting loading thread the budgeted integration does nothing.
    m_Manager->IntegrateThreadedObjects(1.0f);
    EXPECT_TRUE(AwakeLog::Take().empty());

    // The main thread activates a waiting object instead of reading it again.
    EXPECT_EQ(threaded, m_Manager->ReadObject(a1));
    Track(threaded);
    m_Manager->IntegrateAllThreadedObjects();
    TrackIntegrated({ a2 });
    EXPECT_FALSE(m_Manager->HasObjectsToIntegrate());

    std::vector<AwakeRecord> awakes = AwakeLog::Take();
    ASSERT_EQ(2u, awakes.size());
    EXPECT_EQ("a1", awakes[0].name);
    EXPECT_EQ(3, awakes[0].awakeMode);
    EXPECT_EQ("a2", awakes[1].name);
    EXPECT_EQ(3, awakes[1].awakeMode);
    EXPECT_EQ(threaded, Object::IDToPointer(a1));
}

TEST_F(PersistentManagerTest, LoadFileCompletelyWithPreallocatedIDs)
{
    // Path ID 7 is the largest; the level's object 1 refers to its object 3.
    std::string level = WriteFile("level", { { 1, ClassID_TestAsset, "one", 0, 3, 0 }, { 3, ClassID_TestAsset, "three", 0, 0, 0 }, { 7, ClassID_TestAsset, "seven", 0, 0, 0 } });
    m_Manager->SkipLowInstanceIDs();
    ASSERT_EQ(10000, m_Manager->GetHighestInstanceID());

    // The largest path ID sets how many instance IDs are reserved. The range starts at 10002 for
    // path ID 0 and rises by two: 1 gives 10004, 3 gives 10008 and 7 gives 10016, leaving gaps for
    // the path IDs the file does not use.
    int pathIDs[] = { 1, 3, 7 };
    int ids[3] = { 0, 0, 0 };
    LoadProgress progress;
    std::atomic<float> fraction(0.0f);
    progress.target = &fraction;
    // The maximum scales the reported fraction: three of three objects loaded gives 0.9, not 1,
    // which leaves the rest of the scale to later steps.
    progress.maximum = 0.9f;
    progress.total = 3;
    int result = -1;
    std::thread loader([&] { result = m_Manager->LoadFileCompletely(level, pathIDs, ids, 3, true, &progress); });
    loader.join();

    EXPECT_EQ(0, result);
    EXPECT_EQ(10004, ids[0]);
    EXPECT_EQ(10008, ids[1]);
    EXPECT_EQ(10016, ids[2]);
    EXPECT_EQ(10016, m_Manager->GetHighestInstanceID());
    EXPECT_FLOAT_EQ(0.9f, fraction.load());

    // The loader has been joined, so no thread is waiting; the full integration works all the
    // same, while the budgeted one would do nothing.
    m_Manager->IntegrateAllThreadedObjects();
    TrackIntegrated({ ids[0], ids[1], ids[2] });
    TestAsset* one = static_cast<TestAsset*>(Object::IDToPointer(ids[0]));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(10008, one->m_Reference.GetInstanceID());
    // Scene objects leave their file once the range is dropped.
    EXPECT_FALSE(one->IsPersistent());
    EXPECT_EQ("", m_Manager->InstanceIDToPathName(ids[0]));
    // The level's path ID 3 had 10008, but that link is gone. Asking again makes a new one with
    // the next free ID, 10016 + 2.
    EXPECT_EQ(10018, m_Manager->GetInstanceIDFromPathAndFileID(level, 3));

    EXPECT_EQ(1, m_Manager->LoadFileCompletely(Path("missing"), nullptr, nullptr, -1, true, nullptr));
}

TEST_F(PersistentManagerTest, PreallocatedLoadGivesNegativePathIDsOrdinaryIDsAndLeavesLiveObjectsAlone)
{
    // Below the range lies the ID handed out last: here a live object's.
    std::string level = WriteFile("level", { { -1, ClassID_TestAsset, "minus", 0, 0, 0 }, { 1, ClassID_TestAsset, "one", 0, -1, 0 }, { INT_MIN, ClassID_TestAsset, "lowest", 0, 0, 0 } });
    m_Manager->SkipLowInstanceIDs();
    // ID 10000 is where path ID -1 would land if the range formula were applied to it: 10002 + 2 *
    // -1. The live object there exposes such a mistake, and INT_MIN shows that the formula must
    // not be tried on values that would overflow.
    TestAsset* live = TestAsset::CreateLive("live", ClassID_TestAsset, 10000);
    Track(live);

    auto load = [&](std::vector<int>& ids) {
        int pathIDs[] = { -1, 1, INT_MIN };
        // Zeroing the IDs first gives the zeros in the second load's result their meaning: nothing
        // was loaded for that entry.
        ids.assign(3, 0);
        std::thread loader([&] { m_Manager->LoadFileCompletely(level, pathIDs, ids.data(), 3, true, nullptr); });
        loader.join();
        m_Manager->IntegrateAllThreadedObjects();
        TrackIntegrated(ids);
    };
    std::vector<int> ids;
    load(ids);
    // The range is 10002 to 10004; the negative path IDs come after it.
    EXPECT_EQ((std::vector<int>{ 10006, 10004, 10008 }), ids);
    // Awakes follow the instance IDs 10004, 10006 and 10008 rather than the order of the list,
    // which begins with path ID -1.
    EXPECT_EQ((std::vector<std::string>{ "one", "minus", "lowest" }), AwakeLog::TakeNames());
    EXPECT_STREQ("live", live->GetName());
    ASSERT_EQ(live, Object::IDToPointer(10000));
    TestAsset* minus = static_cast<TestAsset*>(Object::IDToPointer(10006));
    ASSERT_NE(nullptr, minus);
    EXPECT_STREQ("minus", minus->GetName());
    TestAsset* one = static_cast<TestAsset*>(Object::IDToPointer(10004));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(10006, one->m_Reference.GetInstanceID());

    // Loaded again while the first load's objects live: the in-range ones are new, the
    // negative ones name the live objects and are left alone.
    std::vector<int> again;
    load(again);
    // The highest ID was 10008, so the new range starts at 10010 and path ID 1 becomes 10012. The
    // negative path IDs still map to 10006 and 10008, whose objects are live, so their entries
    // stay 0.
    EXPECT_EQ((std::vector<int>{ 0, 10012, 0 }), again);
    EXPECT_EQ((std::vector<std::string>{ "one" }), AwakeLog::TakeNames());
    EXPECT_EQ(minus, Object::IDToPointer(10006));
}

TEST_F(PersistentManagerTest, GlobalManagersAreOnlyTakenFromTheMainDataFile)
{
    const std::vector<TestObject> objects = { { 1, ClassID_TestManager, "manager", 0, 0, 0 }, { 2, ClassID_TestAsset, "asset", 0, 0, 0 } };
    // The file on disk is called main; being reached as mainData is what lets its manager load.
    // The same objects are then offered under two other paths, from disk and from memory.
    m_Manager->SetPathRemap("mainData", WriteFile("main", objects));
    std::string bundle = WriteFile("bundle.assets", objects);
    std::vector<uint8_t> bytes;
    {
        SerializedFileWriter writer;
        for (const TestObject& object : objects)
            writer.AddObjectData(object.pathID, object.classID, TestAssetBytes(object.name, 0, 0, 0));
        bytes = writer.Build();
    }
    ASSERT_TRUE(m_Manager->RegisterMemoryStreamFile("web/stream.assets", { bytes.data() }, bytes.size(), 0));

    Object* fromMain = m_Manager->ReadObject(m_Manager->GetInstanceIDFromPathAndFileID("mainData", 1));
    ASSERT_NE(nullptr, fromMain);
    Track(fromMain);
    EXPECT_EQ("manager", static_cast<TestManager*>(fromMain)->m_Name);

    for (const std::string& path : { bundle, std::string("web/stream.assets") })
    {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_EQ(nullptr, m_Manager->ReadObject(m_Manager->GetInstanceIDFromPathAndFileID(path, 1)));
        int ids[2] = { 0, 0 };
        int pathIDs[2] = { 1, 2 };
        std::thread loader([&] { m_Manager->LoadFileCompletely(path, pathIDs, ids, 2, true, nullptr); });
        loader.join();
        m_Manager->IntegrateAllThreadedObjects();
        // Tracked before the assertions, because a failing ASSERT leaves the test at once and the
        // asset would not be deleted.
        TrackIntegrated({ ids[0], ids[1] });
        EXPECT_EQ(nullptr, Object::IDToPointer(ids[0]));
        ASSERT_NE(nullptr, Object::IDToPointer(ids[1]));
        // One message comes from the single read and one from the complete load. Refusing the
        // manager does not stop the load: the asset beside it, path ID 2, still arrives.
        EXPECT_EQ(2, log.Count("holds the global game manager 'TestManager' at path ID 1; global game managers are only loaded from the main data file"));
    }
}

// Objects of one class often follow one another; a manager between them must still be refused.
TEST_F(PersistentManagerTest, EveryGlobalManagerAmongOtherObjectsIsRefused)
{
    std::string bundle = WriteFile("mixed.assets", { { 1, ClassID_TestAsset, "a1", 0, 0, 0 }, { 2, ClassID_TestAsset, "a2", 0, 0, 0 },
                                                     { 3, ClassID_TestManager, "m3", 0, 0, 0 }, { 4, ClassID_TestAsset, "a4", 0, 0, 0 },
                                                     { 5, ClassID_TestManager, "m5", 0, 0, 0 } });
    LogCapture log;
    std::vector<std::string> names;
    for (int pathID = 1; pathID <= 5; ++pathID)
    {
        // The objects are read one by one in path ID order, so the class changes from asset to
        // manager, back to asset and to manager again.
        TestAsset* asset = Read(m_Manager->GetInstanceIDFromPathAndFileID(bundle, pathID));
        names.push_back(asset ? asset->GetName() : "refused");
    }
    EXPECT_EQ((std::vector<std::string>{ "a1", "a2", "refused", "a4", "refused" }), names);
    EXPECT_EQ(1, log.Count("holds the global game manager 'TestManager' at path ID 3"));
    EXPECT_EQ(1, log.Count("holds the global game manager 'TestManager' at path ID 5"));
}

TEST_F(PersistentManagerTest, LoadFileCompletelyOfAllObjectsCountsThemAndSkipsLoadedOnes)
{
    std::string shared = WriteFile("shared.assets", { { 1, ClassID_TestAsset, "s1", 0, 0, 0 }, { 2, ClassID_TestAsset, "s2", 0, 0, 0 }, { 4, ClassID_TestAsset, "s4", 0, 0, 0 } });
    TestAsset* loaded = Read(m_Manager->GetInstanceIDFromPathAndFileID(shared, 2));
    ASSERT_NE(nullptr, loaded);
    // Drops the awake of s2, so the check below sees just what the complete load brought.
    AwakeLog::Take();

    LoadProgress progress;
    progress.total = 1;
    std::thread loader([&] { m_Manager->LoadFileCompletely(shared, nullptr, nullptr, -1, false, &progress); });
    loader.join();
    // The total starts at 1 and grows by the three objects found in the file, which lets one
    // progress span several loads. The loaded count is 3 as well: s2 counts although it was live
    // already and is not read again.
    EXPECT_FLOAT_EQ(4.0f, progress.total);
    EXPECT_FLOAT_EQ(3.0f, progress.loadedSoFar);

    m_Manager->IntegrateAllThreadedObjects();
    TrackIntegrated({ m_Manager->GetInstanceIDFromPathAndFileID(shared, 1), m_Manager->GetInstanceIDFromPathAndFileID(shared, 4) });
    EXPECT_EQ((std::vector<std::string>{ "s1", "s4" }), AwakeLog::TakeNames());
    EXPECT_TRUE(loaded->IsPersistent());
}

// A level file cut short loads nothing and says so: the error names the file and counts as an
// error of the run. A missing file is only absent.
TEST_F(PersistentManagerTest, ALevelFileCutShortIsRefusedWithAnErrorThatNamesIt)
{
    const std::string whole = WriteFile("whole", { { 1, ClassID_TestAsset, "one", 0, 0, 0 }, { 2, ClassID_TestAsset, "two", 0, 0, 0 } });
    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(&bytes, whole));
    // The lengths stop the file at different stages: empty, inside the 20-byte header, right after
    // it, half-way, and one byte short. The last matters because nearly everything can still be
    // parsed there.
    const size_t cuts[] = { 0, 12, 20, bytes.size() / 2, bytes.size() - 1 };
    for (size_t cut : cuts)
    {
        const std::string level = Path("level" + std::to_string(cut));
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), int(cut), level));
        LogCapture log;
        int result = -1;
        std::thread loader([&] { result = m_Manager->LoadFileCompletely(level, nullptr, nullptr, -1, true, nullptr); });
        loader.join();
        EXPECT_EQ(1, result) << cut;
        // Exactly one message is wanted, so a load that went on after the first error and
        // complained again would fail.
        ASSERT_EQ(1u, log.Entries().size()) << cut << "\n" << log.All();
        const LogCapture::Entry error = log.Entries()[0];
        EXPECT_EQ(kError, error.mode & kError) << cut;
        EXPECT_NE(std::string::npos, error.message.find("Failed to read file '" + level + "' because it is corrupted: the file holds " +
                                                        std::to_string(cut) + " bytes, fewer than"))
            << error.message;
        EXPECT_TRUE(AwakeLog::Take().empty()) << cut;
    }
    LogCapture log;
    // A missing file returns the same code, 1, as a damaged one; the log alone tells the two
    // apart.
    EXPECT_EQ(1, m_Manager->LoadFileCompletely(Path("missing"), nullptr, nullptr, -1, true, nullptr));
    EXPECT_TRUE(log.Empty()) << log.All();
}

// An object that its own read or an earlier one in the same load reaches through a reference
// is read once: a second read made a copy that nothing owned, which awoke as well.
TEST_F(PersistentManagerTest, LoadFileCompletelyReadsObjectsReachedWhileReadingOnlyOnce)
{
    struct Case
    {
        const char* what;
        std::vector<TestObject> objects;
        std::vector<std::string> awoken;
    };
    // In the first case reading object 1 pulls in object 2 before the load reaches it in turn. In
    // the second, object 1 asks for itself while its own read is still going on.
    const Case cases[] = {
        { "an earlier object's reference", { { 1, ClassID_TestAsset, "reader", 0, 2, kFollowReferenceOnRead }, { 2, ClassID_TestAsset, "script", 0, 0, 0 } }, { "script", "reader" } },
        { "its own reference", { { 1, ClassID_TestAsset, "self", 0, 1, kFollowReferenceOnRead } }, { "self" } },
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AwakeLog::Take();
        // A fresh number per case gives each one its own file, so the manager cannot answer from
        // objects or IDs of the case before.
        std::string level = WriteFile("level" + std::to_string(++file), c.objects);
        std::vector<int> ids;
        for (const TestObject& object : c.objects)
            ids.push_back(m_Manager->GetInstanceIDFromPathAndFileID(level, object.pathID));
        ASSERT_EQ(0, m_Manager->LoadFileCompletely(level, nullptr, nullptr, -1, false, nullptr));
        LoadAwakeQueue queue;
        // The two calls belong together: the locks stay held after the copy, and
        // AwakeQueueAndUnlock gives them back once the objects have awoken.
        m_Manager->CopyToAwakeQueue(queue);
        m_Manager->AwakeQueueAndUnlock(queue);
        TrackIntegrated(ids);
        for (int id : ids)
            EXPECT_NE(nullptr, Object::IDToPointer(id));
        std::vector<std::string> awoken = AwakeLog::TakeNames();
        // Order is not the point here, so both lists are sorted. Duplicates survive sorting, and
        // an object that awoke twice makes the lists differ in length.
        std::sort(awoken.begin(), awoken.end());
        std::vector<std::string> expected = c.awoken;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, awoken);
    }
}

TEST_F(PersistentManagerTest, BudgetedIntegrationRunsOnlyWhileALoadingThreadWaits)
{
    // Static because the lambdas capture nothing and can still reach it. It is set again on the
    // next line since a static keeps its value if the test runs more than once in a process.
    static double now = 0.0;
    now = 0.0;
    m_Manager->SetTimeSource([] { return now; });
    // Every awake takes 0.9 ms of the fake clock.
    AwakeLog::SetAwakeHook([] { now += 0.0009; });

    std::vector<TestObject> objects;
    for (int i = 1; i <= 10; i++)
        objects.push_back({ i, ClassID_TestAsset, "o" + std::to_string(i), 0, 0, i });
    std::string file = WriteFile("many.assets", objects);

    std::thread loader([&] {
        m_Manager->LoadFileCompletely(file, nullptr, nullptr, -1, false, nullptr);
        // Keeps the loader waiting until the main thread has taken its objects, the state in which
        // budgeted integration does any work.
        m_Manager->WaitUntilIntegrated();
    });
    std::vector<size_t> perCall;
    size_t integrated = 0;
    while (integrated < objects.size())
    {
        m_Manager->IntegrateThreadedObjects(0.002f);
        size_t count = AwakeLog::Take().size();
        // Calls that integrate nothing are left out: they come before the loader starts to wait,
        // or when it holds the mutex, and say nothing about the budget.
        if (count > 0)
            perCall.push_back(count);
        integrated += count;
        // Real sleep, unlike the fake clock, gives the loader a chance to take the mutex and reach
        // its wait.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    loader.join();
    // Both hooks are removed before the assertions, as a failing ASSERT returns early and the
    // awake hook would stay set for later tests.
    AwakeLog::SetAwakeHook(nullptr);
    m_Manager->SetTimeSource(nullptr);
    for (int i = 1; i <= 10; i++)
        TrackIntegrated({ m_Manager->GetInstanceIDFromPathAndFileID(file, i) });

    // 2 ms: objects are taken until more than 2 ms have passed, so three a
    // call; a call also ends early when the waiting thread holds the mutex.
    ASSERT_FALSE(perCall.empty());
    // After three awakes the clock has moved 2.7 ms, the first value above the budget of 2 ms;
    // after two it stands at 1.8 ms. Ten objects therefore need at least four calls.
    EXPECT_EQ(3u, perCall.front());
    EXPECT_LE(*std::max_element(perCall.begin(), perCall.end()), 3u);
    EXPECT_EQ(objects.size(), std::accumulate(perCall.begin(), perCall.end(), (size_t)0));
}

TEST_F(PersistentManagerTest, UnloadUnusedSerializedFilesKeepsMemoryBackedFiles)
{
    std::string a = WriteFile("a.assets", { { 1, ClassID_TestAsset, "a", 0, 0, 0 } });
    std::string b = WriteFile("b.assets", { { 1, ClassID_TestAsset, "b", 0, 0, 0 } });
    SerializedFileWriter writer;
    writer.AddObjectData(1, ClassID_TestAsset, TestAssetBytes("m", 0, 0, 0));
    std::vector<uint8_t> bytes = writer.Build();
    std::vector<uint8_t*> blocks = { bytes.data() };
    ASSERT_TRUE(m_Manager->RegisterMemoryStreamFile("BuildPlayer-Stream", blocks, bytes.size(), 0));
    EXPECT_TRUE(m_Manager->IsStreamLoaded("BuildPlayer-Stream"));

    TestAsset* loaded = Read(m_Manager->GetInstanceIDFromPathAndFileID(a, 1));
    ASSERT_NE(nullptr, loaded);
    // Opens b without loading an object from it, so the unload meets one file with a live object
    // and one without.
    ASSERT_NE(nullptr, m_Manager->GetSerializedFile(b));
    EXPECT_TRUE(m_Manager->IsStreamFileLoaded(a));

    std::string console;
    {
        ConsoleCapture capture;
        m_Manager->UnloadUnusedSerializedFiles();
        console = capture.All();
    }
    // Three files are open: a, b and the memory stream. The two on disk can be opened again later
    // and are closed; the stream has no file to come back from and remains as the one still
    // loaded.
    EXPECT_EQ("Unloading 2 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n", console);
    EXPECT_FALSE(m_Manager->IsStreamFileLoaded(a));
    EXPECT_TRUE(m_Manager->IsStreamFileLoaded("BuildPlayer-Stream"));
    // Loaded objects stay; their file opens again when asked for.
    EXPECT_EQ(loaded, Object::IDToPointer(loaded->GetInstanceID()));
    EXPECT_NE(nullptr, m_Manager->GetSerializedFile(a));

    // An explicit close does remove the memory-backed file that the general unload spares.
    m_Manager->CloseFile("BuildPlayer-Stream");
    EXPECT_FALSE(m_Manager->IsStreamLoaded("BuildPlayer-Stream"));
    EXPECT_FALSE(m_Manager->IsStreamFileLoaded("BuildPlayer-Stream"));
}

TEST_F(PersistentManagerTest, PathRemapKeepsTheFirstRedirection)
{
    std::string real = WriteFile("real resources", { { 5, ClassID_TestAsset, "builtin", 0, 0, 0 } });
    m_Manager->SetPathRemap("Library/orvex default resources", real);
    // The key differs from the first just in upper and lower case, so it names the same entry, and
    // the later target is ignored.
    m_Manager->SetPathRemap("library/ORVEX default resources", Path("elsewhere"));
    EXPECT_EQ(real, m_Manager->RemapToAbsolutePath("library/orvex default resources"));

    TestAsset* builtin = Read(m_Manager->GetInstanceIDFromPathAndFileID("library/orvex default resources", 5));
    ASSERT_NE(nullptr, builtin);
    // Objects of the default resources file carry all hide flags.
    EXPECT_EQ(0xF, builtin->GetHideFlags());

    m_Manager->SetPathRemap("library/orvex default resources", "");
    EXPECT_NE(real, m_Manager->RemapToAbsolutePath("library/orvex default resources"));
}

TEST_F(PersistentManagerTest, ObjectQueriesUnpersistingAndReloading)
{
    std::string a = WriteFile("a.assets", { { 1, ClassID_TestAsset, "a1", 0, 0, 5 }, { 2, ClassID_TestAsset, "a2", 0, 0, 6 } });
    EXPECT_EQ(ClassID_TestAsset, m_Manager->GetSerializedClassID(a, 1));
    // A path ID the file does not hold and a file that does not exist both give -1, with no way to
    // tell them apart from the result.
    EXPECT_EQ(-1, m_Manager->GetSerializedClassID(a, 9));
    EXPECT_EQ(-1, m_Manager->GetSerializedClassID(Path("missing"), 1));

    int a1 = m_Manager->GetInstanceIDFromPathAndFileID(a, 1);
    int a2 = m_Manager->GetInstanceIDFromPathAndFileID(a, 2);
    EXPECT_TRUE(m_Manager->IsObjectAvailable(a2));
    TestAsset* first = Read(a1);
    ASSERT_NE(nullptr, first);
    // Changes the object in memory only; the reload must bring back the 5 stored in the file, in
    // the same object.
    first->m_Value = 99;
    EXPECT_TRUE(m_Manager->ReloadFromDisk(first));
    EXPECT_EQ(5, first->m_Value);

    // Destroyed in its file and forgotten: no longer available or reloadable.
    m_Manager->MakeObjectUnpersistent(a2, kDestroyFromFile);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(a2));
    EXPECT_FALSE(m_Manager->GetSerializedFile(a)->IsAvailable(2));
    m_Manager->MakeObjectUnpersistent(a1, kKeepInObjectTable);
    EXPECT_FALSE(first->IsPersistent());
    EXPECT_TRUE(m_Manager->GetSerializedFile(a)->IsAvailable(1));

    LogCapture log;
    EXPECT_FALSE(m_Manager->ReloadFromDisk(first));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
}

TEST_F(PersistentManagerTest, LevelEndClosesItsFileWhileTheQueueAwakes)
{
    // The level object refers to a shared asset that is not loaded yet: its
    // awake loads it while the file lock and integration mutex are held.
    std::string shared = WriteFile("sharedassets1.assets", { { 1, ClassID_TestAsset, "shared", 0, 0, 0 } });
    std::string level = WriteFile("level1", { { 1, ClassID_TestAsset, "scene", 1, 1, kFollowReferenceOnAwake } }, { "sharedassets1.assets" });
    int ids[1] = { 0 };
    int pathIDs[1] = { 1 };
    std::thread loader([&] { m_Manager->LoadFileCompletely(level, pathIDs, ids, 1, true, nullptr); });
    loader.join();

    // A second loading thread keeps taking the locks in their order meanwhile.
    std::atomic<bool> stop(false);
    // This thread reads ids[0] without a lock, which works because the first loader was joined
    // before and nobody writes the array any more.
    std::thread other([&] {
        while (!stop.load())
            m_Manager->LoadObjects(&ids[0], 1, nullptr);
    });
    LoadAwakeQueue queue;
    m_Manager->CopyToAwakeQueue(queue);
    // The level file is closed before its objects awake, so the queue must work without it. The
    // awake then opens another file, the shared one, while the locks are still held by this
    // thread.
    m_Manager->CloseFile(level);
    m_Manager->AwakeQueueAndUnlock(queue);
    // The other thread may be blocked on those locks, so it can be stopped and joined only after
    // AwakeQueueAndUnlock has released them; joining sooner could hang.
    stop.store(true);
    other.join();
    // Picks up whatever the second thread read in the meantime, so nothing is left waiting when
    // the test ends.
    m_Manager->IntegrateAllThreadedObjects();

    TestAsset* scene = static_cast<TestAsset*>(Object::IDToPointer(ids[0]));
    ASSERT_NE(nullptr, scene);
    Track(scene);
    TestAsset* sharedAsset = static_cast<TestAsset*>(scene->m_Reference.Dereference());
    ASSERT_NE(nullptr, sharedAsset);
    Track(sharedAsset);
    EXPECT_FALSE(m_Manager->IsStreamFileLoaded(level));
}

TEST_F(PersistentManagerTest, MainThreadReadsWhileTheLoadingThreadLoadsAndWaits)
{
    const int kCount = 40;
    std::vector<TestObject> aObjects, bObjects;
    for (int i = 1; i <= kCount; i++)
    {
        // Every object of a refers to the object of b with its path ID.
        aObjects.push_back({ i, ClassID_TestAsset, "a" + std::to_string(i), 1, i, i });
        bObjects.push_back({ i, ClassID_TestAsset, "b" + std::to_string(i), 0, 0, i });
    }
    std::string a = WriteFile("a.assets", aObjects, { "b.assets" });
    std::string b = WriteFile("b.assets", bObjects);

    std::atomic<bool> loaded(false);
    std::thread loader([&] {
        m_Manager->LoadFileCompletely(a, nullptr, nullptr, -1, false, nullptr);
        m_Manager->WaitUntilIntegrated();
        loaded.store(true);
    });
    // The loop runs at least 40 times to read b's objects, then goes on until the loader is done.
    // The main thread must keep integrating, since WaitUntilIntegrated returns once the objects
    // are taken; joining straight away would leave both threads waiting.
    for (int i = 1; i <= kCount || !loaded.load(); i++)
    {
        if (i <= kCount)
            Read(m_Manager->GetInstanceIDFromPathAndFileID(b, i));
        m_Manager->IntegrateThreadedObjects(0.001f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    loader.join();

    std::set<Object*> distinct;
    for (int i = 1; i <= kCount; i++)
    {
        TestAsset* fromA = static_cast<TestAsset*>(Object::IDToPointer(m_Manager->GetInstanceIDFromPathAndFileID(a, i)));
        TestAsset* fromB = static_cast<TestAsset*>(Object::IDToPointer(m_Manager->GetInstanceIDFromPathAndFileID(b, i)));
        ASSERT_NE(nullptr, fromA);
        ASSERT_NE(nullptr, fromB);
        // Objects of b were tracked when Read returned them, so only those of a are added here.
        Track(fromA);
        EXPECT_EQ(fromB, fromA->m_Reference.Dereference());
        distinct.insert(fromA);
        distinct.insert(fromB);
    }
    // Eighty different pointers show that no two IDs share an object; together with the reference
    // checks, no b object was loaded twice.
    EXPECT_EQ((size_t)(2 * kCount), distinct.size());
    EXPECT_FALSE(m_Manager->HasObjectsToIntegrate());
}
