#include <gtest/gtest.h>

#include <string>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
// Every screen case also fails on an error or exception its scripts logged (a coroutine
// that raises only logs).
class ScreenCase : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureRoomScene();
        ClearCaptured();
    }
    void TearDown() override
    {
        for (const CapturedLogEntry& entry : CapturedLog())
        {
            std::string text = entry.message;
            bool failure = text.find("Exception") != std::string::npos || text.find("rror") != std::string::npos;
            EXPECT_FALSE(failure) << text;
        }
    }
};

using DialogScreen = ScreenCase;
using HeaderScreen = ScreenCase;
}

TEST_F(DialogScreen, LaterCopiesGoAndTheSurvivorIsReset) { EXPECT_EQ(RunGameCase("DialogCases", "LaterCopiesGoAndTheSurvivorIsReset"), ""); }
TEST_F(DialogScreen, LayoutsAndInformation) { EXPECT_EQ(RunGameCase("DialogCases", "LayoutsAndInformation"), ""); }
TEST_F(DialogScreen, ButtonsByTouchWithAndWithoutATarget) { EXPECT_EQ(RunGameCase("DialogCases", "ButtonsByTouch"), ""); }

TEST_F(HeaderScreen, TabsByTouchReportSoundHighlightSaveAndChangeScene) { EXPECT_EQ(RunGameCase("HeaderCases", "TabsByTouch"), ""); }
TEST_F(HeaderScreen, DisabledTabsAreSilent) { EXPECT_EQ(RunGameCase("HeaderCases", "DisabledTabsAreSilent"), ""); }
TEST_F(HeaderScreen, RefreshByScene) { EXPECT_EQ(RunGameCase("HeaderCases", "RefreshByScene"), ""); }
TEST_F(HeaderScreen, AnchorOffsetsAndScaleByScreenShape) { EXPECT_EQ(RunGameCase("HeaderCases", "AnchorOffsetsAndScaleByScreenShape"), ""); }
