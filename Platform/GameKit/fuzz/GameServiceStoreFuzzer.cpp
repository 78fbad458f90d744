// libFuzzer entry: arbitrary bytes as the game service's store, opened as the player opens it
// and asked every request a game makes. With ORVEX_FUZZ_WRITE_SEED=<folder> set, a store that a
// run fills the ordinary way is first written there as a seed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/GameKit/GKLocalGameService.h"
#include "tests/fixtures/FuzzSupport.h"

namespace fs = std::filesystem;

namespace
{
// The process ID in the name keeps fuzzing processes that run side by side from opening one
// another's store. The static makes the folder at the first call and hands back the same path from
// then on.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("orvex-gameservice-fuzz-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Authenticate has to be queued before the reports, because the service refuses reports from a
// player who is not authenticated. The callbacks drop their answers, so the final wait is what
// tells the caller that the store is filled.
void Populate(GKLocalGameService& service)
{
    // A fixed time keeps the dates in the seed independent of when it is written.
    service.SetClock([] { return 1700000000LL; });
    service.SetLocalPlayer({"G:1", "Ann", false});
    service.AddPlayer({"G:2", "Bo", false}, true);
    service.AddPlayer({"G:3", "Cy", true}, false);
    service.AddAchievementDescription({"first", "First steps", "Done", "Do it", false, 10});
    service.AddAchievementDescription({"secret", "Secret", "Found", "?", true, 50});
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    service.SetPlayerPhoto("G:2", png);
    service.SetAchievementImage("first", png);
    service.Authenticate([](bool, const GKErrorText&) {});
    service.ReportAchievement("first", 100, [](const GKErrorText&) {});
    service.ReportAchievement("secret", 37.5, [](const GKErrorText&) {});
    service.ReportScore("points", 12345, [](const GKErrorText&) {});
    service.ReportScore("time", -7, [](const GKErrorText&) {});
    service.WaitUntilIdle();
}

void WriteSeed(const std::string& folder)
{
    const fs::path store = Folder() / "seed.sqlite";
    // A store left at this path would otherwise add its old rows to the new seed.
    fs::remove(store);
    {
        // The inner block closes and destroys the service before the copy, so the file is copied
        // while no connection has it open.
        GKLocalGameService service;
        if (!service.Open(store.string()))
            return;
        Populate(service);
        service.Close();
    }
    fs::create_directories(folder);
    fs::copy_file(store, fs::path(folder) / "game-service.sqlite", fs::copy_options::overwrite_existing);
}

// The reads are queued ahead of the two reports, so they meet the store as the fuzzer made it.
// "G:9" is a player that Populate does not add. The wait at the end keeps the caller from closing
// the store under queued requests.
void Ask(GKLocalGameService& service)
{
    service.Authenticate([](bool, const GKErrorText&) {});
    service.LoadFriendIDs([](const std::vector<std::string>&, const GKErrorText&) {});
    service.LoadPlayers({"G:1", "G:2", "G:9"}, [](const std::vector<GKPlayerRecord>&, const GKErrorText&) {});
    service.LoadAchievements([](const std::vector<GKAchievementRecord>&, const GKErrorText&) {});
    service.LoadAchievementDescriptions([](const std::vector<GKAchievementDescriptionRecord>&, const GKErrorText&) {});
    GKScoreQuery query;
    query.category = "points";
    service.LoadScores(query, [](const GKScoreResult&, const GKErrorText&) {});
    query.playerScope = GKPlayerScopeFriendsOnly;
    query.timeScope = GKTimeScopeToday;
    // Starting at 2 with a length of 100 asks for ranks 2 to 101.
    query.rangeStart = 2;
    query.rangeLength = 100;
    service.LoadScores(query, [](const GKScoreResult&, const GKErrorText&) {});
    service.LoadPlayerPhoto("G:2", [](const std::vector<unsigned char>&, int, const GKErrorText&) {});
    service.LoadAchievementImage("first", [](const std::vector<unsigned char>&, int, const GKErrorText&) {});
    service.ReportAchievement("first", 50, [](const GKErrorText&) {});
    service.ReportScore("points", 99, [](const GKErrorText&) {});
    service.WaitUntilIdle();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    PrepareFuzzSeeds(argc, argv, {ORVEX_FUZZ_SEEDS}, 1024, WriteSeed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path store = Folder() / "game-service.sqlite";
    // SQLite takes a journal beside a database for an interrupted transaction and may roll it back
    // into the file. One left by an earlier input would change this input's bytes, and a crash
    // could not be repeated from the input alone.
    fs::remove(store.string() + "-journal");
    if (!WriteFuzzInputFile(store, data, size))
        return 0;
    // One service, and so one completion thread, serves the whole run. The store therefore has to
    // be closed after each input, also when opening it failed.
    static GKLocalGameService service;
    service.SetLocalPlayer({"G:1", "Ann", false});
    if (service.Open(store.string()))
        Ask(service);
    service.Close();
    return 0;
}
