#pragma once
// The host's full-screen advertisement, as far as the player needs it: the messages its
// delegate receives. Nothing in the player shows one.

#include "Platform/iAd/ADBannerView.h"

class ADInterstitialAd;

class ADInterstitialAdDelegate
{
public:
    virtual ~ADInterstitialAdDelegate() {}
    virtual void InterstitialAdDidLoad(ADInterstitialAd* ad) {}
    virtual void InterstitialAdDidUnload(ADInterstitialAd* ad) {}
    virtual void InterstitialAdDidFail(ADInterstitialAd* ad, const ADError& error) {}
    virtual bool InterstitialAdActionShouldBegin(ADInterstitialAd* ad, bool willLeaveApplication) { return true; }
    virtual void InterstitialAdActionDidFinish(ADInterstitialAd* ad) {}
};
