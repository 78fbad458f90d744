/*
 * Runs the managed MovieCases methods one by one and expects an empty string from each, so a
 * failing case shows its own list of failures as the mismatch. Cases that work on files get a
 * folder as their single argument; the rest are called with none. The two tests that also look at
 * the captured log clear it first, because entries left by an earlier test could satisfy or upset
 * their checks.
 */
#include <gtest/gtest.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
std::string RunWithFolder(const char* method, const std::string& folder)
{
    // A managed string goes into the array as the object itself, unlike a value such as a
    // MonoBoolean, which is passed by address.
    void* arguments[] = { SwfString(folder) };
    return RunSwfCase("MovieCases", method, arguments);
}
}

TEST(SwfMovieReader, EveryVersionFromThreeToSevenReadsBackWithItsGates)
{
    EXPECT_EQ("", RunWithFolder("EveryVersionReadsBack", ORVEX_SWF_MOVIES));
}

TEST(SwfMovieReader, EveryStreamFormReadsTheSame)
{
    EXPECT_EQ("", RunWithFolder("EveryStreamFormReadsTheSame", ORVEX_SWF_MOVIES));
}

TEST(SwfMovieReader, VersionEightIsRefused)
{
    EXPECT_EQ("", RunWithFolder("VersionEightIsRefused", ORVEX_SWF_MOVIES));
}

TEST(SwfMovieReader, DamagedInputsAreRefused)
{
    EXPECT_EQ("", RunWithFolder("DamagedInputsAreRefused", ORVEX_SWF_MOVIES));
}

TEST(SwfMovieReader, BadStringCountsAndImagesKeepTheMovie)
{
    ClearCaptured();
    EXPECT_EQ("", RunWithFolder("SoftDamageKeepsTheMovie", ORVEX_SWF_MOVIES));
    EXPECT_TRUE(CapturedLogContains("carries an image that does not decode"));
    EXPECT_TRUE(CapturedLogContains("carries no PNG or JPEG image"));
}

TEST(SwfMovieReader, StringFormsShortBlocksAndNesting)
{
    EXPECT_EQ("", RunSwfCase("MovieCases", "StringFormsAndShortBlocks"));
    EXPECT_EQ("", RunSwfCase("MovieCases", "StringFieldsReadAsTheirBlocksSay"));
    EXPECT_EQ("", RunSwfCase("MovieCases", "RepeatedStringsReadBackExactly"));
    EXPECT_EQ("", RunSwfCase("MovieCases", "FixedFieldsReadTogether"));
    EXPECT_EQ("", RunSwfCase("MovieCases", "PlacementsReadWhateverTheirBlocksLengths"));
    EXPECT_EQ("", RunSwfCase("MovieCases", "NestingIsBounded"));
    EXPECT_EQ("", RunSwfCase("MovieCases", "NestingOfReadSprites"));
}

TEST(SwfMovieReader, EveryPlacementValueReadsBackWhateverThePlacementBeforeIt)
{
    EXPECT_EQ("", RunSwfCase("MovieCases", "PlacementsReadBackWhateverTheOneBefore"));
}

TEST(SwfMovieReader, FramesKeepTheirRecordsAndReadingLogsEachBadActionOnce)
{
    ClearCaptured();
    EXPECT_EQ("", RunSwfCase("MovieCases", "FramesKeepTheirRecords"));
    int unknown = 0;
    int unfit = 0;
    for (const CapturedLogEntry& entry : CapturedLog())
    {
        // find gives npos when the text is absent, so the comparison adds 1 for a matching entry
        // and 0 otherwise. Counting, unlike CapturedLogContains, also catches an action that is
        // logged too often.
        unknown += entry.message.find("Movie frame action 'noSuchAction' is unknown") != std::string::npos;
        unfit += entry.message.find("Frame action parameter 'volume' does not fit its field") != std::string::npos;
    }
    // Each frame's in each of the two versions read: two lists with the unknown key, one with
    // the parameter that does not fit.
    EXPECT_EQ(4, unknown);
    EXPECT_EQ(2, unfit);
}

TEST(SwfMovie, SpritesAreFoundByNameInFileOrder)
{
    EXPECT_EQ("", RunSwfCase("MovieCases", "SpritesFoundByNameInFileOrder"));
}

TEST(SwfMovieReader, TheWritersNameTableIsThePlayers)
{
    EXPECT_EQ("", RunWithFolder("NameTableMatchesThePlayer", ORVEX_MOVIE_NAMES));
}
