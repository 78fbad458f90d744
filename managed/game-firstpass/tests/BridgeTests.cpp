/*
 * Checks the path from the game's managed façades through the native entry points to the ad client
 * and the analytics tracker. Managed fixture cases make the calls; the tests then read what
 * arrived on the native side: recorded ad calls, pending hits, pages received by a local collector
 * and lines sent to the plugin log. The client, the tracker and the log are shared by the whole
 * process, so SetUp resets them before a test. The JSON tests at the end use only the managed
 * runtime.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "Platform/AdNetworkClient/AdNetworkClient.h"
#include "Platform/AnalyticsClient/AnalyticsClient.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "managed/game/tests/GameTestRuntime.h"
#include "plugins/PluginEntryPoints.h"
#include "tools/analytics-collector/AnalyticsCollector.h"

namespace
{
using Calls = std::vector<AdNetworkCall>;

std::mutex gLogMutex;
std::vector<std::string> gPlatformLog;

std::vector<std::string> PlatformLog()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gPlatformLog;
}

std::string Call(const char* method) { return RunGameCase("FacadeCases", method); }

class BridgeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time off each other's store;
        // removing a leftover file lets each test start with no stored hits.
        m_Store = std::filesystem::temp_directory_path() / ("orvex-hits-" + std::to_string(getpid()) + ".sqlite");
        std::filesystem::remove(m_Store);
        AnalyticsTrackerClient::SharedTracker().Configure(m_Store.string(), "http://127.0.0.1:1/collect");
        SetRuntimePlatformAnswer(8);
        AdNetworkClient::ClearRecordedCalls();
        // The sink captures nothing and stays installed after the test, so the log it fills has to
        // live at namespace scope and not in the fixture.
        SetPluginLogSink([](const std::string& line) {
            std::lock_guard<std::mutex> lock(gLogMutex);
            gPlatformLog.push_back(line);
        });
        std::lock_guard<std::mutex> lock(gLogMutex);
        gPlatformLog.clear();
    }
    void TearDown() override
    {
        // The shared tracker outlives the test, so it is pointed at another path before its store
        // file is removed.
        AnalyticsTrackerClient::SharedTracker().Configure(m_Store.string() + ".unused", "http://127.0.0.1:1/collect");
        std::filesystem::remove(m_Store);
        SetRuntimePlatformAnswer(8);
    }

    std::filesystem::path m_Store;
};

TEST_F(BridgeTest, EveryEntryPointIsFoundByName)
{
    // As the shell's registration checks them: each name resolves to its function among
    // the executable's exported symbols, where platform invoke looks.
    for (int i = 0; i < kGameNativeEntryPointCount; ++i)
        EXPECT_EQ(dlsym(RTLD_DEFAULT, kGameNativeEntryPoints[i].name), kGameNativeEntryPoints[i].function)
            << kGameNativeEntryPoints[i].name;
    // A new entry point changes this count, and the checks after it need it to index entries 16
    // and 20.
    ASSERT_EQ(kGameNativeEntryPointCount, 21);
    EXPECT_STREQ(kGameNativeEntryPoints[0].name, "setRefresh_");
    EXPECT_STREQ(kGameNativeEntryPoints[16].name, "openWebView_");
    EXPECT_STREQ(kGameNativeEntryPoints[20].name, "OstrevanicPlugin_dispatch");
}

TEST_F(BridgeTest, AdvertisingFacadesReachTheClientInOrder)
{
    ASSERT_EQ(Call("CallEveryAdvertisingFacade"), "");
    const Calls expected = {
        { "setRefresh", { "30", "about:refresh" } },
        { "request", { "site", "key" } },
        { "requestWithMode", { "site", "key", "2" } },
        { "requestWithModeAndIdentifier", { "site", "key", "3", "id" } },
        { "actionComplete", { "action" } },
        { "childActionComplete", { "child" } },
        { "childActionCompleteWithParent", { "child", "parent" } },
        { "targetComplete", { "target" } },
        { "targetCancel", { "target" } },
        { "logEvent", { "event" } },
        { "setTestMode", { "1" } },
        { "setDevelopmentMode", { "0" } },
        { "setVerboseMode", { "1" } },
        { "startSession", {} },
        { "stopSession", {} },
        { "logEventWithParameters", { "event" }, { { "k", "v" } } },
        { "promotionListRequest", { "7", "user", std::nullopt } },
    };
    EXPECT_EQ(AdNetworkClient::RecordedCalls(), expected);
}

// Pairs with a null in them are left out, a last key without a value is dropped, an event with no
// pairs is still sent, and a repeated key keeps its later value, so a ends as 2.
TEST_F(BridgeTest, ParameterPairsAndOddInput)
{
    ASSERT_EQ(Call("LogWithNullsInPairs"), "");
    ASSERT_EQ(Call("LogWithOddPairs"), "");
    const Calls expected = {
        { "logEventWithParameters", { "nulls" }, { { "a", "1" }, { "c", "3" } } },
        { "logEventWithParameters", { "odd" }, { { "a", "1" } } },
        { "logEventWithParameters", { "none" }, {} },
        { "logEventWithParameters", { "repeat" }, { { "a", "2" } } },
    };
    EXPECT_EQ(AdNetworkClient::RecordedCalls(), expected);
}

// A null must stay distinct from an empty string, hence nullopt. The bytes C3 A9 and E2 98 95 are
// the UTF-8 forms of two characters that a managed string holds as one UTF-16 unit each.
TEST_F(BridgeTest, NullStringsArriveAsNoValueAndTextAsUTF8)
{
    ASSERT_EQ(Call("PassNullAndNonAsciiStrings"), "");
    const Calls expected = {
        { "request", { std::nullopt, "caf\xC3\xA9 \xE2\x98\x95" } },
        { "logEvent", { std::nullopt } },
    };
    EXPECT_EQ(AdNetworkClient::RecordedCalls(), expected);
}

// An identifier with no leading digits is sent as 0 and does not stop the call.
TEST_F(BridgeTest, WebViewListIdentifiersReadTheirLeadingDigits)
{
    ASSERT_EQ(Call("OpenWebViews"), "");
    const Calls expected = {
        { "promotionListRequest", { "12", "user", std::nullopt } },
        { "promotionListRequest", { "0", std::nullopt, std::nullopt } },
        { "promotionListRequest", { "0", "user", std::nullopt } },
    };
    EXPECT_EQ(AdNetworkClient::RecordedCalls(), expected);
}

TEST_F(BridgeTest, FacadesTestThePlatformFirst)
{
    struct Case
    {
        int platform;
        bool advertising;
        bool analytics;
    };
    for (Case c : { Case{ 0, false, false }, Case{ 7, false, false }, Case{ 1, true, false }, Case{ 8, true, true } })
    {
        SCOPED_TRACE(c.platform);
        AdNetworkClient::ClearRecordedCalls();
        // The tracker is shared, so one started by an earlier test would store the page view even
        // where the façade does nothing.
        AnalyticsTrackerClient::SharedTracker().StopTracker();
        SetRuntimePlatformAnswer(c.platform);
        ASSERT_EQ(Call("CallEveryAdvertisingFacade"), "");
        // 17 is the number of calls CallEveryAdvertisingFacade makes, listed in full in the order
        // test above; a new façade there changes both.
        EXPECT_EQ(AdNetworkClient::RecordedCalls().size(), c.advertising ? 17u : 0u);

        // The tracker only stores a page view after the façade started it.
        int before = AnalyticsTrackerClient::SharedTracker().PendingHitCount();
        ASSERT_EQ(Call("StartAnalytics"), "account-for-tests");
        void* args[] = { GameString("platform-page"), nullptr };
        MonoBoolean now = 0;
        // Mono takes a bool argument by address and a string as the object itself, so now has to
        // stay alive through the call.
        args[1] = &now;
        ASSERT_EQ(RunGameCase("FacadeCases", "TrackPage", args), "");
        EXPECT_EQ(AnalyticsTrackerClient::SharedTracker().PendingHitCount(), before + (c.analytics ? 1 : 0));
    }
}

// Page views against a collector of ours on the loopback address.
class AnalyticsTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        ASSERT_TRUE(m_Collector.Start());
        Tracker().Configure(m_Store.string(), m_Collector.GetURL());
        ASSERT_EQ(Call("StartAnalytics"), "account-for-tests");
    }

    void TearDown() override
    {
        m_Collector.HoldAnswers(false);
        m_Collector.Stop();
        BridgeTest::TearDown();
    }

    static AnalyticsTrackerClient& Tracker() { return AnalyticsTrackerClient::SharedTracker(); }

    void Track(const char* page, bool dispatchNow)
    {
        MonoBoolean now = dispatchNow;
        void* args[] = { GameString(page), &now };
        // A failed assertion here leaves only this helper, not the test. The case must return an
        // empty string even when the send fails; that failure shows in the log and the pending
        // count.
        ASSERT_EQ(RunGameCase("FacadeCases", "TrackPage", args), "");
    }

    std::vector<std::string> CollectedPages()
    {
        std::vector<std::string> pages;
        for (const AnalyticsCollector::Hit& hit : m_Collector.Hits())
        {
            EXPECT_EQ(hit.at("tid"), "account-for-tests");
            pages.push_back(hit.at("dp"));
        }
        return pages;
    }

    AnalyticsCollector m_Collector;
};

// The first two views are only stored; the third asks for a dispatch, which sends all three,
// oldest first. The & in a page name has to survive the request's encoding.
TEST_F(AnalyticsTest, PageViewsReachTheCollectorInOrder)
{
    Track("title", false);
    Track("room/3 caf\xC3\xA9&more", false);
    Track("header", true);
    EXPECT_EQ(CollectedPages(), (std::vector<std::string>{ "title", "room/3 caf\xC3\xA9&more", "header" }));
    EXPECT_EQ(Tracker().PendingHitCount(), 0);
    EXPECT_TRUE(PlatformLog().empty());
}

TEST_F(AnalyticsTest, HitsWaitInTheStoreWhileTheCollectorIsDown)
{
    m_Collector.Stop();
    Track("first", true);
    EXPECT_EQ(PlatformLog(), (std::vector<std::string>{ "error - OstrevanicPlugin_trackPageView().dispatch" }));
    EXPECT_EQ(Tracker().PendingHitCount(), 1);

    AnalyticsCollector restarted;
    ASSERT_TRUE(restarted.Start());
    // Configuring again with the same store keeps the hit that failed, so it goes out ahead of the
    // second one.
    Tracker().Configure(m_Store.string(), restarted.GetURL());
    Track("second", false);
    ASSERT_EQ(Call("DispatchHits"), "");
    ASSERT_EQ(restarted.Hits().size(), 2u);
    EXPECT_EQ(restarted.Hits()[0].at("dp"), "first");
    EXPECT_EQ(restarted.Hits()[1].at("dp"), "second");
    EXPECT_EQ(Tracker().PendingHitCount(), 0);
}

// The dispatches send before they return: a page view with dispatch now waits for a collector
// that does not answer 1.0 s at most and reports the failed send before it returns; an explicit
// dispatch waits for a collector that answers late (within its 10.0 s) and has sent everything
// when it returns.
TEST_F(AnalyticsTest, DispatchesSendBeforeTheyReturnWithinTheirTimeOuts)
{
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };
    m_Collector.HoldAnswers(true);
    Clock::time_point start = Clock::now();
    Track("held", true);
    const double held = seconds(start);
    EXPECT_GE(held, 0.9);
    EXPECT_LT(held, 3.0);
    EXPECT_EQ(PlatformLog(), (std::vector<std::string>{ "error - OstrevanicPlugin_trackPageView().dispatch" }));
    EXPECT_EQ(Tracker().PendingHitCount(), 1) << "the unsent hit waits in the store";

    // Answers resume after 1.5 s, well within the dispatch's 10.0 s. The thread starts before the
    // clock is read again, so the measured wait can be a little under 1.5 s, hence the 1.4 below.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        m_Collector.HoldAnswers(false);
    });
    start = Clock::now();
    ASSERT_EQ(Call("DispatchHits"), "");
    const double late = seconds(start);
    release.join();
    EXPECT_GE(late, 1.4);
    EXPECT_EQ(Tracker().PendingHitCount(), 0) << "sent when the call returned";
    const std::vector<std::string> pages = CollectedPages();
    ASSERT_FALSE(pages.empty());
    // The attempt that timed out may have reached the collector too, so the number of hits is left
    // open and only the last is checked.
    EXPECT_EQ(pages.back(), "held");
    EXPECT_EQ(PlatformLog().size(), 1u) << "the late dispatch succeeded";
}

// An explicit dispatch to a collector that never answers gives up at its 10.0 s: not sooner,
// and not much later; the failure is logged and the hit stays in the store.
TEST_F(AnalyticsTest, AnExplicitDispatchGivesUpAtItsTimeOut)
{
    using Clock = std::chrono::steady_clock;
    m_Collector.HoldAnswers(true);
    // False only stores the view, so the one log line must come from the explicit dispatch, whose
    // text names a different entry point.
    Track("unanswered", false);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(Call("DispatchHits"), "");
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(waited, 9.5);
    EXPECT_LT(waited, 12.0);
    EXPECT_EQ(PlatformLog(), (std::vector<std::string>{ "error - OstrevanicPlugin_dispatch().dispatch" }));
    EXPECT_EQ(Tracker().PendingHitCount(), 1);
}

TEST_F(AnalyticsTest, FailuresAreLoggedAsThePlatformLogSays)
{
    Tracker().Configure(m_Store.string(), "http://192.0.2.1/collect");
    Track("elsewhere", true);
    EXPECT_EQ(Tracker().PendingHitCount(), 1) << "a collector off the loopback address is never contacted";
    ASSERT_EQ(Call("CallEveryAnalyticsFacade"), "");
    OstrevanicPlugin_trackPageView(nullptr, 0);
    const std::vector<std::string> log = PlatformLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "error - OstrevanicPlugin_trackPageView().dispatch");
    EXPECT_EQ(log[1], "error - OstrevanicPlugin_dispatch().dispatch");
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(log[2].rfind("error - OstrevanicPlugin_trackPageView().trackPageview : ", 0), 0u) << log[2];
    EXPECT_TRUE(m_Collector.Hits().empty());
}

std::string ReadJson(const std::string& text)
{
    void* args[] = { GameString(text) };
    return RunGameCase("JsonCases", "Read", args);
}

// In the expected text L marks a whole number and D a double, and each item or member ends with a
// semicolon. Malformed numbers give zero, with a dot choosing the double: 12abc reads as 0L and
// 1.2.3 as 0D. An unknown escape loses its character, a repeated key keeps its later value and
// text after the value is ignored. An object cut off right after its last value raises an error,
// but with one space more it reads as null.
TEST(JsonCodec, ReadsAsTheGrammarSays)
{
    struct Case
    {
        const char* json;
        const char* value;
    };
    const Case cases[] = {
        { R"({"a": 1.5, "b": [1, true, null]})", "{a:1.5D;b:[1L;true;null;];}" },
        { R"("\/\u0041\q")", "'/A'" },
        { "12abc", "0L" },
        { "1.2.3", "0D" },
        { "-7", "-7L" },
        { "]", "null" },
        { ":", "null" },
        { "   ", "null" },
        { "", "raises OverflowException" },
        { R"({"a":1)", "raises OverflowException" },
        { R"({"a":1 )", "null" },
        { R"({"a" 1})", "null" },
        { R"({"a":1,"a":2})", "{a:2L;}" },
        { "[1:2]", "null" },
        { "[1, 2] trailing", "[1L;2L;]" },
        { R"("\u12)", "raises OverflowException" },
        { R"("\uzzzz")", "raises FormatException" },
        { R"("unterminated)", "'unterminated'" },
        { "nul", "null" },
        { "false", "false" },
        { R"({"outer":{"inner":[]}} )", "{outer:{inner:[];};}" },
        { R"({"a":[1,{"b" 2}]} )", "null" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadJson(c.json), c.value) << c.json;
}

TEST(JsonCodec, NestingDeeperThanTheLimitReadsAsNull)
{
    auto nested = [](int depth, const char* open, const char* close) {
        int d = depth;
        void* args[] = { &d, GameString(open), GameString(close) };
        return RunGameCase("JsonCases", "Nested", args);
    };
    // Each inner array ends with a semicolon as an item of the one around it, and the outermost
    // does not: three levels would read [[[1L;];];]. One level past 200 turns the whole result
    // into null, for arrays and objects alike.
    std::string deepest;
    for (int i = 0; i < 200; ++i)
        deepest += "[";
    deepest += "1L;";
    for (int i = 0; i < 199; ++i)
        deepest += "];";
    deepest += "]";
    EXPECT_EQ(nested(200, "[", "]"), deepest);
    EXPECT_EQ(nested(201, "[", "]"), "null");
    EXPECT_EQ(nested(201, "{\"k\":", "}"), "null");
    EXPECT_EQ(nested(100000, "[", "]"), "null");
}

TEST(JsonCodec, WritesAndRoundTrips)
{
    EXPECT_EQ(RunGameCase("JsonCases", "WriteSamples"),
        R"({"x":"\u00e9\n"}|true|"q"|{"list":[1,2.5,"a\"b\\c/d",null,false,"q",7,3],"object":{}}|"\u0001\u007f\t")");
    EXPECT_EQ(RunGameCase("JsonCases", "RoundTrip"), "");
}
}
