/*
 * Runs the managed cases for saved state, master data, selection tables and the data manager, and
 * turns their answers into test results. An empty answer is a pass, and other text is the failure
 * that gets printed. One runtime serves the whole process, so static state in the managed code
 * carries over from case to case.
 */
#include <gtest/gtest.h>

#include "managed/game/tests/GameTestRuntime.h"

TEST(GameSaveState, FirstStartReadsEveryKeyOnceInOrder)
{
    // Cases are found by name at run time: a method renamed in the managed code still compiles
    // here and then fails with "no method SaveStateCases.…".
    EXPECT_EQ(RunGameCase("SaveStateCases", "FirstStartReadsEveryKeyOnceInOrder"), "");
}

TEST(GameSaveState, SaveWritesTheReadOrderThenTheMarker)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "SaveWritesTheReadOrderThenTheMarker"), "");
}

TEST(GameSaveState, ChangedStateSurvivesSaveAndLoad)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "ChangedStateSurvivesSaveAndLoad"), "");
}

TEST(GameSaveState, PairListsLoadSkippingBadEntriesAndWriteInMapOrder)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "PairListsLoadSkippingBadEntries"), "");
    // EXPECT rather than ASSERT, so the writing case still reports when the loading case fails.
    EXPECT_EQ(RunGameCase("SaveStateCases", "PairListsWriteInMapOrder"), "");
}

TEST(GameSaveState, RuntimeDictionaryKeepsInsertionOrder)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "DictionaryKeepsInsertionOrder"), "");
}

TEST(GameSaveState, TypedStoreEncodings)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "EncodingsOfTheTypedStore"), "");
}

TEST(GameSaveState, MoneyAndScoreStayWithinTheirBounds)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "MoneyAndScoreStayWithinTheirBounds"), "");
}

TEST(GameSaveState, DamagedPreferencesLoadAsAStartableState)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "DamagedPreferencesLoadAsAStartableState"), "");
}

TEST(GameSaveState, MissingIdsAndChangeTracking)
{
    EXPECT_EQ(RunGameCase("SaveStateCases", "AccessorsReadMissingIdsAsNothing"), "");
}

TEST(GameMasterData, TablesMatchTheDesignRows)
{
    EXPECT_EQ(RunGameCase("MasterDataCases", "TablesMatchTheDesignRows"), "");
    EXPECT_EQ(RunGameCase("MasterDataCases", "TextsAreSharedWhereTheDesignShares"), "");
}

TEST(GameMasterData, ArrivalIntervalPerQuarterOfAFood)
{
    EXPECT_EQ(RunGameCase("MasterDataCases", "ArrivalIntervalPerQuarter"), "");
}

TEST(GameSelectionTables, WeightsEligibilityAndRareBonus)
{
    EXPECT_EQ(RunGameCase("MasterDataCases", "WeightsAndEligibility"), "");
}

TEST(GameSelectionTables, TimeOfDayFromTheGameClock)
{
    EXPECT_EQ(RunGameCase("MasterDataCases", "TimeOfDayFromTheClock"), "");
}

TEST(GameSelectionTables, GridNewCharactersAndUnlockedRooms)
{
    EXPECT_EQ(RunGameCase("MasterDataCases", "GridAndNewCharacters"), "");
}

TEST(GameDataManagerComponent, FirstCopyStaysAndRefreshesTheScene)
{
    // ASSERT, since the later check means nothing unless both copies woke. The frame between them
    // runs the behaviour updates and the delayed calls.
    ASSERT_EQ(RunGameCase("DataManagerCases", "TwoCopiesWake"), "");
    RunGameFrame(1.0 / 60);
    EXPECT_EQ(RunGameCase("DataManagerCases", "FirstStartedSecondGone"), "");
}
