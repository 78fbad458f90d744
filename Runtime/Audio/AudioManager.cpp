/*
 * Owns the kit system and drives the audio objects through it. AwakeFromLoad starts the system and
 * applies the project settings, Update and FixedUpdate step the listed listeners and sources, and
 * CloseAudio and ReinitializeAudio take the kit down and bring it back when the speaker mode
 * changes. Sources wait in a scheduled list until the next Update starts them together, then move
 * to the playing list; a pause moves them to a third list. The lists link nodes that live inside
 * the listed objects, so an object must unlink its nodes before it dies.
 */
#include "Runtime/Audio/AudioManager.h"

#include <atomic>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioSourceRolloff.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Read only while InitSystem creates a kit system. A choice made later doesn't reach an existing
// system, not even through ReinitializeAudio, which closes the system but keeps the object.
AudioOutputChoice gOutputChoice;
// Atomic because the kit's callback sets it while other code may be reading it from another
// thread.
std::atomic<bool> gOutputFailed{false};
const unsigned int kStreamBufferBytes = 64000;
const int kChannelCount = 100;
const int kPCMReaderCapacity = 4096;
const char* const kManagerSource = "Runtime/Audio/AudioManager";

// The cast relies on the search returning objects of class T or derived from it, which is how
// AudioFilter, an abstract class, yields its concrete filters.
template<class T>
std::vector<T*> LoadedObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(T::GetClassIDStatic(), &objects);
    std::vector<T*> result;
    for (Object* object : objects)
        result.push_back(static_cast<T*>(object));
    return result;
}

AudioKit::Vector KitVector(const Vector3f& v) { return {v.x, v.y, v.z}; }
}

void SetAudioOutputChoice(const AudioOutputChoice& choice)
{
    gOutputChoice = choice;
    // A new choice starts without the failure of the previous one; otherwise the flag stays set
    // once raised.
    gOutputFailed = false;
}

bool HasAudioOutputFailed() { return gOutputFailed; }
const AudioOutputChoice& GetAudioOutputChoice() { return gOutputChoice; }

std::string AudioErrorText(const char* prefix, int result)
{
    return std::string(prefix) + AudioKit::ResultString(result);
}

// m_System starts null, which is what makes the first AwakeFromLoad start the kit. A buffer size
// of 0 makes InitDevice leave the kit's own size in place.
AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Volume(1.0f), m_RolloffScale(1.0f), m_SpeedOfSound(347.0f),
      m_DopplerFactor(1.0f), m_DefaultSpeakerMode(AudioKit::kSpeakerStereo), m_DSPBufferSize(0), m_AppliedVolume(1.0f),
      m_MixerRolloffScale(1.0f), m_IsPaused(false), m_System(nullptr), m_MasterGroup(nullptr),
      m_IgnoreListenerGroup(nullptr), m_ActiveSpeakerMode(AudioKit::kSpeakerStereo), m_DriverCaps(0),
      m_DriverSpeakerMode(AudioKit::kSpeakerStereo), m_LastErrorCode(0)
{
}

namespace
{
// The player's pause and resume reach every playing source.
class AudioPauseServices : public AudioServices
{
public:
    void SetAudioPause(bool pause) override
    {
        // A pause that arrives while no manager exists is dropped.
        if (AudioManager* audio = GetAudioManagerPtr())
            audio->SetPause(pause);
    }
};
AudioPauseServices gPauseServices;
}

void AudioManager::InitializeClass()
{
    RegisterScriptAudioFilters();
    InstallPlayerLoopService<AudioServices>(&gPauseServices);
}

void AudioManager::CleanupClass()
{
    // Withdraws the pointer to gPauseServices, so the player loop no longer calls into it after
    // this class is shut down.
    InstallPlayerLoopService<AudioServices>(nullptr);
}

AudioManager::~AudioManager()
{
    // Has to come before the release, because the units, groups and sounds it frees belong to this
    // system.
    CloseAudio();
    if (m_System)
        m_System->release();
    m_System = nullptr;
    // The nodes belong to sources, listeners and zones that may live longer than the manager. They
    // are unlinked, not deleted, so that none keeps pointing into a list that no longer exists.
    while (!m_ReverbZones.empty())
        m_ReverbZones.front().RemoveFromList();
    while (!m_ScheduledSources.empty())
        m_ScheduledSources.front().RemoveFromList();
    while (!m_Listeners.empty())
        m_Listeners.front().RemoveFromList();
    while (!m_PausedSources.empty())
        m_PausedSources.front().RemoveFromList();
    while (!m_Sources.empty())
        m_Sources.front().RemoveFromList();
}

void AudioManager::KeepError(int result)
{
    m_LastErrorCode = result;
    m_LastErrorText = AudioKit::ResultString(result);
}

// Returns true on failure, so a caller can test and leave in one line. The warning flag lowers the
// log level but not the return value; a caller that can go on ignores the result, as InitDevice
// does for the speaker mode.
bool AudioManager::StartupFailed(const char* prefix, int result, bool warning)
{
    if (result == AudioKit::kOK)
        return false;
    KeepError(result);
    WriteLogEntryStr(AudioErrorText(prefix, result), 0, kManagerSource, 0, warning ? kWarning : kError, 0, 0);
    return true;
}

// Settles output, speaker mode and buffer size before init opens the device with them. Any failure
// except that of the speaker mode ends the start.
bool AudioManager::InitDevice()
{
    int drivers = 0;
    if (StartupFailed("Audio kit failed to getting number of drivers fails ... ", m_System->getNumDrivers(&drivers)))
        return false;
    // A machine without a sound device gets the no-sound output, so the rest of the audio code can
    // run as usual. With one or more drivers the second test isn't reached and the output stays as
    // chosen.
    if (drivers == 0 &&
        StartupFailed("Audio kit failed to initialize nosound device... ", m_System->setOutput(AudioKit::kOutputNoSound)))
        return false;
    int driver = 0;
    m_System->getDriver(&driver);
    if (StartupFailed("Audio kit failed to get driver capabilities ... ",
                      m_System->getDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &m_DriverSpeakerMode)))
        return false;
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    // Falls back to the driver's mode when its value is lower than the wanted one: surround on a
    // stereo driver becomes stereo. Prologic is exempt and is requested whatever the driver
    // reports.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != AudioKit::kSpeakerPrologic)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    StartupFailed("Audio kit failed to set speaker mode ... ", m_System->setSpeakerMode(m_ActiveSpeakerMode), true);
    if (m_DSPBufferSize != 0 &&
        StartupFailed("Audio kit failed to set DSP Buffer size ... ", m_System->setDSPBufferSize(unsigned(m_DSPBufferSize), 4)))
        return false;
    if (StartupFailed("Audio kit failed to initialize ... ", m_System->init(kChannelCount, 0, nullptr)))
        return false;
    return true;
}

// Used for the first start and for restarts. On a restart m_System still exists, so creation and
// the output choice are skipped, while the device, callbacks and groups are set up again.
bool AudioManager::InitSystem()
{
    if (!m_System)
    {
        if (StartupFailed("Audio kit failed to initialize ... ", AudioKit::System_Create(&m_System)))
            return false;
        // The launcher's choice of output applies to a new kit system.
        m_System->setOutput(gOutputChoice.output);
        if (!gOutputChoice.wavPath.empty())
            m_System->setOutputFile(gOutputChoice.wavPath.c_str());
        m_System->setSoftwareFormat(gOutputChoice.sampleRate);
    }
    if (!InitDevice())
        return false;
    if (StartupFailed("Audio kit failed to initialize ... ",
                      m_System->setStreamBufferSize(kStreamBufferBytes, AudioKit::kTimeRawBytes)))
        return false;
    if (StartupFailed("Audio kit failed to setup system callbacks ... ", m_System->setCallback(AudioSystemCallback)))
        return false;
    if (StartupFailed("Audio kit failed to setup channel callbacks ... ", m_System->set3DRolloffCallback(AudioRolloffCallback)))
        return false;
    if (StartupFailed("Audio kit failed to setup channel groups ... ", m_System->getMasterChannelGroup(&m_MasterGroup)))
        return false;
    if (StartupFailed("Audio kit failed to setup channel groups ... ", m_System->createChannelGroup(nullptr, &m_IgnoreListenerGroup)))
        return false;
    m_IgnoreListenerGroup->setVolume(1.0f);
    // Records the wanted mode rather than the one the driver allowed. AwakeFromLoad compares this
    // field with the setting; if it held stereo while the setting asked for surround, each later
    // AwakeFromLoad would restart the audio.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    unsigned int bufferLength = 0;
    m_System->getDSPBufferSize(&bufferLength, nullptr);
    int outputChannels = 0, maxInputChannels = 0;
    m_System->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    // Sized for one whole DSP buffer at the larger of the two channel counts: 1024 frames with 2
    // outputs and up to 6 inputs give 6144 samples. The arrays depend on the device, so CloseAudio
    // drops them and each start builds new ones.
    m_ScriptSampleArrays = std::make_unique<ScriptSampleArrays>(
        kPCMReaderCapacity, int(bufferLength) * std::max(outputChannels, maxInputChannels));
    return true;
}

void AudioManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Only a missing system is started here; later calls reapply the settings to the running one.
    if (!m_System)
    {
        InitSystem();
        m_IsPaused = false;
        if (!m_System)
            return;
    }
    // True when the setting has changed since the last start. A restart is needed because the
    // speaker mode is handed over before the device is opened.
    if (m_ActiveSpeakerMode != m_DefaultSpeakerMode)
    {
        ReinitializeAudio();
        if (!m_System)
            return;
    }
    // The volume and 3D settings follow a possible restart, since the restart fetches the master
    // group anew.
    m_AppliedVolume = m_Volume;
    AudioKit::ChannelGroup* master = nullptr;
    if (m_System->getMasterChannelGroup(&master) == AudioKit::kOK && master)
        master->setVolume(m_AppliedVolume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
    // The mixer's copy of the rolloff scale changes under the DSP lock, so it doesn't change in
    // the middle of a mix.
    m_System->lockDSP();
    m_MixerRolloffScale = m_RolloffScale;
    m_System->unlockDSP();
}

// Frees what hangs on the kit from the users inwards: sources, filter units and reverbs first,
// then the group, then the clips' sounds, and the system last. Releasing sounds earlier would pull
// them from under sources still playing them. The system object survives for a later InitSystem;
// the destructor releases it.
void AudioManager::CloseAudio()
{
    if (m_System)
    {
        for (AudioSource* source : LoadedObjects<AudioSource>())
            source->Cleanup();
        for (AudioListener* listener : LoadedObjects<AudioListener>())
            listener->ReleaseFilters();
        // No unit may outlive the kit system: filters that sit on neither a source nor a listener too.
        for (AudioFilter* filter : LoadedObjects<AudioFilter>())
            filter->ReleaseDSP();
        for (MonoBehaviour* behaviour : LoadedObjects<MonoBehaviour>())
            if (ScriptAudioFilter* script = behaviour->GetAudioCustomFilter())
                static_cast<AudioCustomFilter*>(script)->Cleanup();
        for (AudioReverbZone& zone : AudioReverbZone::LoadedZones())
            zone.ReleaseReverb();
        if (m_IgnoreListenerGroup)
            m_IgnoreListenerGroup->release();
        m_IgnoreListenerGroup = nullptr;
        // The master group was fetched from the kit, not created here, so its pointer is just
        // dropped, while the other group is released.
        m_MasterGroup = nullptr;
        for (AudioClip* clip : LoadedObjects<AudioClip>())
            clip->ReleaseSounds();
        m_System->close();
    }
    m_ScriptSampleArrays.reset();
}

// Restores things in order of need: clips get their sounds back before sources wake, and script
// filters get their units before sources and listeners set up their chains. Listeners and zones
// come from the manager's lists, so only registered ones are restored.
void AudioManager::ReinitializeAudio()
{
    CloseAudio();
    InitSystem();
    for (AudioClip* clip : LoadedObjects<AudioClip>())
        clip->ReloadForReinitialize();
    for (MonoBehaviour* behaviour : LoadedObjects<MonoBehaviour>())
        if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(behaviour->GetAudioCustomFilter()))
            if (AudioKit::DSP* dsp = filter->GetOrCreateDSP())
                dsp->setBypass(!behaviour->GetEnabled());
    for (AudioSource* source : LoadedObjects<AudioSource>())
        source->AwakeFromLoad(0);
    for (AudioListenerNode& node : m_Listeners)
        node->ApplyFilters();
    for (AudioReverbZoneNode& node : m_ReverbZones)
        node->InitReverb();
}

// Starts all waiting sources against a single reading of the DSP clock. The lock keeps the mixer
// from advancing between the first and the last of them, so sources with equal delays begin
// together.
void AudioManager::ProcessScheduledPlays()
{
    m_System->lockDSP();
    unsigned int high = 0, low = 0;
    m_System->getDSPClock(&high, &low);
    // The kit hands out the 64-bit clock in two halves: high 1 and low 5 make 4294967301.
    uint64_t clock = (uint64_t(high) << 32) | low;
    for (SourceList::iterator i = m_ScheduledSources.begin(); i != m_ScheduledSources.end();)
    {
        AudioSource& source = **i;
        ++i;
        if (source.m_Channel)
        {
            if (source.m_ScheduledDelay != 0)
            {
                // Adding in 64 bits carries into the high half: clock 4294967000 plus delay 1000
                // is 4294968000, sent as high 1 and low 704. The start time is set before the
                // channel is unpaused, or it would begin at once.
                uint64_t start = clock + source.m_ScheduledDelay;
                source.m_Channel->setDelay(AudioKit::kDelayDSPClockStart, unsigned(start >> 32), unsigned(start));
            }
            // Uses the source's own flag, so one that was paused while waiting stays silent.
            source.m_Channel->setPaused(source.m_Paused);
        }
        // Goes in through m_Node, a different node from the one being walked, so the scheduled
        // list stays intact until it is emptied below. A source without a channel moves over too.
        m_Sources.push_back(source.m_Node);
    }
    m_System->unlockDSP();
    while (!m_ScheduledSources.empty())
        m_ScheduledSources.front().RemoveFromList();
}

void AudioManager::Update()
{
    if (!m_System)
        return;
    // Runs first so that sources started now get their Update in the same frame. The kit's own
    // update comes last and sees this frame's positions.
    ProcessScheduledPlays();
    for (AudioListenerNode& node : m_Listeners)
        node->Update();
    for (SourceList::iterator i = m_Sources.begin(); i != m_Sources.end();)
    {
        AudioSource& source = **i;
        // The iterator moves on before the call, because a source that stops may take its own node
        // off the list during its update.
        ++i;
        source.Update();
    }
    for (AudioReverbZoneNode& node : m_ReverbZones)
        node->Update();
    m_System->update();
}

void AudioManager::FixedUpdate()
{
    if (!m_System)
        return;
    // Objects moved by physics are followed here; starting scheduled sources and updating the kit
    // are left to Update.
    for (AudioListenerNode& node : m_Listeners)
        node->FixedUpdate();
    for (SourceList::iterator i = m_Sources.begin(); i != m_Sources.end();)
    {
        AudioSource& source = **i;
        ++i;
        source.FixedUpdate();
    }
}

// A pause moves playing sources from m_Sources to m_PausedSources, so Update no longer visits them
// and a resume knows which ones to restart. Sources that weren't playing stay where they are and
// aren't started by the resume.
void AudioManager::SetPause(bool pause)
{
    m_IsPaused = pause;
    if (pause)
    {
        std::vector<AudioSource*> visited;
        for (SourceList::iterator i = m_Sources.begin(); i != m_Sources.end();)
        {
            AudioSource& source = **i;
            ++i;
            // Remembers each source before it can change lists; walking m_Sources afterwards would
            // miss the paused ones, whose one-shots have to stop as well.
            visited.push_back(&source);
            if (source.IsPlaying())
            {
                source.Pause();
                m_PausedSources.push_back(source.m_Node);
            }
        }
        for (AudioSource* source : visited)
            source->PauseOneShots();
        return;
    }
    // Play must take the source off this list, as ScheduleSource does by unlinking m_Node; the
    // loop ends only when the list is empty.
    while (!m_PausedSources.empty())
        m_PausedSources.front()->Play(0);
    for (AudioSourceNode& node : m_Sources)
        node->UnpauseOneShots();
}

void AudioManager::AddPlayingSource(AudioSource& source) { m_Sources.push_back(source.m_Node); }

// Clears both nodes, so the source is dropped whether it is waiting, playing or paused.
void AudioManager::RemoveSource(AudioSource& source)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_Node.RemoveFromList();
}

// Takes the source off the playing or paused list until the next Update starts it. The delay
// counts in DSP clock units from that moment, not from this call, and 0 means no delay.
void AudioManager::ScheduleSource(AudioSource& source, unsigned int delayLow, unsigned int delayHigh)
{
    source.m_Node.RemoveFromList();
    source.m_ScheduledDelay = (uint64_t(delayHigh) << 32) | delayLow;
    m_ScheduledSources.push_back(source.m_ScheduledNode);
}

void AudioManager::AddListener(AudioListener& listener) { m_Listeners.push_back(listener.GetNode()); }
void AudioManager::RemoveListener(AudioListener& listener) { listener.GetNode().RemoveFromList(); }

// The listener added last wins; when it leaves, the one added before it takes over. Null when
// there is none.
AudioListener* AudioManager::GetActiveListener() const
{
    return m_Listeners.empty() ? nullptr : m_Listeners.back().GetData();
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                                         const Vector3f& up)
{
    if (!m_System)
        return;
    AudioKit::Vector p = KitVector(position), v = KitVector(velocity), f = KitVector(forward), u = KitVector(up);
    m_System->set3DListenerAttributes(0, &p, &v, &f, &u);
}

void AudioManager::AddReverbZone(AudioReverbZone& zone) { m_ReverbZones.push_back(zone.GetNode()); }
void AudioManager::RemoveReverbZone(AudioReverbZone& zone) { zone.GetNode().RemoveFromList(); }

// Returns 1, follow in FixedUpdate, when the object or any ancestor has a Rigidbody, since physics
// then moves it in fixed steps. Otherwise, and for a null object, returns 2, follow in Update.
int AudioManager::GetSourceUpdateMode(GameObject* gameObject)
{
    if (!gameObject)
        return 2;
    if (gameObject->QueryComponentByClassID(ClassID(Rigidbody)))
        return 1;
    Transform* transform = gameObject->QueryTransform();
    for (Transform* father = transform ? transform->GetParent() : nullptr; father; father = father->GetParent())
        if (father->GetGameObjectPtr() && father->GetGameObjectPtr()->QueryComponentByClassID(ClassID(Rigidbody)))
            return 1;
    return 2;
}

// Takes info by value, so the changes below don't reach the caller's record. Returns null on
// failure and keeps the error; kitResult is filled in once the kit has been asked.
AudioKit::Sound* AudioManager::CreateSound(const char* nameOrData, AudioKit::CreateSoundInfo info, unsigned int mode,
                                           bool useHardware, int* kitResult)
{
    if (!m_System)
        return nullptr;
    if (mode & AudioKit::kModeCreateStream)
    {
        if (info.suggestedSoundType == AudioKit::kTypeMPEG)
            info.suggestedSoundType = AudioKit::kTypeAudioQueue;
        info.audioQueuePolicy = useHardware ? 0 : 1;
    }
    AudioKit::Sound* sound = nullptr;
    int result = m_System->createSound(nameOrData, mode, &info, &sound);
    // A format error gets one more try as plain MPEG, which covers streams switched to the audio
    // queue type above. The second result replaces the first, also in kitResult.
    if (result == AudioKit::kErrFormat)
    {
        info.suggestedSoundType = AudioKit::kTypeMPEG;
        result = m_System->createSound(nameOrData, mode, &info, &sound);
    }
    if (kitResult)
        *kitResult = result;
    if (result != AudioKit::kOK)
    {
        KeepError(result);
        return nullptr;
    }
    sound->setMode(AudioKit::kModeLoopOff);
    return sound;
}

// Starts from the caller's record, so its callbacks are kept while the format fields are
// overwritten. The download pointer is passed as user data and also in place of a file name.
AudioKit::Sound* AudioManager::CreateSoundFromWebStream(void* download, bool threeD, int type, int format, int frequency,
                                                        int channels, bool streamed,
                                                        const AudioKit::CreateSoundInfo& callbacks)
{
    if (!m_System)
        return nullptr;
    AudioKit::CreateSoundInfo info = callbacks;
    info.recordSize = sizeof(info);
    info.channelCount = channels;
    info.defaultFrequency = frequency;
    info.format = format;
    info.decodeBufferSize = 16384;
    info.userData = download;
    info.suggestedSoundType = type;
    unsigned int mode = (streamed ? AudioKit::kModeCreateStream : AudioKit::kModeCreateSample) |
                        (threeD ? (AudioKit::kModeSoftware | AudioKit::kMode3D) : (AudioKit::kModeSoftware | AudioKit::kMode2D)) |
                        AudioKit::kModeLoopNormal | AudioKit::kModeCustomRolloff;
    if (type == AudioKit::kTypeMPEG)
        mode |= AudioKit::kModeMPEGSearch;
    else
    {
        mode |= AudioKit::kModeIgnoreTags;
        // Raw data carries no header, so format, channels and frequency have to come from the
        // record filled in above.
        if (type == AudioKit::kTypeRaw)
            mode |= AudioKit::kModeOpenRaw;
    }
    AudioKit::Sound* sound = nullptr;
    int result = m_System->createSound(static_cast<const char*>(download), mode, &info, &sound);
    if (result != AudioKit::kOK)
    {
        KeepError(result);
        return nullptr;
    }
    // The sound is opened with looping on and then switched off, so it plays once unless looping
    // is set later.
    sound->setMode(AudioKit::kModeLoopOff);
    return sound;
}

// Starting paused gives the caller time to set up the channel before anything is heard;
// ProcessScheduledPlays lifts the pause for scheduled sources.
AudioKit::Channel* AudioManager::PlaySound(AudioKit::Sound* sound, bool paused)
{
    if (!m_System || !sound)
        return nullptr;
    AudioKit::Channel* channel = nullptr;
    int result = m_System->playSound(-1, sound, paused, &channel);
    if (result != AudioKit::kOK)
    {
        KeepError(result);
        return nullptr;
    }
    return channel;
}

int AudioSystemCallback(AudioKit::System* system, int type, void* data1, void* data2)
{
    // Both data pointers are read as text here: the output that failed and the reason. The flag is
    // raised before logging.
    if (type == AudioKit::kSystemCallbackOutputFailed)
    {
        gOutputFailed = true;
        const std::string message = std::string("Cannot write the sound to ") + static_cast<const char*>(data1) + ": " +
                                    static_cast<const char*>(data2);
        WriteLogEntry(message.c_str(), 0, "Runtime/Audio/AudioManager.Callbacks", 0, kError, 0, 0);
        return AudioKit::kOK;
    }
    if (type != AudioKit::kSystemCallbackDeviceListChanged)
        return AudioKit::kOK;
    int drivers = 0;
    int result = system->getNumDrivers(&drivers);
    // With no driver left there is nothing to switch to; otherwise the first driver in the changed
    // list is taken.
    if (result != AudioKit::kOK || drivers == 0)
        return result;
    result = system->setDriver(0);
    if (result != AudioKit::kOK)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "Audio kit failed to initialize default device...(%s)", AudioKit::ResultString(result));
        WriteLogEntry(message, 0, "Runtime/Audio/AudioManager.Callbacks", 0, kError, 0, 0);
    }
    return result;
}

// Dereferences without a test, so it suits only code that runs while the manager exists. Start-up
// and shutdown paths use the pointer form and check for null.
AudioManager& GetAudioManager() { return *GetAudioManagerPtr(); }
AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(GetManagerByIndex(ManagerContext::kAudioManager)); }

IMPLEMENT_CLASS(AudioManager)
IMPLEMENT_OBJECT_SERIALIZE(AudioManager)
