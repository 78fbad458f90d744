/*
 * Checks that BitStream returns what was written, whatever the bit alignment, and that it refuses
 * bad input without losing its place. The tests use one stream for both writing and reading,
 * except where raw bytes or a second stream are needed to set up a case.
 */
#include <gtest/gtest.h>

#include "External/NetworkKit/BitStream.h"

using netkit::BitStream;

TEST(BitStream, NumbersTravelBigEndianAndBytesStayWhole)
{
    BitStream s;
    s.WriteUInt8(0xAB);
    s.WriteUInt16(0x1234);
    s.WriteUInt32(0xDEADBEEF);
    // One, two and four bytes, with no padding between them.
    ASSERT_EQ(7u, s.GetNumberOfBytesUsed());
    const uint8_t expected[] = { 0xAB, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF };
    EXPECT_EQ(0, memcmp(expected, s.GetData(), sizeof(expected)));
}

TEST(BitStream, MixedBitsRoundTrip)
{
    BitStream s;
    s.WriteBit(true);
    // After the single bit, these three put the float at bit 4, so the later values are read
    // across byte boundaries.
    s.WriteBits(5, 3);
    s.WriteFloat(-2.5F);
    s.WriteUInt64(0x0102030405060708ull);
    s.WriteBit(false);
    ASSERT_TRUE(s.WriteString("hello"));
    s.WriteBytes("xy", 2);

    bool b;
    uint64_t v;
    float f;
    uint64_t big;
    std::string text;
    char bytes[2];
    ASSERT_TRUE(s.ReadBit(b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(s.ReadBits(v, 3));
    EXPECT_EQ(5u, v);
    ASSERT_TRUE(s.ReadFloat(f));
    EXPECT_EQ(-2.5F, f);
    ASSERT_TRUE(s.ReadUInt64(big));
    EXPECT_EQ(0x0102030405060708ull, big);
    ASSERT_TRUE(s.ReadBit(b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(s.ReadString(text));
    EXPECT_EQ("hello", text);
    ASSERT_TRUE(s.ReadBytes(bytes, 2));
    EXPECT_EQ('y', bytes[1]);
    // Nothing left over shows that the reads took exactly as many bits as the writes produced.
    EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
}

TEST(BitStream, ShortReadsFailWithoutMoving)
{
    BitStream s;
    // One bit short of a byte, so even the smallest whole-byte read must fail.
    s.WriteBits(0x7F, 7);
    uint8_t byte;
    uint32_t word;
    EXPECT_FALSE(s.ReadUInt8(byte));
    EXPECT_FALSE(s.ReadUInt32(word));
    EXPECT_EQ(0u, s.GetReadOffset());
    uint64_t v;
    // The failed reads used nothing up, so the seven bits are still there.
    EXPECT_TRUE(s.ReadBits(v, 7));
    EXPECT_EQ(0x7Fu, v);
}

TEST(BitStream, StringLengthsAreBoundedOnBothSides)
{
    BitStream s;
    // 4095 bytes is the longest string accepted for writing.
    EXPECT_FALSE(s.WriteString(std::string(4096, 'a')));
    EXPECT_TRUE(s.WriteString(std::string(4095, 'a')));

    // A length claiming more bytes than follow, and one beyond the limit.
    const uint8_t lying[] = { 0x00, 0x10, 'a', 'b' };
    // The length bytes 0x00 0x10 claim 16 characters, but two follow.
    BitStream in(lying, sizeof(lying));
    std::string text;
    EXPECT_FALSE(in.ReadString(text));
    EXPECT_EQ(0u, in.GetReadOffset());
    BitStream tooLong;
    tooLong.WriteUInt16(300);
    tooLong.WriteBytes(std::string(300, 'z').data(), 300);
    EXPECT_FALSE(tooLong.ReadString(text, 256));
    // Succeeds on the same stream because the refused read left the position before the length.
    EXPECT_TRUE(tooLong.ReadString(text, 301));
}

TEST(BitStream, CopiesBitRangesAtAnyAlignment)
{
    BitStream source;
    // Sets every third bit, a pattern that does not repeat per byte, so a copy shifted by a whole
    // byte would show.
    for (int i = 0; i < 40; ++i)
        source.WriteBit((i * 7) % 3 == 0);
    for (size_t start : { 0u, 3u, 8u })
    {
        BitStream copy;
        // The extra leading bit keeps the destination off a byte boundary even when the source
        // starts on one.
        copy.WriteBit(true);
        copy.WriteBitsFrom(source, start, 40 - start);
        ASSERT_EQ(1 + 40 - start, copy.GetNumberOfBitsUsed());
        for (size_t i = start; i < 40; ++i)
            EXPECT_EQ(source.GetBit(i), copy.GetBit(1 + i - start)) << start << " " << i;
    }
    BitStream clipped;
    // Ten bits remain after bit 30, so the request for 100 is cut down to 10.
    clipped.WriteBitsFrom(source, 30, 100);
    EXPECT_EQ(10u, clipped.GetNumberOfBitsUsed());
}
