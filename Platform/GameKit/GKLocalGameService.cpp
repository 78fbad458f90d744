/*
 * Keeps players, friends, achievements, scores and images in an SQLite database and answers
 * requests about them asynchronously. Public calls wrap their work in a task and Post it; the one
 * thread in Run takes the tasks in order, so database access is serialized and each answer
 * callback runs on that thread. m_Mutex guards the queue, the local player, the flags and the
 * planned failures, and is not held while a task runs. Open has to succeed before anything can be
 * stored, and most requests about the local player also need a successful Authenticate.
 */
#include "Platform/GameKit/GKLocalGameService.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

namespace
{
// Every statement is IF NOT EXISTS, so opening an existing database keeps its rows. The primary
// keys are what INSERT OR REPLACE and OR IGNORE act on; scores has none, so a player can have many
// rows per category.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY, alias TEXT NOT NULL, underage INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS friends (player TEXT NOT NULL, friend TEXT NOT NULL, PRIMARY KEY (player, friend));"
    "CREATE TABLE IF NOT EXISTS descriptions (id TEXT PRIMARY KEY, title TEXT, achieved TEXT, unachieved TEXT,"
    " hidden INTEGER, points INTEGER);"
    "CREATE TABLE IF NOT EXISTS achievements (player TEXT NOT NULL, id TEXT NOT NULL, percent REAL NOT NULL,"
    " reported INTEGER NOT NULL, PRIMARY KEY (player, id));"
    "CREATE TABLE IF NOT EXISTS scores (player TEXT NOT NULL, category TEXT NOT NULL, value INTEGER NOT NULL,"
    " date INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS images (kind TEXT NOT NULL, owner TEXT NOT NULL, png BLOB NOT NULL,"
    " PRIMARY KEY (kind, owner));";

const char* const kNotAuthenticated = "The local player is not authenticated.";
const long long kSecondsPerDay = 86400;

std::string Number(long long value) { return std::to_string(value); }

// Seventeen significant digits are enough to read the same double back: 0.1 becomes
// 0.10000000000000001. The longest such text has 24 characters and fits the buffer.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

// Text without leading digits gives 0, so a NULL column, which Execute returns as an empty string,
// reads as 0.
long long ToInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Each row must have more than column entries; the index is not checked.
std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows, size_t column)
{
    std::vector<std::string> values;
    for (const auto& row : rows)
        values.push_back(row[column]);
    return values;
}
}

// The instance is never deleted, so its destructor does not run at process exit and tasks still
// queued then are not waited for.
GKLocalGameService& GKLocalGameService::Shared()
{
    static GKLocalGameService* s_Service = new GKLocalGameService();
    return *s_Service;
}

// m_Now is set before the thread starts, so the first task already finds a clock.
GKLocalGameService::GKLocalGameService()
    : m_Now([] { return (long long)std::time(nullptr); })
{
    m_Thread = std::thread([this] { Run(); });
}

// Run leaves only when the queue is empty, so tasks already posted still run and their callbacks
// are still called before join returns. The database is closed after that because those tasks may
// use it.
GKLocalGameService::~GKLocalGameService()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
    if (m_Database)
        sqlite3_close(m_Database);
}

void GKLocalGameService::Post(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
    }
    m_Wake.notify_all();
}

// The thread's loop. The wait ends on a stop or on work, so an empty queue after it can only mean
// a stop.
void GKLocalGameService::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Tasks.empty(); });
        if (m_Tasks.empty())
            return;
        Task task = std::move(m_Tasks.front());
        m_Tasks.pop_front();
        // The task has left the queue but is not finished; without this flag WaitUntilIdle would
        // return while it still runs.
        m_Busy = true;
        double delay = m_Delay;
        // Tasks and their callbacks lock m_Mutex themselves, through TakeFailure, IsAuthenticated
        // or Post, and would deadlock if it were still held here. The delay is slept without the
        // lock too, so callers can go on posting.
        lock.unlock();
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        task();
        lock.lock();
        m_Busy = false;
        if (m_Tasks.empty())
            m_Idle.notify_all();
    }
}

// Waits for all queued work, including tasks other threads post meanwhile. It must not be called
// from an answer callback, nor may Open or Close: the running task keeps m_Busy set, so the wait
// would never end.
void GKLocalGameService::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Tasks.empty() && !m_Busy; });
}

// Replaces any database opened before. The work is posted so that the handle changes only between
// tasks, never under one that is using it.
bool GKLocalGameService::Open(const std::string& databasePath)
{
    bool opened = false;
    // Capturing opened by reference is valid only because WaitUntilIdle below keeps this frame
    // alive until the task has run.
    Post([this, databasePath, &opened] {
        if (m_Database)
            sqlite3_close(m_Database);
        m_Database = nullptr;
        if (sqlite3_open(databasePath.c_str(), &m_Database) != SQLITE_OK)
        {
            // SQLite normally hands out a handle even when opening fails; it supplies the message
            // here and still has to be closed.
            std::fprintf(stderr, "Game service: cannot open %s: %s\n", databasePath.c_str(), sqlite3_errmsg(m_Database));
            sqlite3_close(m_Database);
            m_Database = nullptr;
            return;
        }
        char* message = nullptr;
        if (sqlite3_exec(m_Database, kSchema, nullptr, nullptr, &message) != SQLITE_OK)
        {
            std::fprintf(stderr, "Game service: cannot set up %s: %s\n", databasePath.c_str(), message ? message : "");
            sqlite3_free(message);
            sqlite3_close(m_Database);
            m_Database = nullptr;
            return;
        }
        opened = true;
    });
    WaitUntilIdle();
    return opened;
}

void GKLocalGameService::Close()
{
    Post([this] {
        if (m_Database)
            sqlite3_close(m_Database);
        m_Database = nullptr;
    });
    WaitUntilIdle();
    // Cleared after the wait, so an Authenticate queued before Close cannot set the flag again
    // afterwards. The local player itself is kept.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Authenticated = false;
}

bool GKLocalGameService::IsOpen() const
{
    // Only the completion thread writes the handle, and only between Open's and Close's waits.
    return m_Database != nullptr;
}

// Runs one statement on the service's thread. The texts bind to ?1, ?2 and so on in order, and
// result columns come back as text, with NULL as an empty string. Numbers may be passed as text
// too: the column's type affinity converts them when they are stored or compared with the column.
// On success error is left as it was, so callers start with an empty one and test it afterwards.
bool GKLocalGameService::Execute(const char* sql, const std::vector<std::string>& texts,
                                 std::vector<std::vector<std::string>>* rows, GKErrorText& error)
{
    if (m_Database == nullptr)
    {
        error = "The game service has no store.";
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_Database, sql, -1, &statement, nullptr) != SQLITE_OK)
    {
        error = sqlite3_errmsg(m_Database);
        return false;
    }
    // Values only ever reach the statement as bound parameters.
    for (size_t i = 0; i < texts.size(); i++)
        sqlite3_bind_text(statement, (int)i + 1, texts[i].c_str(), (int)texts[i].size(), SQLITE_TRANSIENT);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
    {
        // Rows nobody asked for are still stepped over, so the statement runs to its end.
        if (rows == nullptr)
            continue;
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); c++)
        {
            // By its length: a text holding a NUL comes back whole.
            const unsigned char* text = sqlite3_column_text(statement, c);
            // Asked for after sqlite3_column_text, since that call may convert the value and the
            // length must be that of the converted text.
            int bytes = sqlite3_column_bytes(statement, c);
            row.push_back(text ? std::string(reinterpret_cast<const char*>(text), size_t(bytes)) : std::string());
        }
        rows->push_back(row);
    }
    bool ok = step == SQLITE_DONE;
    // The message is copied before sqlite3_finalize, while it still belongs to this statement.
    if (!ok)
        error = sqlite3_errmsg(m_Database);
    sqlite3_finalize(statement);
    return ok;
}

// Posted rather than set directly, because tasks read m_Now without a lock. Reports posted earlier
// still get their date from the old clock.
void GKLocalGameService::SetClock(std::function<long long()> now)
{
    Post([this, now] { m_Now = now; });
}

// Failures queue up per request name and each is used once, oldest first. An empty text uses up a
// turn without failing: "" and then "down" for "friends" lets the first load through and fails the
// second.
void GKLocalGameService::FailNext(const std::string& request, const std::string& errorText)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Failures[request].push_back(errorText);
}

// Applies to every task taken from the queue after this call, Open and the setters included, not
// only to requests with an answer.
void GKLocalGameService::SetAnswerDelay(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delay = seconds;
}

// Locks m_Mutex, so the caller must not hold it. An empty result means that nothing was planned
// and the request goes ahead.
GKErrorText GKLocalGameService::TakeFailure(const std::string& request)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::deque<std::string>& failures = m_Failures[request];
    if (failures.empty())
        return GKErrorText();
    GKErrorText error = failures.front();
    failures.pop_front();
    return error;
}

// A new local player has to authenticate again, even if the previous one had.
void GKLocalGameService::SetLocalPlayer(const GKPlayerRecord& player)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LocalPlayer = player;
        m_Authenticated = false;
    }
    // Called after the lock is released, because AddPlayer locks the same mutex through
    // GetLocalPlayer.
    AddPlayer(player, false);
}

// The friendship belongs to whoever is the local player at the time of this call, not when the
// task runs. Errors are dropped: without an open store nothing is written and the caller is not
// told.
void GKLocalGameService::AddPlayer(const GKPlayerRecord& player, bool friendOfLocalPlayer)
{
    std::string local = GetLocalPlayer().playerID;
    Post([this, player, friendOfLocalPlayer, local] {
        GKErrorText error;
        Execute("INSERT OR REPLACE INTO players (id, alias, underage) VALUES (?1, ?2, ?3)",
                { player.playerID, player.alias, Number((long long)player.underage) }, nullptr, error);
        // OR IGNORE keeps the existing row when a friend is added twice, so the friend's place in
        // LoadFriendIDs, which sorts by rowid, does not move.
        if (friendOfLocalPlayer)
            Execute("INSERT OR IGNORE INTO friends (player, friend) VALUES (?1, ?2)",
                    { local, player.playerID }, nullptr, error);
    });
}

void GKLocalGameService::AddAchievementDescription(const GKAchievementDescriptionRecord& d)
{
    Post([this, d] {
        GKErrorText error;
        Execute("INSERT OR REPLACE INTO descriptions (id, title, achieved, unachieved, hidden, points) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                { d.identifier, d.title, d.achievedDescription, d.unachievedDescription, Number((long long)d.hidden),
                  Number((long long)d.maximumPoints) }, nullptr, error);
    });
}

void GKLocalGameService::SetPlayerPhoto(const std::string& playerID, const std::vector<unsigned char>& png)
{
    StoreImage("photo", playerID, png);
}

void GKLocalGameService::SetAchievementImage(const std::string& identifier, const std::vector<unsigned char>& png)
{
    StoreImage("achievement", identifier, png);
}

// Has its own statement because Execute binds only text and the image is a blob. The kind and the
// bytes are copied into the task, which runs after this call has returned. As with AddPlayer,
// failures are not reported.
void GKLocalGameService::StoreImage(const char* kind, const std::string& owner, const std::vector<unsigned char>& png)
{
    std::string kindText = kind;
    Post([this, kindText, owner, png] {
        sqlite3_stmt* statement = nullptr;
        if (m_Database == nullptr ||
            sqlite3_prepare_v2(m_Database, "INSERT OR REPLACE INTO images (kind, owner, png) VALUES (?1, ?2, ?3)", -1,
                               &statement, nullptr) != SQLITE_OK)
            return;
        sqlite3_bind_text(statement, 1, kindText.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, owner.c_str(), (int)owner.size(), SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 3, png.data(), (int)png.size(), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    });
}

// Shared by photos and achievement images. The kind selects the rows, while request is the name
// under which FailNext plans a failure; the two differ for achievement images ("achievement" and
// "image").
void GKLocalGameService::LoadImage(const char* kind, const std::string& owner, const std::string& request,
                                   std::function<void(const std::vector<unsigned char>&, int, const GKErrorText&)> done)
{
    std::string kindText = kind;
    Post([this, kindText, owner, request, done] {
        GKErrorText error = TakeFailure(request);
        std::vector<unsigned char> png;
        sqlite3_stmt* statement = nullptr;
        if (error.empty() && m_Database &&
            sqlite3_prepare_v2(m_Database, "SELECT png FROM images WHERE kind = ?1 AND owner = ?2", -1, &statement,
                               nullptr) == SQLITE_OK)
        {
            sqlite3_bind_text(statement, 1, kindText.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, owner.c_str(), (int)owner.size(), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
            {
                const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
                // The blob belongs to the statement and is gone after sqlite3_finalize, so it is
                // copied here.
                png.assign(bytes, bytes + sqlite3_column_bytes(statement, 0));
            }
            sqlite3_finalize(statement);
        }
        else if (error.empty())
            error = "The game service has no store.";
        // The code is 0 with an image, GKErrorNoPhoto when the lookup ran but found no bytes, and
        // 1 for any other error, planned ones included.
        int code = 0;
        if (error.empty() && png.empty())
        {
            code = GKErrorNoPhoto;
            error = "The requested image has not been set up.";
        }
        else if (!error.empty())
            code = 1;
        done(png, code, error);
    });
}

void GKLocalGameService::LoadPlayerPhoto(const std::string& playerID,
                                         std::function<void(const std::vector<unsigned char>&, int, const GKErrorText&)> done)
{
    LoadImage("photo", playerID, "photo", std::move(done));
}

void GKLocalGameService::LoadAchievementImage(const std::string& identifier,
                                              std::function<void(const std::vector<unsigned char>&, int, const GKErrorText&)> done)
{
    LoadImage("achievement", identifier, "image", std::move(done));
}

// Only records the state. The requests below do not consult it, so callers have to ask IsAvailable
// themselves.
void GKLocalGameService::SetAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Available = available;
}

bool GKLocalGameService::IsAvailable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Available;
}

bool GKLocalGameService::IsAuthenticated() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Authenticated;
}

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// player.
GKPlayerRecord GKLocalGameService::GetLocalPlayer() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LocalPlayer;
}

// Whether a player is signed in is decided at the call, the answer when the task runs. A planned
// failure wins over the missing player's message, and any failure also ends an earlier
// authentication.
void GKLocalGameService::Authenticate(std::function<void(bool, const GKErrorText&)> done)
{
    bool signedIn = !GetLocalPlayer().playerID.empty();
    Post([this, done, signedIn] {
        GKErrorText error = TakeFailure("authenticate");
        if (error.empty() && !signedIn)
            error = "No player is signed in to the game service.";
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set before the callback, so that a callback asking IsAuthenticated sees the new
            // state; the lock is released first because that call takes it again.
            m_Authenticated = error.empty();
        }
        done(error.empty(), error);
    });
}

void GKLocalGameService::LoadFriendIDs(std::function<void(const std::vector<std::string>&, const GKErrorText&)> done)
{
    std::string local = GetLocalPlayer().playerID;
    Post([this, local, done] {
        // Checked when the task runs, so a load posted right after Authenticate succeeds without
        // waiting for its answer. A request refused here leaves its planned failure in the queue
        // for the next one.
        GKErrorText error = IsAuthenticated() ? TakeFailure("friends") : kNotAuthenticated;
        std::vector<std::vector<std::string>> rows;
        // Friends come in the order they were first added.
        if (error.empty())
            Execute("SELECT friend FROM friends WHERE player = ?1 ORDER BY rowid", { local }, &rows, error);
        done(error.empty() ? Column(rows, 0) : std::vector<std::string>(), error);
    });
}

// Needs no authentication. Players come back in the order of ids: an unknown ID is skipped without
// an error, and one given twice is returned twice. With only "b" stored, the IDs b, x, b give two
// records.
void GKLocalGameService::LoadPlayers(const std::vector<std::string>& ids,
                                     std::function<void(const std::vector<GKPlayerRecord>&, const GKErrorText&)> done)
{
    Post([this, ids, done] {
        GKErrorText error = TakeFailure("players");
        std::vector<GKPlayerRecord> players;
        for (size_t i = 0; i < ids.size() && error.empty(); i++)
        {
            std::vector<std::vector<std::string>> rows;
            if (!Execute("SELECT id, alias, underage FROM players WHERE id = ?1", { ids[i] }, &rows, error))
                break;
            if (rows.empty())
                continue;
            players.push_back({ rows[0][0], rows[0][1], ToInteger(rows[0][2]) != 0 });
        }
        // An error part way through drops the players already found; the answer is never a partial
        // list.
        done(error.empty() ? players : std::vector<GKPlayerRecord>(), error);
    });
}

void GKLocalGameService::LoadAchievements(std::function<void(const std::vector<GKAchievementRecord>&, const GKErrorText&)> done)
{
    std::string local = GetLocalPlayer().playerID;
    Post([this, local, done] {
        GKErrorText error = IsAuthenticated() ? TakeFailure("achievements") : kNotAuthenticated;
        std::vector<std::vector<std::string>> rows;
        std::vector<GKAchievementRecord> achievements;
        // The LEFT JOIN keeps an achievement that was reported without having a description;
        // COALESCE then makes it not hidden.
        if (error.empty() &&
            Execute("SELECT a.id, a.percent, a.reported, COALESCE(d.hidden, 0) FROM achievements a"
                    " LEFT JOIN descriptions d ON d.id = a.id WHERE a.player = ?1 ORDER BY a.id",
                    { local }, &rows, error))
        {
            for (const auto& row : rows)
            {
                GKAchievementRecord a;
                a.identifier = row[0];
                a.percentComplete = std::strtod(row[1].c_str(), nullptr);
                // Completion is not stored but derived from the percentage: 99.9 is still open,
                // 100 is complete.
                a.completed = a.percentComplete >= 100.0;
                a.lastReportedDate = ToInteger(row[2]);
                a.hidden = ToInteger(row[3]) != 0;
                achievements.push_back(a);
            }
        }
        done(error.empty() ? achievements : std::vector<GKAchievementRecord>(), error);
    });
}

// Descriptions are not tied to a player, so no authentication is asked for.
void GKLocalGameService::LoadAchievementDescriptions(
    std::function<void(const std::vector<GKAchievementDescriptionRecord>&, const GKErrorText&)> done)
{
    Post([this, done] {
        GKErrorText error = TakeFailure("descriptions");
        std::vector<std::vector<std::string>> rows;
        std::vector<GKAchievementDescriptionRecord> descriptions;
        if (error.empty() &&
            Execute("SELECT id, title, achieved, unachieved, hidden, points FROM descriptions ORDER BY id", {}, &rows, error))
        {
            for (const auto& row : rows)
                descriptions.push_back({ row[0], row[1], row[2], row[3], ToInteger(row[4]) != 0, (int)ToInteger(row[5]) });
        }
        done(error.empty() ? descriptions : std::vector<GKAchievementDescriptionRecord>(), error);
    });
}

// The player and identifier form the key, so the latest report replaces the earlier one whatever
// its value: 80 followed by 50 leaves 50.
void GKLocalGameService::ReportAchievement(const std::string& identifier, double percent, std::function<void(const GKErrorText&)> done)
{
    std::string local = GetLocalPlayer().playerID;
    Post([this, local, identifier, percent, done] {
        GKErrorText error = IsAuthenticated() ? TakeFailure("report-achievement") : kNotAuthenticated;
        if (error.empty())
            Execute("INSERT OR REPLACE INTO achievements (player, id, percent, reported) VALUES (?1, ?2, ?3, ?4)",
                    { local, identifier, Number(percent), Number(m_Now()) }, nullptr, error);
        done(error);
    });
}

// Removes only the local player's progress; descriptions and other players' rows stay.
void GKLocalGameService::ResetAchievements(std::function<void(const GKErrorText&)> done)
{
    std::string local = GetLocalPlayer().playerID;
    Post([this, local, done] {
        GKErrorText error = IsAuthenticated() ? TakeFailure("reset") : kNotAuthenticated;
        if (error.empty())
            Execute("DELETE FROM achievements WHERE player = ?1", { local }, nullptr, error);
        done(error);
    });
}

// Adds a row each time and never replaces one; picking the best score is left to LoadScores.
void GKLocalGameService::ReportScore(const std::string& category, long long value, std::function<void(const GKErrorText&)> done)
{
    std::string local = GetLocalPlayer().playerID;
    Post([this, local, category, value, done] {
        GKErrorText error = IsAuthenticated() ? TakeFailure("report-score") : kNotAuthenticated;
        if (error.empty())
            Execute("INSERT INTO scores (player, category, value, date) VALUES (?1, ?2, ?3, ?4)",
                    { local, category, Number(value), Number(m_Now()) }, nullptr, error);
        done(error);
    });
}

// SQL reduces the rows to one per player, best value first. The loop then filters, ranks and cuts
// out the requested window.
void GKLocalGameService::LoadScores(const GKScoreQuery& query, std::function<void(const GKScoreResult&, const GKErrorText&)> done)
{
    std::string local = GetLocalPlayer().playerID;
    Post([this, local, query, done] {
        GKErrorText error = IsAuthenticated() ? TakeFailure("scores") : kNotAuthenticated;
        GKScoreResult result;
        std::vector<std::vector<std::string>> rows;
        // The limit is a rolling span, not a calendar day or week, and includes its first second.
        // With the clock at 1000000, the week scope starts at 1000000 - 604800 = 395200; any scope
        // other than these two starts at 0.
        long long since = 0;
        if (query.timeScope == GKTimeScopeToday)
            since = m_Now() - kSecondsPerDay;
        else if (query.timeScope == GKTimeScopeWeek)
            since = m_Now() - 7 * kSecondsPerDay;
        // Each player's best score of the category in the time scope; ties go to the earlier score.
        if (error.empty() &&
            Execute("SELECT s.player, MAX(s.value), MIN(s.date) FROM scores s WHERE s.category = ?1 AND s.date >= ?2"
                    " AND (?3 = '0' OR s.player = ?4 OR s.player IN (SELECT friend FROM friends WHERE player = ?4))"
                    " GROUP BY s.player ORDER BY MAX(s.value) DESC, MIN(s.date) ASC",
                    { query.category, Number(since), Number((long long)query.playerScope), local }, &rows, error))
        {
            int rank = 0;
            for (const auto& row : rows)
            {
                // An empty ID list means no filter. Players left out take no rank: with A at 90, B
                // at 70 and C at 50, asking for A and C gives C rank 2.
                bool wanted = query.playerIDs.empty();
                for (const std::string& id : query.playerIDs)
                    wanted = wanted || id == row[0];
                if (!wanted)
                    continue;
                GKScoreRecord score;
                score.category = query.category;
                score.playerID = row[0];
                score.value = ToInteger(row[1]);
                score.formattedValue = row[1];
                score.date = ToInteger(row[2]);
                score.rank = ++rank;
                // Taken before the window check, so the local player's score is returned even when
                // its rank lies outside the requested range.
                if (score.playerID == local)
                {
                    result.hasLocalScore = true;
                    result.localScore = score;
                }
                // Ranks start at 1: a start of 2 and a length of 3 give ranks 2, 3 and 4. The cast
                // widens the sum so that a large start and length do not overflow a narrower type.
                if (score.rank >= query.rangeStart && score.rank < (long long)query.rangeStart + query.rangeLength)
                    result.scores.push_back(score);
            }
            // The number of players ranked, not of scores returned, so a caller can tell how far
            // the ranks go.
            result.maxRange = rank;
        }
        done(error.empty() ? result : GKScoreResult(), error);
    });
}
