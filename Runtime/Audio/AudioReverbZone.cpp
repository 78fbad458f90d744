/*
 * Keeps one kit reverb in step with a transform, and a list of the zones that exist. InitReverb
 * creates the reverb and pushes its first state, UpdateReverb then copies position, distances and
 * properties to it, and ReleaseReverb gives it back; outside that span UpdateReverb does nothing.
 * The constructor and destructor maintain the list, which LoadedZones copies out.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>
#include <functional>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
std::vector<AudioReverbZone*>& Zones()
{
    static std::vector<AudioReverbZone*> zones;
    return zones;
}
}

AudioReverbZone::AudioReverbZone(Transform* transform) : m_Transform(transform), m_Node(this)
{
    Zones().push_back(this);
}

AudioReverbZone::~AudioReverbZone()
{
    ReleaseReverb();
    m_Node.RemoveFromList();
    Zones().erase(std::remove(Zones().begin(), Zones().end(), this), Zones().end());
}

std::vector<std::reference_wrapper<AudioReverbZone>> AudioReverbZone::LoadedZones()
{
    // A copy, so the caller may create zones while walking it; an entry dangles once its zone is
    // destroyed.
    std::vector<std::reference_wrapper<AudioReverbZone>> zones;
    for (AudioReverbZone* zone : Zones())
        zones.push_back(*zone);
    return zones;
}

AudioKit::ReverbProperties AudioReverbZone::GetReverbProperties(int preset) const
{
    if (preset >= 0 && preset < kReverbPresetCount)
        return GetReverbPreset(preset);
    // An index outside 0 to kReverbPresetCount - 1, such as -1, selects the user values; preset 0
    // supplies the fields not set below.
    AudioKit::ReverbProperties p = GetReverbPreset(0);
    p.room = m_Room;
    p.roomHF = m_RoomHF;
    p.roomLF = m_RoomLF;
    p.decayTime = m_DecayTime;
    p.decayHFRatio = m_DecayHFRatio;
    p.reflections = m_Reflections;
    p.reflectionsDelay = m_ReflectionsDelay;
    p.reverb = m_ReverbLevel;
    p.reverbDelay = m_ReverbDelay;
    p.hfReference = m_HFReference;
    p.lfReference = m_LFReference;
    p.diffusion = m_Diffusion;
    p.density = m_Density;
    return p;
}

void AudioReverbZone::UpdateReverb()
{
    if (!m_Reverb)
        return;
    Vector3f position = m_Transform ? m_Transform->GetPosition() : Vector3f(0, 0, 0);
    AudioKit::Vector at = {position.x, position.y, position.z};
    m_Reverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance);
    AudioKit::ReverbProperties properties = GetReverbProperties(m_ReverbPreset);
    m_Reverb->setProperties(&properties);
}

void AudioReverbZone::InitReverb()
{
    if (!m_Reverb)
    {
        // Without a manager or system m_Reverb stays null, and the next InitReverb tries again.
        AudioManager* manager = GetAudioManagerPtr();
        if (manager && manager->GetSystem())
            LogAudioError(manager->GetSystem()->createReverb(&m_Reverb), "Runtime/Audio/AudioReverbZone");
    }
    if (m_Reverb)
        m_Reverb->setActive(true);
    UpdateReverb();
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_Reverb)
        m_Reverb->release();
    m_Reverb = nullptr;
}
