/*
 * Checks video textures, the YCbCr lookup tables and heightmap sampling against exact numbers. The
 * video tests use a fixture that creates a fresh RecordingGfxDevice, drive a small test source
 * through InitVideoMemory, Update and UploadFrame, and then compare the texture's getters with the
 * uploads, sub-uploads, sampler settings and deletions the device recorded. The table and
 * heightmap tests at the end use neither the fixture nor a device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/Heightmap.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/VideoTexture.h"
#include "Runtime/Graphics/tests/RecordingGfxDevice.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
// A video source that writes a counter into every pixel of each frame.
class CountingVideoTexture : public BaseVideoTexture
{
public:
    CountingVideoTexture() : BaseVideoTexture(kMemTexture, kCreateObjectDefault) {}
    void Update() override
    {
        // Counts calls, so the player loop test can tell an updated texture from a skipped one.
        ++updates;
        if (!GetImageBuffer())
            InitVideoMemory(4, 4);   // the first frame tells the size
        // Pixels encode their position as y * 1000 + x, so row 359, column 479 holds 359479. The
        // loop covers the data size only and steps rows by the buffer width, which leaves the
        // border for UploadFrame to fill.
        for (int y = 0; y < GetDataHeight(); ++y)
            for (int x = 0; x < GetDataWidth(); ++x)
                GetImageBuffer()[y * GetBufferWidth() + x] = (uint32_t)(y * 1000 + x);
        UploadFrame();
    }
    int updates = 0;
};

class VideoTextureTest : public ::testing::Test
{
protected:
    // The object model has to be ready before a test constructs its first texture. A new device
    // per test also means the recorded lists start out empty.
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        device = std::make_unique<RecordingGfxDevice>();
    }
    // Textures are locals of the test bodies, so they are destroyed before this runs and can still
    // delete their device texture through the device.
    void TearDown() override { device.reset(); }
    std::unique_ptr<RecordingGfxDevice> device;
};

TEST_F(VideoTextureTest, SizesBufferTextureAndUVScaleFromTheFirstFrame)
{
    struct Case
    {
        int width, height;
        int textureWidth, textureHeight, bufferWidth, bufferHeight;
        float scaleX, scaleY;
    };
    // Texture sides are rounded up to a power of two, and the buffer gets one extra column and row
    // where the texture has room. 480 x 360 gives a 512 x 512 texture, a 481 x 361 buffer and
    // scales 480 / 512 = 0.9375 and 360 / 512 = 0.703125. A side that is already a power of two,
    // such as 512 or 8, gets no border and scale 1.
    const Case cases[] = {
        { 480, 360, 512, 512, 481, 361, 0.9375f, 0.703125f },
        { 512, 512, 512, 512, 512, 512, 1.0f, 1.0f },
        { 20, 8, 32, 8, 21, 8, 0.625f, 1.0f },
    };
    for (const Case& c : cases)
    {
        CountingVideoTexture video;
        EXPECT_EQ(16, video.GetDataWidth()) << "described as 16 x 16 before the first frame";
        video.InitVideoMemory(c.width, c.height);
        EXPECT_EQ(c.textureWidth, video.GetTextureWidth());
        EXPECT_EQ(c.textureHeight, video.GetTextureHeight());
        EXPECT_EQ(c.bufferWidth, video.GetBufferWidth());
        EXPECT_EQ(c.bufferHeight, video.GetBufferHeight());
        EXPECT_FLOAT_EQ(c.scaleX, video.GetUVScaleX());
        EXPECT_FLOAT_EQ(c.scaleY, video.GetUVScaleY());
        EXPECT_EQ(c.textureWidth * c.textureHeight * 4, video.GetRuntimeMemorySize());
        // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
        ASSERT_FALSE(device->uploads.empty());
        const RecordingGfxDevice::Upload& upload = device->uploads.back();
        EXPECT_EQ(c.textureWidth, upload.width);
        EXPECT_EQ(kTexFormatARGB32, upload.format);
        EXPECT_EQ(1, upload.mipCount);
        EXPECT_EQ((uint8_t)255, upload.data[0]) << "opaque black in ARGB32";
        EXPECT_EQ((uint8_t)0, upload.data[1]);
        // The same four bytes 255, 0, 0, 0 read as one little-endian uint32_t.
        EXPECT_EQ(255u, video.GetImageBuffer()[0]);
        EXPECT_TRUE(video.DidUpdateThisFrame());
        ASSERT_FALSE(device->params.empty());
        EXPECT_EQ(kTexWrapClamp, device->params.back().wrap);
        EXPECT_FALSE(device->params.back().hasMipMaps);
    }
}

TEST_F(VideoTextureTest, UploadedFramesRepeatTheirLastRowAndColumnIntoTheBorder)
{
    CountingVideoTexture video;
    // Sizing the buffer first keeps Update from falling back to its own 4 x 4 size.
    video.InitVideoMemory(480, 360);
    video.Update();
    const uint32_t* buffer = video.GetImageBuffer();
    const int stride = video.GetBufferWidth();
    for (int row : { 0, 100, 359 })
        EXPECT_EQ(buffer[row * stride + 479], buffer[row * stride + 480]) << "row " << row;
    for (int column : { 0, 7, 479 })
        EXPECT_EQ(buffer[359 * stride + column], buffer[360 * stride + column]) << "column " << column;
    // InitVideoMemory records a full upload, so the single sub-upload comes from UploadFrame and
    // covers the whole buffer with its border.
    ASSERT_EQ(1u, device->subUploads.size());
    EXPECT_EQ(481, device->subUploads[0].width);
    EXPECT_EQ(361, device->subUploads[0].height);

    Image extracted(480, 360, kTexFormatARGB32);
    ASSERT_TRUE(video.ExtractImage(extracted));
    uint32_t pixel;
    // Copies the four bytes of the last data pixel instead of casting the row pointer, which
    // avoids alignment and aliasing trouble.
    std::memcpy(&pixel, extracted.GetRowPtr(359) + 479 * 4, 4);
    EXPECT_EQ(359u * 1000 + 479, pixel);

    CountingVideoTexture empty;
    Image none(16, 16, kTexFormatARGB32);
    EXPECT_FALSE(empty.ExtractImage(none)) << "no frame yet";
}

TEST_F(VideoTextureTest, ANewFrameSizeReplacesTheBuffer)
{
    CountingVideoTexture video;
    for (auto size : { std::make_pair(4, 4), std::make_pair(20, 8), std::make_pair(3, 30) })
    {
        video.InitVideoMemory(size.first, size.second);
        // The fill below starts one row ahead of this pointer, so the allocation must hold a spare
        // row in front of it as well as the border behind.
        ASSERT_NE(nullptr, video.GetImageBuffer());
        EXPECT_EQ(std::min(size.first + 1, video.GetTextureWidth()), video.GetBufferWidth());
        // Every pixel of the new buffer, border and spare row included, is writable.
        std::fill(video.GetImageBuffer() - video.GetBufferWidth(),
                  video.GetImageBuffer() + (size_t)video.GetBufferWidth() * video.GetBufferHeight(), 7u);
        video.UploadFrame();
    }
    LogCapture log;
    // 40000 * 40000 * 4 is 6,400,000,000 bytes, more than 32 bits can hold. The texture still has
    // its 3 x 30 buffer at this point, so a null pointer proves the old one was dropped.
    video.InitVideoMemory(40000, 40000);
    EXPECT_EQ(nullptr, video.GetImageBuffer()) << "a size that overflows leaves no buffer of the old size behind";
}

TEST_F(VideoTextureTest, PlayerLoopUpdatesOnlyPlayingTexturesAndClearsEveryFrameFlag)
{
    CountingVideoTexture playing, paused;
    // InitVideoMemory already raises the updated flag on both textures, which is why the paused
    // one can show that the loop clears it.
    playing.InitVideoMemory(4, 4);
    paused.InitVideoMemory(4, 4);
    playing.Play();
    paused.Play();
    paused.Pause();
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_EQ(1, playing.updates);
    EXPECT_EQ(0, paused.updates);
    EXPECT_TRUE(playing.DidUpdateThisFrame());
    EXPECT_FALSE(paused.DidUpdateThisFrame()) << "cleared though not updated";

    BaseVideoTexture::PauseAllVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
    // Playing again gives StopAllVideoTextures something to stop; after the pause it would pass
    // without doing anything.
    playing.Play();
    BaseVideoTexture::StopAllVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_EQ(1, playing.updates);

    int goneID = 0;
    {
        CountingVideoTexture gone;
        // Read while the texture is alive, to be compared with the deletion recorded when the
        // scope ends.
        goneID = gone.GetTextureID();
        gone.Play();
        BaseVideoTexture::UpdateAllVideoTextures();
        EXPECT_EQ(1, gone.updates);
    }
    BaseVideoTexture::UpdateAllVideoTextures();   // the destroyed texture left the list
    ASSERT_FALSE(device->deleted.empty());
    EXPECT_EQ(goneID, device->deleted.back()) << "the device texture is deleted with it";
}

TEST_F(VideoTextureTest, RefusesBuffersPastTheLimit)
{
    LogCapture log;
    CountingVideoTexture video;
    video.InitVideoMemory(40000, 40000);
    EXPECT_EQ(nullptr, video.GetImageBuffer());
    EXPECT_TRUE(log.Contains("integer overflow in multiplication"));
    // The size is refused before anything reaches the device.
    EXPECT_TRUE(device->uploads.empty());
}

TEST(VideoTextureTables, YCbCrConversion)
{
    const YUVToRGBTables& t = GetYUVToRGBTables();
    // Luma 16 is black and chroma 128 is neutral, so both map to 0.
    EXPECT_EQ(0, t.luma[16]);
    EXPECT_EQ(254, t.luma[235]);
    EXPECT_EQ(-19, t.luma[0]);
    EXPECT_EQ(0, t.crToRed[128]);
    EXPECT_EQ(-204, t.crToRed[0]);
    EXPECT_EQ(256, t.cbToBlue[255]);
    EXPECT_EQ(-258, t.cbToBlue[0]);
    // Sums of table entries leave the byte range: 254 + 256 = 510 at the top and -19 - 258 = -277
    // at the bottom. The probes at -384 and 639 lie beyond both.
    EXPECT_EQ(0, t.Clamp(-19));
    EXPECT_EQ(255, t.Clamp(278));
    EXPECT_EQ(100, t.Clamp(100));
    EXPECT_EQ(0, t.Clamp(-384));
    EXPECT_EQ(255, t.Clamp(639));
}

TEST(HeightmapSampling, HeightsAndInterpolation)
{
    // Height rises from 0 at x = 0 to 1 at x = 1 for either z, so the expected height equals u in
    // both triangles of the cell.
    Heightmap ramp(2, 2, Vector3f(1, 1, 1));
    ramp.SetHeight(1, 0, Heightmap::kMaxHeight);
    ramp.SetHeight(1, 1, Heightmap::kMaxHeight);
    Heightmap flat(3, 4, Vector3f(2, 50, 3));
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 4; ++z)
            flat.SetHeight(x, z, Heightmap::kMaxHeight);
    Heightmap steps(3, 3, Vector3f(1, 10, 1));
    // Integer division makes each step 3276, so sample (2, 2) stores 8 * 3276 and reads back as
    // about 7.9985 rather than 8. At u = v = 0.25 the point is the centre of the first cell,
    // halfway between samples 0 and 4, hence 2 steps.
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            steps.SetHeight(x, z, (int16_t)(Heightmap::kMaxHeight / 10 * (x + 3 * z)));
    struct Case
    {
        const char* what;
        const Heightmap* map;
        float u, v, height;
    };
    const Case cases[] = {
        { "upper triangle", &ramp, 0.75f, 0.25f, 0.75f },
        { "lower triangle", &ramp, 0.25f, 0.75f, 0.25f },
        { "on the diagonal", &ramp, 0.5f, 0.5f, 0.5f },
        { "corner sample", &ramp, 1.0f, 0.0f, 1.0f },
        { "flat anywhere", &flat, 0.3f, 0.8f, 50.0f },
        { "u = v = 1 reads the last sample", &steps, 1.0f, 1.0f, 8.0f * (3276.0f * 10 / 32766) },
        { "middle of a cell", &steps, 0.25f, 0.25f, 2.0f * (3276.0f * 10 / 32766) },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.height, c.map->GetInterpolatedHeight(c.u, c.v), 1e-4) << c.what;

    EXPECT_FLOAT_EQ(50.0f, flat.GetHeight(-5, 99)) << "reads past the grid clamp";
    // Size counts cells, not samples: (3 - 1) * 2 = 4 along x and (4 - 1) * 3 = 9 along z.
    const Vector3f size = flat.GetSize();
    EXPECT_FLOAT_EQ(4.0f, size.x);
    EXPECT_FLOAT_EQ(50.0f, size.y);
    EXPECT_FLOAT_EQ(9.0f, size.z);
}
}
