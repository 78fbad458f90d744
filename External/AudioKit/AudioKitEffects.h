#pragma once
// The kit's reverb: a bank of damped comb filters and all-pass diffusers per
// output channel, driven by the reverb unit's parameters or a 3D reverb's
// property record.

#include <cstddef>
#include <vector>

namespace AudioKit
{
struct ReverbSettings
{
    float dryGain = 1.0f;
    float wetGain = 0.0f;
    float decayTime = 1.0f;
    // 0 keeps the highs, towards 1 damps them in the tail.
    float damping = 0.5f;
    float preDelaySeconds = 0.0f;
    float diffusion = 1.0f;
};

// Millibels to a linear gain.
float GainFromMillibels(float millibels);

class ReverbEngine
{
public:
    void Configure(int sampleRate, int channels);
    void SetSettings(const ReverbSettings& settings);
    // In place: out = dry * in + wet * tail(in).
    void Process(float* interleaved, unsigned int frames);
    // Adds the tail of the input to out (the dry signal is not touched).
    void ProcessAdd(const float* in, float* out, unsigned int frames, float wetGain);
    void Clear();

private:
    struct Line
    {
        std::vector<float> buffer;
        std::size_t index = 0;
        float store = 0.0f;
    };
    struct ChannelState
    {
        std::vector<Line> combs;
        std::vector<Line> allpasses;
        Line preDelay;
    };
    float Tail(ChannelState& state, float in);

    int m_SampleRate = 0;
    int m_Channels = 0;
    ReverbSettings m_Settings;
    std::vector<ChannelState> m_State;
    std::vector<float> m_Feedback;
};
}
