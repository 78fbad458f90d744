#pragma once
// An audio manager on the kit's non-real-time output (one block per update),
// game objects with sources and listeners, clips made from encoded bytes
// through their serialized form, and the blocks the master group passed.

#include <sndfile.h>

#include <string>
#include <vector>

#include "External/AudioKit/tests/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"

class AudioTest : public GameObjectTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the manager; the WAV writer when a path is given.
    void StartAudio(const std::string& wavPath = std::string(), int speakerMode = 2);

    // A clip read back from its serialized form, awoken as after loading.
    AudioClip& LoadClip(const std::vector<uint8_t>& encoded, int loadType, bool threeD = false, const std::string& name = std::string());
    // A constant level: frames at 44.1 kHz of one value, mono 16-bit WAV.
    static std::vector<uint8_t> LevelWav(float value, size_t frames, int channels = 1, int sfFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    AudioSource& NewSource(const std::string& name, AudioClip* clip, bool threeD = false);
    AudioListener& NewListener(const std::string& name);
    // Runs the manager's update count times; answers the frames mixed meanwhile (stereo).
    std::vector<float> Mix(int updates);
    unsigned long DSPClock();

    AudioManager* m_Audio = nullptr;
    AudioKitTest::BlockCapture m_Capture;
    static constexpr unsigned int kBlock = 256;
};

// The first frame whose left or right sample is not silent, or -1.
long FirstSoundingFrame(const std::vector<float>& frames);
float PeakLevel(const std::vector<float>& frames, size_t firstFrame = 0, size_t endFrame = SIZE_MAX);
