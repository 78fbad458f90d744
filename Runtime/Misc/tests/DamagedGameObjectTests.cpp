// Stored game objects whose component list is damaged, loaded the way a level is: the object
// keeps the Transform of its file (so its child stays attached) and everything is destroyed
// cleanly afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/tests/MiscTestObjects.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/fixtures/LogCapture.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace
{
// Appends the fields that follow the component list of a stored game object. It returns the buffer
// it was given, so a caller can go straight on to Get().
ObjectBytes& GameObjectTail(ObjectBytes& bytes, const std::string& name)
{
    return bytes.Int(0).String(name).Byte(0).Byte(0).Byte(1);
}

// Writes a stored transform field by field; the order of the calls is the file layout, so none may
// be moved. A path ID of 0 means none: for the child it gives a count of 0 with no reference after
// it, while the father is written as a reference in either case.
std::vector<uint8_t> TransformBytes(int32_t gameObjectPathID, int32_t childPathID, int32_t fatherPathID)
{
    ObjectBytes bytes;
    bytes.Reference(0, gameObjectPathID);
    bytes.Float(0).Float(0).Float(0).Float(1);
    bytes.Float(1).Float(2).Float(3);
    bytes.Float(1).Float(1).Float(1);
    if (childPathID != 0)
        bytes.Int(1).Reference(0, childPathID);
    else
        bytes.Int(0);
    bytes.Reference(0, fatherPathID);
    return bytes.Get();
}

// One way to damage the parent's component list. The count and the number of pairs are set apart
// from each other, so a count can promise more than the file holds.
struct DamagedList
{
    // Also becomes the name of the test case, so it has to be unique and made of characters that
    // gtest accepts in names.
    const char* what;
    int32_t storedCount;
    int pairsWritten;     // pairs naming the parent's Transform that follow the count
    bool gameObjectFirst; // the game object is read (and checked) before its Transform
};

void PrintTo(const DamagedList& damage, std::ostream* out)
{
    *out << damage.what;
}

class DamagedGameObjectTest : public ::testing::TestWithParam<DamagedList>
{
protected:
    void SetUp() override
    {
        MiscTestEnvironment::Ensure();
        // SetUp runs again for each case, but the message identifiers and handlers are set up once
        // for the process.
        static bool messages = false;
        if (!messages)
        {
            messages = true;
            GetMessageHandler().InitializeMessageIdentifiers();
            InitializeMessageHandlers();
        }
    }

    // Parent game object with its Transform, and a child game object whose Transform has the
    // parent's as father; the parent's component list is the damaged one.
    std::string WriteLevel(const DamagedList& damage)
    {
        // The path IDs alone decide which of the two is read first, as the parent is added to the
        // writer before its transform in both cases.
        const int parent = damage.gameObjectFirst ? 1 : 2;
        const int parentTransform = damage.gameObjectFirst ? 2 : 1;
        ObjectBytes parentBytes;
        // The count goes in unchecked. With a count of 1000 and one pair, the bytes of the tail
        // follow where a reader expects the second pair.
        parentBytes.Int(damage.storedCount);
        for (int i = 0; i < damage.pairsWritten; i++)
            parentBytes.Int(ClassID(Transform)).Reference(0, parentTransform);
        GameObjectTail(parentBytes, "parent");
        ObjectBytes childBytes;
        childBytes.Int(1).Int(ClassID(Transform)).Reference(0, 4);
        GameObjectTail(childBytes, "child");

        SerializedFileWriter writer;
        writer.AddObjectData(parent, ClassID(GameObject), parentBytes.Get());
        // The transform names the parent as its game object whatever the parent's list says. With
        // an empty list this is the one link left between the two.
        writer.AddObjectData(parentTransform, ClassID(Transform), TransformBytes(parent, 4, 0));
        writer.AddObjectData(3, ClassID(GameObject), childBytes.Get());
        writer.AddObjectData(4, ClassID(Transform), TransformBytes(3, 0, parentTransform));
        // A folder of its own for each case, because the manager finds objects by path and path
        // ID, and the IDs repeat from case to case.
        static int counter = 0;
        std::string folder = MiscTestEnvironment::Folder() + "/damaged" + std::to_string(++counter);
        std::filesystem::create_directories(folder);
        std::string path = folder + "/level";
        EXPECT_TRUE(writer.WriteToFile(path));
        m_Parent = parent;
        m_ParentTransform = parentTransform;
        return path;
    }

    // Path IDs within the file, not instance IDs; the test has to translate them through the
    // manager after loading.
    int m_Parent = 0;
    int m_ParentTransform = 0;
};

TEST_P(DamagedGameObjectTest, KeepsTheFilesTransformOnceAndDestroysCleanly)
{
    const DamagedList& damage = GetParam();
    LogCapture log;
    const std::string path = WriteLevel(damage);
    PersistentManager& manager = GetPersistentManager();
    // One slot for each of the four objects that WriteLevel stores.
    int ids[4] = {};
    ASSERT_EQ(0, manager.LoadFileCompletely(path, nullptr, ids, -1, false, nullptr));
    // The objects are looked up after the loaded ones have been moved to the queue and awakened,
    // so the checks see the state after any repair.
    LoadAwakeQueue queue;
    manager.CopyToAwakeQueue(queue);
    manager.AwakeQueueAndUnlock(queue);

    // The cast gives null for an object that does not exist as well as for one of another class,
    // so the assertions below catch both.
    GameObject* parent = dynamic_cast<GameObject*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, m_Parent)));
    Transform* fileTransform =
        dynamic_cast<Transform*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, m_ParentTransform)));
    GameObject* child = dynamic_cast<GameObject*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, 3)));
    ASSERT_NE(nullptr, parent);
    ASSERT_NE(nullptr, fileTransform);
    ASSERT_NE(nullptr, child);
    // With the transform listed three times, the two repeats must be gone. The captured log is
    // printed if the count is wrong.
    EXPECT_EQ(1, parent->CountDerivedComponents(ClassID(Transform))) << log.All();
    // The total is checked too, so that no empty entries remain from a count that was too large.
    EXPECT_EQ(1, parent->GetComponentCount());
    EXPECT_EQ(fileTransform, parent->QueryTransform());
    EXPECT_EQ(parent, fileTransform->GetGameObjectPtr());
    // An assertion, since the next line asks for child 0 and needs it to exist.
    ASSERT_EQ(1, fileTransform->GetChildrenCount());
    EXPECT_EQ(child->QueryTransform(), fileTransform->GetChildPtr(0));
    EXPECT_EQ(fileTransform, child->QueryTransform()->GetParent());

    // Read before the destruction, which takes the child along with its parent and leaves the
    // pointer dangling.
    const int childID = child->GetInstanceID();
    DestroyObjectWithComponents(parent);
    EXPECT_EQ(nullptr, Object::IDToPointer(childID));
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// The cases cover an empty list in both reading orders, counts of 1000, 65536 and the largest
// 32-bit signed value with a single pair behind them, and a correct count with repeated entries.
INSTANTIATE_TEST_SUITE_P(
    StoredCounts, DamagedGameObjectTest,
    ::testing::Values(DamagedList{"Empty", 0, 0, true}, DamagedList{"EmptyAfterItsTransform", 0, 0, false},
                      DamagedList{"Count1000", 1000, 1, true}, DamagedList{"Count65536", 65536, 1, true},
                      DamagedList{"CountMaxInt", 0x7FFFFFFF, 1, true},
                      DamagedList{"CountMaxIntAfterItsTransform", 0x7FFFFFFF, 1, false},
                      DamagedList{"TheTransformThreeTimes", 3, 3, true}),
    [](const ::testing::TestParamInfo<DamagedList>& info) { return std::string(info.param.what); });
}

namespace
{
// Writes the same layout as TransformBytes, but with a child list of any length, so that one child
// can be listed twice.
std::vector<uint8_t> TransformListBytes(int32_t gameObjectPathID, const std::vector<int32_t>& children, int32_t fatherPathID)
{
    ObjectBytes bytes;
    bytes.Reference(0, gameObjectPathID);
    bytes.Float(0).Float(0).Float(0).Float(1).Float(1).Float(2).Float(3).Float(1).Float(1).Float(1);
    bytes.Int(int32_t(children.size()));
    for (int32_t child : children)
        bytes.Reference(0, child);
    return bytes.Reference(0, fatherPathID).Get();
}

// A whole stored level given as tables. Each game object lists exactly one transform, so a second
// transform that names the same game object stays unlisted.
struct DamagedHierarchy
{
    const char* what;
    // Game objects (path ID and the transform it lists) and transforms (path ID, game object, children, father).
    std::vector<std::pair<int32_t, int32_t>> gameObjects;
    std::vector<std::tuple<int32_t, int32_t, std::vector<int32_t>, int32_t>> transforms;
};

class DamagedHierarchyTest : public ::testing::TestWithParam<DamagedHierarchy>
{
protected:
    void SetUp() override { MiscTestEnvironment::Ensure(); }
};

void PrintTo(const DamagedHierarchy& damage, std::ostream* out)
{
    *out << damage.what;
}

// Loading must end with a tree (no cycle, no child twice) and nothing left after destruction;
// a transform that its game object does not list used to wake in the middle of the checks and
// walk the unchecked cycle until the stack ran out.
TEST_P(DamagedHierarchyTest, LoadsIntoATreeAndDestroysCleanly)
{
    const DamagedHierarchy& damage = GetParam();
    LogCapture log;
    SerializedFileWriter writer;
    for (const auto& [pathID, transform] : damage.gameObjects)
    {
        ObjectBytes bytes;
        bytes.Int(1).Int(ClassID(Transform)).Reference(0, transform);
        writer.AddObjectData(pathID, ClassID(GameObject), GameObjectTail(bytes, "go").Get());
    }
    for (const auto& [pathID, gameObject, children, father] : damage.transforms)
        writer.AddObjectData(pathID, ClassID(Transform), TransformListBytes(gameObject, children, father));
    static int counter = 0;
    const std::string folder = MiscTestEnvironment::Folder() + "/hierarchy" + std::to_string(++counter);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/level";
    ASSERT_TRUE(writer.WriteToFile(path));

    PersistentManager& manager = GetPersistentManager();
    ASSERT_EQ(0, manager.LoadFileCompletely(path, nullptr, nullptr, -1, false, nullptr));
    LoadAwakeQueue queue;
    manager.CopyToAwakeQueue(queue);
    manager.AwakeQueueAndUnlock(queue);

    // Transforms come first and game objects after them; the loops below rely on this order to
    // tell the two apart by index.
    std::vector<int> ids;
    for (const auto& entry : damage.transforms)
        ids.push_back(manager.GetInstanceIDFromPathAndFileID(path, std::get<0>(entry)));
    for (const auto& entry : damage.gameObjects)
        ids.push_back(manager.GetInstanceIDFromPathAndFileID(path, entry.first));
    for (size_t i = 0; i < damage.transforms.size(); ++i)
    {
        Transform* transform = dynamic_cast<Transform*>(Object::IDToPointer(ids[i]));
        ASSERT_NE(nullptr, transform);
        // The walk is cut off because a cycle has no end. With two transforms a sound chain has at
        // most one parent above it, while a cycle runs until depth is 11 and fails the check.
        int depth = 0;
        for (Transform* above = transform->GetParent(); above != nullptr && depth <= 10; above = above->GetParent())
            ++depth;
        EXPECT_LE(depth, 10) << "a cycle above transform " << std::get<0>(damage.transforms[i]);
        // Inserting a pointer that is already in the set returns false in second, which reveals a
        // repeated child.
        std::set<Transform*> children;
        for (int c = 0; c < transform->GetChildrenCount(); ++c)
            EXPECT_TRUE(children.insert(transform->GetChildPtr(c)).second) << "a child listed twice";
    }
    // Each object is looked up again just before it is destroyed, because destroying a parent may
    // already have removed it.
    for (size_t i = damage.transforms.size(); i < ids.size(); ++i)
        if (Object* go = Object::IDToPointer(ids[i]))
            DestroyObjectWithComponents(go);
    // Picks up what did not go with a game object, such as a transform that stayed without one.
    for (int id : ids)
        if (Object* left = Object::IDToPointer(id))
            DestroyObjectWithComponents(left);
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

// In the first case transforms 2 and 4 are each other's child and father, and both name game
// object 1, which lists just 2. In the second, transform 2 lists 4 twice, and 4 names 2 as its
// father.
INSTANTIATE_TEST_SUITE_P(
    StoredHierarchies, DamagedHierarchyTest,
    ::testing::Values(
        DamagedHierarchy{"UnlistedTransformInACycle", {{1, 2}}, {{2, 1, {4}, 4}, {4, 1, {2}, 2}}},
        DamagedHierarchy{"ChildListedTwice", {{1, 2}, {3, 4}}, {{2, 1, {4, 4}, 0}, {4, 3, {}, 2}}}),
    [](const ::testing::TestParamInfo<DamagedHierarchy>& info) { return std::string(info.param.what); });
}
