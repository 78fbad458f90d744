// Bindings of OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "PlatformDependent/iPhonePlayer/GameCenter.h"

namespace
{
// All the platform bindings below go through the one object that Get returns and keep no state of
// their own. The Load and Report functions return nothing, so a script cannot take a result or a
// failure from the call itself.
GameCenterPlatform& Platform() { return GameCenterPlatform::Get(); }

// Copies managed strings into a native list, keeping order and duplicates. A null array gives an
// empty list, so the callers cannot tell it from an array of length 0.
std::vector<std::string> Strings(MonoArray* array)
{
    std::vector<std::string> strings;
    size_t count = array ? mono_array_length(array) : 0;
    for (size_t i = 0; i < count; i++)
        strings.push_back(MonoStringToCpp(mono_array_get(array, MonoString*, i)));
    return strings;
}

void GameCenter_Authenticate() { Platform().Authenticate(); }
MonoBoolean GameCenter_Authenticated() { return ToMonoBool(Platform().IsAuthenticated()); }
MonoString* GameCenter_UserName() { return CppStringToMonoString(Platform().GetUserName()); }
MonoString* GameCenter_UserID() { return CppStringToMonoString(Platform().GetUserID()); }
MonoBoolean GameCenter_Underage() { return ToMonoBool(Platform().IsUnderage()); }
MonoObject* GameCenter_UserImage() { return Platform().GetUserImage(); }
void GameCenter_LoadFriends() { Platform().LoadFriends(); }
void GameCenter_LoadUsers(MonoArray* userIDs) { Platform().LoadUsers(Strings(userIDs)); }
void GameCenter_LoadAchievementDescriptions() { Platform().LoadAchievementDescriptions(); }
void GameCenter_LoadAchievements() { Platform().LoadAchievements(); }
void GameCenter_ReportProgress(MonoString* id, double progress) { Platform().ReportProgress(MonoStringToCpp(id), progress); }
// The score is a long long because a managed long has 64 bits, while a plain long has 32 on this
// target: a score of 3000000000 would not fit in one.
void GameCenter_ReportScore(long long score, MonoString* category) { Platform().ReportScore(score, MonoStringToCpp(category)); }
void GameCenter_LoadScores(MonoString* category) { Platform().LoadScores(MonoStringToCpp(category)); }
void GameCenter_ShowAchievementsUI() { Platform().ShowAchievementsUI(); }
void GameCenter_ShowLeaderboardUI() { Platform().ShowLeaderboardUI(); }
void GameCenter_ResetAllAchievements() { Platform().ResetAllAchievements(); }
void GameCenter_ShowDefaultAchievementBanner(MonoBoolean show) { Platform().SetShowDefaultAchievementBanner(show); }

// A load stores a new record without looking at the field: the managed side disposes first.
GcLeaderboard& NewLeaderboardRecord(MonoObject* self)
{
    // The wrapper's field owns this record from here on, and GcLeaderboard_Dispose is what deletes
    // it.
    GcLeaderboard* record = new GcLeaderboard();
    FirstWrapperField<GcLeaderboard*>(self) = record;
    return *record;
}

void GcLeaderboard_LoadScores(MonoObject* self, MonoString* category, int from, int count, int playerScope, int timeScope)
{
    GcLeaderboard& record = NewLeaderboardRecord(self);
    // The query is created and the managed object attached before LoadScores, which comes last so
    // that the load starts on a record that is fully set up.
    record.CreateQuery();
    record.SetManagedObject(self);
    record.LoadScores(MonoStringToCpp(category), from, count, playerScope, timeScope);
}

void GcLeaderboard_LoadScoresWithUsers(MonoObject* self, MonoString* category, int timeScope, MonoArray* userIDs)
{
    GcLeaderboard& record = NewLeaderboardRecord(self);
    // Here the query is made for the given players, where the plain load calls CreateQuery. The
    // other steps keep the same order.
    record.CreateQueryForPlayers(Strings(userIDs));
    record.SetManagedObject(self);
    // The range and player scope are fixed, since the managed call passes neither: from is 1,
    // count is 10 and the scope is 0. A list of 25 user IDs still goes out with 1 and 10.
    record.LoadScores(MonoStringToCpp(category), 1, 10, 0, timeScope);
}

MonoBoolean GcLeaderboard_Loading(MonoObject* self)
{
    GcLeaderboard* record = FirstWrapperField<GcLeaderboard*>(self);
    // No record means not loading, so a script that polls this after Dispose gets false and can
    // stop waiting.
    return ToMonoBool(record && record->IsLoading());
}

void GcLeaderboard_Dispose(MonoObject* self)
{
    // A reference to the managed field, so that clearing it below changes the object and not a
    // local copy.
    GcLeaderboard*& record = FirstWrapperField<GcLeaderboard*>(self);
    // Covers a leaderboard that never loaded as well as one already disposed, so Dispose may be
    // called more than once.
    if (record == nullptr)
        return;
    // Has to come before the delete, as it works on the record. The field is then set to null so
    // that Loading and a second Dispose find nothing.
    record->Dispose();
    delete record;
    record = nullptr;
}
}

// Macros and not constants, because the compiler joins only adjacent string literals:
// GC_LEADERBOARD "Dispose" becomes one name ending in GcLeaderboard::Dispose.
#define GC_PLATFORM "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

// Most names carry an Internal_ prefix that the C++ functions lack, but Loading and Dispose are
// registered without it. The strings have to follow the managed declarations and cannot be derived
// from the function names.
void RegisterOrvexEngineGameCenterBindings()
{
    RegisterBindingFunction(GC_PLATFORM "Internal_Authenticate", GameCenter_Authenticate);
    RegisterBindingFunction(GC_PLATFORM "Internal_Authenticated", GameCenter_Authenticated);
    RegisterBindingFunction(GC_PLATFORM "Internal_UserName", GameCenter_UserName);
    RegisterBindingFunction(GC_PLATFORM "Internal_UserID", GameCenter_UserID);
    RegisterBindingFunction(GC_PLATFORM "Internal_Underage", GameCenter_Underage);
    RegisterBindingFunction(GC_PLATFORM "Internal_UserImage", GameCenter_UserImage);
    RegisterBindingFunction(GC_PLATFORM "Internal_LoadFriends", GameCenter_LoadFriends);
    RegisterBindingFunction(GC_PLATFORM "Internal_LoadUsers", GameCenter_LoadUsers);
    RegisterBindingFunction(GC_PLATFORM "Internal_LoadAchievementDescriptions", GameCenter_LoadAchievementDescriptions);
    RegisterBindingFunction(GC_PLATFORM "Internal_LoadAchievements", GameCenter_LoadAchievements);
    RegisterBindingFunction(GC_PLATFORM "Internal_ReportProgress", GameCenter_ReportProgress);
    RegisterBindingFunction(GC_PLATFORM "Internal_ReportScore", GameCenter_ReportScore);
    RegisterBindingFunction(GC_PLATFORM "Internal_LoadScores", GameCenter_LoadScores);
    RegisterBindingFunction(GC_PLATFORM "Internal_ShowAchievementsUI", GameCenter_ShowAchievementsUI);
    RegisterBindingFunction(GC_PLATFORM "Internal_ShowLeaderboardUI", GameCenter_ShowLeaderboardUI);
    RegisterBindingFunction(GC_PLATFORM "Internal_ResetAllAchievements", GameCenter_ResetAllAchievements);
    RegisterBindingFunction(GC_PLATFORM "Internal_ShowDefaultAchievementBanner", GameCenter_ShowDefaultAchievementBanner);
    RegisterBindingFunction(GC_LEADERBOARD "Internal_LoadScores", GcLeaderboard_LoadScores);
    RegisterBindingFunction(GC_LEADERBOARD "Internal_LoadScoresWithUsers", GcLeaderboard_LoadScoresWithUsers);
    RegisterBindingFunction(GC_LEADERBOARD "Loading", GcLeaderboard_Loading);
    RegisterBindingFunction(GC_LEADERBOARD "Dispose", GcLeaderboard_Dispose);
}
