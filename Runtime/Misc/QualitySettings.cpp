/*
 * Keeps a project's list of quality levels and the index of the current one, and pushes a level's
 * values to other subsystems through a shared table of function pointers. The list comes from
 * Reset, which fills in built-in defaults, or from serialization; CheckConsistency limits the
 * values, and AwakeFromLoad lets a stored preference replace the index before it applies the
 * level. The hooks live in one global and may be null one by one. The list must hold a level and
 * the index must lie inside it before the current level is read.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include <algorithm>


const char* const kGraphicsQualityPreference = "OrvexGraphicsQuality";

namespace
{
// Both accessors at the end of the file cast the manager at this index to QualitySettings, so it
// must agree with the slot the manager is registered in.
const int kQualitySettingsSlot = 13;
// Position of "Good" in DefaultLevels, counted from 0; the two have to be kept in step.
const int kDefaultLevelIndex = 3;
const int kLevelMetaFlags = 0x800;
QualitySettingsHooks gHooks;

// Cascades and blend weights come in 1, 2 or 4.
int ClampToOneTwoFour(int value)
{
    if (value < 1)
        return 1;
    if (value >= 4)
        return 4;
    // Only 1, 2 and 3 get this far, and 3 drops to 2 rather than rising to 4.
    return value == 3 ? 2 : value;
}

// Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 5 gives 4 and 16 gives 8.
int ClampAntiAliasing(int samples)
{
    if (samples < 2)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

// Arguments are positional and mostly ints, so a swapped pair still compiles; their order is the
// column order of the table in DefaultLevels.
QualitySetting MakeLevel(const char* name, int pixelLights, int shadows, int shadowResolution, int shadowProjection,
    int shadowCascades, float shadowDistance, int blendWeights, int textureQuality, int anisotropic, int antiAliasing,
    bool softParticles, bool softVegetation, int vSyncCount, float lodBias, int maximumLODLevel)
{
    QualitySetting level;
    level.name = name;
    level.pixelLightCount = pixelLights;
    level.shadows = shadows;
    level.shadowResolution = shadowResolution;
    level.shadowProjection = shadowProjection;
    level.shadowCascades = shadowCascades;
    level.shadowDistance = shadowDistance;
    level.blendWeights = blendWeights;
    level.textureQuality = textureQuality;
    level.anisotropicTextures = anisotropic;
    level.antiAliasing = antiAliasing;
    level.softParticles = softParticles;
    level.softVegetation = softVegetation;
    level.vSyncCount = vSyncCount;
    level.lodBias = lodBias;
    level.maximumLODLevel = maximumLODLevel;
    return level;
}
}

const QualitySettingsHooks& GetQualitySettingsHooks()
{
    return gHooks;
}

// Replaces the whole table, so a subsystem copies the installed hooks, sets its own entries and
// passes the copy back; starting from an empty struct would null the others' setters.
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks)
{
    gHooks = hooks;
}

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampToOneTwoFour(shadowCascades);
    shadowDistance = std::max(shadowDistance, 0.0f);
    blendWeights = ClampToOneTwoFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 3);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 3);
    antiAliasing = ClampAntiAliasing(antiAliasing);
    vSyncCount = std::clamp(vSyncCount, 0, 2);
    // Also catches a NaN bias.
    if (!(lodBias > 0.0f))
        lodBias = 0.0f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kLevelMetaFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kLevelMetaFlags);
    transfer.Transfer(shadows, "shadows", kLevelMetaFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kLevelMetaFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kLevelMetaFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kLevelMetaFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kLevelMetaFlags);
    transfer.Transfer(blendWeights, "blendWeights", kLevelMetaFlags);
    transfer.Transfer(textureQuality, "textureQuality", kLevelMetaFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kLevelMetaFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kLevelMetaFlags);
    transfer.Transfer(softParticles, "softParticles", kLevelMetaFlags);
    transfer.Transfer(softVegetation, "softVegetation", kLevelMetaFlags | 1);
    // Pads after the two bools, so that the int that follows starts at an aligned offset.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kLevelMetaFlags);
    transfer.Transfer(lodBias, "lodBias", kLevelMetaFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kLevelMetaFlags);
    transfer.Align();
}

// Builds a new list on each call. The rows already lie within the ranges of Clamp; "Good", for
// instance, reads as 2 pixel lights, shadows 2 at resolution 1, projection 1, 2 cascades and a
// distance of 40.
std::vector<QualitySetting> QualitySettings::DefaultLevels()
{
    return {
        MakeLevel("Fastest", 0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, false, false, 0, 0.3f, 0),
        MakeLevel("Fast", 0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, false, false, 0, 0.4f, 0),
        MakeLevel("Simple", 1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, false, false, 0, 0.7f, 0),
        MakeLevel("Good", 2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1, 1.0f, 0),
        MakeLevel("Beautiful", 3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, true, true, 1, 1.5f, 0),
        MakeLevel("Fantastic", 4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, true, true, 1, 2.0f, 0),
    };
}

// Leaves the level list empty, so it has to be filled before GetCurrent indexes into it.
QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_CurrentQuality(0)
    , m_StrippedMaximumLODLevel(0)
{
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = DefaultLevels();
    m_CurrentQuality = kDefaultLevelIndex;
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kLevelMetaFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kLevelMetaFlags);
    TRANSFER(m_StrippedMaximumLODLevel);
}

int QualitySettings::ClampToLevels(int index) const
{
    // For an empty list the count minus 1 is -1; the inner max raises it to 0, as std::clamp is
    // undefined when the upper bound is below the lower. With 6 levels, 9 becomes 5 and -2 becomes
    // 0.
    return std::clamp(index, 0, std::max(GetLevelCount() - 1, 0));
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(DefaultLevels()[kDefaultLevelIndex]);
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    // Has to follow the refill: an empty list gets a single level, so a loaded index of 3 must
    // fall to 0.
    m_CurrentQuality = ClampToLevels(m_CurrentQuality);
}

void QualitySettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // The awake of an object that skipped its consistency check still needs a level.
    if (m_QualitySettings.empty())
        CheckConsistency();
    int preferred = m_CurrentQuality;
    if (gHooks.getIntPreference)
        preferred = gHooks.getIntPreference(kGraphicsQualityPreference, m_CurrentQuality);
    // The preference is kept apart from the level list and may lie outside it, so it is limited
    // before ApplySettings uses it as an index.
    m_CurrentQuality = ClampToLevels(preferred);
    ApplySettings();
}

// Applies a level without making it the current one. A negative level takes m_CurrentQuality as it
// stands, while an explicit one is clamped to the list.
void QualitySettings::ApplySettings(int level, bool onlyCheapSettings)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& setting = m_QualitySettings[level < 0 ? m_CurrentQuality : ClampToLevels(level)];
    if (gHooks.setAnisotropicFilteringMode)
        gHooks.setAnisotropicFilteringMode(setting.anisotropicTextures);
    if (gHooks.setMasterTextureLimit)
        gHooks.setMasterTextureLimit(setting.textureQuality, true);
    if (gHooks.setLODBias)
        gHooks.setLODBias(setting.lodBias);
    int maximumLODLevel = setting.maximumLODLevel;
    // During play the higher of the two limits wins: a level asking for 0 with a stripped level of
    // 2 applies 2.
    if (IsGamePlaying())
        maximumLODLevel = std::max(maximumLODLevel, m_StrippedMaximumLODLevel);
    if (gHooks.setMaximumLODLevel)
        gHooks.setMaximumLODLevel(maximumLODLevel);
}

QualitySettings& GetQualitySettings()
{
    return *static_cast<QualitySettings*>(GetManagerByIndex(kQualitySettingsSlot));
}

QualitySettings* GetQualitySettingsIfExists()
{
    return static_cast<QualitySettings*>(GetManagerPtrByIndex(kQualitySettingsSlot));
}

// Follows the current index, not a level that was passed to ApplySettings explicitly.
float GetCurrentQualityShadowDistance()
{
    return GetQualitySettings().GetCurrent().shadowDistance;
}

IMPLEMENT_CLASS(QualitySettings)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
