#pragma once
// The advertising banner of the host. Its ad service is the launcher's
// timeline (or a test): an advertisement loads, fails, is tapped (staying in the
// application or leaving it) and its action finishes.

#include <string>
#include <vector>

#include "Platform/UIKit/UIView.h"

extern const char* const ADBannerContentSizeIdentifierPortrait;
extern const char* const ADBannerContentSizeIdentifierLandscape;
extern const char* const ADBannerContentSizeIdentifier320x50;
extern const char* const ADBannerContentSizeIdentifier480x32;

struct ADError
{
    int code = 0;
    std::string localizedDescription;
    std::string localizedFailureReason;
};

class ADBannerView;

class ADBannerViewDelegate
{
public:
    virtual ~ADBannerViewDelegate() {}
    virtual void BannerViewDidLoadAd(ADBannerView* banner) {}
    virtual void BannerViewDidFailToReceiveAd(ADBannerView* banner, const ADError& error) {}
    virtual bool BannerViewActionShouldBegin(ADBannerView* banner, bool willLeaveApplication) { return true; }
    virtual void BannerViewActionDidFinish(ADBannerView* banner) {}
};

class ADBannerView : public UIView
{
public:
    explicit ADBannerView(const CGRect& frame);
    ~ADBannerView() override;

    ADBannerViewDelegate* delegate = nullptr;
    bool IsBannerLoaded() const { return m_Loaded; }
    const char* currentContentSizeIdentifier = ADBannerContentSizeIdentifierPortrait;
    // The banner's size for a content-size identifier; zero for an unknown one.
    static CGSize SizeFromBannerContentSizeIdentifier(const char* identifier);

    // Whether the device has the banner class at all (it has unless a test says otherwise).
    static bool IsAvailable();
    static void SetAvailable(bool available);

    // The ad service, for every banner alive.
    static void LoadAd();
    static void FailToReceiveAd(const ADError& error);
    // A tap on a shown, loaded banner starts its action; false when none began.
    static bool TapAd(bool leavesApplication);
    static void FinishAction();

private:
    bool m_Loaded = false;
    bool m_InAction = false;
};
