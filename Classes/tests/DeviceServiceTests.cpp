// The shell's device services over the host's stand-ins: the on-screen keyboard,
// the advertising banner, the in-app web view and local notifications.
#include <gtest/gtest.h>

#include <functional>

#include "Classes/AppController.h"
#include "Classes/Keyboard.h"
#include "Classes/WebViewController.h"
#include "Classes/iPhoneShell.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"
#include "PlatformDependent/iPhonePlayer/iPhoneNotifications.h"
#include "Platform/Foundation/NSNotificationCenter.h"

namespace
{
class DeviceServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UIScreen::MainScreen().Configure(320, 480, 1);
        SetShellEngine(&engine);
        InitScreenManager();
        GetScreenManagerIPhone().SetSurfaceSize(320, 480);
        // Each test starts in portrait. Turn needs the screen manager, so it comes after
        // InitScreenManager.
        Turn(1);
    }
    void TearDown() override
    {
        // The keyboard delegate is shared by the tests of a process. Destroying it keeps the text
        // and flags of one test out of the next.
        DestroyKeyboardDelegate();
        UIKeyboard::Shared().Reset();
        CleanupScreenManager();
        SetShellEngine(nullptr);
        UIApplication::SharedApplication().Reset();
        UIDevice::CurrentDevice().Reset();
        // Scale 2 is what ShellFixture configures as well; scale 1 must not carry over into tests
        // that run later.
        UIScreen::MainScreen().Configure(320, 480, 2);
    }

    // The interface turns as the shell turns it: keyboard views hidden, then shown again.
    void Turn(int orientation)
    {
        HideKeyboardViewsForRotation();
        // The status bar, the device and the screen manager get the same code before the keyboard
        // views are shown again, because the layout made on showing has to see one consistent
        // orientation.
        UIApplication::SharedApplication().statusBarOrientation = orientation;
        UIDevice::CurrentDevice().SetOrientation(orientation);
        GetScreenManagerIPhone().SetCurrentOrientation(orientation);
        ShowKeyboardViewsAfterRotation();
    }

    // A failure is reported at the lines of this helper whoever called it, so the text in what has
    // to tell the frames apart.
    static void ExpectFrame(const CGRect& frame, float x, float y, float w, float h, const char* what)
    {
        EXPECT_FLOAT_EQ(x, frame.origin.x) << what;
        EXPECT_FLOAT_EQ(y, frame.origin.y) << what;
        EXPECT_FLOAT_EQ(w, frame.size.width) << what;
        EXPECT_FLOAT_EQ(h, frame.size.height) << what;
    }

    // The shell is given only the address, so the engine is a member and outlives TearDown, which
    // takes it out of the shell again.
    MinimalShellEngine engine;
};
}

TEST_F(DeviceServiceTest, ASingleLineKeyboardShowsTakesTextAndFinishesWithDoneOrReturn)
{
    // Done and Return have to leave the same state behind. The second pass also shows that a
    // finished keyboard can be opened again.
    for (bool viaReturn : { false, true })
    {
        // The flags after the kind: the first, off, gives autocorrection type 1; the second, off,
        // picks the single-line field instead of the text view; the last two, on, give the secure
        // entry and keyboard appearance 1 checked below.
        TouchScreenKeyboardData* record = TouchScreenKeyboard::Create("hi", 8, false, false, true, true, "Your name");
        KeyboardDelegate& keyboard = *GetKeyboardDelegate();
        EXPECT_EQ(&keyboard.textField, UIKeyboard::Shared().GetFirstResponder());
        EXPECT_EQ("hi", keyboard.textField.text);
        EXPECT_EQ("Your name", keyboard.textField.placeholder);
        EXPECT_EQ(6, keyboard.textField.keyboardType) << "kind 8 is the name phone pad";
        EXPECT_EQ(1, keyboard.textField.autocorrectionType);
        EXPECT_TRUE(keyboard.textField.secureTextEntry);
        EXPECT_EQ(1, keyboard.textField.keyboardAppearance);
        EXPECT_TRUE(keyboard.active && keyboard.visible && !keyboard.done);
        EXPECT_FALSE(keyboard.fieldToolbar.hidden);
        // Portrait keyboard 216 high at the bottom of 480: the toolbar sits on it.
        ExpectFrame(keyboard.fieldToolbar.GetFrame(), 0, 264 - 48, 320, 48, "toolbar");
        // The field gives up 86 points of the toolbar's width, which leaves 234 here. The
        // landscape test takes the same 86 from 480.
        EXPECT_FLOAT_EQ(320 - 36 - 50, keyboard.textField.GetFrame().size.width);

        // Typing replaces the content: "hi" becomes "Ada", not "hiAda".
        UIKeyboard::Shared().Type("Ada");
        EXPECT_EQ("Ada", TouchScreenKeyboard::GetText(*record));
        if (viaReturn)
            UIKeyboard::Shared().PressReturn();
        else
            ASSERT_TRUE(keyboard.fieldToolbar.TapDone());
        EXPECT_TRUE(TouchScreenKeyboard::IsDone());
        EXPECT_FALSE(keyboard.active || keyboard.visible);
        EXPECT_EQ("Ada", keyboard.text);
        EXPECT_FALSE(UIKeyboard::Shared().IsShown());
        TouchScreenKeyboard::Destroy(record);
    }
}

TEST_F(DeviceServiceTest, TheMultiLineViewSitsAboveTheKeyboardAcrossRotationsAndScreens)
{
    // keyboardTop is the interface height less the keyboard's: 480 - 216 = 264 in portrait, 320 -
    // 162 = 158 in landscape. The 48 high toolbar ends there and the text view ends where the
    // toolbar begins. In the first row the toolbar starts at 216 and the view at 216 - 100 = 116;
    // in landscape they start at 110 and 10.
    struct Case { float scale; int orientation; float keyboardTop, width, viewHeight; };
    const Case cases[] = {
        { 1, 1, 264, 320, 100 },   // 160 dots per inch
        { 2, 1, 264, 320, 75 },    // 320 dots per inch
        { 1, 3, 158, 480, 100 },   // landscape: 162 high on a 320 high interface
        { 1, 4, 158, 480, 100 },
    };
    for (const Case& c : cases)
    {
        UIScreen::MainScreen().Configure(320, 480, c.scale);
        // The keyboard is opened in portrait and turned while it is open, so the landscape rows
        // check the layout made after a rotation and not the one made on opening.
        Turn(1);
        TouchScreenKeyboardData* record = TouchScreenKeyboard::Create("", 0, true, true, false, false, "");
        Turn(c.orientation);
        KeyboardDelegate& keyboard = *GetKeyboardDelegate();
        EXPECT_EQ(&keyboard.textView, UIKeyboard::Shared().GetFirstResponder()) << c.orientation;
        ExpectFrame(keyboard.viewToolbar.GetFrame(), 0, c.keyboardTop - 48, c.width, 48, "toolbar");
        ExpectFrame(keyboard.textView.GetFrame(), 0, c.keyboardTop - 48 - c.viewHeight, c.width, c.viewHeight, "text view");
        EXPECT_FALSE(keyboard.textView.hidden || keyboard.viewToolbar.hidden);
        // Closes the keyboard before its record goes, so the next row starts with none on the
        // screen.
        TouchScreenKeyboard::SetActive(*record, false);
        TouchScreenKeyboard::Destroy(record);
    }
}

TEST_F(DeviceServiceTest, ASingleLineToolbarInLandscapeFollowsTheApplicationFrame)
{
    TouchScreenKeyboardData* record = TouchScreenKeyboard::Create("", 0, true, false, false, false, "");
    Turn(3);
    KeyboardDelegate& keyboard = *GetKeyboardDelegate();
    // The status bar lies along the screen's side: the application frame keeps its height, no offset.
    ExpectFrame(keyboard.fieldToolbar.GetFrame(), 0, 158 - 48, 480, 48, "landscape toolbar");
    // 394 points remain, so the field widens with the toolbar and keeps no portrait width.
    EXPECT_FLOAT_EQ(480 - 86, keyboard.textField.GetFrame().size.width);
    TouchScreenKeyboard::Destroy(record);
}

TEST_F(DeviceServiceTest, ShowingAgainCancelAndTextRules)
{
    TouchScreenKeyboardData* first = TouchScreenKeyboard::Create("one", 9, true, false, false, false, "");
    KeyboardDelegate& keyboard = *GetKeyboardDelegate();
    EXPECT_EQ(3, keyboard.textField.keyboardType) << "kind 9 is the URL keyboard";
    // The first keyboard is still open here. Both records work on the one delegate, so the
    // reference taken above stays in use and now shows the second record's kind and text.
    TouchScreenKeyboardData* second = TouchScreenKeyboard::Create("two", 4, true, false, false, false, "");
    EXPECT_FALSE(keyboard.done) << "the second keyboard cleared done after the first was hidden";
    EXPECT_EQ(4, keyboard.textField.keyboardType);
    EXPECT_EQ("two", keyboard.textField.text);

    // The person dismisses the keyboard: not done, no longer active.
    UIKeyboard::Shared().Dismiss();
    EXPECT_FALSE(keyboard.active || keyboard.visible || keyboard.done);
    EXPECT_TRUE(keyboard.fieldToolbar.hidden);

    // An empty string in the control is an answer of its own, and GetText returns it. With hasText
    // cleared the control counts as having no text at all, and GetText falls back on the
    // delegate's text, here "kept".
    keyboard.textField.SetText("");
    EXPECT_EQ("", TouchScreenKeyboard::GetText(*second)) << "an empty control";
    keyboard.textField.hasText = false;
    keyboard.text = "kept";
    EXPECT_EQ("kept", TouchScreenKeyboard::GetText(*second)) << "a control without text keeps the stored text";
    // Setting text writes to the control, so GetText reads from there again and the stored "kept"
    // no longer shows.
    TouchScreenKeyboard::SetText(*second, "set");
    EXPECT_EQ("set", keyboard.textField.text);
    EXPECT_EQ("set", TouchScreenKeyboard::GetText(*second));

    // A frame change that takes the keyboard off the bottom edge.
    TouchScreenKeyboard::SetActive(*second, true);
    // The frame's top is at 480, the screen's full height, so no part of the keyboard is visible.
    // The delegate has to treat that like a dismissal, although nothing was dismissed.
    UIKeyboardNotificationInfo below;
    below.frameEnd = CGRectMake(0, 480, 320, 216);
    NSNotificationCenter::DefaultCenter().PostNotification(UIKeyboardDidChangeFrameNotification, &below);
    EXPECT_FALSE(keyboard.active || keyboard.visible);
    EXPECT_TRUE(keyboard.fieldToolbar.hidden);
    TouchScreenKeyboard::Destroy(first);
    TouchScreenKeyboard::Destroy(second);
}

TEST_F(DeviceServiceTest, TheBannerPlacesItselfPerOrientationAndPausesForInAppActions)
{
    iPhoneADBannerView banner;
    banner.Create();
    ASSERT_TRUE(banner.view);
    EXPECT_FALSE(banner.IsLoaded());
    // No advertisement is there right after Create; the view alone does not make the banner
    // loaded.
    ADBannerView::LoadAd();
    EXPECT_TRUE(banner.IsLoaded());
    EXPECT_EQ(nullptr, banner.GetError());

    banner.SetAutoPosition(kADBannerBottom);
    // The bottom edge is at 480 and the portrait banner is 50 high, hence 430.
    ExpectFrame(banner.view->GetFrame(), 0, 430, 320, 50, "bottom in portrait");
    banner.SetAutoPosition(kADBannerTop);
    EXPECT_FLOAT_EQ(20, banner.view->GetFrame().origin.y) << "below the status bar";

    // With automatic sizing the banner changes to the landscape content size after a turn, which
    // makes it 32 high instead of 50.
    banner.SetAutoSize(true);
    banner.Show();
    // The banner learns of a rotation from two notifications, posted here around Turn. The first
    // hides it; the second picks the size for the new orientation, places it and shows it again.
    // The orientation must therefore be set between the two.
    NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewWillRotate", nullptr);
    EXPECT_TRUE(banner.view->hidden) << "hidden while turning";
    Turn(4);
    NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewDidRotate", nullptr);
    EXPECT_STREQ(ADBannerContentSizeIdentifierLandscape, banner.view->currentContentSizeIdentifier);
    EXPECT_FALSE(banner.view->hidden) << "shown again after the turn";
    EXPECT_FLOAT_EQ(20, banner.view->GetFrame().origin.y) << "the status bar's width in landscape";
    banner.SetAutoPosition(kADBannerBottom);
    // In landscape the interface is 320 high, so the top edge is at 288.
    EXPECT_FLOAT_EQ(320 - 32, banner.view->GetFrame().origin.y) << "the landscape banner's height";

    banner.Hide();
    // The end of a turn must bring back only a banner that was showing before it; one hidden by
    // Hide stays hidden.
    NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewWillRotate", nullptr);
    NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewDidRotate", nullptr);
    EXPECT_TRUE(banner.view->hidden) << "a hidden banner stays hidden";

    banner.Show();
    // The argument says whether the action leaves the application. The player's pause state reads
    // 2 while paused and 0 while running.
    ASSERT_TRUE(ADBannerView::TapAd(false));
    EXPECT_EQ(2, engine.GetPlayerPause()) << "an action inside the application pauses the player";
    ADBannerView::FinishAction();
    EXPECT_EQ(0, engine.GetPlayerPause());
    ASSERT_TRUE(ADBannerView::TapAd(true));
    EXPECT_EQ(0, engine.GetPlayerPause()) << "leaving the application does not pause";

    // The banner reports the failure through its own error object, with the code and the localized
    // description carried over.
    ADError error;
    error.code = 3;
    error.localizedDescription = "No inventory";
    error.localizedFailureReason = "none left";
    ADBannerView::FailToReceiveAd(error);
    ASSERT_NE(nullptr, banner.GetError());
    EXPECT_EQ(3, banner.GetError()->code);
    EXPECT_EQ("No inventory", banner.GetError()->description);
    ADBannerView::LoadAd();
    EXPECT_EQ(nullptr, banner.GetError()) << "the next advertisement clears the error";
    banner.Destroy();

    // Without the advertising service Create leaves the view null. Show and Destroy have no
    // expectation of their own: they only have to get through without a view.
    ADBannerView::SetAvailable(false);
    iPhoneADBannerView missing;
    missing.Create();
    EXPECT_FALSE(missing.view || missing.IsLoaded() || missing.GetError());
    missing.Show();
    missing.Destroy();
    // Availability is static state and would otherwise reach later tests.
    ADBannerView::SetAvailable(true);
}

// Unlike the banner's, the full-screen advertisement's delegate never pauses the player; it
// resumes it when the advertisement unloads.
TEST_F(DeviceServiceTest, TheInterstitialDelegateRecordsErrorsAndOnlyResumesThePlayer)
{
    iPhoneADInterstitialAdDelegate delegate;
    ADError error;
    error.code = 7;
    error.localizedDescription = "Throttled";
    error.localizedFailureReason = "too often";
    // The rows share one delegate and depend on their order. The error recorded by the failure in
    // the third row is still there in the fourth and fifth, and the new advertisement in the last
    // row clears it. A row moved or inserted changes what hasError must be.
    struct Case
    {
        const char* message;
        int pauseBefore;
        std::function<void()> send;
        int pauseAfter;
        bool hasError;
    } cases[] = {
        {"an action inside the application", 0, [&] { EXPECT_TRUE(delegate.InterstitialAdActionShouldBegin(nullptr, false)); }, 0, false},
        {"an action leaving it", 0, [&] { EXPECT_TRUE(delegate.InterstitialAdActionShouldBegin(nullptr, true)); }, 0, false},
        {"a failure", 0, [&] { delegate.InterstitialAdDidFail(nullptr, error); }, 0, true},
        {"the end of an action", 2, [&] { delegate.InterstitialAdActionDidFinish(nullptr); }, 2, true},
        {"unloading", 2, [&] { delegate.InterstitialAdDidUnload(nullptr); }, 0, true},
        {"a new advertisement", 0, [&] { delegate.InterstitialAdDidLoad(nullptr); }, 0, false},
    };
    for (const Case& c : cases)
    {
        // Each row sets its own starting state, true giving 2. The end of an action thus keeps the
        // 2 it began with, while unloading takes 2 back to 0.
        iPhonePlayerPause(c.pauseBefore != 0);
        c.send();
        EXPECT_EQ(c.pauseAfter, engine.GetPlayerPause()) << c.message;
        EXPECT_EQ(c.hasError, delegate.GetError() != nullptr) << c.message;
    }
    // The last row cleared the error, so it is recorded once more to check its fields.
    delegate.InterstitialAdDidFail(nullptr, error);
    ASSERT_NE(nullptr, delegate.GetError());
    EXPECT_EQ(7, delegate.GetError()->code);
    EXPECT_EQ("Throttled", delegate.GetError()->description);
    EXPECT_EQ("too often", delegate.GetError()->failureReason);
}

TEST_F(DeviceServiceTest, TheWebViewShowsAnErrorPageAndCloseResumesThePlayer)
{
    UIWindow window(UIScreen::MainScreen().GetBounds());
    // The page puts its views into the key window, so there has to be one before Load.
    UIApplication::SharedApplication().keyWindow = &window;
    // The player starts out paused; otherwise the 0 at the end would not show that closing the
    // page resumed it.
    engine.SetPlayerPause(2);
    WebViewController page;
    page.Load("https://example.com/help");
    EXPECT_EQ(&window, page.webView.GetSuperview());
    EXPECT_EQ(&window, page.closeButton.GetSuperview());
    EXPECT_FALSE(UIApplication::SharedApplication().statusBarHidden);
    EXPECT_EQ("https://example.com/help", page.webView.GetRequestURL());
    // The button is a bar 32 high across the bottom: 480 - 32 = 448.
    ExpectFrame(page.closeButton.GetFrame(), 0, 448, 320, 32, "close button");
    EXPECT_EQ("Close", page.closeButton.normalTitle);

    // Failing the load makes the page replace its content with its own HTML, in which the error's
    // text follows a fixed heading.
    UIWebView::FailLoads("The server is down.");
    EXPECT_EQ("<html><center><font size=+5 color='red'>An error occurred:<br>The server is down.</font></center></html>",
              page.webView.GetHTML());
    // One tap has to undo all of it: both views leave the window, the status bar is hidden again
    // and the player runs.
    page.closeButton.Tap();
    EXPECT_EQ(nullptr, page.webView.GetSuperview());
    EXPECT_EQ(nullptr, page.closeButton.GetSuperview());
    EXPECT_TRUE(UIApplication::SharedApplication().statusBarHidden);
    EXPECT_EQ(0, engine.GetPlayerPause());
}

TEST_F(DeviceServiceTest, LocalNotificationsArriveWhenTheirTimeHasCome)
{
    AppController controller;
    UIApplication& app = UIApplication::SharedApplication();
    app.delegate = &controller;
    // The queues are global and may hold entries from earlier tests, while the checks below count
    // from zero.
    ClearNotificationQueues();
    UILocalNotification later, sooner;
    later.fireDate = 20;
    later.alertBody = "later";
    sooner.fireDate = 10;
    sooner.alertBody = "sooner";
    // Scheduled in the opposite order of their dates, so the order of arrival shows that the fire
    // date decides.
    app.ScheduleLocalNotification(later);
    app.ScheduleLocalNotification(sooner);
    // A notification is due once the time reaches its date: 9.5 is too early for 10, and 10 itself
    // is enough. At 25 the one for 20 arrives late but still arrives, and the first is not
    // delivered a second time.
    app.DeliverDueLocalNotifications(9.5);
    EXPECT_TRUE(GetLocalNotifications().empty());
    app.DeliverDueLocalNotifications(10);
    ASSERT_EQ(1u, GetLocalNotifications().size());
    EXPECT_EQ("sooner", GetLocalNotifications()[0]->alertBody);
    app.DeliverDueLocalNotifications(25);
    ASSERT_EQ(2u, GetLocalNotifications().size());
    EXPECT_EQ("later", GetLocalNotifications()[1]->alertBody);
    EXPECT_TRUE(app.GetScheduledLocalNotifications().empty());

    app.ReceiveRemoteNotificationText("{\"aps\":{\"alert\":\"Hi\"}}");
    ASSERT_EQ(1u, GetRemoteNotifications().size());
    EXPECT_EQ("Hi", GetRemoteNotifications()[0]->alertBody);
    app.ReceiveRemoteNotificationText("{not json");
    EXPECT_EQ(1u, GetRemoteNotifications().size()) << "a payload that is no JSON is refused";
    app.DeliverRemoteRegistration({ 0xab, 0x01 });
    EXPECT_EQ((std::vector<uint8_t>{ 0xab, 0x01 }), GetDeviceToken());
    // Without an error object the registration failure still gets a text, so GetRegistrationError
    // has something to show.
    app.DeliverRemoteRegistrationFailure(nullptr);
    EXPECT_EQ("unknown error", GetRegistrationError());
    // The controller is a local and dies with this test, so the application must let go of it
    // first.
    app.delegate = nullptr;
    ClearNotificationQueues();
}
