#pragma once
// Filter components: kit units that process the sound of a source (on its wet
// group) or of the whole mix (a listener's, on the master group).

#include <vector>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"

enum
{
    ClassID_AudioFilter = 181,
    ClassID_AudioReverbFilter = 164,
};

class AudioFilter : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioFilter, Behaviour)
    DECLARE_OBJECT_SERIALIZE(AudioFilter)
public:
    static const int kNoUnit = 65536;

    AudioFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioFilter() override;

    void AwakeFromLoad(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The subclass's apply operation.
    void Update() override {}

    AudioKit::DSP* GetDSP();
    AudioKit::DSP* GetDSPIfExists() const { return m_DSP; }
    void ReleaseDSP();

protected:
    void CreateDSP();
    int m_DSPType;
    AudioKit::DSP* m_DSP;
};

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The kit's reverb property record of a preset: 0 off, 1 to 26 the environments.
const AudioKit::ReverbProperties& GetReverbPreset(int preset);
const int kReverbPresetCount = 27;

class AudioReverbFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioReverbFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE(AudioReverbFilter)
public:
    AudioReverbFilter(MemLabelId label, ObjectCreationMode mode);

    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void ApplyPreset();

    float m_DryLevel;
    float m_Room;
    float m_RoomHF;
    float m_RoomRolloff;
    float m_DecayTime;
    float m_DecayHFRatio;
    float m_ReflectionsLevel;
    float m_ReflectionsDelay;
    float m_ReverbLevel;
    float m_ReverbDelay;
    float m_Diffusion;
    float m_Density;
    float m_HFReference;
    float m_RoomLF;
    float m_LFReference;
    int m_ReverbPreset;
};

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

// The filter units of a game object's filter components and script filters, in component order.
void CollectFilterDSPs(GameObject* gameObject, std::vector<AudioKit::DSP*>& units, bool create);
// DSP::remove, then ChannelGroup::addDSP; failures are logged from the given source.
void AttachFilterDSP(AudioKit::DSP* unit, AudioKit::ChannelGroup* group, const char* source);
void LogAudioError(int result, const char* source);
