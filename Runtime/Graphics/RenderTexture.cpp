/*
 * Manages textures the graphics device can draw into, from their settings to their device
 * surfaces. The setters only record values and refuse once surfaces exist; Create validates those
 * values, makes a colour and a depth surface and adds their size to the frame statistics, and
 * Release undoes both. SetActive creates a texture on first use and passes its surfaces to
 * SetActiveSurfaces, which binds them and updates viewport and projection flip. A global list of
 * awakened textures lets ReleaseAll drop all their surfaces, and a replaceable host answers for
 * the camera size and back-buffer viewport.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
RenderTextureHost g_DefaultHost;
RenderTextureHost* g_Host = &g_DefaultHost;
List<ListNode<RenderTexture>> g_AllRenderTextures;

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Depth and shadow-map formats cost no colour bytes when the hardware samples depth directly,
// since their pixels are then counted by DepthBytesPerPixel alone.
int ColorBytesPerPixel(int format)
{
    switch (format)
    {
    case kRTFormatDepth: return gGraphicsCaps.hasDepthTextures ? 0 : 4;
    case kRTFormatShadowMap: return gGraphicsCaps.hasNativeShadowMap ? 0 : 4;
    case kRTFormatARGBHalf:
    case kRTFormatDefaultHDR:
    case kRTFormat10: return 8;
    case kRTFormatRGB565:
    case kRTFormatARGB4444:
    case kRTFormatARGB1555: return 2;
    default: return 4;
    }
}

int DepthBytesPerPixel(int format)
{
    return format == kDepthFormat16 ? 2 : format == kDepthFormat24 ? 4 : 0;
}

bool SamplesDepthNatively(int format)
{
    return (format == kRTFormatDepth && gGraphicsCaps.hasDepthTextures) ||
           (format == kRTFormatShadowMap && gGraphicsCaps.hasNativeShadowMap);
}
} // namespace

// Null restores the default host, so g_Host can be dereferenced without a check.
void SetRenderTextureHost(RenderTextureHost* host) { g_Host = host != nullptr ? host : &g_DefaultHost; }
RenderTextureHost& GetRenderTextureHost() { return *g_Host; }

// Sizes read from a file may be anything: counted in 64 bits, reported as at most an int holds.
int GetRenderTextureMemorySize(int width, int height, int colorFormat, int depthFormat, bool cubemap, bool mipMap)
{
    // Past 2^31 pixels every size with bytes saturates anyway; the sums below then stay in 64 bits.
    const int64_t pixels = std::min(int64_t(std::max(width, 0)) * std::max(height, 0), int64_t(1) << 31);
    int64_t color = ColorBytesPerPixel(colorFormat) * pixels;
    if (cubemap)
        color *= 6;
    // A full mip chain adds 1/4 + 1/16 + ..., about a third. For 256 x 256 with 4 colour bytes and
    // 24-bit depth: 262144 + 87381 for colour and mips, plus 262144 for depth, gives 611669 bytes.
    if (mipMap && gGraphicsCaps.renderTextureFlag)
        color += color / 3;
    return int(std::min<int64_t>(color + pixels * DepthBytesPerPixel(depthFormat), std::numeric_limits<int>::max()));
}

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_SecondaryTexID(CreateTextureIDForTexture()), m_AllNode(this)
{
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    Release();
    // Unlinking keeps ReleaseAll from visiting a destroyed texture.
    m_AllNode.RemoveFromList();
    FreeTextureIDForTexture(m_SecondaryTexID);
}

void RenderTexture::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Loaded values may be out of range, so they are corrected before use. The cube map's height
    // is copied from its width before the power-of-two test, which therefore judges the final
    // size.
    m_Width = m_Width < 1 ? 1 : m_Width;
    m_Height = m_Height < 1 ? 1 : m_Height;
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    g_AllRenderTextures.push_back(m_AllNode);
    UpdateTexelSize();
}

void RenderTexture::UpdateTexelSize()
{
    // Recomputes the values derived from the size; the vertical texel size comes out positive
    // again even if CorrectVerticalTexelSize had negated it. A zero side leaves the old texel
    // sizes, avoiding a division by zero.
    m_UVScaleX = m_UVScaleY = 1.0F;
    NotifyUVScaleChanged();
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0F / m_Width;
        m_TexelSizeY = 1.0F / m_Height;
    }
}

// Guards the setters: existing surfaces were made from the current values, so changing those would
// leave texture and surfaces in disagreement, and the memory subtracted on release would differ
// from what was added.
bool RenderTexture::RefuseWhileCreated(const char* message) const
{
    if (!IsCreated())
        return false;
    ErrorStringInstanceID(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Height = height;
    UpdateTexelSize();
}

// Returns whether the format in force is a depth format. After a refusal that is the old format,
// not the requested one.
bool RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhileCreated("Changing format of render texture that is loaded not supported!"))
        return IsDepthRenderTextureFormat(m_ColorFormat);
    if (format == kRTFormatDefault)
        format = GetGfxDevice().GetDefaultRTFormat();
    m_ColorFormat = format;
    const bool depth = IsDepthRenderTextureFormat(format);
    if (depth)
        m_TextureSettings.m_Aniso = 0;
    return depth;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseWhileCreated("Setting depth of render texture that is loaded not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetCubemap(bool cubemap)
{
    if (RefuseWhileCreated("Setting cubemap mode of render texture that is loaded not supported!"))
        return;
    m_IsCubemap = cubemap;
}

void RenderTexture::SetSRGB(bool requested)
{
    if (RefuseWhileCreated("Changing srgb mode of render texture that is loaded not supported!"))
        return;
    // The request is granted only in linear colour space and not for the default HDR format. The
    // colour format is read now, so it has to be set before this call.
    m_SRGB = requested && GetActiveColorSpace() == kLinearColorSpace &&
             m_ColorFormat != GetGfxDevice().GetDefaultHDRRTFormat();
}

bool RenderTexture::IsEnabled() { return gGraphicsCaps.hasRenderToTexture; }

void RenderTexture::DestroySurfaces()
{
    GfxDevice& device = GetGfxDevice();
    if (m_ColorSurface != nullptr)
        device.DestroyRenderSurface(m_ColorSurface);
    if (m_DepthSurface != nullptr)
        device.DestroyRenderSurface(m_DepthSurface);
    // Cleared handles mark the surfaces as gone, so a second call destroys nothing.
    m_ColorSurface = m_DepthSurface = nullptr;
}

// Halves a power-of-two size until the device takes it; false with the reason logged.
bool RenderTexture::FitSizeToDevice()
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRenderTargetSizeValid(m_Width, m_Height))
        return true;
    if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
    {
        ErrorString("RenderTexture.Create failed: requested size is too large.");
        return false;
    }
    // The loop below never goes under 4 per side, so it could not end on a device that refuses 4 x
    // 4.
    if (gGraphicsCaps.maxRenderTextureSize <= 3)
    {
        ErrorString("RenderTexture.Create failed: maxRenderTextureSize is too small");
        return false;
    }
    while (!device.IsRenderTargetSizeValid(m_Width, m_Height))
    {
        // Both sides are halved together: 8192 x 2048 becomes 4096 x 1024 if the device takes
        // that. A side that would drop below 4 is set to 4, so very uneven sizes can lose their
        // aspect ratio. The stored size itself changes.
        m_Width = m_Width / 2 < 4 ? 4 : m_Width / 2;
        m_Height = m_Height / 2 < 4 ? 4 : m_Height / 2;
    }
    return true;
}

// Can be called again on a created texture, which rebuilds its surfaces. The old ones are
// destroyed before validation, so a failed check leaves the texture without any.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    GfxDevice& device = GetGfxDevice();
    // The size must be subtracted before anything below changes m_Width or m_Height, or the
    // statistics would drift.
    if (IsCreated())
        device.GetFrameStats().renderTextureBytes -= GetRuntimeMemorySize();
    DestroySurfaces();

    if (m_Width < 1 || m_Height < 1)
    {
        ErrorString("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    // This stays true after FitSizeToDevice, since halving a power of two with a floor of 4 yields
    // a power of two again.
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (m_IsCubemap && (!powerOfTwo || m_Width != m_Height))
    {
        ErrorString("RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    if (!FitSizeToDevice())
        return false;
    // The range tests come first because the format indexes the capability array.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorString("RenderTexture.Create failed: format unsupported.");
        return false;
    }
    if (!powerOfTwo && gGraphicsCaps.npot == 0)
    {
        ErrorString("RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    if (m_IsCubemap && (!gGraphicsCaps.hasRenderToCubemap || !gGraphicsCaps.hasCubeMaps ||
                           IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorString("RenderTexture.Create failed: cubemap not supported.");
        return false;
    }

    // Decides which texture ID each surface backs. Normally m_TexID is the colour; for natively
    // sampled depth formats it goes to the depth surface instead, so sampling the texture reads
    // depth. Otherwise, where the hardware allows it, the depth buffer becomes a texture of its
    // own under m_SecondaryTexID.
    int colorID = m_TexID, depthID = 0;
    m_DepthIsTexture = false;
    if (SamplesDepthNatively(m_ColorFormat))
    {
        colorID = 0;
        depthID = m_TexID;
    }
    else if (!m_IsCubemap && m_DepthFormat != kDepthFormatNone && gGraphicsCaps.hasDepthStencilTextures &&
             !gGraphicsCaps.renderTextureCreationFlag)
    {
        depthID = m_SecondaryTexID;
        m_DepthIsTexture = true;
    }

    // The bits are 1 for a cube map, 2 for mip maps and 4 for sRGB, so a mip-mapped sRGB 2D
    // texture passes 6. Mip maps need a power-of-two size.
    unsigned colorFlags = 0;
    if (gGraphicsCaps.renderTextureFlag && powerOfTwo && m_MipMap)
        colorFlags |= 2;
    if (m_IsCubemap)
        colorFlags |= 1;
    if (m_SRGB)
        colorFlags |= 4;
    m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, m_ColorFormat, colorFlags);
    m_DepthSurface = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, m_DepthFormat,
        m_ColorFormat == kRTFormatShadowMap ? 8 : 0);
    if (!IsCreated())
    {
        ErrorString("RenderTexture.Create failed");
        return false;
    }

    // Added only after both surfaces were requested and the check passed, with the size
    // FitSizeToDevice settled on.
    device.GetFrameStats().renderTextureBytes += GetRuntimeMemorySize();
    if (m_ContentsDisposable)
    {
        device.SetRenderSurfaceHint(m_ColorSurface, 2, -4);
        device.SetRenderSurfaceHint(m_DepthSurface, 2, -4);
    }
    // Must precede ApplySettings, which passes m_ColorSpace on with the sampler settings.
    m_ColorSpace = m_SRGB ? 1 : 0;
    ApplySettings();
    // FitSizeToDevice writes the size directly, without the setters, so the texel size has to be
    // refreshed here.
    UpdateTexelSize();
    return true;
}

void RenderTexture::ApplySettings()
{
    // Anisotropic filtering is turned off when depth is sampled. With a separate depth texture the
    // same settings go to both IDs, so the colour texture loses it too.
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthIsTexture)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, m_ColorSpace);
    if (m_DepthIsTexture)
        m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), m_MipMap, m_ColorSpace);
    NotifyMipBiasChanged();
}

void RenderTexture::Release()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // Checked before IsCreated, so the device does not keep pointing at this texture even when it
    // has no surfaces.
    if (device->GetActiveRenderTexture() == this)
    {
        ErrorStringInstanceID("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device->SetActiveRenderTexture(nullptr);
    }
    if (!IsCreated())
        return;
    device->GetFrameStats().renderTextureBytes -= GetRuntimeMemorySize();
    DestroySurfaces();
}

int RenderTexture::GetRuntimeMemorySize() const
{
    const int64_t bytes = int64_t(sizeof(*this)) + GetRenderTextureMemorySize(m_Width, m_Height, m_ColorFormat, m_DepthFormat,
                                                                              m_IsCubemap, m_MipMap);
    return int(std::min<int64_t>(bytes, std::numeric_limits<int>::max()));
}

// Null, missing hardware support and a failed Create all end the same way: null surfaces are
// bound, which selects the back buffer. The result tells whether the binding was processed as a
// change.
bool RenderTexture::SetActive(RenderTexture* rt, int mipLevel, unsigned flags)
{
    RenderSurfaceHandle none = nullptr;
    if (!IsEnabled() || rt == nullptr)
        return SetActiveSurfaces(1, &none, nullptr, nullptr, 0, 0, mipLevel, flags);
    if (!rt->IsCreated())
        rt->Create();
    if (!rt->IsCreated())
        return SetActiveSurfaces(1, &none, nullptr, nullptr, 0, 0, mipLevel, flags);
    RenderSurfaceHandle color = rt->m_ColorSurface;
    return SetActiveSurfaces(1, &color, rt->m_DepthSurface, rt, rt->m_Width, rt->m_Height, mipLevel, flags);
}

// The colors array needs at least one element, since colors[0] is read whatever count says.
// Without render-texture support the caller's array is overwritten with nulls.
bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
    RenderTexture* rt, int width, int height, int mipLevel, unsigned flags)
{
    if (!IsEnabled())
    {
        for (int i = 0; i < count; ++i)
            colors[i] = nullptr;
        depth = nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    // Read before the new targets are set, as the device would report the new ones afterwards.
    RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    // Repacks the flags for the device: bit 1 moves to bit 0, bit 2 to bit 1, and bit 3 stays.
    // Flags of 14 become 1 + 2 + 8 = 11.
    const unsigned deviceFlags = ((flags >> 1) & 1) | (((flags >> 2) & 1) << 1) | (flags & 8);
    device.SetRenderTargetsWithFlags(count, colors, depth, mipLevel, deviceFlags);
    // Rebinding the same surfaces leaves viewport and projection alone. A null colour surface does
    // not take this exit, so selecting the back buffer always refreshes its viewport unless
    // kKeepViewport is set.
    if (colors[0] == previousColor && depth == previousDepth && colors[0] != nullptr)
        return false;

    device.SetActiveRenderTexture(rt);
    const bool target = colors[0] != nullptr || depth != nullptr;
    if (!(flags & kKeepViewport))
    {
        if (target)
            device.SetViewport(0, 0, width, height);
        else
            g_Host->SetBackBufferViewport();
    }
    device.SetInvertProjectionMatrix(target && !device.GetSkipTargetFlip());
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? device->GetActiveRenderTexture() : nullptr;
}

void RenderTexture::ReleaseAll()
{
    if (GetGfxDevicePtr() == nullptr)
        return;
    // Unbinding first keeps Release from reporting the active texture as an error. The textures
    // stay listed and can be created again by a later SetActive.
    SetActive(nullptr, -1, 0);
    for (ListNode<RenderTexture>& node : g_AllRenderTextures)
        node->Release();
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated())
        Create();
    if (m_ColorSurface == nullptr)
        return;
    // A negative origin is cut off along with the part of the rectangle it covers: x = -10 with
    // width 100 becomes x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = width > m_Width ? m_Width : width;
    height = height > m_Height ? m_Height : height;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(m_ColorSurface, m_DepthSurface, x, y, width, height);
    device.GetFrameStats().counters.renderTargetChanges++;
}

Tintscape::TexEnv* RenderTexture::SetGlobalProperty(RenderTexture* rt, int name)
{
    Tintscape::PropertySheet* global = Tintscape::GetGlobalProperties();
    if (global == nullptr)
        return nullptr;
    // Set before the lookup, which counts on an entry for this name. Resetting its matrix drops
    // any transform left from earlier use.
    global->SetTexture(name, rt);
    Tintscape::TexEnv* env = global->FindTexEnvObject(name);
    env->ResetMatrix();
    return env;
}

// Gives the vertical texel size the requested sign and keeps its magnitude: at height 256, 1/256
// becomes -1/256 when positive is false. Nothing changes on devices that skip the target flip.
void RenderTexture::CorrectVerticalTexelSize(RenderTexture* rt, bool positive)
{
    if (rt == nullptr || GetGfxDevice().GetSkipTargetFlip())
        return;
    if ((rt->m_TexelSizeY > 0) != positive)
        rt->m_TexelSizeY = -rt->m_TexelSizeY;
}

void RenderTexture::SetSRGBWriteForActive(RenderTexture* rt)
{
    // A null texture stands for the back buffer, which gets sRGB writes whenever the colour space
    // is linear.
    GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace && (rt == nullptr || rt->m_SRGB));
}

IMPLEMENT_CLASS(RenderTexture)
IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)
