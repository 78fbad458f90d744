#pragma once
// A collector of analytics hits on the loopback address: it answers POSTs to /collect and
// keeps each hit's fields in arrival order. It can be told to hold its answers, to play a
// collector that never answers.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class Server; }

class AnalyticsCollector
{
public:
    using Hit = std::map<std::string, std::string>;

    AnalyticsCollector();
    ~AnalyticsCollector();

    // Listens on 127.0.0.1 at `port` (0 picks a free one); false when it cannot bind.
    bool Start(int port = 0);
    void Stop();
    int GetPort() const { return m_Port; }
    std::string GetURL() const;

    // While held, requests wait without an answer until release or stop.
    void HoldAnswers(bool hold);
    std::vector<Hit> Hits();

private:
    std::unique_ptr<httplib::Server> m_Server;
    std::thread m_Thread;
    int m_Port = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    bool m_Hold = false;
    bool m_Stopping = false;
    std::vector<Hit> m_Hits;
};
