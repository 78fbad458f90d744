/*
 * Checks the conversion of UTF-8 bytes to UTF-16 units against a table of inputs, each with the
 * expected result and units, and separately checks a NUL inside the text.
 */
#include "Runtime/Misc/UTF8.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ConversionCase
{
    const char* name;
    std::string input;
    bool ok;
    // Empty for each refused input: a failed conversion must leave no units, not even those of the
    // good text before the error.
    std::vector<uint16_t> units;
};

std::vector<uint16_t> Units(const dynamic_array<uint16_t>& array)
{
    return std::vector<uint16_t>(array.begin(), array.end());
}

// The pair for U+1F600 comes from 0x1F600 - 0x10000 = 0xF600: its upper ten bits, 0x3D, give
// 0xD83D and its lower ten, 0x200, give 0xDE00. The literal "a\x80" "b" is split because a hex
// escape would take the b as another digit.
const ConversionCase kCases[] = {
    { "empty", "", true, {} },
    { "ascii", "Hi!", true, { 'H', 'i', '!' } },
    { "two bytes", "\xC3\xA9", true, { 0x00E9 } },
    { "three bytes", "\xE2\x82\xAC", true, { 0x20AC } },
    { "highest three-byte form", "\xEF\xBF\xBF", true, { 0xFFFF } },
    { "four bytes become a pair", "\xF0\x9F\x98\x80", true, { 0xD83D, 0xDE00 } },
    { "highest code point", "\xF4\x8F\xBF\xBF", true, { 0xDBFF, 0xDFFF } },
    { "truncated two-byte tail", "a\xC3", true, { 'a' } },
    { "truncated four-byte tail", "ab\xF0\x9F\x98", true, { 'a', 'b' } },
    // The end is tested before the sequence's own bytes: an illegal lead whose sequence
    // runs past the end stops there.
    { "overlong lead at the end", "ab\xC0", true, { 'a', 'b' } },
    { "lead F5 running past the end", "ab\xF5\x80", true, { 'a', 'b' } },
    { "overlong three-byte tail", "ab\xE0\x80", true, { 'a', 'b' } },
    { "five-byte lead at the end", "ab\xF8", false, {} },
    { "overlong NUL", std::string("\xC0\x80", 2), false, {} },
    { "overlong lead C1", "\xC1\xBF", false, {} },
    { "overlong three-byte", "\xE0\x9F\xBF", false, {} },
    { "overlong four-byte", "\xF0\x8F\xBF\xBF", false, {} },
    { "encoded surrogate", "\xED\xA0\x80", false, {} },
    { "past U+10FFFF", "\xF4\x90\x80\x80", false, {} },
    { "lead F5", "\xF5\x80\x80\x80", false, {} },
    { "five-byte lead", "\xF8\x88\x80\x80\x80", false, {} },
    { "stray continuation", "a\x80" "b", false, {} },
    { "bad continuation", "\xE2\x28\xA1", false, {} },
    { "bad third byte", "\xF0\x9F\x28\x80", false, {} },
    { "error after good text", "ok\xFF", false, {} },
};

TEST(UTF8ToUTF16, ConvertsTableOfCases)
{
    for (const ConversionCase& c : kCases)
    {
        dynamic_array<uint16_t> out;
        out.push_back(0x1234);   // a stale unit must not survive
        bool ok = UTF8ToUTF16(c.input, out);
        // EXPECT lets the loop go on after a mismatch, and the name tells which row failed.
        EXPECT_EQ(c.ok, ok) << c.name;
        EXPECT_EQ(c.units, Units(out)) << c.name;
    }
}

TEST(UTF8ToUTF16, EmbeddedNulIsAUnit)
{
    dynamic_array<uint16_t> out;
    // The length is given because a string built from the bare literal would end at the NUL.
    ASSERT_TRUE(UTF8ToUTF16(std::string("a\0b", 3), out));
    // The extra parentheses keep the macro from splitting its arguments at the commas in the
    // braces.
    EXPECT_EQ((std::vector<uint16_t>{ 'a', 0, 'b' }), Units(out));
}
}
