#pragma once
// The kit's inner objects. Everything here is read by the mixer thread and
// is touched only while the owning system's DSP lock is held.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "External/AudioKit/AudioKit.h"
#include "External/AudioKit/AudioKitDecoder.h"
#include "External/AudioKit/AudioKitEffects.h"
#include "External/AudioKit/AudioKitOutput.h"

namespace AudioKit
{
struct Sound::Impl
{
    System::Impl* system = nullptr;
    unsigned int mode = 0;
    int type = kTypeUnknown;
    int format = kFormatNone;
    int channels = 0;
    int bits = 0;
    float frequency = 44100.0f;
    void* userData = nullptr;
    uint64_t lengthFrames = 0;
    unsigned int rawLength = 0;

    enum Kind { kSample, kCompressed, kStream, kUserStream } kind = kSample;
    // kSample: the samples in their format. kCompressed: the encoded bytes.
    std::vector<uint8_t> data;
    bool locked = false;
    // kStream: the one decoder; a stream plays on one voice at a time.
    std::unique_ptr<Decoder> stream;
    int streamVoice = -1;
    // The stream has been read since it was last rewound.
    bool streamUsed = false;
    // kUserStream.
    PCMReadCallback pcmRead = nullptr;
    PCMSetPositionCallback pcmSetPosition = nullptr;
    // kCompressed: how to open a decoder over the bytes.
    DecoderRequest compressedRequest;
};

struct DSP::Impl
{
    System::Impl* system = nullptr;
    DSP* owner = nullptr;
    int type = kDSPTypeUnknown;
    DSPReadCallback read = nullptr;
    void* userData = nullptr;
    bool bypass = false;
    float parameters[kReverbParameterCount] = {};
    std::unique_ptr<ReverbEngine> reverb;
    ChannelGroup* group = nullptr;
    std::vector<float> scratch;
};

struct ChannelGroup::Impl
{
    System::Impl* system = nullptr;
    ChannelGroup* owner = nullptr;
    std::string name;
    float volume = 1.0f;
    ChannelGroup* parent = nullptr;
    std::vector<ChannelGroup*> children;
    std::vector<DSP*> chain;
    std::vector<float> mix;
    bool master = false;
    // Set for each block: a voice plays into the group, a unit of its chain may sound, or a group
    // under it sounds. A group that does not would mix only zeros, and keeps no buffer.
    bool sounding = false;
};

struct Reverb::Impl
{
    System::Impl* system = nullptr;
    bool active = false;
    ReverbProperties properties = {};
    Vector position = {0, 0, 0};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
};

struct Voice
{
    uint32_t generation = 1;
    bool active = false;
    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    float frequency = 44100.0f;
    float pan = 0.0f;
    int priority = 128;
    unsigned int mode = kModeLoopOff | kMode2D;
    ChannelGroup* group = nullptr;
    void* userData = nullptr;
    Vector position = {0, 0, 0};
    Vector velocity = {0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    Vector coneOrientation = {0, 0, 1};
    float spread = 0.0f;
    float panLevel = 1.0f;
    float dopplerLevel = 1.0f;
    uint64_t startClock = 0;
    bool hasStart = false;

    Sound* sound = nullptr;
    DSP* dsp = nullptr;
    // Playback of a sample (frames, fractional).
    double position_ = 0.0;
    // Playback of a decoder: frames decoded ahead and the read point in them.
    std::unique_ptr<Decoder> ownDecoder;
    std::vector<float> decoded;
    size_t decodedFrames = 0;
    double decodedRead = 0.0;
    bool decoderEnded = false;
    uint64_t framesPlayed = 0;
};

struct System::Impl
{
    System* owner = nullptr;
    int registryIndex = -1;
    std::recursive_mutex lock;

    int outputType = kOutputAutoDetect;
    std::string outputFile = "audiokit-out.wav";
    int sampleRate = 44100;
    int speakerMode = kSpeakerStereo;
    int outChannels = 2;
    unsigned int dspBufferLength = 1024;
    int dspBufferCount = 4;
    unsigned int streamBufferSize = 16384;
    unsigned int streamBufferUnit = kTimeRawBytes;
    bool initialized = false;
    int driver = 0;

    SystemCallback systemCallback = nullptr;
    RolloffCallback rolloffCallback = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    Vector listenerPosition = {0, 0, 0}, listenerVelocity = {0, 0, 0};
    Vector listenerForward = {0, 0, 1}, listenerUp = {0, 1, 0};

    uint64_t dspClock = 0;
    std::vector<Voice> voices;
    ChannelGroup* master = nullptr;
    std::vector<ChannelGroup*> groups;
    std::vector<DSP*> dsps;
    std::vector<Reverb*> reverbs;
    std::vector<Sound*> sounds;
    ReverbEngine zoneReverb;
    std::vector<float> voiceScratch;
    std::vector<float> reverbScratch;

    std::unique_ptr<Output> output;
    std::thread mixer;
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::condition_variable blockDone;
    bool quit = false;
    int pendingBlocks = 0;
    // Set by the mixer when the output refused a block; told to the system callback once.
    std::atomic<bool> outputFailed{false};
    bool outputFailureTold = false;

    // Runs on the mixer thread.
    void MixerLoop();
    void MixBlock(std::vector<float>& out);
    void MarkSoundingGroups();
    void MixVoice(int index, Voice& voice, unsigned int frames);
    void ProcessGroup(ChannelGroup* group, unsigned int frames);
    void ApplyZoneReverb(float* mix, unsigned int frames);
    float VoiceDistanceGain(Voice& voice, int index, float distance);
    unsigned int RenderVoice(Voice& voice, float* out, unsigned int frames, double step, int channels);
    void EndVoice(Voice& voice);

    // Main thread, without the lock: the callback may call the system.
    void TellOutputFailure();

    // Main-thread helpers (lock held).
    int StartMixer();
    void StopMixer();
    int FindFreeVoice();
    int StartVoice(int channelIndex, Sound* sound, DSP* dsp, bool paused, Channel** channel);
    Voice* VoiceOf(const Channel* channel);
    void DetachDSP(DSP* dsp);
    void ReleaseGroup(ChannelGroup* group);
    void StopVoicesOf(Sound* sound);
    int CreateSoundLocked(const char* nameOrData, unsigned int mode, CreateSoundInfo* info, Sound** sound);
    void DestroySound(Sound* sound);
    void DestroyDSP(DSP* dsp);
    void ReleaseAll();
    int SourceChannels(const Voice& voice) const;
};

// Channel handles carry the system's registry slot, the voice and its generation.
Channel* MakeChannelHandle(int systemSlot, int voiceIndex, uint32_t generation);
System::Impl* SystemOfHandle(const Channel* channel, int* voiceIndex, uint32_t* generation);

// One sample of a format, as a float; a format known when compiled, for the mixer's inner loops.
template<int Format>
inline float SampleOf(const uint8_t* data, size_t index)
{
    if constexpr (Format == kFormatPCM8)
        return int8_t(data[index]) * (1.0f / 128.0f);
    else if constexpr (Format == kFormatPCM16)
    {
        int16_t v;
        std::memcpy(&v, data + index * 2, 2);
        return v * (1.0f / 32768.0f);
    }
    else if constexpr (Format == kFormatPCM24)
    {
        const uint8_t* p = data + index * 3;
        int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return v * (1.0f / 8388608.0f);
    }
    else if constexpr (Format == kFormatPCM32)
    {
        int32_t v;
        std::memcpy(&v, data + index * 4, 4);
        return float(double(v) / 2147483648.0);
    }
    else if constexpr (Format == kFormatPCMFloat)
    {
        float v;
        std::memcpy(&v, data + index * 4, 4);
        return v;
    }
    else
        return 0.0f;
}

inline float SampleAt(const uint8_t* data, int format, size_t index)
{
    switch (format)
    {
    case kFormatPCM8: return SampleOf<kFormatPCM8>(data, index);
    case kFormatPCM16: return SampleOf<kFormatPCM16>(data, index);
    case kFormatPCM24: return SampleOf<kFormatPCM24>(data, index);
    case kFormatPCM32: return SampleOf<kFormatPCM32>(data, index);
    case kFormatPCMFloat: return SampleOf<kFormatPCMFloat>(data, index);
    default: return 0.0f;
    }
}

// Converts frames of a PCM format to floats.
void ConvertFrames(const uint8_t* data, int format, int channels, uint64_t firstFrame, unsigned int frames,
                   float* out);
}
