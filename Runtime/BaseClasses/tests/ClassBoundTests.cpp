// A program of its own: the registry is built once per process, here with a bound that is too low.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"
#include "Runtime/Utilities/LogAssert.h"

// The bound has to be set before the classes are registered and initialized. The next test uses
// the registry built here, so it depends on running after this one.
TEST(ClassRegistryBound, ATooLowPredefinedMaximumIsReportedAndKept)
{
    LogCapture log;
    RegisterMaximumClassID(ClassID_TestNamed);
    RegisterTestClassCallbacks();
    Object::InitializeAllClasses();
    EXPECT_EQ(1, log.Count("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                           "RegisterAllClasses.cpp to the highest possible classID used in a player + 1."));
    EXPECT_EQ(kMemoryError, log.Entries().at(0).mode);
    EXPECT_EQ(ClassID_TestNamed, Object::GetMaximumClassID());
    EXPECT_TRUE(Object::IsDerivedFromClassID(ClassID_TestDerived, ClassID_TestBase));
    // The base link is real, but an ID at or above the bound is answered with false. The class
    // itself is still registered, as the next check shows.
    EXPECT_FALSE(Object::IsDerivedFromClassID(ClassID_TestLateDerived, ClassID_TestLateBase)) << "at or above the bound";
    EXPECT_TRUE(Object::IsClassRegistered(ClassID_TestLateDerived));
}

TEST(ClassRegistryBound, CleanupRunsTheCleanupCallbacksAndDropsTheMap)
{
    Object* object = NewTestObject<TestBase>();
    const int instanceID = object->GetInstanceID();
    ASSERT_EQ(object, Object::IDToPointer(instanceID));
    DestroyOneObject(object);
    // Zeroed so that the counts below measure the cleanup calls alone.
    TestWithInit::cleanupCount = 0;
    Object::CallCleanupClasses();
    EXPECT_EQ(1, TestWithInit::cleanupCount);
    // With the map gone, a lookup has to answer null rather than fail.
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
    Object::CallCleanupClasses();
    EXPECT_EQ(1, TestWithInit::cleanupCount) << "the callback table is gone";
    EXPECT_EQ("TestBase", Object::ClassIDToString(ClassID_TestBase)) << "the class records stay";
}
