/*
 * A light holds two groups of state: settings that Transfer serializes, and runtime values that
 * stay out of the stored data. Setters whose value feeds the derived state store it and then call
 * Changed, while render mode, culling mask and cookie are simply stored and read from the light on
 * use. LightManager links lights through the list node embedded in them, and reads range, world
 * position and the spot factors when it culls lights and tests them against objects.
 */
#pragma once
// The component that lights the scene: its stored settings and the values
// derived from them whenever settings, colour or transform change, and the
// record it loads into a device light slot for vertex lighting.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Utilities/LinkedList.h"

class Texture;

// Spot, directional and point are the device's light types (0, 1, 2).
const int kLightArea = 3;

struct ShadowSettings
{
    // Any nonzero type multiplies a directional light's brightness by 16 in GetLightBrightness, so
    // this setting also affects which light becomes the main light.
    int m_Type = 0;
    int m_Resolution = -1;
    float m_Strength = 1.0F;
    float m_Bias = 0.05F;
    float m_Softness = 4.0F;
    float m_SoftnessFade = 1.0F;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 2048);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// A reference kept by instance ID under its stored type name; the classes it
// names (cookie textures, flares) are resolved by class ID when used.
template<int Kind>
struct LightObjectRef
{
    int m_InstanceID = 0;

    // Kind changes nothing but the stored type name: 0 gives the texture name, any other value the
    // flare name. Both instantiations transfer a single ID.
    static const char* GetTypeString() { return Kind == 0 ? "PPtr<Texture>" : "PPtr<Flare>"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

class Light : public Behaviour
{
public:
    REGISTER_DERIVED_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Light)

    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; Changed(); }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity) { m_Intensity = intensity; Changed(); }
    float GetRange() const { return m_Range; }
    void SetRange(float range) { m_Range = range; Changed(); }
    // The full opening angle of the cone in degrees; culling halves it before converting to
    // radians.
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    void SetSpotAngle(float angle) { m_SpotAngle = angle; Changed(); }
    // When lights are ranked, 1 adds a bias of 1000 and 2 subtracts it; other values leave the
    // importance as computed. A light with mode 2 is also barred from being the main light.
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetLightmappingSetting() const { return m_Lightmapping; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    int GetCookieInstanceID() const { return m_Cookie.m_InstanceID; }
    void SetCookieInstanceID(int instanceID) { m_Cookie.m_InstanceID = instanceID; }

    // Derived values
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    // Multiplied by the range, this gives the distance from the apex to the rim of the cone's flat
    // end. At 60 degrees it is 1 / cos(30) = 1.155, so a range of 10 gives a culling radius of
    // 11.55.
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocalMatrix; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    int GetLightMatrixKind() const { return m_LightMatrixKind; }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    // The cookie, or for point lights without one the built-in attenuation texture once textures provide it.
    Texture* GetAttenuationTexture() const { return m_AttenuationTexture; }
    bool IsAddedToLights() const { return IsAddedToManager(); }
    Texture* GetCookie() const { return ResolveCookie(); }
    // The node is part of the light, so it can be linked into one list at a time and has to be
    // unlinked before the light is destroyed.
    ListNode<Light>& GetLightListNode() { return m_ListNode; }

    void TransformChanged();
    void Precalc();
    const GfxVertexLight& GetDeviceLight();
    void SetupDeviceLight(int slot);
    // LightManager skips lights of mode 2 in culling and main light choice, and drops mode 1 for
    // objects whose baked lighting already contains them.
    int GetLightmappingMode() const;
    // The light's entries with the halo and flare managers follow its settings.
    void UpdateHalo();
    void UpdateFlare();
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    void SetDrawHalo(bool draw) { m_DrawHalo = draw; Changed(); }
    void SetFlareInstanceID(int instanceID) { m_Flare.m_InstanceID = instanceID; Changed(); }

    static float AttenuateSquaredDistance(float squaredDistance, float range)
    {
        // Used for ranking, so it has no cut-off: at half the range it gives 1 / 7.25 = 0.138 and
        // at the full range still 1 / 26 = 0.038. The range must not be zero, since it is squared
        // and divided by.
        return 1.0F / (1.0F + 25.0F * squaredDistance / (range * range));
    }

private:
    void Changed();
    void UpdateMainLight();
    void CacheTransform();
    void ComputeDeviceLight();
    Texture* ResolveCookie() const;
    bool DrawsEffects() const;
    void DeleteHalo();
    void DeleteFlare();

    // The members down to m_Lightmapping are the serialized settings, declared in the order in
    // which Transfer visits them.
    int m_Type;
    ColorRGBAf m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    ShadowSettings m_Shadows;
    LightObjectRef<0> m_Cookie;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    LightObjectRef<1> m_Flare;
    int m_RenderMode;
    CameraLayerMask m_CullingMask;
    int m_Lightmapping;

    // Nothing from here on is passed to Transfer, so these members have to be rebuilt after
    // loading.
    Matrix4x4f m_WorldToLocalMatrix;
    Vector3f m_WorldPosition;
    ColorRGBAf m_FinalColor;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    Texture* m_AttenuationTexture;
    int m_LightMatrixKind;
    int m_KeywordIndex;
    int m_HaloHandle;
    int m_FlareHandle;
    GfxVertexLight m_DeviceLight;
    bool m_DeviceLightValid;
    ListNode<Light> m_ListNode;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 2048);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 2048);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 2048);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    // The two bools before this take a byte apiece, so the stream is padded back to its alignment
    // before the flare reference.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    // The mask holds no object reference, so a pass that remaps references has nothing to do here.
    if (!transfer.IsRemapPPtrTransfer())
        transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

// FindForwardLightsForObject drops a light that fails this test before it does any geometric work.
bool IsLightValid(const Light& light);
