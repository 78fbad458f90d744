/*
 * Tests the sound player against a mixer advanced by hand, and the camera's fit to several screen
 * sizes. The sound test alternates managed cases with a counted number of mixed blocks, so its
 * steps must keep their order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "managed/game/tests/GameAudioSupport.h"
#include "managed/game/tests/GameTestRuntime.h"

// Resource paths are kept in lower case. Clips of 4410 frames (17.2 blocks of 256); the music lasts a second.
TEST(GameSoundPlayer, SwitchesOneShotsLoopsAndPlayIfIdle)
{
    AudioManager* audio = StartTestAudio();
    ASSERT_NE(nullptr, audio->GetSystem());
    AddGameResource("caseclips/short", LevelClip(*audio, 4410));
    AddGameResource("sound/music", LevelClip(*audio, 44100));

    ASSERT_EQ(RunGameCase("SoundCases", "WakeWithMusicOff"), "");
    RunGameFrame(1.0 / 60);
    ASSERT_EQ(RunGameCase("SoundCases", "StartedAndPlaying"), "");
    // 20 blocks are 5120 frames: past the short clip's 4410, far from the music's 44100.
    MixAudio(*audio, 20);
    ASSERT_EQ(RunGameCase("SoundCases", "OneShotEndedLoopGoesOn"), "");
    MixAudio(*audio, 9);
    ASSERT_EQ(RunGameCase("SoundCases", "PlayIfIdleWhileSounding"), "");
    // With the 9 blocks before, 4864 frames: a short clip started ahead of those has ended, while
    // one restarted after them would be only 2560 frames in.
    MixAudio(*audio, 10);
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
    // Screens narrower than 2:3 get a larger size, 4.8 * (2/3) / (width / height): 640 x 1136
    // gives 5.68. Wider ones stay at 4.8.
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
    // Puts back the size the runtime started with, for the tests that follow.
    GetScreenManager().SetCurrentSize(640, 960);
}
