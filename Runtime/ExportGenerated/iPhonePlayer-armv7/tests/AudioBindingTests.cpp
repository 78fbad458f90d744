// The audio bindings from scripts: script clips and their samples, sources,
// the delay conversion, script filters run on the mixer thread, and clips
// played from downloads.

#include <gtest/gtest.h>

#include <cmath>

#include <sndfile.h>

#include "External/AudioKit/tests/AudioKitTestSupport.h"
#include "PlatformDependent/iPhonePlayer/tests/LocalWebServer.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/tests/BindingTestEnvironment.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"

namespace
{
// About 0.7071, the share of a centred mono sound that each of two speakers gets at equal power. A
// sample of 0.25 is thus expected at about 0.1768 per channel.
const float kCentre = std::sqrt(0.5f);

// One manager for the process, mixing a 1024-frame block per update at 48 kHz.
AudioManager& Audio()
{
    // The static initializer runs once, on the first call, and the manager then lives as long as
    // the process. AwakeFromLoad stands last so that the output choice, the buffer size and the
    // registration are in place when it runs.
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
        // Stops the setup when there is no sound system, before the capture is attached to it.
        ASSERT_NE(nullptr, Audio().GetSystem());
        m_Capture.Attach(Audio().GetSystem(), Audio().GetMasterGroup());
    }
    void TearDown() override { m_Capture.Detach(); }

    // Discards what was captured earlier, then mixes the given number of blocks. Samples are
    // interleaved for two channels, so Mix(3) should give 3 * 1024 * 2 = 6144 values, and index 2
    // * n is the first channel of frame n.
    std::vector<float> Mix(int updates)
    {
        m_Capture.Take();
        for (int i = 0; i < updates; i++)
            Audio().Update();
        return m_Capture.Take();
    }

    // The script builds a GameObject around the source, so tests destroy the source's GameObject
    // and not just the component.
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

TEST_F(AudioBindingTest, AScriptClipIsMarkedToSurviveLevelLoads)
{
    AudioClip* clip = ManagedWrapperToObject<AudioClip>(CallFixture("AudioCases", "StreamingClip"));
    ASSERT_NE(nullptr, clip);
    EXPECT_TRUE(IsMarkedDontDestroyOnLoad(*clip));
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
    // The source is not touched natively after this call, as the script case takes charge of it.
    void* destroy[] = {ObjectToManagedWrapper(source)};
    EXPECT_EQ("", CallFixtureForString("AudioCases", "DestroyedSourceRaises", destroy));
}

TEST_F(AudioBindingTest, StreamingScriptClipIsReadOnTheMixerThread)
{
    MonoObject* clip = CallFixture("AudioCases", "StreamingClip");
    AudioSource* source = MakeSource(clip);
    source->Play();
    std::vector<float> mixed = Mix(3);
    // Frame 2000 lies in the second of the three blocks, so the level is checked past the start of
    // the sound.
    EXPECT_NEAR(0.25f * kCentre, mixed[2 * 2000], 1e-5f);
    MonoObject* calls = CallFixture("AudioCases", "ReaderCalls");
    // Only asks that the script's reader ran at all, because how many reads the mixer needs is not
    // fixed here.
    EXPECT_GT(*static_cast<int*>(mono_object_unbox(calls)), 0);
    DestroyObjectWithComponents(&source->GetGameObject(), true);
}

TEST_F(AudioBindingTest, ScriptFilterRunsOnEveryBlockOfItsSource)
{
    MonoObject* clip = CallFixture("AudioCases", "StreamingClip");
    AudioSource* source = MakeSource(clip);
    // The flag picks the filter's behaviour: 0 halves the samples, and 1, used in the next test,
    // throws.
    MonoBoolean halving = 0;
    void* arguments[] = {ObjectToManagedWrapper(source), &halving};
    MonoObject* filter = CallFixture("AudioCases", "AddFilter", arguments);
    ASSERT_NE(nullptr, filter);
    source->Play();
    std::vector<float> mixed = Mix(3);
    // The clip's 0.25 halved gives 0.125 before the centre factor.
    EXPECT_NEAR(0.125f * kCentre, mixed[2 * 2000], 1e-5f);
    void* saw[] = {filter};
    // Three updates bring three calls, each with 1024 frames * 2 channels = 2048 samples.
    EXPECT_EQ("3 2048 2", CallFixtureForString("AudioCases", "FilterSaw", saw));

    // Destroyed on the main thread, the filter is never called again and the sound passes unchanged.
    DestroyObjectWithComponents(ManagedWrapperToObject(filter, ClassID(MonoBehaviour)), true);
    // Index 10 is frame 5, so the very first block after the destruction must already be
    // unfiltered.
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
    // Cleared just before mixing, so the count below covers these two blocks alone.
    ClearCaptured();
    std::vector<float> mixed = Mix(2);
    EXPECT_NEAR(0.25f * kCentre, mixed[2 * 1500], 1e-5f);
    int logged = 0;
    for (const CapturedLogEntry& entry : CapturedLog())
        logged += entry.message.find("filter failed") != std::string::npos;
    // One exception per mixed block: a throwing filter is called again for the next block and not
    // dropped.
    EXPECT_EQ(2, logged);
    DestroyObjectWithComponents(&source->GetGameObject(), true);
}

namespace
{
// Half a second of a constant 0.5 at 44.1 kHz, mono. "/tone.wav" sends its first half, then
// waits at the server's gate before the rest; the other paths send everything at once.
class AudioDownloadBindingTest : public AudioBindingTest
{
protected:
    void SetUp() override
    {
        AudioBindingTest::SetUp();
        // 22050 samples at 44.1 kHz last half a second, far longer than the three blocks that
        // PlayedLevel mixes.
        m_Wav = AudioKitTest::Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, AudioKitTest::Constant(22050, 1, 0.5f));
        m_Server.Routes().Get("/tone.wav", [this](const httplib::Request&, httplib::Response& res) {
            // The server calls the provider again with the offset reached so far. The first call
            // sends bytes up to the half, and the next finds the offset there, waits at the gate
            // and sends the rest. The data must outlive the response, which it does as a member of
            // the fixture.
            res.set_content_provider(m_Wav.size(), "audio/wav", [this](size_t offset, size_t, httplib::DataSink& sink) {
                const size_t half = m_Wav.size() / 2;
                if (offset >= half)
                    m_Server.WaitAtGate();
                const size_t end = offset < half ? half : m_Wav.size();
                sink.write(reinterpret_cast<const char*>(m_Wav.data()) + offset, end - offset);
                return true;
            });
        });
        // The second path serves the same WAV bytes under an .ogg name, so its refusal later comes
        // from the URL and not from the content.
        for (const char* path : {"/whole.wav", "/tone.ogg"})
            m_Server.Routes().Get(path, [this](const httplib::Request&, httplib::Response& res) {
                res.set_content(std::string(m_Wav.begin(), m_Wav.end()), "audio/wav");
            });
        m_Server.Start();
    }
    void TearDown() override
    {
        // Clips go first, while the sound system and the server still exist. The gate is then
        // opened even if the test failed before doing so, since a handler waiting there would keep
        // its connection from ending. The base teardown runs last.
        for (AudioClip* clip : m_Clips)
            DestroyOneObject(clip);
        m_Server.OpenGate();
        EXPECT_TRUE(WaitForConnectionsToEnd());
        m_Server.Stop();
        AudioBindingTest::TearDown();
    }

    MonoObject* Get(const std::string& path)
    {
        void* arguments[] = {MonoStringNew(m_Server.URL(path).c_str())};
        return CallFixture("WWWCases", "Get", arguments);
    }
    // Reads the native pointer from the first field behind the object header. This holds only
    // while the managed WWW class keeps that pointer as its first field.
    static WWW& Native(MonoObject* www) { return **reinterpret_cast<WWW**>(reinterpret_cast<uint8_t*>(www) + sizeof(MonoObject)); }
    // The fixture method must return a bool, because the boxed result is read as one unchecked.
    bool Ask(const char* method, MonoObject* argument)
    {
        void* arguments[] = {argument};
        return *static_cast<bool*>(mono_object_unbox(CallFixture("WWWCases", method, arguments)));
    }
    // Remembers each clip it gets so that TearDown can destroy it. A refused clip is null and is
    // not recorded.
    MonoObject* Clip(MonoObject* www, bool stream)
    {
        MonoBoolean streamFlag = stream;
        void* arguments[] = {www, &streamFlag};
        MonoObject* clip = CallFixture("WWWCases", "Clip", arguments);
        if (clip)
            m_Clips.push_back(ManagedWrapperToObject<AudioClip>(clip));
        return clip;
    }
    // The level a 2D source playing the clip mixes, well inside its first block.
    float PlayedLevel(MonoObject* clip)
    {
        AudioSource* source = MakeSource(clip);
        source->Play();
        std::vector<float> mixed = Mix(3);
        DestroyObjectWithComponents(&source->GetGameObject(), true);
        // Returns 0 when too little was mixed, so the level check fails instead of reading past
        // the end.
        return mixed.size() > 2 * 2000 ? mixed[2 * 2000] : 0.0f;
    }

    std::vector<uint8_t> m_Wav;
    std::vector<AudioClip*> m_Clips;
    LocalWebServer m_Server;
};
}

// Uses the gate to hold the download at its half and asks for the clip in that state.
TEST_F(AudioDownloadBindingTest, ASampleClipIsReadyOnlyOnceItsDownloadIsComplete)
{
    MonoObject* www = Get("/tone.wav");
    ASSERT_NE(nullptr, www);
    // Waits for the first half to arrive. The closed gate keeps the rest back, so the checks that
    // follow see an unfinished download.
    ASSERT_TRUE(PumpUntil([&] { return Native(www).GetPartialSize() >= m_Wav.size() / 2; }));
    MonoObject* clip = Clip(www, false);
    ASSERT_NE(nullptr, clip);
    // Clip and download must know each other: the clip names its download, and the download hands
    // out the same clip.
    EXPECT_EQ(&Native(www), m_Clips.back()->GetDownload());
    EXPECT_EQ(m_Clips.back(), Native(www).GetAudioClip());
    EXPECT_LT(Native(www).GetProgress(), 1.0f);
    EXPECT_FALSE(Ask("ClipReady", clip));

    m_Server.OpenGate();
    // The script-side state is pumped until it reports the end, and only then may the same clip
    // turn ready.
    ASSERT_TRUE(PumpUntil([&] { return Ask("IsDone", www); }));
    EXPECT_TRUE(Ask("ClipReady", clip));
    void* check[] = {clip};
    EXPECT_EQ("", CallFixtureForString("WWWCases", "CheckClip", check));
    // Expected at 0.5 * 0.7071, about 0.3536.
    EXPECT_NEAR(0.5f * kCentre, PlayedLevel(clip), 1e-4f);
}

TEST_F(AudioDownloadBindingTest, StreamedAndDefaultClipsAndAnUnknownType)
{
    MonoObject* www = Get("/whole.wav");
    ASSERT_TRUE(PumpUntil([&] { return Ask("IsDone", www); }));
    MonoObject* streamed = Clip(www, true);
    ASSERT_NE(nullptr, streamed);
    EXPECT_TRUE(m_Clips.back()->IsStreamedDownload());
    EXPECT_TRUE(Ask("ClipReady", streamed));
    EXPECT_NEAR(0.5f * kCentre, PlayedLevel(streamed), 1e-4f);

    // The property form is 3D and not streamed.
    void* arguments[] = {www};
    MonoObject* byDefault = CallFixture("WWWCases", "DefaultClip", arguments);
    ASSERT_NE(nullptr, byDefault);
    // This clip was not made through the Clip helper, so it is added to the list by hand for
    // TearDown to destroy.
    m_Clips.push_back(ManagedWrapperToObject<AudioClip>(byDefault));
    EXPECT_TRUE(m_Clips.back()->m_3D);
    EXPECT_FALSE(m_Clips.back()->IsStreamedDownload());

    MonoObject* ogg = Get("/tone.ogg");
    ASSERT_TRUE(PumpUntil([&] { return Ask("IsDone", ogg); }));
    // Clears the log so that the message found below comes from this request.
    ClearCaptured();
    EXPECT_EQ(nullptr, Clip(ogg, false));
    const std::string expected =
        "Unable to determine the audio type from the URL (" + m_Server.URL("/tone.ogg") + ") . Please specify the type.";
    bool logged = false;
    for (const CapturedLogEntry& entry : CapturedLog())
        logged |= entry.message.find(expected) == 0;
    EXPECT_TRUE(logged);
    // After the refusal the download must be left without a clip as well.
    EXPECT_EQ(nullptr, Native(ogg).GetAudioClip());
}
