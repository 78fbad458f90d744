/*
 * Checks how the managed fields of script components are written to and read from streams,
 * described as type trees, cloned, remapped and loaded from an asset file. The fixture makes
 * components from managed test classes and removes them after each test, and its Write and Read
 * pass a component through the binary transfers by way of a byte vector. Tests set fields through
 * Mono, run a transfer and compare the text of the managed Describe method, single fields or the
 * raw bytes. Where a test looks at logged errors, it clears the captured log just before the step
 * in question.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tools/assetwriter/SerializedFileWriter.h"

namespace
{
const char* kNamespace = "ScriptFixtures.Serialization";
// Component links stay out, so one component's data can be read into another.
const int kFlags = kIsCloningObject;

// One line for each node with its type, name and meta flags, indented by depth. Byte sizes are
// left out, so equal dumps say nothing about them.
std::string DumpTree(const TypeTree& node, int indent = 0)
{
    std::string text = std::string(indent, ' ') + node.m_Type + " " + node.m_Name + " " + std::to_string(node.m_MetaFlag) + "\n";
    for (const TypeTree& child : node.m_Children)
        text += DumpTree(child, indent + 1);
    return text;
}

// Notes each reference it is asked about and swaps the ID in from for the one in to. As both start
// at -1, a functor left as it is changes nothing.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<std::pair<int, int>> seen;
    int from = -1;
    int to = -1;
    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        seen.push_back({ instanceID, metaFlags });
        return instanceID == from ? to : instanceID;
    }
};

class ScriptSerializationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        SetManagerByIndex(ManagerContext::kDelayedCallManager,
                          Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));
    }

    // Goes from the users to what they use: objects with their components first, then the scripts,
    // and last the manager that SetUp installed.
    void TearDown() override
    {
        for (GameObject* go : m_GameObjects)
            if (Object::IDToPointer(go->GetInstanceID()))
                DestroyObjectWithComponents(go, true);
        for (MonoScript* script : m_Scripts)
            DestroyOneObject(script);
        DestroyOneObject(GetManagerByIndex(ManagerContext::kDelayedCallManager));
    }

    MonoBehaviour* NewComponent(const char* className, const char* nameSpace = kNamespace)
    {
        // One script per class, as in a project: data names its script.
        MonoScript*& script = m_ScriptsByClass[std::string(nameSpace) + "." + className];
        // The variable refers to the map's own entry, which is null for a new key, so the
        // assignment below also stores the script for later calls.
        if (script == nullptr)
        {
            script = CreateMonoScriptFromClass(mono_class_from_name(TestScriptImage(), nameSpace, className));
            script->SetName(className);
            m_Scripts.push_back(script);
        }
        GameObject& go = CreateGameObjectWithComponents(className, "Transform", nullptr);
        // Kept so that TearDown destroys the object; tests do not have to.
        m_GameObjects.push_back(&go);
        return static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), script, nullptr));
    }

    // The result is cast without a check, so the method must return a string or nothing. Nothing,
    // or a null string, gives an empty text.
    static std::string Call(MonoBehaviour* behaviour, const char* method)
    {
        MonoObject* result = CallMonoMethodByName(behaviour->GetInstance(), method, nullptr, 0);
        return result ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
    }

    // Follows Mono's convention: for a field of value type the argument is the address of the
    // value, for a reference it is the object itself.
    static void SetField(MonoBehaviour* behaviour, const char* name, void* value)
    {
        mono_field_set_value(behaviour->GetInstance(), mono_class_get_field_from_name(behaviour->GetClass(), name), value);
    }

    // For reference fields only: Mono writes the field's contents into a single pointer, which a
    // larger value type would overrun.
    static MonoObject* GetField(MonoBehaviour* behaviour, const char* name)
    {
        MonoObject* value = nullptr;
        mono_field_get_value(behaviour->GetInstance(), mono_class_get_field_from_name(behaviour->GetClass(), name), &value);
        return value;
    }

    // The data must be read with the same byte order, since nothing in Read finds out the order by
    // itself. Both sides use kFlags, so they walk the same layout.
    static std::vector<uint8_t> Write(Object& object, bool swap = false)
    {
        std::vector<uint8_t> data;
        MemoryCacheWriter writer(data);
        BinaryWriteTransfer transfer(writer, kFlags, swap);
        object.TransferVirtual(transfer);
        transfer.CompleteWriting();
        return data;
    }

    // Whether the read went through without running off its data.
    static bool Read(Object& object, const std::vector<uint8_t>& data, bool swap = false)
    {
        MemoryCacheReader reader(data);
        // The size of the data bounds the reading, so a stream that is cut or claims too much ends
        // in an error. The error is asked for before the reading is ended.
        BinaryReadTransfer transfer(reader, 0, data.size(), kFlags, swap);
        object.TransferVirtual(transfer);
        bool clean = !transfer.HasError();
        transfer.EndReading();
        return clean;
    }

    // At the top level the engine's own members come first and m_Name is the last of them, so what
    // follows belongs to the script. The flag is updated after the push, which keeps m_Name itself
    // out of the list.
    static std::vector<std::string> ScriptFieldNames(Object& object)
    {
        TypeTree tree;
        BuildTypeTree(object, tree, 0);
        std::vector<std::string> names;
        bool afterName = false;
        for (const TypeTree& child : tree.m_Children)
        {
            if (afterName)
                names.push_back(child.m_Name);
            afterName = afterName || child.m_Name == "m_Name";
        }
        return names;
    }

    std::vector<GameObject*> m_GameObjects;
    std::vector<MonoScript*> m_Scripts;
    // Finds a script by namespace and class name, joined by a dot; m_Scripts is the list from
    // which they are destroyed.
    std::map<std::string, MonoScript*> m_ScriptsByClass;
};

// Changes the first occurrence only, and returns the text as it was if there is none.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
}

TEST_F(ScriptSerializationTest, EveryFieldKindIsWrittenAndReadBackInBothByteOrders)
{
    for (bool swap : { false, true })
    {
        MonoBehaviour* source = NewComponent("AllFields");
        MonoBehaviour* buddy = NewComponent("PrivateScript");
        SetField(source, "buddy", buddy->GetInstance());
        SetField(source, "anything", source->GetInstance());
        // The second slot stays null, so the array also covers an empty reference, which Describe
        // prints as "none".
        MonoArray* buddies = mono_array_new(mono_domain_get(), GetCoreManagedClasses()->monoBehaviour, 2);
        mono_array_setref(buddies, 0, buddy->GetInstance());
        SetField(source, "buddies", buddies);

        ClearCaptured();
        std::vector<uint8_t> data = Write(*source, swap);
        // Each walk names its own source, without the file extension.
        const struct { const char* message; const char* source; } unsupported[] = {
            { "Unsupported enum type: wide", "Runtime/Mono/MonoBehaviourSerialization" },
            { "Unsupported enum type: wides", "Runtime/Mono/MonoBehaviourSerialization_Array" },
        };
        for (const auto& expected : unsupported)
        {
            // Joins the source of each entry with this message, so one entry from the right place
            // gives "source;" while a repeated or misplaced one gives a different text. Only the
            // first line of a message is compared.
            std::string sources;
            for (const CapturedLogEntry& entry : CapturedLog())
                if (entry.message.substr(0, entry.message.find('\n')) == expected.message)
                    sources += entry.file + ";";
            EXPECT_EQ(std::string(expected.source) + ";", sources) << expected.message;
        }
        // Asked for after the write, so it shows the source as the write left it, with its class
        // and list fields filled.
        std::string written = Call(source, "Describe");
        for (const char* filled : { "position=(1.0, 2.0, 3.0)", "points=[(4.0, 5.0, 6.0)]", "nested=5:inner", "wordList=[]", "innerList=0", "inners=[5:inner 5:inner]" })
            EXPECT_NE(std::string::npos, written.find(filled)) << filled << " in " << written;

        MonoBehaviour* target = NewComponent("AllFields");
        // The target starts from other values, so a field that the read leaves out cannot match by
        // chance.
        Call(target, "Scramble");
        EXPECT_TRUE(Read(*target, data, swap));
        // The differences that are meant: a null string comes back empty, and the second base
        // value, internal and letter do not travel, so the target keeps its own 0, 0 and y.
        std::string expected = Replace(Replace(Replace(Replace(written, "nothing=null", "nothing=''"), "base=1/2/3", "base=1/0/3"), "internal=9", "internal=0"), "letter=x", "letter=y");
        // A null element among strings comes back empty too, which leaves two spaces between its
        // neighbours.
        expected = Replace(expected, "words=[a null ccc]", "words=[a  ccc]");
        EXPECT_EQ(expected, Call(target, "Describe")) << (swap ? "swapped" : "native");
        EXPECT_NE(std::string::npos, expected.find("buddies=[" + std::to_string(buddy->GetInstanceID()) + " none]"));
        EXPECT_NE(std::string::npos, expected.find("text=hello nothing=''")) << "a null string reads back empty";
    }
}

namespace
{
// A string field's units, or "null".
std::u16string Units(MonoObject* value)
{
    if (value == nullptr)
        return u"null";
    MonoString* text = reinterpret_cast<MonoString*>(value);
    const mono_unichar2* units = mono_string_chars(text);
    // The length comes from the string object and not from a terminator, so units after an inner
    // nul are kept.
    return std::u16string(units, units + mono_string_length(text));
}
}

// A clone takes plain values and strings straight from the original: what it gets must be what
// the way through the stream gives, at every class level and for text that does not come back
// unchanged from that way.
TEST_F(ScriptSerializationTest, AClonesScriptFieldsHoldWhatTheStreamGivesThem)
{
    // The inner nul is given with its length, as the text would otherwise end after "a". A null
    // string needs a flag of its own, since the C++ type can only be empty.
    const struct
    {
        const char* label;
        std::u16string text;
        bool null;
    } cases[] = {
        { "ascii", u"hello", false },
        { "empty", u"", false },
        { "null", u"", true },
        { "non-ascii", u"h\u00e9llo \u4e16", false },
        { "inner nul", std::u16string(u"a\0b", 3), false },
        { "long ascii", std::u16string(300, u'x'), false },
    };
    for (const auto& c : cases)
    {
        MonoBehaviour* source = NewComponent("AllFields");
        // Values unlike the constructor's, so that a value left out of the copy shows.
        Call(source, "Scramble");
        MonoBehaviour* buddy = NewComponent("PrivateScript");
        SetField(source, "buddy", buddy->GetInstance());
        SetField(source, "anything", source->GetInstance());
        SetField(source, "nothing", MonoStringNew("set"));
        // Built from UTF-16 with an explicit length, which carries the inner nul into the managed
        // string.
        MonoString* text = c.null ? nullptr : mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(c.text.data()), c.text.size());
        SetField(source, "text", text);

        MonoBehaviour* streamed = NewComponent("AllFields");
        // This component shows what the stream gives and is the measure for the clone.
        EXPECT_TRUE(Read(*streamed, Write(*source)));

        GameObject* copyGO = static_cast<GameObject*>(CloneObject(source->GetGameObject()));
        ASSERT_NE(nullptr, copyGO) << c.label;
        // The clone is not made by NewComponent, so it is handed to TearDown here.
        m_GameObjects.push_back(copyGO);
        MonoBehaviour* copy = copyGO->QueryComponent<MonoBehaviour>();
        ASSERT_NE(nullptr, copy) << c.label;

        // The clone points the reference to the original at the copy.
        const std::string expected = Replace(Call(streamed, "Describe"), "anything=" + std::to_string(source->GetInstanceID()),
                                             "anything=" + std::to_string(copy->GetInstanceID()));
        EXPECT_EQ(expected, Call(copy, "Describe")) << c.label;
        // The units are compared as well, so that the result does not rest on how Describe prints
        // a text.
        EXPECT_TRUE(Units(GetField(streamed, "text")) == Units(GetField(copy, "text"))) << c.label;
    }
}

TEST_F(ScriptSerializationTest, TheTypeTreeListsTheSelectedFieldsInWalkOrder)
{
    MonoBehaviour* behaviour = NewComponent("AllFields");
    // The base class's field leads. The fields wide and wides, which the first test sees reported
    // as unsupported enums, are not in the list.
    std::vector<std::string> expected = { "baseValue", "shown", "flag", "small", "number", "ratio", "precise", "text", "nothing",
                                          "mood", "rank", "nested", "buddy", "anything", "numbers", "numberList", "flags",
                                          "words", "wordList", "inners", "innerList", "buddies", "moods",
                                          "position", "turn", "tint", "area", "box", "points", "colors" };
    EXPECT_EQ(expected, ScriptFieldNames(*behaviour));

    TypeTree tree;
    BuildTypeTree(*behaviour, tree, 0);
    EXPECT_EQ("MonoBehaviour", tree.m_Type);
    struct Node
    {
        const char* path;
        const char* type;
        int metaFlags;
    };
    // The elements of arrays and lists are found under Array.data. A single bool or small enum
    // carries the align flag itself, while as an element it does not: there the padding belongs to
    // the array as a whole, as the last check shows for flags. An array of classes has the class's
    // name as its type and elements of type "Generic Mono".
    const Node nodes[] = {
        { "flag", "UInt8", 0x900 | kAlignBytesFlag },
        { "small", "UInt8", 0x900 | kAlignBytesFlag },
        { "number", "int", 0x800 },
        { "precise", "double", 0x800 },
        { "text", "string", 0x800 },
        { "mood", "UInt8", 0x800 | kAlignBytesFlag },
        { "rank", "int", 0x800 },
        { "nested", "Inner", 0x800 },
        { "nested.label", "string", 0x800 },
        { "buddy", "PPtr<$MonoBehaviour>", 0x800 },
        { "anything", "PPtr<$Object>", 0x800 },
        { "numbers", "vector", 0x800 },
        { "numbers.Array.data", "int", 0x800 },
        { "numberList.Array.data", "int", 0x800 },
        { "flags.Array.data", "UInt8", 0x900 },
        { "words.Array.data", "string", 0x800 },
        { "inners", "Inner", 0x800 },
        { "inners.Array.data", "Generic Mono", 0x800 },
        { "inners.Array.data.value", "int", 0x800 },
        { "innerList.Array.data.label", "string", 0x800 },
        { "buddies.Array.data", "PPtr<$MonoBehaviour>", 0x800 },
        { "moods.Array.data", "UInt8", 0x800 },
        { "position", "Vector3f", 0x800 },
        { "turn", "Quaternionf", 0x800 },
        { "tint", "ColorRGBA", 0x800 },
        { "area", "Rectf", 0x800 },
        { "box", "AABB", 0x800 },
        { "box.m_Extent", "Vector3f", 0x800 },
        { "points.Array.data", "Vector3f", 0x800 },
        { "colors.Array.data.a", "float", 0x800 },
    };
    for (const Node& node : nodes)
    {
        const TypeTree* found = tree.FindChild(node.path);
        ASSERT_NE(nullptr, found) << node.path;
        EXPECT_EQ(node.type, found->m_Type) << node.path;
        // The flag masked out speaks of a node's children, and the table gives the node's own
        // flags.
        EXPECT_EQ(node.metaFlags, found->m_MetaFlag & ~kAnyChildUsesAlignBytesFlag) << node.path;
    }
    EXPECT_EQ(8, tree.FindChild("precise")->m_ByteSize);
    EXPECT_TRUE(tree.FindChild("flags")->m_MetaFlag & kAlignBytesFlag);
}

TEST_F(ScriptSerializationTest, ArraysAndListsOfTheSameElementsAgreeByteForByte)
{
    MonoBehaviour* empty = NewComponent("NoFields");
    MonoBehaviour* array = NewComponent("ArrayOfInts");
    MonoBehaviour* list = NewComponent("ListOfInts");
    // A component without script fields is written with the engine's part alone, so its size is
    // where the script data of the other two begins.
    size_t prefix = Write(*empty).size();
    std::vector<uint8_t> arrayData = Write(*array);
    std::vector<uint8_t> listData = Write(*list);

    // The ints take 4 bytes of count and 3 * 4 of values, 16 in all; the bools take 4 of count, 5
    // of values and 3 of padding, 12 in all.
    ASSERT_EQ(prefix + 16 + 12, arrayData.size()) << "3 ints, then 5 bools padded to 8 bytes";
    ASSERT_EQ(arrayData.size(), listData.size());
    // Compared from the prefix on, because the part before it belongs to each component and its
    // script.
    EXPECT_TRUE(std::equal(arrayData.begin() + prefix, arrayData.end(), listData.begin() + prefix));
    const uint8_t expectedBits[] = { 5, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0 };
    EXPECT_TRUE(std::equal(std::begin(expectedBits), std::end(expectedBits), arrayData.end() - 12));

    TypeTree arrayTree, listTree;
    BuildTypeTree(*array, arrayTree, 0);
    BuildTypeTree(*list, listTree, 0);
    EXPECT_EQ(DumpTree(arrayTree), DumpTree(listTree));

    // A list reads back with a backing array of exactly its count (it was written from a larger one).
    MonoBehaviour* copy = NewComponent("ListOfInts");
    EXPECT_TRUE(Read(*copy, listData));
    MonoObject* values = GetField(copy, "values");
    // The list's count would not show spare room, so its backing array is fetched and measured.
    MonoClassField* items = GetListItemsField(MONO_TYPE_GENERICINST, mono_object_get_class(values));
    MonoArray* backing = nullptr;
    mono_field_get_value(values, items, &backing);
    EXPECT_EQ(3u, mono_array_length(backing));
}

TEST_F(ScriptSerializationTest, AccessAndAttributeRulesApplyPerClassLevel)
{
    // The derived class lists the same two fields of its base first and then adds its own, so
    // deriving does not hide the fields of the level above.
    EXPECT_EQ((std::vector<std::string>{ "secret", "inside" }), ScriptFieldNames(*NewComponent("PrivateScript")));
    EXPECT_EQ((std::vector<std::string>{ "secret", "inside", "open" }), ScriptFieldNames(*NewComponent("DerivedFromPrivate")));
}

TEST_F(ScriptSerializationTest, NestingStopsAtItsOwnClassAndAtTheDepthLimit)
{
    MonoBehaviour* chain = NewComponent("Chain");
    TypeTree tree;
    BuildTypeTree(*chain, tree, 0);
    const TypeTree* first = tree.FindChild("start");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, first->FindChild("next")) << "a field of the walked class itself is skipped";
    // The path has seven names, and the class at its end still has all three of its children. One
    // step further, the eighth level is listed but empty.
    const TypeTree* seventh = tree.FindChild("start.other.back.other.back.other.back");
    ASSERT_NE(nullptr, seventh);
    EXPECT_EQ(3u, seventh->m_Children.size());
    const TypeTree* eighth = seventh->FindChild("other");
    ASSERT_NE(nullptr, eighth);
    EXPECT_TRUE(eighth->m_Children.empty()) << "the level past the limit ends at its first class field";
    // The walk goes on after the part that was cut, so a later field of the component is still
    // there.
    EXPECT_NE(nullptr, tree.FindChild("last"));

    std::vector<uint8_t> data = Write(*chain);
    // Writing and reading must stop at the same depth, or the read would lose its place in the
    // data.
    EXPECT_TRUE(Read(*NewComponent("Chain"), data));
}

TEST_F(ScriptSerializationTest, ReferenceRemappingVisitsAndRewritesScriptReferences)
{
    MonoBehaviour* source = NewComponent("AllFields");
    MonoBehaviour* first = NewComponent("PrivateScript");
    MonoBehaviour* second = NewComponent("PrivateScript");
    SetField(source, "buddy", first->GetInstance());
    MonoArray* buddies = mono_array_new(mono_domain_get(), GetCoreManagedClasses()->monoBehaviour, 1);
    mono_array_setref(buddies, 0, first->GetInstance());
    SetField(source, "buddies", buddies);

    RecordingFunctor functor;
    // References to the first component are to become references to the second.
    functor.from = first->GetInstanceID();
    functor.to = second->GetInstanceID();
    ReferenceRemapTransfer transfer(kFlags, true, &functor);
    source->TransferVirtual(transfer);

    int visitsOfFirst = 0;
    for (const auto& visit : functor.seen)
    {
        if (visit.first != first->GetInstanceID())
            continue;
        // Other references go through the functor too, such as the one to the script, so only
        // visits of the first component count.
        visitsOfFirst++;
        EXPECT_TRUE(visit.second & 0x800);
    }
    // One visit is for the field and one for the array's single element.
    EXPECT_EQ(2, visitsOfFirst);
    std::string after = Call(source, "Describe");
    std::string id = std::to_string(second->GetInstanceID());
    EXPECT_NE(std::string::npos, after.find("buddy=" + id)) << after;
    EXPECT_NE(std::string::npos, after.find("buddies=[" + id + "]")) << after;
}

TEST_F(ScriptSerializationTest, ReferenceRemappingRewritesAReferenceOfABaseLevel)
{
    MonoBehaviour* source = NewComponent("DerivedWithBuddy");
    MonoBehaviour* first = NewComponent("NoFields");
    MonoBehaviour* second = NewComponent("NoFields");
    SetField(source, "baseBuddy", first->GetInstance());

    RecordingFunctor functor;
    functor.from = first->GetInstanceID();
    functor.to = second->GetInstanceID();
    ReferenceRemapTransfer transfer(kFlags, true, &functor);
    source->TransferVirtual(transfer);

    // The field belongs to the base class, so the new reference has to be stored at that level;
    // the object itself is compared, not a printed ID.
    EXPECT_EQ(second->GetInstance(), GetField(source, "baseBuddy"));
    int visitsOfFirst = 0;
    for (const auto& visit : functor.seen)
        visitsOfFirst += visit.first == first->GetInstanceID();
    // One visit shows that the field is not walked again with the derived level.
    EXPECT_EQ(1, visitsOfFirst);
}

TEST_F(ScriptSerializationTest, DataThatLiesAboutACountOrEndsEarlyIsRefused)
{
    MonoBehaviour* counted = NewComponent("Counted");
    const std::vector<uint8_t> data = Write(*counted);
    size_t size = data.size();
    // The counts of the two empty arrays, items and values, end the component's data, so they lie
    // 8 and 4 bytes before its end. Offset 0 marks a case that overwrites nothing and is just cut
    // short.
    struct Case
    {
        const char* what;
        size_t offset;
        int32_t count;
        size_t keep;
    };
    const Case cases[] = {
        { "nested array count past the data", size - 8, 1000000, size },
        { "negative nested array count", size - 8, -5, size },
        { "int array count past the data", size - 4, 0x7fffffff, size },
        { "cut inside the last count", 0, 0, size - 2 },
    };
    for (const Case& c : cases)
    {
        // Keeping all but two bytes leaves half of the last count.
        std::vector<uint8_t> bad(data.begin(), data.begin() + c.keep);
        if (c.offset)
            std::memcpy(&bad[c.offset], &c.count, 4);
        MonoBehaviour* target = NewComponent("Counted");
        ClearCaptured();
        EXPECT_FALSE(Read(*target, bad)) << c.what;
        EXPECT_FALSE(CapturedLog().empty()) << c.what;
        for (const char* field : { "items", "values" })
        {
            // After a refused count the field must hold an empty array, neither null nor one of
            // the claimed size.
            MonoArray* array = reinterpret_cast<MonoArray*>(GetField(target, field));
            ASSERT_NE(nullptr, array) << c.what;
            EXPECT_EQ(0u, mono_array_length(array)) << c.what;
        }
    }

    MonoBehaviour* full = NewComponent("AllFields");
    std::vector<uint8_t> long_data = Write(*full);
    // A cut in the middle of many kinds of fields, where the data still starts out well.
    long_data.resize(long_data.size() / 2);
    EXPECT_FALSE(Read(*NewComponent("AllFields"), long_data));
}

TEST_F(ScriptSerializationTest, MatrixFieldsStreamRowByRowFromColumnMemory)
{
    // Managed memory holds the columns: m00, m10, m20, m30, m01, ...
    float columns[16];
    // The remainder is the row and the quotient the column, and each value spells both: index 6 is
    // row 2, column 1 and holds 21.
    for (int i = 0; i < 16; i++)
        columns[i] = float(10 * (i % 4) + i / 4);
    std::vector<uint8_t> rows;
    auto addFloat = [&rows](float value) {
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        rows.insert(rows.end(), bytes, bytes + 4);
    };
    // The stream's order by contrast starts 0, 1, 2, 3, 10, so a copy of the memory as it stands
    // would not match.
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++)
            addFloat(float(10 * row + column));

    MonoBehaviour* holder = NewComponent("MatrixHolder");
    SetField(holder, "matrix", columns);
    MonoClass* matrixClass = GetCoreManagedClasses()->matrix4x4;
    ASSERT_NE(nullptr, matrixClass);
    MonoArray* list = mono_array_new(mono_domain_get(), matrixClass, 1);
    // One element is 16 floats of 4 bytes, 64 in all. It contains no references, so a plain copy
    // into the array will do.
    std::memcpy(mono_array_addr_with_size(list, 64, 0), columns, 64);
    SetField(holder, "matrices", list);

    // The field, then the array's count and its one element.
    std::vector<uint8_t> expected = rows;
    // The count 1 in four bytes, lowest first.
    expected.insert(expected.end(), { 1, 0, 0, 0 });
    expected.insert(expected.end(), rows.begin(), rows.end());
    std::vector<uint8_t> data = Write(*holder);
    ASSERT_GE(data.size(), expected.size());
    // The engine's part comes before the script's fields, so just the end of the data is compared.
    EXPECT_EQ(expected, std::vector<uint8_t>(data.end() - expected.size(), data.end()));

    MonoBehaviour* copy = NewComponent("MatrixHolder");
    ASSERT_TRUE(Read(*copy, data));
    float read[16] = {};
    mono_field_get_value(copy->GetInstance(), mono_class_get_field_from_name(copy->GetClass(), "matrix"), read);
    // Back in managed memory the values must lie in columns again, byte for byte.
    EXPECT_EQ(0, std::memcmp(columns, read, 64));
    MonoArray* readList = reinterpret_cast<MonoArray*>(GetField(copy, "matrices"));
    ASSERT_NE(nullptr, readList);
    ASSERT_EQ(1u, mono_array_length(readList));
    EXPECT_EQ(0, std::memcmp(columns, mono_array_addr_with_size(readList, 64, 0), 64));
}

TEST_F(ScriptSerializationTest, AnAssetFileWhoseScriptDataLiesAboutACountLoadsWithEmptyFields)
{
    MonoBehaviour* counted = NewComponent("Counted");
    MonoScript* script = counted->GetScript();
    std::vector<uint8_t> bytes;
    {
        // Gives the two objects the same numbers, 1 and 2, under which they are added to the file,
        // so the component's reference to its script can be written as a place in that file. The
        // scope ends this manager before the one that reads is made.
        WritingManager manager;
        manager.places[script->GetInstanceID()] = { 0, 1 };
        manager.places[counted->GetInstanceID()] = { 0, 2 };
        SerializedFileWriter writer;
        writer.AddObject(1, *script);
        writer.AddObject(2, *counted);
        bytes = writer.Build();
    }
    // The component's data ends the file: the counts of items and values are its last 8 bytes.
    ASSERT_GT(bytes.size(), 8u);
    // Makes sure that the bytes about to be changed are the two zero counts and not something
    // else.
    ASSERT_TRUE(std::all_of(bytes.end() - 8, bytes.end(), [](uint8_t b) { return b == 0; }));
    const int32_t lie = 1 << 30;
    // Overwrites the first of the two, the count of items, with 1073741824.
    std::memcpy(&bytes[bytes.size() - 8], &lie, 4);
    // Per process: the suspend-policy runs of this program share the bundle folder and run at once.
    const std::string path = TestBundlePath() + "/Data/lying-script-count-" + std::to_string(getpid()) + ".assets";
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    PathNamePersistentManager reader(0, 2);
    int scriptID = reader.GetInstanceIDFromPathAndFileID(path, 1);
    int componentID = reader.GetInstanceIDFromPathAndFileID(path, 2);
    ClearCaptured();
    // The script is loaded on its own first and must log nothing, so what is logged afterwards
    // comes from the component. The message is read only if the check fails, and then there is an
    // entry to read.
    MonoScript* loadedScript = PPtr<MonoScript>::FromInstanceID(scriptID).Dereference();
    ASSERT_NE(nullptr, loadedScript);
    EXPECT_TRUE(CapturedLog().empty()) << CapturedLog()[0].message;
    ClearCaptured();
    MonoBehaviour* loaded = PPtr<MonoBehaviour>::FromInstanceID(componentID).Dereference();
    ASSERT_NE(nullptr, loaded);
    // The false count is noticed while the data is read, but the component still loads, with its
    // managed instance and an empty array.
    EXPECT_TRUE(CapturedLogContains("[Position out of bounds!]"));
    ASSERT_NE(nullptr, loaded->GetInstance()) << "the script was found";
    MonoArray* items = reinterpret_cast<MonoArray*>(GetField(loaded, "items"));
    ASSERT_NE(nullptr, items);
    EXPECT_EQ(0u, mono_array_length(items));

    // The loaded objects are unknown to the fixture and have to be destroyed here, the component
    // before its script.
    DestroyOneObject(loaded);
    DestroyOneObject(PPtr<MonoScript>::FromInstanceID(scriptID).Dereference());
    remove(path.c_str());
}
