/*
 * Runs the game service against a real SQLite file in a temporary folder and checks its answers
 * from the outside, through its public requests. The fixture hands out a started service and turns
 * the callback requests into blocking calls by way of promises, so a test reads from top to
 * bottom. Two tests destroy the service and start another on the same path, which stands for the
 * player's next run. The clock reads a field of the fixture, so dates are exact and a test can
 * move time.
 */
#include "Platform/GameKit/GKLocalGameService.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class GameServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process ID and test name together give each test a folder of its own, so tests run in
        // parallel do not share a store.
        folder = fs::temp_directory_path() / ("orvex-gamekit-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        path = (folder / "game-service.sqlite").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // A service as one run of the player has it: the store opened, Ann signed in with two friends.
    std::unique_ptr<GKLocalGameService> Start()
    {
        std::unique_ptr<GKLocalGameService> service(new GKLocalGameService());
        EXPECT_TRUE(service->Open(path));
        // The lambda reads the field at each call, so a later change of now reaches a running
        // service. It holds the fixture's address, so the service must be gone before the fixture
        // is; the tests keep it in a local variable for that.
        service->SetClock([this] { return now; });
        // Naming the local player does not authenticate. A test that expects data has to call
        // Authenticate first.
        service->SetLocalPlayer({ "G:1", "Ann", false });
        service->AddPlayer({ "G:2", "Bo", false }, true);
        service->AddPlayer({ "G:3", "Cy", true }, true);
        // Di is the one player who is not a friend, which is what the friends scope and the friend
        // list are checked against.
        service->AddPlayer({ "G:4", "Di", false }, false);
        return service;
    }

    // Gives "ok" or the error text. The callback refers to a promise on this stack frame, which is
    // sound because get() blocks until the callback has set it. Calling this from inside a
    // callback would block the thread that has to answer.
    static std::string Authenticate(GKLocalGameService& service)
    {
        std::promise<std::string> answer;
        service.Authenticate([&answer](bool ok, const GKErrorText& error) { answer.set_value(ok ? "ok" : error); });
        return answer.get_future().get();
    }

    // An empty string means that the report was accepted.
    static std::string Report(GKLocalGameService& service, const std::string& category, long long value)
    {
        std::promise<std::string> answer;
        service.ReportScore(category, value, [&answer](const GKErrorText& error) { answer.set_value(error); });
        return answer.get_future().get();
    }

    static std::pair<GKScoreResult, std::string> Scores(GKLocalGameService& service, const GKScoreQuery& query)
    {
        std::promise<std::pair<GKScoreResult, std::string>> answer;
        service.LoadScores(query, [&answer](const GKScoreResult& result, const GKErrorText& error) { answer.set_value({ result, error }); });
        return answer.get_future().get();
    }

    fs::path folder;
    std::string path;
    long long now = 1700000000;
};
}

TEST_F(GameServiceTest, AnswersComeOnTheCompletionThreadAndNeedAuthentication)
{
    std::unique_ptr<GKLocalGameService> service = Start();
    std::promise<std::thread::id> thread;
    std::promise<std::string> friendsBefore;
    // The test waits for both promises below, so neither can go out of scope before the callback
    // is done with it.
    service->LoadFriendIDs([&](const std::vector<std::string>& ids, const GKErrorText& error) {
        thread.set_value(std::this_thread::get_id());
        friendsBefore.set_value(error);
    });
    EXPECT_NE(std::this_thread::get_id(), thread.get_future().get());
    EXPECT_EQ("The local player is not authenticated.", friendsBefore.get_future().get());
    EXPECT_EQ("The local player is not authenticated.", Report(*service, "points", 5));

    // The failure is used up by one answer: the first Authenticate gets the text and leaves the
    // player signed out, and the second succeeds.
    service->FailNext("authenticate", "The network is down.");
    EXPECT_EQ("The network is down.", Authenticate(*service));
    EXPECT_FALSE(service->IsAuthenticated());
    EXPECT_EQ("ok", Authenticate(*service));
    EXPECT_TRUE(service->IsAuthenticated());

    std::promise<std::vector<std::string>> friends;
    service->LoadFriendIDs([&](const std::vector<std::string>& ids, const GKErrorText&) { friends.set_value(ids); });
    EXPECT_EQ((std::vector<std::string>{ "G:2", "G:3" }), friends.get_future().get());
    std::promise<std::vector<GKPlayerRecord>> players;
    // The answer keeps the order asked for and skips the unknown ID, so G:3 and G:4 land at
    // indexes 0 and 1.
    service->LoadPlayers({ "G:3", "nobody", "G:4" }, [&](const std::vector<GKPlayerRecord>& found, const GKErrorText&) { players.set_value(found); });
    std::vector<GKPlayerRecord> found = players.get_future().get();
    ASSERT_EQ(2u, found.size()) << "unknown players are left out";
    EXPECT_EQ("Cy", found[0].alias);
    EXPECT_TRUE(found[0].underage);
    EXPECT_EQ("Di", found[1].alias);

    // The delay is 50 ms and the check asks for at least 45, which leaves 5 ms for rounding in the
    // wait.
    service->SetAnswerDelay(0.05);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("", Report(*service, "points", 1));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45)) << "a late answer";
}

TEST_F(GameServiceTest, AchievementsAndScoresLastIntoTheNextRun)
{
    {
        // The block ends the first run: the service is destroyed here, before the next one opens
        // the same file.
        std::unique_ptr<GKLocalGameService> service = Start();
        ASSERT_EQ("ok", Authenticate(*service));
        std::promise<std::string> reported;
        service->ReportAchievement("first.win", 100, [&](const GKErrorText& error) { reported.set_value(error); });
        EXPECT_EQ("", reported.get_future().get());
        // Values reach the store as values, never as SQL.
        EXPECT_EQ("", Report(*service, "points'); DROP TABLE scores; --", 7));
        EXPECT_EQ("", Report(*service, "points", 40));
    }
    std::unique_ptr<GKLocalGameService> next = Start();
    ASSERT_EQ("ok", Authenticate(*next));
    std::promise<std::vector<GKAchievementRecord>> loaded;
    next->LoadAchievements([&](const std::vector<GKAchievementRecord>& achievements, const GKErrorText&) { loaded.set_value(achievements); });
    std::vector<GKAchievementRecord> achievements = loaded.get_future().get();
    ASSERT_EQ(1u, achievements.size());
    EXPECT_EQ("first.win", achievements[0].identifier);
    EXPECT_TRUE(achievements[0].completed);
    // Both runs read the same unchanged clock field, so the stored date can be compared exactly.
    EXPECT_EQ(now, achievements[0].lastReportedDate);

    GKScoreQuery query;
    query.category = "points";
    auto answer = Scores(*next, query);
    ASSERT_EQ("", answer.second);
    ASSERT_EQ(1u, answer.first.scores.size());
    EXPECT_EQ(40, answer.first.scores[0].value);
    query.category = "points'); DROP TABLE scores; --";
    // The same odd text has to find its own score of 7, and the 40 under "points" above shows that
    // the table is still there. at(0) throws on an empty list, so a missing row fails the test
    // instead of reading past the end.
    EXPECT_EQ(7, Scores(*next, query).first.scores.at(0).value);

    std::promise<std::string> reset;
    next->ResetAchievements([&](const GKErrorText& error) { reset.set_value(error); });
    EXPECT_EQ("", reset.get_future().get());
    std::promise<size_t> afterReset;
    next->LoadAchievements([&](const std::vector<GKAchievementRecord>& a, const GKErrorText&) { afterReset.set_value(a.size()); });
    EXPECT_EQ(0u, afterReset.get_future().get());
}

TEST_F(GameServiceTest, ScoreQueriesRankBestScoresWithinRangesScopesAndPlayers)
{
    std::unique_ptr<GKLocalGameService> service = Start();
    // Everyone reports through the one store: sign in as each player in turn.
    struct Entry { const char* player; long long value; long long age; };
    // Five reports from four players: G:1 has 60 and 20, and only the 60 may be ranked. The best
    // scores in order are G:4 with 90, G:3 with 70, G:1 with 60 and G:2 with 50.
    const Entry reports[] = { { "G:2", 50, 0 }, { "G:3", 70, 3 * 86400 }, { "G:4", 90, 30 * 86400 }, { "G:1", 60, 0 }, { "G:1", 20, 0 } };
    for (const Entry& r : reports)
    {
        service->SetLocalPlayer({ r.player, r.player, false });
        ASSERT_EQ("ok", Authenticate(*service));
        // Moves the clock back so that the report is stamped with its age: three days, or 259200
        // seconds, gives 1699740800 for G:3. The previous report has been answered by now, so the
        // service is not reading the field meanwhile.
        now = 1700000000 - r.age;
        service->SetClock([this] { return now; });
        ASSERT_EQ("", Report(*service, "points", r.value));
    }
    now = 1700000000;
    service->SetClock([this] { return now; });
    // The loop left G:1 as the local player under its ID as alias; this puts Ann back.
    service->SetLocalPlayer({ "G:1", "Ann", false });
    ASSERT_EQ("ok", Authenticate(*service));

    // A localRank of 0 means that no local score is expected. maxRange counts the ranked players
    // after the scopes and the player list are applied, but before the range cuts the list.
    struct Case { int playerScope, timeScope, rangeStart, rangeLength; std::vector<std::string> players;
                  std::vector<long long> values; int localRank; int maxRange; };
    // With everyone ranked, range 2 with length 2 gives ranks 2 and 3, which are 70 and 60. The
    // week drops the 90 that is 30 days old, so G:1 moves from rank 3 to 2; today also drops the
    // 70, which makes it rank 1. The friends scope leaves out G:4 but keeps the local player. A
    // list without G:1 has no local score. A range from 9 is empty, yet still reports local rank 3
    // and four players.
    const Case cases[] = {
        { GKPlayerScopeGlobal, GKTimeScopeAllTime, 1, 10, {}, { 90, 70, 60, 50 }, 3, 4 },
        { GKPlayerScopeGlobal, GKTimeScopeAllTime, 2, 2, {}, { 70, 60 }, 3, 4 },
        { GKPlayerScopeGlobal, GKTimeScopeWeek, 1, 10, {}, { 70, 60, 50 }, 2, 3 },
        { GKPlayerScopeGlobal, GKTimeScopeToday, 1, 10, {}, { 60, 50 }, 1, 2 },
        { GKPlayerScopeFriendsOnly, GKTimeScopeAllTime, 1, 10, {}, { 70, 60, 50 }, 2, 3 },
        { GKPlayerScopeGlobal, GKTimeScopeAllTime, 1, 10, { "G:2", "G:4" }, { 90, 50 }, 0, 2 },
        { GKPlayerScopeGlobal, GKTimeScopeAllTime, 9, 5, {}, {}, 3, 4 },
    };
    for (const Case& c : cases)
    {
        GKScoreQuery query;
        query.category = "points";
        query.playerScope = c.playerScope;
        query.timeScope = c.timeScope;
        query.rangeStart = c.rangeStart;
        query.rangeLength = c.rangeLength;
        query.playerIDs = c.players;
        auto answer = Scores(*service, query);
        ASSERT_EQ("", answer.second);
        std::vector<long long> values;
        for (const GKScoreRecord& s : answer.first.scores)
            values.push_back(s.value);
        EXPECT_EQ(c.values, values) << c.playerScope << " " << c.timeScope << " " << c.rangeStart;
        EXPECT_EQ(c.localRank != 0, answer.first.hasLocalScore);
        if (c.localRank)
            EXPECT_EQ(c.localRank, answer.first.localScore.rank);
        EXPECT_EQ(c.maxRange, answer.first.maxRange);
    }

    service->FailNext("scores", "Leaderboard unavailable.");
    GKScoreQuery query;
    query.category = "points";
    auto failed = Scores(*service, query);
    EXPECT_EQ("Leaderboard unavailable.", failed.second);
    EXPECT_TRUE(failed.first.scores.empty());
}

TEST_F(GameServiceTest, TextsHoldingANulComeBackWhole)
{
    // The lengths are given because a string made from the bare literal would stop at the NUL and
    // hold "Ev" instead of four characters.
    const std::string alias("Ev\0e", 4);
    const std::string identifier("chapter\0two", 11);
    {
        std::unique_ptr<GKLocalGameService> service = Start();
        service->AddPlayer({ "G:9", alias, false }, true);
        ASSERT_EQ("ok", Authenticate(*service));
        std::promise<std::string> reported;
        service->ReportAchievement(identifier, 50, [&](const GKErrorText& error) { reported.set_value(error); });
        ASSERT_EQ("", reported.get_future().get());
    }
    // Start does not add G:9, so the player found below can only come from what the first run
    // stored.
    std::unique_ptr<GKLocalGameService> next = Start();
    ASSERT_EQ("ok", Authenticate(*next));
    std::promise<std::vector<GKPlayerRecord>> players;
    next->LoadPlayers({ "G:9" }, [&](const std::vector<GKPlayerRecord>& found, const GKErrorText&) { players.set_value(found); });
    std::vector<GKPlayerRecord> found = players.get_future().get();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(alias, found[0].alias);
    std::promise<std::vector<GKAchievementRecord>> loaded;
    next->LoadAchievements([&](const std::vector<GKAchievementRecord>& achievements, const GKErrorText&) { loaded.set_value(achievements); });
    std::vector<GKAchievementRecord> achievements = loaded.get_future().get();
    ASSERT_EQ(1u, achievements.size());
    EXPECT_EQ(identifier, achievements[0].identifier);
}
