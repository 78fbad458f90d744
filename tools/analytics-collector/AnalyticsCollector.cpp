/*
 * Runs a small HTTP server on its own thread and keeps the fields of each POST it receives.
 * Request handlers, the hold switch and the reader of hits share one mutex, and a condition
 * variable parks handlers while answers are held. Stopping wakes them before the server thread is
 * joined.
 */
#include "tools/analytics-collector/AnalyticsCollector.h"

#include <httplib.h>

#include <chrono>

AnalyticsCollector::AnalyticsCollector() : m_Server(std::make_unique<httplib::Server>()) {}

AnalyticsCollector::~AnalyticsCollector() { Stop(); }

bool AnalyticsCollector::Start(int port)
{
    m_Server->Post("/collect", [this](const httplib::Request& request, httplib::Response& response) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Released.wait(lock, [this] { return !m_Hold || m_Stopping; });
        if (m_Stopping)
            return;
        Hit hit;
        // A field sent twice keeps only its later value, as a hit is a map.
        for (const auto& [name, value] : request.params)
            hit[name] = value;
        m_Hits.push_back(hit);
        response.set_content("ok", "text/plain");
    });
    m_Port = port == 0 ? m_Server->bind_to_any_port("127.0.0.1") : (m_Server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_Port <= 0)
        return false;
    m_Thread = std::thread([this] { m_Server->listen_after_bind(); });
    // Waits for the accept loop, so a Stop called right after Start finds a running server to
    // stop.
    while (!m_Server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void AnalyticsCollector::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Never cleared again, so a stopped collector records no more hits.
        m_Stopping = true;
    }
    // Must come before the join, because the server thread cannot finish while a handler still
    // waits.
    m_Released.notify_all();
    if (m_Thread.joinable())
    {
        m_Server->stop();
        m_Thread.join();
    }
}

std::string AnalyticsCollector::GetURL() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/collect"; }

void AnalyticsCollector::HoldAnswers(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hold = hold;
    }
    m_Released.notify_all();
}

std::vector<AnalyticsCollector::Hit> AnalyticsCollector::Hits()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Hits;
}
