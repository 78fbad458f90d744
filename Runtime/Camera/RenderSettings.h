#pragma once
// The scene's fog, ambient light, skybox material, halo and flare strengths
// and spot cookie, with the light manager of the scene; and the per-draw
// global state the render loops set from them and from the lightmap
// settings (fog and ambient constants, lightmaps and their keywords, the
// shadow keywords, the LOD fade, the pass options) and the skybox drawing.

#include <memory>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Vector4.h"

class Camera;
class GfxDevice;
class LightManager;
class LightmapSettings;
class Material;
class Texture2D;

class RenderSettings : public LevelGameManager
{
public:
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(RenderSettings)

    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    ~RenderSettings() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    void CheckConsistency() override;

    LightManager& GetLightManager() { return *m_LightManager; }

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog) { m_Fog = fog; ApplyFog(); }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode) { m_FogMode = mode; ApplyFog(); }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; ApplyFog(); }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; ApplyFog(); }
    void SetLinearFogRange(float start, float end) { m_LinearFogStart = start; m_LinearFogEnd = end; ApplyFog(); }
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color) { m_AmbientLight = color; }
    ColorRGBAf GetAmbientLightInActiveColorSpace() const;
    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    void SetFlareStrength(float strength) { m_FlareStrength = strength; }
    // The strengths may have changed: every light's halo and flare follow them.
    void RefreshLights();
    Texture2D* GetSpotCookie() const;

    // Writes the fog vectors and hands the fog mode to the device's passes.
    void ApplyFog();
    // 0 with fog off; else 1 - e^-(density * d)^2.
    float CalcFogFactor(float distance) const;
    // The fixed-function mode passes take: m_FogMode with fog on, else 0.
    int GetActiveFogMode() const { return m_Fog ? m_FogMode : 0; }

private:
    std::unique_ptr<LightManager> m_LightManager;
    bool m_Fog;
    ColorRGBAf m_FogColor;
    int m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientLight;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
};

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", 2048);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 2048);
    transfer.Transfer(m_FogMode, "m_FogMode", 2048);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 2048);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 2048);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 2048);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 2048);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 2048);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

// The manager of the current scene; null without one.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();

// The built-in keywords the render loops switch, by their fixed indices.
enum BuiltinKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional,
    kKeywordDirectionalCookie,
    kKeywordPoint,
    kKeywordPointCookie,
    kKeywordShadowsOff,
    kKeywordShadowsDepth,
    kKeywordShadowsScreen,
    kKeywordShadowsCube,
    kKeywordShadowsSoft,
    kKeywordShadowsSplitSpheres,
    kKeywordShadowsNative,
    kKeywordLightmapOff,
    kKeywordLightmapOn,
    kKeywordDirLightmapOff,
    kKeywordDirLightmapOn,
    kKeywordVertexLightOn,
    kKeywordSoftParticlesOn,
    kKeywordHDRLightPrepassOn
};

// The device's fixed-function ambient for the next draw: half the scene's
// ambient in the active colour space. Nothing without render settings.
void SetAmbientForDraw(const RenderSettings* settings);
// Binds lightmap slot index (or switches lightmaps off when the slot is
// empty or out of range); true when a lightmap was bound.
bool SetupLightmaps(const LightmapSettings* settings, int index, const Vector4f& scaleOffset, bool setMatrix);
void SetNoShadowsKeywords();
void SetLODFade(GfxDevice& device, float fade, float inverseScale);
// Bit 0: soft vegetation of the current quality level.
int GetPassOptionMask();
// The sky cube around the camera, at infinity.
void RenderSkybox(Material* material, const Camera& camera);
