/*
 * Runs the managed cases for the picture book, the help pages, the options menu and the settings,
 * and passes when RunGameCase returns an empty string; otherwise the returned list of failures
 * appears in the test output. The three suite names are aliases of one fixture type built on
 * EnsureBookScene, so they group and filter the cases but share the same set-up. The stored
 * switches are checked across two processes: one case writes them into a folder of its own and
 * starts this program again, and the folder's name travels to the reading case in an environment
 * variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UserDefaults/NSUserDefaults.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/fixtures/SceneCase.h"
#include "managed/game/tests/book/BookHost.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
using ScreenCase = SceneCase<EnsureBookScene>;

using PictureBook = ScreenCase;
using HelpAndOptions = ScreenCase;
using Settings = ScreenCase;

// The folder a second process reads the stored switches from.
const char* kStoreFolderVariable = "ORVEX_SETTINGS_STORE_FOLDER";

// The folder changes before the shared defaults are reset, so that defaults opened afterwards
// belong to the new folder and not to the old one.
void UseUserFolder(const std::string& folder)
{
    SetHostUserFolder(folder);
    NSUserDefaults::ResetStandardUserDefaults();
}
}

TEST_F(PictureBook, PagesAndDotsFollowTheOpenRooms) { EXPECT_EQ(RunGameCase("BookCases", "PagesAndDotsByUnlockedRooms"), ""); }
TEST_F(PictureBook, FramesAndCellsByRoomAndCharacter) { EXPECT_EQ(RunGameCase("BookCases", "FramesAndCellsByRoom"), ""); }
TEST_F(PictureBook, TutorialStepMakesTheFirstCellTouchable) { EXPECT_EQ(RunGameCase("BookCases", "TutorialStepMakesFirstCellTouchable"), ""); }
TEST_F(PictureBook, DraggedStripSettlesOnAPage) { EXPECT_EQ(RunGameCase("BookCases", "DragsSettleOnAPage"), ""); }
TEST_F(PictureBook, ArrowsDotsAndTheSavedPage) { EXPECT_EQ(RunGameCase("BookCases", "ArrowsDotsAndTheSavedPage"), ""); }
TEST_F(PictureBook, TouchesOpenAndCloseTheDetailCard) { EXPECT_EQ(RunGameCase("BookCases", "TouchesOpenTheDetailCard"), ""); }
TEST_F(PictureBook, TutorialLocksTheDetailButtons) { EXPECT_EQ(RunGameCase("BookCases", "TutorialLocksTheDetailButtons"), ""); }
TEST_F(PictureBook, ShareBonusOncePerGameDay) { EXPECT_EQ(RunGameCase("BookCases", "ShareBonusOncePerGameDay"), ""); }
TEST_F(PictureBook, PortraitsDrawnByWhatWasGot) { EXPECT_EQ(RunGameCase("BookCases", "PortraitsDrawnByWhatWasGot"), ""); }

TEST_F(HelpAndOptions, HelpPagesDotsAndTheCrossFade) { EXPECT_EQ(RunGameCase("OptionsCases", "HelpPagesDotsAndTheCrossFade"), ""); }
TEST_F(HelpAndOptions, MenuLeavesOnceAndOpensTheWebPage) { EXPECT_EQ(RunGameCase("OptionsCases", "OptionsMenuLeavesOnceAndOpensTheWebPage"), ""); }

TEST_F(Settings, SwitchesSoundAndSave) { EXPECT_EQ(RunGameCase("OptionsCases", "SettingsSwitchAndSave"), ""); }

// Both switches turned off on the platform's store, then read by a new run of this program.
TEST_F(Settings, SwitchesReadBackInANewProcess)
{
    // The process id keeps runs going on side by side apart: process 4321 uses
    // "orvex-settings-4321". Ids get reused, hence the removal of a leftover folder before it is
    // created.
    std::string folder = (std::filesystem::temp_directory_path() / ("orvex-settings-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string previous = GetHostUserFolder();
    UseUserFolder(folder);
    // An EXPECT and not an ASSERT, so that a failure still reaches the next line, which gives the
    // later cases their previous folder back.
    EXPECT_EQ(RunGameCase("OptionsCases", "SwitchOffOnTheDeviceStore"), "");
    UseUserFolder(previous);

    // Set before the fork because execl passes the current environment on, and because the child
    // of a threaded process should do next to nothing before its exec.
    setenv(kStoreFolderVariable, folder.c_str(), 1);
    pid_t child = fork();
    if (child == 0)
    {
        // The exec replaces the forked copy of the runtime with a fresh start of this binary, so
        // nothing cached in memory can stand in for the stored values. The filter must match the
        // suite and case name of the reader below.
        execl("/proc/self/exe", "book-readback", "--gtest_filter=Settings.StoredSwitchesOfAnEarlierProcess", "--gtest_brief=1",
            static_cast<char*>(nullptr));
        // Reached when execl fails. _exit skips the exit handlers and stream buffers copied from
        // the parent, and 127 makes the parent's check of the status fail.
        _exit(127);
    }
    unsetenv(kStoreFolderVariable);
    // Checked before waiting, since waitpid with -1 would wait for any child.
    ASSERT_GE(child, 0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process fails";
    std::filesystem::remove_all(folder);
}

// Only the second process of the case above runs this.
TEST_F(Settings, StoredSwitchesOfAnEarlierProcess)
{
    const char* folder = std::getenv(kStoreFolderVariable);
    if (folder == nullptr)
        GTEST_SKIP() << "run by SwitchesReadBackInANewProcess";
    UseUserFolder(folder);
    EXPECT_EQ(RunGameCase("OptionsCases", "SwitchesReadBack"), "");
}
