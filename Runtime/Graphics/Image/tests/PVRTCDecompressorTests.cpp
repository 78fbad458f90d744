#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Image/PVRTCDecompressor.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
struct Block { uint32_t modulation, colours; };

// Blocks in memory (twiddled) order.
std::vector<uint8_t> Blocks(const std::vector<Block>& blocks)
{
    std::vector<uint8_t> bytes;
    for (const Block& b : blocks)
        for (uint32_t word : {b.modulation, b.colours})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return bytes;
}

std::vector<uint8_t> Decode(int format, int width, int height, const std::vector<uint8_t>& source)
{
    EXPECT_EQ(CalculateImageSize(width, height, format), source.size());
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0x5A);
    EXPECT_TRUE(DecompressPVRTC(format, width, height, source.data(), out.data()));
    return out;
}

const uint8_t* At(const std::vector<uint8_t>& pixels, int width, int x, int y) { return &pixels[(y * width + x) * 4]; }

const uint32_t kOpaqueBlackA = 0x8000, kOpaqueWhiteB = 0xFFFF0000u, kOpaqueBlackB = 0x80000000u;
}

TEST(PVRTC, UniformWhiteBlocksDecodeToWhite)
{
    const Block white = {0x12345678, 0xFFFFFFFE};
    for (int format : {kTexFormatPVRTC4RGB, kTexFormatPVRTC4RGBA})
    {
        const std::vector<uint8_t> pixels = Decode(format, 8, 8, Blocks({white, white, white, white}));
        for (uint8_t byte : pixels)
            ASSERT_EQ(255, byte);
    }
    // 4x4 still reads a 2x2 block grid.
    const std::vector<uint8_t> small = Decode(kTexFormatPVRTC4RGB, 4, 4, Blocks({white, white, white, white}));
    EXPECT_EQ(64u, small.size());
    EXPECT_EQ(255, small[63]);
}

// Black A, white B: a pixel's grey is its own block's two-bit weight 0, 3, 5 or 8 eighths.
TEST(PVRTC, FourBitModulationSelectsTheWeight)
{
    // Each row of every block holds the values 0, 1, 2, 3.
    const Block block = {0xE4E4E4E4, kOpaqueWhiteB | kOpaqueBlackA};
    const std::vector<uint8_t> pixels = Decode(kTexFormatPVRTC4RGBA, 8, 8, Blocks({block, block, block, block}));
    const uint8_t expected[4] = {0, 95, 159, 255};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = At(pixels, 8, x, y);
            EXPECT_EQ(expected[x & 3], p[0]) << x << "," << y;
            EXPECT_EQ(p[0], p[2]);
            EXPECT_EQ(255, p[3]);
        }
}

TEST(PVRTC, PunchThroughClearsAlpha)
{
    const Block block = {0xAAAAAAAA, 0xFFFFFFFF};
    const std::vector<uint8_t> pixels = Decode(kTexFormatPVRTC4RGBA, 8, 8, Blocks({block, block, block, block}));
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(0, pixels[i * 4 + 3]) << i;
        EXPECT_EQ(255, pixels[i * 4]) << i;
    }
}

// Only the block at grid (1, 0) - memory block 2 - has a red colour A; every pixel blends
// the four blocks around it, wrapping at the edges.
TEST(PVRTC, FourBitColoursInterpolateBetweenTwiddledBlocks)
{
    const Block black = {0, kOpaqueBlackB | kOpaqueBlackA};
    const Block red = {0, kOpaqueBlackB | 0xFC00};
    const std::vector<uint8_t> pixels = Decode(kTexFormatPVRTC4RGB, 8, 8, Blocks({black, black, red, black}));
    struct Case { int x, y; uint8_t red; };
    const Case cases[] = {{2, 2, 0}, {6, 2, 255}, {4, 2, 127}, {4, 4, 63}, {0, 0, 63}, {6, 6, 0}, {5, 2, 191}};
    for (const Case& c : cases)
    {
        const uint8_t* p = At(pixels, 8, c.x, c.y);
        EXPECT_EQ(c.red, p[0]) << c.x << "," << c.y;
        EXPECT_EQ(0, p[1]);
        EXPECT_EQ(255, p[3]);
    }
}

TEST(PVRTC, TranslucentColoursWidenToFiveBits)
{
    // Colour A and B translucent: alpha 7 -> 14, red/green 15 -> 31, blue: A's 3 bits 7 -> 31,
    // B's 4 bits 8 -> 16 | 1 = 17. Weight 0 everywhere, so the pixels show colour A.
    const uint32_t a = (7 << 12) | (15 << 8) | (15 << 4) | 0xE;
    const uint32_t b = (7u << 12) | (0 << 8) | (0 << 4) | 8;
    const Block onlyA = {0, (b << 16) | a};
    const Block onlyB = {0xFFFFFFFF, (b << 16) | a};
    const std::vector<uint8_t> pixelsA = Decode(kTexFormatPVRTC4RGBA, 8, 8, Blocks({onlyA, onlyA, onlyA, onlyA}));
    const uint8_t* p = At(pixelsA, 8, 3, 3);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 238}), std::vector<uint8_t>(p, p + 4));

    const std::vector<uint8_t> pixelsB = Decode(kTexFormatPVRTC4RGBA, 8, 8, Blocks({onlyB, onlyB, onlyB, onlyB}));
    p = At(pixelsB, 8, 3, 3);
    // Blue 17 -> 17 * 16 >> 1 = 136, + 136 >> 5 = 140.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 140, 238}), std::vector<uint8_t>(p, p + 4));
}

TEST(PVRTC, TwoBitDirectModulation)
{
    // Mode bit clear: each modulation bit is weight 0 or 8; rows 0 and 1 of every block set.
    const Block block = {0x0000FFFF, kOpaqueWhiteB | kOpaqueBlackA};
    const std::vector<uint8_t> pixels = Decode(kTexFormatPVRTC2RGB, 16, 8, Blocks({block, block, block, block}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ((y & 3) < 2 ? 255 : 0, At(pixels, 16, x, y)[1]) << x << "," << y;
}

TEST(PVRTC, TwoBitInterpolatedModulationAveragesNeighbours)
{
    // Mode bit set: stored cells (x ^ y even) of rows 0 and 2 hold 3, of rows 1 and 3 hold 0;
    // every other cell averages its four neighbours, (0 + 0 + 8 + 8 + 2) / 4 = 4 eighths.
    const Block block = {0x00FF00FF, kOpaqueWhiteB | kOpaqueBlackA | 1};
    const std::vector<uint8_t> pixels = Decode(kTexFormatPVRTC2RGBA, 16, 8, Blocks({block, block, block, block}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool stored = ((x ^ y) & 1) == 0;
            const int expected = !stored ? 127 : ((y & 1) == 0 ? 255 : 0);
            EXPECT_EQ(expected, At(pixels, 16, x, y)[0]) << x << "," << y;
        }
}

TEST(PVRTC, TwoBitNonSquareGridTwiddlesXAboveY)
{
    // 32x8 is a 4x2 grid; grid (1, 0) is memory block 2 (red), grid (2, 0) is block 4 (green).
    const Block black = {0, kOpaqueBlackB | kOpaqueBlackA};
    const Block red = {0, kOpaqueBlackB | 0xFC00};
    const Block green = {0, kOpaqueBlackB | 0x83E0};
    const std::vector<uint8_t> pixels =
        Decode(kTexFormatPVRTC2RGB, 32, 8, Blocks({black, black, red, black, green, black, black, black}));
    const uint8_t* centreOfRed = At(pixels, 32, 12, 2);
    const uint8_t* centreOfGreen = At(pixels, 32, 20, 2);
    EXPECT_EQ(255, centreOfRed[0]);
    EXPECT_EQ(0, centreOfRed[1]);
    EXPECT_EQ(0, centreOfGreen[0]);
    EXPECT_EQ(255, centreOfGreen[1]);
}

TEST(PVRTC, OtherFormatsAreRefusedUntouched)
{
    std::vector<uint8_t> source(64, 0), destination(64, 0x33);
    for (int format : {kTexFormatETC1RGB, kTexFormatDXT1, kTexFormatRGBA32})
        EXPECT_FALSE(DecompressPVRTC(format, 4, 4, source.data(), destination.data()));
    EXPECT_FALSE(DecompressPVRTC(kTexFormatPVRTC4RGB, 6, 4, source.data(), destination.data()));
    EXPECT_EQ(std::vector<uint8_t>(64, 0x33), destination);
}
