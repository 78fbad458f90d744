/*
 * Runs the dialog, header and menu cases of the managed game code from gtest: RunGameCase takes a
 * managed class and method name, and in the plain tests an empty string means the case passed.
 * Three suites share one fixture type through aliases, so they differ only in the name they report
 * under. The stored-food test goes further and starts this same program again as a child process,
 * handing it a folder and an output file through environment variables. The child writes what it
 * reads to that file, and the parent compares it with its own expectation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/fixtures/SceneCase.h"
#include "managed/game/tests/room/RoomHost.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UserDefaults/NSUserDefaults.h"

namespace
{
using ScreenCase = SceneCase<EnsureRoomScene>;

using DialogScreen = ScreenCase;
using HeaderScreen = ScreenCase;
}

// Comparing with an empty string, rather than testing a flag, puts the text returned by the
// managed case into the failure message.
TEST_F(DialogScreen, LaterCopiesGoAndTheSurvivorIsReset) { EXPECT_EQ(RunGameCase("DialogCases", "LaterCopiesGoAndTheSurvivorIsReset"), ""); }
TEST_F(DialogScreen, LayoutsAndInformation) { EXPECT_EQ(RunGameCase("DialogCases", "LayoutsAndInformation"), ""); }
TEST_F(DialogScreen, ButtonsByTouchWithAndWithoutATarget) { EXPECT_EQ(RunGameCase("DialogCases", "ButtonsByTouch"), ""); }

TEST_F(HeaderScreen, TabsByTouchReportSoundHighlightSaveAndChangeScene) { EXPECT_EQ(RunGameCase("HeaderCases", "TabsByTouch"), ""); }
TEST_F(HeaderScreen, DisabledTabsAreSilent) { EXPECT_EQ(RunGameCase("HeaderCases", "DisabledTabsAreSilent"), ""); }
TEST_F(HeaderScreen, RefreshByScene) { EXPECT_EQ(RunGameCase("HeaderCases", "RefreshByScene"), ""); }
TEST_F(HeaderScreen, AnchorOffsetsAndScaleByScreenShape) { EXPECT_EQ(RunGameCase("HeaderCases", "AnchorOffsetsAndScaleByScreenShape"), ""); }

namespace
{
using MenuScreenCase = ScreenCase;

std::string ThisProgram()
{
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. A result
    // of 0 or -1 gives an empty string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}
}

TEST_F(MenuScreenCase, LabelsByRoomAndDurations) { EXPECT_EQ(RunGameCase("MenuCases", "LabelsAndStart"), ""); }
TEST_F(MenuScreenCase, TableTapsRefusedOrAnswered) { EXPECT_EQ(RunGameCase("MenuCases", "TableTaps"), ""); }
TEST_F(MenuScreenCase, FoodButtonsByMoney) { EXPECT_EQ(RunGameCase("MenuCases", "FoodButtons"), ""); }
TEST_F(MenuScreenCase, ConfirmDeclineAndClose) { EXPECT_EQ(RunGameCase("MenuCases", "ConfirmDeclineAndClose"), ""); }
TEST_F(MenuScreenCase, ConfirmAfterTheDialogWasResetOrTaken) { EXPECT_EQ(RunGameCase("MenuCases", "ConfirmAfterTheDialogWasResetOrTaken"), ""); }
TEST_F(MenuScreenCase, DoorButtonPeeksIntoAnEmptyRoom) { EXPECT_EQ(RunGameCase("MenuCases", "DoorButton"), ""); }

// The food confirmed on the device's store is there for the next process, which this
// program runs as itself with the store's folder.
TEST_F(MenuScreenCase, ConfirmedFoodIsReadBackByTheNextProcess)
{
    // Fatal on failure: without the stored food there is nothing for a second process to read.
    ASSERT_EQ(RunGameCase("MenuCases", "ConfirmOnTheDeviceStore"), "");
    std::string expected = RunGameCase("MenuCases", "ExpectedReadBack");
    std::string folder = GetHostUserFolder();
    std::string out = folder + "/read-back.txt";
    // The variables placed before the program name exist only for the child. The filter limits the
    // child to MenuStoreReadBack, so it cannot run this test again and start children without end.
    std::string command = "ORVEX_SCREEN_STORE='" + folder + "' ORVEX_SCREEN_READ_BACK='" + out + "' '" + ThisProgram()
        + "' --gtest_filter=MenuStoreReadBack.* > '" + folder + "/read-back.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    std::string got;
    // A child that skipped its test also exits with 0. The output file is then missing, got stays
    // empty and the comparison below fails.
    std::getline(in, got);
    EXPECT_EQ(got, expected);
    // Two equal texts without the food would prove nothing, so the expectation itself must mention
    // it.
    EXPECT_NE(expected.find("food 1 "), std::string::npos) << expected;
}

// Runs only as the next process of the case above.
TEST(MenuStoreReadBack, FromTheEarlierProcess)
{
    const char* folder = std::getenv("ORVEX_SCREEN_STORE");
    const char* out = std::getenv("ORVEX_SCREEN_READ_BACK");
    // In an ordinary run of the whole program the variables are absent and the test is skipped,
    // not failed.
    if (folder == nullptr || out == nullptr)
        GTEST_SKIP() << "run by the menu's store case";
    EnsureRoomScene();
    SetHostUserFolder(folder);
    // The reset follows the change of folder and comes before the managed case reads anything.
    NSUserDefaults::ResetStandardUserDefaults();
    // The result is data for the parent, so it is written out and not compared here. The temporary
    // stream closes at the end of this statement, which completes the file before the process
    // exits.
    std::ofstream(out) << RunGameCase("MenuCases", "ReadBackInANewProcess") << "\n";
}
