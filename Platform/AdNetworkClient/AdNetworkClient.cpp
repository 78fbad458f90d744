/*
 * Turns each client call into an AdNetworkCall and appends it to one process-wide list that a
 * caller can read back. The client functions only pick an operation name and pack their arguments;
 * Record is the one place that appends. Reading and clearing take the same mutex as Record, so
 * calls may come from different threads. The list grows until ClearRecordedCalls empties it.
 */
#include "Platform/AdNetworkClient/AdNetworkClient.h"

namespace
{
std::mutex gMutex;
std::vector<AdNetworkCall> gCalls;

void Record(AdNetworkCall call)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.push_back(std::move(call));
}

// Numbers become decimal text so that they fit the argument list: SetRefresh(30, url) records "30"
// and then url.
OptionalString Text(int value) { return std::to_string(value); }
OptionalString Flag(bool value) { return std::string(value ? "1" : "0"); }
}

namespace AdNetworkClient
{
void SetRefresh(int seconds, const OptionalString& url) { Record({ "setRefresh", { Text(seconds), url } }); }

void Start(const OptionalString& siteID, const OptionalString& siteKey) { Record({ "request", { siteID, siteKey } }); }

void StartWithMode(const OptionalString& siteID, const OptionalString& siteKey, int mode)
{
    Record({ "requestWithMode", { siteID, siteKey, Text(mode) } });
}

void StartWithModeAndIdentifier(const OptionalString& siteID, const OptionalString& siteKey, int mode,
    const OptionalString& identifier)
{
    Record({ "requestWithModeAndIdentifier", { siteID, siteKey, Text(mode), identifier } });
}

void ActionComplete(const OptionalString& action) { Record({ "actionComplete", { action } }); }
void ChildActionComplete(const OptionalString& action) { Record({ "childActionComplete", { action } }); }

void ChildActionCompleteWithParent(const OptionalString& action, const OptionalString& parent)
{
    Record({ "childActionCompleteWithParent", { action, parent } });
}

void TargetComplete(const OptionalString& target) { Record({ "targetComplete", { target } }); }
void TargetCancel(const OptionalString& target) { Record({ "targetCancel", { target } }); }
void LogEvent(const OptionalString& event) { Record({ "logEvent", { event } }); }

void LogEventWithParameters(const OptionalString& event, const std::map<std::string, std::string>& parameters)
{
    // The dictionary goes into its own field, not among the arguments; the other operations leave
    // that field empty.
    Record({ "logEventWithParameters", { event }, parameters });
}

void SetTestMode(bool on) { Record({ "setTestMode", { Flag(on) } }); }
void SetDevelopmentMode(bool on) { Record({ "setDevelopmentMode", { Flag(on) } }); }
void SetVerboseMode(bool on) { Record({ "setVerboseMode", { Flag(on) } }); }
void StartSession() { Record({ "startSession", {} }); }
void StopSession() { Record({ "stopSession", {} }); }

std::string PromotionListRequest(int listID, const OptionalString& user, const OptionalString& item)
{
    // User and item are recorded but do not enter the address: list 7 gives
    // "about:promotion-list?list=7" for whichever user.
    Record({ "promotionListRequest", { Text(listID), user, item } });
    // A local page: the stand-in never names a real service.
    return "about:promotion-list?list=" + std::to_string(listID);
}

std::vector<AdNetworkCall> RecordedCalls()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // The copy is made under the lock, so later calls do not change what the caller holds.
    return gCalls;
}

void ClearRecordedCalls()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.clear();
}
}

void AdRewardWebView::ShowInWindow(UIView* window, bool animated)
{
    // The flag is set even when the window is null and nothing is added.
    shownAnimated = animated;
    if (window)
        window->AddSubview(this);
}
