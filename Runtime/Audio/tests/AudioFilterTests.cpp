// Reverb filters and their presets, reverb zones, the script filter's place,
// the restart of the kit, and the manager's start-up choices.

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/tests/AudioTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
float Parameter(AudioKit::DSP* unit, int index)
{
    // Stays at -1 if the kit writes nothing, and none of the values expected below is -1.
    float value = -1;
    unit->getParameter(index, &value);
    return value;
}
}

TEST_F(AudioTest, ReverbFilterSendsItsPresetOrItsOwnValues)
{
    StartAudio();
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100), 0);
    AudioSource& source = NewSource("wet", &clip);
    AudioReverbFilter& reverb = *static_cast<AudioReverbFilter*>(AddComponent(source.GetGameObject(), ClassID_AudioReverbFilter));
    reverb.m_ReflectionsDelay = 0.05f;
    reverb.m_ReverbPreset = 1;
    reverb.Update();
    AudioKit::DSP* unit = reverb.GetDSP();
    ASSERT_NE(nullptr, unit);
    // Runs again now that the unit is known to exist, so the values read below have been sent to
    // it.
    reverb.Update();
    EXPECT_EQ(-1000.0f, Parameter(unit, AudioKit::kReverbRoom));
    EXPECT_EQ(-100.0f, Parameter(unit, AudioKit::kReverbRoomHF));
    EXPECT_FLOAT_EQ(1.49f, Parameter(unit, AudioKit::kReverbDecayTime));
    EXPECT_FLOAT_EQ(0.83f, Parameter(unit, AudioKit::kReverbDecayHFRatio));
    // The reflections delay set by hand still arrives, although the values above it come from
    // preset 1.
    EXPECT_FLOAT_EQ(0.05f, Parameter(unit, AudioKit::kReverbReflectionsDelay));

    // Preset 27 stands for the filter's own values, so m_Room reaches the unit.
    reverb.m_ReverbPreset = 27;
    reverb.m_Room = -500;
    reverb.Update();
    EXPECT_EQ(-500.0f, Parameter(unit, AudioKit::kReverbRoom));

    reverb.Reset();
    reverb.m_LFReference = 15000;
    reverb.m_HFReference = 10;
    reverb.m_ReflectionsDelay = 5;
    // Pulls 15000 down to 10000 and 10 up to 20, but leaves a reflections delay of 5 as it is.
    reverb.CheckConsistency();
    EXPECT_EQ(0.0f, reverb.m_RoomRolloff);
    EXPECT_EQ(10000.0f, reverb.m_LFReference);
    EXPECT_EQ(20.0f, reverb.m_HFReference);
    EXPECT_EQ(5.0f, reverb.m_ReflectionsDelay);

    // A filter on the source's game object sits on its wet group once it plays.
    source.Play();
    int count = 0;
    source.GetWetGroup()->getNumDSPs(&count);
    EXPECT_EQ(1, count);
    // Disabling bypasses the unit without taking it off.
    reverb.SetEnabled(false);
    bool bypass = false;
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    source.GetWetGroup()->getNumDSPs(&count);
    EXPECT_EQ(1, count);
    reverb.SetEnabled(true);
    unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    // Stopping takes the filter off the wet group, where disabling it only bypassed it.
    source.Stop();
    source.GetWetGroup()->getNumDSPs(&count);
    EXPECT_EQ(0, count);
}

// Adding the filter is enough: no Update or Play comes between the two counts. The master group
// may carry other units already, so the growth is checked and not the total.
TEST_F(AudioTest, ListenerPutsItsFiltersOnTheMasterGroup)
{
    StartAudio();
    AudioListener& listener = NewListener("ear");
    int before = 0;
    m_Audio->GetMasterGroup()->getNumDSPs(&before);
    AddComponent(listener.GetGameObject(), ClassID_AudioReverbFilter);
    int after = 0;
    m_Audio->GetMasterGroup()->getNumDSPs(&after);
    EXPECT_EQ(before + 1, after);
}

TEST_F(AudioTest, ReverbZonePropertiesAndRestart)
{
    StartAudio();
    GameObject& go = NewGameObject("zone");
    go.GetTransform().SetPosition(Vector3f(5, 0, 0));
    AudioReverbZone zone(&go.GetTransform());
    AudioKit::ReverbProperties row23 = zone.GetReverbProperties(23);
    EXPECT_EQ(-4000, row23.roomHF);
    EXPECT_EQ(1700, row23.reverb);
    zone.m_Room = -123;
    zone.m_DecayTime = 3.5f;
    // 27 builds the properties from the zone's own fields; the environment becomes -1 and the
    // flags are those of preset 0.
    AudioKit::ReverbProperties user = zone.GetReverbProperties(27);
    EXPECT_EQ(-1, user.environment);
    EXPECT_EQ(-123, user.room);
    EXPECT_EQ(3.5f, user.decayTime);
    EXPECT_EQ(GetReverbPreset(0).flags, user.flags);

    m_Audio->AddReverbZone(zone);
    // Chosen after the zone was added, so the reverb must take up the new preset when the kit
    // restarts.
    zone.m_ReverbPreset = 23;
    // Differs from the running mode, which makes AwakeFromLoad restart the kit.
    m_Audio->m_DefaultSpeakerMode = 1;
    // The capture hangs on the system and master group about to be restarted, so it lets go first.
    m_Capture.Detach();
    m_Audio->AwakeFromLoad(0);
    ASSERT_NE(nullptr, zone.GetReverb());
    bool active = false;
    zone.GetReverb()->getActive(&active);
    EXPECT_TRUE(active);
    AudioKit::Vector position;
    float minDistance = 0, maxDistance = 0;
    zone.GetReverb()->get3DAttributes(&position, &minDistance, &maxDistance);
    EXPECT_EQ(5.0f, position.x);
    EXPECT_EQ(zone.m_MaxDistance, maxDistance);
    AudioKit::ReverbProperties sent;
    zone.GetReverb()->getProperties(&sent);
    EXPECT_EQ(-4000, sent.roomHF);
    // The zone is a local, so the manager must forget it before it goes out of scope.
    m_Audio->RemoveReverbZone(zone);
    zone.ReleaseReverb();
}

TEST_F(AudioTest, SpeakerModeChangeRestartsTheKitAndRebuildsSources)
{
    StartAudio();
    // A stream from memory keeps its bytes, so the restart makes its sound again from them.
    AudioClip& clip = LoadClip(LevelWav(0.5f, 44100, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16), 1);
    AudioSource& source = NewSource("survivor", &clip);
    source.Play();
    Mix(1);
    EXPECT_EQ(2, m_Audio->GetActiveSpeakerMode());
    m_Audio->m_DefaultSpeakerMode = 1;
    m_Capture.Detach();
    m_Audio->AwakeFromLoad(0);
    EXPECT_EQ(1, m_Audio->GetActiveSpeakerMode());
    int outputs = 0;
    m_Audio->GetSystem()->getSoftwareFormat(nullptr, nullptr, &outputs, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, outputs);
    // The clip's sound exists again and the source stays stopped.
    EXPECT_EQ(44100u, clip.GetSampleCount());
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_NE(nullptr, source.GetWetGroup());
    // Detached before the restart, the capture must go onto the restarted kit's master group
    // before Mix can measure again.
    m_Capture.Attach(m_Audio->GetSystem(), m_Audio->GetMasterGroup());
    source.Play();
    EXPECT_GT(PeakLevel(Mix(1)), 0.0f);
}

TEST_F(AudioTest, StartUpChoicesOfTheManager)
{
    StartAudio(std::string(), 5);
    // The driver reports stereo: a 5.1 default starts the kit in stereo.
    int kitMode = 0;
    m_Audio->GetSystem()->getSpeakerMode(&kitMode);
    EXPECT_EQ(2, kitMode);
    // The manager keeps reporting the mode asked for, 5, while the kit itself runs in 2.
    EXPECT_EQ(5, m_Audio->GetActiveSpeakerMode());
    unsigned int length = 0;
    m_Audio->GetSystem()->getDSPBufferSize(&length, nullptr);
    EXPECT_EQ(kBlock, length);
    ASSERT_NE(nullptr, m_Audio->GetScriptSampleArrays());
    EXPECT_EQ(4096u, m_Audio->GetScriptSampleArrays()->GetPCMReaderCapacity());
    EXPECT_EQ(size_t(kBlock) * 8, m_Audio->GetScriptSampleArrays()->GetFilterCapacity());
    // The device-list callback selects the first driver.
    EXPECT_EQ(AudioKit::kOK, AudioSystemCallback(m_Audio->GetSystem(), 0, nullptr, nullptr));
    // A second callback type, again called directly with null data, must answer kOK as well.
    EXPECT_EQ(AudioKit::kOK, AudioSystemCallback(m_Audio->GetSystem(), 3, nullptr, nullptr));
}
