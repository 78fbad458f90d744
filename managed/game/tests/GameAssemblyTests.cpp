/*
 * Runs one managed case in the started runtime and expects an empty log.
 */
#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"

TEST(GameAssemblies, LoadAndRunAheadOfTime)
{
    EXPECT_EQ(RunGameCase("AssemblyCases", "LoadedInPlayerOrder"), "");
    EXPECT_TRUE(CapturedLog().empty());
}
