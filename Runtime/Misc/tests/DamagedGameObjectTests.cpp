// Stored game objects whose component list is damaged, loaded the way a level is: the object
// keeps the Transform of its file (so its child stays attached) and everything is destroyed
// cleanly afterwards.
#include <gtest/gtest.h>

#include <filesystem>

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
ObjectBytes& GameObjectTail(ObjectBytes& bytes, const std::string& name)
{
    return bytes.Int(0).String(name).Byte(0).Byte(0).Byte(1);
}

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

struct DamagedList
{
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
        const int parent = damage.gameObjectFirst ? 1 : 2;
        const int parentTransform = damage.gameObjectFirst ? 2 : 1;
        ObjectBytes parentBytes;
        parentBytes.Int(damage.storedCount);
        for (int i = 0; i < damage.pairsWritten; i++)
            parentBytes.Int(ClassID(Transform)).Reference(0, parentTransform);
        GameObjectTail(parentBytes, "parent");
        ObjectBytes childBytes;
        childBytes.Int(1).Int(ClassID(Transform)).Reference(0, 4);
        GameObjectTail(childBytes, "child");

        SerializedFileWriter writer;
        writer.AddObjectData(parent, ClassID(GameObject), parentBytes.Get());
        writer.AddObjectData(parentTransform, ClassID(Transform), TransformBytes(parent, 4, 0));
        writer.AddObjectData(3, ClassID(GameObject), childBytes.Get());
        writer.AddObjectData(4, ClassID(Transform), TransformBytes(3, 0, parentTransform));
        static int counter = 0;
        std::string folder = MiscTestEnvironment::Folder() + "/damaged" + std::to_string(++counter);
        std::filesystem::create_directories(folder);
        std::string path = folder + "/level";
        EXPECT_TRUE(writer.WriteToFile(path));
        m_Parent = parent;
        m_ParentTransform = parentTransform;
        return path;
    }

    int m_Parent = 0;
    int m_ParentTransform = 0;
};

TEST_P(DamagedGameObjectTest, KeepsTheFilesTransformOnceAndDestroysCleanly)
{
    const DamagedList& damage = GetParam();
    LogCapture log;
    const std::string path = WriteLevel(damage);
    PersistentManager& manager = GetPersistentManager();
    int ids[4] = {};
    ASSERT_EQ(0, manager.LoadFileCompletely(path, nullptr, ids, -1, false, nullptr));
    LoadAwakeQueue queue;
    manager.CopyToAwakeQueue(queue);
    manager.AwakeQueueAndUnlock(queue);

    GameObject* parent = dynamic_cast<GameObject*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, m_Parent)));
    Transform* fileTransform =
        dynamic_cast<Transform*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, m_ParentTransform)));
    GameObject* child = dynamic_cast<GameObject*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, 3)));
    ASSERT_NE(nullptr, parent);
    ASSERT_NE(nullptr, fileTransform);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(1, parent->CountDerivedComponents(ClassID(Transform))) << log.All();
    EXPECT_EQ(1, parent->GetComponentCount());
    EXPECT_EQ(fileTransform, parent->QueryTransform());
    EXPECT_EQ(parent, fileTransform->GetGameObjectPtr());
    ASSERT_EQ(1, fileTransform->GetChildrenCount());
    EXPECT_EQ(child->QueryTransform(), fileTransform->GetChildPtr(0));
    EXPECT_EQ(fileTransform, child->QueryTransform()->GetParent());

    const int childID = child->GetInstanceID();
    DestroyObjectWithComponents(parent);
    EXPECT_EQ(nullptr, Object::IDToPointer(childID));
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

INSTANTIATE_TEST_SUITE_P(
    StoredCounts, DamagedGameObjectTest,
    ::testing::Values(DamagedList{"Empty", 0, 0, true}, DamagedList{"EmptyAfterItsTransform", 0, 0, false},
                      DamagedList{"Count1000", 1000, 1, true}, DamagedList{"Count65536", 65536, 1, true},
                      DamagedList{"CountMaxInt", 0x7FFFFFFF, 1, true},
                      DamagedList{"CountMaxIntAfterItsTransform", 0x7FFFFFFF, 1, false},
                      DamagedList{"TheTransformThreeTimes", 3, 3, true}),
    [](const ::testing::TestParamInfo<DamagedList>& info) { return std::string(info.param.what); });
}
