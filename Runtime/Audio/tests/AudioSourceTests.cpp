// Sources playing, pausing, stopping, looping, delayed by the DSP clock and
// one-shots; the manager's pause; the listener; a mixed run in the WAV writer.

#include <cmath>
#include <cstdio>

#include "Runtime/Audio/tests/AudioTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
// A centred mono source reaches each side at the square root of one half, about 0.707, so a clip
// level of 0.5 is expected as about 0.354.
const float kCentre = std::sqrt(0.5f);

// AddComponent makes a TestBody by this ID. The class registry keeps the first class registered
// under an ID, so no other class may use the same one.
enum
{
    ClassID_TestBody = 54,
};

// Stands for a rigid body: the update mode only asks for a component of its class ID.
class TestBody : public Component
{
    REGISTER_DERIVED_CLASS(TestBody, Component)
public:
    TestBody(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_CLASS(TestBody)
ORVEX_REGISTER_TEST_CLASS(TestBody)
}

// Follows one source through its states: scheduled by Play, moved to the playing list by the
// manager's update, paused, resumed on the same channel, and stopped.
TEST_F(AudioTest, SourcePlaysPausesResumesAndStops)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0);
    AudioSource& source = NewSource("source", &clip);
    source.Play();
    // Scheduled: playing already, sounding from the next update.
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(1u, m_Audio->GetScheduledSources().size());
    // The single update inside Mix starts the scheduled channel at once, so the very first left
    // sample already carries the level.
    EXPECT_NEAR(0.5f * kCentre, Mix(1)[0], 1e-4f);
    EXPECT_EQ(1u, m_Audio->GetPlayingSources().size());

    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(0.0f, PeakLevel(Mix(1)));
    unsigned int before = 0;
    source.m_Channel->getPosition(&before, AudioKit::kTimePCM);
    // Play on a paused channel resumes where it was.
    source.Play(5000);
    unsigned int after = 0;
    source.m_Channel->getPosition(&after, AudioKit::kTimePCM);
    EXPECT_EQ(before, after);
    // The delay of 5000 samples given to Play would be more than nineteen blocks of 256; a resume
    // ignores it, so the next block sounds from its first frame.
    EXPECT_NEAR(0.5f * kCentre, Mix(1)[0], 1e-4f);

    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    // Stop gives the channel up altogether, where Pause kept it with its position.
    EXPECT_EQ(nullptr, source.m_Channel);
    EXPECT_TRUE(m_Audio->GetPlayingSources().empty());
    EXPECT_EQ(0.0f, PeakLevel(Mix(1)));
}

TEST_F(AudioTest, LoopingMainChannelGoesOnAndOneShotsEnd)
{
    StartAudio();
    // At 300 frames the clip outlasts the first block of 256 and ends 44 frames into the second.
    AudioClip& shortClip = LoadClip(LevelWav(0.5f, 300), 0);
    AudioSource& source = NewSource("looper", &shortClip);
    source.SetLoop(true);
    source.Play();
    source.PlayOneShot(shortClip, 0.5f);
    ASSERT_EQ(1u, source.GetOneShots().size());
    // Frame 10 of the first block has both channels in it: 0.5 + 0.5 * 0.5 = 0.75, times the
    // centre factor.
    std::vector<float> mixed = Mix(1);
    // The main channel and the one-shot at half its scale sound together, then only the main one loops on.
    EXPECT_NEAR(0.75f * kCentre, mixed[2 * 10], 1e-4f);
    mixed = Mix(3);
    // The one-shot still sounds in the first 44 frames of this mix, so the peak is taken from the
    // second block on.
    EXPECT_NEAR(0.5f * kCentre, PeakLevel(mixed, kBlock, 3 * kBlock), 1e-4f);
    // The update drops a one-shot that has ended from the source's list, while the looping main
    // channel keeps the source in the playing list.
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(1u, m_Audio->GetPlayingSources().size());
}

// A one-shot's channel volume is its own scale times the source's volume, and a later SetVolume
// reaches shots already sounding: 0.5 * 0.8 = 0.4, then 0.5 * 1.0 = 0.5.
TEST_F(AudioTest, OneShotVolumeFollowsTheSourceVolume)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0);
    AudioSource& source = NewSource("shots", &clip);
    source.SetVolume(0.8f);
    source.PlayOneShot(clip, 0.5f);
    float volume = 0;
    source.GetOneShots()[0]->channel->getVolume(&volume);
    EXPECT_FLOAT_EQ(0.4f, volume);
    source.SetVolume(1.0f);
    source.GetOneShots()[0]->channel->getVolume(&volume);
    EXPECT_FLOAT_EQ(0.5f, volume);
    // Volumes above 1 are clamped to 1.
    source.SetVolume(2.0f);
    EXPECT_EQ(1.0f, source.GetVolume());
    // Destroying the source stops its one-shots first: no channel names it afterwards.
    AudioKit::Channel* shot = source.GetOneShots()[0]->channel;
    // The channel pointer was copied beforehand, because the list of one-shots goes away with the
    // source.
    DestroyObjectWithComponents(&source.GetGameObject(), true);
    bool playing = true;
    EXPECT_EQ(AudioKit::kErrInvalidHandle, shot->isPlaying(&playing));
}

TEST_F(AudioTest, DelayedPlaysStartFromOneClockReading)
{
    // The run is recorded to a WAV file because the starts are compared with the clock, and frame
    // numbers in the file count from the beginning of the output.
    std::string path = AudioKitTest::TempPath("delayed.wav");
    StartAudio(path);
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0);
    AudioSource& first = NewSource("first", &clip);
    AudioSource& second = NewSource("second", &clip);
    // Panned hard to opposite sides, the two sources can be told apart in one stereo file.
    second.SetPan(1.0f);
    first.SetPan(-1.0f);
    // Two updates move the clock on before it is read, so the expected start is not simply frame
    // 0.
    Mix(2);
    unsigned long clock = DSPClock();
    first.Play(0);
    // 700 is two blocks of 256 and 188 samples, so the start has to fall inside a block, not on
    // its edge.
    second.Play(700);
    EXPECT_TRUE(second.IsPlaying());
    Mix(6);
    // The capture hangs on the manager's master group, so it is detached before the system closes,
    // and the manager is closed before the file is read.
    m_Capture.Detach();
    m_Audio->CloseAudio();
    int channels = 0, rate = 0;
    std::vector<float> frames = AudioKitTest::ReadWav(path, &channels, &rate);
    ASSERT_EQ(2, channels);
    EXPECT_EQ(44100, rate);
    // Left (the first source) sounds from the clock reading, right 700 samples later.
    long firstLeft = -1, firstRight = -1;
    for (size_t i = 0; i < frames.size() / 2; i++)
    {
        if (firstLeft < 0 && std::fabs(frames[i * 2]) > 1e-6f)
            firstLeft = long(i);
        if (firstRight < 0 && std::fabs(frames[i * 2 + 1]) > 1e-6f)
            firstRight = long(i);
    }
    EXPECT_EQ(long(clock), firstLeft);
    EXPECT_EQ(long(clock) + 700, firstRight);
    // A source panned hard to one side keeps its full 0.5 there, without the centre factor.
    EXPECT_NEAR(0.5f, frames[2 * (clock + 800)], 1e-4f);
    EXPECT_NEAR(0.5f, frames[2 * (clock + 800) + 1], 1e-4f);
    std::remove(path.c_str());
}

TEST_F(AudioTest, PlayTwiceBeforeTheUpdateTakesTheResumePath)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0);
    AudioSource& source = NewSource("twice", &clip);
    source.Play(100000);
    AudioKit::Channel* channel = source.m_Channel;
    // The second Play finds a channel already there, so it keeps that channel and does not
    // schedule the source again.
    source.Play(0);
    EXPECT_EQ(channel, source.m_Channel);
    EXPECT_EQ(1u, m_Audio->GetScheduledSources().size());
    // The source now stands once in each list, although it does not sound yet.
    EXPECT_EQ(1u, m_Audio->GetPlayingSources().size());
    // The scheduled delay still applies at the next update.
    EXPECT_EQ(0.0f, PeakLevel(Mix(2)));
}

TEST_F(AudioTest, PlayerPauseMovesExactlyThePlayingSources)
{
    StartAudio();
    // A low level, so that four sources added together, 0.4 before the centre factor, stay well
    // below full scale.
    AudioClip& clip = LoadClip(LevelWav(0.1f, 44100), 0);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 4; i++)
        sources.push_back(&NewSource("s" + std::to_string(i), &clip));
    for (int i = 0; i < 3; i++)
        sources[i]->Play();
    sources[3]->Play();
    Mix(1);
    // Stop ends the main channel, so the fourth source sounds only through the one-shot that
    // follows.
    sources[3]->Stop();
    sources[3]->PlayOneShot(clip, 1.0f);
    m_Audio->SetPause(true);
    // The source with only a one-shot is not counted among the paused ones, yet the pause silences
    // it too, and it is back in the sum of four after the pause.
    EXPECT_EQ(3u, m_Audio->GetPausedSources().size());
    EXPECT_EQ(0.0f, PeakLevel(Mix(1)));
    m_Audio->SetPause(false);
    EXPECT_TRUE(m_Audio->GetPausedSources().empty());
    EXPECT_EQ(4u, m_Audio->GetPlayingSources().size());
    EXPECT_NEAR(4 * 0.1f * kCentre, Mix(1)[0], 1e-4f);
}

TEST_F(AudioTest, DisabledSourceWarnsAndStillPlays)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0);
    AudioSource& source = NewSource("off", &clip);
    source.SetEnabled(false);
    // Cleared so that the warning found below can only come from Play.
    m_Log.Clear();
    source.Play();
    EXPECT_TRUE(m_Log.Has("Can not play a disabled audio source", kWarning));
    EXPECT_TRUE(source.IsPlaying());
}

// A source's channels sit in its wet group, or in its dry group when effects are bypassed.
// Changing the bypass moves a channel that is already playing; ignoring the listener volume moves
// both groups under another parent.
TEST_F(AudioTest, BypassAndIgnoreListenerVolumeMoveChannelsAndGroups)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0);
    AudioSource& source = NewSource("groups", &clip);
    source.Play();
    AudioKit::ChannelGroup* group = nullptr;
    source.m_Channel->getChannelGroup(&group);
    EXPECT_EQ(source.GetWetGroup(), group);
    source.SetBypassEffects(true);
    source.m_Channel->getChannelGroup(&group);
    EXPECT_EQ(source.GetDryGroup(), group);
    AudioKit::ChannelGroup* parent = nullptr;
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(m_Audio->GetMasterGroup(), parent);
    source.SetIgnoreListenerVolume(true);
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(m_Audio->GetListenerIndependentGroup(), parent);
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(m_Audio->GetListenerIndependentGroup(), parent);
    // The master group and its volume no longer reach it.
    AudioKitTest::BlockCapture independent;
    // The fixture's own capture hears only the master group, so a second one listens on the
    // independent group.
    independent.Attach(m_Audio->GetSystem(), m_Audio->GetListenerIndependentGroup());
    // Muting the master proves the routing: its capture falls silent while the independent group
    // still carries the source at its usual level.
    m_Audio->GetMasterGroup()->setVolume(0.0f);
    EXPECT_EQ(0.0f, PeakLevel(Mix(1)));
    EXPECT_NEAR(0.5f * kCentre, independent.Take()[0], 1e-4f);
}

TEST_F(AudioTest, LastEnabledListenerIsActiveAndRigidBodiesChooseTheFixedStep)
{
    StartAudio();
    AudioListener& first = NewListener("first");
    AudioListener& second = NewListener("second");
    EXPECT_EQ(&second, m_Audio->GetActiveListener());
    // With the newest listener disabled, the one enabled before it becomes active again.
    second.SetEnabled(false);
    EXPECT_EQ(&first, m_Audio->GetActiveListener());
    first.GetTransform().SetPosition(Vector3f(1, 2, 3));
    // An update settles the mode and hands the listener's position to the kit. Without a rigid
    // body above it the mode comes out as 2; under one it is 1.
    Mix(1);
    EXPECT_EQ(2, first.GetUpdateMode());
    AudioKit::Vector position;
    m_Audio->GetSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(3.0f, position.z);

    // Under a parent with a rigid body a listener or source updates only in the fixed step.
    GameObject& body = NewGameObject("body");
    AddComponent(body, ClassID_TestBody);
    AudioListener& riding = NewListener("riding");
    riding.GetTransform().SetParent(&body.GetTransform());
    AudioSource& source = NewSource("rider", nullptr);
    source.GetTransform().SetParent(&body.GetTransform());
    // The rider has no clip and never plays, so it is put into the playing list by hand for the
    // update to visit it.
    m_Audio->GetPlayingSources().push_back(source.m_Node);
    Mix(1);
    EXPECT_EQ(1, riding.GetUpdateMode());
    EXPECT_EQ(1, source.GetUpdateMode());
}

TEST_F(AudioTest, ThreeDSourcesAreAttenuatedByTheirRolloffAtTheListenersDistance)
{
    StartAudio();
    AudioListener& listener = NewListener("ear");
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0, true);
    AudioSource& source = NewSource("far", &clip);
    // A distance of 6 between 1 and 11 gives a gain of (11 - 6) / (11 - 1) = 0.5, so the clip's
    // 0.5 arrives as 0.25 before the centre factor.
    source.SetRolloffMode(1);
    source.SetMinDistance(1);
    source.SetMaxDistance(11);
    source.SetPanLevel(1.0f);
    source.GetTransform().SetPosition(Vector3f(0, 0, 6));
    Mix(1);
    source.Play();
    std::vector<float> mixed = Mix(2);
    // Linear roll-off halfway gives half the level; straight ahead it stays centred.
    EXPECT_NEAR(0.25f * kCentre, mixed[2 * (kBlock + 10)], 1e-3f);
    EXPECT_NEAR(mixed[2 * (kBlock + 10)], mixed[2 * (kBlock + 10) + 1], 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, listener.GetLastPosition().z);
}
