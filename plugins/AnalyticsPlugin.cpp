/*
 * Passes session, page view and dispatch calls from C to the shared analytics tracker and reports
 * failures as log lines. The lines go to a sink that the host can set, or to stderr while none is
 * set. One mutex guards the sink, both when it is replaced and while it runs.
 */
#include "plugins/PluginEntryPoints.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "Platform/AnalyticsClient/AnalyticsClient.h"

namespace
{
std::mutex gLogMutex;
std::function<void(const std::string&)> gLogSink;

void PlatformLog(const std::string& message)
{
    // The lock is held during the sink's call, so once SetPluginLogSink returns, the old sink is
    // no longer running. In return, a sink must not log through here or set a new sink itself,
    // since std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gLogSink)
        gLogSink(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

std::optional<std::string> FromUTF8(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}
}

void SetPluginLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    // An empty function brings back the output to stderr.
    gLogSink = std::move(sink);
}

extern "C"
{
void OstrevanicPlugin_startSession(const char* accountID)
{
    AnalyticsTrackerClient::SharedTracker().StartTracker(FromUTF8(accountID), 0, nullptr);
}

void OstrevanicPlugin_stopSession() { AnalyticsTrackerClient::SharedTracker().StopTracker(); }

// The hits go out before the call returns: the main thread waits for the send, 1.0 s at most.
void OstrevanicPlugin_trackPageView(const char* page, int dispatchNow)
{
    AnalyticsTrackerClient& tracker = AnalyticsTrackerClient::SharedTracker();
    AnalyticsError error;
    if (!tracker.TrackPageview(FromUTF8(page), &error))
    {
        // A page view that was not accepted ends the call here, without a dispatch.
        PlatformLog("error - OstrevanicPlugin_trackPageView().trackPageview : " + error.localizedDescription);
        return;
    }
    if (dispatchNow && !tracker.Dispatch(1.0))
        PlatformLog("error - OstrevanicPlugin_trackPageView().dispatch");
}

// The main thread waits for the send, 10.0 s at most.
void OstrevanicPlugin_dispatch()
{
    if (!AnalyticsTrackerClient::SharedTracker().Dispatch(10.0))
        PlatformLog("error - OstrevanicPlugin_dispatch().dispatch");
}
}
