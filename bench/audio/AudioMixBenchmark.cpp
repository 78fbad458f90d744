// Mixing 32 playing, looping 3D sources of one decoded channel each into a stereo block of 1024
// frames, timed in the same run. The kit: one update hands the block to its mixer thread, which
// places each source (distance, roll-off callback, 3D pan), resamples it linearly at its own
// rate, scales and pans it into the master group and sums the groups. The plain mix: the same
// gains (the same roll-off 1 / (1 + distance), the same pan from the source's side and the same
// constant-power pan law), the same linear resampling at the same rates with looping, summed
// into one stereo block on the calling thread.
// Both sides are measured in processor time: "ratio" = the kit's / the plain mix's. The kit's is
// every thread's (the process's time over the run less the plain mixes', which the calling
// thread's clock measures), so it counts the mixer thread's mixing and both threads' work to
// hand the block over and back. It leaves out the time the calling thread sleeps until the
// mixer thread is scheduled and wakes it again: in the engine the mixer runs beside the game,
// whose update does not wait for it (only this non-real-time output makes the update wait).
// That wall-clock time is in "wall_ratio" (kit update / plain mix, by the wall clock).
// "audio_s_per_cpu_s" = seconds of output mixed per second of processor time spent mixing.
// The program keeps to the first processor it may use, and so does the mixer thread it starts:
// both sides then run on the same processor. Spread over two processors of this host the ratio
// swung between 0.9 and 1.9 from run to run with the processor each thread landed on, while
// on one it stayed within a few per cent; the hand-off then costs a switch between threads on
// one processor rather than a wake-up of another.

#include <benchmark/benchmark.h>

#include <sched.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/EngineLogGuard.h"

#include "External/AudioKit/AudioKit.h"

namespace
{
constexpr int kSources = 32;
constexpr unsigned int kBlock = 1024;
constexpr int kRate = 44100;
constexpr size_t kFrames = 44100;

float Gain(AudioKit::Channel*, float distance)
{
    return 1.0f / (1.0f + distance);
}

AudioKit::Vector SourcePosition(int s)
{
    return {float(s % 8) - 4.0f, 0.0f, float(s / 8) + 1.0f};
}

float SourceRate(int s)
{
    return kRate * (0.9f + 0.01f * float(s % 10));
}

// One source as the plain mix plays it: its gains for the block and its read position.
struct PlainSource
{
    float left = 0, right = 0;
    double step = 0, position = 0;
};

PlainSource PlaceSource(int s)
{
    // The listener stands at the origin looking along +z, so its right is +x.
    const AudioKit::Vector p = SourcePosition(s);
    const float distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const float gain = Gain(nullptr, distance);
    const float pan = p.x / distance;
    const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    PlainSource source;
    source.left = gain * std::cos(angle);
    source.right = gain * std::sin(angle);
    source.step = double(SourceRate(s)) / double(kRate);
    return source;
}

void PlainMix(const std::vector<std::vector<float>>& buffers, std::vector<PlainSource>& sources, std::vector<float>& out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    const double length = double(kFrames);
    for (int s = 0; s < kSources; s++)
    {
        const float* data = buffers[s].data();
        PlainSource& source = sources[s];
        double position = source.position;
        for (unsigned int f = 0; f < kBlock; f++)
        {
            if (position >= length)
                position -= length;
            const size_t i0 = size_t(position);
            const size_t i1 = i0 + 1 < kFrames ? i0 + 1 : 0;
            const float frac = float(position - double(i0));
            const float v = data[i0] + frac * (data[i1] - data[i0]);
            out[f * 2] += v * source.left;
            out[f * 2 + 1] += v * source.right;
            position += source.step;
        }
        source.position = position;
    }
}

double CpuSeconds(clockid_t clock)
{
    timespec t = {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<std::vector<float>> DecodedBuffers()
{
    std::vector<std::vector<float>> buffers(kSources, std::vector<float>(kFrames));
    for (int s = 0; s < kSources; s++)
        for (size_t i = 0; i < kFrames; i++)
            buffers[s][i] = 0.1f * std::sin(float(i) * 0.01f * float(s + 1));
    return buffers;
}

// Keeps the calling thread, and the threads it starts from now on, to the lowest processor of
// those it may use.
void KeepToOneProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &allowed))
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof(one), &one);
            return;
        }
}

void MixSources(benchmark::State& state)
{
    KeepToOneProcessor();
    AudioKit::System* system = nullptr;
    AudioKit::System_Create(&system);
    system->setOutput(AudioKit::kOutputNoSoundNRT);
    system->setDSPBufferSize(kBlock, 4);
    system->init(64, 0, nullptr);
    system->set3DRolloffCallback(Gain);
    std::vector<std::vector<float>> buffers = DecodedBuffers();
    for (int s = 0; s < kSources; s++)
    {
        AudioKit::CreateSoundInfo info = {};
        info.recordSize = sizeof(info);
        info.length = unsigned(kFrames * sizeof(float));
        info.channelCount = 1;
        info.defaultFrequency = kRate;
        info.format = AudioKit::kFormatPCMFloat;
        AudioKit::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(buffers[s].data()),
                            AudioKit::kModeOpenMemory | AudioKit::kModeOpenRaw | AudioKit::kMode3D |
                                AudioKit::kModeCustomRolloff | AudioKit::kModeLoopNormal,
                            &info, &sound);
        AudioKit::Channel* channel = nullptr;
        system->playSound(-1, sound, true, &channel);
        AudioKit::Vector position = SourcePosition(s);
        channel->set3DAttributes(&position, nullptr);
        channel->setFrequency(SourceRate(s));
        channel->setPaused(false);
    }
    std::vector<float> out(kBlock * 2);
    std::vector<PlainSource> sources;
    for (int s = 0; s < kSources; s++)
        sources.push_back(PlaceSource(s));
    double kitWall = 0, plainWall = 0, plainCpu = 0;
    const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const int updated = system->update();
        auto middle = std::chrono::steady_clock::now();
        if (updated != AudioKit::kOK)
        {
            state.SkipWithError("the kit's update failed");
            break;
        }
        const double plainStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        PlainMix(buffers, sources, out);
        benchmark::DoNotOptimize(out.data());
        plainCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - plainStart;
        auto end = std::chrono::steady_clock::now();
        kitWall += std::chrono::duration<double>(middle - start).count();
        plainWall += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double kitCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart - plainCpu;
    double mixed = double(state.iterations()) * kBlock / kRate;
    state.counters["ratio"] = kitCpu / plainCpu;
    state.counters["wall_ratio"] = kitWall / plainWall;
    state.counters["audio_s_per_cpu_s"] = mixed / kitCpu;
    state.counters["plain_audio_s_per_cpu_s"] = mixed / plainCpu;
    system->release();
}
}

BENCHMARK(MixSources)->UseManualTime()->Iterations(400);
ORVEX_GUARDED_BENCHMARK_MAIN()
