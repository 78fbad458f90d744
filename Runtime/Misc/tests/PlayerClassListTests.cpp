/*
 * Compares the player's table of classes with what the class registry holds after start-up. The
 * suite registers the list once and then initialises the classes. The tests afterwards only read,
 * so their order does not matter.
 */
#include "Runtime/Misc/PlayerClassList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
// This program registers nothing but the player's list.
class PlayerClassListTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, since the registry is global to the process. The list has to
    // be registered before the classes are initialised.
    static void SetUpTestSuite()
    {
        RegisterAllClassesList();
        Object::InitializeAllClasses();
    }
};

TEST_F(PlayerClassListTest, TheListHoldsSeventyOneDistinctClassesBelowTheBound)
{
    int count = 0;
    const PlayerClassEntry* entries = GetPlayerClassEntries(&count);
    EXPECT_EQ(71, count);
    std::set<int> ids;
    for (int i = 0; i < count; ++i)
    {
        // The insertion reports false for an ID already in the set, so a duplicate fails with the
        // name of the row that repeats it.
        EXPECT_TRUE(ids.insert(entries[i].classID).second) << entries[i].name;
        EXPECT_LT(entries[i].classID, int(kPlayerMaximumClassID)) << entries[i].name;
    }
    // The registry's own limit has to equal the constant, while the IDs in the list stay strictly
    // below it.
    EXPECT_EQ(int(kPlayerMaximumClassID), Object::GetMaximumClassID());
}

// Built without their initialise and clean-up functions so far; once they
// have them this set must shrink.
const std::set<std::string> kAwaitingClassCallbacks = { "PlayerSettings", "QualitySettings" };

TEST_F(PlayerClassListTest, EveryBuiltClassMatchesItsRow)
{
    int count = 0;
    const PlayerClassEntry* entries = GetPlayerClassEntries(&count);
    int built = 0;
    for (int i = 0; i < count; ++i)
    {
        const PlayerClassEntry& entry = entries[i];
        if (!entry.isBuilt)
        {
            // A row may exist for a class that is not built. It counts towards the 71 but must not
            // be found in the registry.
            EXPECT_FALSE(Object::IsClassRegistered(entry.classID)) << entry.name;
            continue;
        }
        ++built;
        Object::RTTI* rtti = Object::ClassIDToRTTI(entry.classID);
        // Stops the test on a missing class, because the lines below read through this pointer.
        ASSERT_NE(nullptr, rtti) << entry.name;
        EXPECT_EQ(entry.name, rtti->className);
        EXPECT_EQ(entry.baseClassID, Object::GetSuperClassID(entry.classID)) << entry.name;
        EXPECT_EQ(entry.isAbstract, rtti->isAbstract) << entry.name;
        if (kAwaitingClassCallbacks.count(entry.name))
            EXPECT_FALSE(entry.codeHasInitialize) << entry.name << " has its callbacks now";
        else
            EXPECT_EQ(entry.hasInitialize, entry.codeHasInitialize) << entry.name;
    }
    // Guards against a table with hardly any built rows, for which the loop would pass without
    // having compared much.
    EXPECT_GE(built, 20);
}

TEST_F(PlayerClassListTest, OnlyListedClassesAndTheirBasesAreRegistered)
{
    int count = 0;
    const PlayerClassEntry* entries = GetPlayerClassEntries(&count);
    // These two may be registered without a row of their own, because they serve as bases of
    // listed classes.
    std::set<int> listed = { ClassID(Object), ClassID(GlobalGameManager) };
    for (int i = 0; i < count; ++i)
        listed.insert(entries[i].classID);
    // Walks the ID range from 0 up to the bound, so a class that was registered by accident is
    // found even though no row mentions it.
    for (int id = 0; id < int(kPlayerMaximumClassID); ++id)
    {
        if (Object::IsClassRegistered(id))
        {
            EXPECT_TRUE(listed.count(id)) << Object::ClassIDToString(id);
        }
    }
    EXPECT_TRUE(Object::IsClassRegistered(ClassID(GlobalGameManager)));
}
}
