// CPU time per display frame of the player on the sample bundle: the launcher
// runs twice per case, with a short and a long frame count, so that start-up
// and shut-down cancel out. The time is the process's CPU (all its threads),
// not the wall clock, which the display link paces. The sample scene's
// reference is the same clears and draws issued with plain OpenGL ES calls, run by
// this program in a process of its own and timed the same way: the scene camera's
// clear and lit meshes written out plainly, and the movie layer's depth and stencil
// clears and blended draws replayed from a capture of the player's own (a library
// preloaded into one player run records each frame's clears and blended draws with
// their vertices, matrix, colour, texture and state, and the formats of the framebuffer it
// draws into, which the reference draws into as well). Each run is a fresh process, so every
// case measures an engine started once; the player runs with --fail-on-errors, and a run in which
// its engine logs an error fails the benchmark (no figure, non-zero exit), as does an error the
// engine logs in this program (writing the bundle variants). The sample scene and its plain
// replay alternate run by run within each repetition, so that both meet the same machine load.

#include "bench/ProcessCpu.h"
#include "bench/EngineLogGuard.h"
#include "bench/MedianOf.h"
#include "bench/MedianReporter.h"
#include "bench/SmokeRun.h"
#include "bench/player/PlainGLScene.h"
#include "tools/samplebundle/SampleBundle.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const int kShortRun = IsSmokeRun() ? 10 : 30;
const int kLongRun = IsSmokeRun() ? 40 : 150;
const int kRepetitions = RepetitionsOr1(5);
// Alternated rounds of the sample scene and its replay a repetition; the repetition's ratio is
// their median, so that one round meeting a burst of the machine's load does not make it.
const int kSceneRounds = RepetitionsOr1(5);
const double kFrameBudgetSeconds = 1.0 / 60;

const char* const kPlainGLFramesOption = "--plain-gl-frames";

// Seconds of CPU the player takes for this many frames; negative on failure.
double PlayerCpuSeconds(int frames, int frameStep, const fs::path& folder, const std::string& bundle = ORVEX_SAMPLE_BUNDLE)
{
    std::vector<std::string> args = { ORVEX_PLAYER_PATH, "--bundle", bundle, "--user-folder",
                                      (folder / "user").string(), "--frame-count", std::to_string(frames),
                                      "--fail-on-errors" };
    if (frameStep > 0)
    {
        fs::remove_all(folder / "frames");
        args.insert(args.end(), { "--frames", (folder / "frames").string(), "--frame-step", std::to_string(frameStep) });
    }
    return ProcessCpuSeconds(args);
}

// The player's clears and blended draws of its long run, captured once per benchmark
// process; empty on failure.
fs::path CaptureFolder() { return fs::temp_directory_path() / ("orvex-capture-bench-" + std::to_string(::getpid())); }

std::string CapturedPlayerDraws()
{
    static const std::string path = [] {
        const fs::path folder = CaptureFolder();
        fs::create_directories(folder);
        const std::string capture = (folder / "draws.bin").string();
        ::setenv("LD_PRELOAD", ORVEX_GL_CAPTURE_LIBRARY, 1);
        ::setenv("ORVEX_GL_CAPTURE", capture.c_str(), 1);
        const bool ran = PlayerCpuSeconds(kLongRun, 0, folder) >= 0;
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("ORVEX_GL_CAPTURE");
        return ran && fs::exists(capture) ? capture : std::string();
    }();
    return path;
}

double PlainGLCpuSeconds(int frames)
{
    const std::string capture = CapturedPlayerDraws();
    if (capture.empty())
        return -1;
    return ProcessCpuSeconds({ "/proc/self/exe", kPlainGLFramesOption, std::to_string(frames), capture });
}

// Each iteration's time is the CPU per frame: the difference of a long and a short run of
// `cpuSeconds(frames)` (negative on failure), over the frames between them.
template<class CpuSeconds>
void TimePerFrame(benchmark::State& state, CpuSeconds cpuSeconds, const char* failure)
{
    // The start-up's CPU swings from run to run; when the swing swamps the extra frames' cost the
    // pair measured nothing (the long run took no more CPU than the short one) and is taken again,
    // a few times at most, instead of reporting a frame that costs nothing.
    const int kPairs = 4;
    for (auto _ : state)
    {
        double perFrame = 0;
        for (int pair = 0; pair < kPairs && perFrame <= 0; ++pair)
        {
            const double shortRun = cpuSeconds(kShortRun);
            const double longRun = shortRun < 0 ? -1 : cpuSeconds(kLongRun);
            if (shortRun < 0 || longRun < 0)
            {
                state.SkipWithError(failure);
                return;
            }
            perFrame = (longRun - shortRun) / (kLongRun - kShortRun);
        }
        if (perFrame <= 0)
        {
            state.SkipWithError("the long runs took no more CPU than the short ones: the frames' cost was not measured");
            return;
        }
        state.SetIterationTime(perFrame);
    }
}

// Argument: 0 writes no frames, k writes every k-th frame.
void BM_PlayerFrame(benchmark::State& state)
{
    const int frameStep = (int)state.range(0);
    fs::path folder = fs::temp_directory_path() / ("orvex-player-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TimePerFrame(
        state, [&](int frames) { return PlayerCpuSeconds(frames, frameStep, folder); }, "the player failed or its engine logged an error");
    fs::remove_all(folder);
}
BENCHMARK(BM_PlayerFrame)->Arg(0)->Arg(1)->Arg(10)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// A variant of the sample bundle, written once beside the bench's other files, with the
// sample's managed code.
std::string SampleBundleVariant(const fs::path& folder, const char* name, const SampleBundleOptions& options)
{
    fs::path bundle = folder / name;
    if (fs::exists(bundle / "Data" / "mainData"))
        return bundle.string();
    if (!WriteSampleBundleData((bundle / "Data").string(), options))
        return std::string();
    fs::create_directory_symlink(fs::path(ORVEX_SAMPLE_BUNDLE) / "Data" / "Managed", bundle / "Data" / "Managed");
    return bundle.string();
}

// The sample bundle without its camera component: the same scene, scripts and
// lights, nothing drawn.
std::string UndrawnSampleBundle(const fs::path& folder)
{
    SampleBundleOptions options;
    options.omittedPathIDs = { kSampleCameraPathID };
    return SampleBundleVariant(folder, "UndrawnBundle", options);
}

// The sample level with its scripted objects and a camera that only clears: what the
// player's own frame path costs, presenting and capturing, with next to nothing drawn.
std::string ClearOnlySampleBundle(const fs::path& folder)
{
    SampleBundleOptions options;
    options.drawnScene = false;
    return SampleBundleVariant(folder, "ClearOnlyBundle", options);
}

// Argument: 0 writes no frames, 1 writes every frame; the level only clears.
void BM_FramePath(benchmark::State& state)
{
    const int frameStep = (int)state.range(0);
    fs::path folder = fs::temp_directory_path() / ("orvex-frame-path-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string bundle = ClearOnlySampleBundle(folder);
    TimePerFrame(
        state, [&](int frames) { return bundle.empty() ? -1 : PlayerCpuSeconds(frames, frameStep, folder, bundle); },
        "the player failed or its engine logged an error");
    fs::remove_all(folder);
}
BENCHMARK(BM_FramePath)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The same player loop as the sample scene's, without drawing.
void BM_UndrawnSampleScene(benchmark::State& state)
{
    fs::path folder = fs::temp_directory_path() / ("orvex-scene-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string bundle = UndrawnSampleBundle(folder);
    TimePerFrame(
        state, [&](int frames) { return bundle.empty() ? -1 : PlayerCpuSeconds(frames, 0, folder, bundle); },
        "the player failed or its engine logged an error");
    fs::remove_all(folder);
}
BENCHMARK(BM_UndrawnSampleScene)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Each repetition's ratio of the sample scene, kept to print the lowest and highest.
std::vector<double> gSceneRatios;

// The sample scene drawn by the player against its draws in plain OpenGL ES, per frame: in each
// round the short and the long run of each, one after the other.
void BM_SampleSceneAgainstPlainGL(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("orvex-scene-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (auto _ : state)
    {
        std::vector<double> playerFrames, plainFrames, ratios;
        for (int round = 0; round < kSceneRounds; ++round)
        {
            double player[2], plain[2];
            bool ran = true;
            for (int i = 0; i < 2 && ran; ++i)
            {
                const int frames = i == 0 ? kShortRun : kLongRun;
                player[i] = PlayerCpuSeconds(frames, 0, folder);
                plain[i] = player[i] < 0 ? -1 : PlainGLCpuSeconds(frames);
                ran = player[i] >= 0 && plain[i] >= 0;
            }
            if (!ran)
                break;
            playerFrames.push_back(std::max(0.0, (player[1] - player[0]) / (kLongRun - kShortRun)));
            plainFrames.push_back(std::max(0.0, (plain[1] - plain[0]) / (kLongRun - kShortRun)));
            ratios.push_back(plainFrames.back() > 0 ? playerFrames.back() / plainFrames.back() : 0);
        }
        if ((int)ratios.size() < kSceneRounds)
        {
            state.SkipWithError("the player or the plain GL scene failed, or the player's draws could not be captured");
            break;
        }
        state.SetIterationTime(MedianOf(playerFrames));
        state.counters["player_ms"] = MedianOf(playerFrames) * 1e3;
        state.counters["plain_gl_ms"] = MedianOf(plainFrames) * 1e3;
        state.counters["ratio"] = MedianOf(ratios);
        gSceneRatios.push_back(MedianOf(ratios));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SampleSceneAgainstPlainGL)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

std::string RunName(const std::string& name)
{
    return name + "/iterations:1/repeats:" + std::to_string(kRepetitions) + "/manual_time" + (kRepetitions > 1 ? "_median" : "");
}

double Median(const GuardedReporter& reporter, const std::string& name)
{
    auto run = reporter.times.find(RunName(name));
    return run != reporter.times.end() ? run->second : -1;
}
}

int main(int argc, char** argv)
{
    // The reference's own process: frames, optionally the captured draws and a PNG of the last frame.
    if (argc >= 3 && std::string(argv[1]) == kPlainGLFramesOption)
        return RunPlainGLSampleScene(std::atoi(argv[2]), argc >= 4 ? argv[3] : nullptr, argc >= 5 ? argv[4] : nullptr);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::error_code ignored;
    fs::remove_all(CaptureFolder(), ignored);
    if (reporter.Failed())
        return 1;
    std::printf("\nCPU per frame (median of the repetitions), against the 60 Hz frame budget of %.1f ms:\n",
                kFrameBudgetSeconds * 1e3);
    for (const char* name : { "BM_PlayerFrame/0", "BM_PlayerFrame/1", "BM_PlayerFrame/10", "BM_FramePath/0", "BM_FramePath/1" })
    {
        auto run = reporter.times.find(RunName(name));
        if (run != reporter.times.end())
            std::printf("  %-20s %7.3f ms  ratio %.3f\n", name, run->second, run->second * 1e-3 / kFrameBudgetSeconds);
    }
    const double drawn = reporter.Median("player_ms");
    const double undrawn = Median(reporter, "BM_UndrawnSampleScene");
    const double plain = reporter.Median("plain_gl_ms");
    const double ratio = reporter.Median("ratio");
    if (drawn > 0 && plain > 0 && !gSceneRatios.empty())
        std::printf("\nSample scene per frame: drawn by the player %.3f ms, the same draws in plain GL %.3f ms, "
                    "ratio %.3f (median of %zu repetitions, each the median of %d alternated rounds; lowest %.3f, highest %.3f); "
                    "the player's CPU allows %.0f frames a second drawn\n",
                    drawn, plain, ratio, gSceneRatios.size(), kSceneRounds, *std::min_element(gSceneRatios.begin(), gSceneRatios.end()),
                    *std::max_element(gSceneRatios.begin(), gSceneRatios.end()), 1e3 / drawn);
    if (drawn > 0 && undrawn > 0)
        std::printf("The player without its camera %.3f ms per frame: drawing costs it %.3f ms (%.3f times plain GL)\n",
                    undrawn, drawn - undrawn, plain > 0 ? (drawn - undrawn) / plain : 0.0);
    benchmark::Shutdown();
    return 0;
}
