/*
 * Checks that Game Center results queued on different threads reach the callback invoker one per
 * DeliverGameCenterCallbacks call, in queue order. Record is installed as the invoker and writes
 * the calls it gets to gDelivered as text. Queue, invoker and list are shared by the process, so
 * the fixture resets them for a test.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/GameKit/GKLocalGameService.h"
#include "PlatformDependent/iPhonePlayer/GameCenterResults.h"

namespace
{
std::vector<std::string> gDelivered;

void Record(const char* name, int value)
{
    // The value 1 gives Name(1); kGameCenterNoArgument gives the bare name, which keeps a result
    // without an argument apart from one with 0.
    gDelivered.push_back(value == kGameCenterNoArgument ? std::string(name) : std::string(name) + "(" + std::to_string(value) + ")");
}

class GameCenterResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearGameCenterResults();
        gDelivered.clear();
        SetGameCenterCallbackInvoker(Record);
    }
    void TearDown() override
    {
        SetGameCenterCallbackInvoker(nullptr);
        ClearGameCenterResults();
    }
};
}

TEST_F(GameCenterResultTest, OneResultAFrameInQueueOrder)
{
    QueueGameCenterResult("AuthenticateCallbackWrapper", 1);
    QueueGameCenterResult("TriggerUsersCallbackWrapper");
    QueueGameCenterResult(nullptr, 3);
    QueueGameCenterResult("ScoreCallbackWrapper", 0);
    DeliverGameCenterCallbacks();
    EXPECT_EQ((std::vector<std::string>{ "AuthenticateCallbackWrapper(1)" }), gDelivered) << "one per frame";
    DeliverGameCenterCallbacks();
    DeliverGameCenterCallbacks();   // an entry without a name is dropped
    DeliverGameCenterCallbacks();
    DeliverGameCenterCallbacks();   // nothing left
    EXPECT_EQ((std::vector<std::string>{ "AuthenticateCallbackWrapper(1)", "TriggerUsersCallbackWrapper", "ScoreCallbackWrapper(0)" }),
              gDelivered);
}

// The service's completion thread and other threads queue while the main thread delivers.
TEST_F(GameCenterResultTest, ResultsFromOtherThreadsArriveWhole)
{
    GKLocalGameService service;
    const int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; t++)
        threads.emplace_back([] {
            for (int i = 0; i < kPerThread; i++)
                QueueGameCenterResult("ProgressCallbackWrapper", i);
        });
    service.Authenticate([](bool, const GKErrorText&) { QueueGameCenterResult("AuthenticateCallbackWrapper", 0); });
    size_t delivered = 0;
    // Three threads with 200 results and one authentication make 601. The invoker runs inside the
    // deliver call on this thread, so gDelivered needs no lock, and a call that delivers nothing
    // just yields to the queuing threads.
    while (delivered < 3 * kPerThread + 1)
    {
        size_t before = gDelivered.size();
        DeliverGameCenterCallbacks();
        delivered = gDelivered.size();
        EXPECT_LE(delivered, before + 1);
        if (delivered == before)
            std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // The counts are read only once the threads and the service have nothing left to queue.
    service.WaitUntilIdle();
    EXPECT_EQ(0u, GetQueuedGameCenterResultCount());
    EXPECT_EQ(1, std::count(gDelivered.begin(), gDelivered.end(), "AuthenticateCallbackWrapper(0)"));
}
