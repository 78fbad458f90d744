#pragma once
// The analytics client library of the host: a stand-in tracker that keeps its pending hits
// in a local SQLite store and, on dispatch, sends them in order to a collector of ours on
// the loopback address, never elsewhere. A dispatch sends on the caller's thread and returns
// when the hits are sent or its time-out has passed, so a collector that never answers holds
// the caller for the time-out at most.

#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

struct AnalyticsError
{
    std::string localizedDescription;
};

class AnalyticsTrackerClient
{
public:
    static AnalyticsTrackerClient& SharedTracker();

    // Where the store lives and where hits go; the collector must be a loopback address.
    // Defaults come from ORVEX_ANALYTICS_STORE and ORVEX_ANALYTICS_COLLECTOR, else a file
    // in the application's Caches folder and http://127.0.0.1:8765/collect.
    void Configure(const std::string& storePath, const std::string& collectorURL);

    // A dispatch period of 0 means the tracker sends only when asked; no delegate here.
    void StartTracker(const std::optional<std::string>& accountID, int dispatchPeriod, void* delegate);
    void StopTracker();
    bool TrackPageview(const std::optional<std::string>& page, AnalyticsError* error);
    // Sends the pending hits within `timeoutSeconds`; true when every hit reached the
    // collector. Unsent hits stay in the store.
    bool Dispatch(double timeoutSeconds);

    int PendingHitCount();

    AnalyticsTrackerClient(const AnalyticsTrackerClient&) = delete;
    AnalyticsTrackerClient& operator=(const AnalyticsTrackerClient&) = delete;

private:
    AnalyticsTrackerClient();
    ~AnalyticsTrackerClient();

    bool OpenStore(std::string& error);
    void CloseStore();
    bool SendPending(double timeoutSeconds);

    std::mutex m_StoreMutex;
    sqlite3* m_Store = nullptr;
    std::string m_StorePath;
    std::string m_CollectorURL;
    std::optional<std::string> m_Account;
    bool m_Running = false;
};

// Whether a URL names a host on the loopback address (127.0.0.0/8, ::1 or localhost).
bool IsLoopbackURL(const std::string& url);
