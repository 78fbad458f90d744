/*
 * Checks binary writing and reading, reference remapping and type tree building by running values
 * through the matching transfer objects. WriteValue and ReadValue send a single value through a
 * memory stream, while whole objects go through WriteObjectBytes and ReadObjectBytes. Expected
 * streams are built separately with ByteLayout, so the same mistake in writer and reader still
 * shows up. MappingManager and AddHundred replace the lookup of file references and the remapping
 * of IDs with simple arithmetic, and record how they were called.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeTransfer.h"
#include "Runtime/Serialize/tests/ByteLayout.h"
#include "Runtime/Serialize/tests/TransferTestClasses.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The object model is set up once, before the first test of the suite, because the samples cannot
// be made without it. The samples themselves are new for each test, so values filled in by one
// test do not reach the next. Objects a test makes for itself are not covered by TearDown and must
// be destroyed there.
class Transfers : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModelInitialized(); }
    void SetUp() override
    {
        sample = NewTestObject<TransferSample>();
        copy = NewTestObject<TransferSample>();
    }
    void TearDown() override
    {
        DestroyOneObject(sample);
        DestroyOneObject(copy);
    }
    TransferSample* sample = nullptr;
    TransferSample* copy = nullptr;
};

// Takes the value by non-const reference because the same Transfer call serves reading and
// writing. CompleteWriting has to come before the return, so that the vector holds the finished
// stream.
template<class T>
std::vector<uint8_t> WriteValue(T& value, int flags = 0)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(writer, flags);
    transfer.Transfer(value, "value");
    transfer.CompleteWriting();
    return bytes;
}

// Returns what EndReading reports, which callers compare with the size of the stream to prove that
// the read used up exactly the bytes written.
template<class T>
size_t ReadValue(T& value, const std::vector<uint8_t>& bytes, int flags = 0)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), flags);
    transfer.Transfer(value, "value");
    return transfer.EndReading();
}

// Each field gets a value that differs from its default, so a field that is skipped shows up. The
// name has five characters and needs padding, the text has four and needs none, and 0x1234 has two
// different bytes, which reveals a wrong byte order.
void Fill(TransferSample& s)
{
    s.SetName("hello");
    s.m_Flag = true;
    s.m_Count = -3;
    s.m_Values = {1, 2};
    s.m_Target.SetInstanceID(-40);
    s.m_Points = {{1.5f, -2.0f}};
    s.m_Text = "abcd";
    s.m_Small = 0x1234;
}

// The sizes add up to 64 bytes: name 12, flag 4, count 4, values 12, target 8, points 12, text 8
// and small 4. A change to TransferSample::Transfer or to Fill must be repeated here.
ByteLayout ExpectedSampleBytes(bool bigEndian)
{
    ByteLayout b(bigEndian);
    b.U32(5).Raw({'h', 'e', 'l', 'l', 'o'}).Zeros(3); // m_Name
    b.U8(1).Zeros(3);                                   // m_Flag, aligned
    b.U32(static_cast<uint32_t>(-3));                   // m_Count
    b.U32(2).U32(1).U32(2);                             // m_Values
    b.U32(static_cast<uint32_t>(-40)).U32(0);           // m_Target in memory form: (instance ID, 0)
    float x = 1.5f, y = -2.0f;
    uint32_t xb, yb;
    // Copies the bit pattern of the floats, since a cast would convert 1.5 to the integer 1. As
    // integers they then pass through the same byte order handling as the other fields.
    std::memcpy(&xb, &x, 4);
    std::memcpy(&yb, &y, 4);
    b.U32(1).U32(xb).U32(yb);                           // m_Points
    b.U32(4).Raw({'a', 'b', 'c', 'd'});                 // m_Text: 4 bytes need no padding
    b.U16(0x1234).Zeros(2);                             // m_Small, aligned
    return b;
}

// Maps instance IDs to (file, path) pairs and back, like the file being read or written.
class MappingManager : public PersistentManager
{
public:
    // Knows one object only: instance ID 1000 lies in file 2 under path ID 7. Other IDs get the
    // default identifier, which the reference test expects to be written as (0, 0).
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int instanceID) override
    {
        LocalSerializedObjectIdentifier local;
        if (instanceID == 1000)
        {
            local.localSerializedFileIndex = 2;
            local.localIdentifierInFile = 7;
        }
        return local;
    }
    int FileAndPathIDToInstanceID(int fileID, int pathID) override
    {
        // Counted before the range check, so a lookup that ends in 0 counts too.
        ++conversions;
        if (fileID > 2)
            return 0; // the file lists no such external
        // Keeps file and path visible in the result: file 2 and path 9 give 1000 + 200 + 9 = 1209.
        return 1000 + fileID * 100 + pathID;
    }
    int conversions = 0;
};
}

TEST_F(Transfers, WriteGivesTheByteLayoutOfStringsArraysAlignmentAndReferences)
{
    Fill(*sample);
    EXPECT_EQ(ExpectedSampleBytes(false).bytes, WriteObjectBytes(*sample));
    EXPECT_EQ(ExpectedSampleBytes(true).bytes, WriteObjectBytes(*sample, 0, true));
}

TEST_F(Transfers, ReadRestoresWhatWasWrittenInEitherByteOrder)
{
    Fill(*sample);
    for (bool swap : {false, true})
    {
        // The same swap value must go to both the write and the read, as the bytes themselves are
        // not asked for their order here.
        std::vector<uint8_t> bytes = WriteObjectBytes(*sample, 0, swap);
        // A new object each round, so that values restored in the first byte order cannot hide a
        // failure in the second.
        TransferSample* target = NewTestObject<TransferSample>();
        EXPECT_EQ(bytes.size(), ReadObjectBytes(*target, bytes, 0, swap));
        EXPECT_STREQ("hello", target->GetName());
        EXPECT_TRUE(target->m_Flag);
        EXPECT_EQ(-3, target->m_Count);
        EXPECT_EQ((std::vector<int32_t>{1, 2}), target->m_Values);
        EXPECT_EQ(-40, target->m_Target.GetInstanceID()) << "the in-memory form restores the instance ID";
        ASSERT_EQ(1u, target->m_Points.size());
        EXPECT_EQ(1.5f, target->m_Points[0].x);
        EXPECT_EQ(-2.0f, target->m_Points[0].y);
        EXPECT_EQ("abcd", target->m_Text);
        EXPECT_EQ(0x1234, target->m_Small);
        DestroyOneObject(target);
    }
}

TEST_F(Transfers, StringSizesWithPadding)
{
    struct Case
    {
        std::string text;
        size_t bytes;
    };
    // A string is a four-byte count and its characters, padded to a multiple of four. "abcde"
    // takes 4 + 5 = 9 bytes and grows to 12, while the empty string is just its count.
    for (const Case& c : {Case{"", 4}, Case{"abcd", 8}, Case{"abcde", 12}, Case{"a", 8}})
    {
        std::string text = c.text;
        std::vector<uint8_t> bytes = WriteValue(text);
        EXPECT_EQ(c.bytes, bytes.size()) << '"' << c.text << '"';
        for (size_t i = 4 + c.text.size(); i < bytes.size(); ++i)
            EXPECT_EQ(0, bytes[i]);
        // The old content must be gone after the read, also when the stream holds an empty string.
        std::string back = "junk";
        EXPECT_EQ(c.bytes, ReadValue(back, bytes));
        EXPECT_EQ(c.text, back);
    }
}

// Arrays are read over what a container already holds: inside one cached block, across blocks
// (the memory reader's blocks are 256 bytes), and from an odd position where the elements are not
// aligned in the block (behind a single byte).
TEST_F(Transfers, ArraysReplaceWhatTheContainerHeldWhereverTheirBytesLie)
{
    struct Case
    {
        size_t count;
        size_t heldBefore;
        bool leadingByte;
    };
    // The cases cover growing, shrinking and emptying. 200 integers take 800 bytes and so cross
    // several 256-byte blocks, while three fit into one. With the leading byte, the first count
    // lies at offset 1 and its elements start at offset 5. The last case reads no elements over
    // seven held ones, which must all disappear.
    const Case cases[] = {{3, 0, false},     {3, 50, false},  {3, 2, true}, {200, 0, false},
                          {200, 500, false}, {200, 10, true}, {0, 7, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " elements over " << c.heldBefore << (c.leadingByte ? ", unaligned" : ""));
        std::vector<int32_t> values(c.count);
        std::string text(c.count, ' ');
        dynamic_array<uint16_t> shorts;
        for (size_t i = 0; i < c.count; ++i)
        {
            values[i] = int32_t(i * 7919) - 5;
            text[i] = char('a' + i % 26);
            shorts.push_back(uint16_t(i * 3 + 1));
        }
        uint8_t lead = 0x5A;
        std::vector<uint8_t> bytes;
        {
            // The inner scope ends the writer and its transfer before the bytes are read.
            MemoryCacheWriter writer(bytes);
            BinaryWriteTransfer transfer(writer);
            if (c.leadingByte)
                transfer.Transfer(lead, "lead");
            transfer.Transfer(values, "values");
            transfer.Transfer(text, "text");
            transfer.Transfer(shorts, "shorts");
            transfer.CompleteWriting();
        }

        // The old contents are values the stream never holds: the integers start at -5 and then
        // 7914, the text is lower-case letters, and the shorts stay below 600. A leftover element
        // therefore cannot pass for one that was read.
        std::vector<int32_t> readValues(c.heldBefore, -1);
        std::string readText(c.heldBefore, '#');
        dynamic_array<uint16_t> readShorts;
        for (size_t i = 0; i < c.heldBefore; ++i)
            readShorts.push_back(0xFFFF);
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer transfer(reader, 0, bytes.size());
        uint8_t readLead = 0;
        if (c.leadingByte)
            transfer.Transfer(readLead, "lead");
        transfer.Transfer(readValues, "values");
        transfer.Transfer(readText, "text");
        transfer.Transfer(readShorts, "shorts");
        EXPECT_EQ(bytes.size(), transfer.EndReading());
        EXPECT_FALSE(transfer.HasError());
        EXPECT_EQ(values, readValues);
        EXPECT_EQ(text, readText);
        // Stops the test on a wrong size, because the loop below indexes both arrays up to the
        // expected one.
        ASSERT_EQ(shorts.size(), readShorts.size());
        for (size_t i = 0; i < shorts.size(); ++i)
            EXPECT_EQ(shorts[i], readShorts[i]) << "element " << i;
    }
}

// A large engine array gets a fresh buffer half a 4 KiB period past its bytes' position in the
// stream, which the system's copy from a file runs fastest at; one that holds enough keeps its own.
TEST_F(Transfers, LargeEngineArraysArePlacedByTheirPositionInTheStream)
{
    const size_t count = 70000; // 140,000 bytes, an even count: the array ends the stream
    dynamic_array<uint16_t> shorts;
    for (size_t i = 0; i < count; ++i)
        shorts.push_back(uint16_t(i * 3 + 1));
    // Shifts the array within the stream: after its own four-byte count the elements start at byte
    // 4, 8 or 16.
    for (int32_t leading : {0, 1, 3})
    {
        SCOPED_TRACE(testing::Message() << leading << " leading numbers");
        std::vector<uint8_t> bytes;
        {
            MemoryCacheWriter writer(bytes);
            BinaryWriteTransfer transfer(writer);
            for (int32_t i = 0; i < leading; ++i)
                transfer.Transfer(i, "lead");
            transfer.Transfer(shorts, "shorts");
            transfer.CompleteWriting();
        }
        // The elements are the last thing in the stream, so their start is found by counting back
        // from its end.
        const size_t position = bytes.size() - count * sizeof(uint16_t);
        for (size_t heldBefore : {size_t(0), count})
        {
            dynamic_array<uint16_t> read;
            // Reserving changes the capacity but not the size. With 0 the read has to allocate,
            // and with count it already has room and must leave the buffer where it is.
            read.reserve(heldBefore);
            const uint16_t* held = read.data();
            MemoryCacheReader reader(bytes);
            BinaryReadTransfer transfer(reader, 0, bytes.size());
            for (int32_t i = 0, lead; i < leading; ++i)
                transfer.Transfer(lead, "lead");
            transfer.Transfer(read, "shorts");
            EXPECT_EQ(bytes.size(), transfer.EndReading());
            ASSERT_EQ(count, read.size());
            EXPECT_EQ(0, std::memcmp(shorts.data(), read.data(), count * sizeof(uint16_t)));
            // The address minus the position, taken modulo 4096, must lie between 2048 and 2063;
            // masking the low four bits allows for the 16-byte grid. For position 8, an address
            // 2064 bytes into its 4 KiB period gives 2056, which masks to 2048. The check applies
            // only to a new buffer, as a kept one stays wherever it was allocated.
            if (heldBefore != 0)
                EXPECT_EQ(held, read.data());
#if !ORVEX_MEMORY_MANAGER_USES_C_LIBRARY
            else // on the 16-byte grid at or past half a period
                EXPECT_EQ(2048u, (reinterpret_cast<uintptr_t>(read.data()) - position) % 4096 & ~uintptr_t(15));
#endif
        }
    }
}

TEST_F(Transfers, ReferencesAreConvertedThroughTheFileWithTheSerializedFileFlag)
{
    // The manager is not passed to any transfer. Constructing it is enough for the conversions to
    // reach it, so it has to exist before the first value is written or read.
    MappingManager manager;
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(1000);
    EXPECT_EQ(ByteLayout().U32(2).U32(7).bytes, WriteValue(reference, kReadWriteFromSerializedFile));
    PPtr<Object> unknown = PPtr<Object>::FromInstanceID(-12);
    EXPECT_EQ(ByteLayout().U32(0).U32(0).bytes, WriteValue(unknown, kReadWriteFromSerializedFile))
        << "an object of no file is written as (0, 0)";

    struct Case
    {
        int32_t fileID;
        int32_t pathID;
        int instanceID;
    };
    // The last case names file 3, which the manager does not know, and gives null. The two cases
    // with path ID 0 are null whatever their file ID is.
    const Case cases[] = {{0, 5, 1005}, {2, 9, 1209}, {1, 0, 0}, {0, 0, 0}, {3, 4, 0}};
    for (const Case& c : cases)
    {
        // Starts from an ID that no case expects, so a null result proves that the reference was
        // overwritten.
        PPtr<Object> read = PPtr<Object>::FromInstanceID(77);
        ReadValue(read, ByteLayout().U32(c.fileID).U32(c.pathID).bytes, kReadWriteFromSerializedFile);
        EXPECT_EQ(c.instanceID, read.GetInstanceID()) << c.fileID << "/" << c.pathID;
    }
    // The lookups are those for (0, 5), (2, 9) and (3, 4). Writing uses the other method and does
    // not count.
    EXPECT_EQ(3, manager.conversions) << "path ID 0 is null without asking the file";

    PPtr<Object> memoryForm;
    // Without the flag the first number is taken as the instance ID itself, and the second, here
    // 99, has no effect on it.
    ReadValue(memoryForm, ByteLayout().U32(static_cast<uint32_t>(-12)).U32(99).bytes);
    EXPECT_EQ(-12, memoryForm.GetInstanceID());
}

TEST_F(Transfers, CountsThatCannotFitAreRefusedWithoutAllocating)
{
    LogCapture log;
    std::vector<int32_t> values = {9};
    // The count promises about 8 GiB of integers, but only four bytes follow. The element already
    // held must go as well, so that a failed read does not look like old data.
    ReadValue(values, ByteLayout().U32(0x7FFFFFFF).U32(1).bytes);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(1, log.Count("is corrupted"));

    log.Clear();
    std::string text = "x";
    // Read as unsigned, -5 would be a count of over four billion characters.
    ReadValue(text, ByteLayout().U32(static_cast<uint32_t>(-5)).bytes);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(1, log.Count("is corrupted"));

    log.Clear();
    std::vector<SamplePoint> points;
    // A point takes eight bytes in the stream, so this count asks for 2 GiB. It covers elements
    // with their own Transfer, next to the plain integers above.
    ReadValue(points, ByteLayout().U32(0x10000000).U32(0).bytes);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(1, log.Count("is corrupted"));
}

TEST_F(Transfers, TypelessBlocksAreReadOrSkippedWithPadding)
{
    std::vector<uint8_t> bytes;
    {
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(writer);
        const uint8_t data[5] = {1, 2, 3, 4, 5};
        unsigned size = 5;
        // The size must be transferred before the data: the writer puts it in front of the block,
        // and the reader learns from it how many bytes to take.
        transfer.TransferTypeless(&size, "m_Data");
        transfer.TransferTypelessData(size, data);
        int32_t after = 42;
        transfer.Transfer(after, "after");
        transfer.CompleteWriting();
    }
    EXPECT_EQ(ByteLayout().U32(5).Raw({1, 2, 3, 4, 5}).Zeros(3).U32(42).bytes, bytes);

    for (bool withDestination : {true, false})
    {
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer transfer(reader, 0, bytes.size());
        unsigned size = 0;
        uint8_t data[5] = {};
        transfer.TransferTypeless(&size, "m_Data");
        EXPECT_EQ(5u, size);
        // A null destination skips the block but moves the position just as far.
        transfer.TransferTypelessData(size, withDestination ? data : nullptr);
        // Four bytes of size, five of data and three of padding, with or without a destination.
        EXPECT_EQ(12u, transfer.GetPosition());
        int32_t after = 0;
        transfer.Transfer(after, "after");
        EXPECT_EQ(42, after);
        EXPECT_EQ(withDestination ? 5 : 0, data[4]);
        transfer.EndReading();
    }
}

namespace
{
class AddHundred : public GenerateIDFunctor
{
public:
    // Returns the shifted ID in either mode; whether it is stored in the reference depends on the
    // transfer's write-back argument.
    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID + 100;
    }
    std::vector<std::pair<int, int>> seen;
};
}

TEST_F(Transfers, ReferenceRemapVisitsEveryReferenceWithItsMetaFlags)
{
    Fill(*sample);
    AddHundred functor;
    // The second argument turns write-back off: the functor sees the reference, but its answer of
    // 60 is dropped and the target stays at -40.
    ReferenceRemapTransfer look(0, false, &functor);
    sample->TransferVirtual(look);
    ASSERT_EQ(1u, functor.seen.size());
    EXPECT_EQ(-40, functor.seen[0].first);
    EXPECT_EQ(static_cast<int>(kStrongPPtrMask), functor.seen[0].second);
    EXPECT_EQ(-40, sample->m_Target.GetInstanceID()) << "without write-back nothing changes";

    ReferenceRemapTransfer remap(0, true, &functor);
    sample->TransferVirtual(remap);
    EXPECT_EQ(60, sample->m_Target.GetInstanceID());

    // A push adds its flags to those already in force, and a pop brings back the previous
    // combination. The flags used here are therefore expected together after the second push.
    remap.PushMetaFlag(kHideInEditorMask);
    remap.PushMetaFlag(kStrongPPtrMask);
    EXPECT_EQ(static_cast<int>(kHideInEditorMask | kStrongPPtrMask), remap.GetCurrentMetaFlags());
    remap.PopMetaFlag();
    EXPECT_EQ(static_cast<int>(kHideInEditorMask), remap.GetCurrentMetaFlags());
    remap.PopMetaFlag();
    EXPECT_EQ(0, remap.GetCurrentMetaFlags());

    // Nested deeper than the levels a transfer keeps in itself, then one pop too many.
    std::vector<int> nested;
    // Each level adds one bit, so the combined flags run 1, 3, 7 and so on up to 2^30 - 1, which
    // still fits a positive int. Every level thus has a value of its own, and a level lost or
    // mixed up on the way back is noticed.
    for (int level = 0; level < 30; level++)
    {
        remap.PushMetaFlag(1 << level);
        nested.push_back(remap.GetCurrentMetaFlags());
    }
    EXPECT_EQ((1 << 30) - 1, nested.back());
    // Undoes 29 of the 30 levels, comparing each with the value recorded on the way in. The first
    // pop after the loop removes the last level, and the second finds nothing left.
    for (int level = 29; level > 0; level--)
    {
        remap.PopMetaFlag();
        EXPECT_EQ(nested[level - 1], remap.GetCurrentMetaFlags()) << level;
    }
    remap.PopMetaFlag();
    remap.PopMetaFlag();
    EXPECT_EQ(0, remap.GetCurrentMetaFlags());
    // The extra pop must not have upset the bookkeeping: a new push starts again from no flags.
    remap.PushMetaFlag(kStrongPPtrMask);
    EXPECT_EQ(static_cast<int>(kStrongPPtrMask), remap.GetCurrentMetaFlags());
}

TEST_F(Transfers, ImmediateRefsReadMarkedAndRemapBackToMarked)
{
    ImmediateRef<Object> link;
    // Reading stores only the instance ID and marks the link as unresolved. No object with ID 2468
    // is needed, and writing the link gives the same bytes back.
    ReadValue(link, ByteLayout().U32(2468).U32(0).bytes);
    EXPECT_FALSE(link.IsResolved());
    EXPECT_EQ(2468, link.GetInstanceID());
    EXPECT_EQ(ByteLayout().U32(2468).U32(0).bytes, WriteValue(link));

    Object* target = Object::Produce(ClassID(EditorExtension), 0, kMemBaseObject, kCreateObjectDefault);
    link.SetObject(target);
    EXPECT_EQ(ByteLayout().U32(static_cast<uint32_t>(target->GetInstanceID())).U32(0).bytes, WriteValue(link))
        << "a resolved link writes its object's instance ID";
    AddHundred functor;
    ReferenceRemapTransfer remap(0, true, &functor);
    // With write-back on, the link gives up its object pointer for the new ID and is unresolved
    // again.
    remap.Transfer(link, "m_Link");
    EXPECT_FALSE(link.IsResolved());
    EXPECT_EQ(target->GetInstanceID() + 100, link.GetInstanceID());
    DestroyOneObject(target);
}

TEST_F(Transfers, DataInTheStreamedImageIsReadAsItsPlace)
{
    ResourceImage streamed("sample.resS", true);
    // The streamed image sits in the slot that kStreamedResourceImage selects; the table of null
    // pointers below stands for a file without images.
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, &streamed};
    ResourceImage* none[kResourceImageCount] = {};
    // Size 100 comes first and offset 16 second. Both streams end in the number 7, which is read
    // correctly only if everything before it was consumed exactly.
    const std::vector<uint8_t> reference = ByteLayout().U32(100).U32(16).U32(7).bytes;
    const std::vector<uint8_t> inlineData = ByteLayout().U32(2).Raw({9, 8}).Zeros(2).U32(7).bytes;

    struct Case
    {
        ResourceImage* const* images;
        const std::vector<uint8_t>* bytes;
        bool typeless;
    };
    for (const Case& c : {Case{images, &reference, false}, Case{images, &reference, true}, Case{none, &inlineData, false},
                          Case{none, &inlineData, true}})
    {
        MemoryCacheReader reader(*c.bytes);
        BinaryReadTransfer transfer(reader, 0, c.bytes->size(), kReadWriteFromSerializedFile);
        transfer.SetResourceImages(c.images);
        // Marks just the next data field. It is set in the cases without images too, where the
        // data must then be read inline.
        transfer.SetActiveResourceImage(kStreamedResourceImage);
        std::vector<uint8_t> data;
        if (c.typeless)
        {
            unsigned size = 0;
            transfer.TransferTypeless(&size, "m_Data");
            data.resize(size);
            // With the image present the reported size is 0, so data stays empty and nothing is
            // copied. Inline, the size is 2 and the bytes 9 and 8 arrive.
            transfer.TransferTypelessData(size, data.data());
        }
        else
        {
            transfer.Transfer(data, "m_Data");
            transfer.Align();
        }
        int32_t after = 0;
        transfer.Transfer(after, "after");
        EXPECT_EQ(7, after) << "the stream stays in step";
        uint32_t offset = 0, size = 0;
        std::string path;
        // Compares the table pointers, which tells the two setups apart without another field in
        // Case.
        const bool inImage = c.images == images;
        EXPECT_EQ(inImage, transfer.GetResourceImageReference(offset, size, path));
        if (inImage)
        {
            EXPECT_TRUE(data.empty());
            EXPECT_EQ(16u, offset);
            EXPECT_EQ(100u, size);
            EXPECT_EQ("sample.resS", path);
        }
        else
            EXPECT_EQ((std::vector<uint8_t>{9, 8}), data);
        EXPECT_EQ(nullptr, transfer.GetActiveResourceImage()) << "the mark is used up";
        transfer.EndReading();
    }
}

TEST(MatrixTransfer, StreamsRowByRowWhileMemoryHoldsColumns)
{
    Matrix4x4f matrix;
    // The value names its cell: 12 is row 1, column 2. A transposed matrix would have 21 there.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix.Get(row, column) = float(10 * row + column);
    ByteLayout rows;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float value = float(10 * row + column);
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            rows.U32(bits);
        }
    EXPECT_EQ(rows.bytes, WriteValue(matrix));

    Matrix4x4f read;
    read.SetZero();
    // Sixteen floats of four bytes, with no count or padding.
    EXPECT_EQ(64u, ReadValue(read, rows.bytes));
    EXPECT_EQ(0, std::memcmp(matrix.GetPtr(), read.GetPtr(), 64));
    // Memory runs down the columns, so row 1 of column 2 has the index 2 * 4 + 1 = 9.
    EXPECT_EQ(12.0f, read[9]) << "row 1, column 2 lies in the third column";

    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0);
    transfer.Transfer(matrix, "matrix");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // The first digit is the row and the second the column. The type tree has to list the elements
    // in stream order, because it describes the bytes and not the layout in memory.
    EXPECT_EQ((std::vector<std::string>{ "e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                         "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33" }), names);
}
