/*
 * Declares a component that keeps its stored playback settings beside the live kit objects they
 * act on: one main channel, a list of one-shot records, and a dry and a wet channel group. The
 * roll-off values sit in a struct of their own because the mixer thread reads them too, which puts
 * them under a lock rule the other settings do not share. Transfer is a template, so its body is
 * here, and it lists the settings that are stored. Channels, groups and one-shot records are not
 * in that list.
 */
#pragma once
// The component that plays sound at its game object: its clip on the main
// channel, more clips on one-shot channels, all through its dry and wet groups.

#include <cstdint>
#include <vector>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Numerics/Vector3.h"

class AudioSource;

// Ties one extra channel to its clip, a volume scale of its own and a source. The pointers are
// raw: a record neither frees its channel nor keeps its clip or source alive.
struct AudioSourceOneShot
{
    AudioKit::Channel* channel;
    AudioClip* clip;
    float volumeScale;
    AudioSource* source;
};

// What the mixer thread's roll-off reads of a source. The main thread writes
// it only while it holds the kit's DSP lock (under which the mixer runs).
struct AudioRolloffSettings
{
    int mode = 0;
    float minDistance = 1.0f;
    // With the default of 500, a distance of 125 reads the pan level and spread curves at 125 /
    // 500 = 0.25.
    float maxDistance = 500.0f;
    AnimationCurve curve;
};

class AudioSource : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE(AudioSource)
public:
    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Play(uint64_t delay = 0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop();
    bool IsPlaying();
    void Pause();
    void PauseOneShots();
    void UnpauseOneShots();
    void Cleanup();

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetPan(float pan);
    float GetMinDistance() const { return m_Rolloff.minDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_Rolloff.maxDistance; }
    void SetMaxDistance(float distance);
    int GetRolloffMode() const { return m_Rolloff.mode; }
    void SetRolloffMode(int mode);
    void SetConeInsideAngle(float angle);
    void SetConeOutsideAngle(float angle);
    void SetConeOutsideVolume(float volume);
    void SetBypassEffects(bool bypass);
    void SetIgnoreListenerVolume(bool ignore);
    void SetPanLevel(float level);
    void SetClip(AudioClip* clip);
    // Resolves the stored reference on each call, so no clip pointer is cached here.
    AudioClip* GetClip() const { return m_AudioClip.Dereference(); }
    // Only records the flag; it neither starts nor stops a sound.
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }

    // Distance roll-off, on the mixer thread under the DSP lock.
    float CalculateRolloffGain(float distance);
    // The live curve, not a copy. The mixer thread reads it, so a new curve goes in through
    // SetCustomRolloffCurve.
    AnimationCurve& GetCustomRolloffCurve() { return m_Rolloff.curve; }
    // Replaces the roll-off curve under the DSP lock.
    void SetCustomRolloffCurve(const AnimationCurve& curve);
    // Lies outside AudioRolloffSettings, as the spread curve does, so the lock rule stated there
    // does not speak of them.
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    // A view of the live list: adding or removing a one-shot while walking it can invalidate the
    // iterators.
    const std::vector<AudioSourceOneShot*>& GetOneShots() const { return m_OneShots; }
    int GetUpdateMode() const { return m_UpdateMode; }
    AudioKit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    bool GetPaused() const { return m_Paused; }

    // Read by the audio manager.
    AudioSourceNode m_Node;
    AudioKit::Channel* m_Channel;
    AudioSourceNode m_ScheduledNode;
    uint64_t m_ScheduledDelay;
    bool m_Paused;

private:
    void CreateChannelGroups();
    void ReleaseChannelGroups();
    void AssignChannelGroup(AudioKit::Channel* channel);
    bool GetFilterDSPs(std::vector<AudioKit::DSP*>& units, bool create);
    void AttachFilters();
    void ApplyChannelSettings();
    void UpdateChannels();
    bool Update3D(AudioKit::Channel* channel);
    void StopChannels();
    void WarnIfDisabled();
    void RepairCurves();
    template<class Apply> void ForEachChannel(Apply apply);
    static void OnAddComponent(Object* receiver, int messageID, MessageData& data);

    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AudioRolloffSettings m_Rolloff;
    float m_ConeInsideAngle;
    float m_ConeOutsideAngle;
    float m_ConeOutsideVolume;
    int m_Priority;
    float m_DopplerLevel;
    float m_Pan;
    float m_Pitch;
    float m_Volume;
    bool m_Loop;
    bool m_Mute;
    bool m_BypassEffects;
    std::vector<AudioSourceOneShot*> m_OneShots;
    PPtr<AudioClip> m_AudioClip;
    AudioKit::ChannelGroup* m_DryGroup;
    AudioKit::ChannelGroup* m_WetGroup;
    bool m_IgnoreListenerVolume;
    bool m_PlayOnAwake;
    int m_UpdateMode;
    Vector3f m_LastPosition;
    AudioKit::DSP* m_PlayingFilterDSP;
};

// The strings are the stored names and several differ from the members', such as Loop for m_Loop,
// so a renamed member keeps its string. The cone values, m_IgnoreListenerVolume and m_UpdateMode
// are not listed and so are not stored here.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // The one object reference among these fields, so it comes before the early return: a pass
    // that remaps references must still reach it.
    transfer.Transfer(m_AudioClip, "m_audioClip");
    // Tested at compile time, so the plain values below are not even instantiated for a remapping
    // transfer.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kDebugPropertyMask);
        // Pads after the single bool so that the float behind it starts aligned; the other bool
        // runs below end the same way.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_Rolloff.minDistance, "MinDistance");
        transfer.Transfer(m_Rolloff.maxDistance, "MaxDistance");
        transfer.Transfer(m_Pan, "Pan2D");
        transfer.TransferWithTypeString(m_Rolloff.mode, "rolloffMode", "SInt32");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Align();
        transfer.Transfer(m_Rolloff.curve, "rolloffCustomCurve");
        transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    }
}
