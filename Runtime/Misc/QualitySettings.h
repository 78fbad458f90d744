#pragma once

#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/GameManager.h"

// One quality level: the settings that trade image quality for speed.
struct QualitySetting
{
    std::string name;
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 0;
    int shadowCascades = 1;
    float shadowDistance = 0.0f;
    int blendWeights = 1;
    int textureQuality = 0;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    int vSyncCount = 0;
    float lodBias = 1.0f;
    int maximumLODLevel = 0;

    // Limits every field to the values the renderers accept.
    void Clamp();

    DECLARE_SERIALIZE(QualitySetting)
};

// What applying a level changes outside this class; the texture and LOD
// subsystems install their setters, the player its preference reader.
struct QualitySettingsHooks
{
    void (*setAnisotropicFilteringMode)(int mode) = nullptr;
    void (*setMasterTextureLimit)(int limit, bool reloadTextures) = nullptr;
    // Set while a LOD group manager exists.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
    int (*getIntPreference)(const char* key, int defaultValue) = nullptr;
};

void SetQualitySettingsHooks(const QualitySettingsHooks& hooks);
// The hooks as installed, so that a subsystem can set only its own.
const QualitySettingsHooks& GetQualitySettingsHooks();

// The project's quality levels and the index of the current one.
class QualitySettings : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(QualitySettings)

    QualitySettings(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int awakeMode) override;

    // level -1 is the current one; the cheap flag has nothing to skip here.
    void ApplySettings(int level = -1, bool onlyCheapSettings = false);

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return (int)m_QualitySettings.size(); }
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    std::vector<QualitySetting>& GetLevelsForEditing() { return m_QualitySettings; }
    void SetCurrentIndexForEditing(int index) { m_CurrentQuality = index; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    static std::vector<QualitySetting> DefaultLevels();

private:
    int ClampToLevels(int index) const;

    int m_CurrentQuality;
    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel;
};

QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsIfExists();
float GetCurrentQualityShadowDistance();

extern const char* const kGraphicsQualityPreference;
