#pragma once
// The banner of scripts: the platform banner, its delegate (last error, player
// paused during an in-app action) and the observer that lays it out on rotation.

#include <memory>
#include <string>

#include "Platform/iAd/ADBannerView.h"
#include "Platform/iAd/ADInterstitialAd.h"

struct iPhoneADError
{
    int code = 0;
    std::string description;
    std::string failureReason;
};

// The last error an advertisement delegate was told of, until reset.
class iPhoneADErrorRecord
{
public:
    void SetError(const ADError& error);
    void ResetError() { m_Error.reset(); }
    const iPhoneADError* GetError() const { return m_Error.get(); }

private:
    std::unique_ptr<iPhoneADError> m_Error;
};

class iPhoneADBannerViewDelegate : public ADBannerViewDelegate, public iPhoneADErrorRecord
{
public:
    void BannerViewDidLoadAd(ADBannerView* banner) override;
    void BannerViewDidFailToReceiveAd(ADBannerView* banner, const ADError& error) override;
    bool BannerViewActionShouldBegin(ADBannerView* banner, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(ADBannerView* banner) override;
};

// The delegate of a full-screen advertisement: records errors like the banner's, resumes the
// player when the advertisement unloads and never pauses it.
class iPhoneADInterstitialAdDelegate : public ADInterstitialAdDelegate, public iPhoneADErrorRecord
{
public:
    void InterstitialAdDidLoad(ADInterstitialAd* ad) override;
    void InterstitialAdDidUnload(ADInterstitialAd* ad) override;
    void InterstitialAdDidFail(ADInterstitialAd* ad, const ADError& error) override;
    bool InterstitialAdActionShouldBegin(ADInterstitialAd* ad, bool willLeaveApplication) override;
    void InterstitialAdActionDidFinish(ADInterstitialAd* ad) override;
};

enum ADBannerAutoPosition
{
    kADBannerPlacedByScript = 0,
    kADBannerTop = 1,
    kADBannerBottom = 2,
};

class iPhoneADBannerView;

class ADBannerViewObserver
{
public:
    explicit ADBannerViewObserver(iPhoneADBannerView* view) : view(view) {}
    void OrientationWillChange();
    void OrientationDidChange();

    iPhoneADBannerView* view;
    bool visible = false;
};

class iPhoneADBannerView
{
public:
    void Create();
    void Destroy();
    void Show();
    void Hide();
    bool IsLoaded() const;
    const iPhoneADError* GetError() const;
    void SetAutoSize(bool autoSize);
    void SetAutoPosition(int position);

    std::unique_ptr<ADBannerView> view;
    std::unique_ptr<ADBannerViewObserver> observer;
    bool autoSize = false;
    int autoPosition = kADBannerPlacedByScript;

private:
    std::unique_ptr<iPhoneADBannerViewDelegate> m_Delegate;
};

// Content-size identifiers: kind 1 portrait, 2 landscape; null for other kinds.
const char* GetAdBannerSizeIdentifier(int kind);
int GetAdBannerSizeKind(const char* identifier);
