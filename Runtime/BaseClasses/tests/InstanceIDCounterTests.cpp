// A program of its own: the run-time counter's first values are only seen in a fresh process.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"

TEST(InstanceIDCounters, RunTimeIDsStartAtMinus12AndSkipTheLowRangeOnce)
{
    EnsureObjectModelInitialized();
    std::vector<Object*> objects;
    auto next = [&] {
        objects.push_back(NewTestObject<TestBase>());
        return objects.back()->GetInstanceID();
    };
    EXPECT_EQ(-12, next());
    EXPECT_EQ(-14, next());
    Object::ReserveLowInstanceIDs();
    EXPECT_EQ(-10002, next());
    EXPECT_EQ(-10004, next());
    Object::ReserveLowInstanceIDs();
    EXPECT_EQ(-10006, next()) << "a counter already below -9999 stays";
    for (Object* object : objects)
        DestroyOneObject(object);
}
