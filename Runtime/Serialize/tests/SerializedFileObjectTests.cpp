/*
 * Tests what SerializedFile::ReadObject makes of an object's bytes: field values, flags,
 * registration in the instance map and the messages for data that does not fit. Typically a test
 * makes source objects with the fixture, turns them into a file with SerializedFileWriter, opens
 * it and reads the objects back through Read. Objects from Make and Read end up in m_Objects, and
 * the base fixture destroys them after the test.
 */
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/tests/ByteLayout.h"
#include "Runtime/Serialize/tests/HandLaidFile.h"
#include "tests/fixtures/LogCapture.h"
#include "Runtime/Serialize/tests/SerializeTestClasses.h"
#include "Runtime/Serialize/tests/SerializedFileTestUtils.h"
#include "tools/assetwriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

namespace
{
    class SerializedFileObjects : public SerializeObjectTest
    {
    protected:
        // ReadObject produces a new object because the pointer passed in is null; the true
        // argument makes it persistent. Returns null when nothing was produced. The cast is
        // unchecked, so T has to match the class stored under pathID.
        template<class T>
        T* Read(SerializedFile& file, LocalIdentifierInFileType pathID, int creationMode = kCreateObjectDefault)
        {
            Object* object = nullptr;
            file.ReadObject(pathID, NextInstanceID(), creationMode, true, object);
            // A read in loading-thread mode leaves the object out of the instance map, so it is
            // registered here before the fixture has to destroy it.
            if (object && creationMode == kCreateObjectFromNonMainThread)
                Object::RegisterInstanceID(object);
            if (object)
                m_Objects.push_back(object);
            return static_cast<T*>(object);
        }

        static int NextInstanceID()
        {
            // The first ID returned is 50002, and each call adds two. The static counter is shared
            // by the tests in the process, so no two calls return the same ID.
            static int next = 50000;
            return next += 2;
        }

        // The fields of SerializeTestObject, laid out by hand in little-endian order.
        static std::vector<uint8_t> HandLaidTestObject()
        {
            ByteLayout b;
            b.U32(42).U32(0x40490FDB).U8(1).Zeros(3);      // m_Int, m_Float (pi), m_Flag, alignment
            // CString's own terminator is the first padding byte: 5 letters, 1 terminator and 2
            // zeros make 8, and the length word brings it to 12.
            b.U32(5).CString("hello").Zeros(2);            // m_Text: 5 bytes, padded to 12
            b.U32(3).U32(10).U32(20).U32(30);              // m_Values
            b.U32(0).U32(0).U32(0).U32(0);                 // m_Strong, m_Weak: (file ID, path ID)
            return b.bytes;
        }

        // The fields set here differ from their defaults, so one that was skipped on reading shows
        // up. The sample takes 72 bytes: 12 up to the alignment, 24 for the 19-character text, 20
        // for the values and 16 for the two pointers.
        SerializeTestObject* MakeSample()
        {
            SerializeTestObject* object = Make<SerializeTestObject>();
            object->m_Int = -5;
            object->m_Float = 2.25f;
            object->m_Flag = true;
            object->m_Text = "a longer text value";
            object->m_Values = {1, -2, 3, 0x7FFFFFFF};
            return object;
        }
    };

}

TEST_F(SerializedFileObjects, ReadsAnObjectLaidOutByHand)
{
    HandLaidFile hand;
    std::vector<uint8_t> data = HandLaidTestObject();
    hand.objects = {{4, 0, int32_t(data.size()), 210, ClassID_SerializeTestObject, 0}};
    hand.data = data;
    auto file = OpenInMemory(hand.Build());
    ASSERT_TRUE(file);

    LogCapture log;
    SerializeTestObject* object = Read<SerializeTestObject>(*file, 4);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(log.Empty()) << log.All();
    EXPECT_EQ(object->m_Int, 42);
    EXPECT_FLOAT_EQ(object->m_Float, 3.14159265f);
    EXPECT_TRUE(object->m_Flag);
    EXPECT_EQ(object->m_Text, "hello");
    EXPECT_EQ(object->m_Values, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_TRUE(object->IsPersistent());
    // Equality rather than a bit test: an ordinary read in the default mode must set no further
    // flags.
    EXPECT_EQ(object->lastTransferFlags, kReadWriteFromSerializedFile | kSerializedFileTransfer);
}

TEST_F(SerializedFileObjects, ReadsWhatTheWriterWroteInBothByteOrders)
{
    SerializeTestObject* source = MakeSample();
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriter writer(bigEndian);
        writer.AddObject(1, *source);
        writer.AddObject(2, *source);
        auto file = OpenInMemory(writer.Build());
        ASSERT_TRUE(file);
        EXPECT_EQ(file->IsBigEndian(), bigEndian);
        LogCapture log;
        // Reads the second of two equal objects, so the entry's own start has to be applied, not
        // just the start of the data.
        SerializeTestObject* copy = Read<SerializeTestObject>(*file, 2);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(log.Empty()) << log.All();
        EXPECT_EQ(copy->m_Int, -5);
        EXPECT_EQ(copy->m_Float, 2.25f);
        EXPECT_TRUE(copy->m_Flag);
        EXPECT_EQ(copy->m_Text, "a longer text value");
        EXPECT_EQ(copy->m_Values, source->m_Values);
    }
}

TEST_F(SerializedFileObjects, BigEndianDataIsByteSwappedOnRead)
{
    SerializeTestObject* source = MakeSample();
    SerializedFileWriter writer(true);
    writer.AddObject(1, *source);
    std::vector<uint8_t> bytes = writer.Build();
    auto file = OpenInMemory(bytes);
    ASSERT_TRUE(file);
    // byteStart already counts from the start of the file. As -5 is 0xFFFFFFFB, big-endian order
    // gives FF FF FF FB; a little-endian file would begin with FB.
    const uint8_t* data = bytes.data() + file->FindObject(1)->byteStart;
    EXPECT_EQ(data[0], 0xFF); // -5 stored most significant byte first
    EXPECT_EQ(data[3], 0xFB);
    EXPECT_EQ(Read<SerializeTestObject>(*file, 1)->m_Int, -5);
}

TEST_F(SerializedFileObjects, SizeMismatchIsReportedAndTheObjectKept)
{
    SerializeTestObject* source = MakeSample();
    TestScriptBehaviour* script = Make<TestScriptBehaviour>();
    script->m_Value = 99;

    std::vector<uint8_t> objectBytes, scriptBytes;
    {
        // A throwaway file supplies the exact bytes the writer makes for each object, cut out by
        // start and size, so that they can be lengthened or shortened below.
        SerializedFileWriter probe;
        probe.AddObject(1, *source);
        probe.AddObject(2, *script);
        std::vector<uint8_t> built = probe.Build();
        auto file = OpenInMemory(built);
        const auto* a = file->FindObject(1);
        const auto* b = file->FindObject(2);
        objectBytes.assign(built.begin() + a->byteStart, built.begin() + a->byteStart + a->byteSize);
        scriptBytes.assign(built.begin() + b->byteStart, built.begin() + b->byteStart + b->byteSize);
    }
    std::vector<uint8_t> longer = objectBytes;
    longer.insert(longer.end(), 4, 0);
    std::vector<uint8_t> longerScript = scriptBytes;
    longerScript.insert(longerScript.end(), 4, 0);

    SerializedFileWriter writer;
    writer.AddObjectData(1, ClassID_SerializeTestObject, longer);
    writer.AddObjectData(2, ClassID_TestScriptBehaviour, longerScript);
    // Two bytes short: the last word runs out of the object's range.
    writer.AddObjectData(3, ClassID_SerializeTestObject, std::vector<uint8_t>(objectBytes.begin(), objectBytes.end() - 2));
    auto file = OpenInMemory(writer.Build());
    ASSERT_TRUE(file);

    // With n = 72, the first object offers 76 bytes and the third 70. The last word, the path ID
    // of m_Weak, covers 68 to 72 and does not fit into 70, so the cursor stays at 68.
    const size_t n = objectBytes.size();
    LogCapture log;
    SerializeTestObject* kept = Read<SerializeTestObject>(*file, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_Text, "a longer text value");
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'SerializeTestObject'. (Read " +
                             std::to_string(n) + " bytes but expected " + std::to_string(n + 4) + " bytes)")) << log.All();

    log.Clear();
    // The class registered as 114 gets a message of its own, which points at the script's layout.
    ASSERT_NE(Read<TestScriptBehaviour>(*file, 2), nullptr);
    EXPECT_TRUE(log.Contains("A script behaviour has a different serialization layout when loading. (Read 4 bytes but expected 8 bytes)\n"
                             "Did you #ifdef ORVEX_EDITOR a section of your serialized properties in any of your scripts?")) << log.All();

    log.Clear();
    SerializeTestObject* truncated = Read<SerializeTestObject>(*file, 3);
    ASSERT_NE(truncated, nullptr);
    EXPECT_TRUE(log.Contains("[Position out of bounds!]")) << log.All();
    // The cursor stops before the word it could not read.
    EXPECT_TRUE(log.Contains("(Read " + std::to_string(n - 4) + " bytes but expected " + std::to_string(n - 2) + " bytes)")) << log.All();
    // The values lie before the cut, so they arrive whole; only the last pointer is affected.
    EXPECT_EQ(truncated->m_Values, source->m_Values);
}

TEST_F(SerializedFileObjects, UnknownClassIsNotProduced)
{
    SerializedFileWriter writer;
    writer.AddObjectData(1, ClassID_UnproducibleTestObject, {0, 0, 0, 0});
    writer.AddObjectData(2, ClassID_SerializeTestObject, {});
    auto file = OpenInMemory(writer.Build());
    LogCapture log;
    EXPECT_EQ(Read<Object>(*file, 1), nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 211"));

    std::vector<LocalIdentifierInFileType> ids;
    file->MarkDestroyed(7);
    file->GetAllFileIDs(&ids);
    // Three entries now exist and only 2 is listed: 1 has a class that cannot be produced, and 7
    // is destroyed. Entry 2 counts although it holds no data.
    EXPECT_EQ(ids, (std::vector<LocalIdentifierInFileType>{2}));
}

TEST_F(SerializedFileObjects, AbsentOrDestroyedEntriesLeaveTheObjectUnchanged)
{
    SerializeTestObject* source = MakeSample();
    SerializedFileWriter writer;
    writer.AddObject(1, *source);
    auto file = OpenInMemory(writer.Build());
    file->MarkDestroyed(1);

    SerializeTestObject* target = Make<SerializeTestObject>();
    Object* object = target;
    // Path ID 1 is destroyed and 9 was never there. Both calls return without touching the object:
    // m_Int stays at its default 7, not the sample's -5, and the persistent argument has no
    // effect.
    file->ReadObject(1, 0, kCreateObjectDefault, true, object);
    file->ReadObject(9, 0, kCreateObjectDefault, true, object);
    EXPECT_EQ(target->m_Int, 7);
    EXPECT_FALSE(target->IsPersistent());
    Object* none = nullptr;
    file->ReadObject(9, NextInstanceID(), kCreateObjectDefault, true, none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SerializedFileObjects, ReadsIntoAnExistingObject)
{
    SerializeTestObject* source = MakeSample();
    SerializedFileWriter writer;
    writer.AddObject(1, *source);
    auto file = OpenInMemory(writer.Build());
    SerializeTestObject* target = Make<SerializeTestObject>();
    Object* object = target;
    // A non-null pointer makes ReadObject fill that object instead of producing one, so 0 will do
    // as the instance ID. With false as the fourth argument the target stays non-persistent.
    file->ReadObject(1, 0, kCreateObjectDefault, false, object);
    EXPECT_EQ(object, target);
    EXPECT_EQ(target->m_Text, "a longer text value");
    EXPECT_FALSE(target->IsPersistent());
}

TEST_F(SerializedFileObjects, LoadingThreadReadsAreMarkedAndStayOutOfTheMap)
{
    SerializeTestObject* source = MakeSample();
    SerializedFileWriter writer;
    writer.AddObject(1, *source);
    auto file = OpenInMemory(writer.Build());
    Object* object = nullptr;
    int id = NextInstanceID();
    file->ReadObject(1, id, kCreateObjectFromNonMainThread, true, object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(static_cast<SerializeTestObject*>(object)->lastTransferFlags,
              kReadWriteFromSerializedFile | kSerializedFileTransfer | kThreadedSerialization);
    Object::RegisterInstanceID(object);
    m_Objects.push_back(object);
}

TEST_F(SerializedFileObjects, DefaultResourcesObjectsAreHiddenAndPassTheirFlags)
{
    SerializeTestObject* source = MakeSample();
    SerializedFileWriter writer;
    // This version string would be refused in an ordinary file with objects; the default-resources
    // option turns the check off.
    writer.SetEngineVersion("not checked");
    writer.AddObject(1, *source);
    auto file = OpenInMemory(writer.Build(), kSerializedFileIsDefaultResources);
    ASSERT_TRUE(file);
    SerializeTestObject* object = Read<SerializeTestObject>(*file, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHideFlags(), 0xF);
    EXPECT_EQ(object->lastTransferFlags, kReadWriteFromSerializedFile | kSerializedFileTransfer | kBuiltinResourcesFile);
}

TEST_F(SerializedFileObjects, FilesWithTypeTreesStillReadTheirObjects)
{
    SerializeTestObject* source = MakeSample();
    for (bool bigEndian : {false, true})
    {
        SerializedFileWriter writer(bigEndian);
        writer.SetWriteTypeTrees(true);
        writer.AddObject(1, *source);
        writer.AddObject(3, *source);
        LogCapture log;
        auto file = OpenInMemory(writer.Build());
        ASSERT_TRUE(file) << log.All();
        EXPECT_TRUE(file->HasTypeTrees());
        EXPECT_EQ(log.Count("Will ignore typetrees."), 1u);
        // Entry 3 is the last one, behind type trees the reader has to step over; a wrong count of
        // skipped bytes would spoil the object table.
        SerializeTestObject* copy = Read<SerializeTestObject>(*file, 3);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Values, source->m_Values);
    }
}

TEST_F(SerializedFileObjects, ReadsObjectsFromDiskThroughSmallBlocks)
{
    SerializedFileWriter writer;
    std::vector<SerializeTestObject*> sources;
    for (int i = 0; i < 50; ++i)
    {
        SerializeTestObject* source = MakeSample();
        source->m_Int = i;
        // The array grows from 0 to 147 values. At 588 bytes the last one spans more than nine of
        // the 64-byte blocks used below, while the first object has an empty array.
        source->m_Values.assign(i * 3, i);
        writer.AddObject(i + 1, *source);
    }
    TemporaryFile disk({});
    ASSERT_TRUE(writer.WriteToFile(disk.path));
    SerializedFile file;
    // 64-byte blocks, at most 2 of them: nearly every field crosses a block.
    ASSERT_TRUE(file.InitializeRead(disk.path, nullptr, 64, 2, 0));
    LogCapture log;
    for (int i = 49; i >= 0; --i)
    {
        SerializeTestObject* copy = Read<SerializeTestObject>(file, i + 1);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Int, i);
        EXPECT_EQ(copy->m_Values, std::vector<int32_t>(i * 3, i));
    }
    EXPECT_TRUE(log.Empty()) << log.All();
    // The cast holds because a file opened from a path is read through FileCacherRead.
    EXPECT_LE(static_cast<FileCacherRead*>(file.GetCacheReader())->GetCachedBlockCount(), 2u);
}

TEST_F(SerializedFileObjects, ObjectsFetchTheirDataFromTheResourceImage)
{
    ResourceImageUser* source = Make<ResourceImageUser>();
    source->m_Offset = 3;
    source->m_Size = 4;
    ResourceImageUser* outside = Make<ResourceImageUser>();
    // The image has 8 bytes: 3 + 4 = 7 lies inside and yields bytes 3 to 6, while 5 + 4 = 9
    // reaches one past the end.
    outside->m_Offset = 5;
    outside->m_Size = 4;
    SerializedFileWriter writer;
    writer.AddObject(1, *source);
    writer.AddObject(2, *outside);
    TemporaryFile disk(writer.Build());
    disk.AddSideFile(".res", {0, 1, 2, 3, 4, 5, 6, 7});
    disk.AddSideFile(".resS", {9});

    // The file takes over both images, so the test does not delete them. The streamed one hands
    // out only its path.
    ResourceImage* images[kResourceImageCount] = {nullptr, new ResourceImage(disk.path + ".res", false),
                                                  new ResourceImage(disk.path + ".resS", true)};
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(disk.path, images, 7168, 4, 0));
    LogCapture log;
    ResourceImageUser* inside = Read<ResourceImageUser>(file, 1);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->fetched, (std::vector<uint8_t>{3, 4, 5, 6}));
    EXPECT_EQ(inside->streamedPath, disk.path + ".resS");
    EXPECT_TRUE(log.Empty()) << log.All();

    ResourceImageUser* beyond = Read<ResourceImageUser>(file, 2);
    // A failed fetch does not cancel the object: ReadObject still returns it, and the error names
    // the file.
    ASSERT_NE(beyond, nullptr);
    EXPECT_TRUE(beyond->fetchFailed);
    EXPECT_TRUE(log.Contains("Resource image for '" + disk.path + "' couldn't be loaded!")) << log.All();
}
