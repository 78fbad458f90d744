#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/tests/LocalWebServer.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

// Loaders served by a server on the loopback address; the runner's routines resume as
// frames run and the run loop delivers the transfers.
TEST(SwfUrlLoaderTest, GetsPostsFailuresAndClosedLoadersThroughTheRunner)
{
    LocalWebServer server;
    server.Routes().Get("/text", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("plain text", "text/plain; charset=utf-8");
    });
    server.Routes().Get("/echo", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("GET", "text/plain; charset=utf-8");
    });
    server.Routes().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("POST " + req.body, "text/plain; charset=utf-8");
    });
    server.Start();
    // A port that was just free again: nothing answers there.
    LocalWebServer gone;
    gone.Start();
    const std::string refused = gone.URL("/nothing");
    gone.Stop();
    void* arguments[] = { SwfString(server.URL("")), SwfString(refused) };
    ASSERT_EQ("", RunSwfCase("UrlCases", "StartLoads", arguments));
    EXPECT_TRUE(PumpUntil([] {
        RunSwfFrame(1.0 / 30);
        return RunSwfCase("UrlCases", "Done") == "";
    }));
    // A few more frames: closed loaders would have been answered by now.
    for (int i = 0; i < 5; ++i)
    {
        PumpFor(0.01);
        RunSwfFrame(1.0 / 30);
    }
    EXPECT_EQ("", RunSwfCase("UrlCases", "Results", arguments));
    EXPECT_TRUE(WaitForConnectionsToEnd());
    server.Stop();
}
