/*
 * Checks the notification manager, the deferred object errors, the registry of tags and layers,
 * and how names are serialized. Each notification test gets a fresh manager, installed as the
 * current one, and watches it through the calls recorded in gCalls. Tags and layers are kept for
 * the whole process, so their fixture restores the defaults before and after each test, while a
 * TagManager object carries them from and to a stream. Expected bytes are either built by the same
 * transfer code or written out by hand.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DeferredObjectErrors.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::vector<std::pair<Object*, void*>> gCalls;
void Observe(Object* sender, void* userData) { gCalls.push_back({sender, userData}); }

class Notifications : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
    void SetUp() override
    {
        gCalls.clear();
        manager = NewTestObject<NotificationManager>();
        // GetNotificationManager returns what is installed here, so code that looks the manager up
        // gets the one made for this test.
        SetManagerByIndex(ManagerContext::kNotificationManager, manager);
    }
    void TearDown() override { DestroyOneObject(manager); }
    NotificationManager* manager = nullptr;
    // Only the addresses matter: as user data they tell the observers apart.
    int a = 0, b = 0, c = 0;
};
}

TEST_F(Notifications, OnlyTheFirstObserverOfTheSenderIsCalled)
{
    // Notifications are numbered apart from messages, so this 0 does not clash with the message
    // that has the number 0.
    EXPECT_EQ(0, kOnDestroyedComponent.messageID);
    EXPECT_EQ(manager, &GetNotificationManager());
    TestBase* watched = NewTestObject<TestBase>();
    TestBase* other = NewTestObject<TestBase>();
    manager->AddObserver(kOnDestroyedComponent, Observe, &a, watched);
    manager->AddObserver(kOnDestroyedComponent, Observe, &b, watched);
    manager->PostNotification(kOnDestroyedComponent, other);
    EXPECT_TRUE(gCalls.empty()) << "nobody observes the other object";
    manager->PostNotification(kOnDestroyedComponent, watched);
    // Both observers watch this object, but the post stops at the one added first.
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(watched, gCalls[0].first);
    EXPECT_EQ(&a, gCalls[0].second);

    manager->AddObserver(kOnDestroyedComponent, Observe, &c, nullptr);
    manager->PostNotification(kOnDestroyedComponent, nullptr);
    ASSERT_EQ(2u, gCalls.size());
    EXPECT_EQ(&c, gCalls[1].second) << "an observer without an object hears posts without a sender";
    DestroyOneObject(watched);
    DestroyOneObject(other);
}

TEST_F(Notifications, RemovingByUserDataTakesEveryEntry)
{
    TestBase* first = NewTestObject<TestBase>();
    TestBase* second = NewTestObject<TestBase>();
    manager->AddObserver(kOnDestroyedComponent, Observe, &a, first);
    manager->AddObserver(kOnDestroyedComponent, Observe, &a, second);
    manager->AddObserver(kOnDestroyedComponent, Observe, &b, second);
    // Removal goes by user data and ignores the observed object, so one call takes both entries of
    // a; the next finds none and says so.
    EXPECT_TRUE(manager->RemoveObserver(kOnDestroyedComponent, &a));
    EXPECT_FALSE(manager->RemoveObserver(kOnDestroyedComponent, &a));
    manager->PostNotification(kOnDestroyedComponent, first);
    manager->PostNotification(kOnDestroyedComponent, second);
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(&b, gCalls[0].second);

    LogCapture log;
    manager->AddObserver(kOnTransformChanged, Observe, &a, first);
    EXPECT_EQ(1, log.Count("is not a notification"));
    DestroyOneObject(first);
    DestroyOneObject(second);
}

TEST_F(Notifications, DeferredErrorsKeepOneRecordPerObjectUntilItIsDestroyed)
{
    TestBase* object = NewTestObject<TestBase>();
    DeferredObjectErrors& errors = DeferredObjectErrors::Get();
    // The error list is shared by the process, so the test counts from what is already there.
    const size_t before = errors.GetRecords().size();
    errors.Add(object->GetInstanceID(), "GameObject pointer is invalid");
    errors.Add(object->GetInstanceID(), "a second error");
    ASSERT_EQ(before + 1, errors.GetRecords().size());
    EXPECT_EQ("GameObject pointer is invalid", errors.GetRecords().back()->message);
    // The record goes on the notification alone, while the object is still alive, so adding an
    // error must also have set up an observer.
    manager->PostNotification(kOnDestroyedComponent, object);
    EXPECT_EQ(before, errors.GetRecords().size());
    DestroyOneObject(object);
}

namespace
{
class TagsAndLayers : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
    void SetUp() override { RegisterDefaultTagsAndLayers(); }
    void TearDown() override { RegisterDefaultTagsAndLayers(); }

    // A tag manager's stream: the tags, then 32 layer names.
    static std::vector<uint8_t> Stream(const std::vector<std::string>& tags, const std::map<int, std::string>& layers)
    {
        std::vector<uint8_t> bytes;
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer);
        std::vector<std::string> tagList = tags;
        transfer.Transfer(tagList, "tags");
        // The stream holds no layer numbers: the position is the number, so unnamed layers are
        // written as empty strings to keep the later ones in place.
        for (int layer = 0; layer < kNumLayers; ++layer)
        {
            std::string name = layers.count(layer) ? layers.at(layer) : std::string();
            transfer.Transfer(name, "layer");
        }
        // Has to come before the bytes are handed out, as it finishes the output.
        transfer.CompleteWriting();
        return bytes;
    }
};
}

TEST_F(TagsAndLayers, BuiltInNames)
{
    struct Case
    {
        const char* name;
        int tag;
    };
    for (const Case& c : {Case{"Untagged", 0}, Case{"Respawn", 1}, Case{"Finish", 2}, Case{"EditorOnly", 3},
                          Case{"MainCamera", 5}, Case{"Player", 6}, Case{"GameController", 7}})
    {
        EXPECT_EQ(c.tag, StringToTag(c.name));
        EXPECT_EQ(c.name, TagToString(c.tag));
    }
    // Number 4 lies between used numbers but has no name. An unknown name gives -1, and case
    // counts.
    EXPECT_EQ("", TagToString(4));
    EXPECT_EQ(-1, StringToTag("player"));
    EXPECT_EQ("Default", LayerToString(0));
    EXPECT_EQ("Ignore Raycast", LayerToString(2));
    EXPECT_EQ("", LayerToString(3));
    EXPECT_EQ("Water", LayerToString(4));
    EXPECT_EQ(4, StringToLayer("Water"));
    // The empty string finds no layer, although the unnamed layer 3 reads back as one.
    EXPECT_EQ(-1, StringToLayer(""));

    LogCapture log;
    EXPECT_EQ("", LayerToString(32));
    EXPECT_EQ(1, log.Count("Layer index out of bounds"));
    EXPECT_EQ(kError, log.Entries()[0].mode);
}

TEST_F(TagsAndLayers, ReadingTheManagerRegistersUserTagsAndLayers)
{
    TagManager* manager = NewTestObject<TagManager>();
    SetManagerByIndex(ManagerContext::kTagManager, manager);
    LogCapture log;
    // User tags are numbered from 20000 by their place in the list: Enemy 20000, Player 20001, the
    // empty name 20002. A taken name keeps its old number for lookups by name, while the new
    // number still reads back as that name.
    ReadObjectBytes(*manager, Stream({"Enemy", "Player", ""}, {{4, "Lava"}, {8, "Water"}, {9, "UI"}}));
    EXPECT_EQ(20000, StringToTag("Enemy"));
    EXPECT_EQ(6, StringToTag("Player")) << "the built-in number stays";
    EXPECT_EQ("Player", TagToString(20001));
    EXPECT_EQ("", TagToString(20002));
    EXPECT_EQ("Water", LayerToString(4)) << "built-in layer names are not replaced";
    EXPECT_EQ("Water", LayerToString(8));
    EXPECT_EQ("UI", LayerToString(9));
    EXPECT_EQ(1, log.Count("Default GameObject Tag: Player already registered"));
    EXPECT_EQ(1, log.Count("Default GameObject BitMask: Water already registered"));
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(kLog, entry.mode);
        EXPECT_EQ(manager->GetInstanceID(), entry.instanceID);
    }
    DestroyOneObject(manager);
}

TEST_F(TagsAndLayers, WrittenTagListsEndWithOneEmptyName)
{
    TagManager* manager = NewTestObject<TagManager>();
    ReadObjectBytes(*manager, Stream({"Enemy"}, {}));
    std::vector<uint8_t> once = WriteObjectBytes(*manager);
    // The stream just read had 32 empty layer names, yet the built-in ones are still there when
    // written. The empty tag at the end is added by the writer.
    EXPECT_EQ(Stream({"Enemy", ""}, {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}}), once);
    ReadObjectBytes(*manager, once);
    // The empty name follows Enemy and so takes 20001; now that it is registered, the next write
    // adds no other.
    EXPECT_EQ(20001, StringToTag(""));
    EXPECT_EQ(once, WriteObjectBytes(*manager)) << "a second write adds no further empty name";

    RegisterDefaultTagsAndLayers();
    std::vector<uint8_t> empty = WriteObjectBytes(*manager);
    // With no user tags the written list holds just the empty name, which gets the first user
    // number.
    ReadObjectBytes(*manager, empty);
    EXPECT_EQ("", TagToString(20000));
    EXPECT_EQ(20000, StringToTag(""));
    DestroyOneObject(manager);
}

TEST_F(TagsAndLayers, TypeTreeOfTheTagManager)
{
    TagManager* manager = NewTestObject<TagManager>();
    TypeTree tree;
    BuildTypeTree(*manager, tree, 0);
    EXPECT_EQ("TagManager", tree.m_Type);
    // One child for the tags, eight built-in layers 0 to 7 and 24 user layers 8 to 31 make 33.
    ASSERT_EQ(33u, tree.m_Children.size());
    EXPECT_EQ("vector", tree.m_Children.front().m_Type);
    EXPECT_EQ(static_cast<int>(kDebugPropertyMask | kAnyChildUsesAlignBytesFlag), tree.m_Children.front().m_MetaFlag);
    ASSERT_NE(nullptr, tree.FindChild("Builtin Layer 7"));
    EXPECT_EQ(static_cast<int>(kNotEditableMask | kAnyChildUsesAlignBytesFlag), tree.FindChild("Builtin Layer 7")->m_MetaFlag);
    ASSERT_NE(nullptr, tree.FindChild("User Layer 8"));
    EXPECT_EQ("string", tree.FindChild("User Layer 31")->m_Type);
    EXPECT_EQ(nullptr, tree.FindChild("User Layer 7"));
    DestroyOneObject(manager);
}

TEST(NamedObjects, NamesAreWrittenWithPaddingAndOnlyAssignedWhenTheyDiffer)
{
    // There is no fixture here, so the test initializes the object model itself.
    EnsureObjectModelInitialized();
    TestNamed* object = NewTestObject<TestNamed>();
    EXPECT_STREQ("", object->GetName());
    object->SetName("abcde");
    const char* storage = object->GetName();
    object->SetName("abcde");
    EXPECT_EQ(storage, object->GetName()) << "the same name leaves the string untouched";

    // Four bytes of length, lowest first, and five characters make 9; three zeros fill up to 12, a
    // multiple of four. An empty name is its length alone and needs no padding.
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}), WriteObjectBytes(*object));
    object->SetName("");
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), WriteObjectBytes(*object));

    TypeTree tree;
    BuildTypeTree(*object, tree, 0);
    EXPECT_EQ("NamedObject", tree.m_Type) << "the class adds no transfer of its own";
    ASSERT_EQ(1u, tree.m_Children.size());
    EXPECT_EQ("m_Name", tree.m_Children.front().m_Name);
    EXPECT_EQ(static_cast<int>(kHideInEditorMask | kAnyChildUsesAlignBytesFlag), tree.m_Children.front().m_MetaFlag);
    DestroyOneObject(object);
}
