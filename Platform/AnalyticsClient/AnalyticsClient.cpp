/*
 * Stores page views in an SQLite table and later posts them one by one to an HTTP collector.
 * TrackPageview only writes a row; nothing is sent until Dispatch calls SendPending, which reads
 * the rows, posts each and deletes it once accepted. The store opens on first use through
 * OpenStore, and m_StoreMutex guards the handle, the paths and the tracker's state. StartTracker
 * must have supplied a non-empty account before a page view is taken.
 */
#include "Platform/AnalyticsClient/AnalyticsClient.h"

#include <curl/curl.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Platform/SystemInfo/SystemInfo.h"

namespace
{
// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvironmentOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// The application's Caches folder when the launcher gave one, else the user's cache folder.
std::string DefaultStorePath()
{
    std::string cache = GetCachesFolder();
    if (cache.empty())
        cache = EnvironmentOr("XDG_CACHE_HOME", EnvironmentOr("HOME", "/tmp") + "/.cache");
    // With no Caches folder, no XDG_CACHE_HOME and HOME=/home/u, this gives
    // /home/u/.cache/analytics-hits.sqlite.
    return cache + "/analytics-hits.sqlite";
}

// A copy of one stored row, so that it can be sent after the store's lock is released.
struct PendingHit
{
    long long id;
    std::string account;
    std::string page;
    long long time;
};

// Percent-encodes a form value, so that a '&' or '=' inside it cannot split the body: "/a&b"
// becomes "%2Fa%26b".
std::string Escaped(CURL* curl, const std::string& text)
{
    char* escaped = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    std::string result = escaped ? escaped : "";
    curl_free(escaped);
    return result;
}

// Claims the whole block as consumed: curl treats a smaller count as a write error, and without a
// callback it would print the reply to standard output.
size_t IgnoreBody(char*, size_t size, size_t count, void*) { return size * count; }

// One hit to the collector; true when it answered with a success status in time.
bool PostHit(CURL* curl, const std::string& url, const PendingHit& hit, long timeoutMs)
{
    std::string body = "v=1&hid=" + std::to_string(hit.id) + "&tid=" + Escaped(curl, hit.account) +
        "&dp=" + Escaped(curl, hit.page) + "&ht=" + std::to_string(hit.time);
    // The handle serves a whole batch; the reset drops the previous hit's options but keeps its
    // open connection for reuse.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Makes the request a POST. Curl keeps only the pointer, so body must live until the transfer
    // ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Keeps curl from using signals for time-outs, which would not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed, so its 3xx status counts as a failed hit.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, IgnoreBody);
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK)
        return false;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status < 300;
}
}

bool IsLoopbackURL(const std::string& url)
{
    CURLU* parsed = curl_url();
    bool loopback = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    {
        char* host = nullptr;
        if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host)
        {
            std::string name = host;
            // Curl returns an IPv6 host with its brackets, hence "[::1]".
            loopback = name == "localhost" || name == "[::1]" || name.rfind("127.", 0) == 0;
            curl_free(host);
        }
    }
    curl_url_cleanup(parsed);
    return loopback;
}

AnalyticsTrackerClient& AnalyticsTrackerClient::SharedTracker()
{
    static AnalyticsTrackerClient tracker;
    return tracker;
}

// A store path left empty here is filled with the default by OpenStore at first use.
AnalyticsTrackerClient::AnalyticsTrackerClient()
    : m_StorePath(EnvironmentOr("ORVEX_ANALYTICS_STORE", ""))
    , m_CollectorURL(EnvironmentOr("ORVEX_ANALYTICS_COLLECTOR", "http://127.0.0.1:8765/collect"))
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

AnalyticsTrackerClient::~AnalyticsTrackerClient()
{
    CloseStore();
}

void AnalyticsTrackerClient::Configure(const std::string& storePath, const std::string& collectorURL)
{
    std::lock_guard<std::mutex> lock(m_StoreMutex);
    // Only a new path closes the store, and the next OpenStore opens the new one; changing just
    // the collector leaves it open.
    if (storePath != m_StorePath && m_Store)
    {
        sqlite3_close(m_Store);
        m_Store = nullptr;
    }
    m_StorePath = storePath;
    m_CollectorURL = collectorURL;
}

// The caller must hold m_StoreMutex. Calling it again with the store open costs nothing, so each
// user of the store calls it first.
bool AnalyticsTrackerClient::OpenStore(std::string& error)
{
    if (m_Store)
        return true;
    if (m_StorePath.empty())
        m_StorePath = DefaultStorePath();
    if (sqlite3_open(m_StorePath.c_str(), &m_Store) != SQLITE_OK)
    {
        // SQLite usually hands back a handle even when opening fails: it carries the message, so
        // it is read first and closed afterwards.
        error = std::string("the hit store does not open: ") + sqlite3_errmsg(m_Store);
        sqlite3_close(m_Store);
        m_Store = nullptr;
        return false;
    }
    // AUTOINCREMENT never reuses an id, even after rows are deleted, so order by id is the order
    // of storing.
    const char* schema = "CREATE TABLE IF NOT EXISTS hits (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "account TEXT NOT NULL, page TEXT NOT NULL, time INTEGER NOT NULL)";
    if (sqlite3_exec(m_Store, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        error = std::string("the hit store is unusable: ") + sqlite3_errmsg(m_Store);
        sqlite3_close(m_Store);
        m_Store = nullptr;
        return false;
    }
    return true;
}

void AnalyticsTrackerClient::CloseStore()
{
    std::lock_guard<std::mutex> lock(m_StoreMutex);
    sqlite3_close(m_Store);
    m_Store = nullptr;
}

// The period and the delegate are ignored. Starting again replaces the account for later page
// views; stored hits keep theirs.
void AnalyticsTrackerClient::StartTracker(const std::optional<std::string>& accountID, int, void*)
{
    std::lock_guard<std::mutex> lock(m_StoreMutex);
    m_Account = accountID;
    m_Running = true;
}

void AnalyticsTrackerClient::StopTracker()
{
    std::lock_guard<std::mutex> lock(m_StoreMutex);
    // The account and the stored hits stay; new page views are refused until the next start, while
    // Dispatch still sends.
    m_Running = false;
}

// Stores the hit without sending it. Each failure ends in a reason, which is handed over only if
// the caller passed an error record.
bool AnalyticsTrackerClient::TrackPageview(const std::optional<std::string>& page, AnalyticsError* error)
{
    std::lock_guard<std::mutex> lock(m_StoreMutex);
    std::string reason;
    if (!m_Running || !m_Account || m_Account->empty())
        reason = "the tracker has not been started with an account";
    else if (!page || page->empty())
        reason = "a page view needs a page";
    else if (OpenStore(reason))
    {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m_Store, "INSERT INTO hits (account, page, time) VALUES (?, ?, ?)", -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, m_Account->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, page->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, static_cast<sqlite3_int64>(std::time(nullptr)));
        bool stored = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_finalize(insert);
        if (stored)
            return true;
        reason = std::string("the hit was not stored: ") + sqlite3_errmsg(m_Store);
    }
    if (error)
        error->localizedDescription = reason;
    return false;
}

bool AnalyticsTrackerClient::Dispatch(double timeoutSeconds)
{
    return SendPending(timeoutSeconds);
}

// Opens the store if needed; a store that does not open reads as 0 hits.
int AnalyticsTrackerClient::PendingHitCount()
{
    std::lock_guard<std::mutex> lock(m_StoreMutex);
    std::string error;
    if (!OpenStore(error))
        return 0;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(m_Store, "SELECT COUNT(*) FROM hits", -1, &count, nullptr);
    int result = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
    sqlite3_finalize(count);
    return result;
}

bool AnalyticsTrackerClient::SendPending(double timeoutSeconds)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole batch: with 5 seconds and a first hit that takes 2, the second
    // may use about 3000 ms.
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(timeoutSeconds));
    std::vector<PendingHit> hits;
    std::string url;
    {
        // The lock covers only the reading, so page views can be stored while hits travel. Those
        // added after this point wait for the next dispatch.
        std::lock_guard<std::mutex> lock(m_StoreMutex);
        url = m_CollectorURL;
        std::string error;
        if (!OpenStore(error))
            return false;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(m_Store, "SELECT id, account, page, time FROM hits ORDER BY id", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            hits.push_back({ sqlite3_column_int64(select, 0),
                reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                reinterpret_cast<const char*>(sqlite3_column_text(select, 2)), sqlite3_column_int64(select, 3) });
        sqlite3_finalize(select);
    }
    if (!IsLoopbackURL(url))
        return false;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    bool allSent = true;
    for (const PendingHit& hit : hits)
    {
        long remainingMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // The zero check matters because curl takes a time-out of 0 as no limit. Stopping at the
        // first failure keeps the order: later hits stay behind the one that failed.
        if (remainingMs <= 0 || !PostHit(curl, url, hit, remainingMs))
        {
            allSent = false;
            break;
        }
        // The row goes only after the collector accepted the hit. If the process ends in between,
        // the next dispatch sends it again with the same hid.
        std::lock_guard<std::mutex> lock(m_StoreMutex);
        sqlite3_stmt* remove = nullptr;
        sqlite3_prepare_v2(m_Store, "DELETE FROM hits WHERE id = ?", -1, &remove, nullptr);
        sqlite3_bind_int64(remove, 1, hit.id);
        sqlite3_step(remove);
        sqlite3_finalize(remove);
    }
    curl_easy_cleanup(curl);
    return allSent;
}
