// Runs the analytics collector on the loopback address and prints each hit as it arrives.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tools/analytics-collector/AnalyticsCollector.h"

int main(int argc, char** argv)
{
    // Port 0, or an argument that is not a number, lets the system pick a port; the URL printed
    // below shows which.
    int port = argc > 1 ? std::atoi(argv[1]) : 8765;
    AnalyticsCollector collector;
    if (!collector.Start(port))
    {
        std::fprintf(stderr, "analytics collector: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("analytics collector: %s\n", collector.GetURL().c_str());
    // Without the flush, a reader at the other end of a pipe would not see the line until the
    // buffer fills.
    std::fflush(stdout);
    size_t shown = 0;
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<AnalyticsCollector::Hit> hits = collector.Hits();
        // Hits returns the whole list each time, so shown marks where the unprinted part begins.
        for (; shown < hits.size(); ++shown)
        {
            for (const auto& [name, value] : hits[shown])
                std::printf("%s=%s ", name.c_str(), value.c_str());
            std::printf("\n");
            std::fflush(stdout);
        }
    }
}
