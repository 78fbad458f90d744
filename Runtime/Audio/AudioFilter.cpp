/*
 * Keeps at most one kit DSP unit for a filter component and feeds it the component's settings.
 * GetDSP creates the unit on first use, CollectFilterDSPs gathers the units of a game object, and
 * AttachFilterDSP puts a unit on a channel group. Enabling and disabling a filter only switch the
 * unit's bypass. AudioReverbFilter first copies its chosen preset into its own fields and then
 * sends the fields to the unit. The unit belongs to its component and is released with it, or
 * earlier when the kit system closes.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Row 0 is the off setting; rows 1 to 26 the environments, in the kit's order.
// instance, environment, env. diffusion, room, room HF, room LF, decay, decay HF, decay LF, reflections,
// reflections delay, reverb, reverb delay, modulation time, modulation depth, HF ref, LF ref, diffusion, density, flags
const AudioKit::ReverbProperties kPresets[kReverbPresetCount] = {
    {0, -1, 1.00f, -10000, -10000, 0, 1.00f, 1.00f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.000f, 5000, 250, 0, 0, 0x33f},
    {0, 0, 1.00f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 1, 1.00f, -1000, -6000, 0, 0.17f, 0.10f, 1.0f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 2, 0.79f, -1000, -454, 0, 0.40f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 3, 1.00f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.000f, 5000, 250, 60, 100, 0x3f},
    {0, 4, 1.00f, -1000, -6000, 0, 0.50f, 0.10f, 1.0f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 5, 1.00f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 6, 1.00f, -1000, -476, 0, 4.32f, 0.59f, 1.0f, -789, 0.020f, -289, 0.030f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 7, 1.00f, -1000, -500, 0, 3.92f, 0.70f, 1.0f, -1230, 0.020f, -2, 0.029f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 8, 1.00f, -1000, 0, 0, 2.91f, 1.30f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 9, 1.00f, -1000, -698, 0, 7.24f, 0.33f, 1.0f, -1166, 0.020f, 16, 0.030f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 10, 1.00f, -1000, -1000, 0, 10.05f, 0.23f, 1.0f, -602, 0.020f, 198, 0.030f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 11, 1.00f, -1000, -4000, 0, 0.30f, 0.10f, 1.0f, -1831, 0.002f, -1630, 0.030f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 12, 1.00f, -1000, -300, 0, 1.49f, 0.59f, 1.0f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 13, 1.00f, -1000, -237, 0, 2.70f, 0.79f, 1.0f, -1214, 0.013f, 395, 0.020f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 14, 0.50f, -1000, -270, 0, 1.49f, 0.86f, 1.0f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.000f, 5000, 250, 50, 100, 0x3f},
    {0, 15, 1.00f, -1000, -3300, 0, 1.49f, 0.54f, 1.0f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.000f, 5000, 250, 79, 100, 0x0},
    {0, 16, 0.30f, -1000, -800, 0, 1.49f, 0.67f, 1.0f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.000f, 5000, 250, 50, 100, 0x3f},
    {0, 17, 0.30f, -1000, -2500, 0, 1.49f, 0.21f, 1.0f, -2780, 0.300f, -1434, 0.100f, 0.25f, 0.000f, 5000, 250, 27, 100, 0x1f},
    {0, 18, 0.50f, -1000, -1000, 0, 1.49f, 0.83f, 1.0f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 19, 0.29f, -1000, -2000, 0, 1.49f, 0.50f, 1.0f, -2466, 0.179f, -1926, 0.100f, 0.25f, 0.000f, 5000, 250, 21, 100, 0x1f},
    {0, 20, 1.00f, -1000, 0, 0, 1.65f, 1.50f, 1.0f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x3f},
    {0, 21, 1.00f, -1000, -200, 0, 2.81f, 0.14f, 1.0f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.000f, 5000, 250, 80, 60, 0x3f},
    {0, 22, 0.59f, -1000, -4000, 0, 1.49f, 0.10f, 1.0f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000, 250, 100, 100, 0x1f},
    {0, 23, 1.00f, -1000, -2000, 0, 1.49f, 0.10f, 1.0f, -449, 0.007f, 1700, 0.011f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 24, 1.00f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
    {0, 25, 1.00f, -1000, -1000, 0, 8.39f, 1.39f, 1.0f, -1300, 0.020f, -2, 0.030f, 0.25f, 0.000f, 5000, 250, 100, 100, 0x1f},
};
}

// Forces the index into the table, so -3 gives row 0 and 40 gives row 26. ApplyPreset treats such
// numbers differently and changes nothing.
const AudioKit::ReverbProperties& GetReverbPreset(int preset)
{
    return kPresets[std::clamp(preset, 0, kReverbPresetCount - 1)];
}

// A kOK result writes nothing, so a kit call can be wrapped in this without testing its result
// first. A failure is logged and the caller carries on.
void LogAudioError(int result, const char* source)
{
    if (result != AudioKit::kOK)
        WriteLogEntry(AudioKit::ResultString(result), 0, source, 0, kError, 0, 0);
}

void AttachFilterDSP(AudioKit::DSP* unit, AudioKit::ChannelGroup* group, const char* source)
{
    // Taking the unit out first lets the same unit be attached repeatedly, as
    // AudioListener::ApplyFilters does when a component is added, without standing in the chain
    // twice. A failed remove doesn't stop the add.
    LogAudioError(unit->remove(), source);
    LogAudioError(group->addDSP(unit, nullptr), source);
}

// Appends to units without clearing it. The create flag matters only for script filters: an
// AudioFilter is asked through GetDSP, which tries to make a missing unit in both cases.
void CollectFilterDSPs(GameObject* gameObject, std::vector<AudioKit::DSP*>& units, bool create)
{
    if (!gameObject)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); i++)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        AudioKit::DSP* unit = nullptr;
        if (AudioFilter* filter = ObjectCast<AudioFilter>(component))
            unit = filter->GetDSP();
        else if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(component))
        {
            ScriptAudioFilter* script = create ? behaviour->GetOrCreateAudioFilter() : behaviour->GetAudioCustomFilter();
            if (script)
                unit = create ? static_cast<AudioCustomFilter*>(script)->GetOrCreateDSP()
                              : static_cast<AudioCustomFilter*>(script)->GetDSP();
        }
        // Stays null for a component that is no filter, a script without one, or a filter whose
        // unit couldn't be made, so callers receive no null entries.
        if (unit)
            units.push_back(unit);
    }
}

// kNoUnit stands until a subclass constructor picks a unit kind; until then CreateDSP makes
// nothing.
AudioFilter::AudioFilter(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_DSPType(kNoUnit), m_DSP(nullptr)
{
}

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

void AudioFilter::CreateDSP()
{
    // An existing unit is kept, since a second one would overwrite the pointer and leave the first
    // unreleased.
    if (m_DSP || m_DSPType == kNoUnit)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->GetSystem())
        return;
    manager->GetSystem()->createDSPByType(m_DSPType, &m_DSP);
    // A unit made for a disabled filter starts bypassed, so it can sit in a group without changing
    // the sound until AddToManager turns it on.
    if (m_DSP)
        m_DSP->setBypass(!GetEnabled());
}

// Returns null while there is no kit system or no unit kind, and tries the creation again on the
// next call.
AudioKit::DSP* AudioFilter::GetDSP()
{
    if (!m_DSP)
        CreateDSP();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP)
        m_DSP->release();
    // Clearing the pointer makes a second release do nothing and lets GetDSP build a new unit once
    // the kit system has been restarted.
    m_DSP = nullptr;
}

void AudioFilter::AddToManager()
{
    if (!m_DSP)
        CreateDSP();
    // The settings go to the unit before the bypass is lifted, so it doesn't become audible with
    // older values.
    Update();
    if (m_DSP)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit is kept rather than released, so enabling the filter again only has to lift the
    // bypass.
    if (m_DSP)
        m_DSP->setBypass(true);
}

void AudioFilter::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    Update();
}

AudioReverbFilter::AudioReverbFilter(MemLabelId label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = AudioKit::kDSPTypeSFXReverb;
    Reset();
}

void AudioReverbFilter::Reset()
{
    m_DryLevel = 0;
    m_Room = 0;
    m_RoomHF = 0;
    m_RoomRolloff = 10;
    m_DecayTime = 1;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000;
    m_ReflectionsDelay = 0;
    m_ReverbLevel = 0;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100;
    m_Density = 100;
    m_HFReference = 5000;
    m_RoomLF = 0;
    m_LFReference = 250;
    // 27 is one past the last table row, so ApplyPreset leaves the fields alone and the values set
    // above stay in force.
    m_ReverbPreset = 27;
}

// Pulls out-of-range values to the nearest limit: a decay time of 50 becomes 20, and 0 becomes
// 0.1.
void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryLevel = std::clamp(m_DryLevel, -10000.0f, 0.0f);
    m_Room = std::clamp(m_Room, -10000.0f, 0.0f);
    m_RoomHF = std::clamp(m_RoomHF, -10000.0f, 0.0f);
    m_RoomRolloff = std::clamp(m_RoomRolloff, -10000.0f, 0.0f);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = std::clamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = std::clamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
    m_HFReference = std::clamp(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = std::clamp(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 10000.0f);
}

// Preset 1, for example, sets room to -1000, its high-frequency level to -100 and the decay time
// to 1.49. m_DryLevel has no column in the table and keeps its value.
void AudioReverbFilter::ApplyPreset()
{
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const AudioKit::ReverbProperties& p = kPresets[m_ReverbPreset];
    m_Room = float(p.room);
    m_RoomHF = float(p.roomHF);
    m_RoomLF = float(p.roomLF);
    m_ReflectionsLevel = float(p.reflections);
    m_ReverbLevel = float(p.reverb);
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.hfReference;
    m_LFReference = p.lfReference;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
}

void AudioReverbFilter::Update()
{
    // Comes before the unit test, so the fields follow the preset even without a unit. While a
    // table row is chosen, values set by hand in the copied fields are overwritten at each update.
    ApplyPreset();
    if (!m_DSP)
        return;
    // The position in this array is the kit's parameter index, so the order must not change:
    // m_HFReference is 11, m_RoomLF 12 and m_LFReference 13.
    const float values[AudioKit::kReverbParameterCount] = {
        m_DryLevel, m_Room, m_RoomHF, m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel, m_ReflectionsDelay,
        m_ReverbLevel, m_ReverbDelay, m_Diffusion, m_Density, m_HFReference, m_RoomLF, m_LFReference};
    for (int i = 0; i < AudioKit::kReverbParameterCount; i++)
        m_DSP->setParameter(i, values[i]);
}

IMPLEMENT_CLASS(AudioFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
IMPLEMENT_CLASS(AudioReverbFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)
