/*
 * Runs the managed "TextCases" cases by name, one per test; an empty string back is a pass, and
 * other text shows up as the failure message. The fixture clears the captured log and adds the
 * "timeline" movie before each test, then removes the movie after it, so a log check sees what was
 * logged since its own set-up.
 */
#include <gtest/gtest.h>

#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
class SwfTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        AddSwfFixtureMovies({ "timeline" });
    }

    void TearDown() override { RemoveSwfFixtureMovies({ "timeline" }); }
};
}

TEST_F(SwfTextTest, RichTextLayout)
{
    EXPECT_EQ("", RunSwfCase("TextCases", "Layout"));
    EXPECT_FALSE(CapturedLogContains("is missing from font")) << "missing glyphs are quiet by default";
}

TEST_F(SwfTextTest, CaretBandAndPlace) { EXPECT_EQ("", RunSwfCase("TextCases", "Caret")); }

TEST_F(SwfTextTest, AnEditableFieldRedrawnMakesNoMaterials) { EXPECT_EQ("", RunSwfCase("TextCases", "RedrawsMakeNoMaterials")); }

TEST_F(SwfTextTest, LimitsAllowedCharactersAndTyping) { EXPECT_EQ("", RunSwfCase("TextCases", "LimitsAndTyping")); }

TEST_F(SwfTextTest, FocusFollowsClicksAndReleases) { EXPECT_EQ("", RunSwfCase("TextCases", "Focus")); }

TEST_F(SwfTextTest, MarkupColoursAndRejectedMarkup)
{
    EXPECT_EQ("", RunSwfCase("TextCases", "Markup"));
    EXPECT_TRUE(CapturedLogContains("is not well-formed markup, shown as plain text"));
}

// The XML library and the class libraries it needs load with the first markup text, not with the movie player.
TEST_F(SwfTextTest, TheMarkupReaderLoadsWithTheFirstMarkupText)
{
    // The checks at start look at a state that earlier tests in the process cannot change. The two
    // at the end look at the present, so the markup case has to run before them.
    ASSERT_TRUE(WasSwfAssemblyLoadedAtStart("OrvexSwfPlayer"));
    for (const char* assembly : { "OrvexSwfMarkup", "System.Xml", "System", "System.Configuration" })
        EXPECT_FALSE(WasSwfAssemblyLoadedAtStart(assembly)) << assembly;
    EXPECT_EQ("", RunSwfCase("TextCases", "Markup"));
    EXPECT_TRUE(IsSwfAssemblyLoaded("OrvexSwfMarkup"));
    EXPECT_TRUE(IsSwfAssemblyLoaded("System.Xml"));
}

TEST_F(SwfTextTest, MarkupEmbedsOneClipPerEmbed) { EXPECT_EQ("", RunSwfCase("TextCases", "Embeds")); }
