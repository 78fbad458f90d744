/*
 * Keeps a scene's fog, ambient, halo and cookie values and feeds them to the graphics state, next
 * to free functions that set per-draw state for lightmaps, shadow keywords, LOD fade and the sky.
 * Fog is pushed: loading and the fog setters run ApplyFog, which stores the mode in a file-wide
 * variable and writes the vectors to the device. Ambient is pulled instead, converted when a draw
 * asks for it. The keyword functions work on one current set, so what a call switches on stays on
 * until another changes it.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// The fog mode of the current scene for passes without their own fog.
int s_ActiveFogMode = 0;
int GetSceneFogMode() { return s_ActiveFogMode; }

struct SkyboxVertex
{
    float x, y, z, u, v;
};

// Corners of a cube from -1 to 1, one row per face in the order +z, -z, +x, -x, +y, -y. The row
// index is also the pass index for a six-pass sky shader, so the rows must not be reordered.
const SkyboxVertex kSkyboxFaces[6][4] = {
    { { -1, 1, 1, 0, 1 }, { 1, 1, 1, 1, 1 }, { 1, -1, 1, 1, 0 }, { -1, -1, 1, 0, 0 } },
    { { 1, 1, -1, 0, 1 }, { -1, 1, -1, 1, 1 }, { -1, -1, -1, 1, 0 }, { 1, -1, -1, 0, 0 } },
    { { 1, 1, 1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, -1, -1, 1, 0 }, { 1, -1, 1, 0, 0 } },
    { { -1, 1, -1, 0, 1 }, { -1, 1, 1, 1, 1 }, { -1, -1, 1, 1, 0 }, { -1, -1, -1, 0, 0 } },
    { { -1, 1, -1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, 1, 1, 1, 0 }, { -1, 1, 1, 0, 0 } },
    { { -1, -1, 1, 0, 1 }, { 1, -1, 1, 1, 1 }, { 1, -1, -1, 1, 0 }, { -1, -1, -1, 0, 0 } },
};

Vector4f Splat(float value)
{
    return Vector4f(value, value, value, value);
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

int LodFadeKeyword()
{
    static const int index = GetShaderKeywordIndex("ENABLE_LOD_FADE");
    return index;
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    if (Tintscape::PropertySheet* global = Tintscape::GetGlobalProperties())
        global->SetTexture(GetPropertyNameID(name), texture);
}

void BindTexEnv(int texEnv, int textureID)
{
    BuiltinTexEnv& env = GetGfxDevice().GetBuiltinParamValues().GetWritableTexEnvParam(texEnv);
    env.textureID = textureID;
    env.dimension = kTexDim2D;
}
} // namespace

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_LightManager(new LightManager())
{
    // The plain fields have no initialisers, so this call is what gives them values before loading
    // or any getter.
    Reset();
}

RenderSettings::~RenderSettings() {}

void RenderSettings::InitializeClass()
{
    // Lets data stored under the name m_Ambient load into m_AmbientLight.
    RegisterAllowedNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    Tintscape::SetGlobalFogModeFunction(&GetSceneFogMode);
}

// Sets fields only; the device and the shared fog mode keep their values until AwakeFromLoad or a
// fog setter runs ApplyFog.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5F, 0.5F, 0.5F, 1);
    m_FogMode = 3;
    m_FogDensity = 0.01F;
    m_LinearFogStart = 0;
    m_LinearFogEnd = 300;
    m_AmbientLight = ColorRGBAf(0.2F, 0.2F, 0.2F, 1);
    m_SkyboxMaterial = PPtr<Material>();
    m_HaloStrength = 0.5F;
    m_FlareStrength = 1;
    m_HaloTexture = PPtr<Texture2D>();
    m_SpotCookie = PPtr<Texture2D>();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0F, 1.0F);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0F, 1.0F);
}

void RenderSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Comes before the device check because the fog mode has to be stored even when there is no
    // device to write to.
    ApplyFog();
    if (GetGfxDevicePtr() == nullptr)
        return;
    GenerateBuiltinTextures();
    SetGlobalTexture("_LightTextureB0", GetBuiltinAttenuationTexture());
    Texture2D* halo = m_HaloTexture.Dereference();
    SetGlobalTexture("_HaloFalloff", halo ? halo : GetBuiltinTextureB());
    GetGfxDevice().DisableLights(0);
    if ((awakeMode & 1) == 0)
        RefreshLights();
}

void RenderSettings::RefreshLights()
{
    std::vector<Object*> lights;
    Object::FindObjectsOfType(ClassID(Light), &lights);
    for (Object* object : lights)
    {
        Light& light = *static_cast<Light*>(object);
        light.UpdateHalo();
        light.UpdateFlare();
    }
}

ColorRGBAf RenderSettings::GetAmbientLightInActiveColorSpace() const
{
    return GammaToActiveColorSpace(m_AmbientLight);
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Dereference();
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = PPtr<Material>(material);
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    if (Texture2D* cookie = m_SpotCookie.Dereference())
        return cookie;
    // Fetched once, on the first call that finds no cookie of the scene's own, and kept in the
    // static for later calls.
    static Texture2D* s_Soft = GetBuiltinResource<Texture2D>("Soft.psd");
    return s_Soft;
}

void RenderSettings::ApplyFog()
{
    s_ActiveFogMode = GetActiveFogMode();
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& params = device->GetBuiltinParamValues();
    // Each scalar fills all four components, so a start of 5 is written as (5, 5, 5, 5). The
    // vectors are written with fog off too; only the stored mode of 0 shows that it is off.
    params.SetVectorParam(kShaderVecFogStart, Splat(m_LinearFogStart));
    params.SetVectorParam(kShaderVecFogEnd, Splat(m_LinearFogEnd));
    params.SetVectorParam(kShaderVecFogDensity, Splat(m_FogDensity));
    params.SetVectorParam(kShaderVecFogColor, ToVector(GammaToActiveColorSpace(m_FogColor)));
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0F;
    // With density 0.01, a distance of 50 gives x = 0.5 and a factor of about 0.22; 100 gives x =
    // 1 and about 0.63. The result does not depend on m_FogMode or the linear range.
    float x = m_FogDensity * distance;
    return 1.0F - std::exp(-(x * x));
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetManagerIfExists(ManagerContext::kRenderSettings));
}

RenderSettings& GetRenderSettings()
{
    return *static_cast<RenderSettings*>(GetManagerByIndex(ManagerContext::kRenderSettings));
}

void SetAmbientForDraw(const RenderSettings* settings)
{
    if (settings == nullptr)
        return;
    ColorRGBAf ambient = settings->GetAmbientLightInActiveColorSpace();
    // An ambient of 0.2 in the active space is sent as 0.1; alpha is halved along with the
    // colours.
    const float color[4] = { ambient.r * 0.5F, ambient.g * 0.5F, ambient.b * 0.5F, ambient.a * 0.5F };
    GetGfxDevice().SetAmbient(color);
}

bool SetupLightmaps(const LightmapSettings* settings, int index, const Vector4f& scaleOffset, bool setMatrix)
{
    ShaderKeywordSet& keywords = GetCurrentShaderKeywords();
    const LightmapData* entry = nullptr;
    if (settings != nullptr && index >= 0 && index < int(settings->GetLightmaps().size()))
        entry = &settings->GetLightmaps()[index];
    // Missing settings, an index out of range and a slot whose texture does not resolve all become
    // null here and take the same switch-off path.
    Texture2D* main = entry ? entry->m_Lightmap.Dereference() : nullptr;
    if (main == nullptr)
    {
        // Both halves of each On/Off pair are written in either branch, because the set still
        // holds the previous draw's choice. The bound textures and the scale vector are left as
        // they were.
        keywords.Enable(kKeywordLightmapOff);
        keywords.Enable(kKeywordDirLightmapOff);
        keywords.Disable(kKeywordLightmapOn);
        keywords.Disable(kKeywordDirLightmapOn);
        return false;
    }
    keywords.Disable(kKeywordLightmapOff);
    keywords.Enable(kKeywordLightmapOn);
    bool directional = settings->GetLightmapsMode() == 2;
    keywords.Enable(directional ? kKeywordDirLightmapOn : kKeywordDirLightmapOff);
    keywords.Disable(directional ? kKeywordDirLightmapOff : kKeywordDirLightmapOn);

    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    Texture2D* second = entry->m_IndirectLightmap.Dereference();
    Texture2D* third = entry->m_ThirdLightmap.Dereference();
    BindTexEnv(kShaderTexEnvOrvexLightmap, main->GetTextureID());
    // A slot may lack its second or third texture; a built-in one is bound instead, so that no
    // texture of an earlier draw stays on these units.
    BindTexEnv(kShaderTexEnvOrvexLightmapInd, second ? second->GetTextureID() : GetBuiltinTextureC());
    BindTexEnv(kShaderTexEnvOrvexLightmapThird, third ? third->GetTextureID() : GetBuiltinTextureC());
    params.SetVectorParam(kShaderVecLightmapST, scaleOffset);
    if (setMatrix)
    {
        // The same scale and offset in matrix form, scale on the diagonal and offset in the fourth
        // column. With scale 0.25 and offset 0.5, a coordinate of 0.5 maps to 0.625.
        Matrix4x4f& matrix = params.GetWritableMatrixParam(kShaderMatLightmapMatrix);
        matrix = Matrix4x4f::identity;
        matrix.Get(0, 0) = scaleOffset.x;
        matrix.Get(1, 1) = scaleOffset.y;
        matrix.Get(0, 3) = scaleOffset.z;
        matrix.Get(1, 3) = scaleOffset.w;
    }
    return true;
}

void SetNoShadowsKeywords()
{
    ShaderKeywordSet& keywords = GetCurrentShaderKeywords();
    keywords.Enable(kKeywordShadowsOff);
    // Walks the enum by value, so the shadow keywords from Depth to Native must stay contiguous; a
    // keyword inserted between them would be switched off here too.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsNative; ++keyword)
        keywords.Disable(keyword);
}

void SetLODFade(GfxDevice& device, float fade, float inverseScale)
{
    device.SetInverseScale(inverseScale);
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecScale, Vector4f(0, 0, fade, inverseScale));
    // The comparison is exact: 0.999F is the one value that switches the fade keyword off, and
    // even 1.0F switches it on.
    if (fade != 0.999F)
        GetCurrentShaderKeywords().Enable(LodFadeKeyword());
    else
        GetCurrentShaderKeywords().Disable(LodFadeKeyword());
}

int GetPassOptionMask()
{
    QualitySettings* quality = GetQualitySettingsIfExists();
    if (quality == nullptr || quality->GetLevelCount() == 0)
        return 0;
    return quality->GetCurrent().softVegetation ? Tintscape::kPassOptionSoftVegetation : 0;
}

void RenderSkybox(Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    Tintscape::IntShader* parsed = shader ? shader->GetShaderLabShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedWorld(device.GetWorldMatrix());
    Matrix4x4f savedView(device.GetViewMatrix());
    Matrix4x4f savedProjection(device.GetProjectionMatrix());

    float nearPlane = 0.01F * camera.GetNear();
    float farPlane = 10.0F * camera.GetFar();
    Matrix4x4f projection = Matrix4x4f::identity;
    if (!camera.GetOrthographic())
        projection.SetPerspective(camera.GetFov(), camera.GetAspect(), nearPlane, farPlane);
    // Replaces the depth terms with those of a projection without a far limit. For a perspective
    // camera, a point at distance d gets depth 0.999999 - 1.999999 * nearPlane / d: with nearPlane
    // 0.003 and d 10000 that is about 0.9999984, just inside the limit of 1, so the sky is not
    // clipped.
    projection.Get(2, 2) = -0.999999F;
    projection.Get(3, 2) = -1.0F;
    projection.Get(2, 3) = -1.999999F * nearPlane;
    Matrix4x4f translate, scale;
    translate.SetTranslate(camera.GetPosition());
    // The cube's faces lie 1 unit from its centre, so this puts them ten far distances away from
    // the camera, whose position is the centre.
    scale.SetScale(Vector3f(farPlane, farPlane, farPlane));
    Matrix4x4f world = translate * scale;
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetWorldMatrix(world.GetPtr());

    Tintscape::SubShader& subShader = parsed->GetSubShader(0);
    int passes = subShader.GetPassCount();
    // With six passes each one draws just its own face, using the flat u and v of that row.
    if (passes == 6)
    {
        for (int face = 0; face < 6; ++face)
        {
            if (material->SetPassWithShader(face, shader, 0) == nullptr)
                continue;
            device.ImmediateBegin(kPrimitiveQuads);
            for (const SkyboxVertex& v : kSkyboxFaces[face])
            {
                device.ImmediateTexCoordAll(v.u, v.v, 0);
                device.ImmediateVertex(v.x, v.y, v.z);
            }
            device.ImmediateEnd();
        }
    }
    else
    {
        // With any other count every pass draws the whole cube and sends the corner position as
        // texture coordinate, which can serve as the direction of a cube map lookup.
        for (int pass = 0; pass < passes; ++pass)
        {
            if (material->SetPassWithShader(pass, shader, 0) == nullptr)
                continue;
            device.ImmediateBegin(kPrimitiveQuads);
            for (const auto& face : kSkyboxFaces)
                for (const SkyboxVertex& v : face)
                {
                    device.ImmediateTexCoordAll(v.x, v.y, v.z);
                    device.ImmediateVertex(v.x, v.y, v.z);
                }
            device.ImmediateEnd();
        }
    }
    device.SetProjectionMatrix(savedProjection.GetPtr());
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

IMPLEMENT_CLASS(RenderSettings)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)
