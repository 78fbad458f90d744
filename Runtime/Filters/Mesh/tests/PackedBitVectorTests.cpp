/*
 * Checks the bit-packed vectors for floats, integers and quaternions, both ways: values are
 * packed, the width and where given the exact bytes are compared, and the result is unpacked
 * again. The exact bytes matter because a round trip alone would not notice a change of stored
 * format. The last test covers Validate, which judges the count, width and data size of a vector
 * before anything is unpacked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Filters/Mesh/PackedBitVector.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
struct FloatCase
{
    std::vector<float> values;
    int bits;
    bool widen;
    int expectedBits;
    std::vector<uint8_t> expectedBytes; // empty: not checked
    std::vector<float> expectedValues;
};

class PackedFloats : public ::testing::TestWithParam<FloatCase> {};

TEST_P(PackedFloats, PackBitExactAndUnpack)
{
    const FloatCase& c = GetParam();
    PackedFloatVector vector;
    PackFloatBitVector(vector, c.values.data(), 1, sizeof(float), uint32_t(c.values.size()), c.bits, c.widen);
    EXPECT_EQ(vector.m_BitSize, c.expectedBits);
    EXPECT_EQ(vector.m_NumItems, c.values.size());
    // Bits are rounded up to whole bytes: three items of two bits are 6 bits and take (6 + 7) / 8
    // = 1 byte.
    EXPECT_EQ(vector.m_Data.size(), (c.values.size() * c.expectedBits + 7) / 8);
    if (!c.expectedBytes.empty())
        EXPECT_EQ(vector.m_Data, c.expectedBytes);
    std::vector<float> out(c.values.size());
    UnpackFloatBitVector(vector, out.data(), 1, sizeof(float));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], c.expectedValues[i], 1e-6) << i;
}

// In the first case 0.5 scales to 1.5 of 3 and is stored as 1, which is why it comes back as a
// third. In the second the range is zero: all items are stored as 0 and the common value must
// still return.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedFloats,
    ::testing::Values(
        // Items 0, 1, 3 in two bits each: 00 10 11 from the low bit up.
        FloatCase{{0.0F, 0.5F, 1.0F}, 2, false, 2, {0x34}, {0.0F, 1.0F / 3.0F, 1.0F}},
        FloatCase{{2.5F, 2.5F, 2.5F}, 8, false, 8, {0, 0, 0}, {2.5F, 2.5F, 2.5F}},
        // A range of 4 adds two bits, a range of 0.5 takes one away.
        FloatCase{{-1.0F, 3.0F}, 16, true, 18, {}, {-1.0F, 3.0F}},
        FloatCase{{0.25F, 0.75F}, 16, true, 15, {}, {0.25F, 0.75F}},
        // Three-bit items cross a byte: the 7 sits in bits 3 to 5, the last item in bits 6 to 8.
        FloatCase{{0.0F, 1.0F, 0.0F}, 3, false, 3, {0x38, 0x00}, {0.0F, 1.0F, 0.0F}}));

struct IntCase
{
    std::vector<uint32_t> values;
    int expectedBits;
    std::vector<uint8_t> expectedBytes;
};

class PackedInts : public ::testing::TestWithParam<IntCase> {};

TEST_P(PackedInts, PackBitExactAndUnpack)
{
    const IntCase& c = GetParam();
    PackedIntVector vector;
    PackIntBitVector(vector, c.values.data(), uint32_t(c.values.size()));
    EXPECT_EQ(vector.m_BitSize, c.expectedBits);
    // An empty list is a real expectation when the width is zero: such a vector holds no data at
    // all.
    if (!c.expectedBytes.empty() || c.expectedBits == 0)
        EXPECT_EQ(vector.m_Data, c.expectedBytes);
    // The filler shows that unpacking writes each item, even when a width of zero leaves nothing
    // to read.
    std::vector<uint32_t> out(c.values.size(), 0xDEAD);
    UnpackIntBitVector(vector, out.data());
    EXPECT_EQ(out, c.values);
}

// The largest value sets the width. For 1, 2, 3 it is two bits, giving 1 + (2 << 2) + (3 << 4) =
// 0x39; 256 is the first value to need nine bits and a second byte.
INSTANTIATE_TEST_SUITE_P(Cases, PackedInts,
                         ::testing::Values(IntCase{{0, 0, 0}, 0, {}}, IntCase{{1, 2, 3}, 2, {0x39}},
                                           IntCase{{255, 1}, 8, {0xFF, 0x01}}, IntCase{{256}, 9, {0x00, 0x01}},
                                           IntCase{{0xFFFFFFFFu, 7}, 32, {0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}}));

TEST(PackedBitVectors, SixteenBitIndicesRoundTrip)
{
    const uint16_t indices[] = {0, 65535, 17, 4};
    PackedIntVector vector;
    PackInt16BitVector(vector, indices, 4);
    EXPECT_EQ(vector.m_BitSize, 16);
    uint16_t out[4] = {};
    UnpackInt16BitVector(vector, out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4), std::vector<uint16_t>(indices, indices + 4));
}

TEST(PackedBitVectors, QuaternionsStoreTheLargestComponentImplicitly)
{
    // Code 3 (w), then x in 9 bits and y, z in 10 bits, each at the middle of its range.
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Quaternionf(0.5F, -0.5F, 0.5F, 0.5F)};
    PackedQuatVector vector;
    // Each quaternion takes 3 + 9 + 10 + 10 = 32 bits. The third of the leading bits is the sign:
    // it alone turns 0xFB into 0xFF for w = -1.
    PackQuaternionBitVector(vector, values, 3);
    ASSERT_EQ(vector.m_Data.size(), 12u);
    // Only the first two are compared as bytes; the third, whose components are equally large, is
    // checked by the round trip below.
    EXPECT_EQ(std::vector<uint8_t>(vector.m_Data.begin(), vector.m_Data.begin() + 8),
              (std::vector<uint8_t>{0xFB, 0xF7, 0xDF, 0x7F, 0xFF, 0xF7, 0xDF, 0x7F}));
    Quaternionf out[3];
    UnpackQuaternionBitVector(vector, out);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(out[i].x, values[i].x, 0.004F) << i;
        EXPECT_NEAR(out[i].y, values[i].y, 0.004F) << i;
        EXPECT_NEAR(out[i].z, values[i].z, 0.004F) << i;
        EXPECT_NEAR(out[i].w, values[i].w, 0.004F) << i;
    }
}

TEST(PackedBitVectors, ValidationRefusesWidthsAndShortData)
{
    struct Case
    {
        uint32_t items;
        uint8_t bits;
        size_t bytes;
        bool valid;
        const char* message;
    } cases[] = {
        {3, 33, 16, false, "asks for a bit size of 33; at most 32"},
        {3, 8, 2, false, "holds 2 bytes, but its 3 items of 8 bits need 3"},
        {3, 3, 2, true, ""},
        {0x7FFFFFFF, 0, 0, false, "at most 16777216 are allowed"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        PackedIntVector vector;
        vector.m_NumItems = c.items;
        vector.m_BitSize = c.bits;
        vector.m_Data.resize(c.bytes);
        EXPECT_EQ(vector.Validate("m_Triangles"), c.valid) << c.message;
        if (!c.valid)
            EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
    }
}
}
