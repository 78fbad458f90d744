#include <gtest/gtest.h>

#include <string>

#include <filesystem>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "Platform/AnalyticsClient/AnalyticsClient.h"
#include "plugins/PluginEntryPoints.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "managed/game/tests/GameTestRuntime.h"

namespace
{
constexpr double kFrame = 1.0 / 60;

// Runs frames until the case answers "" (its condition holds and its checks pass); the
// case's last answer after the limit.
std::string FramesUntil(const char* method, int limit = 120)
{
    std::string answer;
    for (int frame = 0; frame < limit; ++frame)
    {
        RunGameFrame(kFrame);
        answer = RunGameCase("SceneCases", method);
        if (answer.empty())
            return answer;
        if (answer != "not yet")
            return answer;
    }
    return std::string(method) + " never: " + answer;
}

// Cover, load, uncover: the loader finishes as soon as it is asked.
void CompleteSceneChange(const std::string& what)
{
    EXPECT_EQ(FramesUntil("LoadRequested"), "") << what;
    EXPECT_EQ(RunGameCase("SceneCases", "FinishLoad"), "");
    EXPECT_EQ(FramesUntil("Uncovering"), "") << what;
    EXPECT_EQ(FramesUntil("Uncovered"), "") << what;
}

int Saves() { return std::stoi(RunGameCase("SceneCases", "Saves")); }

// The analytics hits of a case stay in a store of the case's own, and nothing collects them.
class CaseTracker
{
public:
    CaseTracker()
        : m_Store(std::filesystem::temp_directory_path() / ("orvex-game-hits-" + std::to_string(getpid()) + ".sqlite"))
    {
        std::filesystem::remove(m_Store);
        Tracker().Configure(m_Store.string(), "http://127.0.0.1:1/collect");
    }
    // The store is closed before it goes: a later case's store of the same name opens anew.
    ~CaseTracker()
    {
        Tracker().StopTracker();
        Tracker().Configure(std::string(), "http://127.0.0.1:1/collect");
        std::filesystem::remove(m_Store);
    }
    static AnalyticsTrackerClient& Tracker() { return AnalyticsTrackerClient::SharedTracker(); }

private:
    std::filesystem::path m_Store;
};
}

// One sequence: the start-up object's first scene, copies in a later scene, then scene
// changes, fades and saves.
TEST(GameStartUp, ScenesChangeThroughOneOperation)
{
    RegisterTagName(kFirstUserTag + 54, "Placeholder");
    Object* prefab = ScriptingWrapperToObject(CallGameFixture("SceneCases", "SharedPrefab"));
    ASSERT_NE(nullptr, prefab);
    AddGameResource("prefabs/sharedobject", prefab);

    CaseTracker caseTracker;
    AnalyticsTrackerClient& tracker = CaseTracker::Tracker();
    std::vector<std::string> platformLog;
    std::mutex logMutex;
    SetPluginLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        platformLog.push_back(line);
    });

    ASSERT_EQ(RunGameCase("SceneCases", "FirstScene"), "");
    EXPECT_EQ(2, tracker.PendingHitCount()) << "the first launch's page and the start page";
    RunGameFrame(kFrame);
    ASSERT_EQ(RunGameCase("SceneCases", "SecondCopiesArrive"), "");
    EXPECT_EQ(2, tracker.PendingHitCount()) << "no second session";
    RunGameFrame(kFrame);
    ASSERT_EQ(RunGameCase("SceneCases", "SecondCopiesGone"), "");

    for (int row = 0; row < 9; ++row)
    {
        void* arguments[] = { &row };
        EXPECT_EQ(RunGameCase("SceneCases", "Request", arguments), "");
        CompleteSceneChange("row " + std::to_string(row));
    }

    EXPECT_EQ(RunGameCase("SceneCases", "CurrentSceneAndTwoInOneFrame"), "");
    CompleteSceneChange("guide scene");

    EXPECT_EQ(RunGameCase("SceneCases", "FadeThenRunsCovered"), "");
    EXPECT_EQ(FramesUntil("FadeThenUncovering"), "");
    EXPECT_EQ(FramesUntil("Uncovered"), "");

    EXPECT_EQ(RunGameCase("SceneCases", "PauseResumeQuit"), "");
    tracker.StopTracker();
    SetPluginLogSink(nullptr);
    // Only the sends fail: the hits themselves were taken.
    for (const std::string& line : platformLog)
        EXPECT_EQ(std::string::npos, line.find("trackPageview")) << line;
}

// Half a minute of play saves a changed state, and only a changed one; a pause saves and
// starts the half minute again.
TEST(GameStartUp, PeriodicSaveWhileTheStateChanged)
{
    CaseTracker caseTracker;
    struct StartUpOfItsOwn
    {
        ~StartUpOfItsOwn() { RunGameCase("SceneCases", "EndStartUpOfItsOwn"); }
    } startUp;
    ASSERT_EQ(RunGameCase("SceneCases", "StartUpWithAFreshStore"), "");
    ASSERT_EQ(RunGameCase("SceneCases", "Pause"), "");
    int before = Saves();
    for (int second = 0; second < 31; ++second)
        RunGameFrame(1.0);
    EXPECT_EQ(Saves(), before) << "nothing changed";
    ASSERT_EQ(RunGameCase("SceneCases", "Pause"), "");
    RunGameCase("SceneCases", "ChangeMoney");
    for (int second = 0; second < 29; ++second)
        RunGameFrame(1.0);
    EXPECT_EQ(Saves(), before + 1);
    RunGameFrame(1.0);
    EXPECT_EQ(Saves(), before + 2);
    for (int second = 0; second < 31; ++second)
        RunGameFrame(1.0);
    EXPECT_EQ(Saves(), before + 2) << "saved state unchanged since";
}
