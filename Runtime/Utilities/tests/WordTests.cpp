/*
 * Checks that Format follows printf conversions, accepts an empty result and cuts overlong output.
 */
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

TEST(Format, FormatsLikePrintf)
{
    EXPECT_EQ(Format("%s-%d-%.2f", "a", 12, 1.5), "a-12-1.50");
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(Format, CutsLongResultsAt10239Characters)
{
    // Nearly twice the limit; the expected result is its unchanged beginning.
    const std::string longText(20000, 'x');
    const std::string result = Format("%s", longText.c_str());
    EXPECT_EQ(result.size(), 10239u);
    EXPECT_EQ(result, longText.substr(0, 10239));
}
