/*
 * Pins the texture format helpers to literal expected values: byte sizes, mip chains, bytes per
 * pixel, valid format numbers and the linear to gamma curve. Most tests walk a table and stream
 * the failing case's inputs into the message.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Graphics/Image/TextureFormat.h"

TEST(TextureFormat, ImageSizesFollowEachFormatsRule)
{
    struct Case { int width, height, format; size_t bytes; };
    // Partly covered blocks count as whole ones: 5x5 in format 10 takes two blocks a side, so 4 *
    // 8 = 32 bytes, and 1x1 still takes 8. Format 3 rows have no padding: 3x1 is 3 * 3 = 9 bytes.
    const Case cases[] = {
        {4, 4, 32, 32}, {16, 16, 32, 128}, {1, 1, 32, 32}, {8, 8, 30, 32}, {2, 2, 34, 8},
        {5, 5, 10, 32}, {1, 1, 10, 8}, {5, 5, 12, 64}, {5, 5, 36, 64}, {256, 256, 4, 262144},
        {3, 1, 3, 9}, {7, 7, 13, 32}, {5, 5, 14, 64}, {5, 5, 19, 256}, {4, 4, 38, 0},
        {2, 3, 6, 96}, {3, 3, 37, 36},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.width, c.height, c.format))
            << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormat, MipChainsAndCounts)
{
    // Levels of 16, 4 and 1 pixels: 21 * 4 bytes = 84.
    EXPECT_EQ(84u, CalculateImageSizeWithMips(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(16u + 4u, CalculateMipMapOffset(4, 4, kTexFormatAlpha8, 2));
    // A zero side gives offset 0 instead of counting the other side's levels.
    EXPECT_EQ(0u, CalculateMipMapOffset(0, 4, kTexFormatAlpha8, 2));
    // PVRTC levels never shrink below their minimum block grid.
    EXPECT_EQ(32u * 4, CalculateImageSizeWithMips(8, 8, kTexFormatPVRTC4RGB));
    // Sizes past 32 bits do not wrap, so callers can refuse them.
    EXPECT_EQ(size_t(40000) * 40000 * 16, CalculateImageSize(40000, 40000, kTexFormatARGBFloat));

    struct Case { int w, h, d, count; };
    // The largest of the three sides decides, halving with rounding down: 300, 150, 75, 37, 18, 9,
    // 4, 2, 1 is 9 levels.
    const Case counts[] = {{1, 1, 1, 1}, {256, 16, 1, 9}, {300, 1, 1, 9}, {1023, 1, 1, 10}, {1, 2, 64, 7}};
    for (const Case& c : counts)
        EXPECT_EQ(c.count, CalculateMipMapCount3D(c.w, c.h, c.d)) << c.w << "x" << c.h << "x" << c.d;
}

TEST(TextureFormat, PixelBytesAndValidity)
{
    // Indexed by format number; 0 stands for formats without a whole number of bytes per pixel and
    // for number 0 itself.
    const int bytes[] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};
    for (int format = 0; format <= 12; ++format)
        EXPECT_EQ(bytes[format], GetBytesFromTextureFormat(format)) << format;
    EXPECT_EQ(4, GetBytesFromTextureFormat(kTexFormatBGRA32));
    EXPECT_EQ(0, GetBytesFromTextureFormat(kTexFormatPVRTC4RGBA));
    EXPECT_EQ(30, GetRowBytesFromWidthAndFormat(10, kTexFormatRGB24));

    for (int format = -1; format <= 42; ++format)
    {
        const bool valid = (format >= 1 && format <= 20) || (format >= 30 && format <= 40);
        EXPECT_EQ(valid, IsValidTextureFormat(format)) << format;
    }
}

TEST(TextureFormat, LinearToGammaCurve)
{
    EXPECT_EQ(0.0f, LinearToGammaSpace(-1.0f));
    EXPECT_FLOAT_EQ(12.92f * 0.003f, LinearToGammaSpace(0.003f));
    EXPECT_NEAR(0.7353f, LinearToGammaSpace(0.5f), 1e-3f);
    EXPECT_NEAR(1.0f, LinearToGammaSpace(1.0f), 1e-5f);
    // Above 1 the curve is a bare power, without the scale and offset used below it.
    EXPECT_FLOAT_EQ(std::pow(2.0f, 0.41666f), LinearToGammaSpace(2.0f));
}
