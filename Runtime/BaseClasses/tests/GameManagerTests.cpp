/*
 * Checks the table of manager slots and the type trees of managers. Managers are put into slots by
 * index and must vanish from them on destruction, while the class IDs of the slots are looked up
 * in the registry by name. The fixture sets up the object model once, before the first test that
 * produces a manager.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
class GameManagers : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
};
}

TEST_F(GameManagers, SlotsAreClearedWhenTheirManagerIsDestroyed)
{
    TestGlobalManager* manager = NewTestObject<TestGlobalManager>();
    // One manager fills two slots, so its destruction has to clear both and not stop at the first
    // match.
    SetManagerByIndex(ManagerContext::kPhysicsManager, manager);
    SetManagerByIndex(ManagerContext::kNetworkManager, manager);
    EXPECT_EQ(manager, GetManagerIfExists(ManagerContext::kPhysicsManager));
    EXPECT_EQ(manager, GetManagerPtrByIndex(ManagerContext::kNetworkManager));
    DestroyOneObject(manager);
    EXPECT_EQ(nullptr, GetManagerIfExists(ManagerContext::kPhysicsManager));
    EXPECT_EQ(nullptr, GetManagerByIndex(ManagerContext::kNetworkManager));
    // One below the first slot and one past the last: both give null.
    EXPECT_EQ(nullptr, GetManagerByIndex(-1));
    EXPECT_EQ(nullptr, GetManagerByIndex(ManagerContext::kManagerCount));
    EXPECT_TRUE(IsGamePlaying());
}

TEST_F(GameManagers, SlotClassIDsComeFromTheRegistryByName)
{
    ManagerContext table = {};
    InitializeManagerClassIDs(table);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(Object::StringToClassID(GetManagerClassName(slot)), table.m_ManagerClassIDs[slot]) << slot;
    EXPECT_EQ(-1, table.m_ManagerClassIDs[ManagerContext::kNavMeshSettings]) << "not registered here";
    // Plain numbers pin the slot order, so inserting or moving a slot before these makes the test
    // fail.
    EXPECT_STREQ("NavMeshSettings", GetManagerClassName(22));
    EXPECT_STREQ("PlayerSettings", GetManagerClassName(0));
    EXPECT_STREQ("Scene", GetManagerClassName(ManagerContext::kScene));
    EXPECT_EQ(18, static_cast<int>(ManagerContext::kScene));
}

TEST_F(GameManagers, TypeTreeRootsAndNames)
{
    TestGlobalManager* global = NewTestObject<TestGlobalManager>();
    TestLevelManager* level = NewTestObject<TestLevelManager>();
    TypeTree tree;
    BuildTypeTree(*global, tree, 0);
    EXPECT_EQ("Base", tree.m_Name);
    // The root type is a base class name, not TestGlobalManager; GetName below does give the
    // concrete class.
    EXPECT_EQ("GlobalGameManager", tree.m_Type);
    EXPECT_TRUE(tree.m_Children.empty());
    BuildTypeTree(*level, tree, 0);
    EXPECT_EQ("GameManager", tree.m_Type);
    EXPECT_STREQ("TestLevelManager", level->GetName());
    EXPECT_STREQ("TestGlobalManager", global->GetName());
    DestroyOneObject(global);
    DestroyOneObject(level);
}
