/*
 * Exercises the queue that carries plugin messages to game objects by name, and the copying of the
 * arguments they carry. Messages are queued from the test, from a receiver or from other threads,
 * and wait until DeliverPluginMessages passes them to the installed script service. A fake service
 * records what it accepts, while the console capture holds the reports for messages that found no
 * object or no receiver. The order of both lists is part of what is checked.
 */
#include "Runtime/Misc/PluginMessageQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/fixtures/ConsoleCapture.h"

namespace
{
// Receivers by game-object name: "Echo" answers every method, "Deaf" none.
class ScriptServices : public ScriptMessageServices
{
public:
    bool SendMessageToScripts(GameObject& go, const char* method, const PluginArgument& argument) override
    {
        // Returning before the record is made keeps refused messages out of delivered; the false
        // result is what leads to the "does not have receiver" report.
        if (go.GetName() == std::string("Deaf"))
            return false;
        delivered.push_back(std::string(go.GetName()) + "." + method + ":" + argument.text.c_str());
        if (onDeliver)
        {
            // The hook is moved aside and cleared before it runs, so it fires for one delivery
            // only. Calling it through onDeliver would destroy the function object while it was
            // still executing if the clearing came from inside.
            std::function<void()> hook = onDeliver;
            onDeliver = nullptr;
            hook();
        }
        return true;
    }
    std::vector<std::string> delivered;
    std::function<void()> onDeliver;
};

class PluginMessageQueueTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        InstallPlayerLoopService<ScriptMessageServices>(&m_Services);
        NewGameObject("Echo");
        NewGameObject("Deaf");
        NewGameObject("Sleeping", false);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        InstallPlayerLoopService<ScriptMessageServices>(nullptr);
        GameObjectTest::TearDown();
    }
    std::vector<std::string> ConsoleLines() const
    {
        std::vector<std::string> lines;
        for (const ConsoleCapture::Write& write : m_Console.writes())
            lines.push_back(write.text);
        return lines;
    }

    ScriptServices m_Services;
    ConsoleCapture m_Console;
};

TEST_F(PluginMessageQueueTest, MessagesReachTheirObjectsInOrderOrAreReported)
{
    QueuePluginMessage("Echo", "First", "1");
    QueuePluginMessage("Nobody", "Lost", "2");
    QueuePluginMessage("Deaf", "Unheard", "3");
    QueuePluginMessage("Sleeping", "Inactive", "4");
    QueuePluginMessage("Echo", "Second", nullptr);
    // Null names and methods are treated as empty text, which explains the double space in "object
    // not found" and the missing function name in the last report below.
    QueuePluginMessage(nullptr, nullptr, "6");
    QueuePluginMessage("Deaf", nullptr, "7");
    DeliverPluginMessages(GetPluginMessageQueue());

    EXPECT_EQ((std::vector<std::string>{ "Echo.First:1", "Echo.Second:" }), m_Services.delivered);
    const std::vector<std::string> console = {
        "SendMessage: object Nobody not found!\n",
        "SendMessage: object Deaf does not have receiver for function Unheard!\n",
        "SendMessage: object Sleeping not found!\n",
        "SendMessage: object  not found!\n",
        "SendMessage: object Deaf does not have receiver for function !\n",
    };
    EXPECT_EQ(console, ConsoleLines());
    EXPECT_TRUE(GetPluginMessageQueue().messages.empty());

    // A second pass finds an empty queue, so the count stays at 2 and nothing is delivered twice.
    DeliverPluginMessages(GetPluginMessageQueue());
    EXPECT_EQ(2u, m_Services.delivered.size());
}

TEST_F(PluginMessageQueueTest, AMessageQueuedByAReceiverArrivesInTheSamePass)
{
    for (int i = 0; i < 40; ++i)
        QueuePluginMessage("Echo", "Fill", std::to_string(i).c_str());
    // Enough new records to move the list; the one being delivered stays valid.
    m_Services.onDeliver = [] {
        for (int i = 0; i < 100; ++i)
            QueuePluginMessage("Echo", "Later", "x");
    };
    DeliverPluginMessages(GetPluginMessageQueue());
    // The first of the 40 queued messages triggers the hook, which appends 100 more, and the same
    // pass delivers all 140. Were the hook not one-shot, each delivery would add another 100 and
    // the pass would never end.
    EXPECT_EQ(140u, m_Services.delivered.size());
    EXPECT_EQ("Echo.Later:x", m_Services.delivered.back());
    EXPECT_TRUE(GetPluginMessageQueue().messages.empty());
}

TEST_F(PluginMessageQueueTest, MessagesFromOtherThreadsArriveInTheirThreadsOrder)
{
    const int kThreads = 4;
    const int kPerThread = 200;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
    {
        producers.emplace_back([t] {
            // The c_str() pointers come from temporaries that die at the end of the call, so the
            // queue has to copy the text before it returns.
            for (int i = 0; i < kPerThread; ++i)
                QueuePluginMessage("Echo", ("T" + std::to_string(t)).c_str(), std::to_string(i).c_str());
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    DeliverPluginMessages(GetPluginMessageQueue());

    ASSERT_EQ(size_t(kThreads * kPerThread), m_Services.delivered.size());
    // Holds the next index expected from each producer. Threads may interleave freely, but
    // "Echo.T2:17" is accepted only after T2 has delivered 0 to 16.
    std::vector<int> next(kThreads, 0);
    for (const std::string& entry : m_Services.delivered)
    {
        // "Echo.T" takes up indexes 0 to 5, so the thread digit is at 6. Reading one character
        // limits kThreads to 10.
        int thread = entry[6] - '0';   // "Echo.T<n>:<i>"
        EXPECT_EQ("Echo.T" + std::to_string(thread) + ":" + std::to_string(next[thread]), entry);
        ++next[thread];
    }
}

TEST(PluginArgument, CopiesAreDeep)
{
    PluginArgument original;
    original.type = PluginArgument::kArray;
    original.ResizeArray(2);
    original.array[0].type = PluginArgument::kString;
    original.array[0].text = PluginString("inner");
    original.array[1].type = PluginArgument::kArray;
    original.array[1].ResizeArray(1);
    original.array[1].array[0].type = PluginArgument::kInteger;
    original.array[1].array[0].integer = 42;

    PluginArgument copy(original);
    original.array[0].text = PluginString("changed");
    original.array[1].array[0].integer = 0;
    // Dropping the source's elements shows that the copy owns its nested array and strings instead
    // of sharing them.
    original.ResizeArray(0);

    ASSERT_EQ(2, copy.arrayCount);
    EXPECT_STREQ("inner", copy.array[0].text.c_str());
    EXPECT_EQ(5, copy.array[0].text.length);
    EXPECT_EQ(42, copy.array[1].array[0].integer);

    PluginArgument assigned;
    assigned = copy;
    copy.array[1].array[0].integer = 7;
    EXPECT_EQ(42, assigned.array[1].array[0].integer);

    PluginString none;
    EXPECT_EQ(0, none.length);
    // Copying a string without text keeps the null pointer and does not turn it into an allocated
    // empty string.
    EXPECT_EQ(nullptr, PluginString(none).chars);
}
}
