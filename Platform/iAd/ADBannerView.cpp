/*
 * Simulates banner advertising on the host: static calls play the part of the ad service and act
 * on the live banners, which register themselves on construction. Loading sets a banner's size and
 * loaded mark, a tap can then start an action, and finishing ends it, with the delegate told at
 * each stage. The loops walk copies of the list because a delegate may create a banner in its
 * callback.
 */
#include "Platform/iAd/ADBannerView.h"

#include <algorithm>
#include <cstring>

const char* const ADBannerContentSizeIdentifierPortrait = "ADBannerContentSizeIdentifierPortrait";
const char* const ADBannerContentSizeIdentifierLandscape = "ADBannerContentSizeIdentifierLandscape";
const char* const ADBannerContentSizeIdentifier320x50 = "ADBannerContentSizeIdentifier320x50";
const char* const ADBannerContentSizeIdentifier480x32 = "ADBannerContentSizeIdentifier480x32";

namespace
{
// One setting for the whole process; it is only stored and returned here and does not hold back
// LoadAd.
bool gAvailable = true;

std::vector<ADBannerView*>& Banners()
{
    static std::vector<ADBannerView*> banners;
    return banners;
}

// Compares the text, not the pointer, so an equal string from elsewhere matches; null matches
// nothing.
bool Is(const char* identifier, const char* name)
{
    return identifier && std::strcmp(identifier, name) == 0;
}
}

ADBannerView::ADBannerView(const CGRect& frame) : UIView(frame)
{
    Banners().push_back(this);
}

ADBannerView::~ADBannerView()
{
    Banners().erase(std::remove(Banners().begin(), Banners().end(), this), Banners().end());
}

CGSize ADBannerView::SizeFromBannerContentSizeIdentifier(const char* identifier)
{
    if (Is(identifier, ADBannerContentSizeIdentifierPortrait) || Is(identifier, ADBannerContentSizeIdentifier320x50))
        return { 320, 50 };
    if (Is(identifier, ADBannerContentSizeIdentifierLandscape) || Is(identifier, ADBannerContentSizeIdentifier480x32))
        return { 480, 32 };
    // Null and unknown identifiers give an empty size, which LoadAd then applies to the banner's
    // frame.
    return { 0, 0 };
}

bool ADBannerView::IsAvailable() { return gAvailable; }
void ADBannerView::SetAvailable(bool available) { gAvailable = available; }

void ADBannerView::LoadAd()
{
    for (ADBannerView* banner : std::vector<ADBannerView*>(Banners()))
    {
        banner->m_Loaded = true;
        CGSize size = SizeFromBannerContentSizeIdentifier(banner->currentContentSizeIdentifier);
        CGRect frame = banner->GetFrame();
        frame.size = size;
        // The frame is set before the delegate is called, so it can lay out around the new size.
        // The origin stays as it was.
        banner->SetFrame(frame);
        if (banner->delegate)
            banner->delegate->BannerViewDidLoadAd(banner);
    }
}

void ADBannerView::FailToReceiveAd(const ADError& error)
{
    for (ADBannerView* banner : std::vector<ADBannerView*>(Banners()))
    {
        // The banner can no longer be tapped, but its frame keeps its size.
        banner->m_Loaded = false;
        if (banner->delegate)
            banner->delegate->BannerViewDidFailToReceiveAd(banner, error);
    }
}

// Offers the tap to the banners in order of creation and stops at the first that takes it. A
// banner must be loaded, visible and not already in an action; without a delegate it accepts.
bool ADBannerView::TapAd(bool leavesApplication)
{
    for (ADBannerView* banner : std::vector<ADBannerView*>(Banners()))
    {
        if (!banner->m_Loaded || banner->hidden || banner->m_InAction)
            continue;
        if (banner->delegate && !banner->delegate->BannerViewActionShouldBegin(banner, leavesApplication))
            continue;
        // An ad that leaves the application starts no action here, so FinishAction has nothing to
        // report for it.
        banner->m_InAction = !leavesApplication;
        return true;
    }
    return false;
}

void ADBannerView::FinishAction()
{
    for (ADBannerView* banner : std::vector<ADBannerView*>(Banners()))
    {
        if (!banner->m_InAction)
            continue;
        // Cleared before the callback, so the delegate finds the banner ready for another tap.
        banner->m_InAction = false;
        if (banner->delegate)
            banner->delegate->BannerViewActionDidFinish(banner);
    }
}
