/*
 * Adds a decaying tail to interleaved audio, with separate delay lines for each channel. Configure
 * sizes the lines and has to run before any processing; settings given earlier are kept and
 * applied by it. Process and ProcessAdd both push samples through Tail, which moves the lines on
 * by one sample per call, so an engine should follow a single continuous signal.
 */
#include "External/AudioKit/AudioKitEffects.h"

#include <algorithm>
#include <cmath>

namespace AudioKit
{
namespace
{
// Comb and all-pass lengths in samples at 44.1 kHz; the second channel is spread apart.
const int kCombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int kAllpassLengths[] = {556, 441, 341, 225};
const int kStereoSpread = 23;
const float kAllpassFeedback = 0.5f;
}

float GainFromMillibels(float millibels)
{
    // The floor gives true silence instead of a tiny gain; above it, 2000 millibels make a factor
    // of ten, so -600 gives about 0.5.
    if (millibels <= -10000.0f)
        return 0.0f;
    return std::pow(10.0f, millibels / 2000.0f);
}

void ReverbEngine::Configure(int sampleRate, int channels)
{
    // An unchanged layout returns early, which lets a ringing tail survive repeated calls.
    if (sampleRate == m_SampleRate && channels == m_Channels)
        return;
    m_SampleRate = sampleRate;
    m_Channels = channels;
    m_State.assign(channels, ChannelState());
    double scale = sampleRate / 44100.0;
    for (int c = 0; c < channels; c++)
    {
        ChannelState& state = m_State[c];
        // Odd channels get slightly longer lines (1139 instead of 1116), so that their echoes do
        // not coincide with those of the even ones.
        int spread = (c & 1) ? kStereoSpread : 0;
        for (int length : kCombLengths)
        {
            Line line;
            // At 48 kHz 1116 becomes 1214; at least one slot must remain, as Tail takes indices
            // modulo the size.
            line.buffer.assign(std::max(1, int((length + spread) * scale)), 0.0f);
            state.combs.push_back(std::move(line));
        }
        for (int length : kAllpassLengths)
        {
            Line line;
            line.buffer.assign(std::max(1, int((length + spread) * scale)), 0.0f);
            state.allpasses.push_back(std::move(line));
        }
        state.preDelay.buffer.assign(std::max(1, sampleRate / 5), 0.0f);
    }
    // The feedback gains depend on the line lengths and the rate, so they are worked out again
    // here.
    SetSettings(m_Settings);
}

void ReverbEngine::SetSettings(const ReverbSettings& settings)
{
    m_Settings = settings;
    m_Feedback.clear();
    if (m_State.empty())
        return;
    // Each comb decays by 60 dB over the decay time.
    float decay = std::max(0.01f, settings.decayTime);
    // The gains come from the first channel's lengths and serve every channel by comb index. With
    // 1116 samples at 44.1 kHz and a decay of 1 second the gain is about 0.84.
    for (const Line& line : m_State[0].combs)
        m_Feedback.push_back(std::pow(10.0f, -3.0f * float(line.buffer.size()) / (decay * m_SampleRate)));
}

void ReverbEngine::Clear()
{
    for (ChannelState& state : m_State)
    {
        for (Line& line : state.combs)
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f), line.store = 0.0f;
        for (Line& line : state.allpasses)
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
        std::fill(state.preDelay.buffer.begin(), state.preDelay.buffer.end(), 0.0f);
    }
}

float ReverbEngine::Tail(ChannelState& state, float in)
{
    Line& pre = state.preDelay;
    size_t delay = std::min(pre.buffer.size() - 1, size_t(m_Settings.preDelaySeconds * m_SampleRate));
    // Written before the read, so a delay of zero returns the sample just stored.
    pre.buffer[pre.index] = in;
    float delayed = pre.buffer[(pre.index + pre.buffer.size() - delay) % pre.buffer.size()];
    pre.index = (pre.index + 1) % pre.buffer.size();

    float damp = std::clamp(m_Settings.damping, 0.0f, 0.99f);
    float sum = 0.0f;
    for (size_t i = 0; i < state.combs.size(); i++)
    {
        Line& comb = state.combs[i];
        float out = comb.buffer[comb.index];
        // A one-pole low-pass inside the loop: each trip round the comb loses more of the highs.
        comb.store = out * (1.0f - damp) + comb.store * damp;
        comb.buffer[comb.index] = delayed + comb.store * m_Feedback[i];
        comb.index = (comb.index + 1) % comb.buffer.size();
        sum += out;
    }
    sum *= 1.0f / float(state.combs.size());
    float diffusion = std::clamp(m_Settings.diffusion, 0.0f, 1.0f) * kAllpassFeedback;
    for (Line& allpass : state.allpasses)
    {
        float buffered = allpass.buffer[allpass.index];
        float out = buffered - sum;
        allpass.buffer[allpass.index] = sum + buffered * diffusion;
        allpass.index = (allpass.index + 1) % allpass.buffer.size();
        sum = out;
    }
    return sum;
}

void ReverbEngine::Process(float* interleaved, unsigned int frames)
{
    for (unsigned int f = 0; f < frames; f++)
        for (int c = 0; c < m_Channels; c++)
        {
            float& sample = interleaved[f * m_Channels + c];
            float wet = Tail(m_State[c], sample);
            sample = sample * m_Settings.dryGain + wet * m_Settings.wetGain;
        }
}

// Uses the caller's wetGain; the gains in the settings play no part here.
void ReverbEngine::ProcessAdd(const float* in, float* out, unsigned int frames, float wetGain)
{
    for (unsigned int f = 0; f < frames; f++)
        for (int c = 0; c < m_Channels; c++)
            out[f * m_Channels + c] += Tail(m_State[c], in[f * m_Channels + c]) * wetGain;
}
}
