#pragma once
// The game service of the host: the local player, other players and friends,
// achievements and scores, kept in an SQLite file so that one run's reports are
// there in the next. Every request is answered on the service's completion
// thread, as the device's framework answers on threads of its own; a test or the
// launcher can make the next answers fail or come late.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

struct GKPlayerRecord
{
    std::string playerID;
    std::string alias;
    bool underage = false;
};

struct GKAchievementRecord
{
    std::string identifier;
    double percentComplete = 0;
    bool completed = false;
    bool hidden = false;
    long long lastReportedDate = 0;   // seconds since 1970
};

struct GKAchievementDescriptionRecord
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
};

struct GKScoreRecord
{
    std::string category;
    long long value = 0;
    long long date = 0;
    std::string formattedValue;
    std::string playerID;
    int rank = 0;
};

enum GKPlayerScope { GKPlayerScopeGlobal = 0, GKPlayerScopeFriendsOnly = 1 };
enum GKTimeScope { GKTimeScopeToday = 0, GKTimeScopeWeek = 1, GKTimeScopeAllTime = 2 };

struct GKScoreQuery
{
    std::string category;
    int playerScope = GKPlayerScopeGlobal;
    int timeScope = GKTimeScopeAllTime;
    int rangeStart = 1;    // ranks from 1
    int rangeLength = 10;
    std::vector<std::string> playerIDs;   // when not empty, only these players
};

struct GKScoreResult
{
    std::vector<GKScoreRecord> scores;
    bool hasLocalScore = false;
    GKScoreRecord localScore;
    int maxRange = 0;
};

// An empty text is no error.
typedef std::string GKErrorText;

// The framework's error code of a photo that was never set up.
enum { GKErrorNoPhoto = 3 };

class GKLocalGameService
{
public:
    static GKLocalGameService& Shared();

    GKLocalGameService();
    ~GKLocalGameService();

    // Opens (creating when missing) the store; false with the reason logged to stderr.
    bool Open(const std::string& databasePath);
    void Close();
    bool IsOpen() const;

    // What the host's player and the service's other players are. Queued like requests.
    void SetLocalPlayer(const GKPlayerRecord& player);
    void AddPlayer(const GKPlayerRecord& player, bool friendOfLocalPlayer);
    void AddAchievementDescription(const GKAchievementDescriptionRecord& description);
    // PNG bytes of a player's photo or an achievement's image.
    void SetPlayerPhoto(const std::string& playerID, const std::vector<unsigned char>& png);
    void SetAchievementImage(const std::string& identifier, const std::vector<unsigned char>& png);

    // The platform offers no game service at all when false (true by default).
    void SetAvailable(bool available);
    bool IsAvailable() const;

    // The next answer to the named request ("authenticate", "friends", "players", "achievements",
    // "descriptions", "report-achievement", "reset", "report-score", "scores", "photo", "image") fails with the text.
    void FailNext(const std::string& request, const std::string& errorText);
    // Answers come this many seconds of real time late (0 by default).
    void SetAnswerDelay(double seconds);

    void Authenticate(std::function<void(bool authenticated, const GKErrorText& error)> done);
    bool IsAuthenticated() const;
    GKPlayerRecord GetLocalPlayer() const;

    void LoadFriendIDs(std::function<void(const std::vector<std::string>& ids, const GKErrorText& error)> done);
    void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<GKPlayerRecord>& players, const GKErrorText& error)> done);
    void LoadAchievements(std::function<void(const std::vector<GKAchievementRecord>& achievements, const GKErrorText& error)> done);
    void LoadAchievementDescriptions(std::function<void(const std::vector<GKAchievementDescriptionRecord>& descriptions, const GKErrorText& error)> done);
    void ReportAchievement(const std::string& identifier, double percent, std::function<void(const GKErrorText& error)> done);
    void ResetAchievements(std::function<void(const GKErrorText& error)> done);
    void ReportScore(const std::string& category, long long value, std::function<void(const GKErrorText& error)> done);
    void LoadScores(const GKScoreQuery& query, std::function<void(const GKScoreResult& result, const GKErrorText& error)> done);

    // "photo": a player without a photo answers GKErrorNoPhoto; "image" likewise for achievements.
    void LoadPlayerPhoto(const std::string& playerID,
                         std::function<void(const std::vector<unsigned char>& png, int errorCode, const GKErrorText& error)> done);
    void LoadAchievementImage(const std::string& identifier,
                              std::function<void(const std::vector<unsigned char>& png, int errorCode, const GKErrorText& error)> done);

    // Blocks until every request queued so far has been answered.
    void WaitUntilIdle();

    // Seconds since 1970 that the service stamps reports with; a test may fix it.
    void SetClock(std::function<long long()> now);

private:
    typedef std::function<void()> Task;
    void Post(Task task);
    void Run();
    GKErrorText TakeFailure(const std::string& request);
    void StoreImage(const char* kind, const std::string& owner, const std::vector<unsigned char>& png);
    void LoadImage(const char* kind, const std::string& owner, const std::string& request,
                   std::function<void(const std::vector<unsigned char>&, int, const GKErrorText&)> done);
    bool Execute(const char* sql, const std::vector<std::string>& texts, std::vector<std::vector<std::string>>* rows,
                 GKErrorText& error);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<Task> m_Tasks;
    bool m_Busy = false;
    bool m_Stop = false;
    std::thread m_Thread;

    // Touched by the completion thread only, except where the mutex is named.
    sqlite3* m_Database = nullptr;
    std::map<std::string, std::deque<std::string>> m_Failures;   // under the mutex
    double m_Delay = 0;                                            // under the mutex
    bool m_Available = true;                                       // under the mutex
    bool m_Authenticated = false;                                  // under the mutex
    GKPlayerRecord m_LocalPlayer;                                  // under the mutex
    std::function<long long()> m_Now;
};
