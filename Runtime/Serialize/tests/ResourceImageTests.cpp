/*
 * Checks how ResourceImage serves side files: loaded into memory whole, or streamed, where only
 * the path is kept. FetchData hands out pointers into the loaded bytes, and null for a range that
 * leaves them. The last test passes images through SerializedFile::InitializeRead, which takes
 * them over whether or not the open succeeds.
 */
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/tests/HandLaidFile.h"
#include "tests/fixtures/LogCapture.h"
#include "Runtime/Serialize/tests/SerializedFileTestUtils.h"

#include <gtest/gtest.h>

TEST(ResourceImage, InMemoryImageHoldsTheWholeFile)
{
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    TemporaryFile side(bytes, ".resG");
    ResourceImage image(side.path, false);
    ASSERT_EQ(image.GetSize(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.GetData()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);

    // A range may end exactly at the image's end: 4990 + 10 = 5000 passes, 5001 does not. The last
    // call's offset plus size wraps round to 1, so a check on the plain sum would let it through.
    EXPECT_EQ(image.FetchData(4990, 10), image.GetData() + 4990);
    EXPECT_EQ(image.FetchData(4990, 11), nullptr);
    EXPECT_EQ(image.FetchData(size_t(-1), 2), nullptr);
}

TEST(ResourceImage, StreamedImageKeepsOnlyItsPath)
{
    TemporaryFile side({1, 2, 3}, ".resS");
    ResourceImage image(side.path, true);
    EXPECT_TRUE(image.IsStreamed());
    EXPECT_EQ(image.GetPath(), side.path);
    EXPECT_EQ(image.GetData(), nullptr);
    EXPECT_EQ(image.FetchData(0, 1), nullptr);
}

TEST(ResourceImage, UnreadableImageIsReported)
{
    LogCapture log;
    ResourceImage image("/nonexistent/file.res", false);
    EXPECT_TRUE(log.Contains("Resource image couldn't be loaded completely"));
    EXPECT_EQ(image.GetData(), nullptr);
}

TEST(ResourceImage, SerializedFileOwnsItsImagesEvenWhenTheOpenFails)
{
    HandLaidFile hand;
    hand.objects = {{1, 0, 4, 1, 1, 0}};
    hand.data.assign(4, 0);
    TemporaryFile disk(hand.Build());
    disk.AddSideFile(".res", {9, 8, 7});
    {
        ResourceImage* images[kResourceImageCount] = {nullptr, new ResourceImage(disk.path + ".res", false), nullptr};
        SerializedFile file;
        ASSERT_TRUE(file.InitializeRead(disk.path, images, 7168, 4, 0));
        ASSERT_NE(file.GetResourceImage(kResourceImage), nullptr);
        EXPECT_EQ(file.GetResourceImage(kResourceImage)->GetData()[2], 7);
        EXPECT_EQ(file.GetResourceImage(kResourceImageGPU), nullptr);
    }
    {
        TemporaryFile broken({1, 2, 3});
        // Nothing here deletes the image, although the three-byte file is refused as too short for
        // a header.
        ResourceImage* images[kResourceImageCount] = {new ResourceImage(disk.path + ".res", false), nullptr, nullptr};
        SerializedFile file;
        EXPECT_FALSE(file.InitializeRead(broken.path, images, 7168, 4, 0)); // leak-checked under the sanitizers
    }
}
