/*
 * Checks the table of navigation layers: its contents after a reset, the type tree that describes
 * it and a write and read back. Each test starts with a newly made table that has not been reset,
 * so a test that needs the built-in layers calls Reset first. The type tree test changes a layer's
 * edit type before building the tree, because the edit flags are taken from the data at that
 * moment.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

ORVEX_REGISTER_TEST_CLASS(NavMeshLayers)

namespace
{
// Nodes may carry other flags too; this mask keeps them out of the comparison.
const int kFlagsOfInterest = kNotEditableMask | kHideInEditorMask;

class NavMeshLayersTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        layers = NewTestObject<NavMeshLayers>();
    }
    void TearDown() override
    {
        DestroyOneObject(layers);
        GameObjectTest::TearDown();
    }
    NavMeshLayers* layers = nullptr;
};
}

TEST_F(NavMeshLayersTest, ResetGivesThreeBuiltInLayersAndCheapUserLayers)
{
    EXPECT_EQ("", layers->GetLayer(0).name) << "a new table has empty names until it is reset";
    layers->Reset();
    struct Expected { int index; const char* name; float cost; int editType; };
    // The edit type works as two bits, 1 for the name and 2 for the cost: 2 leaves just the cost
    // editable, 0 neither and 3 both.
    const Expected table[] = {
        { 0, "Default", 1.0F, 2 }, { 1, "Not Walkable", 1.0F, 0 }, { 2, "Jump", 2.0F, 2 },
        { 3, "", 1.0F, 3 }, { 17, "", 1.0F, 3 }, { 31, "", 1.0F, 3 },
    };
    for (const Expected& e : table)
    {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(e.name, layers->GetLayer(e.index).name);
        EXPECT_EQ(e.cost, layers->GetLayer(e.index).cost);
        EXPECT_EQ(e.editType, layers->GetLayer(e.index).editType);
    }
    int named = 0;
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        named += layers->GetLayer(i).name.empty() ? 0 : 1;
    EXPECT_EQ(3, named);
}

TEST_F(NavMeshLayersTest, RecordsAreDescribedUnderBuiltInAndUserFieldNamesWithEditFlags)
{
    layers->Reset();
    // Layer 5 is described as User Layer 2, since user names count from layer 3. Its name stays
    // editable while its cost becomes locked.
    layers->GetLayer(5).editType = NavMeshLayerData::kEditName;
    TypeTree tree;
    BuildTypeTree(*layers, tree, 0);
    EXPECT_EQ("NavMeshLayers", tree.m_Type);
    // Three built-in and 29 user layers make 32, so the last user index is 28.
    ASSERT_EQ(32u, tree.m_Children.size());
    EXPECT_EQ("Built-in Layer 0", tree.m_Children.front().m_Name);
    EXPECT_EQ("User Layer 28", tree.m_Children.back().m_Name);
    EXPECT_NE(nullptr, tree.FindChild("Built-in Layer 2"));
    EXPECT_NE(nullptr, tree.FindChild("User Layer 0"));
    EXPECT_EQ(nullptr, tree.FindChild("Built-in Layer 3"));
    EXPECT_EQ(nullptr, tree.FindChild("User Layer 29"));

    struct Expected { const char* path; const char* type; int flags; };
    const Expected table[] = {
        { "Built-in Layer 0", "NavMeshLayerData", 0 },
        { "Built-in Layer 0.name", "string", kNotEditableMask },
        { "Built-in Layer 0.cost", "float", 0 },
        { "Built-in Layer 1.name", "string", kNotEditableMask },
        { "Built-in Layer 1.cost", "float", kNotEditableMask },
        { "Built-in Layer 1.editType", "SInt32", kNotEditableMask | kHideInEditorMask },
        { "User Layer 0.name", "string", 0 },
        { "User Layer 0.cost", "float", 0 },
        { "User Layer 2.name", "string", 0 },
        { "User Layer 2.cost", "float", kNotEditableMask },
        { "User Layer 28.editType", "SInt32", kNotEditableMask | kHideInEditorMask },
    };
    for (const Expected& e : table)
    {
        SCOPED_TRACE(e.path);
        const TypeTree* node = tree.FindChild(e.path);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(e.type, node->m_Type);
        EXPECT_EQ(e.flags, node->m_MetaFlag & kFlagsOfInterest);
    }
}

TEST_F(NavMeshLayersTest, TheTableSurvivesAWriteAndReadBack)
{
    layers->Reset();
    layers->GetLayer(4).name = "Water";
    layers->GetLayer(4).cost = 3.5F;
    std::vector<uint8_t> bytes = WriteObject(*layers);
    // The copy is not reset, so its names can come only from the bytes read.
    NavMeshLayers* copy = NewTestObject<NavMeshLayers>();
    ReadObject(*copy, bytes);
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(layers->GetLayer(i).name, copy->GetLayer(i).name);
        EXPECT_EQ(layers->GetLayer(i).cost, copy->GetLayer(i).cost);
        EXPECT_EQ(layers->GetLayer(i).editType, copy->GetLayer(i).editType);
    }
    // TearDown destroys just the fixture's own table, so the copy has to go here.
    DestroyOneObject(copy);
}
