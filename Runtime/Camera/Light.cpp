/*
 * Keeps a light's derived state in step with its settings and transform. Changed is the common
 * path after an edit: it invalidates the cached device light and runs Precalc, which picks the
 * attenuation texture, matrix kind and keyword, computes the final colour and refreshes the halo
 * and flare. The light manager's list, the halo and the flare are separate registrations, and
 * RemoveFromManager releases all three. The device light is filled in lazily, when it is next
 * asked for.
 */
#include "Runtime/Camera/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kLightSource = "Runtime/Camera/Light";
const int kCubemapClassID = 89;
const float kDegreesToRadians = 3.14159265358979F / 180.0F;

void OnTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Light*>(receiver)->TransformChanged();
}
}

// The handles need their "none" values, 0 for the halo and -1 for the flare, before Reset runs,
// because Reset reaches the code that tests and deletes them.
Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_WorldToLocalMatrix(Matrix4x4f::identity)
    , m_WorldPosition(0, 0, 0)
    , m_CotanHalfSpotAngle(0.0F)
    , m_InvCosHalfSpotAngle(0.0F)
    , m_AttenuationTexture(nullptr)
    , m_LightMatrixKind(1)
    , m_KeywordIndex(kKeywordPoint)
    , m_HaloHandle(0)
    , m_FlareHandle(-1)
    , m_DeviceLight()
    , m_DeviceLightValid(false)
    , m_ListNode(this)
{
    Reset();
}

Light::~Light()
{
    RemoveFromManager();
}

void Light::InitializeClass()
{
    RegisterMessageHandler(ClassID(Light), kOnTransformChanged, &OnTransformChanged, ClassID(int));
}

void Light::Reset()
{
    Super::Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0F;
    m_Range = 10.0F;
    m_SpotAngle = 30.0F;
    m_CookieSize = 10.0F;
    m_Shadows = ShadowSettings();
    m_Cookie = LightObjectRef<0>();
    m_DrawHalo = false;
    m_ActuallyLightmapped = false;
    m_Flare = LightObjectRef<1>();
    m_RenderMode = 0;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = 1;
    // Comes last because it derives state from the fields set above.
    Changed();
}

Texture* Light::ResolveCookie() const
{
    if (m_Cookie.m_InstanceID == 0)
        return nullptr;
    // The stored ID may name a missing object or one that is not a texture; both count as no
    // cookie.
    Object* object = PPtr<Object>::FromInstanceID(m_Cookie.m_InstanceID).Dereference();
    return object && object->IsDerivedFrom(ClassID(Texture)) ? static_cast<Texture*>(object) : nullptr;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = ResolveCookie())
    {
        bool cube = cookie->IsDerivedFrom(kCubemapClassID);
        // Point lights need a cubemap and the other types must not have one. A spot light with a
        // cubemap compares false with true and loses its cookie.
        if ((m_Type == kLightPoint) != cube)
            m_Cookie = LightObjectRef<0>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            WriteLogEntry("Spotlight cookies must be square (width and height must be equal)", 0, kLightSource, 182,
                          kError, GetInstanceID(), 0);
            m_Cookie = LightObjectRef<0>();
        }
    }
    m_Range = std::max(m_Range, 0.0F);
    // Keeps the half angle between 0.5 and 89.5 degrees, where Precalc can divide by its sine and
    // cosine.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0F, 179.0F);
    m_CookieSize = std::max(m_CookieSize, 0.0F);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0F, 10.0F);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0F, 8.0F);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1F, 5.0F);
}

// Leaves the scale out of the matrix, so scaling the object does not stretch the light. Without a
// transform the previous values stay.
void Light::CacheTransform()
{
    Transform* transform = QueryTransform();
    if (transform == nullptr)
        return;
    m_WorldToLocalMatrix = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

void Light::AddToManager()
{
    // Must come first: the halo and a non-directional flare are placed at the cached position.
    CacheTransform();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(this);
    UpdateHalo();
    UpdateFlare();
}

// Halo and flare go before the list test, because Precalc can create them for a light that is not
// in the list.
void Light::RemoveFromManager()
{
    DeleteHalo();
    DeleteFlare();
    if (!m_ListNode.IsInList())
        return;
    // With the manager gone the node unlinks itself, so the list does not keep a pointer to this
    // light.
    if (LightManager* manager = GetLightManagerPtr())
        manager->RemoveLight(this);
    else
        m_ListNode.RemoveFromList();
}

bool Light::DrawsEffects() const
{
    return GetEnabled() && IsActive();
}

// Creates, refreshes or deletes the halo according to the current state, so it can be called after
// any change.
void Light::UpdateHalo()
{
    HaloManager* halos = GetHaloManagerPtr();
    if (!m_DrawHalo || !DrawsEffects() || halos == nullptr)
    {
        DeleteHalo();
        return;
    }
    RenderSettings* settings = GetRenderSettingsPtr();
    const float strength = settings ? settings->GetHaloStrength() : 0.5F;
    // Alpha acts as a further brightness factor. Strength 0.5, intensity 1 and alpha 1 turn white
    // into 0.5 grey, and a range of 10 gives a halo of size 5.
    const float e = strength * m_Intensity * m_Color.a;
    const ColorRGBA32 color(ColorRGBAf(m_Color.r * e, m_Color.g * e, m_Color.b * e, m_Color.a * e));
    if (m_HaloHandle == 0)
        m_HaloHandle = halos->AddHalo();
    GameObject* go = GetGameObjectPtr();
    halos->UpdateHalo(m_HaloHandle, m_WorldPosition, color, strength * m_Range, go ? LayerBit(int(go->GetLayer())) : 1u);
}

void Light::DeleteHalo()
{
    if (m_HaloHandle != 0)
        if (HaloManager* halos = GetHaloManagerPtr())
            halos->DeleteHalo(m_HaloHandle);
    // Cleared even when the halo manager is gone, so a stale handle is never used again.
    m_HaloHandle = 0;
}

void Light::UpdateFlare()
{
    Flare* flare = ResolveFlare(m_Flare.m_InstanceID);
    if (flare == nullptr || !DrawsEffects())
    {
        DeleteFlare();
        return;
    }
    FlareManager& flares = GetFlareManager();
    Transform* transform = QueryTransform();
    const bool directional = m_Type == kLightDirectional;
    // A directional light has no meaningful position, so its flare is given the light's forward
    // direction instead.
    Vector3f where = m_WorldPosition;
    if (directional)
        where = transform ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    // Zero is a usable flare handle, unlike the halo's, so -1 stands for none.
    if (m_FlareHandle == -1)
        m_FlareHandle = flares.AddFlare();
    RenderSettings* settings = GetRenderSettingsPtr();
    GameObject* go = GetGameObjectPtr();
    flares.UpdateFlare(m_FlareHandle, flare, where, directional, settings ? settings->GetFlareStrength() : 1.0F,
                       m_FinalColor, go ? LayerBit(int(go->GetLayer())) : 1u, 6u);
}

void Light::DeleteFlare()
{
    if (m_FlareHandle != -1)
        GetFlareManager().DeleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

// A light outside the manager's list is not reported.
void Light::UpdateMainLight()
{
    if (!m_ListNode.IsInList())
        return;
    if (LightManager* manager = GetLightManagerPtr())
        manager->UpdateMainLight(this);
}

void Light::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 1) == 0 && GetEnabled() && IsActive())
    {
        // The cache is refreshed ahead of Changed, which places the halo and flare from it.
        CacheTransform();
        UpdateMainLight();
    }
    Changed();
}

// A light that is not in the manager skips the work, since AddToManager caches the transform
// itself. The device light is invalidated either way because it reads the transform directly.
void Light::TransformChanged()
{
    if (IsAddedToManager())
    {
        CacheTransform();
        Precalc();
    }
    m_DeviceLightValid = false;
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    Changed();
    UpdateMainLight();
}

// Needed after any edit to a field that Precalc or the device light reads; otherwise the old
// values stay in use.
void Light::Changed()
{
    m_DeviceLightValid = false;
    Precalc();
}

void Light::Precalc()
{
    Texture* cookie = ResolveCookie();
    switch (m_Type)
    {
    case kLightDirectional:
        m_AttenuationTexture = cookie;
        m_LightMatrixKind = cookie ? 2 : 3;
        m_KeywordIndex = cookie ? kKeywordDirectionalCookie : kKeywordDirectional;
        break;
    case kLightPoint:
        // Without a cookie a point light still needs its distance falloff, which the built-in
        // texture supplies.
        m_AttenuationTexture = cookie ? cookie : static_cast<Texture*>(GetBuiltinAttenuationTexture());
        m_LightMatrixKind = 1;
        m_KeywordIndex = cookie ? kKeywordPointCookie : kKeywordPoint;
        break;
    case kLightSpot:
        // A spot light without its own cookie borrows the one from the render settings; without
        // settings the texture stays null.
        if (cookie == nullptr)
            if (RenderSettings* settings = GetRenderSettingsPtr())
                cookie = settings->GetSpotCookie();
        m_AttenuationTexture = cookie;
        m_LightMatrixKind = 0;
        m_KeywordIndex = kKeywordSpot;
        break;
    default:
        break;
    }
    // The colour is converted before the intensity is applied, so intensity scales the value in
    // the active colour space.
    ColorRGBAf color = GammaToActiveColorSpace(m_Color);
    m_FinalColor = ColorRGBAf(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity, color.a * m_Intensity);
    // The default angle of 30 degrees gives a half angle of 15, a cotangent of about 3.73 and an
    // inverse cosine of about 1.035.
    float half = m_SpotAngle * 0.5F * kDegreesToRadians;
    m_CotanHalfSpotAngle = std::cos(half) / std::sin(half);
    m_InvCosHalfSpotAngle = 1.0F / std::cos(half);
    // These follow the colour calculation because the flare is drawn with m_FinalColor.
    UpdateHalo();
    UpdateFlare();
}

void Light::ComputeDeviceLight()
{
    GfxVertexLight& light = m_DeviceLight;
    Transform* transform = QueryTransform();
    Vector3f forward = transform ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    Vector3f position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    const float noSpot[4] = { 1, 0, 0, 0 };
    switch (m_Type)
    {
    case kLightSpot:
        // The fourth component tells a position (1) from a direction (0).
        light.position[0] = position.x; light.position[1] = position.y; light.position[2] = position.z; light.position[3] = 1;
        light.spotDirection[0] = forward.x; light.spotDirection[1] = forward.y; light.spotDirection[2] = forward.z;
        light.spotDirection[3] = 0;
        light.spotAngle = m_SpotAngle;
        // Scales the falloff to the range: range 10 gives 0.25, and times the squared distance
        // this reaches 25 at the edge, whatever the range.
        light.quadAtten = 25.0F / (m_Range * m_Range);
        break;
    case kLightDirectional:
        light.position[0] = forward.x; light.position[1] = forward.y; light.position[2] = forward.z; light.position[3] = 0;
        std::copy(noSpot, noSpot + 4, light.spotDirection);
        light.quadAtten = 0.0F;
        // A negative angle marks a light without a cone; distance attenuation is off as well.
        light.spotAngle = -1.0F;
        break;
    case kLightPoint:
        light.position[0] = position.x; light.position[1] = position.y; light.position[2] = position.z; light.position[3] = 1;
        std::copy(noSpot, noSpot + 4, light.spotDirection);
        light.spotAngle = -1.0F;
        light.quadAtten = 25.0F / (m_Range * m_Range);
        break;
    case kLightArea:
        break;
    default:
        WriteLogEntry("Unsupported light type", 0, kLightSource, 395, kError, GetInstanceID(), 0);
        break;
    }
    light.color[0] = m_FinalColor.r;
    light.color[1] = m_FinalColor.g;
    light.color[2] = m_FinalColor.b;
    light.color[3] = m_FinalColor.a;
    light.range = m_Range;
    light.type = m_Type;
}

// Recomputes only after an invalidation. The reference is to a member, so a later call can change
// what it shows.
const GfxVertexLight& Light::GetDeviceLight()
{
    if (!m_DeviceLightValid)
    {
        ComputeDeviceLight();
        m_DeviceLightValid = true;
    }
    return m_DeviceLight;
}

void Light::SetupDeviceLight(int slot)
{
    GetGfxDevice().SetLight(slot, GetDeviceLight());
}

// Area lights report 2 whatever their settings; other types report their chosen mode only once
// m_ActuallyLightmapped is set.
int Light::GetLightmappingMode() const
{
    if (m_Type == kLightArea)
        return 2;
    return m_ActuallyLightmapped ? m_Lightmapping : 0;
}

// Rejects lights too small to reach anything. The limits differ by type: a range of 0.0005 passes
// for a point light but not for a spot, while directional and area lights have no limit.
bool IsLightValid(const Light& light)
{
    if (light.GetType() == kLightSpot)
        return light.GetRange() >= 0.001F && light.GetSpotAngle() >= 0.001F;
    if (light.GetType() == kLightPoint)
        return light.GetRange() >= 1e-8F;
    return true;
}

IMPLEMENT_CLASS(Light)
IMPLEMENT_OBJECT_SERIALIZE(Light)
