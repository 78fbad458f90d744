// The on-screen keyboard and the advertising banner from scripts.
#include <gtest/gtest.h>

#include "Classes/Keyboard.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UITextInput.h"
#include "Platform/iAd/ADBannerView.h"
#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"

namespace
{
// The cast is unchecked, so this suits only fixture methods that return a string.
std::string Text(MonoObject* result) { return MonoStringToCpp(reinterpret_cast<MonoString*>(result)); }

MonoObject* Call(const char* method, void** arguments = nullptr) { return CallFixture("DeviceCases", method, arguments); }

// The private finalizer target of an engine class, called as the collector would.
void CallDestroy(const char* className, MonoObject* wrapper)
{
    // Mono hands a managed exception back through the last argument of the invoke, so a throwing
    // Destroy shows up as a test failure here. The 0 asks for the overload without parameters.
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", className);
    MonoMethod* destroy = mono_class_get_method_from_name(klass, "Destroy", 0);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(destroy, wrapper, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
}

class DeviceBindingTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The keyboard delegate and the shared UIKeyboard outlive a single test, so both are reset
        // to keep text and focus from reaching the next one.
        DestroyKeyboardDelegate();
        UIKeyboard::Shared().Reset();
    }
};
}

TEST_F(DeviceBindingTest, KeyboardsOpenTakeTextFinishAndAreDestroyedOnce)
{
    void* arguments[] = { MonoStringNew("start") };
    MonoObject* line = Call("OpenLine", arguments);
    ASSERT_NE(nullptr, line);
    KeyboardDelegate* keyboard = GetKeyboardDelegate();
    ASSERT_NE(nullptr, keyboard);
    // The single-line keyboard edits through textField, while the multi-line one opened below uses
    // textView of the same delegate.
    EXPECT_EQ(&keyboard->textField, UIKeyboard::Shared().GetFirstResponder());
    EXPECT_EQ(3, keyboard->textField.keyboardType);
    EXPECT_EQ(1, keyboard->textField.autocorrectionType);
    void* lineArgument[] = { line };
    // Read returns the text and the done flag joined by '|'. The flag turns True after the Done
    // tap, or for the second keyboard after it is set inactive.
    EXPECT_EQ("start|False", Text(Call("Read", lineArgument)));

    UIKeyboard::Shared().Type("typed by a person");
    EXPECT_EQ("typed by a person|False", Text(Call("Read", lineArgument)));
    ASSERT_TRUE(keyboard->fieldToolbar.TapDone());
    EXPECT_EQ("typed by a person|True", Text(Call("Read", lineArgument)));

    void* blockArguments[] = { MonoStringNew("dear") };
    MonoObject* block = Call("OpenBlock", blockArguments);
    EXPECT_EQ(&keyboard->textView, UIKeyboard::Shared().GetFirstResponder());
    EXPECT_EQ(7, keyboard->textView.keyboardType);
    EXPECT_TRUE(keyboard->textView.secureTextEntry);
    EXPECT_EQ(1, keyboard->textView.keyboardAppearance);
    void* setArguments[] = { block, MonoStringNew("dear friend") };
    Call("SetText", setArguments);
    EXPECT_EQ("dear friend", keyboard->textView.text);
    bool inactive = false;
    // Mono takes a value type as a pointer to the value and a reference type as the object itself,
    // hence &inactive beside a plain block.
    void* activeArguments[] = { block, &inactive };
    Call("SetActive", activeArguments);
    EXPECT_FALSE(UIKeyboard::Shared().IsShown());
    void* blockArgument[] = { block };
    EXPECT_EQ("dear friend|True", Text(Call("Read", blockArgument)));

    // The first call clears the native pointer in the wrapper; the second must cope with a wrapper
    // that is already empty.
    for (int i = 0; i < 2; i++)
    {
        CallDestroy("TouchScreenKeyboard", block);
        EXPECT_EQ(nullptr, FirstWrapperField<TouchScreenKeyboardData*>(block)) << "call " << i;
    }
    EXPECT_EQ("|False", Text(Call("Read", blockArgument))) << "a destroyed keyboard reads empty and not done";
    // Nothing is compared here: the calls on the destroyed keyboard merely have to return.
    Call("SetText", setArguments);
    Call("SetActive", activeArguments);
    CallDestroy("TouchScreenKeyboard", line);

    // The script lets go of a keyboard and a full collection follows, so that its finalizer can
    // run on Mono's finalizer thread. The notify wakes that thread but does not wait for it.
    Call("DropOldKeyboard");
    mono_gc_collect(mono_gc_max_generation());
    mono_gc_finalize_notify();
}

TEST_F(DeviceBindingTest, BannersReportLoadsAndErrorsAndLayOutOnEveryChange)
{
    int layouts = 0;
    // The address of layouts serves as the observer key. The lambda holds a reference to this
    // local, so the observer has to be removed before the test returns.
    NSNotificationCenter::DefaultCenter().AddObserver(&layouts, "kOrvexViewDidRotate", [&layouts](const std::string&, void*) { layouts++; });
    MonoObject* banner = Call("NewBanner");
    ASSERT_NE(nullptr, banner);
    void* bannerArgument[] = { banner };
    EXPECT_EQ("False|no error", Text(Call("ReadBanner", bannerArgument)));

    // ReadBanner gives the loaded flag, then code:description:reason or "no error". A later
    // successful load clears the stored error.
    ADError error;
    error.code = 5;
    error.localizedDescription = "Ad failed";
    error.localizedFailureReason = "offline";
    ADBannerView::FailToReceiveAd(error);
    EXPECT_EQ("False|5:Ad failed:offline", Text(Call("ReadBanner", bannerArgument)));
    ADBannerView::LoadAd();
    EXPECT_EQ("True|no error", Text(Call("ReadBanner", bannerArgument)));

    int bottom = 2;
    bool autoSize = true;
    void* placeArguments[] = { banner, &bottom, &autoSize };
    // PlaceBanner sets the position and the automatic size, which makes two notices a call and
    // four for both calls.
    Call("PlaceBanner", placeArguments);
    Call("PlaceBanner", placeArguments);
    EXPECT_EQ(4, layouts) << "each setter posts the layout notice, also with an unchanged value";
    iPhoneADBannerView* record = FirstWrapperField<iPhoneADBannerView*>(banner);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(kADBannerBottom, record->autoPosition);
    EXPECT_TRUE(record->autoSize);
    bool show = true;
    void* showArguments[] = { banner, &show };
    Call("ShowBanner", showArguments);
    EXPECT_FALSE(record->view->hidden);

    for (int i = 0; i < 2; i++)
    {
        CallDestroy("ADBannerView", banner);
        EXPECT_EQ(nullptr, FirstWrapperField<iPhoneADBannerView*>(banner)) << "call " << i;
    }
    EXPECT_EQ("False|no error", Text(Call("ReadBanner", bannerArgument)));
    // placeArguments and showArguments still point at the destroyed banner's wrapper, so these
    // calls exercise the setters without a native record; the count must stay at four.
    Call("PlaceBanner", placeArguments);
    Call("ShowBanner", showArguments);
    EXPECT_EQ(4, layouts) << "a destroyed banner posts nothing";
    NSNotificationCenter::DefaultCenter().RemoveObserver(&layouts);
}
