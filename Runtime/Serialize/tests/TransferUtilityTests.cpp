/*
 * Checks the functions that move an object's serialized fields: copying them to another object,
 * writing them to bytes and back, and walking the references they hold. The tests make their
 * objects through the fixture, fill the fields directly and compare the outcome. Where errors
 * matter, a LogCapture tells silent success from a reported failure, so it has to exist before the
 * call being checked.
 */
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/fixtures/LogCapture.h"
#include "Runtime/Serialize/tests/SerializeTestClasses.h"

#include <gtest/gtest.h>

namespace
{
    class TransferUtility : public SerializeObjectTest
    {
    };
}

TEST_F(TransferUtility, CopySerializedCopiesFieldsAndReferencesThenAwakes)
{
    SerializeTestObject* target = Make<SerializeTestObject>();
    SerializeTestObject* source = Make<SerializeTestObject>();
    source->m_Int = 123;
    source->m_Float = -1.5f;
    source->m_Flag = true;
    source->m_Text = "copied text";
    source->m_Values = {4, 5, 6};
    source->m_Strong = target;
    // This test makes no object with this ID, so the copy has to carry the number itself.
    source->m_Weak = PPtr<Object>::FromInstanceID(-4242);
    SerializeTestObject* destination = Make<SerializeTestObject>();
    // The source is given no hide flags, so the 0 expected below shows that the copy replaces the
    // destination's own flag.
    destination->SetHideFlags(kDontSave);

    LogCapture log;
    CopySerialized(*source, *destination);
    EXPECT_TRUE(log.Empty()) << log.All();
    EXPECT_EQ(destination->m_Int, 123);
    EXPECT_EQ(destination->m_Float, -1.5f);
    EXPECT_TRUE(destination->m_Flag);
    EXPECT_EQ(destination->m_Text, "copied text");
    EXPECT_EQ(destination->m_Values, source->m_Values);
    EXPECT_EQ(destination->m_Strong.GetInstanceID(), target->GetInstanceID());
    EXPECT_EQ(destination->m_Weak.GetInstanceID(), -4242);
    EXPECT_EQ(destination->lastTransferFlags, 0);
    EXPECT_TRUE(destination->linksCleared);
    EXPECT_EQ(destination->GetHideFlags(), 0);
    // The destination awakes exactly once, and the source, which is only read, not at all.
    EXPECT_EQ(destination->awakeCount, 1);
    EXPECT_EQ(destination->lastAwakeMode, 4);
    EXPECT_EQ(source->awakeCount, 0);
}

TEST_F(TransferUtility, CopySerializedRefusesAnotherClass)
{
    SerializeTestObject* source = Make<SerializeTestObject>();
    // Differs from the 0 expected in the destination, so a value that slipped across would show.
    source->m_Int = 1;
    TestScriptBehaviour* destination = Make<TestScriptBehaviour>();
    LogCapture log;
    CopySerialized(*source, *destination);
    EXPECT_TRUE(log.Contains("same class")) << log.All();
    EXPECT_EQ(destination->m_Value, 0);
}

TEST_F(TransferUtility, ByteArrayRoundTripAndReadErrors)
{
    SerializeTestObject* source = Make<SerializeTestObject>();
    source->m_Text = "abcde";
    // The vector starts with old contents on purpose: the size expected below is 44, not 47, so
    // the writer has to replace them rather than append.
    std::vector<uint8_t> bytes = {1, 2, 3};
    WriteObjectToByteArray(*source, bytes);
    // int, float, bool + 3, string 4 + 5 + 3, empty vector 4, two references 16
    EXPECT_EQ(bytes.size(), 4u + 4 + 4 + 12 + 4 + 16);

    SerializeTestObject* copy = Make<SerializeTestObject>();
    LogCapture log;
    ReadObjectFromByteArray(*copy, bytes);
    EXPECT_TRUE(log.Empty()) << log.All();
    EXPECT_EQ(copy->m_Text, "abcde");

    // Cut inside the alignment after the flag: the read ends past the array.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 9);
    // The nine bytes hold the int (0 to 3), the float (4 to 7) and the flag (8); the padding at 9
    // to 11 is missing.
    ReadObjectFromByteArray(*copy, cut);
    EXPECT_TRUE(log.Contains("Error while reading serialized data.")) << log.All();

    // Reading fewer bytes than the array holds is not reported.
    log.Clear();
    std::vector<uint8_t> longer = bytes;
    longer.resize(bytes.size() + 8, 0);
    // The array now has 52 bytes for an object that takes 44, so eight stay unread.
    ReadObjectFromByteArray(*copy, longer);
    EXPECT_TRUE(log.Empty()) << log.All();
}

TEST_F(TransferUtility, CollectsStrongReferencesTransitivelyOnce)
{
    SerializeTestObject* a = Make<SerializeTestObject>();
    SerializeTestObject* b = Make<SerializeTestObject>();
    SerializeTestObject* c = Make<SerializeTestObject>();
    SerializeTestObject* weakOnly = Make<SerializeTestObject>();
    a->m_Strong = b;
    b->m_Strong = a;           // a and b reference each other
    b->m_Weak = weakOnly;      // not followed
    c->m_Strong = c;           // references itself
    a->m_Weak = c;             // not followed either

    // The start object belongs to its own result. The cycle leads from b back to a, so the walk
    // has to recognise an ID it already has in order to end.
    std::set<int> collected;
    CollectReferencedInstanceIDs(*a, collected);
    EXPECT_EQ(collected, (std::set<int>{a->GetInstanceID(), b->GetInstanceID()}));

    std::set<int> self;
    CollectReferencedInstanceIDs(*c, self);
    EXPECT_EQ(self, (std::set<int>{c->GetInstanceID()}));
}

TEST_F(TransferUtility, ReferencesToMissingObjectsAreNotCollected)
{
    SerializeTestObject* a = Make<SerializeTestObject>();
    a->m_Strong = PPtr<Object>::FromInstanceID(-987654);
    std::set<int> collected;
    CollectReferencedInstanceIDs(*a, collected);
    EXPECT_EQ(collected, (std::set<int>{a->GetInstanceID()}));

    // The functor hands back the ID it was given in both cases: a missing object under the strong
    // mask, and an existing one without flags.
    IDCollectorFunctor functor(collected);
    EXPECT_EQ(functor.GenerateInstanceID(-987654, kStrongPPtrMask), -987654);
    EXPECT_EQ(functor.GenerateInstanceID(a->GetInstanceID(), 0), a->GetInstanceID());
}

TEST_F(TransferUtility, LongReferenceChainsDoNotRecurse)
{
    std::vector<SerializeTestObject*> chain;
    for (int i = 0; i < 20000; ++i)
    {
        chain.push_back(Make<SerializeTestObject>());
        if (i > 0)
            chain[i - 1]->m_Strong = chain[i];
    }
    std::set<int> collected;
    // One nested call per link would go about 20000 levels deep and could exhaust the stack. The
    // first object counts too, hence the equal sizes.
    CollectReferencedInstanceIDs(*chain.front(), collected);
    EXPECT_EQ(collected.size(), chain.size());
}
