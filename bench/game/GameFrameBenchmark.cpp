// CPU per display frame of the player on the game bundle in a busy room, against the same
// frames' clears and draws issued with plain OpenGL ES calls, measured in the same run. The busy
// room is the first room with a special food on its table, every place taken (24 characters
// walking and six visitors on them), its doors dragged open, then a sweeping drag over the floor
// every 40 frames that collects characters (their sparkles and flights to the header) while the
// game's clock moves so that new ones walk in. The player runs for its frames and reports the
// CPU (all its threads, the rasteriser's included, drawing finished at both ends) of the frames
// after the warm-up ones: start-up and shut-down, which cost several times the measured frames
// and swing from run to run, are left out. The reference replays a capture of the player's own
// frames (a library preloaded into one player run records every clear and draw of the measured
// frames with its program, uniforms, vertex data, textures and state) in a process of this
// program's own and reports the CPU of those frames the same way. The time is CPU, not the wall
// clock, which the display link paces. Every repetition runs both and gives its own ratio; the
// figure is the median of those ratios. The player runs with --fail-on-errors: a run in which
// its engine logs an error fails the benchmark (no figure, non-zero exit).
//
//   orvex_game_frame_bench [benchmark options]
//   orvex_game_frame_bench --busy-room-frames <folder>   writes every 20th frame of the busy
//                                                        room's long run as PNG files
//   orvex_game_frame_bench --plain-gl-png <png>          writes the last frame of the plain GL
//                                                        replay as a PNG file, with what it drew

#include "bench/ProcessCpu.h"
#include "bench/EngineLogGuard.h"
#include "bench/game/GLFrameReplay.h"
#include "bench/MedianReporter.h"
#include "bench/SmokeRun.h"
#include "Platform/UserDefaults/NSUserDefaults.h"
#include "tools/analytics-collector/AnalyticsCollector.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A smoke run only sees that the player and the replay run and report their frames.
const int kWarmUpFrames = IsSmokeRun() ? 90 : 300;   // the room is full and its sweeps have begun
const int kLongRun = IsSmokeRun() ? 150 : 900;
const int kRepetitions = RepetitionsOr1(5);
const double kFrameBudgetSeconds = 1.0 / 60;

const int kRoomCharacters = 24;        // the most a room restores, the special food's capacity
const int kSweepPeriod = 40;
const char* const kFramesOption = "--busy-room-frames";
const char* const kPlainGLPngOption = "--plain-gl-png";
const char* const kReplayOption = "--replay-frames";
// The capture starts this many frames before the measured ones (a frame is counted at each
// presenting flush, and start-up presents a few more): the replay draws them untimed, as the
// player's warm-up, and then the last of the capture's frames, the measured ones.
const int kCaptureLeadFrames = 60;
// Every run plays the same scene: the game's clock starts at one moment and the scripts'
// random numbers from one seed, so that runs differ in their timing only (with the time's
// seed each run walked and collected other characters, and its cost swung by a third).
const std::time_t kClockStart = 1773144000;
const char* const kRandomSeed = "7";

// The game's day of a moment: it turns at 05:00 in the game's zone (UTC for these runs).
std::string GameDay(std::time_t now)
{
    std::time_t shifted = now - 5 * 3600;
    std::tm day = {};
    gmtime_r(&shifted, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &day);
    return text;
}

// The same saved state for both cases: the tutorial done, today's once-a-day screen seen, the
// first room current with its special food placed ten minutes ago, every place taken by the
// room's characters (all got before) and a visitor on every fourth. Its day and times are the
// moment the player's clock starts at, so that the food is still running when the room starts.
bool WriteSavedState(const fs::path& userFolder, std::time_t now)
{
    fs::remove_all(userFolder);
    fs::create_directories(userFolder);
    NSUserDefaults defaults(NSUserDefaults::StandardPathForUserFolder(userFolder.string()));
    defaults.SetInteger("ProgressComplete", 1);
    defaults.SetInteger("FirstLaunchTracked", 1);
    defaults.SetInteger("CurrentRoom", 1);
    defaults.SetObject("DailyScreenDate", GameDay(now));
    defaults.SetInteger("RoomFood_1", 4);
    defaults.SetObject("RoomFoodStartTime_1", std::to_string(now - 600));
    defaults.SetObject("RoomLastArrivalTime_1", std::to_string(now));
    defaults.SetInteger("RoomArrivalCount_1", kRoomCharacters + 1);
    defaults.SetInteger("RoomArrivalsSinceFood_1", kRoomCharacters);
    std::string characters, visitors;
    for (int slot = 1; slot <= kRoomCharacters; ++slot)
    {
        // The first room's six characters, each got once.
        characters += std::to_string(slot) + "\t" + std::to_string(1 + slot % 6) + "\n";
        if (slot % 4 == 2)
            visitors += std::to_string(slot) + "\t1\n";
    }
    defaults.SetObject("RoomCharacters_1", characters);
    defaults.SetObject("RoomVisitors_1", visitors);
    for (int id = 1; id <= 6; ++id)
        defaults.SetInteger("KelmarCount_" + std::to_string(id), 1);
    // Its notice of a complete room already seen: collects keep the room in place.
    defaults.SetInteger("RoomVisited_1", 1);
    return defaults.Synchronize();
}

// Touches are in the device's points (320 x 480); the floor spans about x 10-310, y 155-405.
std::string BusyRoomTimeline()
{
    std::string events;
    auto touch = [&events](int frame, const char* phase, int x, int y) {
        events += std::to_string(frame) + " touch 0 " + phase + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    // The left door dragged to the left edge slides both open.
    touch(60, "began", 150, 240);
    for (int i = 1; i <= 15; ++i)
        touch(60 + i, "moved", 150 - 10 * i, 240);
    touch(76, "ended", 0, 240);
    const int rows[] = { 190, 330, 250, 380, 220, 300 };
    int sweep = 0;
    for (int start = 150; start + 20 < kLongRun; start += kSweepPeriod, ++sweep)
    {
        const int y = rows[sweep % 6];
        const bool rightwards = sweep % 2 == 0;
        auto x = [rightwards](int step) { return rightwards ? 20 + 18 * step : 300 - 18 * step; };
        touch(start, "began", x(0), y);
        for (int step = 1; step <= 15; ++step)
            touch(start + step, "moved", x(step), y + (step % 2 ? 12 : -12));
        touch(start + 16, "ended", x(15), y);
        // A minute and a half of game time a sweep: the food brings about two characters.
        events += std::to_string(start + 20) + " clock-advance 90\n";
    }
    return events;
}

// The player's command line for the busy room's frames from the saved state, written into the
// folder; with a frames folder every 20th frame is written there.
std::vector<std::string> PlayerArguments(int frames, const fs::path& folder, const std::string& framesFolder = "")
{
    const fs::path timeline = folder / "busy-room-timeline.txt";
    std::ofstream(timeline) << BusyRoomTimeline();
    std::vector<std::string> args = { ORVEX_PLAYER_PATH, "--bundle", ORVEX_GAME_ROOM_BUNDLE, "--user-folder",
                                      (folder / "user").string(), "--frame-count", std::to_string(frames), "--clock-start",
                                      std::to_string(kClockStart), "--random-seed", kRandomSeed, "--fail-on-errors",
                                      "--timeline", timeline.string() };
    if (!framesFolder.empty())
        args.insert(args.end(), { "--frames", framesFolder, "--frame-step", "20" });
    return args;
}

// Seconds of CPU the whole run takes (start-up and shut-down included); negative on failure.
double PlayerCpuSeconds(int frames, const fs::path& folder, const std::string& framesFolder)
{
    if (!WriteSavedState(folder / "user", kClockStart))
        return -1;
    return ProcessCpuSeconds(PlayerArguments(frames, folder, framesFolder));
}

// Seconds of CPU a frame of the busy room costs after its warm-up frames, as the player reports
// them; negative on failure.
double SteadyFrameCpuSeconds(const fs::path& folder)
{
    if (!WriteSavedState(folder / "user", kClockStart))
        return -1;
    std::vector<std::string> args = PlayerArguments(kLongRun, folder);
    args.insert(args.end(), { "--cpu-from", std::to_string(kWarmUpFrames) });
    std::string output;
    if (!ProcessOutput(args, output))
        return -1;
    const std::string figure = "orvex-player: CPU seconds of frames " + std::to_string(kWarmUpFrames + 1) + " to " +
                               std::to_string(kLongRun) + ": ";
    const size_t at = output.find(figure);
    if (at == std::string::npos)
        return -1;
    return std::strtod(output.c_str() + at + figure.size(), nullptr) / (kLongRun - kWarmUpFrames);
}

fs::path RunFolder(const char* what)
{
    fs::path folder = fs::temp_directory_path() / ("orvex-game-bench-" + std::to_string(::getpid()) + "-" + what);
    fs::create_directories(folder);
    return folder;
}

// The clears and draws of the busy room's last frames, the measured ones among them, captured
// from one player run per benchmark process; empty on failure.
std::string CapturedBusyRoom(const fs::path& folder)
{
    static const std::string path = [&folder] {
        const std::string capture = (folder / "busy-room-frames.bin").string();
        ::setenv("LD_PRELOAD", ORVEX_GL_CAPTURE_LIBRARY, 1);
        ::setenv("ORVEX_GL_CAPTURE", capture.c_str(), 1);
        ::setenv("ORVEX_GL_CAPTURE_FROM", std::to_string(kWarmUpFrames - kCaptureLeadFrames).c_str(), 1);
        const bool ran = PlayerCpuSeconds(kLongRun, folder, "") >= 0;
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("ORVEX_GL_CAPTURE");
        ::unsetenv("ORVEX_GL_CAPTURE_FROM");
        return ran && fs::exists(capture) ? capture : std::string();
    }();
    return path;
}

// The figure the replay prints: seconds of CPU over its frames, which must be the measured ones.
double ReplayFrameCpuSeconds(const std::string& output)
{
    const std::string figure = "plain GL replay: CPU seconds of " + std::to_string(kLongRun - kWarmUpFrames) + " frames: ";
    const size_t at = output.find(figure);
    if (at == std::string::npos)
        return -1;
    return std::strtod(output.c_str() + at + figure.size(), nullptr) / (kLongRun - kWarmUpFrames);
}

// Seconds of CPU a frame of the plain GL replay costs; negative on failure.
double PlainGLFrameCpuSeconds(const fs::path& folder, const char* pngPath = nullptr, std::string* replayOutput = nullptr)
{
    const std::string capture = CapturedBusyRoom(folder);
    if (capture.empty())
        return -1;
    std::vector<std::string> args = { "/proc/self/exe", kReplayOption, capture };
    if (pngPath)
        args.push_back(pngPath);
    std::string output;
    if (!ProcessOutput(args, output))
        return -1;
    if (replayOutput)
        *replayOutput = output;
    return ReplayFrameCpuSeconds(output);
}

// The machine's load drifts over seconds and slows every thread of a run alike (by a quarter
// between runs of one scene), so each repetition measures both, the one measured first
// alternating, and its ratio compares runs that met the same machine.
void BM_BusyRoomAgainstPlainGL(benchmark::State& state)
{
    const fs::path folder = RunFolder("runs");
    static int repetition = 0;
    for (auto _ : state)
    {
        double room, plain;
        if (repetition++ % 2 == 0)
        {
            room = SteadyFrameCpuSeconds(folder);
            plain = PlainGLFrameCpuSeconds(folder);
        }
        else
        {
            plain = PlainGLFrameCpuSeconds(folder);
            room = SteadyFrameCpuSeconds(folder);
        }
        if (room < 0 || plain < 0)
        {
            state.SkipWithError("the player failed or its engine logged an error, or its frames could not be captured and replayed");
            break;
        }
        state.SetIterationTime(room);
        state.counters["room_ms"] = room * 1e3;
        state.counters["plain_ms"] = plain * 1e3;
        state.counters["ratio"] = plain > 0 ? room / plain : 0;
    }
}
BENCHMARK(BM_BusyRoomAgainstPlainGL)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The game's page views go to a collector in this process, on a free loopback port, as on
// a device with its network; the players' stores stay in the run's folder.
struct ServicesForRuns
{
    ServicesForRuns() : folder(RunFolder("services"))
    {
        if (collector.Start())
            setenv("ORVEX_ANALYTICS_COLLECTOR", collector.GetURL().c_str(), 1);
        setenv("ORVEX_ANALYTICS_STORE", (folder / "hits.sqlite").string().c_str(), 1);
        // The saved state's day and food times are read in the game's zone.
        setenv("TZ", "UTC", 1);
    }
    ~ServicesForRuns()
    {
        collector.Stop();
        fs::remove_all(folder);
    }
    fs::path folder;
    AnalyticsCollector collector;
};
}

int main(int argc, char** argv)
{
    // The reference's own process: the captured frames replayed, optionally the last one as a PNG.
    if (argc >= 3 && std::string(argv[1]) == kReplayOption)
        return RunGLFrameReplay(argv[2], kLongRun - kWarmUpFrames, argc >= 4 ? argv[3] : nullptr);
    ServicesForRuns services;
    if (argc >= 3 && std::string(argv[1]) == kFramesOption)
    {
        const fs::path folder = RunFolder("frames");
        fs::create_directories(argv[2]);
        const double seconds = PlayerCpuSeconds(kLongRun, folder, argv[2]);
        fs::remove_all(folder);
        if (seconds < 0)
        {
            std::fprintf(stderr, "the player failed\n");
            return 1;
        }
        std::printf("%d frames of the busy room written to %s (%.2f s of CPU)\n", kLongRun, argv[2], seconds);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == kPlainGLPngOption)
    {
        const fs::path folder = RunFolder("replay");
        std::string output;
        const bool replayed = PlainGLFrameCpuSeconds(folder, argv[2], &output) >= 0;
        fs::remove_all(folder);
        if (!replayed)
        {
            std::fprintf(stderr, "the busy room could not be captured and replayed\n");
            return 1;
        }
        std::printf("%sthe plain GL replay's last frame of the busy room written to %s\n", output.c_str(), argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::error_code ignored;
    fs::remove_all(RunFolder("runs"), ignored);
    if (reporter.Failed())
        return 1;
    const double room = reporter.Median("room_ms");
    const double plain = reporter.Median("plain_ms");
    const double ratio = reporter.Median("ratio");
    if (room > 0 && plain > 0 && ratio > 0)
        std::printf("\nCPU per frame (medians of %d): busy room %.3f ms (%.0f%% of the 60 Hz budget), the same frames in plain GL "
                    "%.3f ms; ratio busy room / plain GL (median of the repetitions' ratios): %.2f\n",
                    kRepetitions, room, 100 * room * 1e-3 / kFrameBudgetSeconds, plain, ratio);
    benchmark::Shutdown();
    return 0;
}
