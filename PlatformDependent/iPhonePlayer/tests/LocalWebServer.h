#pragma once
// A web server on 127.0.0.1 at a free port, run on a thread of its own for one test, and the
// main-thread pumping that delivers the connection callbacks.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSURLConnection.h"

class LocalWebServer
{
public:
    LocalWebServer() = default;
    ~LocalWebServer() { Stop(); }

    httplib::Server& Routes() { return m_Server; }
    void Start()
    {
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        while (!m_Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop()
    {
        OpenGate();
        if (m_Thread.joinable())
        {
            m_Server.stop();
            m_Thread.join();
        }
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    int Port() const { return m_Port; }

    // A handler may wait here until the test lets it go on.
    void WaitAtGate()
    {
        std::unique_lock<std::mutex> lock(m_GateMutex);
        m_GateChanged.wait(lock, [this] { return m_GateOpen; });
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_GateMutex);
        m_GateOpen = true;
        m_GateChanged.notify_all();
    }

private:
    httplib::Server m_Server;
    std::thread m_Thread;
    int m_Port = 0;
    std::mutex m_GateMutex;
    std::condition_variable m_GateChanged;
    bool m_GateOpen = false;
};

// Runs the main run loop until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& condition, double seconds = 20.0)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (NSRunLoop::Current().RunInMode(0.002, true) != NSRunLoop::kRunHandledSource)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void PumpFor(double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    PumpUntil([&] { return std::chrono::steady_clock::now() > deadline; }, seconds + 1);
}

inline bool WaitForConnectionsToEnd()
{
    return PumpUntil([] { return NSURLConnection::GetRunningCount() == 0; });
}
