/*
 * Checks how references turn instance IDs into objects: from memory, through the persistent
 * manager, or not at all. The fixture builds the registry once before its first test, and gtest
 * gives each test a new fixture, hence its own fake manager. Tests fill loadable with what that
 * manager can supply and count readRequests to prove when a load was tried.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/tests/FakePersistentManager.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"

namespace
{
class References : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
    FakePersistentManager manager;
};
}

TEST_F(References, NullAndDestroyedReferences)
{
    PPtr<TestBase> none;
    EXPECT_EQ(nullptr, none.Dereference());
    EXPECT_TRUE(manager.readRequests.empty());

    TestBase* object = NewTestObject<TestBase>();
    PPtr<TestBase> reference(object);
    EXPECT_EQ(object, static_cast<TestBase*>(reference));
    DestroyOneObject(object);
    EXPECT_EQ(nullptr, reference.Dereference());
    EXPECT_TRUE(manager.readRequests.empty()) << "run-time IDs never reach the persistent manager";
}

TEST_F(References, PositiveIDsAreLoadedAgainFromTheirFile)
{
    // The stored object is of the derived class although the reference is typed to the base, so
    // the load must go by the stored class.
    manager.loadable[3000] = ClassID_TestDerived;
    PPtr<TestBase> reference = PPtr<TestBase>::FromInstanceID(3000);
    TestBase* loaded = reference;
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(ClassID_TestDerived, loaded->GetClassID());
    EXPECT_EQ(loaded, reference.Dereference()) << "a live object is not loaded twice";
    EXPECT_EQ(1u, manager.readRequests.size());
    // Destroying the object leaves the ID in the reference, so the next use asks the manager a
    // second time.
    DestroyOneObject(loaded);
    TestBase* again = reference;
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(2u, manager.readRequests.size());
    DestroyOneObject(again);
}

TEST_F(References, AReferenceToAnObjectOfTheWrongClassIsRefused)
{
    TestBase* object = NewTestObject<TestBase>();
    LogCapture log;
    PPtr<TestDerived> wrong = PPtr<TestDerived>::FromInstanceID(object->GetInstanceID());
    EXPECT_EQ(nullptr, wrong.Dereference());
    EXPECT_EQ(1, log.Count("A reference to a TestDerived names the TestBase"));
    // A base-class reference accepts the same object, so the check is for derivation and not for
    // an exact class.
    PPtr<EditorExtension> wider = PPtr<EditorExtension>::FromInstanceID(object->GetInstanceID());
    EXPECT_EQ(object, wider.Dereference());
    DestroyOneObject(object);
}

TEST_F(References, ImmediateRefResolvesOnceAndStoresTheAddress)
{
    Object* object = Object::Produce(ClassID_TestBase, 2468, kMemBaseObject, kCreateObjectDefault);
    ImmediateRef<TestBase> link;
    link.SetUnresolvedInstanceID(2468);
    EXPECT_FALSE(link.IsResolved());
    EXPECT_EQ(2468, link.GetInstanceID());
    EXPECT_EQ(object, link.Resolve());
    EXPECT_TRUE(link.IsResolved());
    EXPECT_EQ(2468, link.GetInstanceID());
    DestroyOneObject(object);

    ImmediateRef<TestBase> missing;
    missing.SetUnresolvedInstanceID(2470);
    EXPECT_EQ(nullptr, missing.Resolve());
    EXPECT_TRUE(missing.IsNull());
    manager.loadable[2470] = ClassID_TestBase;
    EXPECT_EQ(nullptr, missing.Resolve()) << "a failed resolution is not retried";
    // The one request comes from the first Resolve of 2470; 2468 was already in memory and needed
    // no load.
    EXPECT_EQ(1u, manager.readRequests.size());

    ImmediateRef<TestBase> runtime;
    runtime.SetUnresolvedInstanceID(-10420);
    EXPECT_EQ(-10420, runtime.GetInstanceID()) << "negative IDs survive the mark";
}
