#pragma once
// The global audio manager: owns the kit system and its channel groups, keeps
// the playing, paused and scheduled sources, the listeners and the reverb
// zones, drives them every frame and fixed step, and pauses with the player.

#include <memory>
#include <string>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioSource;
class AudioListener;
class AudioReverbZone;
class GameObject;
class ScriptSampleArrays;

typedef ListNode<AudioSource> AudioSourceNode;
typedef ListNode<AudioListener> AudioListenerNode;
typedef ListNode<AudioReverbZone> AudioReverbZoneNode;

// Where the mixed sound goes; chosen at start-up by the launcher.
struct AudioOutputChoice
{
    int output = AudioKit::kOutputNoSound;
    std::string wavPath;
    int sampleRate = 44100;
};
void SetAudioOutputChoice(const AudioOutputChoice& choice);
const AudioOutputChoice& GetAudioOutputChoice();
// The chosen output stopped taking the mix (a sound file on a full disk), logged once as an
// error naming the file; cleared by SetAudioOutputChoice.
bool HasAudioOutputFailed();

// The log line of a failed kit call: prefix and the kit's text for the result.
std::string AudioErrorText(const char* prefix, int result);

class AudioManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(AudioManager)
public:
    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    // Installs the factory of script filters and the player's pause.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int awakeMode) override;
    void Update() override;
    void FixedUpdate() override;

    bool InitSystem();
    bool InitDevice();
    void CloseAudio();
    void ReinitializeAudio();
    void ProcessScheduledPlays();

    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }

    void AddPlayingSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void ScheduleSource(AudioSource& source, unsigned int delayLow, unsigned int delayHigh);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioListener* GetActiveListener() const;
    void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& forward,
                               const Vector3f& up);
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    static int GetSourceUpdateMode(GameObject* gameObject);

    // The kit's result goes to result when given, so that a caller on the loading thread need
    // not read the last error, which the main thread may be writing.
    AudioKit::Sound* CreateSound(const char* nameOrData, AudioKit::CreateSoundInfo info, unsigned int mode,
                                 bool useHardware, int* result = nullptr);
    AudioKit::Sound* CreateSoundFromWebStream(void* download, bool threeD, int type, int format, int frequency,
                                              int channels, bool streamed, const AudioKit::CreateSoundInfo& callbacks);
    AudioKit::Channel* PlaySound(AudioKit::Sound* sound, bool paused);

    AudioKit::System* GetSystem() const { return m_System; }
    AudioKit::ChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    AudioKit::ChannelGroup* GetListenerIndependentGroup() const { return m_IgnoreListenerGroup; }
    ScriptSampleArrays* GetScriptSampleArrays() const { return m_ScriptSampleArrays.get(); }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    // The roll-off scale the mixer thread reads; written under the kit's DSP lock.
    float GetMixerRolloffScale() const { return m_MixerRolloffScale; }

    float m_Volume;
    float m_RolloffScale;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_DSPBufferSize;

    typedef List<AudioSourceNode> SourceList;
    SourceList& GetPlayingSources() { return m_Sources; }
    SourceList& GetPausedSources() { return m_PausedSources; }
    SourceList& GetScheduledSources() { return m_ScheduledSources; }
    List<AudioListenerNode>& GetListeners() { return m_Listeners; }

private:
    bool StartupFailed(const char* prefix, int result, bool warning = false);
    void KeepError(int result);

    float m_AppliedVolume;
    float m_MixerRolloffScale;
    bool m_IsPaused;
    SourceList m_Sources;
    SourceList m_PausedSources;
    List<AudioListenerNode> m_Listeners;
    SourceList m_ScheduledSources;
    List<AudioReverbZoneNode> m_ReverbZones;
    AudioKit::System* m_System;
    AudioKit::ChannelGroup* m_MasterGroup;
    AudioKit::ChannelGroup* m_IgnoreListenerGroup;
    int m_ActiveSpeakerMode;
    unsigned int m_DriverCaps;
    int m_DriverSpeakerMode;
    std::string m_LastErrorText;
    int m_LastErrorCode;
    std::unique_ptr<ScriptSampleArrays> m_ScriptSampleArrays;
};

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kDebugPropertyMask);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
}

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// The kit's device-list callback.
int AudioSystemCallback(AudioKit::System* system, int type, void* data1, void* data2);
