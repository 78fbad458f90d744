/*
 * Runs a whole audio manager without a sound device: each manager update mixes one block, and a
 * capture on the master group collects the frames, so tests can compare exact samples. StartAudio
 * has to come first, since loading clips, mixing and reading the clock all go through the manager
 * it makes. Clips are written and read back, so a test gets them as loading would leave them.
 * TearDown takes everything down in the reverse order of dependence: game objects, clips, capture,
 * manager.
 */
#include "Runtime/Audio/tests/AudioTestSupport.h"

#include <cmath>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"

ORVEX_REGISTER_TEST_CLASS(AudioManager)
ORVEX_REGISTER_TEST_CLASS(AudioClip)
ORVEX_REGISTER_TEST_CLASS(AudioBehaviour)
ORVEX_REGISTER_TEST_CLASS(AudioReverbFilter)
[[maybe_unused]] const int s_ListenerRegistration = AddTestClassRegistration(&RegisterClassWithCallbacks<AudioListener>);
// Nothing reads the constant; it exists so that its initialiser registers the class at start-up.
[[maybe_unused]] const int s_SourceRegistration = AddTestClassRegistration(&RegisterClassWithCallbacks<AudioSource>);

void AudioTest::SetUp()
{
    GameObjectTest::SetUp();
}

void AudioTest::StartAudio(const std::string& wavPath, int speakerMode)
{
    AudioOutputChoice choice;
    choice.output = wavPath.empty() ? AudioKit::kOutputNoSoundNRT : AudioKit::kOutputWavWriterNRT;
    choice.wavPath = wavPath;
    // The output choice and the manager's fields are set before AwakeFromLoad, after which the
    // system must exist.
    SetAudioOutputChoice(choice);
    // Instance ID 0 makes Produce assign a fresh negative ID and enter the manager in the ID map.
    m_Audio = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, kMemDefault, kCreateObjectDefault));
    m_Audio->m_DSPBufferSize = kBlock;
    m_Audio->m_DefaultSpeakerMode = speakerMode;
    SetManagerByIndex(ManagerContext::kAudioManager, m_Audio);
    m_Audio->AwakeFromLoad(0);
    ASSERT_NE(nullptr, m_Audio->GetSystem());
    m_Capture.Attach(m_Audio->GetSystem(), m_Audio->GetMasterGroup());
}

void AudioTest::TearDown()
{
    // The base class goes first, so that the sources are gone before the clips they use.
    GameObjectTest::TearDown();
    std::vector<Object*> clips;
    // The clips are gathered before any is destroyed, because destroying one changes the map being
    // searched.
    Object::FindObjectsOfType(ClassID(AudioClip), &clips);
    for (Object* clip : clips)
        DestroyOneObject(clip);
    // Null when the test never called StartAudio.
    if (m_Audio)
    {
        m_Capture.Detach();
        DestroyOneObject(m_Audio);
        SetManagerByIndex(ManagerContext::kAudioManager, nullptr);
    }
    // Back to the default choice, so one test's WAV path does not carry over to the next.
    SetAudioOutputChoice(AudioOutputChoice());
}

AudioClip& AudioTest::LoadClip(const std::vector<uint8_t>& encoded, int loadType, bool threeD, const std::string& name)
{
    AudioClip* written = NewTestObject<AudioClip>();
    written->SetName(name.c_str());
    // As the importer stores it: the type of the encoded file.
    AudioKit::CreateSoundInfo info = {};
    // Bytes in memory have no file size to ask for, so the length is passed along.
    info.length = unsigned(encoded.size());
    AudioKit::Sound* probe = nullptr;
    // The probe is opened only to learn the format and is released at once; if it cannot be
    // opened, the clip keeps the type it was constructed with.
    if (m_Audio->GetSystem()->createSound(reinterpret_cast<const char*>(encoded.data()), AudioKit::kModeOpenMemory | AudioKit::kModeCreateStream, &info, &probe) == AudioKit::kOK)
    {
        probe->getFormat(&written->m_Type, nullptr, nullptr, nullptr);
        probe->release();
    }
    written->SetAudioData(encoded.data(), encoded.size());
    written->m_Stream = loadType;
    written->m_3D = threeD;
    std::vector<uint8_t> bytes = WriteObject(*written);
    // The written clip is gone before the second is made, so the result holds only what its
    // serialized bytes carry. TearDown destroys the returned clip.
    DestroyOneObject(written);
    AudioClip* clip = NewTestObject<AudioClip>();
    ReadObject(*clip, bytes);
    clip->AwakeFromLoad(0);
    return *clip;
}

std::vector<uint8_t> AudioTest::LevelWav(float value, size_t frames, int channels, int sfFormat)
{
    return AudioKitTest::Encode(sfFormat, channels, 44100, AudioKitTest::Constant(frames, channels, value));
}

AudioSource& AudioTest::NewSource(const std::string& name, AudioClip* clip, bool threeD)
{
    GameObject& go = NewGameObject(name);
    AudioSource& source = *static_cast<AudioSource*>(AddComponent(go, ClassID(AudioSource)));
    // Off, so that a source sounds only when the test starts it.
    source.SetPlayOnAwake(false);
    if (clip)
        source.SetClip(clip);
    return source;
}

AudioListener& AudioTest::NewListener(const std::string& name)
{
    GameObject& go = NewGameObject(name);
    return *static_cast<AudioListener*>(AddComponent(go, ClassID(AudioListener)));
}

std::vector<float> AudioTest::Mix(int updates)
{
    // Throws away frames from earlier updates. Mix(3) then returns 3 * 256 stereo frames, which is
    // 1536 floats.
    m_Capture.Take();
    for (int i = 0; i < updates; i++)
        m_Audio->Update();
    return m_Capture.Take();
}

unsigned long AudioTest::DSPClock()
{
    unsigned int high = 0, low = 0;
    m_Audio->GetSystem()->getDSPClock(&high, &low);
    // The kit hands out the clock in two 32-bit halves: high 1 and low 5 make 4294967301. This
    // needs an unsigned long of 64 bits.
    return (static_cast<unsigned long>(high) << 32) | low;
}

long FirstSoundingFrame(const std::vector<float>& frames)
{
    // Steps by stereo pairs, so a sound at index 7, the right side of the fourth frame, is
    // answered as frame 3.
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        if (std::fabs(frames[i]) > 1e-6f || std::fabs(frames[i + 1]) > 1e-6f)
            return long(i / 2);
    return -1;
}

float PeakLevel(const std::vector<float>& frames, size_t firstFrame, size_t endFrame)
{
    float peak = 0.0f;
    // The end frame is not included. The default of SIZE_MAX wraps to SIZE_MAX - 1 when doubled,
    // still past the end of any vector, so the whole vector is read.
    for (size_t i = firstFrame * 2; i < frames.size() && i < endFrame * 2; i++)
        peak = std::max(peak, std::fabs(frames[i]));
    return peak;
}
