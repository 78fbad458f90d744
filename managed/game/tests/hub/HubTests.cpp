/*
 * Runs the managed cases for the hub's pages, overlays, unlock dialog, title and sliding doors,
 * each of which passes when RunGameCase returns an empty string. The suites are aliases of one
 * fixture built on EnsureHubScene and differ in name alone. One dialog case also checks that an
 * unlock survives a restart: it writes the preferences, then RunInNewProcess starts this program
 * again with a single disabled case, which reads them back from the same user folder and answers
 * through the exit status.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UserDefaults/NSUserDefaults.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/fixtures/SceneCase.h"
#include "managed/game/tests/hub/HubHost.h"
#include "managed/game/tests/room/RoomHost.h"

// POSIX leaves the declaration of environ to the program; posix_spawn below needs it to hand the
// environment on.
extern char** environ;

namespace
{
const char* const kStoreFolderVariable = "ORVEX_HUB_STORE_FOLDER";

using HubCase = SceneCase<EnsureHubScene>;

using HubPages = HubCase;
using HubOverlays = HubCase;
using HubDialog = HubCase;
using HubTitle = HubCase;
using HubDoors = HubCase;

// Runs one case of this program in a new process whose preferences are those of the given
// user folder; its exit status.
int RunInNewProcess(const std::string& testName, const std::string& userFolder)
{
    std::string self(4096, '\0');
    // readlink writes no terminator and returns the number of bytes written, so the string is cut
    // to that length afterwards. A path of 30 characters leaves a string of 30, not 4096.
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        return -1;
    self.resize(static_cast<size_t>(length));
    std::string filter = "--gtest_filter=" + testName;
    // The reader's name starts with DISABLED_, which keeps it out of ordinary runs; without this
    // flag the filter would select it but googletest would not run it.
    char also[] = "--gtest_also_run_disabled_tests";
    // argv takes writable char pointers and must end with a null, hence the local strings and
    // array, which have to outlive the spawn call.
    char* argv[] = { self.data(), filter.data(), also, nullptr };
    // The variable is in this process's environment just for the spawn. The child has its own copy
    // by the time it is removed.
    setenv(kStoreFolderVariable, userFolder.c_str(), 1);
    pid_t child = 0;
    int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
    unsetenv(kStoreFolderVariable);
    // posix_spawn returns the error number itself and 0 on success, so errno is not consulted.
    if (spawned != 0)
        return -1;
    int status = 0;
    // The status is examined after waitpid has returned this child. A child ended by a signal has
    // no exit status and gives -1, which cannot be mistaken for an exit status of 0 to 255.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
}

TEST_F(HubPages, TwoOrThreePagesAndTheSavedPageAtOnce) { EXPECT_EQ(RunGameCase("PageCases", "PagesByUnlockedRooms"), ""); }
TEST_F(HubPages, PageFromTheStripPositionWithinThePages) { EXPECT_EQ(RunGameCase("PageCases", "PageFromTheStripPosition"), ""); }
TEST_F(HubPages, DraggedStripSettlesOnTheNearestPage) { EXPECT_EQ(RunGameCase("PageCases", "DragAndSettle"), ""); }
TEST_F(HubPages, ArrowsMoveOnePage) { EXPECT_EQ(RunGameCase("PageCases", "ArrowsMoveAPage"), ""); }
TEST_F(HubPages, RoomButtonsIgnoredWhileMovingAndAfterTheZoom) { EXPECT_EQ(RunGameCase("PageCases", "ButtonsIgnoredWhileMovingAndAfterTheZoom"), ""); }
TEST_F(HubPages, EnteringEachRoomWithItsDoorAndZoom) { EXPECT_EQ(RunGameCase("PageCases", "EnteringEachRoom"), ""); }
TEST_F(HubPages, RoomNineWaitsForTheOthers) { EXPECT_EQ(RunGameCase("PageCases", "RoomNineWaitsForTheOthers"), ""); }

TEST_F(HubOverlays, LocksGaugesAndCrowds) { EXPECT_EQ(RunGameCase("OverlayCases", "LockedAndOpenRooms"), ""); }

TEST_F(HubDialog, ModesOnBothSidesOfTheNeeds) { EXPECT_EQ(RunGameCase("DialogCases", "ModesByMoneyAndScore"), ""); }
TEST_F(HubDialog, ConfirmRechecksSpendsUnlocksAndSaves) { EXPECT_EQ(RunGameCase("DialogCases", "ConfirmRechecksSpendsAndSaves"), ""); }
TEST_F(HubDialog, LastOfTheFirstEightShowsTheThirdPage) { EXPECT_EQ(RunGameCase("DialogCases", "LastRoomShowsTheThirdPage"), ""); }

TEST_F(HubDialog, UnlockReadBackInANewProcess)
{
    // An ASSERT, because reading back is pointless when the unlock was not written.
    ASSERT_EQ(RunGameCase("DialogCases", "UnlockIntoThePreferences"), "");
    // The child gets the user folder this process is using now, and 0 is what googletest's run
    // returns when no case failed.
    EXPECT_EQ(RunInNewProcess("HubDialog.DISABLED_ReadBackUnlock", GetHostUserFolder()), 0);
}

// Run only by the case above, in its own process.
TEST_F(HubDialog, DISABLED_ReadBackUnlock)
{
    // Without the variable, as when someone runs the disabled cases by hand, there is no folder to
    // read and the case is skipped.
    const char* folder = std::getenv(kStoreFolderVariable);
    if (folder == nullptr)
        GTEST_SKIP() << "only run by UnlockReadBackInANewProcess";
    // The folder has to be in place before the defaults are reset; in the other order they could
    // be opened again from the old one.
    SetHostUserFolder(folder);
    NSUserDefaults::ResetStandardUserDefaults();
    EXPECT_EQ(RunGameCase("DialogCases", "ReadBackUnlock"), "");
}

TEST_F(HubTitle, GracePeriodAndASingleStart) { EXPECT_EQ(RunGameCase("TitleCases", "GraceAndOneStart"), ""); }

TEST_F(HubDoors, MirroredByThePressedSideOpenPastNineTenths) { EXPECT_EQ(RunGameCase("SlidingDoorCases", "MirroredByThePressedSide"), ""); }
TEST_F(HubDoors, NoReportWhileADoorTweenRuns) { EXPECT_EQ(RunGameCase("SlidingDoorCases", "NothingWhileADoorTweenRuns"), ""); }
