/*
 * Plays sounds and music through the managed SoundCases in one long test, alternating between
 * mixing audio, which lets clips run out, and running script frames, which moves fades and loads
 * on. The cases share the players made by the ones before them, so their order is part of the
 * test. Volumes come back as text and are compared within a tolerance.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "PlatformDependent/iPhonePlayer/tests/LocalWebServer.h"
#include "managed/game/tests/GameAudioSupport.h"
#include "managed/swf-player/tests/SwfTestEnvironment.h"

namespace
{
// Ten of these frames make one second, which the frame counts below are worked out from.
constexpr double kFrame = 0.1;

AudioClip* NamedClip(AudioManager& audio, const char* path, size_t frames)
{
    AudioClip* clip = LevelClip(audio, frames);
    clip->SetName(path);
    AddSwfResource(path, clip);
    return clip;
}

void Frames(int count)
{
    for (int i = 0; i < count; ++i)
        RunSwfFrame(kFrame);
}

std::string Case(const char* method)
{
    return RunSwfCase("SoundCases", method);
}

// "0.52 playing" for the player named.
std::string Volume(const char* which)
{
    void* arguments[] = { SwfString(which) };
    return RunSwfCase("SoundCases", "Volume", arguments);
}

// A player that doesn't exist gives -1, which can't be mistaken for silence at 0. Otherwise stof
// stops at the space, so "0.52 playing" gives 0.52.
float Level(const std::string& volume) { return volume == "none" ? -1.0f : std::stof(volume); }

bool Playing(const std::string& volume) { return volume.find("playing") != std::string::npos; }

// A failed ASSERT leaves only this helper; the calling test goes on.
void Switch(bool on)
{
    MonoBoolean flag = on;
    void* arguments[] = { &flag };
    ASSERT_EQ("", RunSwfCase("SoundCases", "MusicSwitch", arguments));
}
}

// Clips: a 0.1 s effect and two 1 s pieces, mixed 256 frames a block.
TEST(SwfSoundManagerTest, PlayersAreReusedPooledLimitedPerClipAndMusicCrossFadesAndSwitches)
{
    AudioManager* audio = StartTestAudio();
    ASSERT_NE(nullptr, audio->GetSystem());
    NamedClip(*audio, "sfx/short", 4410);
    NamedClip(*audio, "sfx/long", 44100);
    NamedClip(*audio, "sfx/song", 44100);

    ASSERT_EQ("", Case("CreateAndPlay"));
    // 20 blocks of 256 are 5120 frames: past the end of the 4410-frame effect, but far from the
    // end of a 44100-frame piece.
    MixAudio(*audio, 20);
    RunSwfFrame(kFrame);
    EXPECT_EQ("", Case("FinishedPlayerIsKeptAndReused"));
    // 200 blocks are 51200 frames, enough to finish the one-second clips too.
    MixAudio(*audio, 200);
    RunSwfFrame(kFrame);
    EXPECT_EQ("", Case("OnlyTwoFinishedPlayersAreKept"));
    EXPECT_EQ("", Case("SwitchedOffSoundsPlayNothing"));

    // Music fades in by 0.1 a frame of 0.1 s over its fade of 1 s.
    ASSERT_EQ("", Case("MusicFadesIn"));
    Frames(4);
    std::string halfway = Volume("music");
    EXPECT_NEAR(0.5f, Level(halfway), 0.12f) << halfway;
    // With the 4 frames before, this makes 1.1 s, so the one-second fade is over.
    Frames(7);
    EXPECT_EQ("", Case("SameMusicAgainDoesNothingOtherMusicCrossFades"));
    Frames(12);
    EXPECT_EQ("", Case("FadedOutMusicIsDestroyed"));
    EXPECT_NEAR(0.5f, Level(Volume("song")), 0.11f) << Volume("song");

    // Music off: the piece fades to silence in a second and stops; on: it starts again.
    Switch(false);
    Frames(12);
    std::string muted = Volume("song");
    EXPECT_NEAR(0.0f, Level(muted), 0.01f) << muted;
    EXPECT_FALSE(Playing(muted)) << muted;
    Switch(true);
    EXPECT_EQ("", Case("MusicResumesFromTheStart"));
    EXPECT_TRUE(Playing(Volume("current")));
    // 21 frames are 2.1 s, just past the two seconds.
    Frames(21);
    EXPECT_EQ("none", Volume("song")) << "the old player goes two seconds after the switch";
    EXPECT_EQ("", Case("MusicOffKeepsTheRequest"));

    EXPECT_EQ("", Case("FadeToSetsAtOnceOrReturnsTheDuration"));
    // Four frames at half a unit a second change the volume by 0.2; the tolerance of 0.06 leaves
    // room for one frame's 0.05.
    Frames(4);
    EXPECT_NEAR(0.7f, Level(Volume("first")), 0.06f) << "half a unit of volume a second";
    EXPECT_EQ("", Case("LateClipsPlayWhenTheyArrive"));

    ASSERT_EQ("", Case("MakeLoader"));
    RunSwfFrame(kFrame);
    EXPECT_EQ("", Case("LoaderNamesAndRequests"));
    // How many frames a load takes isn't fixed, so each poll runs one and asks again.
    EXPECT_TRUE(PumpUntil([] {
        RunSwfFrame(kFrame);
        return Case("LoadsCompleted") == "";
    }));
    EXPECT_EQ("", Case("FailedLoadsCompleteWithoutAClip"));
    EXPECT_TRUE(CapturedLogContains("Sound '../secret' refused: a sound name is a plain relative name"));
    EXPECT_TRUE(CapturedLogContains("Sound 'nothing-here' did not load: "));
    EXPECT_EQ("", Case("Finish"));
    RunSwfFrame(kFrame);
    for (const char* path : { "sfx/short", "sfx/long", "sfx/song" })
        RemoveSwfResource(path);
}
