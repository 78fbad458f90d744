// The audio bindings from scripts: script clips and their samples, sources,
// the delay conversion, and script filters run on the mixer thread.

#include <gtest/gtest.h>

#include <cmath>

#include "External/AudioKit/tests/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
const float kCentre = std::sqrt(0.5f);

// One manager for the process, mixing a 1024-frame block per update at 48 kHz.
AudioManager& Audio()
{
    static AudioManager* manager = [] {
        AudioOutputChoice choice;
        choice.output = AudioKit::kOutputNoSoundNRT;
        choice.sampleRate = 48000;
        SetAudioOutputChoice(choice);
        AudioManager* created =
            static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemDefault, kCreateObjectDefault));
        created->m_DSPBufferSize = 1024;
        SetManagerByIndex(ManagerContext::kAudioManager, created);
        created->AwakeFromLoad(0);
        return created;
    }();
    return *manager;
}

class AudioBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearCaptured();
        ASSERT_NE(nullptr, Audio().GetSystem());
        m_Capture.Attach(Audio().GetSystem(), Audio().GetMasterGroup());
    }
    void TearDown() override { m_Capture.Detach(); }

    std::vector<float> Mix(int updates)
    {
        m_Capture.Take();
        for (int i = 0; i < updates; i++)
            Audio().Update();
        return m_Capture.Take();
    }

    AudioSource* MakeSource(MonoObject* clip)
    {
        void* arguments[] = {clip};
        return ManagedWrapperToObject<AudioSource>(CallFixture("AudioCases", "MakeSource", arguments));
    }

    AudioKitTest::BlockCapture m_Capture;
};
}

TEST_F(AudioBindingTest, ScriptClipsReadAndWriteTheirSamples)
{
    EXPECT_EQ("", CallFixtureForString("AudioCases", "ScriptClipsAndSamples"));
}

TEST_F(AudioBindingTest, SourcePropertiesAndTheDelayInOutputSamples)
{
    MonoObject* clip = CallFixture("AudioCases", "StreamingClip");
    AudioSource* source = MakeSource(clip);
    ASSERT_NE(nullptr, source);
    void* arguments[] = {ObjectToManagedWrapper(source), clip};
    EXPECT_EQ("", CallFixtureForString("AudioCases", "SourceProperties", arguments));
    // 44100 samples at 44.1 kHz are 48000 samples of the 48 kHz output.
    EXPECT_EQ(48000u, source->m_ScheduledDelay);
    EXPECT_EQ(0.0f, source->GetPanLevelCurve().GetKey(0).value);
    void* destroy[] = {ObjectToManagedWrapper(source)};
    EXPECT_EQ("", CallFixtureForString("AudioCases", "DestroyedSourceRaises", destroy));
}

TEST_F(AudioBindingTest, StreamingScriptClipIsReadOnTheMixerThread)
{
    MonoObject* clip = CallFixture("AudioCases", "StreamingClip");
    AudioSource* source = MakeSource(clip);
    source->Play();
    std::vector<float> mixed = Mix(3);
    EXPECT_NEAR(0.25f * kCentre, mixed[2 * 2000], 1e-5f);
    MonoObject* calls = CallFixture("AudioCases", "ReaderCalls");
    EXPECT_GT(*static_cast<int*>(mono_object_unbox(calls)), 0);
    DestroyObjectWithComponents(&source->GetGameObject(), true);
}

TEST_F(AudioBindingTest, ScriptFilterRunsOnEveryBlockOfItsSource)
{
    MonoObject* clip = CallFixture("AudioCases", "StreamingClip");
    AudioSource* source = MakeSource(clip);
    MonoBoolean halving = 0;
    void* arguments[] = {ObjectToManagedWrapper(source), &halving};
    MonoObject* filter = CallFixture("AudioCases", "AddFilter", arguments);
    ASSERT_NE(nullptr, filter);
    source->Play();
    std::vector<float> mixed = Mix(3);
    EXPECT_NEAR(0.125f * kCentre, mixed[2 * 2000], 1e-5f);
    void* saw[] = {filter};
    EXPECT_EQ("3 2048 2", CallFixtureForString("AudioCases", "FilterSaw", saw));

    // Destroyed on the main thread, the filter is never called again and the sound passes unchanged.
    DestroyObjectWithComponents(ManagedWrapperToObject(filter, ClassID(MonoBehaviour)), true);
    EXPECT_NEAR(0.25f * kCentre, Mix(1)[10], 1e-5f);
    DestroyObjectWithComponents(&source->GetGameObject(), true);
}

TEST_F(AudioBindingTest, ThrowingFilterLeavesTheBlockAndLogsItsException)
{
    MonoObject* clip = CallFixture("AudioCases", "StreamingClip");
    AudioSource* source = MakeSource(clip);
    MonoBoolean throwing = 1;
    void* arguments[] = {ObjectToManagedWrapper(source), &throwing};
    CallFixture("AudioCases", "AddFilter", arguments);
    source->Play();
    ClearCaptured();
    std::vector<float> mixed = Mix(2);
    EXPECT_NEAR(0.25f * kCentre, mixed[2 * 1500], 1e-5f);
    int logged = 0;
    for (const CapturedLogEntry& entry : CapturedLog())
        logged += entry.message.find("filter failed") != std::string::npos;
    EXPECT_EQ(2, logged);
    DestroyObjectWithComponents(&source->GetGameObject(), true);
}
