/*
 * Checks the class registry against a small hierarchy of test classes: links between records,
 * derivation queries, lookups by name and ID, creation by class ID, and callbacks. The fixture
 * makes sure the object model is initialized before the first test. The registry is shared by the
 * whole process, so what one test registers stays for those after it, and counters on shared
 * classes are reset or compared with an earlier value.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/BaseClasses/tests/TestClasses.h"

namespace
{
class ClassRegistry : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
};

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
}

TEST_F(ClassRegistry, RecordsLinkToTheirBasesAndMissingBasesAreRegisteredFirst)
{
    const Object::RTTI* derived = Object::ClassIDToRTTI(ClassID_TestDerived);
    ASSERT_NE(nullptr, derived);
    // Following base from TestDerived leads to TestBase, EditorExtension and then Object.
    // Comparing addresses rather than names shows that each link points at the registered record
    // itself.
    EXPECT_EQ(Object::ClassIDToRTTI(ClassID_TestBase), derived->base);
    EXPECT_EQ(Object::ClassIDToRTTI(ClassID(EditorExtension)), derived->base->base);
    EXPECT_EQ(Object::ClassIDToRTTI(ClassID(Object)), derived->base->base->base);
    EXPECT_EQ("TestDerived", derived->className);
    EXPECT_EQ(static_cast<int>(sizeof(TestDerived)), derived->size);

    // Only the derived class registered callbacks; its base came along, as did GlobalGameManager.
    ASSERT_TRUE(Object::IsClassRegistered(ClassID_TestLateBase));
    EXPECT_EQ(ClassID_TestLateBase, Object::GetSuperClassID(ClassID_TestLateDerived));
    EXPECT_EQ(ClassID(GameManager), Object::GetSuperClassID(ClassID(GlobalGameManager)));
    EXPECT_TRUE(Object::ClassIDToRTTI(ClassID(GameManager))->isAbstract);
    // Being abstract is not inherited: EditorExtension can be created although its base, Object,
    // is abstract.
    EXPECT_FALSE(Object::ClassIDToRTTI(ClassID(EditorExtension))->isAbstract);
    EXPECT_TRUE(Object::ClassIDToRTTI(ClassID(Object))->isAbstract);
}

TEST_F(ClassRegistry, DerivationTable)
{
    struct Case
    {
        int classID;
        int baseID;
        bool derived;
    };
    // The rows cover a class against itself, which counts as derived, then its ancestors, an
    // unrelated branch and the reverse direction.
    const Case cases[] = {
        {ClassID_TestDerived, ClassID_TestDerived, true},
        {ClassID_TestDerived, ClassID_TestBase, true},
        {ClassID_TestDerived, ClassID(EditorExtension), true},
        {ClassID_TestDerived, ClassID(Object), true},
        {ClassID_TestDerived, ClassID(GameManager), false},
        {ClassID_TestBase, ClassID_TestDerived, false},
        {ClassID_TestGlobalManager, ClassID(GameManager), true},
        {ClassID_TestLevelManager, ClassID(GlobalGameManager), false},
        // Out of range IDs, as a file may hold them, answer false.
        {5000, ClassID(Object), false},
        {-3, ClassID(Object), false},
        {ClassID_TestDerived, 100000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.derived, Object::IsDerivedFromClassID(c.classID, c.baseID)) << c.classID << " from " << c.baseID;
}

TEST_F(ClassRegistry, FindAllDerivedClassesIncludesTheClassUnlessAbstractOnesAreSkipped)
{
    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(NamedObject), all, false);
    // NamedObject is abstract, so it is listed when abstract classes are wanted and absent from
    // the second list, while its concrete descendant TestNamed is in both.
    EXPECT_TRUE(Contains(all, ClassID(NamedObject)));
    EXPECT_TRUE(Contains(all, ClassID_TestNamed));
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(ClassID(NamedObject), concrete, true);
    EXPECT_FALSE(Contains(concrete, ClassID(NamedObject)));
    EXPECT_TRUE(Contains(concrete, ClassID_TestNamed));
    std::vector<int> fromBase;
    Object::FindAllDerivedClasses(ClassID_TestBase, fromBase, true);
    // TestBase is concrete and so stays in its own result even when abstract classes are skipped.
    // Comparing the whole vector also fixes the order, base before derived.
    EXPECT_EQ((std::vector<int>{ClassID_TestBase, ClassID_TestDerived}), fromBase);
}

TEST_F(ClassRegistry, NamesAndIDs)
{
    EXPECT_EQ(ClassID(EditorExtension), Object::StringToClassID("EditorExtension"));
    EXPECT_EQ(-1, Object::StringToClassID("editorextension"));
    EXPECT_EQ(-1, Object::StringToClassID(nullptr));
    EXPECT_EQ(ClassID(NamedObject), Object::StringToClassIDStr(std::string("NamedObject")));
    EXPECT_EQ("GlobalGameManager", Object::ClassIDToString(ClassID(GlobalGameManager)));
    // No class has ID 999, and each query has its own answer for that: an empty name, base 0 or a
    // null record. An unknown name gives -1 instead.
    EXPECT_EQ("", Object::ClassIDToString(999));
    EXPECT_EQ(0, Object::GetSuperClassID(ClassID(Object)));
    EXPECT_EQ(0, Object::GetSuperClassID(999));
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(999));
    EXPECT_EQ(kPlayerMaximumClassID, Object::GetMaximumClassID());
}

TEST_F(ClassRegistry, ProduceByClassID)
{
    Object* first = NewTestObject<TestBase>();
    // Abstract classes, unregistered IDs and negative IDs give null instead of an object.
    EXPECT_EQ(nullptr, Object::Produce(ClassID(GameManager), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(ClassID(NamedObject), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(999, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(-7, 0, kMemBaseObject, kCreateObjectDefault));
    Object* second = NewTestObject<TestDerived>();
    // Generated IDs go down in steps of 2: if the first object got -10, the second gets -12. An ID
    // used up by one of the four failed calls would widen the gap.
    EXPECT_EQ(first->GetInstanceID() - 2, second->GetInstanceID()) << "failed productions take no ID";
    EXPECT_EQ(ClassID_TestDerived, second->GetClassID());
    EXPECT_EQ("TestDerived", second->GetClassName());
    // A cast to a base succeeds, a cast of a base object to the derived class gives null, and null
    // passes through.
    EXPECT_EQ(second, ObjectCast<TestBase>(second));
    EXPECT_EQ(nullptr, ObjectCast<TestDerived>(first));
    EXPECT_EQ(nullptr, ObjectCast<TestBase>(nullptr));

    LockObjectCreation();
    // The NoLock mode is used because this thread already holds the creation lock. ID 0 asks for a
    // generated one, which continues the sequence, while the 7000 below is taken as given.
    Object* locked = Object::Produce(ClassID_TestBase, 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    Object* given = Object::Produce(ClassID_TestBase, 7000, kMemBaseObject, kCreateObjectDefaultNoLock);
    UnlockObjectCreation();
    EXPECT_EQ(second->GetInstanceID() - 2, locked->GetInstanceID());
    EXPECT_EQ(given, Object::IDToPointer(7000));

    // Compared as a difference, since other tests destroy objects too. All four objects are
    // TestBase or derived from it, so the count rises by 4.
    const int destroyedBefore = TestBase::destroyedCount;
    for (Object* object : {first, second, locked, given})
        DestroyOneObject(object);
    EXPECT_EQ(destroyedBefore + 4, TestBase::destroyedCount);
}

TEST_F(ClassRegistry, InitializationCallbacksRunAndDuplicatesAreReportedButWin)
{
    TestWithInit::initializeCount = 0;
    Object::CallInitializeClasses();
    EXPECT_EQ(1, TestWithInit::initializeCount);

    // Static, so that lambdas without captures can count in them.
    static int firstCalls = 0;
    static int secondCalls = 0;
    LogCapture log;
    Object::RegisterClassCallbacks(5, nullptr, [] { ++firstCalls; }, nullptr);
    EXPECT_EQ(0, log.Count("already registered"));
    // The second registration of ID 5 logs one error and replaces the first, so the later
    // initialization runs only the second callback.
    Object::RegisterClassCallbacks(5, nullptr, [] { ++secondCalls; }, nullptr);
    ASSERT_EQ(1, log.Count("ClassID: 5 is already registered. ClassID's have to be unique"));
    EXPECT_EQ(kMemoryError, log.Entries()[0].mode);
    Object::CallInitializeClasses();
    EXPECT_EQ(0, firstCalls);
    EXPECT_EQ(1, secondCalls);
}
