/*
 * Carries sampler settings from texture objects to the graphics device. A setter that changes a
 * value calls ApplySettings, which has GLTextureSettings work out the anisotropy from process-wide
 * limits and pass the parameters on, then tells the registered shader slots the mip bias. A new
 * global anisotropy mode is applied again to the loaded textures, since parameters already sent to
 * the device do not follow the globals.
 */
#include "Runtime/Graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int gGlobalAnisoMode = 1;
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
int gMasterTextureLimit = 0;
// fetch_add returns the old count, so the IDs run -1, -2, -3 and 0 is never given out.
std::atomic<int> gDevicelessTextureIDs{0};

template<class Action>
void ForEachLoadedTexture(Action action)
{
    std::vector<Object*> textures;
    Object::FindObjectsOfType(ClassID(Texture), &textures, true);
    for (Object* object : textures)
        action(*static_cast<Texture*>(object));
}
}

IMPLEMENT_CLASS(Texture)

int CreateTextureIDForTexture()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        return device->CreateTextureID();
    // Counted downwards so that they never meet the device's IDs.
    return -1 - gDevicelessTextureIDs.fetch_add(1);
}

void FreeTextureIDForTexture(int textureID)
{
    // A negative ID was made without a device, so it must not go to one that appeared later.
    if (GfxDevice* device = GetGfxDevicePtr(); device && textureID > 0)
        device->FreeTextureID(textureID);
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::GetEffectiveAniso() const
{
    // Point filtering or a setting of 0 opts out even of a raised minimum. With limits 9 to 16 and
    // smoother filtering, a setting of 4 gives 9, 12 stays 12 and 0 gives 1.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void GLTextureSettings::Apply(int textureID, int dimension, bool hasMipMaps, int colorSpace) const
{
    // The device interface takes no colour space: sRGB sampling is never enabled here.
    (void)colorSpace;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetTextureParams(textureID, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), hasMipMaps);
}

void GLTextureSettings::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

void GLTextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    // Only stores the limits; textures keep their old anisotropy on the device until ApplySettings
    // runs again.
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum < 1)
        AssertString("gUserMinAniso < 1");
    if (maximum > 16)
        AssertString("gUserMaxAniso > 16");
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(CreateTextureIDForTexture())
{
}

Texture::~Texture()
{
    FreeTextureIDForTexture(m_TexID);
    m_TexEnvUsers.clear();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
    // The mip bias is not among the device parameters, so the slots receive it here.
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

// Sends nothing on joining: a new slot hears the bias and UV scale only at the next notification.
void Texture::AddTextureUser(TextureUser& user) { m_TexEnvUsers.push_back(user); }

void Texture::NotifyMipBiasChanged()
{
    for (TextureUser& user : m_TexEnvUsers)
        user.TextureMipBiasChanged(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (TextureUser& user : m_TexEnvUsers)
        user.TextureUVScaleChanged(m_UVScaleX, m_UVScaleY);
}

void Texture::SetGlobalAnisotropicFilteringMode(int mode)
{
    if (mode == gGlobalAnisoMode)
        return;
    gGlobalAnisoMode = mode;
    // Mode 0 pins anisotropy to 1, while mode 2 raises textures that have not opted out to at
    // least 9.
    if (mode == 0)
        GLTextureSettings::SetAnisoLimits(1, 1);
    else if (mode == 2)
        GLTextureSettings::SetAnisoLimits(9, 16);
    else
        GLTextureSettings::SetAnisoLimits(1, 16);
    ForEachLoadedTexture([](Texture& texture) { texture.ApplySettings(); });
}

int Texture::GetGlobalAnisotropicFilteringMode() { return gGlobalAnisoMode; }

int Texture::GetMasterTextureLimit() { return gMasterTextureLimit; }

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == gMasterTextureLimit)
        return;
    gMasterTextureLimit = limit;
    // Without the reload the limit is only stored. Repeating the call with the same limit returns
    // early above, so a later reload needs ReloadAll.
    if (reloadTextures)
        ReloadAll();
}

// RenderTexture overrides ReloadToGfxDevice with an empty body, so this leaves its surfaces alone.
void Texture::ReloadAll()
{
    ForEachLoadedTexture([](Texture& texture) { texture.ReloadToGfxDevice(); });
}
