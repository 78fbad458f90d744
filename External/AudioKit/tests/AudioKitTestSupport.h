#pragma once
// Sound files made in the test (libsndfile's writing side, a tracker module
// laid out by hand) and a system whose blocks the test mixes one at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "External/AudioKit/AudioKit.h"

namespace AudioKitTest
{
// Encodes interleaved floats with libsndfile (format: SF_FORMAT_* major | subtype); empty when it cannot.
std::vector<uint8_t> Encode(int sfFormat, int channels, int rate, const std::vector<float>& frames);
// A four-channel module with one square-wave sample played in one row.
std::vector<uint8_t> MakeModule();
// The frames of a WAV file, as floats.
std::vector<float> ReadWav(const std::string& path, int* channels, int* rate);
std::vector<float> Constant(size_t frames, int channels, float value);
std::string TempPath(const std::string& name);

// A unit on a group that keeps every block passing it.
class BlockCapture
{
public:
    ~BlockCapture() { Detach(); }
    void Attach(AudioKit::System* system, AudioKit::ChannelGroup* group);
    void Detach();
    // The frames kept since the last take.
    std::vector<float> Take();

private:
    static int Capture(AudioKit::DSPState* state, float* in, float* out, unsigned int length, int inChannels,
                       int outChannels);
    AudioKit::System* m_System = nullptr;
    AudioKit::DSP* m_Unit = nullptr;
    std::vector<float> m_Captured;
};

// A started kit that mixes only when a block is asked for; every block the
// master group passes is kept.
class MixedSystem
{
public:
    explicit MixedSystem(int output = AudioKit::kOutputNoSoundNRT, const std::string& wavPath = std::string(),
                         unsigned int blockLength = 256);
    ~MixedSystem();
    AudioKit::System* system = nullptr;
    AudioKit::ChannelGroup* master = nullptr;
    unsigned int blockLength;
    // Mixes blocks and answers the frames they held (stereo, interleaved).
    std::vector<float> Mix(int blocks);
    AudioKit::Sound* Create(const std::vector<uint8_t>& bytes, unsigned int mode = AudioKit::kModeDefault);

private:
    BlockCapture m_Capture;
};
}
