#include <gtest/gtest.h>

#include <cmath>
#include <malloc.h>

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/CommonWebPlugin/tests/WebStreamFileWriter.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "PlatformDependent/iPhonePlayer/tests/LocalWebServer.h"

namespace
{
class WWWFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        httplib::Server& routes = server.Routes();
        routes.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello from the server", "text/plain"); });
        routes.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
        routes.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/html");
        });
        routes.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            lastRequest = req;
            res.set_content("posted " + req.body, "text/plain");
        });
        routes.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            lastRequest = req;
            res.set_content("got", "text/plain");
        });
        routes.Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0)
                    return false;
                std::string part(1000, 'p');
                sink.write(part.data(), part.size());
                return true;
            });
        });
        // Half the body, then the rest once the test opens the gate.
        routes.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(20000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 10000)
                    server.WaitAtGate();
                std::string part(10000, offset == 0 ? 'a' : 'b');
                return sink.write(part.data(), part.size());
            });
        });
        routes.Get("/unannounced", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 3000)
                {
                    sink.done();
                    return true;
                }
                std::string part(1000, 'u');
                return sink.write(part.data(), part.size());
            });
        });
        routes.Get("/auth", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                lastRequest = req;
                authAttempts++;
            }
            if (req.get_header_value("Authorization") == httplib::make_basic_authentication_header("player", "s3cret").second)
                res.set_content("welcome", "text/plain");
            else
            {
                res.status = 401;
                res.set_header("WWW-Authenticate", "Basic realm=\"rooms\"");
                res.set_content("who are you", "text/plain");
            }
        });
        server.Start();
    }
    void TearDown() override
    {
        server.OpenGate();
        EXPECT_TRUE(WaitForConnectionsToEnd());
        server.Stop();
        EXPECT_EQ(0, iPhoneWWW::GetLiveCount());
    }

    // A request with the one reference a script would hold.
    WWW* Get(const std::string& path, const WWWHeaders& headers = {})
    {
        WWW* www = WWW::Create(server.URL(path).c_str(), nullptr, -1, headers);
        www->Retain();
        return www;
    }
    static std::string Text(WWW* www) { return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()); }
    httplib::Request LastRequest()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return lastRequest;
    }

    LocalWebServer server;
    std::mutex m_Mutex;
    httplib::Request lastRequest;
    int authAttempts = 0;
};

TEST_F(WWWFixture, GetDeliversTheBodyWithProgressAndHeaders)
{
    WWW* www = Get("/text");
    EXPECT_TRUE(std::isinf(www->GetETA()));
    EXPECT_EQ(0.0f, www->GetProgress());
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ("hello from the server", Text(www));
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ(1.0f, www->GetProgress());
    EXPECT_EQ(1.0f, www->GetUploadProgress());
    EXPECT_EQ(0.0, www->GetETA());
    EXPECT_EQ(nullptr, www->GetWebStream());
    EXPECT_EQ(WWW::kPlainRequest, www->GetType());
    EXPECT_EQ(1, www->IsAccessAllowed());
    EXPECT_NE(std::string::npos, www->GetResponseHeaders().find("Content-Type: text/plain")) << www->GetResponseHeaders();
    EXPECT_EQ(0u, www->GetResponseHeaders().find("HTTP/1.1 200"));
    www->Release();
}

TEST_F(WWWFixture, StatusPagesAndRedirectsAreData)
{
    struct { const char* path; const char* body; } cases[] = { { "/redirect", "hello from the server" }, { "/missing", "no such page" } };
    for (const auto& c : cases)
    {
        WWW* www = Get(c.path);
        ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
        EXPECT_EQ(c.body, Text(www)) << c.path;
        EXPECT_EQ(nullptr, www->GetError()) << c.path;
        www->Release();
    }
    WWW* loop = Get("/loop");
    ASSERT_TRUE(PumpUntil([&] { return loop->IsDone(); }));
    ASSERT_NE(nullptr, loop->GetError());
    EXPECT_STREQ("too many HTTP redirects", loop->GetError());
    loop->Release();
}

TEST_F(WWWFixture, PostSendsTheBodyWithItsLengthAndTheHeaders)
{
    WWWHeaders headers = { { "X-Room", "kitchen" }, { "Content-Type", "application/x-test" } };
    WWW* www = WWW::Create(server.URL("/echo").c_str(), "a=1&b", 5, headers);
    www->Retain();
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ("posted a=1&b", Text(www));
    httplib::Request request = LastRequest();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("5", request.get_header_value("Content-Length"));
    EXPECT_EQ("kitchen", request.get_header_value("X-Room"));
    EXPECT_EQ("application/x-test", request.get_header_value("Content-Type"));
    www->Release();

    // Without a body the header map is not used, and an empty body is no body.
    for (int length : { -1, 0 })
    {
        WWW* get = WWW::Create(server.URL("/echo").c_str(), "", length, headers);
        get->Retain();
        ASSERT_TRUE(PumpUntil([&] { return get->IsDone(); }));
        EXPECT_EQ("got", Text(get));
        EXPECT_EQ("GET", LastRequest().method);
        EXPECT_FALSE(LastRequest().has_header("X-Room"));
        get->Release();
    }
}

TEST_F(WWWFixture, ADroppedConnectionFailsAndKeepsTheBytesReceived)
{
    WWW* www = Get("/dropped");
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_STREQ("The network connection was lost.", www->GetError());
    EXPECT_EQ(1000u, www->GetSize());
    EXPECT_FLOAT_EQ(0.01f, www->GetProgress());
    www->Release();

    WWW* refused = WWW::Create("http://127.0.0.1:1/nothing", nullptr, -1, {});
    refused->Retain();
    ASSERT_TRUE(PumpUntil([&] { return refused->IsDone(); }));
    EXPECT_STREQ("Could not connect to the server.", refused->GetError());
    refused->Release();
}

TEST_F(WWWFixture, ProgressAndTimeOfArrivalFollowTheBytes)
{
    WWW* www = Get("/gated");
    ASSERT_TRUE(PumpUntil([&] { return www->GetSize() >= 10000; }));
    EXPECT_FALSE(www->IsDone());
    EXPECT_FLOAT_EQ(0.5f, www->GetProgress());
    EXPECT_GT(www->GetETA(), 0.0);
    EXPECT_FALSE(std::isinf(www->GetETA()));
    server.OpenGate();
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(1.0f, www->GetProgress());
    EXPECT_EQ(std::string(10000, 'a') + std::string(10000, 'b'), Text(www));
    www->Release();

    // Without an announced length there is no progress, and the arrival time is now.
    WWW* unannounced = Get("/unannounced");
    ASSERT_TRUE(PumpUntil([&] { return unannounced->GetSize() > 0; }));
    EXPECT_EQ(0.0f, unannounced->GetProgress());
    EXPECT_EQ(0.0, unannounced->GetETA());
    ASSERT_TRUE(PumpUntil([&] { return unannounced->IsDone(); }));
    EXPECT_EQ(0.0f, unannounced->GetProgress());
    EXPECT_EQ(3000u, unannounced->GetSize());
    unannounced->Release();
}

TEST_F(WWWFixture, CancellingOrDestroyingStopsTheConnectionAtItsNextData)
{
    WWW* cancelled = Get("/gated");
    WWW* destroyed = Get("/gated");
    ASSERT_TRUE(PumpUntil([&] { return cancelled->GetSize() >= 10000 && destroyed->GetSize() >= 10000; }));
    cancelled->Cancel();
    EXPECT_EQ(0, destroyed->Release());
    EXPECT_EQ(1, iPhoneWWW::GetLiveCount());
    server.OpenGate();
    ASSERT_TRUE(WaitForConnectionsToEnd());
    EXPECT_FALSE(cancelled->IsDone());
    EXPECT_LE(cancelled->GetSize(), 20000u);
    cancelled->Release();
}

TEST_F(WWWFixture, ReferencesCountFromZero)
{
    WWW* www = WWW::Create(server.URL("/text").c_str(), nullptr, -1, {});
    EXPECT_EQ(1, www->Retain());
    EXPECT_EQ(2, www->Retain());
    // A reference dropped on another thread, as the runtime's finalizer does.
    std::thread([www] { EXPECT_EQ(1, www->Release()); }).join();
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(0, www->Release());
    EXPECT_EQ(0, iPhoneWWW::GetLiveCount());
}

TEST_F(WWWFixture, CredentialsInTheURLAnswerThePasswordChallengeOnce)
{
    std::string authority = "127.0.0.1:" + std::to_string(server.Port());
    WWW* www = WWW::Create(("http://player:s3cret@" + authority + "/auth").c_str(), nullptr, -1, {});
    www->Retain();
    EXPECT_EQ("http://" + authority + "/auth", std::string(www->GetUrl()));
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ("welcome", Text(www));
    www->Release();

    authAttempts = 0;
    WWW* wrong = WWW::Create(("http://player:guess@" + authority + "/auth").c_str(), nullptr, -1, {});
    wrong->Retain();
    ASSERT_TRUE(PumpUntil([&] { return wrong->IsDone(); }));
    ASSERT_NE(nullptr, wrong->GetError());
    EXPECT_EQ(0u, wrong->GetSize());
    EXPECT_EQ(2, authAttempts);
    wrong->Release();
}

TEST(WWWURL, CredentialsAreCutFromTheAuthority)
{
    struct { const char* url; const char* stripped; } cases[] = {
        { "http://user:pass@host/path", "http://host/path" },
        { "https://u:p@host:8080/a?b=c", "https://host:8080/a?b=c" },
        { "user:pass@host/file", "host/file" },
        { "http://host/plain", "http://host/plain" },
        // An "@" after the authority is data of the path, the query or the fragment.
        { "http://host/path?mail=someone@example.com", "http://host/path?mail=someone@example.com" },
        { "http://host/~a@b/c", "http://host/~a@b/c" },
        { "http://host#x@y", "http://host#x@y" },
        { "http://host?m=a@b", "http://host?m=a@b" },
        { "http://u:p@host/?mail=someone@example.com", "http://host/?mail=someone@example.com" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stripped, RemoveURLCredentials(c.url)) << c.url;

    ConnectionDelegate delegate;
    delegate.ParseUserAndPassword("http://someone:pa$$word@host/");
    EXPECT_STREQ("someone", delegate.user);
    EXPECT_STREQ("pa$$word", delegate.passwd);

    ConnectionDelegate none;
    none.ParseUserAndPassword("http://host:8080/login?user=me:you@example.com");
    EXPECT_STREQ("", none.user);
    EXPECT_STREQ("", none.passwd);
}

TEST_F(WWWFixture, AnAtSignInTheQueryReachesTheFirstHost)
{
    WWW* www = Get("/echo?mail=someone@example.com");
    EXPECT_EQ(server.URL("/echo?mail=someone@example.com"), std::string(www->GetUrl()));
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ("got", Text(www));
    EXPECT_EQ("someone@example.com", LastRequest().get_param_value("mail"));
    www->Release();
}

TEST_F(WWWFixture, AHeaderWithALineBreakIsRefusedAndNothingIsSent)
{
    const WWWHeaders cases[] = {
        { { "X-Room", "kitchen\r\nX-Injected: yes" } },
        { { "X-Room", "kitchen\nX-Injected: yes" } },
        { { "X-Room\rX-Injected", "yes" } },
    };
    for (const WWWHeaders& headers : cases)
    {
        WWW* www = WWW::Create(server.URL("/echo").c_str(), "a=1", 3, headers);
        www->Retain();
        EXPECT_TRUE(www->IsDone());
        ASSERT_NE(nullptr, www->GetError());
        EXPECT_NE(std::string::npos, std::string(www->GetError()).find("line break")) << www->GetError();
        EXPECT_EQ(0u, www->GetSize());
        www->Release();
    }
    ASSERT_TRUE(WaitForConnectionsToEnd());
    EXPECT_EQ("", LastRequest().method);
}

TEST_F(WWWFixture, AHugeAnnouncedLengthIsNotReservedUpFront)
{
    const size_t announced = 3000000000u;
    server.Routes().Get("/huge", [this, announced](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(announced, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
            {
                server.WaitAtGate();
                return false;
            }
            std::string part(100000, 'h');
            return sink.write(part.data(), part.size());
        });
    });
    size_t mappedBefore = mallinfo2().hblkhd;
    WWW* www = Get("/huge");
    ASSERT_TRUE(PumpUntil([&] { return www->GetSize() >= 100000; }));
    EXPECT_EQ(uint32_t(announced), www->GetEstimatedSize());
    EXPECT_EQ(nullptr, www->GetError());
    // The buffer holds what came, not what was announced.
    EXPECT_LT(mallinfo2().hblkhd, mappedBefore + 64 * 1024 * 1024);
    server.OpenGate();
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(100000u, www->GetSize());
    www->Release();
}

// The header test decides within the first bytes: a body without any NUL costs no more
// scanning than one that starts with a NUL.
TEST_F(WWWFixture, ABodyWithoutANulIsDecidedAtItsFirstBytes)
{
    const size_t size = 48u * 1024 * 1024;
    std::string withoutNul(size, 'x');
    std::string nulFirst = withoutNul;
    nulFirst[0] = '\0';
    uint64_t scanned[2] = { 0, 0 };
    const std::string* bodies[2] = { &withoutNul, &nulFirst };
    for (int i = 0; i < 2; i++)
    {
        const std::string& body = *bodies[i];
        server.Routes().Get("/large" + std::to_string(i), [&body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        OrvexWebStream::ScannedHeaderBytes() = 0;
        WWW* www = Get("/large" + std::to_string(i));
        ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }, 30));
        scanned[i] = OrvexWebStream::ScannedHeaderBytes();
        EXPECT_EQ(size, www->GetSize());
        EXPECT_EQ(nullptr, www->GetWebStream());
        www->Release();
    }
    EXPECT_LE(scanned[0], 9u);
    EXPECT_LE(scanned[0], scanned[1] + 9u);
}

TEST_F(WWWFixture, WebStreamFilesAreFedToAStreamAsTheyArrive)
{
    WebStreamFileSpec spec;
    spec.compressed = false;
    spec.files = { { "mainData", SampleText(300000, 9) } };
    Bytes file = BuildWebStreamFile(spec);
    server.Routes().Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(file.begin(), file.end()), "application/octet-stream");
    });
    WWW* www = Get("/stream");
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    ASSERT_NE(nullptr, www->GetWebStream());
    EXPECT_EQ(1, www->UpdateWebStream());
    OrvexWebStream* stream = www->GetWebStream();
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    EXPECT_EQ(1, stream->GetLevelsReady());
    EXPECT_EQ(file.size(), www->GetSize());
    www->Release();
}
}
