// The digest's checksum by the processor's instruction and by table: the standard check value,
// and the same answer for every length and alignment the word loop and its tail meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/AssemblyDigest.h"

namespace
{
TEST(AssemblyDigestTest, BothWaysGiveTheStandardCrc32c)
{
    const std::string check = "123456789";
    for (bool instruction : { true, false })
    {
        EXPECT_EQ(0xE3069283u, Crc32c(check.data(), check.size(), instruction)) << instruction;
        EXPECT_EQ(0u, Crc32c(nullptr, 0, instruction)) << instruction;
    }
    EXPECT_EQ((AssemblyDigest{ 9, 0xE3069283u }), DigestOfAssemblyBytes(check.data(), check.size()));
}

TEST(AssemblyDigestTest, BothWaysAgreeOnEveryLengthAndAlignment)
{
    std::vector<unsigned char> bytes(300);
    uint32_t state = 113;
    for (unsigned char& b : bytes)
        b = (unsigned char)((state = state * 1103515245u + 12345u) >> 24);
    for (size_t start = 0; start < 8; start++)
        for (size_t size = 0; start + size <= bytes.size(); size += 7)
            ASSERT_EQ(Crc32c(&bytes[start], size, false), Crc32c(&bytes[start], size, true)) << start << " " << size;
}
}
