/*
 * Checks the tree of nodes that describes a class's serialized layout, and the tables that map old
 * type and field names to current ones. Most trees come from BuildTypeTree on a live object, which
 * gives the nodes byte offsets and direct pointers; two tests drive TypeTreeTransfer by hand to
 * see what it records without an object address. The recursive helpers check a rule over a whole
 * tree. The name tables are global and keep what is registered, so their test measures growth
 * instead of totals.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/tests/TransferTestClasses.h"

namespace
{
class TypeTrees : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, since the tests create real objects and need
    // the object model ready.
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
};

// Looks up a dotted path such as "m_Name.Array.size". A missing node is recorded as a failure, but
// the test goes on with a static empty tree, so callers can read fields from the result without a
// null check.
const TypeTree& Child(const TypeTree& node, const char* path)
{
    const TypeTree* child = node.FindChild(path);
    EXPECT_NE(nullptr, child) << path;
    static const TypeTree empty;
    return child ? *child : empty;
}

// Where a field lies in its object; offsetof does not cover these classes (they have virtuals).
template<class T, class F>
int FieldOffset(const T& object, const F& field)
{
    return static_cast<int>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&object));
}

// Indexes follow a depth-first walk, parent before children. The counter is passed by reference so
// that it runs on across siblings: with the root at 0, its first child has 1 and that child's
// first child 2, before the root's second child gets its number.
void ExpectIndexesInVisitOrder(const TypeTree& node, int& next)
{
    EXPECT_EQ(next, node.m_Index) << node.m_Name;
    ++next;
    for (const TypeTree& child : node.m_Children)
        ExpectIndexesInVisitOrder(child, next);
}

// The value -1 marks a node without a known place in an object; the root is checked as well.
void ExpectNoByteOffsets(const TypeTree& node)
{
    EXPECT_EQ(-1, node.m_ByteOffset) << node.m_Name;
    for (const TypeTree& child : node.m_Children)
        ExpectNoByteOffsets(child);
}
}

TEST_F(TypeTrees, AByteFollowedByAlignment)
{
    BoolOnly* object = NewTestObject<BoolOnly>();
    TypeTree tree;
    BuildTypeTree(*object, tree, 0);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("BoolOnly", tree.m_Type);
    // The size counts the bool alone. Alignment shows only in the flags: the aligned node carries
    // kAlignBytesFlag, and its parent carries kAnyChildUsesAlignBytesFlag.
    EXPECT_EQ(1, tree.m_ByteSize);
    EXPECT_EQ(static_cast<int>(kAnyChildUsesAlignBytesFlag), tree.m_MetaFlag);
    ASSERT_EQ(1u, tree.m_Children.size());
    const TypeTree& flag = tree.m_Children.front();
    EXPECT_EQ("bool", flag.m_Type);
    EXPECT_EQ("m_Enabled", flag.m_Name);
    EXPECT_EQ(1, flag.m_ByteSize);
    EXPECT_EQ(static_cast<int>(kAlignBytesFlag), flag.m_MetaFlag);
    EXPECT_EQ(FieldOffset(*object, object->m_Enabled), flag.m_ByteOffset);
    // The node points into the live object, so these checks have to come before the object is
    // destroyed.
    EXPECT_EQ(&object->m_Enabled, flag.m_DirectPtr);
    EXPECT_EQ(&tree, flag.m_Father);
    DestroyOneObject(object);
}

TEST_F(TypeTrees, TheTreeOfASmallClass)
{
    TransferSample* object = NewTestObject<TransferSample>();
    TypeTree tree;
    BuildTypeTree(*object, tree, 0);
    EXPECT_EQ("TransferSample", tree.m_Type);
    EXPECT_EQ(-1, tree.m_ByteSize) << "an array or string makes every ancestor variable-sized";
    EXPECT_EQ(0, tree.m_ByteOffset);

    const char* const names[] = {"m_Name", "m_Flag", "m_Count", "m_Values", "m_Target", "m_Points", "m_Text", "m_Small"};
    ASSERT_EQ(std::size(names), tree.m_Children.size());
    // Children are compared by position, so the order of the fields matters as well as their
    // names.
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
        EXPECT_EQ(names[i++], child.m_Name);

    const TypeTree& name = Child(tree, "m_Name");
    EXPECT_EQ("string", name.m_Type);
    EXPECT_EQ(static_cast<int>(kHideInEditorMask | kAnyChildUsesAlignBytesFlag), name.m_MetaFlag);
    const TypeTree& nameArray = Child(tree, "m_Name.Array");
    EXPECT_EQ(1, nameArray.m_IsArray);
    EXPECT_EQ(-1, nameArray.m_ByteSize);
    EXPECT_TRUE(nameArray.m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ("SInt32", Child(tree, "m_Name.Array.size").m_Type);
    EXPECT_EQ("char", Child(tree, "m_Name.Array.data").m_Type);
    EXPECT_EQ(1, Child(tree, "m_Name.Array.data").m_ByteSize);

    EXPECT_EQ("vector", Child(tree, "m_Values").m_Type);
    EXPECT_EQ("SInt32", Child(tree, "m_Values.Array.data").m_Type);
    EXPECT_EQ("SamplePoint", Child(tree, "m_Points.Array.data").m_Type);
    EXPECT_EQ(8, Child(tree, "m_Points.Array.data").m_ByteSize);
    EXPECT_EQ(-1, Child(tree, "m_Points.Array.data.x").m_ByteOffset) << "a stand-in element lies outside the object";
    EXPECT_EQ(nullptr, Child(tree, "m_Points.Array.data.x").m_DirectPtr);

    const TypeTree& target = Child(tree, "m_Target");
    EXPECT_EQ("PPtr<Object>", target.m_Type);
    // Two four-byte parts, the file ID and the path ID.
    EXPECT_EQ(8, target.m_ByteSize);
    EXPECT_EQ(static_cast<int>(kStrongPPtrMask), target.m_MetaFlag);
    EXPECT_EQ("SInt32", Child(tree, "m_Target.m_FileID").m_Type);
    EXPECT_EQ(static_cast<int>(kStrongPPtrMask | kHideInEditorMask), Child(tree, "m_Target.m_PathID").m_MetaFlag)
        << "children inherit their parent's meta flags";

    const TypeTree& count = Child(tree, "m_Count");
    EXPECT_EQ(FieldOffset(*object, object->m_Count), count.m_ByteOffset);
    EXPECT_EQ(4, count.m_ByteSize);
    EXPECT_TRUE(Child(tree, "m_Flag").m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(Child(tree, "m_Small").m_MetaFlag & kAlignBytesFlag);
    // The flag travels up to ancestors only: m_Count has no aligned node below it, although its
    // neighbour m_Flag is aligned.
    EXPECT_FALSE(count.m_MetaFlag & kAnyChildUsesAlignBytesFlag);

    int next = 0;
    ExpectIndexesInVisitOrder(tree, next);

    // Father pointers have to be rebuilt on copying. If they were copied as they are, the new
    // nodes would point into the original tree and dangle once it is gone.
    TypeTree copy = tree;
    EXPECT_EQ(&copy, copy.m_Children.front().m_Father);
    EXPECT_EQ(copy.FindChild("m_Name"), copy.FindChild("m_Name.Array")->m_Father);
    EXPECT_EQ("char", copy.FindChild("m_Name.Array.data")->m_Type);
    DestroyOneObject(object);
}

TEST_F(TypeTrees, FindChildRefusesWhatIsNotThere)
{
    TransferSample* object = NewTestObject<TransferSample>();
    TypeTree tree;
    BuildTypeTree(*object, tree, 0);
    EXPECT_EQ(nullptr, tree.FindChild(""));
    EXPECT_EQ(nullptr, tree.FindChild("m_Nam"));
    EXPECT_EQ(nullptr, tree.FindChild("m_name"));
    // The first part of the path exists, but m_Count is a plain value with no children. The
    // lookups above show that a prefix or a different case does not match either.
    EXPECT_EQ(nullptr, tree.FindChild("m_Count.x"));
    EXPECT_EQ(nullptr, tree.FindChild("m_Name."));
    DestroyOneObject(object);
}

TEST_F(TypeTrees, WithoutAnObjectAddressThereAreNoByteOffsets)
{
    TransferSample* object = NewTestObject<TransferSample>();
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0);
    // The transfer is run directly on the tree, without the object's address that BuildTypeTree
    // supplies, so offsets have nothing to be measured from.
    object->TransferVirtual(transfer);
    ExpectNoByteOffsets(tree);
    DestroyOneObject(object);
}

TEST_F(TypeTrees, TypelessDataAndSkippedIndexes)
{
    TypeTree tree;
    // With this flag, a node marked with the ignore mask stays in the tree but gets index -1.
    TypeTreeTransfer transfer(tree, kTypeTreeSkipIgnoredIndexes);
    transfer.BeginTransfer("Base", "Blob", nullptr, 0);
    int32_t hidden = 0;
    transfer.Transfer(hidden, "m_Hidden", kIgnoreWithInspectorUndoMask);
    unsigned size = 0;
    // Typeless data takes two calls, first the size and then the bytes; together they make the one
    // m_Data node with its size and data children.
    transfer.TransferTypeless(&size, "m_Data");
    transfer.TransferTypelessData(size, nullptr);
    transfer.SetVersion(3);
    transfer.EndTransfer();

    // SetVersion was called after m_Data was finished, with only the root still open, so the
    // version lands on the root.
    EXPECT_EQ(3, tree.m_Version);
    EXPECT_EQ(-1, Child(tree, "m_Hidden").m_Index);
    const TypeTree& data = Child(tree, "m_Data");
    EXPECT_EQ("TypelessData", data.m_Type);
    EXPECT_EQ(1, data.m_IsArray);
    EXPECT_EQ(-1, data.m_ByteSize);
    EXPECT_TRUE(data.m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ("UInt8", Child(tree, "m_Data.data").m_Type);
    EXPECT_EQ("SInt32", Child(tree, "m_Data.size").m_Type);
    EXPECT_EQ(1, data.m_Index) << "the skipped node takes no index";
    // The root takes 0, m_Hidden none, m_Data 1 and its size 2.
    EXPECT_EQ(2, Child(tree, "m_Data.size").m_Index);
}

// The type-name map keeps every registration, a repeated one too; a field rename is a set.
TEST(TransferNameConversions, DefaultTypeNamesAndFieldRenames)
{
    const AllowedTypeNameConversions& types = GetAllowedTypeNameConversions();
    // Other code may have registered these names already, so the counts before the call serve as
    // the baseline.
    const size_t fileTextures = types.count("PPtr<FileTexture>"), vectors = types.count("Vector3f");
    RegisterDefaultTypeNameConversions();
    // The same reference sees the new entries, so it refers to the live table and not to a
    // snapshot.
    EXPECT_EQ(fileTextures + 2, types.count("PPtr<FileTexture>"));
    EXPECT_EQ(vectors + 2, types.count("Vector3f"));
    auto found = types.find("TypelessData");
    ASSERT_NE(types.end(), found);
    EXPECT_STREQ("dynamic_array", found->second);

    const size_t lodMeshes = types.count("PPtr<LodMesh>");
    RegisterAllowedTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterAllowedTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    EXPECT_EQ(lodMeshes + 2, types.count("PPtr<LodMesh>"));

    RegisterAllowedNameConversion("Camera", "is ortho graphic", "orthographic");
    RegisterAllowedNameConversion("Camera", "is ortho graphic", "orthographic");
    const AllowedNameConversions& names = GetAllowedNameConversions();
    // The key is the class with the current name, and the old names are gathered under it.
    // Registering the same rename twice therefore leaves one old name.
    auto camera = names.find(std::make_pair("Camera", "orthographic"));
    ASSERT_NE(names.end(), camera);
    EXPECT_EQ(1u, camera->second.size());
}
