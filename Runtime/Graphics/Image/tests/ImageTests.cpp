/*
 * Tests for views, blits, reformatting, mip chains, padding and block copies. Most cases fill a
 * small image with known bytes, run one operation and compare single pixels with values worked out
 * by hand. Sentinel values in the destination show which bytes an operation must leave alone.
 * Logged errors are gathered in a shared list through a log listener.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Shared by the whole file, so a test must clear it before it counts errors.
std::vector<std::string> gErrors;

// Keeps error messages and ignores other log types. Text beyond 255 characters is cut off by the
// buffer.
void CollectErrors(LogType type, const char* format, va_list args)
{
    char buffer[256];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (type == LogType_Error)
        gErrors.push_back(buffer);
}

// Sets every byte of each pixel to the same value, going row by row so that the stride is
// respected.
void Fill(const ImageReference& image, uint8_t value)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        std::fill_n(image.GetRowPtr(y), image.GetWidth() * GetBytesFromTextureFormat(image.GetFormat()), value);
}

// Returns the raw bytes in memory order, so expected values depend on the layout of the format.
std::vector<uint8_t> Pixel(const ImageReference& image, int x, int y)
{
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    const uint8_t* p = image.GetRowPtr(y) + x * bpp;
    return std::vector<uint8_t>(p, p + bpp);
}
}

// Each case checks whether the constructor keeps or drops the pointer. Float views keep theirs
// although blits refuse them, while Alpha16 has a pixel size but is not convertible.
TEST(ImageReference, OnlyConvertibleViewsKeepTheirPixels)
{
    uint8_t pixels[64] = {};
    struct Case { int width, height, format; bool keeps; };
    const Case cases[] = {
        {2, 2, kTexFormatRGBA32, true}, {2, 2, kTexFormatBGRA32, true}, {2, 2, kTexFormatARGBFloat, true},
        {2, 2, kTexFormatAlpha16, false}, {4, 4, kTexFormatDXT1, false}, {4, 4, kTexFormatPVRTC4RGB, false},
        {0, 2, kTexFormatRGBA32, false}, {2, -1, kTexFormatRGBA32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.keeps, ImageReference(c.width, c.height, 8, c.format, pixels).GetImageData() != nullptr)
            << c.width << "x" << c.height << " format " << c.format;

    // A blit from a view without pixels leaves the destination as it was.
    Image destination(2, 2, kTexFormatRGBA32);
    Fill(destination, 7);
    BlitImage(destination, ImageReference(2, 2, 4, kTexFormatAlpha16, pixels));
    EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 7}), Pixel(destination, 1, 1));
}

// Covers a clip inside the image, one that crosses its edges, one that starts beyond it and one on
// a view without pixels.
TEST(ImageReference, ClipClampsToTheImage)
{
    Image image(8, 4, kTexFormatRGB24);
    const ImageReference inside = image.ClipImage(2, 1, 3, 2);
    EXPECT_EQ(3, inside.GetWidth());
    EXPECT_EQ(2, inside.GetHeight());
    EXPECT_EQ(image.GetRowBytes(), inside.GetRowBytes());
    // Row 1 plus two pixels of 3 bytes each.
    EXPECT_EQ(image.GetRowPtr(1) + 6, inside.GetImageData());

    const ImageReference cut = image.ClipImage(6, -3, 10, 10);
    // Only 8 - 6 = 2 columns remain, and the origin -3 moves to 0, which leaves all 4 rows.
    EXPECT_EQ(2, cut.GetWidth());
    EXPECT_EQ(4, cut.GetHeight());
    // Column 9 is clamped to 8, the image width, so nothing is left.
    EXPECT_EQ(0, image.ClipImage(9, 0, 2, 2).GetWidth());

    // An empty clip still reports the format of its parent.
    const ImageReference empty = ImageReference(4, 4, 8, kTexFormatDXT5, nullptr).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(0, empty.GetWidth());
    EXPECT_EQ(kTexFormatDXT5, empty.GetFormat());
}

// One pixel of known colour through every pair of integer formats: channels move by their masks.
TEST(BlitImage, ConvertsChannelsBetweenFormats)
{
    // Channels are either 0 or full, values that survive any bit width exactly, so the bytes can
    // be compared without tolerance. In RGB565 the word is 0xF81F, stored low byte first.
    struct Case { int format; std::vector<uint8_t> bytes; };
    // Opaque red 255, green 0, blue 255 (alpha 255 where the format has one).
    const Case cases[] = {
        {kTexFormatRGB24, {255, 0, 255}},
        {kTexFormatBGR24, {255, 0, 255}},
        {kTexFormatRGBA32, {255, 0, 255, 255}},
        {kTexFormatARGB32, {255, 255, 0, 255}},
        {kTexFormatBGRA32, {255, 0, 255, 255}},
        {kTexFormatARGB4444, {0x0F, 0xFF}},
        {kTexFormatRGB565, {0x1F, 0xF8}},
    };
    for (const Case& from : cases)
        for (const Case& to : cases)
        {
            // Pairs of equal formats take the row copy, and the others go through the codecs.
            Image source(1, 1, from.format), destination(1, 1, to.format);
            std::copy(from.bytes.begin(), from.bytes.end(), source.GetImageData());
            BlitImage(destination, source);
            EXPECT_EQ(to.bytes, Pixel(destination, 0, 0)) << from.format << " -> " << to.format;
        }

    // Alpha-only data keeps its alpha and reads as white.
    Image alpha(1, 1, kTexFormatAlpha8), rgba(1, 1, kTexFormatRGBA32);
    alpha.GetImageData()[0] = 0x40;
    BlitImage(rgba, alpha);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 0x40}), Pixel(rgba, 0, 0));
}

// A 4x4 source fills just one corner of the 8x8 target. Pixel (3, 3) is the last one inside, and
// (4, 0) and (0, 4) are the first ones outside along each axis. Alpha becomes 255 because RGB24
// stores none.
TEST(BlitImage, CopyWritesOnlyTheOverlap)
{
    Image source(4, 4, kTexFormatRGB24), destination(8, 8, kTexFormatRGBA32);
    Fill(source, 10);
    Fill(destination, 99);
    BlitImage(destination, source, kImageBlitCopy);
    EXPECT_EQ((std::vector<uint8_t>{10, 10, 10, 255}), Pixel(destination, 3, 3));
    EXPECT_EQ((std::vector<uint8_t>{99, 99, 99, 99}), Pixel(destination, 4, 0));
    EXPECT_EQ((std::vector<uint8_t>{99, 99, 99, 99}), Pixel(destination, 0, 4));
}

TEST(BlitImage, ScalesNearestAndBilinear)
{
    // A 2x1 image, black then white, widened to 4x1.
    Image source(2, 1, kTexFormatAlpha8);
    // Nearest reads columns 0, 0, 1, 1. Bilinear samples at 0, 0.25, 0.75 and 1 after clamping,
    // which gives 0, 50, 150 and 200.
    source.GetImageData()[0] = 0;
    source.GetImageData()[1] = 200;
    Image nearest(4, 1, kTexFormatAlpha8), bilinear(4, 1, kTexFormatAlpha8);
    BlitImage(nearest, source, kImageBlitClosest);
    BlitImage(bilinear, source, kImageBlitBilinearScale);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 200, 200}),
              std::vector<uint8_t>(nearest.GetImageData(), nearest.GetImageData() + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 50, 150, 200}),
              std::vector<uint8_t>(bilinear.GetImageData(), bilinear.GetImageData() + 4));
}

// The refusal must log exactly one error and leave the destination unchanged.
TEST(BlitImage, FloatFormatsAreRefused)
{
    Image source(2, 2, kTexFormatARGBFloat), destination(2, 2, kTexFormatRGBA32);
    Fill(source, 1);
    Fill(destination, 5);
    gErrors.clear();
    AddLogListener(CollectErrors);
    BlitImage(destination, source);
    // Removed before the assertion, because a failing ASSERT leaves the test at once and the
    // listener would stay registered.
    ClearLogListeners();
    ASSERT_EQ(1u, gErrors.size());
    EXPECT_NE(std::string::npos, gErrors[0].find("Float blitting is not supported in the standalone player"));
    EXPECT_EQ((std::vector<uint8_t>{5, 5, 5, 5}), Pixel(destination, 0, 0));
}

// The image serves as its own source, which works because the old buffer outlives the blit.
TEST(Image, ReformatConvertsInPlace)
{
    Image image(2, 2, kTexFormatRGB24);
    Fill(image, 40);
    image.ReformatIfNeeded(4, 4, kTexFormatRGBA32, kImageBlitClosest);
    EXPECT_EQ(16, image.GetRowBytes());
    EXPECT_EQ((std::vector<uint8_t>{40, 40, 40, 255}), Pixel(image, 3, 3));

    // Nothing differs this time, so the same buffer must remain in place.
    uint8_t* before = image.GetImageData();
    image.ReformatIfNeeded(4, 4, kTexFormatRGBA32);
    EXPECT_EQ(before, image.GetImageData());

    // DXT1 cannot be a blit target, so the image gives up its pixels.
    image.ReformatImage(image, 4, 4, kTexFormatDXT1);
    EXPECT_EQ(nullptr, image.GetImageData());
}

TEST(Image, MipChainAveragesEachLevel)
{
    // 4x2 Alpha8: level 0 rows 0..3 / 4..7, level 1 is 2x1, level 2 is 1x1.
    uint8_t pixels[8 + 2 + 1 + 16] = {0, 40, 80, 120, 0, 40, 80, 120};
    // Both rows are equal, so level 1 averages pairs of columns: 0 and 40 give 20, 80 and 120 give
    // 100. Level 2 averages those to 60.
    CreateMipMap(pixels, 4, 2, 1, 1, kTexFormatAlpha8);
    EXPECT_EQ(20, pixels[8]);
    EXPECT_EQ(100, pixels[9]);
    EXPECT_EQ(60, pixels[10]);
}

TEST(Image, PadRepeatsTheEdges)
{
    Image image(8, 8, kTexFormatAlpha8);
    Fill(image, 0);
    // Each used pixel gets a distinct non-zero value, so a wrong source pixel or an unpadded zero
    // shows up.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.GetRowPtr(y)[x] = static_cast<uint8_t>(10 * y + x + 1);
    PadImage(image, 5, 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Padding should act like clamping the coordinates to the used area: pixel (7, 7)
            // takes column 4 of row 2, which is 10 * 2 + 4 + 1 = 25.
            const int sy = std::min(y, 2), sx = std::min(x, 4);
            EXPECT_EQ(10 * sy + sx + 1, image.GetRowPtr(y)[x]) << x << "," << y;
        }
}

TEST(Image, BlockCopyZeroFillsTheLargerGrid)
{
    // DXT1 8x4 (two 8-byte blocks) into a 16x8 grid (four by two blocks).
    uint8_t source[16];
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    // The 0xAA filler differs from both the source bytes and zero, so bytes that were never
    // written stand out.
    std::vector<uint8_t> destination(64, 0xAA);
    CopyImageBlocks(kTexFormatDXT1, source, 8, 4, destination.data(), 16, 8, true);
    // A destination block row is 32 bytes. The first 16 come from the source; the rest of that row
    // and the whole second row must be zero.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(i < 16 ? i + 1 : 0, destination[i]) << i;

    std::vector<uint8_t> kept(64, 0xAA);
    CopyImageBlocks(kTexFormatDXT1, source, 8, 4, kept.data(), 16, 8, false);
    // Checks the first and last bytes outside the copied blocks, which must keep the filler when
    // zero filling is off.
    EXPECT_EQ(0xAA, kept[16]);
    EXPECT_EQ(0xAA, kept[63]);
}
