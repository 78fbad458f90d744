// The social service from scripts, against the host's game service on a store of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/GameKit/GKLocalGameService.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/GameCenter.h"
#include "PlatformDependent/iPhonePlayer/GameCenterResults.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/Texture2D.h"

namespace fs = std::filesystem;

namespace
{
GKLocalGameService& Service() { return GKLocalGameService::Shared(); }

// Only the size of the picture matters to the cases, since the journal shows textures as width x
// height; the pixels are never set here.
std::vector<uint8_t> Png(int width, int height)
{
    Image image(width, height, kTexFormatARGB32);
    std::vector<uint8_t> png;
    ConvertImageToPNGBuffer(image, png);
    return png;
}

MonoObject* Call(const char* method, void** arguments = nullptr) { return CallFixture("SocialCases", method, arguments); }
std::string CallText(const char* method, void** arguments = nullptr) { return CallFixtureForString("SocialCases", method, arguments); }

// Texture instance IDs in a journal line become the textures' sizes.
std::string WithSizes(const std::string& text)
{
    // The whole match is replaced, word included: "image -12" for a 4 by 2 texture becomes "4x2".
    // The optional minus sign accepts negative instance IDs.
    std::regex image("image (-?[0-9]+)");
    std::string out;
    std::sregex_iterator end;
    size_t last = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), image); it != end; ++it)
    {
        out += text.substr(last, it->position() - last);
        // The cast gives null for an object of another type as well, so an ID that leads to no
        // Texture2D prints as "gone".
        Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointer(std::atoi((*it)[1].str().c_str())));
        out += texture ? std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight()) : "gone";
        last = it->position() + it->length();
    }
    // Adds the text after the last match. Without a match, last is still 0 and the input comes
    // back unchanged.
    return out + text.substr(last);
}

// Player-loop frames until the service is quiet and nothing is queued; the frames that delivered.
int RunFrames()
{
    int frames = 0;
    for (;;)
    {
        // The wait must come before the count, or a result still being worked on would be missed.
        // It is repeated after each delivery because a callback may have started another request.
        Service().WaitUntilIdle();
        if (GetQueuedGameCenterResultCount() == 0)
            return frames;
        DeliverGameCenterCallbacks();
        frames++;
    }
}

// A null result, as from a call that returned nothing, reads as false.
bool Unboxed(MonoObject* boxed) { return boxed && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)); }

std::string Journal() { return WithSizes(CallText("TakeJournal")); }

// Compares whole lines, so the expected text needs its trailing newline.
bool ConsoleHas(const std::string& line)
{
    for (const std::string& printed : CapturedConsole())
        if (printed == line)
            return true;
    return false;
}

// The elements go in through mono_array_setref, because a reference stored in a managed array has
// to pass the collector's write barrier.
MonoArray* Strings(const std::vector<std::string>& values)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), values.size());
    for (size_t i = 0; i < values.size(); i++)
        mono_array_setref(array, i, MonoStringNew(values[i].c_str()));
    return array;
}

// One run of the player: its store, Ann signed in to the host with two friends and a stranger.
void StartRun(const std::string& store, const std::string& systemVersion)
{
    GameCenterPlatform::Forget();
    // A fatal assertion only leaves this function, not the case that called it; the caller goes
    // on, with the failure already recorded.
    ASSERT_TRUE(Service().Open(store));
    Service().SetAvailable(true);
    SetHostSystemVersion(systemVersion);
    Service().SetLocalPlayer({ "G:1", "Ann", false });
    // The last argument makes the player a friend: LoadFriends lists Bo and Cy but not Di. Cy and
    // Di are given no photo, so they show up with the 76x76 placeholder.
    Service().AddPlayer({ "G:2", "Bo", false }, true);
    Service().AddPlayer({ "G:3", "Cy", true }, true);
    Service().AddPlayer({ "G:4", "Di", false }, false);
    Service().SetPlayerPhoto("G:1", Png(4, 2));
    Service().SetPlayerPhoto("G:2", Png(3, 3));
    Service().AddAchievementDescription({ "first", "First", "Done first", "Do it first", false, 10 });
    Service().AddAchievementDescription({ "second", "Second", "Done again", "Do it again", true, 20 });
    // Only "first" gets an image. The missing one for "second" exercises the failure path of
    // DescriptionsArriveWithTheirImages.
    Service().SetAchievementImage("first", Png(2, 2));
    // The service has to be quiet before the journal, the queue and the captured output are
    // emptied, or a late result of the setup could land in the case.
    Service().WaitUntilIdle();
    Call("Forget");
    ClearGameCenterResults();
    ClearCaptured();
}

class SocialBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID and the case name keep the stores of parallel processes and of different
        // cases apart.
        folder = fs::temp_directory_path() / ("orvex-social-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        StartRun((folder / "GameService.sqlite").string(), "6.0");
    }

    void TearDown() override
    {
        // Outstanding answers are delivered first, while the platform and the service still exist.
        // The store is closed before its folder is deleted, and the system version is put back
        // because it outlives the fixture.
        RunFrames();
        GameCenterPlatform::Forget();
        Service().Close();
        SetHostSystemVersion("6.0");
        fs::remove_all(folder);
    }

    // Leaves the journal taken and the captured output empty, so that a case sees only what its
    // own requests produce.
    void Authenticate()
    {
        Call("Authenticate");
        RunFrames();
        ASSERT_EQ("authenticated True", Journal());
        ClearCaptured();
    }

    fs::path folder;
};
}

TEST_F(SocialBindingTest, AnUnsupportedServiceRefusesAtOnce)
{
    // Either condition alone is enough to refuse: the service missing on a new system, or present
    // on a system that is too old.
    struct Case { bool available; const char* version; } cases[] = { { false, "6.0" }, { true, "4.0" } };
    for (const Case& c : cases)
    {
        GameCenterPlatform::Forget();
        Service().SetAvailable(c.available);
        SetHostSystemVersion(c.version);
        ClearCaptured();
        Call("Authenticate");
        EXPECT_EQ("authenticated False", Journal()) << c.version << " answers in the same frame";
        EXPECT_TRUE(ConsoleHas("Warning, GameCenter is not supported on this device\n"));
        EXPECT_EQ(0, RunFrames());
        // The 14 characters cover the first four fields and their separators; what follows is not
        // compared.
        EXPECT_EQ("False|||False|", CallText("LocalUser").substr(0, 14)) << c.version << ": the answer refreshes the user";
    }
}

TEST_F(SocialBindingTest, BeforeAuthenticationRequestsAnswerAtOnce)
{
    // Numbers are passed by address and managed references directly, which is why the first slot
    // is filled in only once value exists.
    void* score[] = { nullptr, MonoStringNew("board") };
    long long value = 5;
    score[0] = &value;
    Call("ReportScore", score);
    void* board[] = { MonoStringNew("board") };
    Call("LoadScores", board);
    Call("LoadAchievements");
    Call("LoadFriends");
    // Each of the four requests still calls back, with False or an empty list, in the order in
    // which they were made.
    EXPECT_EQ("score reported False\nscores []\nachievements []\nfriends False []", Journal());
    EXPECT_TRUE(ConsoleHas("Must authenticate first\n"));
    EXPECT_TRUE(CapturedLogContains("User not authenticated."));
    EXPECT_EQ(0, RunFrames()) << "nothing reaches the service";
    EXPECT_EQ("False|Uninitialized|0|False", CallText("LocalUser").substr(0, 27));
}

TEST_F(SocialBindingTest, AuthenticationArrivesThroughTheQueueWithThePhoto)
{
    Call("Authenticate");
    // The service finishes its work here but nothing is delivered, which shows that the answer is
    // held in the queue until a frame runs.
    Service().WaitUntilIdle();
    EXPECT_EQ("", Journal()) << "the answer waits for the player loop";
    EXPECT_EQ(1, RunFrames());
    EXPECT_EQ("authenticated True", Journal());
    EXPECT_TRUE(ConsoleHas("User authenticated (>iOS5)\n"));
    EXPECT_EQ("True|Ann|G:1|False|4x2|[]", WithSizes(CallText("LocalUser")));

    Call("Authenticate");
    EXPECT_EQ("authenticated True", Journal()) << "an authenticated player is answered at once";
    EXPECT_EQ(0, RunFrames());

    Service().FailNext("authenticate", "The player cancelled.");
    // Without this the player would count as authenticated and be answered at once, and the
    // prepared failure would never be met.
    GameCenterPlatform::Forget();
    Service().SetLocalPlayer({ "G:1", "Ann", false });
    Call("Authenticate");
    RunFrames();
    EXPECT_EQ("authenticated False", Journal());
    EXPECT_TRUE(ConsoleHas("Failed to authenticate local user The player cancelled.\n"));
}

TEST_F(SocialBindingTest, FriendsAndUsersArriveWithTheirPictures)
{
    struct Case { const char* version; const char* friends; } cases[] = {
        // A friend without a photo gets the placeholder and still counts.
        { "6.0", "friends True [Bo/G:2/True/3x3, Cy/G:3/True/76x76]" },
        { "4.3", "friends True [Bo/G:2/True/76x76, Cy/G:3/True/76x76]" },
    };
    for (const Case& c : cases)
    {
        // Each version gets a store of its own. On 4.3 even Bo, who has a 3x3 photo, is listed
        // with the placeholder.
        StartRun((folder / (std::string("run-") + c.version + ".sqlite")).string(), c.version);
        Authenticate();
        Call("LoadFriends");
        EXPECT_EQ(1, RunFrames()) << c.version << ": one queued result after the last picture";
        EXPECT_EQ(c.friends, Journal());
        if (std::string(c.version) == "6.0")
            EXPECT_TRUE(ConsoleHas("The user probably does not have a profile photo set up\n"));
    }

    // The 4.3 run from the last pass of the loop is still active here. The answer follows the
    // order of the IDs asked for, not that of the store.
    void* ids[] = { Strings({ "G:4", "G:99", "G:2" }) };
    Call("LoadUsers", ids);
    RunFrames();
    EXPECT_EQ("users [Di/G:4/False/76x76, Bo/G:2/False/76x76]", Journal()) << "unknown players are left out";

    void* none[] = { Strings({ "G:99" }) };
    Call("LoadUsers", none);
    RunFrames();
    EXPECT_TRUE(ConsoleHas("Error while loading user list\n"));
    EXPECT_EQ("users [Di/G:4/False/76x76, Bo/G:2/False/76x76]", Journal()) << "the last list is kept, as the array was";
}

TEST_F(SocialBindingTest, ProgressGoesThroughTheCache)
{
    Authenticate();
    // The rows depend on their order, as each is judged against the percentage the earlier ones
    // left in the cache: 60, then 70, then 100. The refused rows leave it as it was.
    struct Case { const char* id; double percent; const char* journal; bool reported; } cases[] = {
        { "first", 60, "progress first 60 True", true },     // not loaded yet: the cache is filled first
        { "first", 50, "progress first 50 False", false },   // below the cached value
        { "first", 60, "progress first 60 False", false },   // equal
        { "first", 70, "progress first 70 True", true },
        { "first", 100, "progress first 100 True", true },
        { "first", 120, "progress first 120 False", false }, // complete already
    };
    for (const Case& c : cases)
    {
        void* arguments[] = { MonoStringNew(c.id), const_cast<double*>(&c.percent) };
        ClearCaptured();
        Call("ReportProgress", arguments);
        // A refusal takes one frame as well, so scripts get their answer through the queue whether
        // or not the service was asked.
        EXPECT_EQ(1, RunFrames()) << c.percent;
        EXPECT_EQ(c.journal, Journal());
        // std::to_string writes six decimals, so the line for 60 reads "Reporting achievement
        // first, with 60.000000".
        EXPECT_EQ(c.reported, ConsoleHas("Reporting achievement first, with " + std::to_string(c.percent) + "\n")) << c.percent;
        EXPECT_EQ(!c.reported, ConsoleHas("Already reported first\n")) << c.percent;
    }

    bool banner = true;
    void* show[] = { &banner };
    Call("ShowBanner", show);
    double percent = 30;
    void* second[] = { MonoStringNew("second"), &percent };
    // The service answers the first report late, as a real one would, so that the second
    // request's answer from the cache comes first on a slow host too.
    Service().SetAnswerDelay(0.2);
    Call("ReportProgress", second);
    // The argument array holds the address of percent, so this changes what the next call sends.
    // 20 is below the 30 just reported and is therefore refused from the cache while the first
    // report is still waiting for its answer.
    percent = 20;
    Call("ReportProgress", second);
    RunFrames();
    // The delay stays on the shared service until it is reset, and would slow down the requests
    // that follow.
    Service().SetAnswerDelay(0);
    EXPECT_EQ("progress second 20 False\nprogress second 20 True", Journal())
        << "the second request replaces the stored callback before the first answer";
    // The refused 20 must not lower the cached value, and the banner choice made before the
    // reports is remembered with the achievement.
    EXPECT_EQ(30, GameCenterPlatform::Get().CachedPercent("second"));
    EXPECT_TRUE(GameCenterPlatform::Get().CachedBanner("second"));

    Call("LoadAchievements");
    EXPECT_EQ(0, RunFrames()) << "achievements arrive at once from the service's thread";
    EXPECT_EQ("achievements [first=100 done, second=30 hidden]", Journal());

    Call("ResetAchievements");
    RunFrames();
    Call("LoadAchievements");
    RunFrames();
    EXPECT_EQ("reset True\nachievements []", Journal());
    EXPECT_TRUE(CapturedLogContains("No achievements returned."));
}

TEST_F(SocialBindingTest, AFailedCachePopulationAnswersNothing)
{
    Authenticate();
    // The first report of a run has to load the achievements into the cache, and this makes that
    // load fail. The script's callback is then not called at all, hence no frames and an empty
    // journal.
    Service().FailNext("achievements", "offline");
    double percent = 10;
    void* arguments[] = { MonoStringNew("first"), &percent };
    Call("ReportProgress", arguments);
    EXPECT_EQ(0, RunFrames());
    EXPECT_EQ("", Journal());
    EXPECT_TRUE(ConsoleHas("Failed to populate achievement cache\n"));
}

TEST_F(SocialBindingTest, DescriptionsArriveWithTheirImages)
{
    Authenticate();
    Call("LoadDescriptions");
    EXPECT_EQ(1, RunFrames());
    EXPECT_EQ("descriptions [first - First - Done first - Do it first - 10 - False, second - Second - Done again - Do it again - 20 - True]",
              Journal());
    EXPECT_TRUE(ConsoleHas("Failed to load achievement image nr 1\n")) << "an image that failed still completes the batch";

    Service().FailNext("descriptions", "offline");
    Call("LoadDescriptions");
    // A failed load queues two results where a successful one queues one, yet the script still
    // writes a single journal line.
    EXPECT_EQ(2, RunFrames());
    EXPECT_EQ("descriptions []", Journal());
}

TEST_F(SocialBindingTest, ScoresLoadOnceOrIntoALeaderboard)
{
    Authenticate();
    long long value = 0;
    void* report[] = { &value, MonoStringNew("board") };
    // The array points at value, so each pass reports a new number through the same arguments.
    // 7000000000 does not fit in 32 bits and shows that scores keep their full width.
    for (long long v : { 40LL, 90LL, 7000000000LL })
    {
        value = v;
        Call("ReportScore", report);
    }
    EXPECT_EQ(3, RunFrames()) << "three results, one a frame";
    EXPECT_EQ("score reported True\nscore reported True\nscore reported True", Journal());

    // Others' scores, as the service holds them.
    GKLocalGameService other;
    ASSERT_TRUE(other.Open((folder / "GameService.sqlite").string()));
    other.SetLocalPlayer({ "G:2", "Bo", false });
    std::promise<void> done;
    other.Authenticate([&](bool, const GKErrorText&) {
        other.ReportScore("board", 8000000000LL, [&](const GKErrorText&) { done.set_value(); });
    });
    // The callbacks refer to locals of this case, and the queries below need the score to be
    // stored, so the case blocks until the report is answered.
    done.get_future().wait();

    void* board[] = { MonoStringNew("board") };
    Call("LoadScores", board);
    EXPECT_EQ(0, RunFrames());
    EXPECT_EQ("scores [1:G:2=8000000000]", Journal()) << "the one-off query asks for the first rank";

    // Starting at rank 2 skips Bo's 8000000000 and leaves Ann's best score, 7000000000, as the
    // only row; max still counts both players.
    int from = 2, count = 10, allTime = 2;
    void* load[] = { MonoStringNew("board"), &from, &count, &allTime, nullptr };
    // The delay keeps the query open long enough for BoardLoading to be seen as true.
    Service().SetAnswerDelay(0.2);
    Call("LoadBoard", load);
    EXPECT_TRUE(Unboxed(Call("BoardLoading"))) << "loading until the service answers";
    RunFrames();
    Service().SetAnswerDelay(0);
    EXPECT_FALSE(Unboxed(Call("BoardLoading")));
    EXPECT_EQ("board True [2:G:1=7000000000] local 2:G:1=7000000000 max 2 title board", Journal());

    // The range is still 2 and 10, but Bo comes back at rank 1, so the filter overrides it. Ann is
    // not among the players asked for, which leaves the local score at its empty form, -1:0=0.
    void* filtered[] = { MonoStringNew("board"), &from, &count, &allTime, Strings({ "G:2" }) };
    Call("LoadBoard", filtered);
    RunFrames();
    EXPECT_EQ("board True [1:G:2=8000000000] local -1:0=0 max 1 title board", Journal())
        << "a user filter asks for the first ten of those players";
    EXPECT_TRUE(ConsoleHas("No local player score found\n"));

    // Both ways of loading meet the same prepared failure, "scores", which is set again before the
    // second call.
    Service().FailNext("scores", "offline");
    Call("LoadScores", board);
    Service().FailNext("scores", "offline");
    Call("LoadBoard", load);
    RunFrames();
    EXPECT_EQ("scores []\nboard False [] local -1:0=0 max 0 title unknown", Journal()) << "failed queries still answer";
}

TEST_F(SocialBindingTest, LeaderboardRecordsAreDisposedOnce)
{
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine.SocialPlatforms.GameCenter", "GcLeaderboard");
    ASSERT_NE(nullptr, klass);
    // mono_object_new runs no constructor, so the native pointer is still null and Loading has to
    // cope with that.
    MonoObject* board = mono_object_new(mono_domain_get(), klass);
    MonoMethod* loading = mono_class_get_method_from_name(klass, "Loading", 0);
    MonoMethod* dispose = mono_class_get_method_from_name(klass, "Dispose", 0);
    MonoObject* exception = nullptr;
    EXPECT_FALSE(Unboxed(mono_runtime_invoke(loading, board, nullptr, &exception))) << "never loaded";
    // The second pass disposes a record whose pointer is already cleared; it must neither throw
    // nor bring the pointer back.
    for (int i = 0; i < 2; i++)
    {
        mono_runtime_invoke(dispose, board, nullptr, &exception);
        EXPECT_EQ(nullptr, exception);
        EXPECT_EQ(nullptr, FirstWrapperField<GcLeaderboard*>(board));
    }
}

TEST_F(SocialBindingTest, RecordsConvertAsTheEngineWritesThem)
{
    // The score is put together from two halves: 1 * 4294967296 + 4294967295 = 8589934591, so the
    // low half of -1 has to be taken as unsigned. The flags differ on the value 2: isFriend gives
    // False, completed gives True.
    int high = 1, low = -1, isFriend = 2, completed = 2, date = 0;
    void* arguments[] = { &high, &low, &isFriend, &completed, &date };
    EXPECT_EQ("8589934591|False|True|1970-01-01 00:00:00", CallText("Convert", arguments));
    EXPECT_EQ("1,10,Global,AllTime|unknown|Offline|-1,0", CallText("Defaults"));

    // The native records and the managed value types share one layout.
    const CoreManagedClassTable& classes = GetMonoManager().GetCommonClasses();
    uint32_t alignment = 0;
    // A field added on one side only would normally show up here as a difference in size, before
    // records are copied across with shifted members.
    EXPECT_EQ(sizeof(GcScoreData), (size_t)mono_class_value_size(classes.gcScoreData, &alignment));
    EXPECT_EQ(sizeof(GcAchievementData), (size_t)mono_class_value_size(classes.gcAchievementData, &alignment));
    EXPECT_EQ(sizeof(GcAchievementDescriptionData), (size_t)mono_class_value_size(classes.gcAchievementDescriptionData, &alignment));
    EXPECT_EQ(sizeof(GcUserProfileData), (size_t)mono_class_value_size(classes.gcUserProfileData, &alignment));
}

// One run of the player in a process of its own; the parent case below starts it twice.
TEST(SocialRun, OnePlayerRun)
{
    // Without both variables the case skips itself, so an ordinary run of the whole suite does not
    // open a store here.
    const char* store = std::getenv("ORVEX_SOCIAL_STORE");
    const char* run = std::getenv("ORVEX_SOCIAL_RUN");
    if (store == nullptr || run == nullptr)
        GTEST_SKIP() << "started by ScoresAndAchievementsOutliveTheRun";
    StartRun(store, "6.0");
    Call("Authenticate");
    RunFrames();
    if (std::string(run) == "1")
    {
        long long value = 1234;
        void* report[] = { &value, MonoStringNew("board") };
        Call("ReportScore", report);
        double percent = 40;
        void* progress[] = { MonoStringNew("first"), &percent };
        Call("ReportProgress", progress);
    }
    else
    {
        void* board[] = { MonoStringNew("board") };
        Call("LoadScores", board);
        Call("LoadAchievements");
        // 30 is below the 40 stored by the first run, so the expected refusal proves that the
        // cache was filled from the store.
        double percent = 30;
        void* progress[] = { MonoStringNew("first"), &percent };
        Call("ReportProgress", progress);
    }
    RunFrames();
    // The markers let the parent pick the journal out of the test runner's other output.
    std::printf("JOURNAL<%s>\n", Journal().c_str());
    GameCenterPlatform::Forget();
    Service().Close();
}

TEST_F(SocialBindingTest, ScoresAndAchievementsOutliveTheRun)
{
    // The parent's own service keeps GameService.sqlite open, so the two child runs share a
    // separate file.
    std::string store = (folder / "TwoRuns.sqlite").string();
    auto runPlayer = [&](const char* run) {
        // The parent's process ID is spelled out because /proc/self would mean the shell that
        // popen starts. Error output is merged in so that a failing child can explain itself.
        std::string command = "ORVEX_SOCIAL_STORE='" + store + "' ORVEX_SOCIAL_RUN=" + run + " /proc/" +
                              std::to_string(::getpid()) + "/exe --gtest_filter=SocialRun.OnePlayerRun 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        // The pipe is read to its end before pclose, so a child with much to print is neither
        // blocked nor cut off.
        while (pipe && (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        // If popen failed, the status -1 does not count as a normal exit and the expectation below
        // fails.
        int status = pipe ? ::pclose(pipe) : -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        size_t begin = output.find("JOURNAL<");
        size_t end = output.find(">\n", begin);
        // 8 is the length of "JOURNAL<". When a marker is missing the whole output is returned, so
        // the failed comparison shows what the child printed.
        return begin == std::string::npos || end == std::string::npos ? output : output.substr(begin + 8, end - begin - 8);
    };
    EXPECT_EQ("authenticated True\nscore reported True\nprogress first 40 True", runPlayer("1"));
    EXPECT_EQ("authenticated True\nscores [1:G:1=1234]\nachievements [first=40]\nprogress first 30 False", runPlayer("2"))
        << "the second run finds the first run's reports";
}
