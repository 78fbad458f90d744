// The record of an ahead-of-time compile as written and as read back, and records that a damaged
// or foreign file leaves, which must read as no record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Mono/AotImageRecord.h"

namespace
{
TEST(AotImageRecordTest, AWrittenRecordReadsBackWhole)
{
    // A checksum of 0x0000000f reads back only if it is written with its leading zeros, since a
    // checksum of seven digits is refused below. The second record takes the smallest and the
    // largest value of both fields.
    const AotImageRecord records[] = {
        { { 3584, 0x641c18a2u }, { 17408, 0x0000000fu } },
        { { 0, 0 }, { UINT64_MAX, 0xffffffffu } },
    };
    for (const AotImageRecord& written : records)
    {
        const std::string text = FormatAotImageRecord(written);
        AotImageRecord read = {};
        std::string problem;
        ASSERT_TRUE(ParseAotImageRecord(text.data(), text.size(), read, problem)) << text << problem;
        EXPECT_EQ(written.assembly, read.assembly) << text;
        EXPECT_EQ(written.image, read.image) << text;
    }
}

TEST(AotImageRecordTest, BytesThatAreNotARecordAreRefused)
{
    const std::string header = "orvex ahead-of-time image record 1\n";
    // The cases vary a readable record: lines missing, doubled or swapped, another header number,
    // no final newline, carriage returns, checksums of seven or nine digits or in capitals, an
    // extra space, a sign, and 18446744073709551616, which is UINT64_MAX + 1. The last case passes
    // its length of 36 explicitly, because a string built from the bare literal would end at the
    // embedded zero byte.
    const std::string cases[] = {
        "",
        header,
        header + "assembly 3584 641c18a2\n",
        "orvex ahead-of-time image record 2\nassembly 3584 641c18a2\nimage 17408 1cde9ca3\n",
        header + "assembly 3584 641c18a2\nimage 17408 1cde9ca3\nimage 17408 1cde9ca3\n",
        header + "assembly 3584 641c18a2\nimage 17408 1cde9ca3",
        header + "assembly 3584 641c18a2\r\nimage 17408 1cde9ca3\r\n",
        header + "assembly 3584 641c18a\nimage 17408 1cde9ca3\n",
        header + "assembly 3584 641C18A2\nimage 17408 1cde9ca3\n",
        header + "assembly 3584 641c18a2f\nimage 17408 1cde9ca3\n",
        header + "assembly  3584 641c18a2\nimage 17408 1cde9ca3\n",
        header + "assembly -3584 641c18a2\nimage 17408 1cde9ca3\n",
        header + "assembly 18446744073709551616 641c18a2\nimage 17408 1cde9ca3\n",
        header + "image 17408 1cde9ca3\nassembly 3584 641c18a2\n",
        header + "assembly 3584 641c18a2\nimage 17408 1cde9ca3\n" + std::string(300, '\n'),
        std::string("orvex ahead-of-time image record 1\0\n", 36),
    };
    for (const std::string& bytes : cases)
    {
        AotImageRecord record;
        std::string problem;
        EXPECT_FALSE(ParseAotImageRecord(bytes.data(), bytes.size(), record, problem)) << bytes;
        // The same message is expected whatever the damage.
        EXPECT_EQ("it is not a record of the ahead-of-time compile", problem) << bytes;
    }
}
}
