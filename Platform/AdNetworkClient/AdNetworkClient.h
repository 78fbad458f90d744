#pragma once
// The advertising-network client library of the host: a stand-in that records every call
// in order and contacts no service. A missing string is recorded as no value.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIWebView.h"

using OptionalString = std::optional<std::string>;

struct AdNetworkCall
{
    std::string operation;
    std::vector<OptionalString> arguments;
    // logEventWithParameters: the dictionary the call carried.
    std::map<std::string, std::string> parameters;

    bool operator==(const AdNetworkCall& other) const = default;
};

namespace AdNetworkClient
{
void SetRefresh(int seconds, const OptionalString& url);
void Start(const OptionalString& siteID, const OptionalString& siteKey);
void StartWithMode(const OptionalString& siteID, const OptionalString& siteKey, int mode);
void StartWithModeAndIdentifier(const OptionalString& siteID, const OptionalString& siteKey, int mode,
    const OptionalString& identifier);
void ActionComplete(const OptionalString& action);
void ChildActionComplete(const OptionalString& action);
void ChildActionCompleteWithParent(const OptionalString& action, const OptionalString& parent);
void TargetComplete(const OptionalString& target);
void TargetCancel(const OptionalString& target);
void LogEvent(const OptionalString& event);
void LogEventWithParameters(const OptionalString& event, const std::map<std::string, std::string>& parameters);
void SetTestMode(bool on);
void SetDevelopmentMode(bool on);
void SetVerboseMode(bool on);
void StartSession();
void StopSession();
// The address of the promotion-list page for a list, a user and an item (none here).
std::string PromotionListRequest(int listID, const OptionalString& user, const OptionalString& item);

std::vector<AdNetworkCall> RecordedCalls();
void ClearRecordedCalls();
}

// The library's reward web view: a web view that the library fills with its promotion pages.
class AdRewardWebView : public UIWebView
{
public:
    explicit AdRewardWebView(const CGRect& frame) : UIWebView(frame) {}
    // Adds the view to the window; the host has no animation to run.
    void ShowInWindow(UIView* window, bool animated);
    bool shownAnimated = false;
};
