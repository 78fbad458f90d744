/*
 * Exposes the ad network client as plain C functions that can be found by name. Most of them only
 * convert their arguments and forward: a null string becomes an absent value, and an integer
 * switch becomes a bool. Two do more: one gathers a null-terminated array into a map of event
 * parameters, and the other builds and shows the reward web view, the one object kept here between
 * calls.
 */
#include "plugins/PluginEntryPoints.h"

#include <cctype>
#include <climits>
#include <map>
#include <memory>

#include "Platform/AdNetworkClient/AdNetworkClient.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"

namespace
{
// Null and empty stay distinct: null gives no value, while "" gives a value that holds an empty
// string.
OptionalString FromUTF8(const char* text)
{
    return text ? OptionalString(text) : std::nullopt;
}

// The leading decimal digits of a list identifier; none reads as 0.
int LeadingNumber(const char* text)
{
    // The wide type leaves room for one step past the int range: the largest value still
    // multiplied is 2147483646, which gives at most 21474836469.
    long long value = 0;
    // Stops at the first character that is not a digit, so "12ab" gives 12, while "-5", " 7" and
    // null give 0. The cast is needed because isdigit is undefined for negative char values.
    for (const char* c = text; c && std::isdigit(static_cast<unsigned char>(*c)); ++c)
        value = value < INT_MAX ? value * 10 + (*c - '0') : value;
    // Too large a number is held at INT_MAX: "9999999999" gives 2147483647.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The library's web view stays on screen until the next one replaces it.
std::unique_ptr<AdRewardWebView> gRewardView;
}

extern "C"
{
void setRefresh_(int refreshTime, const char* refreshURL) { AdNetworkClient::SetRefresh(refreshTime, FromUTF8(refreshURL)); }

void requestMiltovar_(const char* siteID, const char* siteKey)
{
    AdNetworkClient::Start(FromUTF8(siteID), FromUTF8(siteKey));
}

void requestMiltovarWithMode_(const char* siteID, const char* siteKey, int mode)
{
    AdNetworkClient::StartWithMode(FromUTF8(siteID), FromUTF8(siteKey), mode);
}

void requestMiltovarWithModeAndIdentifier_(const char* siteID, const char* siteKey, int mode, const char* identifier)
{
    AdNetworkClient::StartWithModeAndIdentifier(FromUTF8(siteID), FromUTF8(siteKey), mode, FromUTF8(identifier));
}

void actionComplete_(const char* action) { AdNetworkClient::ActionComplete(FromUTF8(action)); }
void childActionComplete_(const char* action) { AdNetworkClient::ChildActionComplete(FromUTF8(action)); }

void childActionCompleteAndParent_(const char* action, const char* parent)
{
    AdNetworkClient::ChildActionCompleteWithParent(FromUTF8(action), FromUTF8(parent));
}

void targetComplete_(const char* target) { AdNetworkClient::TargetComplete(FromUTF8(target)); }
void targetCancel_(const char* target) { AdNetworkClient::TargetCancel(FromUTF8(target)); }
void logEvent_(const char* event) { AdNetworkClient::LogEvent(FromUTF8(event)); }
void setTestMode_(int on) { AdNetworkClient::SetTestMode(on != 0); }
void setDevelopmentMode_(int on) { AdNetworkClient::SetDevelopmentMode(on != 0); }
void setVerboseMode_(int on) { AdNetworkClient::SetVerboseMode(on != 0); }
void startSession_() { AdNetworkClient::StartSession(); }
void stopSession_() { AdNetworkClient::StopSession(); }

// Pairs of key and value up to a null key; a pair with a null value is skipped.
void logEventWithParameters_(const char* event, const char** pairs)
{
    // A repeated key keeps its last value: a, 1, b, null, a, 2, null gives only a = 2.
    std::map<std::string, std::string> parameters;
    // Only a null in a key's place ends the walk, so the caller must put one after the last pair;
    // a null array gives an empty map.
    for (const char** pair = pairs; pair && pair[0]; pair += 2)
    {
        if (pair[1])
            parameters[pair[0]] = pair[1];
    }
    AdNetworkClient::LogEventWithParameters(FromUTF8(event), parameters);
}

void openWebView_(const char* listID, const char* user)
{
    // The new view is built before the assignment destroys the previous one, so for a moment both
    // exist.
    gRewardView = std::make_unique<AdRewardWebView>(CGRectMake(0, 0, 320, 480));
    AdRewardWebView* view = gRewardView.get();
    view->ShowInWindow(UIApplication::SharedApplication().keyWindow, true);
    view->LoadRequest(AdNetworkClient::PromotionListRequest(LeadingNumber(listID), FromUTF8(user), std::nullopt));
}
}
