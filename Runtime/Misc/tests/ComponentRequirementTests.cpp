/*
 * Checks the tables that say which component classes a class requires and which may occur more
 * than once on a game object, and the binary search in sorted lists of class IDs. The expected
 * values are direct requirements: a GUILayer lists Camera but not the Transform that Camera needs
 * in turn.
 */
#include <gtest/gtest.h>

#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/tests/MiscTestClasses.h"

namespace
{
class ComponentRequirementTest : public GameObjectTest
{
};

TEST_F(ComponentRequirementTest, RulesHoldForRegisteredSubclasses)
{
    struct Case
    {
        int classID;
        // Compared as a whole, so an additional class fails the test as much as a lacking one; an
        // empty list means no requirement.
        ClassIDList required;
    };
    const Case cases[] = {
        {ClassID(HingeJoint), {ClassID(Rigidbody)}},   // through Joint
        {ClassID(Joint), {ClassID(Rigidbody)}},
        {ClassID(Rigidbody), {ClassID(Transform)}},
        {ClassID(BoxCollider), {ClassID(Transform)}},  // through Collider
        {ClassID(Camera), {ClassID(Transform)}},
        {ClassID(GUILayer), {ClassID(Camera)}},
        {ClassID(AudioSource), {ClassID(Transform)}},
        {ClassID(AudioLowPassFilter), {ClassID(AudioBehaviour)}},
        {ClassID(Transform), {}},
        {ClassID(GameObject), {}},
        {ClassID(Recorder), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.required, GetRequiredComponentClasses(c.classID)) << Object::ClassIDToString(c.classID);
}

TEST_F(ComponentRequirementTest, MultipleInstances)
{
    EXPECT_TRUE(AllowsMultipleInstances(ClassID(AudioSource)));
    EXPECT_TRUE(AllowsMultipleInstances(ClassID(MonoBehaviour)));
    EXPECT_TRUE(AllowsMultipleInstances(ClassID(HingeJoint)));
    EXPECT_FALSE(AllowsMultipleInstances(ClassID(Camera)));
    EXPECT_FALSE(AllowsMultipleInstances(ClassID(Rigidbody)));
    EXPECT_FALSE(AllowsMultipleInstances(ClassID(Transform)));
}

TEST(ClassIDListTest, BinarySearch)
{
    // The list must be ascending for a binary search to work.
    const ClassIDList list = {2, 4, 54, 114};
    for (int present : list)
        EXPECT_TRUE(ClassIDListContains(list, present));
    // Below the first entry, in two gaps, and above the last.
    for (int absent : {0, 3, 55, 200})
        EXPECT_FALSE(ClassIDListContains(list, absent));
    EXPECT_FALSE(ClassIDListContains(ClassIDList(), 4));
}
}
