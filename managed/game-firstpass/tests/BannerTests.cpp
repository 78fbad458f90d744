/*
 * Drives the managed banner controller through game frames of fixed length and checks its state
 * after chosen stretches of game time. The tests play the ad platform's part by loading or failing
 * banners through ADBannerView, then read back a string that joins the banner's state to whether
 * it was last asked to show or hide. The fixture starts the controller before each test and stops
 * it afterwards.
 */
#include <gtest/gtest.h>

#include "Platform/iAd/ADBannerView.h"
#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "managed/game/tests/GameTestRuntime.h"

namespace
{
std::string Banner(const char* method) { return RunGameCase("BannerCases", method); }
std::string State() { return Banner("State"); }

// Frames of a tenth of a second until `seconds` of game time have passed.
void Play(double seconds)
{
    // Adding 0.5 rounds to the nearest frame, so 4.7 seconds gives 47 frames even if the product
    // falls just short of 47.
    for (int frames = static_cast<int>(seconds * 10 + 0.5); frames > 0; --frames)
        RunGameFrame(0.1);
}

// A missing view counts as hidden, so only a false result proves that a view exists and shows.
bool ViewHidden()
{
    MonoObject* view = CallGameFixture("BannerCases", "View");
    iPhoneADBannerView* record = view ? FirstWrapperField<iPhoneADBannerView*>(view) : nullptr;
    return record == nullptr || record->view == nullptr || record->view->hidden;
}

void FailAds()
{
    ADError error;
    error.code = 3;
    error.localizedDescription = "no inventory";
    ADBannerView::FailToReceiveAd(error);
}

class BannerControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ADBannerView::SetAvailable(true);
        ASSERT_EQ(Banner("StartController"), "");
        RunGameFrame(0.1);
    }
    void TearDown() override { Banner("StopController"); }
};

// SetUp already ran 0.1 s, so these checks place the first banner between 4.8 and 5.3 s after the
// start.
TEST_F(BannerControllerTest, ShowRightAfterStartUpWaitsThenShowsTheLoadedBanner)
{
    ASSERT_EQ(Banner("Show"), "");
    Play(4.7);
    EXPECT_EQ(State(), "none|show");
    Play(0.5);
    EXPECT_EQ(State(), "waiting|show");
    ADBannerView::LoadAd();
    Play(0.3);
    EXPECT_EQ(State(), "loaded|show");
    EXPECT_FALSE(ViewHidden());
}

TEST_F(BannerControllerTest, WithoutARequestTheRoutineEndsAfterItsWait)
{
    Play(6.0);
    EXPECT_EQ(State(), "none|hide");
}

TEST_F(BannerControllerTest, HideWhileWaitingMakesANewBannerThatStaysHidden)
{
    Banner("Show");
    Play(5.2);
    ASSERT_EQ(State(), "waiting|show");
    Banner("Hide");
    EXPECT_EQ(State(), "none|hide");
    Play(0.3);
    EXPECT_EQ(State(), "waiting|hide");
    ADBannerView::LoadAd();
    Play(0.3);
    EXPECT_EQ(State(), "loaded|hide");
    EXPECT_TRUE(ViewHidden());
}

// Each retry has to be waiting again 3.6 s after the error: 0.2 s, then 3.4 s.
TEST_F(BannerControllerTest, ThreeRetriesThenTheFourthFailedBannerStays)
{
    Banner("Show");
    Play(5.2);
    for (int error = 1; error <= 3; ++error)
    {
        SCOPED_TRACE(error);
        ASSERT_EQ(State(), "waiting|show");
        FailAds();
        Play(0.2);
        EXPECT_EQ(State(), "none|show") << "a failed banner is dropped before the retry";
        Play(3.4);
    }
    ASSERT_EQ(State(), "waiting|show");
    FailAds();
    Play(5.0);
    EXPECT_EQ(State(), "failed|show") << "after the fourth error the routine ends and keeps its banner";

    // Showing again restarts the routine with the failed banner.
    Banner("Show");
    Play(5.3);
    EXPECT_EQ(State(), "none|show");
}

// Counting SetUp's frame, the banner is still waiting at 124.3 s and gone by 125.8 s.
TEST_F(BannerControllerTest, GivesUpAtTheDeadline)
{
    Banner("Show");
    Play(5.2);
    ASSERT_EQ(State(), "waiting|show");
    Play(119.0);
    EXPECT_EQ(State(), "waiting|show");
    Play(1.5);
    EXPECT_EQ(State(), "none|show");
    Play(1.0);
    EXPECT_EQ(State(), "none|show") << "the routine ended: no new banner";
}
}
