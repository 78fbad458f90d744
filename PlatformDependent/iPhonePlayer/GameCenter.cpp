/*
 * Sends script requests to the platform's game service and carries the answers back into static
 * methods of one managed class or into a managed leaderboard object. A request passes the service
 * a lambda that holds the platform's state or a leaderboard's query by shared pointer, so an
 * answer can arrive after its owner is gone. Answers with data attach the thread to Mono, build
 * managed records and invoke the method at once; bare results go through QueueGameCenterResult.
 * The achievement cache, picture counters and user image ID live in the shared state and are
 * touched under its mutex.
 */
#include "PlatformDependent/iPhonePlayer/GameCenter.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "Classes/iPhoneView.h"
#include "Platform/GameKit/GKLocalGameService.h"
#include "Platform/GameKit/GKViewControllers.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/GameCenterResults.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoThreadAttach.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Methods are found by these texts at run time, so a rename on the managed side shows up as a
// logged error and not as a build failure.
const char kManagedNamespace[] = "OrvexEngine.SocialPlatforms.GameCenter";
const char kManagedClass[] = "GameCenterPlatform";
const int kPlaceholderSide = 76;
const int kTextureFormatARGB32 = 5;

GKLocalGameService& Service() { return GKLocalGameService::Shared(); }

// Lines that name the framework's objects go to the platform's log.
void PlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PlatformLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

// Detaches on every way out of the scope.
class ThreadAttachment
{
public:
    // The handle stays null on the main thread, which makes the destructor's detach do nothing
    // there.
    ThreadAttachment() { AttachThreadIfNotMain(m_Handle); }
    ~ThreadAttachment() { DetachThreadHandle(m_Handle); }

private:
    void* m_Handle = nullptr;
};

// Gives null while there is no Mono manager; InvokeStatic then reports the method as not found
// instead of crashing.
MonoClass* ManagedClass(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? mono_class_from_name(manager->GetEngineImage(), kManagedNamespace, name) : nullptr;
}

// Looks the method up by name and parameter count, so count must equal both the managed signature
// and the length of arguments. A missing method or a managed exception is logged and the caller
// carries on.
void InvokeStatic(const char* name, void** arguments, int count)
{
    MonoClass* klass = ManagedClass(kManagedClass);
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, count) : nullptr;
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s in class %s because it wasn't found.", name, kManagedClass));
        return;
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
        LogMonoException(reinterpret_cast<MonoException*>(exception));
}

// Value-type arguments pass as a pointer to the value, references as themselves.
void InvokeInstance(MonoObject* target, const char* name, void* argument)
{
    // The class comes from the object itself, so target must not be null; LoadScoresForQuery
    // checks its weak handle's target first.
    MonoClass* klass = mono_object_get_class(target);
    MonoMethod* method = mono_class_get_method_from_name(klass, name, 1);
    if (method == nullptr)
    {
        ErrorString(Format("Couldn't call method %s in class %s because it wasn't found.", name, mono_class_get_name(klass)));
        return;
    }
    void* arguments[] = { argument };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, target, arguments, &exception);
    if (exception)
        LogMonoException(reinterpret_cast<MonoException*>(exception));
}

MonoObject* TextureWrapper(Texture2D* texture) { return texture ? ObjectToManagedWrapper(texture) : nullptr; }

// A picture from the service, or the cached or placeholder one when it failed.
Texture2D* PictureFromAnswer(const std::vector<unsigned char>& png, int code, const GKErrorText& error)
{
    // An empty error text means success; the code is looked at only after a failure.
    if (error.empty())
        return CreateGameCenterTexture(&png);
    PrintToConsole("Failed to download image: %s\n", error.c_str());
    if (code == GKErrorNoPhoto)
        PrintToConsole("The user probably does not have a profile photo set up\n");
    // A failed request can still bring bytes, and these are preferred to the placeholder.
    if (!png.empty())
    {
        PrintToConsole("Using cached image\n");
        return CreateGameCenterTexture(&png);
    }
    // A texture is returned on this path too, because Authenticate asks the result for its
    // instance ID without a null check.
    return CreateGameCenterTexture(nullptr);
}

// A null class gives a null array, so callers test the array before storing into it. A count of 0
// gives an empty array, which is what failed loads hand to scripts.
MonoArray* NewRecordArray(MonoClass* recordClass, size_t count)
{
    return recordClass ? mono_array_new(mono_domain_get(), recordClass, count) : nullptr;
}

// Record must have the same layout as the array's element struct, since the runtime copies it as
// raw value data. The index must lie within the array.
template<class Record>
void StoreRecord(MonoArray* array, size_t index, Record& record)
{
    // The runtime's copy keeps the collector's write barriers for the references inside.
    mono_value_copy_array(array, (int)index, &record, 1);
}

GcScoreData ScoreData(const GKScoreRecord& score)
{
    GcScoreData data;
    data.category = CppStringToMonoString(score.category);
    // The 64-bit score travels as two 32-bit halves: 4294967301 becomes low 5 and high 1, and -1
    // becomes -1 in both. The unsigned casts keep the sign from spreading into the shift.
    data.valueLow = (int)(uint32_t)((unsigned long long)score.value & 0xffffffffu);
    data.valueHigh = (int)(uint32_t)((unsigned long long)score.value >> 32);
    data.date = (int)score.date;
    data.formattedValue = CppStringToMonoString(score.formattedValue);
    data.playerID = CppStringToMonoString(score.playerID);
    data.rank = score.rank;
    return data;
}

// Turns the scores into a managed array in the same order. If the record class is missing the loop
// doesn't run and null is returned.
MonoArray* ScoreArray(const std::vector<GKScoreRecord>& scores)
{
    MonoArray* array = NewRecordArray(GetMonoManager().GetCommonClasses().gcScoreData, scores.size());
    for (size_t i = 0; array && i < scores.size(); i++)
    {
        const GKScoreRecord& score = scores[i];
        PlatformLog("Nr %d: %s - %s - %lld\n", (int)i, score.playerID.c_str(), score.formattedValue.c_str(), score.date);
        GcScoreData data = ScoreData(score);
        StoreRecord(array, i, data);
    }
    return array;
}
}

// Held by shared pointer and captured by pending answers in place of the platform itself, so they
// never touch a deleted platform. The mutex guards the other fields.
struct GameCenterPlatform::State
{
    mutable std::mutex mutex;
    // An ID and not a pointer: GetUserImage looks the object up again and makes a new placeholder
    // when the lookup finds nothing.
    int userImageID = 0;                                  // instance ID of the user image texture
    int pictureCounter = 0;
    int descriptionImageCounter = 0;
    // Kept apart from the map's size, because a player without achievements has a loaded but empty
    // cache. While it is false, ReportProgress loads the achievements first.
    bool hasAchievementCache = false;
    std::map<std::string, GKAchievementRecord> achievementCache;
    std::map<std::string, bool> bannerOfNew;              // the completion banner of new achievements
};

// Shared by a leaderboard and its running loads. A managedHandle of 0 marks a plain score load,
// whose answer goes to the static score loader callback.
struct GcLeaderboard::Query
{
    GKScoreQuery query;
    // Atomic because the answer clears it while a script may be polling IsLoading, with no lock on
    // either side.
    std::atomic<bool> loading { false };
    uint32_t managedHandle = 0;                           // weak: the query never keeps the object alive

    // Runs when the last holder lets go, which may be a finished load and not the leaderboard, so
    // the handle stays valid for an answer still on its way.
    ~Query()
    {
        if (managedHandle)
            mono_gchandle_free(managedHandle);
    }
};

namespace
{
// Created by Get and deleted by Forget. AttachThreadIfNotMain also reads it for the Mono domain,
// and attaches nothing while it is null.
GameCenterPlatform* gPlatform = nullptr;

// Ends a user or friends load. Empty lists and errors come here too, so the managed side isn't
// left waiting. The friends wrapper takes a result value, the users wrapper none.
void TriggerCallback(bool friends)
{
    if (friends)
        QueueGameCenterResult("TriggerFriendsCallbackWrapper", 1);
    else
        QueueGameCenterResult("TriggerUsersCallbackWrapper");
}

// Fills the managed list in a fixed order: clear it with the new size, set the records by index,
// add the pictures by the same index, then trigger the callback. Scripts are thus told only once
// the list is filled.
void ProcessUsers(std::shared_ptr<GameCenterPlatform::State> state, const std::vector<GKPlayerRecord>& players, bool friends)
{
    // Before 5.0 no photos are requested; each record gets a placeholder texture straight away.
    bool photos = IsOSVersionAtLeast("5.0");
    {
        ThreadAttachment attachment;
        InvokeGameCenterCallback(friends ? "ClearFriends" : "ClearUsers", (int)players.size());
        for (size_t i = 0; i < players.size(); i++)
        {
            GcUserProfileData data;
            data.userName = CppStringToMonoString(players[i].alias);
            data.userID = CppStringToMonoString(players[i].playerID);
            data.isFriend = friends ? 1 : 0;
            // With photos the image starts as null and is set later by SetFriendImage or
            // SetUserImage.
            data.image = photos ? nullptr : TextureWrapper(CreateGameCenterTexture(nullptr));
            InvokeGameCenterCallback(friends ? "SetFriends" : "SetUser", &data, (int)i);
        }
    }
    // No photo answer will follow in these cases, so the callback has to be triggered here or it
    // would never come.
    if (!photos || players.empty())
    {
        TriggerCallback(friends);
        return;
    }
    int count = (int)players.size();
    for (int i = 0; i < count; i++)
    {
        // The lambda copies the index and the count and keeps nothing of players, which is only a
        // reference and may be gone when the photo arrives.
        Service().LoadPlayerPhoto(players[i].playerID, [state, friends, i, count](const std::vector<unsigned char>& png, int code,
                                                                                const GKErrorText& error) {
            ThreadAttachment attachment;
            MonoObject* image = TextureWrapper(PictureFromAnswer(png, code, error));
            // The captured index is const inside the lambda, while the runtime takes value
            // arguments by untyped, non-const address; the cast bridges the two.
            void* arguments[] = { image, const_cast<int*>(&i) };
            InvokeStatic(friends ? "SetFriendImage" : "SetUserImage", arguments, 2);
            bool complete;
            {
                // Photos may arrive in any order, so they are counted and the last index isn't
                // waited for. Counting and comparing share one lock hold: with three photos, two
                // answers that both counted first and compared later could both see 3 and trigger
                // twice.
                std::lock_guard<std::mutex> lock(state->mutex);
                complete = ++state->pictureCounter == count;
                if (complete)
                    state->pictureCounter = 0;
            }
            if (complete)
                TriggerCallback(friends);
        });
    }
}

// An empty ID list is answered without asking the service. A failed or empty answer ends the same
// way, so ProcessUsers gets at least one player.
void LoadUsersWithCondition(std::shared_ptr<GameCenterPlatform::State> state, const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
    {
        TriggerCallback(friends);
        return;
    }
    Service().LoadPlayers(ids, [state, friends](const std::vector<GKPlayerRecord>& players, const GKErrorText& error) {
        if (!error.empty() || players.empty())
        {
            PrintToConsole("Error while loading user list\n");
            TriggerCallback(friends);
            return;
        }
        ProcessUsers(state, players, friends);
    });
}

// The service's own view, presented over the root view controller until the player closes it.
class GameCenterViewWrapper : public GKGameCenterViewControllerDelegate
{
public:
    // The wrapper owns itself, and the callers drop the pointer from new. The delegate is set
    // before the view is presented, so that closing it finds its way back here.
    explicit GameCenterViewWrapper(GKGameCenterViewController::Kind kind) : m_Controller(new GKGameCenterViewController(kind))
    {
        m_Controller->delegate = this;
        if (UIViewController* root = GetRootViewController())
            root->PresentModalViewController(m_Controller, true);
    }

    void ViewControllerDidFinish(GKGameCenterViewController* controller) override
    {
        if (UIViewController* root = GetRootViewController())
            root->DismissModalViewController(true);
        // The controller is deleted first, while the member can still be read. Nothing may touch
        // the wrapper after it deletes itself.
        delete m_Controller;
        delete this;
    }

private:
    GKGameCenterViewController* m_Controller;
};

// The outcome is queued as 1 for an empty error text and 0 otherwise.
void ReportToService(const std::string& identifier, double percent)
{
    PrintToConsole("Reporting achievement %s, with %f\n", identifier.c_str(), percent);
    Service().ReportAchievement(identifier, percent, [](const GKErrorText& error) {
        QueueGameCenterResult("ProgressCallbackWrapper", error.empty() ? 1 : 0);
    });
}

// Sends a report only when it raises the cached percentage or the identifier is new. The cache
// must have been loaded before, and the caller must not hold the state's mutex, which is locked
// here and can't be taken twice by one thread.
void ReportProgressWithCache(std::shared_ptr<GameCenterPlatform::State> state, bool banner, const std::string& identifier, double percent)
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        PrintToConsole("Looking for %s, cache count is %d\n", identifier.c_str(), (int)state->achievementCache.size());
        auto cached = state->achievementCache.find(identifier);
        if (cached != state->achievementCache.end())
        {
            // With 40 cached, a report of 30 or 40 is answered with 0 and not sent, while 60
            // replaces the 40 and goes out. Once 100 is cached nothing more is sent, not even a
            // higher number.
            if (cached->second.percentComplete >= 100.0 || cached->second.percentComplete >= percent)
            {
                PrintToConsole("Already reported %s\n", identifier.c_str());
                QueueGameCenterResult("ProgressCallbackWrapper", 0);
                return;
            }
            cached->second.percentComplete = percent;
        }
        else
        {
            GKAchievementRecord created;
            created.identifier = identifier;
            created.percentComplete = percent;
            state->achievementCache[identifier] = created;
            // Recorded just for identifiers the cache didn't know, and from 5.0 on; CachedBanner
            // reads it back.
            if (IsOSVersionAtLeast("5.0"))
                state->bannerOfNew[identifier] = banner;
        }
    }
    // Runs after the lock is released, so an answer that needs the state isn't blocked by the
    // request.
    ReportToService(identifier, percent);
}

// The lambda's copy of the pointer keeps the query alive if the leaderboard is disposed or given a
// new query before the scores arrive.
void LoadScoresForQuery(std::shared_ptr<GcLeaderboard::Query> query)
{
    // Set before the request goes out; set afterwards, it could overwrite the false written by a
    // quick answer and leave IsLoading stuck at true.
    query->loading = true;
    Service().LoadScores(query->query, [query](const GKScoreResult& result, const GKErrorText& error) {
        ThreadAttachment attachment;
        // Two cases must be kept apart: no handle means a plain score load, while a handle with a
        // null target means the script object has been collected.
        bool leaderboardObject = query->managedHandle != 0;
        MonoObject* target = leaderboardObject ? mono_gchandle_get_target(query->managedHandle) : nullptr;
        // Cleared before managed code runs, so a script that asks from within a callback already
        // sees the load as finished.
        query->loading = false;
        if (!error.empty())
        {
            PlatformLog("Failed to load scores %s\n", error.c_str());
            if (leaderboardObject)
                QueueGameCenterResult("LeaderboardCallbackWrapper", 0);
            else
                InvokeGameCenterCallback("ScoreLoaderCallbackWrapper",
                                         NewRecordArray(GetMonoManager().GetCommonClasses().gcScoreData, 0));
            return;
        }
        MonoArray* scores = ScoreArray(result.scores);
        if (!leaderboardObject)
        {
            InvokeGameCenterCallback("ScoreLoaderCallbackWrapper", scores);
            return;
        }
        // A leaderboard that scripts no longer hold hears nothing but the result.
        if (target)
        {
            InvokeInstance(target, "SetScores", scores);
            if (result.hasLocalScore)
            {
                // A struct passes by address, unlike the scores array above, which is a reference
                // and passes as itself.
                GcScoreData local = ScoreData(result.localScore);
                InvokeInstance(target, "SetLocalScore", &local);
            }
            else
                PrintToConsole("No local player score found\n");
            // Copied into a 32-bit local because the runtime reads the value through its address.
            unsigned maxRange = (unsigned)result.maxRange;
            InvokeInstance(target, "SetMaxRange", &maxRange);
            InvokeInstance(target, "SetTitle", CppStringToMonoString(query->query.category));
        }
        // Queued after the setters have returned, so a live leaderboard holds its scores before
        // the result is delivered.
        QueueGameCenterResult("LeaderboardCallbackWrapper", 1);
    });
}
}

// The named version itself counts: a device on 5.0 passes the test for "5.0".
bool IsOSVersionAtLeast(const char* version)
{
    return CompareVersionNumbers(GetSystemVersion(), version) >= 0;
}

// Leaves the handle null on the main thread and when no platform exists, which tells
// DetachThreadHandle that there is nothing to undo.
void AttachThreadIfNotMain(void*& handle)
{
    handle = nullptr;
    if (Thread::CurrentThreadIsMainThread() || gPlatform == nullptr)
        return;
    handle = AttachCurrentThreadToMono(gPlatform->GetDomain());
}

// Detaches the calling thread and not one named by the handle, so it must run on the thread that
// was attached.
void DetachThreadHandle(void* handle)
{
    if (handle)
        DetachCurrentThreadFromMono();
}

// The parameter's own address is passed; that holds because the invoke returns before this
// function does.
void InvokeGameCenterCallback(const char* name, int value)
{
    ThreadAttachment attachment;
    void* arguments[] = { &value };
    InvokeStatic(name, arguments, 1);
}

// An array is a reference and passes as itself, so a null array reaches the managed method as
// null.
void InvokeGameCenterCallback(const char* name, MonoArray* array)
{
    ThreadAttachment attachment;
    void* arguments[] = { array };
    InvokeStatic(name, arguments, 1);
}

// data must point to a value-type record laid out like the managed parameter; index tells the
// managed side which slot to fill.
void InvokeGameCenterCallback(const char* name, void* data, int index)
{
    ThreadAttachment attachment;
    void* arguments[] = { data, &index };
    InvokeStatic(name, arguments, 2);
}

// Returns a texture for any input: the decoded picture, or a 76 by 76 placeholder when there are
// no bytes or they can't be decoded. It touches no managed objects, so callers wrap the result
// themselves where a script needs it.
Texture2D* CreateGameCenterTexture(const std::vector<unsigned char>* png)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->AwakeFromLoad(4);
    if (png == nullptr || png->empty())
    {
        if (texture->InitTexture(kPlaceholderSide, kPlaceholderSide, kTextureFormatARGB32, 0, 1))
            texture->FinishLoadingThreadRead();
        return texture;
    }
    // The decoder sizes the texture from the picture; the main thread uploads it.
    if (texture->InitTexture(1, 1, kTextureFormatARGB32, 0, 1) &&
        !LoadPNGIntoTexture(*texture, png->data(), png->size(), false, nullptr))
        texture->InitTexture(kPlaceholderSide, kPlaceholderSide, kTextureFormatARGB32, 0, 1);
    texture->FinishLoadingThreadRead();
    return texture;
}

// Builds the platform on first use. There is no lock, so the first call must not race with another
// one.
GameCenterPlatform& GameCenterPlatform::Get()
{
    if (gPlatform == nullptr)
        gPlatform = new GameCenterPlatform();
    return *gPlatform;
}

void GameCenterPlatform::Forget()
{
    // Answers still on their way keep the shared state alive.
    Service().WaitUntilIdle();
    // Answers read gPlatform to find the domain for their thread, so the delete has to follow the
    // wait. A later Get starts with an empty state.
    delete gPlatform;
    gPlatform = nullptr;
}

GameCenterPlatform::GameCenterPlatform() : m_State(std::make_shared<State>())
{
    // This is the calling thread's domain, so the first Get must come from a thread that has one.
    // Service threads are attached to it later.
    m_Domain = mono_domain_get();
    // Decided once; the value holds until Forget and a new Get.
    m_Usable = Service().IsAvailable() && IsOSVersionAtLeast("4.1");
    if (!m_Usable)
        PrintToConsole("Warning, GameCenter is not supported on this device\n");
}

// An unusable service or a player already signed in is answered at once by a direct call;
// otherwise the result is queued when the service replies. On success the user image is stored
// before the result is queued, so a script reacting to it finds a picture.
void GameCenterPlatform::Authenticate()
{
    if (!m_Usable)
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (Service().IsAuthenticated())
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    std::shared_ptr<State> state = m_State;
    Service().Authenticate([state](bool authenticated, const GKErrorText& error) {
        if (!authenticated)
        {
            PrintToConsole("Failed to authenticate local user %s\n", error.c_str());
            QueueGameCenterResult("AuthenticateCallbackWrapper", 0);
            return;
        }
        if (!IsOSVersionAtLeast("5.0"))
        {
            PrintToConsole("User authenticated\n");
            Texture2D* placeholder = CreateGameCenterTexture(nullptr);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->userImageID = placeholder->GetInstanceID();
            }
            QueueGameCenterResult("AuthenticateCallbackWrapper", 1);
            return;
        }
        PrintToConsole("User authenticated (>iOS5)\n");
        // A second request, whose answer sends the final result. A failed photo still reports 1,
        // because signing in worked and PictureFromAnswer supplies another texture.
        Service().LoadPlayerPhoto(Service().GetLocalPlayer().playerID,
                                  [state](const std::vector<unsigned char>& png, int code, const GKErrorText& photoError) {
            Texture2D* picture = PictureFromAnswer(png, code, photoError);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->userImageID = picture->GetInstanceID();
            }
            QueueGameCenterResult("AuthenticateCallbackWrapper", 1);
        });
    });
}

bool GameCenterPlatform::IsAuthenticated() const { return m_Usable && Service().IsAuthenticated(); }

bool GameCenterPlatform::IsUnderage() const { return m_Usable && Service().GetLocalPlayer().underage; }

// Empty when the service is unusable or nobody is signed in; GetUserID follows the same rule.
std::string GameCenterPlatform::GetUserName() const
{
    return m_Usable && Service().IsAuthenticated() ? Service().GetLocalPlayer().alias : std::string();
}

std::string GameCenterPlatform::GetUserID() const
{
    return m_Usable && Service().IsAuthenticated() ? Service().GetLocalPlayer().playerID : std::string();
}

// The lock spans lookup and replacement, so a picture stored by Authenticate can't slip in between
// and be overwritten by the placeholder. IsAuthenticated can be called under it because it doesn't
// take the mutex.
MonoObject* GameCenterPlatform::GetUserImage()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    Object* image = m_State->userImageID ? Object::IDToPointer(m_State->userImageID) : nullptr;
    if (IsAuthenticated() && image)
        return ObjectToManagedWrapper(image);
    Texture2D* placeholder = CreateGameCenterTexture(nullptr);
    // Remembered so that the next call for a signed-in player reuses this texture while it exists.
    m_State->userImageID = placeholder->GetInstanceID();
    return ObjectToManagedWrapper(placeholder);
}

void GameCenterPlatform::LoadFriends()
{
    if (!IsAuthenticated())
    {
        PrintToConsole("Must authenticate first\n");
        // The managed class answers friends requests through its trigger entry point.
        InvokeGameCenterCallback("TriggerFriendsCallbackWrapper", 0);
        return;
    }
    std::shared_ptr<State> state = m_State;
    Service().LoadFriendIDs([state](const std::vector<std::string>& ids, const GKErrorText& error) {
        LoadUsersWithCondition(state, ids, true);
    });
}

// Needs no sign-in check to finish: the service's refusal arrives as an error and still triggers
// the users callback.
void GameCenterPlatform::LoadUsers(const std::vector<std::string>& userIDs)
{
    LoadUsersWithCondition(m_State, userIDs, false);
}

void GameCenterPlatform::ShowAchievementsUI() { new GameCenterViewWrapper(GKGameCenterViewController::kAchievements); }

void GameCenterPlatform::ShowLeaderboardUI() { new GameCenterViewWrapper(GKGameCenterViewController::kLeaderboards); }

// One answer serves two readers: the managed array for scripts and the cache for ReportProgress.
// The cache is replaced whole, so percentages noted locally give way to the service's. On an error
// it stays as it was and scripts get an empty array.
void GameCenterPlatform::LoadAchievements()
{
    std::shared_ptr<State> state = m_State;
    Service().LoadAchievements([state](const std::vector<GKAchievementRecord>& achievements, const GKErrorText& error) {
        ThreadAttachment attachment;
        MonoClass* recordClass = GetMonoManager().GetCommonClasses().gcAchievementData;
        if (!error.empty())
        {
            PlatformLog("Failed to load achievements %s\n", error.c_str());
            InvokeGameCenterCallback("AchievementCallbackWrapper", NewRecordArray(recordClass, 0));
            return;
        }
        PrintToConsole("Achievements loaded %d\n", (int)achievements.size());
        MonoArray* array = NewRecordArray(recordClass, achievements.size());
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->achievementCache.clear();
            state->hasAchievementCache = true;
            for (size_t i = 0; i < achievements.size(); i++)
            {
                const GKAchievementRecord& a = achievements[i];
                state->achievementCache[a.identifier] = a;
                PlatformLog("Nr %d: %s - %d - %lld\n", (int)i, a.identifier.c_str(), (int)a.completed, a.lastReportedDate);
                // The values are matched to the struct's fields by position, so this order must
                // follow its declaration.
                GcAchievementData data = { CppStringToMonoString(a.identifier), a.percentComplete, a.completed ? 1 : 0,
                                           a.hidden ? 1 : 0, (int)a.lastReportedDate };
                // The cache is filled even when the managed array couldn't be made.
                if (array)
                    StoreRecord(array, i, data);
            }
        }
        // Called after the lock is released: the managed method runs at once and may call back
        // into ReportProgress or CachedPercent, which would deadlock on the same mutex.
        InvokeGameCenterCallback("AchievementCallbackWrapper", array);
    });
}

// Works in the same order as ProcessUsers: clear with the count, set the texts by index, fetch the
// images, then trigger once they have been answered.
void GameCenterPlatform::LoadAchievementDescriptions()
{
    std::shared_ptr<State> state = m_State;
    Service().LoadAchievementDescriptions([state](const std::vector<GKAchievementDescriptionRecord>& descriptions,
                                                  const GKErrorText& error) {
        if (!error.empty())
        {
            PlatformLog("Failed to load achievement descriptions %s\n", error.c_str());
            QueueGameCenterResult("ClearAchievementDescriptions", 0);
            QueueGameCenterResult("TriggerAchievementDescriptionCallback");
            return;
        }
        int count = (int)descriptions.size();
        {
            ThreadAttachment attachment;
            InvokeGameCenterCallback("ClearAchievementDescriptions", count);
            for (int i = 0; i < count; i++)
            {
                const GKAchievementDescriptionRecord& d = descriptions[i];
                GcAchievementDescriptionData data = { CppStringToMonoString(d.identifier), CppStringToMonoString(d.title), nullptr,
                                                      CppStringToMonoString(d.achievedDescription),
                                                      CppStringToMonoString(d.unachievedDescription), d.hidden ? 1 : 0,
                                                      d.maximumPoints };
                InvokeGameCenterCallback("SetAchievementDescription", &data, i);
            }
        }
        // Without descriptions no image answer will come, so the callback is triggered here.
        if (count == 0)
        {
            PrintToConsole("Achievement description loading was successful but none were returned\n");
            QueueGameCenterResult("TriggerAchievementDescriptionCallback");
            return;
        }
        for (int i = 0; i < count; i++)
        {
            Service().LoadAchievementImage(descriptions[i].identifier, [state, i, count](const std::vector<unsigned char>& png,
                                                                                          int code, const GKErrorText& imageError) {
                // A failed image leaves the null set with the record, but it is still counted
                // below; otherwise one failure would keep the total from being reached.
                if (!imageError.empty())
                    PrintToConsole("Failed to load achievement image nr %d\n", i);
                else
                {
                    ThreadAttachment attachment;
                    void* arguments[] = { TextureWrapper(CreateGameCenterTexture(&png)), const_cast<int*>(&i) };
                    InvokeStatic("SetAchievementDescriptionImage", arguments, 2);
                }
                bool complete;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    complete = ++state->descriptionImageCounter == count;
                    if (complete)
                        state->descriptionImageCounter = 0;
                }
                if (complete)
                    QueueGameCenterResult("TriggerAchievementDescriptionCallback");
            });
        }
    });
}

// Compares against the cache, loading it first if needed. Both paths end in
// ReportProgressWithCache, which decides whether the report is sent.
void GameCenterPlatform::ReportProgress(const std::string& identifier, double percent)
{
    std::shared_ptr<State> state = m_State;
    // Read now, so a later change of the setting doesn't affect a report that is waiting for the
    // cache.
    bool banner = m_ShowDefaultBanner;
    bool cached;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Just the flag is read under this lock, which must be released before
        // ReportProgressWithCache takes the same mutex.
        cached = state->hasAchievementCache;
    }
    if (cached)
    {
        ReportProgressWithCache(state, banner, identifier, percent);
        return;
    }
    Service().LoadAchievements([state, banner, identifier, percent](const std::vector<GKAchievementRecord>& achievements,
                                                                    const GKErrorText& error) {
        if (!error.empty())
        {
            PrintToConsole("Failed to populate achievement cache\n");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->achievementCache.clear();
            for (const GKAchievementRecord& a : achievements)
            {
                PrintToConsole("Adding to cache %s - %f\n", a.identifier.c_str(), a.percentComplete);
                state->achievementCache[a.identifier] = a;
            }
            // Set in the same lock hold that fills the map, so no thread sees the flag while the
            // cache is still partly filled.
            state->hasAchievementCache = true;
        }
        ReportProgressWithCache(state, banner, identifier, percent);
    });
}

// Gives -1 for an identifier the cache doesn't know, which keeps it apart from a known one at 0
// percent.
double GameCenterPlatform::CachedPercent(const std::string& identifier) const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    auto cached = m_State->achievementCache.find(identifier);
    return cached == m_State->achievementCache.end() ? -1.0 : cached->second.percentComplete;
}

// False can mean that the banner was off or that the achievement was already known when it was
// reported.
bool GameCenterPlatform::CachedBanner(const std::string& identifier) const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    auto banner = m_State->bannerOfNew.find(identifier);
    return banner != m_State->bannerOfNew.end() && banner->second;
}

void GameCenterPlatform::ReportScore(long long value, const std::string& category)
{
    Service().ReportScore(category, value, [](const GKErrorText& error) {
        QueueGameCenterResult("ScoreCallbackWrapper", error.empty() ? 1 : 0);
    });
}

void GameCenterPlatform::ResetAllAchievements()
{
    Service().ResetAchievements([](const GKErrorText& error) {
        QueueGameCenterResult("TriggerResetAchievementCallback", error.empty() ? 1 : 0);
    });
}

void GameCenterPlatform::SetShowDefaultAchievementBanner(bool show) { m_ShowDefaultBanner = show; }

// The query gets no managed handle, so its answer goes to ScoreLoaderCallbackWrapper as an array.
// The range is one entry long, starting at 1.
void GameCenterPlatform::LoadScores(const std::string& category)
{
    std::shared_ptr<GcLeaderboard::Query> query = std::make_shared<GcLeaderboard::Query>();
    query->query.category = category;
    query->query.timeScope = GKTimeScopeAllTime;
    query->query.rangeStart = 1;
    query->query.rangeLength = 1;
    LoadScoresForQuery(query);
}

// Needs a query first; without one the call is ignored. The old handle is freed before it is
// replaced, and a null object sets 0, which sends later answers down the plain score load path.
void GcLeaderboard::SetManagedObject(MonoObject* leaderboard)
{
    if (!m_Leaderboard)
        return;
    if (m_Leaderboard->managedHandle)
        mono_gchandle_free(m_Leaderboard->managedHandle);
    m_Leaderboard->managedHandle = leaderboard ? mono_gchandle_new_weakref(leaderboard, false) : 0;
}

// Starts with a fresh query, and the managed handle isn't carried over, so SetManagedObject has to
// be called again afterwards. A load on the old query still finishes with the old handle.
void GcLeaderboard::CreateQuery() { m_Leaderboard = std::make_shared<Query>(); }

void GcLeaderboard::CreateQueryForPlayers(const std::vector<std::string>& playerIDs)
{
    m_Leaderboard = std::make_shared<Query>();
    m_Leaderboard->query.playerIDs = playerIDs;
}

// Ignored until a query has been created. The fields are written into the shared query, and the
// player IDs given at creation stay in force.
void GcLeaderboard::LoadScores(const std::string& category, int from, int count, int playerScope, int timeScope)
{
    if (!m_Leaderboard)
        return;
    GKScoreQuery& query = m_Leaderboard->query;
    query.category = category;
    query.timeScope = timeScope;
    query.playerScope = playerScope;
    query.rangeStart = from;
    query.rangeLength = count;
    LoadScoresForQuery(m_Leaderboard);
}

// False before a query is created and after Dispose, even if an earlier load is still running.
bool GcLeaderboard::IsLoading() const { return m_Leaderboard && m_Leaderboard->loading; }

// Drops just this object's hold; a running load keeps the query until its answer has been handled.
void GcLeaderboard::Dispose() { m_Leaderboard.reset(); }
