#pragma once
// A 3D reverb of the kit at a transform's position, with inner and outer
// distances and a preset or user properties. The player does not register a
// zone component; this is the part the audio manager drives.

#include <vector>

#include "External/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"

class Transform;

class AudioReverbZone
{
public:
    explicit AudioReverbZone(Transform* transform);
    ~AudioReverbZone();
    AudioReverbZone(const AudioReverbZone&) = delete;
    AudioReverbZone& operator=(const AudioReverbZone&) = delete;

    AudioKit::ReverbProperties GetReverbProperties(int preset) const;
    void UpdateReverb();
    void InitReverb();
    void ReleaseReverb();
    // The per-frame hook.
    void Update() { UpdateReverb(); }

    AudioReverbZoneNode& GetNode() { return m_Node; }
    AudioKit::Reverb* GetReverb() const { return m_Reverb; }
    // Every zone that exists, in creation order.
    static std::vector<std::reference_wrapper<AudioReverbZone>> LoadedZones();

    Transform* m_Transform;
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = -1000, m_RoomHF = -100, m_RoomLF = 0;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int m_ReverbLevel = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f, m_LFReference = 250.0f;
    float m_Diffusion = 100.0f, m_Density = 100.0f;

private:
    AudioKit::Reverb* m_Reverb = nullptr;
    AudioReverbZoneNode m_Node;
};
