/*
 * Builds files with the writer and checks them in two ways: by reading raw bytes at known offsets,
 * and by opening them with the engine's own reader. One shared sample with three objects and two
 * externals serves the layout, round trip and disk tests. Log captures show that good files load
 * silently and that refused ones name the reason.
 */
#include "tools/assetwriter/SerializedFileWriter.h"

#include "Runtime/Serialize/tests/ByteLayout.h"
#include "tests/fixtures/LogCapture.h"
#include "Runtime/Serialize/tests/SerializedFileTestUtils.h"

#include <gtest/gtest.h>

namespace
{
    // The objects are added out of ID order, one is empty, and the nine-byte one ends off the
    // alignment, so sorting, empty data and padding are all exercised.
    SerializedFileWriter ThreeObjects(bool bigEndian)
    {
        SerializedFileWriter writer(bigEndian);
        writer.AddObjectData(20, 4, {1, 2, 3});
        writer.AddObjectData(2, 1, {9, 9, 9, 9, 9, 9, 9, 9, 9});
        writer.AddObjectData(7, 114, {});
        FileIdentifier external;
        external.secondPathName = "second";
        external.guid[0] = 0xA1B2C3D4;
        external.type = 3;
        external.pathName = "sharedassets0.assets";
        writer.AddExternal(external);
        writer.AddExternal("library/orvex default resources");
        return writer;
    }
}

TEST(SerializedFileWriter, HeaderIsBigEndianWithTheByteOrderFlag)
{
    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> bytes = ThreeObjects(bigEndian).Build();
        ASSERT_GE(bytes.size(), 20u);
        // Reads big-endian whatever the file's own order, because the header does not follow the
        // flag.
        auto be32 = [&](size_t at) { return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3]; };
        EXPECT_EQ(be32(4), bytes.size());
        EXPECT_EQ(be32(8), 9u);
        EXPECT_EQ(be32(12) % 16, 0u);
        // Object data may not begin before the 20 header bytes and the metadata, whose size is the
        // first word.
        EXPECT_GE(be32(12), 20 + be32(0));
        EXPECT_EQ(bytes[16], bigEndian ? 1 : 0);
        // The metadata starts with the engine version string.
        EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 27), "3.5.6f4");
        // ... and the target platform in the file's byte order.
        ByteLayout nine(bigEndian);
        // The platform word sits at 28: 20 header bytes, seven characters of version and the
        // terminating zero.
        nine.U32(9);
        EXPECT_TRUE(std::equal(nine.bytes.begin(), nine.bytes.end(), bytes.begin() + 28));
    }
}

TEST(SerializedFileWriter, RoundTripsThroughTheReaderInBothByteOrders)
{
    for (bool longIdentifiers : {false, true})
        for (bool bigEndian : {false, true})
        {
            SerializedFileWriter writer = ThreeObjects(bigEndian);
            writer.SetLongIdentifiers(longIdentifiers);
            std::vector<uint8_t> bytes = writer.Build();
            // Made before the file is opened, so that anything the reader logs while loading is
            // caught.
            LogCapture log;
            auto file = OpenInMemory(bytes);
            ASSERT_TRUE(file) << log.All();
            EXPECT_TRUE(log.Empty()) << log.All();
            EXPECT_EQ(file->IsBigEndian(), bigEndian);

            const auto& objects = file->GetObjects();
            ASSERT_EQ(objects.size(), 3u);
            // Added as 20, 2, 7, but the file lists them by ascending path ID.
            EXPECT_EQ(objects[0].pathID, 2);
            EXPECT_EQ(objects[1].pathID, 7);
            EXPECT_EQ(objects[2].pathID, 20);
            EXPECT_EQ(file->GetClassID(20), 4);
            EXPECT_EQ(file->GetClassID(7), 114);
            const SerializedFile::ObjectInfo* info = file->FindObject(20);
            ASSERT_EQ(info->byteSize, 3u);
            // The reader's start counts from the beginning of the file, as the next lines index
            // the whole buffer with it. It is aligned only if the data section is too.
            EXPECT_EQ(info->byteStart % 8, 0u);
            EXPECT_EQ(bytes[info->byteStart + 2], 3);
            EXPECT_EQ(bytes[file->FindObject(2)->byteStart + 8], 9);

            ASSERT_EQ(file->GetExternalCount(), 2u);
            EXPECT_EQ(file->GetExternal(0).secondPathName, "second");
            EXPECT_EQ(file->GetExternal(0).guid[0], 0xA1B2C3D4u);
            EXPECT_EQ(file->GetExternal(0).type, 3);
            EXPECT_EQ(file->GetExternal(0).pathName, "sharedassets0.assets");
            EXPECT_EQ(file->GetExternal(1).pathName, "library/orvex default resources");
        }
}

TEST(SerializedFileWriter, ReplacesAnObjectWithTheSamePathID)
{
    SerializedFileWriter writer;
    writer.AddObjectData(5, 1, {1});
    // Class and size both differ from the first call, so the checks below show that the whole
    // object was replaced and not just its data.
    writer.AddObjectData(5, 2, {1, 2});
    auto file = OpenInMemory(writer.Build());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->GetObjects().size(), 1u);
    EXPECT_EQ(file->GetClassID(5), 2);
    EXPECT_EQ(file->FindObject(5)->byteSize, 2u);
}

TEST(SerializedFileWriter, VersionAndTargetSettingsReachTheReader)
{
    SerializedFileWriter writer;
    writer.AddObjectData(1, 1, {0, 0, 0, 0});
    writer.SetEngineVersion("2.6.1f3");
    LogCapture log;
    EXPECT_FALSE(OpenInMemory(writer.Build()));
    EXPECT_TRUE(log.Contains("Actual version: 2.6.1f3."));

    // Puts back a version the reader accepts, so that the second refusal can only come from the
    // platform.
    writer.SetEngineVersion("3.5.6f4");
    writer.SetTargetPlatform(13);
    EXPECT_FALSE(OpenInMemory(writer.Build()));
    EXPECT_TRUE(log.Contains("File's Build target is: 13"));
}

TEST(SerializedFileWriter, WritesToDiskForTheFileReader)
{
    TemporaryFile disk({});
    ASSERT_TRUE(ThreeObjects(false).WriteToFile(disk.path));
    auto file = OpenFromDisk(disk.path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetObjects().size(), 3u);

    // The parent folder does not exist, so opening fails and WriteToFile returns false before it
    // writes anything.
    LogCapture log;
    EXPECT_FALSE(ThreeObjects(false).WriteToFile("/nonexistent/folder/file.assets"));
    EXPECT_TRUE(log.Contains("Failed to open file at path: /nonexistent/folder/file.assets"));
}
