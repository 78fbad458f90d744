#pragma once
// The engine's social-platform layer over the host's game service: the local player,
// friends and other users with their pictures, achievements, scores and leaderboards, and
// the service's own views. Results reach the managed GameCenterPlatform by name: some at
// once from the service's completion thread (attached to the managed runtime for the call),
// most through the result queue that the player loop drains one entry a frame.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"

class Texture2D;

// The managed records, field for field (the managed value types of the same names).
struct GcUserProfileData
{
    MonoString* userName;
    MonoString* userID;
    int isFriend;
    MonoObject* image;
};

struct GcScoreData
{
    MonoString* category;
    int valueLow;
    int valueHigh;
    int date;
    MonoString* formattedValue;
    MonoString* playerID;
    int rank;
};

struct GcAchievementData
{
    MonoString* identifier;
    double percentCompleted;
    int completed;
    int hidden;
    int lastReportedDate;
};

struct GcAchievementDescriptionData
{
    MonoString* identifier;
    MonoString* title;
    MonoObject* image;
    MonoString* achievedDescription;
    MonoString* unachievedDescription;
    int hidden;
    int points;
};

class GameCenterPlatform
{
public:
    static GameCenterPlatform& Get();
    // The next Get detects the service again (the platform's answers may have changed).
    static void Forget();

    bool IsUsable() const { return m_Usable; }

    void Authenticate();
    bool IsAuthenticated() const;
    bool IsUnderage() const;
    std::string GetUserName() const;
    std::string GetUserID() const;
    MonoObject* GetUserImage();

    void LoadFriends();
    void LoadUsers(const std::vector<std::string>& userIDs);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();

    void LoadAchievements();
    void LoadAchievementDescriptions();
    void ReportProgress(const std::string& identifier, double percent);
    void ReportScore(long long value, const std::string& category);
    void ResetAllAchievements();
    void SetShowDefaultAchievementBanner(bool show);
    bool GetShowDefaultAchievementBanner() const { return m_ShowDefaultBanner; }
    void LoadScores(const std::string& category);

    // What the achievement cache holds for an identifier (-1 when absent).
    double CachedPercent(const std::string& identifier) const;
    bool CachedBanner(const std::string& identifier) const;

    MonoDomain* GetDomain() const { return m_Domain; }

    struct State;

private:
    GameCenterPlatform();

    bool m_Usable = false;
    bool m_ShowDefaultBanner = false;
    MonoDomain* m_Domain = nullptr;
    std::shared_ptr<State> m_State;
};

// The native part of a managed leaderboard: the query and the managed object that hears the scores.
class GcLeaderboard
{
public:
    GcLeaderboard() {}
    ~GcLeaderboard() { Dispose(); }

    void SetManagedObject(MonoObject* leaderboard);
    void CreateQuery();
    void CreateQueryForPlayers(const std::vector<std::string>& playerIDs);
    void LoadScores(const std::string& category, int from, int count, int playerScope, int timeScope);
    bool IsLoading() const;
    void Dispose();

    struct Query;

private:
    std::shared_ptr<Query> m_Leaderboard;
};

// Attaches a thread other than the main one to the managed runtime; the caller detaches when the
// handle is not null.
void AttachThreadIfNotMain(void*& handle);
void DetachThreadHandle(void* handle);

// Calls a static method of the managed GameCenterPlatform at once.
void InvokeGameCenterCallback(const char* name, int value);
void InvokeGameCenterCallback(const char* name, MonoArray* array);
void InvokeGameCenterCallback(const char* name, void* data, int index);

// A new run-time texture; a null image makes the 76 by 76 placeholder.
Texture2D* CreateGameCenterTexture(const std::vector<unsigned char>* png);
bool IsOSVersionAtLeast(const char* version);
