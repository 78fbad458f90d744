// Mixing 32 playing 3D sources through the kit (resampling, roll-off callback,
// panning, groups) against a plain sum of the same decoded buffers, timed in
// the same run. "ratio" = kit time / plain-sum time; "audio_s_per_cpu_s" =
// seconds of output mixed per second spent mixing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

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

std::vector<std::vector<float>> DecodedBuffers()
{
    std::vector<std::vector<float>> buffers(kSources, std::vector<float>(kFrames));
    for (int s = 0; s < kSources; s++)
        for (size_t i = 0; i < kFrames; i++)
            buffers[s][i] = 0.1f * std::sin(float(i) * 0.01f * float(s + 1));
    return buffers;
}

void MixSources(benchmark::State& state)
{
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
        AudioKit::Vector position = {float(s % 8) - 4.0f, 0.0f, float(s / 8) + 1.0f};
        channel->set3DAttributes(&position, nullptr);
        channel->setFrequency(kRate * (0.9f + 0.01f * float(s % 10)));
        channel->setPaused(false);
    }
    std::vector<float> out(kBlock * 2);
    double kitSeconds = 0, plainSeconds = 0;
    size_t offset = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        system->update();
        auto middle = std::chrono::steady_clock::now();
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < kSources; s++)
            for (unsigned int f = 0; f < kBlock; f++)
            {
                float v = buffers[s][(offset + f) % kFrames];
                out[f * 2] += v;
                out[f * 2 + 1] += v;
            }
        offset += kBlock;
        benchmark::DoNotOptimize(out.data());
        auto end = std::chrono::steady_clock::now();
        kitSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    double mixed = double(state.iterations()) * kBlock / kRate;
    state.counters["ratio"] = kitSeconds / plainSeconds;
    state.counters["audio_s_per_cpu_s"] = mixed / kitSeconds;
    state.counters["plain_audio_s_per_cpu_s"] = mixed / plainSeconds;
    system->release();
}
}

BENCHMARK(MixSources)->UseManualTime()->Iterations(400);
BENCHMARK_MAIN();
