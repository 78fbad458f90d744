/*
 * Runs web requests made by scripts against a local server that lives as long as one case. Script
 * fixtures start the requests and inspect the results, while the native side pumps until a request
 * is done, because its progress has to be driven from the test. The /gated route holds its answer
 * until the gate is opened, which gives a case control over when a request finishes. The last
 * cases follow a request's lifetime: release by the finalizer and the resuming of coroutines that
 * wait for it.
 */
#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "PlatformDependent/iPhonePlayer/tests/LocalWebServer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
class WWWBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The byte E9 is an accented e in ISO-8859-1 but not valid UTF-8 on its own, so the text
        // is only right if the charset in the header is honoured.
        server.Routes().Get("/latin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("caf\xe9 au lait"), "text/plain; charset=ISO-8859-1");
        });
        server.Routes().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("posted " + req.body, "text/plain");
        });
        server.Routes().Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            server.WaitAtGate();
            res.set_content("late", "text/plain");
        });
        server.Start();
    }
    void TearDown() override
    {
        // The gate opens first so that a handler still waiting there can return; otherwise its
        // connection would not end and the wait below would fail.
        server.OpenGate();
        EXPECT_TRUE(WaitForConnectionsToEnd());
        server.Stop();
    }

    MonoObject* Start(const char* method, const std::string& path)
    {
        void* arguments[] = { MonoStringNew(server.URL(path).c_str()) };
        MonoObject* www = CallFixture("WWWCases", method, arguments);
        EXPECT_NE(nullptr, www);
        return www;
    }
    bool WaitUntilDone(MonoObject* www)
    {
        void* arguments[] = { www };
        return PumpUntil([&] { return *static_cast<bool*>(mono_object_unbox(CallFixture("WWWCases", "IsDone", arguments))); });
    }
    std::string Check(const char* method, MonoObject* www, const std::string& extra = "")
    {
        void* arguments[] = { www, MonoStringNew(extra.c_str()) };
        return CallFixtureForString("WWWCases", method, arguments);
    }

    LocalWebServer server;
};

TEST_F(WWWBindingTest, ScriptsReadTextBytesErrorAndHeaders)
{
    MonoObject* get = Start("Get", "/latin");
    ASSERT_TRUE(WaitUntilDone(get));
    EXPECT_EQ("", Check("CheckDownloaded", get, server.URL("/latin")));
    EXPECT_EQ("", Check("DisposeAndTouch", get));

    MonoObject* post = Start("PostBytes", "/echo");
    ASSERT_TRUE(WaitUntilDone(post));
    EXPECT_EQ("", Check("CheckPosted", post));

    MonoObject* late = Start("Get", "/gated");
    // A short pump gives the request a chance to progress, so that "not done" means held at the
    // gate rather than never driven.
    PumpFor(0.05);
    EXPECT_EQ("", Check("CheckNotDone", late));
    server.OpenGate();
    ASSERT_TRUE(WaitUntilDone(late));

    void* refusedArguments[] = { MonoStringNew("http://127.0.0.1:1/none") };
    MonoObject* refused = CallFixture("WWWCases", "Get", refusedArguments);
    ASSERT_TRUE(WaitUntilDone(refused));
    EXPECT_EQ("", Check("CheckFailed", refused));
}

TEST_F(WWWBindingTest, EncodingFormsAndHeaderParsing)
{
    EXPECT_EQ("", CallFixtureForString("WWWCases", "Encodings"));
    EXPECT_EQ("", CallFixtureForString("WWWCases", "Forms"));
}

// The finalizer releases the request on the runtime's finalizer thread.
TEST_F(WWWBindingTest, AnAbandonedRequestIsReleasedByItsFinalizer)
{
    // Requests that earlier cases left to the collector go first.
    int settled = 0;
    // Waits for three rounds in a row without change, giving up after 50. Counts of 5, 3, 3, 3, 3
    // take settled through 0, 0, 1, 2, 3. Starting last at -1 keeps the first round from matching.
    for (int round = 0, last = -1; round < 50 && settled < 3; round++)
    {
        CallFixture("WWWCases", "CollectGarbage");
        PumpFor(0.01);
        int live = iPhoneWWW::GetLiveCount();
        settled = live == last ? settled + 1 : 0;
        last = live;
    }
    int before = iPhoneWWW::GetLiveCount();
    void* arguments[] = { MonoStringNew(server.URL("/latin").c_str()) };
    CallFixture("WWWCases", "StartAndDrop", arguments);
    EXPECT_EQ(before + 1, iPhoneWWW::GetLiveCount());
    bool released = PumpUntil([&] {
        CallFixture("WWWCases", "CollectGarbage");
        // Fewer than before is accepted too, since an older request may be collected in the same
        // round.
        return iPhoneWWW::GetLiveCount() <= before;
    });
    EXPECT_TRUE(released);
}

// A stop by name leaves a coroutine that waits for a request alone: it resumes once the request is done.
TEST_F(WWWBindingTest, ACoroutineYieldingARequestResumesOnceItIsDone)
{
    void* arguments[] = { MonoStringNew(server.URL("/gated").c_str()) };
    MonoObject* downloader = CallFixture("WWWCases", "StartDownload", arguments);
    ASSERT_NE(nullptr, downloader);
    void* self[] = { downloader };
    CallFixture("WWWCases", "StopFetch", self);
    auto steps = [&] { return *static_cast<int*>(mono_object_unbox(CallFixture("WWWCases", "DownloadSteps", self))); };
    // The clock moves before the delayed calls run, so anything due by the new time is handled in
    // this frame.
    auto nextFrame = [] {
        AdvanceTestClock(0.1);
        GetTimeManager().UpdateClocks();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    };
    for (int frame = 0; frame < 5; frame++)
    {
        PumpFor(0.01);
        nextFrame();
    }
    // Five frames passed and the coroutine is still at its first step, because the gate holds the
    // answer back.
    EXPECT_EQ(1, steps());
    server.OpenGate();
    // Each poll also runs a frame, since the coroutine needs the frame update as well as a
    // finished request to go on.
    EXPECT_TRUE(PumpUntil([&] {
        nextFrame();
        return steps() == 2;
    }));
    EXPECT_EQ("late", CallFixtureForString("WWWCases", "DownloadResult", self));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(ScriptingWrapperToObject(downloader));
    // Destroying the game object takes the downloader with it, so its behaviour does not carry
    // over into other cases.
    DestroyObjectWithComponents(behaviour->GetGameObjectPtr());
}

TEST_F(WWWBindingTest, ACoroutineYieldingADisposedRequestIsNeverResumed)
{
    void* arguments[] = { MonoStringNew(server.URL("/latin").c_str()) };
    MonoObject* downloader = CallFixture("WWWCases", "StartDisposedDownload", arguments);
    ASSERT_NE(nullptr, downloader);
    void* self[] = { downloader };
    // The same frame steps that resume a waiting coroutine in the previous case must leave this
    // one at step 1.
    for (int frame = 0; frame < 5; frame++)
    {
        PumpFor(0.01);
        AdvanceTestClock(0.1);
        GetTimeManager().UpdateClocks();
        GetDelayedCallManager().Update(kDelayedCallFrameUpdate);
    }
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(CallFixture("WWWCases", "DownloadSteps", self))));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(ScriptingWrapperToObject(downloader));
    EXPECT_TRUE(behaviour->GetActiveCoroutines().empty()) << "nothing holds the coroutine";
    DestroyObjectWithComponents(behaviour->GetGameObjectPtr());
}
}
