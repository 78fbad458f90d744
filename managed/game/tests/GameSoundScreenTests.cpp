#include <gtest/gtest.h>

#include <sndfile.h>

#include <vector>

#include "External/AudioKit/tests/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "managed/game/tests/GameTestRuntime.h"

namespace
{
constexpr unsigned int kBlock = 256;

AudioManager* StartGameAudio()
{
    if (AudioManager* running = static_cast<AudioManager*>(GetManagerIfExists(ManagerContext::kAudioManager)))
        return running;
    AudioOutputChoice choice;
    choice.output = AudioKit::kOutputNoSoundNRT;
    SetAudioOutputChoice(choice);
    AudioManager* audio = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemDefault, kCreateObjectDefault));
    audio->m_DSPBufferSize = kBlock;
    SetManagerByIndex(ManagerContext::kAudioManager, audio);
    audio->AwakeFromLoad(0);
    return audio;
}

// A mono clip of one level, decompressed when it loads.
AudioClip* LevelClip(AudioManager& audio, size_t frames)
{
    std::vector<uint8_t> encoded = AudioKitTest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
        AudioKitTest::Constant(frames, 1, 0.5f));
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, kMemDefault, kCreateObjectDefault));
    AudioKit::CreateSoundInfo info = {};
    info.length = unsigned(encoded.size());
    AudioKit::Sound* probe = nullptr;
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

void Mix(AudioManager& audio, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        audio.Update();
}
}

// Resource paths are kept in lower case. Clips of 4410 frames (17.2 blocks of 256); the music lasts a second.
TEST(GameSoundPlayer, SwitchesOneShotsLoopsAndPlayIfIdle)
{
    AudioManager* audio = StartGameAudio();
    ASSERT_NE(nullptr, audio->GetSystem());
    AddGameResource("caseclips/short", LevelClip(*audio, 4410));
    AddGameResource("sound/music", LevelClip(*audio, 44100));

    ASSERT_EQ(RunGameCase("SoundCases", "WakeWithMusicOff"), "");
    RunGameFrame(1.0 / 60);
    ASSERT_EQ(RunGameCase("SoundCases", "StartedAndPlaying"), "");
    Mix(*audio, 20);
    ASSERT_EQ(RunGameCase("SoundCases", "OneShotEndedLoopGoesOn"), "");
    Mix(*audio, 9);
    ASSERT_EQ(RunGameCase("SoundCases", "PlayIfIdleWhileSounding"), "");
    Mix(*audio, 10);
    ASSERT_EQ(RunGameCase("SoundCases", "NotRestarted"), "");
    EXPECT_EQ(RunGameCase("SoundCases", "EffectsSwitch"), "");
    EXPECT_EQ(RunGameCase("SoundCases", "SecondPlayerDestroysItself"), "");
    RunGameFrame(1.0 / 60);
    EXPECT_EQ(RunGameCase("SoundCases", "FirstPlayerStays"), "");
}

TEST(GameScreenFitter, OrthographicSizeByScreen)
{
    // width, height, orthographic size
    struct Case { int width, height; float size; };
    const Case cases[] = {
        { 640, 960, 4.8f }, { 768, 1024, 4.8f }, { 640, 1136, 5.68f }, { 1136, 640, 4.8f },
        { 1024, 768, 4.8f }, { 320, 480, 4.8f }, { 1242, 2688, 4.8f * (2.0f / 3.0f) / (1242.0f / 2688.0f) },
    };
    for (const Case& c : cases)
    {
        GetScreenManager().SetCurrentSize(c.width, c.height);
        void* arguments[] = { &const_cast<float&>(c.size) };
        EXPECT_EQ(RunGameCase("ScreenCases", "FitCamera", arguments), "") << c.width << " x " << c.height;
    }
    GetScreenManager().SetCurrentSize(640, 960);
}
