/*
 * Sets up engine audio for script suites without real-time playback. StartTestAudio yields the
 * audio manager, LevelClip uses its sound system to build clips, and MixAudio drives it block by
 * block.
 */
#include "managed/game/tests/GameAudioSupport.h"

#include <sndfile.h>

#include <vector>

#include "External/AudioKit/tests/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"

namespace
{
constexpr unsigned int kBlock = 256;
}

AudioManager* StartTestAudio(const std::string& wavPath)
{
    // A manager that is already running comes back as it is, so wavPath counts only on the first
    // call.
    if (AudioManager* running = static_cast<AudioManager*>(GetManagerIfExists(ManagerContext::kAudioManager)))
        return running;
    AudioOutputChoice choice;
    choice.output = wavPath.empty() ? AudioKit::kOutputNoSoundNRT : AudioKit::kOutputWavWriterNRT;
    choice.wavPath = wavPath;
    SetAudioOutputChoice(choice);
    AudioManager* audio = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemDefault, kCreateObjectDefault));
    // Block size, output choice and registration are all in place before AwakeFromLoad, so the
    // manager wakes with them.
    audio->m_DSPBufferSize = kBlock;
    SetManagerByIndex(ManagerContext::kAudioManager, audio);
    audio->AwakeFromLoad(0);
    return audio;
}

AudioClip* LevelClip(AudioManager& audio, size_t frames)
{
    std::vector<uint8_t> encoded = AudioKitTest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
        AudioKitTest::Constant(frames, 1, 0.5f));
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemDefault, kCreateObjectDefault));
    AudioKit::CreateSoundInfo info = {};
    info.length = unsigned(encoded.size());
    AudioKit::Sound* probe = nullptr;
    // Opened as a stream just to read the sound type into the clip; the probe is released before
    // the clip takes the data.
    if (audio.GetSystem()->createSound(reinterpret_cast<const char*>(encoded.data()),
            AudioKit::kModeOpenMemory | AudioKit::kModeCreateStream, &info, &probe) == AudioKit::kOK)
    {
        probe->getFormat(&clip->m_Type, nullptr, nullptr, nullptr);
        probe->release();
    }
    clip->SetAudioData(encoded.data(), encoded.size());
    clip->m_3D = false;
    clip->AwakeFromLoad(0);
    return clip;
}

void MixAudio(AudioManager& audio, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        audio.Update();
}
