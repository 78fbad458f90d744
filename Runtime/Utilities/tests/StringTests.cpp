/*
 * Checks the string helpers: ASCII case folding and comparison, prefix tests and replacement,
 * number parsing and printing, version packing and identifier text. Most tests run a table of
 * literal cases, and the expected values fix edge behaviour such as empty input, partial numbers
 * and overlong digits. Identifier generation is random, so its test checks the form and uniqueness
 * of the results instead of exact values.
 */
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <set>

TEST(StringUtilities, CaseFolding)
{
    EXPECT_EQ('a', ToLowerChar('A'));
    EXPECT_EQ('z', ToLowerChar('Z'));
    EXPECT_EQ('[', ToLowerChar('['));
    EXPECT_EQ((char)0xC4, ToLowerChar((char)0xC4)) << "only ASCII folds";
    EXPECT_EQ('Q', ToUpperChar('q'));
    EXPECT_EQ("mixed 123 case", ToLower("MiXeD 123 CaSe"));

    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        { "Data", "DATA", 0 }, { "a", "B", -1 }, { "B", "a", 1 }, { "abc", "ab", 1 }, { "", "", 0 }, { "", "x", -1 },
    };
    for (const Case& c : cases)
    {
        int result = StrICmp(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the table gives only the order.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    }
    // Here the exact value matters: the difference of the first unequal characters after folding
    // to lower case, -1 for this pair.
    EXPECT_EQ('a' - 'b', StrICmp("A", "b"));
}

TEST(StringUtilities, BeginsWithAndReplaceAll)
{
    EXPECT_TRUE(BeginsWith("OrvexEngine.Transform", "OrvexEngine."));
    EXPECT_TRUE(BeginsWith(std::string("abc"), ""));
    EXPECT_FALSE(BeginsWith("Orv", "OrvexEngine."));
    EXPECT_FALSE(BeginsWith(std::string("ab"), std::string("abc")));

    struct Case { const char* text; const char* needle; const char* replacement; size_t start; const char* expected; };
    // The start offset leaves earlier matches alone: from 1, "x-x-x" keeps its first x. An empty
    // needle changes nothing.
    const Case cases[] = {
        { "a.b.c", ".", "::", 0, "a::b::c" },
        { "aaa", "a", "aa", 0, "aaaaaa" },          // the search continues after each replacement
        { "x-x-x", "x", "y", 1, "x-y-y" },
        { "nothing", "", "boom", 0, "nothing" },
        { "abab", "ab", "", 0, "" },
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        ReplaceAll(text, c.needle, c.replacement, c.start);
        EXPECT_EQ(c.expected, text) << c.text;
    }
}

TEST(StringUtilities, NumberConversions)
{
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // one negated int literal.
    EXPECT_EQ("-2147483648", IntToString(-2147483647 - 1));
    EXPECT_EQ("42", IntToString(42));
    EXPECT_EQ(-17, StringToLong("-17xyz"));
    EXPECT_EQ(0, StringToLong("abc"));
    EXPECT_EQ("ab", AppendStrings("a", "b"));

    struct Case { const char* text; float value; int consumed; };
    // The consumed count includes a sign or a trailing dot, even when no digit follows: "-" gives
    // 0 with 1 consumed. Exponents are not read, so "1e3" stops at the e.
    const Case cases[] = {
        { "-2.5x", -2.5F, 4 }, { "7.", 7.0F, 2 }, { "1e3", 1.0F, 1 }, { "+0.125", 0.125F, 6 },
        { "", 0.0F, 0 }, { "-", 0.0F, 1 }, { ".5", 0.5F, 2 }, { "12345", 12345.0F, 5 },
    };
    for (const Case& c : cases)
    {
        // No row expects -1, so a call that leaves the count unwritten fails, even for empty text.
        int consumed = -1;
        EXPECT_FLOAT_EQ(c.value, StringToFloat(c.text, &consumed)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(3.25F, StringToFloat("3.25"));
}

TEST(StringUtilities, NumericVersion)
{
    struct Case { const char* text; uint32_t expected; };
    // The hex digits are, from the top, two for the major, one each for minor, patch and type, and
    // three for the build, all as decimal digits. "3.5.6b123" becomes 03, 5, 6, 6, 123. The types
    // are d 2, a 4, b 6, f and r 8; a nonempty version without a letter also gets 8, while empty
    // text gives 0.
    const Case cases[] = {
        { "3.5.6f4", 0x03568004U },
        { "3.5", 0x03508000U },
        { "3", 0x03008000U },
        { "", 0U },
        { "3.5.6", 0x03568000U },
        { "3.5.6b123", 0x03566123U },
        { "3.5.6b1234", 0x03566123U },     // a fourth build digit is ignored
        { "3.5.6a12", 0x03564012U },
        { "4.0.1D7", 0x04012007U },        // type letter in either case
        { "4.2.0x1", 0x04200001U },        // any other letter is type 0
        { "12.1.0r2", 0x12108002U },       // two-digit major
        { "9.1", 0x09108000U },
        { "3.5b2", 0x03506002U },          // type right after the minor
        { "3f1", 0x03008001U },            // type right after the major
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetNumericVersion(c.text)) << c.text;
}

TEST(StringUtilities, GUIDs)
{
    OrvexGUID one = { { 1, 0, 0, 0 } };
    EXPECT_EQ("10000000000000000000000000000000", GUIDToString(one));
    // Each word is printed from its lowest hex digit up: 0x12345678 gives "87654321" and 0xA0
    // gives "0a000000".
    OrvexGUID mixed = { { 0x12345678U, 0xFFFFFFFFU, 0xA0U, 0x0F000000U } };
    EXPECT_EQ("87654321ffffffff0a000000000000f0", GUIDToString(mixed));

    std::set<std::string> seen;
    for (int i = 0; i < 32; ++i)
    {
        OrvexGUID guid;
        GenerateGUID(guid);
        std::string text = GUIDToString(guid);
        EXPECT_EQ(32u, text.size());
        EXPECT_TRUE(seen.insert(text).second) << "identifiers repeat";
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(guid.data);
        // The high half of byte 6 is the version, 4 for random, and the top two bits of byte 8 are
        // the variant, binary 10, as in a standard random UUID.
        EXPECT_EQ(0x40, bytes[6] & 0xF0);
        EXPECT_EQ(0x80, bytes[8] & 0xC0);
    }
}
