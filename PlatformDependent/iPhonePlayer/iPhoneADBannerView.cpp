/*
 * Runs the banner advertisement that scripts control, and records errors for banner and
 * full-screen advertisements. The banner is made hidden and joins the GL view when an
 * advertisement first loads. A rotation arrives as two notifications whose order matters: the
 * first notes whether the banner was visible and hides it, the second lays it out and restores it.
 * Changes to automatic size or position post the second one, so the same layout code serves them
 * too. Delegate and observer are referred to by raw pointers, which fixes the order of teardown.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"

#include <cstring>

#include "Classes/iPhoneShell.h"
#include "Classes/iPhoneView.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace
{
const float kStatusBarThickness = 20.0f;

bool IsLandscapeOrientation(int orientation) { return orientation == 3 || orientation == 4; }

int CurrentOrientation()
{
    ScreenManagerIPhone* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
    // Without a screen manager of the iPhone kind the layout falls back to 1, which counts as
    // portrait.
    return screen ? screen->GetCurrentOrientation() : 1;
}
}

const char* GetAdBannerSizeIdentifier(int kind)
{
    if (kind == 1)
        return ADBannerContentSizeIdentifierPortrait;
    if (kind == 2)
        return ADBannerContentSizeIdentifierLandscape;
    return nullptr;
}

// The inverse of GetAdBannerSizeIdentifier; it compares text, not pointers, and gives 0 for null
// or an unknown identifier.
int GetAdBannerSizeKind(const char* identifier)
{
    if (identifier && std::strcmp(identifier, ADBannerContentSizeIdentifierPortrait) == 0)
        return 1;
    if (identifier && std::strcmp(identifier, ADBannerContentSizeIdentifierLandscape) == 0)
        return 2;
    return 0;
}

void iPhoneADBannerViewDelegate::BannerViewDidLoadAd(ADBannerView* banner)
{
    ResetError();
    if (banner->GetSuperview() == nullptr)
        if (UIView* glView = GetGLView())
            glView->AddSubview(banner);
}

void iPhoneADErrorRecord::SetError(const ADError& error)
{
    // Replacing the record frees the old one, so a pointer from GetError lasts only until the next
    // error or reset.
    m_Error.reset(new iPhoneADError{ error.code, error.localizedDescription, error.localizedFailureReason });
}

void iPhoneADBannerViewDelegate::BannerViewDidFailToReceiveAd(ADBannerView*, const ADError& error)
{
    SetError(error);
}

bool iPhoneADBannerViewDelegate::BannerViewActionShouldBegin(ADBannerView*, bool willLeaveApplication)
{
    // Only an action that stays inside the application pauses the player here;
    // BannerViewActionDidFinish resumes it in either case.
    if (!willLeaveApplication)
        iPhonePlayerPause(true);
    return true;
}

void iPhoneADBannerViewDelegate::BannerViewActionDidFinish(ADBannerView*)
{
    iPhonePlayerPause(false);
}

void iPhoneADInterstitialAdDelegate::InterstitialAdDidLoad(ADInterstitialAd*)
{
    ResetError();
}

void iPhoneADInterstitialAdDelegate::InterstitialAdDidUnload(ADInterstitialAd*)
{
    iPhonePlayerPause(false);
}

void iPhoneADInterstitialAdDelegate::InterstitialAdDidFail(ADInterstitialAd*, const ADError& error)
{
    SetError(error);
}

bool iPhoneADInterstitialAdDelegate::InterstitialAdActionShouldBegin(ADInterstitialAd*, bool)
{
    return true;
}

void iPhoneADInterstitialAdDelegate::InterstitialAdActionDidFinish(ADInterstitialAd*)
{
}

void ADBannerViewObserver::OrientationWillChange()
{
    visible = view->view && !view->view->hidden;
    if (view->view)
        view->view->hidden = true;
}

void ADBannerViewObserver::OrientationDidChange()
{
    ADBannerView* banner = view->view.get();
    if (banner == nullptr)
        return;
    int orientation = CurrentOrientation();
    if (view->autoSize)
        banner->currentContentSizeIdentifier = GetAdBannerSizeIdentifier(IsLandscapeOrientation(orientation) ? 2 : 1);
    float y = 0;
    if (view->autoPosition == kADBannerBottom)
    {
        // The bounds are taken as fixed to portrait, so in landscape the width is the vertical
        // extent. Points become pixels and then units of the content scale: 480 points at screen
        // scale 2 and content scale 2 give 480, and a banner 50 high is put at y 430.
        float screenPixels = IsLandscapeOrientation(orientation) ? UIScreen::MainScreen().GetBounds().size.width
                                                                 : UIScreen::MainScreen().GetBounds().size.height;
        screenPixels *= UIScreen::MainScreen().GetScale();
        int screenHeight = (int)(screenPixels / iPhoneGetContentScale());
        y = screenHeight - ADBannerView::SizeFromBannerContentSizeIdentifier(banner->currentContentSizeIdentifier).height;
    }
    else if (view->autoPosition == kADBannerTop)
    {
        // The status bar frame is not taken to turn either: in landscape its width is the
        // thickness, and the banner starts just below the bar.
        CGRect statusBar = UIApplication::SharedApplication().GetStatusBarFrame();
        y = IsLandscapeOrientation(orientation) ? statusBar.size.width : statusBar.size.height;
    }
    if (view->autoPosition == kADBannerTop || view->autoPosition == kADBannerBottom)
    {
        CGRect frame = banner->GetFrame();
        frame.origin = CGPointMake(0, y);
        banner->SetFrame(frame);
    }
    if (visible)
        banner->hidden = false;
}

void iPhoneADBannerView::Create()
{
    autoSize = false;
    autoPosition = kADBannerPlacedByScript;
    if (!ADBannerView::IsAvailable())
        return;
    view.reset(new ADBannerView(CGRectMake(0, 0, 0, 0)));
    view->hidden = true;
    m_Delegate.reset(new iPhoneADBannerViewDelegate());
    view->delegate = m_Delegate.get();
    observer.reset(new ADBannerViewObserver(this));
    ADBannerViewObserver* watching = observer.get();
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    // The callbacks capture the raw observer pointer, so they must be unregistered before the
    // observer is freed, as Destroy does.
    center.AddObserver(watching, "kOrvexViewWillRotate", [watching](const std::string&, void*) { watching->OrientationWillChange(); });
    center.AddObserver(watching, "kOrvexViewDidRotate", [watching](const std::string&, void*) { watching->OrientationDidChange(); });
}

void iPhoneADBannerView::Destroy()
{
    if (!view)
        return;
    // The view holds a raw delegate pointer, so it is cleared before the delegate is freed.
    view->delegate = nullptr;
    m_Delegate.reset();
    NSNotificationCenter::DefaultCenter().RemoveObserver(observer.get());
    observer.reset();
    view->RemoveFromSuperview();
    view.reset();
}

// Without a banner, as where the platform offers none, these calls do nothing.
void iPhoneADBannerView::Show() { if (view) view->hidden = false; }
void iPhoneADBannerView::Hide() { if (view) view->hidden = true; }
bool iPhoneADBannerView::IsLoaded() const { return view && view->IsBannerLoaded(); }
const iPhoneADError* iPhoneADBannerView::GetError() const { return view && m_Delegate ? m_Delegate->GetError() : nullptr; }

// Has the banner laid out again through OrientationDidChange. Turning the setting off leaves the
// banner the size it has.
void iPhoneADBannerView::SetAutoSize(bool value)
{
    autoSize = value;
    NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewDidRotate", nullptr);
}

void iPhoneADBannerView::SetAutoPosition(int position)
{
    autoPosition = position;
    NSNotificationCenter::DefaultCenter().PostNotification("kOrvexViewDidRotate", nullptr);
}
