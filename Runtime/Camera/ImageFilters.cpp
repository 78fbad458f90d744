/*
 * Runs a camera's image filter callbacks in two passes, one after the opaque geometry and one at
 * the end, passing the picture from texture to texture. Prepare takes two pooled textures,
 * GetTargetTexture tells which of them holds the picture for the final pass, and DoRender chains
 * the callbacks and gives the buffers back. File-level statics record the running callback's
 * source and destination, which lets SetBlitTarget pair the destination with the source's depth.
 * Blit and DrawQuad do the drawing, for filters as well as for the plain copy.
 */
#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kImageFiltersSource = "Runtime/Camera/ImageFilters";

PPtr<Material> s_BlitCopyMaterial;
const int s_MainTexID = GetPropertyNameID("_MainTex");
bool s_InsideCallback = false;
RenderTexture* s_PassSource = nullptr;
RenderTexture* s_PassDestination = nullptr;

// Gives the component's place on its game object, which is the sort key of the filter lists. Null,
// a non-component or a component without a game object gives -1 and so sorts first.
int ComponentIndex(const Object* object)
{
    const Component* component = dynamic_cast<const Component*>(object);
    GameObject* go = component ? component->GetGameObjectPtr() : nullptr;
    return go ? go->GetComponentIndex(component) : -1;
}

bool LinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Runs one callback with the pass's source and destination known to SetBlitTarget.
void RunCallback(const ImageFilter& filter, RenderTexture* source, RenderTexture* destination)
{
    RenderTexture* outerSource = s_PassSource;
    RenderTexture* outerDestination = s_PassDestination;
    s_PassSource = source;
    s_PassDestination = destination;
    s_InsideCallback = true;
    filter.callback(filter.component, source, destination);
    s_InsideCallback = false;
    s_PassSource = outerSource;
    s_PassDestination = outerDestination;
}
} // namespace

bool ImageFiltersAvailable(bool logWhenNot)
{
    if (RenderTexture::IsEnabled() && gGraphicsCaps.npot > 0)
        return true;
    // The message is logged once per process, however many cameras ask.
    static bool logged = false;
    if (logWhenNot && !logged)
    {
        logged = true;
        WriteLogEntry("can't use image filters (npot-RT are not supported or RT are disabled completely)", 0,
                      kImageFiltersSource, 0, kLog, 0, 0);
    }
    return false;
}

ImageFilters::~ImageFilters()
{
    ReleaseTextures();
}

// Safe to repeat, since ReleaseTexture clears the members and ignores null.
void ImageFilters::ReleaseTextures()
{
    ReleaseTexture(m_FirstTexture);
    ReleaseTexture(m_SecondTexture);
    m_LastTarget = nullptr;
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    std::vector<ImageFilter>& list = filter.opaque ? m_Opaque : m_Normal;
    const int index = ComponentIndex(filter.component);
    auto position = list.begin();
    // Searches from the back for the last entry whose index is not greater and inserts behind it,
    // so equal indices keep the order in which they were added. With indices 1, 3, 5 a new 3 lands
    // between 3 and 5; a new 0 finds no such entry and goes to the front.
    for (auto it = list.end(); it != list.begin();)
    {
        --it;
        if (ComponentIndex(it->component) <= index)
        {
            position = it + 1;
            break;
        }
    }
    list.insert(position, filter);
}

// Searches both lists, because the caller does not say which one the filter was added to, and
// drops duplicates too.
void ImageFilters::RemoveImageFilter(Object* component, ImageFilterCallback callback)
{
    auto matches = [&](const ImageFilter& f) { return f.component == component && f.callback == callback; };
    m_Opaque.erase(std::remove_if(m_Opaque.begin(), m_Opaque.end(), matches), m_Opaque.end());
    m_Normal.erase(std::remove_if(m_Normal.begin(), m_Normal.end(), matches), m_Normal.end());
}

// Mirrors the choice of pass target in DoRender: the opaque pass leaves its result in the second
// texture just when a later step reads it from there. The two conditions have to be changed
// together.
RenderTexture* ImageFilters::GetTargetTexture(bool needTexture, bool direct) const
{
    if (m_Opaque.empty() || (m_Normal.empty() && !needTexture) || (direct && !needTexture))
        return m_FirstTexture;
    return m_SecondTexture;
}

RenderTexture* ImageFilters::GetTemporaryTexture(bool depth, bool hdr, bool linear)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int colorFormat = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    // Only low-range buffers in linear colour space ask for sRGB conversion; HDR buffers never do.
    const int colorSpace = linear && !hdr ? RenderBufferManager::kAlwaysSRGB : RenderBufferManager::kNeverSRGB;
    RenderTexture* rt = pool->GetTempBuffer(-1, -1, depth ? kDepthFormat24 : kDepthFormatNone, colorFormat, false,
                                            false, colorSpace);
    RenderTexture::CorrectVerticalTexelSize(rt, true);
    return rt;
}

RenderTexture* ImageFilters::SwapToLDRTexture(RenderTexture* texture, bool linear)
{
    if (texture == nullptr)
        return nullptr;
    // The new buffer is taken before the old one goes back, so the pool cannot hand out the same
    // one.
    RenderTexture* ldr = GetTemporaryTexture(false, false, linear);
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
    // The cached members follow the swap, otherwise they would still point at a buffer that was
    // given back.
    if (m_FirstTexture == texture)
        m_FirstTexture = ldr;
    if (m_SecondTexture == texture)
        m_SecondTexture = ldr;
    return ldr;
}

// Takes the pointer by reference and clears it, along with a cached member naming the same
// texture, so that one buffer is not returned twice. The argument may be one of those members
// itself.
void ImageFilters::ReleaseTexture(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
    if (m_FirstTexture == texture)
        m_FirstTexture = nullptr;
    if (m_SecondTexture == texture)
        m_SecondTexture = nullptr;
    texture = nullptr;
}

void ImageFilters::Prepare(bool needTexture, bool hdr)
{
    if (m_Opaque.empty() && m_Normal.empty() && !needTexture)
        return;
    if (!ImageFiltersAvailable(true))
        return;
    const bool linear = LinearColorSpace();
    // Whatever an earlier render that ended early still held goes back first.
    ReleaseTextures();
    // Only the first texture gets a depth buffer; SetBlitTarget can later bind that depth beside a
    // filter's destination.
    m_FirstTexture = GetTemporaryTexture(true, hdr, linear);
    bool secondHDR = hdr;
    for (const ImageFilter& filter : m_Opaque)
        if (filter.transformsToLDR)
            secondHDR = false;
    // The opaque pass may end in this texture, so one opaque filter that converts to low range is
    // enough to make it low range.
    m_SecondTexture = GetTemporaryTexture(false, secondHDR, linear);
}

void ImageFilters::DoRender(RenderTexture* target, bool needTexture, bool afterOpaque, bool direct, bool hdr)
{
    if (!ImageFiltersAvailable(false))
        return;
    m_LastTarget = RenderTexture::GetActive();
    const bool linear = LinearColorSpace();

    RenderTexture* source;
    RenderTexture* passTarget;
    // A filter may remove itself or others from inside its callback: run a copy.
    std::vector<ImageFilter> list;
    if (afterOpaque)
    {
        source = m_FirstTexture;
        list = m_Opaque;
        // The opaque result goes to the second texture if normal filters or a final copy will read
        // it, otherwise straight to the caller's target.
        passTarget = ((!m_Normal.empty() && !direct) || needTexture) ? m_SecondTexture : target;
    }
    else
    {
        source = GetTargetTexture(needTexture, direct);
        list = m_Normal;
        passTarget = target;
    }

    bool stillHDR = hdr;
    RenderTexture* spare = nullptr;
    bool ran = false;
    // With three filters A, B and C, A reads the source and writes a new spare, B reads that spare
    // and writes the old source, and C reads the old source and writes the pass target. Two
    // buffers therefore serve a chain of any length.
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ImageFilter& filter = list[i];
        RenderTexture* destination;
        if (i + 1 == list.size())
            destination = passTarget;
        else
        {
            // From the first converting filter on, intermediate buffers are low range. A null
            // spare stays null in the swap and is then created below in the new format.
            if (filter.transformsToLDR && stillHDR)
            {
                spare = SwapToLDRTexture(spare, linear);
                stillHDR = false;
            }
            if (spare == nullptr)
                spare = GetTemporaryTexture(false, stillHDR, linear);
            destination = spare;
        }
        RunCallback(filter, source, destination);
        ran = true;
        // This source is still HDR when the filter is the first to convert, so it must not become
        // the next spare. Releasing it sets it to null, and the swap then makes the next round
        // take a fresh low-range buffer.
        if (filter.transformsToLDR && hdr && !stillHDR && source != nullptr)
            ReleaseTexture(source);
        if (source != nullptr)
            RenderTexture::CorrectVerticalTexelSize(source, true);
        // Spare and source swap: what was just written (the spare) is read next, and
        // after the last entry the spare is still held here, to be given back below.
        std::swap(spare, source);
    }

    bool copied = false;
    if (!afterOpaque && needTexture && m_Normal.empty())
    {
        BlitCopy(source, target);
        copied = true;
    }
    if (ran || copied)
        m_LastTarget = passTarget;

    // The pass target belongs to the caller (or is a cached texture); everything else goes back.
    if (spare != nullptr && spare != m_FirstTexture && spare != m_SecondTexture && spare != passTarget)
        ReleaseTexture(spare);
    if (source != nullptr && source != m_FirstTexture && source != m_SecondTexture && source != passTarget)
        ReleaseTexture(source);
    // The final pass ends the use of both cached textures; after the opaque pass they are kept, as
    // the final one may still read them.
    if (!afterOpaque)
    {
        if (m_LastTarget == m_SecondTexture)
            m_LastTarget = nullptr;
        ReleaseTexture(m_FirstTexture);
        ReleaseTexture(m_SecondTexture);
    }
    GetGfxDevice().SetSRGBWrite(false);
}

// Created on first use and kept for later calls. Null while the built-in shader is not found, in
// which case BlitCopy draws nothing.
Material* ImageFilters::GetBlitCopyMaterial()
{
    if (Material* material = s_BlitCopyMaterial)
        return material;
    Shader* shader = GetBuiltinResource<Shader>("Internal-BlitCopy.shader");
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*shader, 13);
    s_BlitCopyMaterial = PPtr<Material>(material);
    return material;
}

void ImageFilters::BlitCopy(RenderTexture* source, RenderTexture* destination)
{
    Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
        return;
    Blit(source, destination, material, -1, true);
}

void ImageFilters::SetBlitTarget(RenderTexture* destination)
{
    // Binds the destination's colour together with the source's depth, so that a filter can still
    // test against the depth its source carries. This is done only for the running callback's own
    // destination, and only at equal sizes, since both surfaces are used as one target.
    if (s_InsideCallback && destination != nullptr && destination == s_PassDestination && s_PassSource != nullptr &&
        destination->GetWidth() == s_PassSource->GetWidth() && destination->GetHeight() == s_PassSource->GetHeight())
    {
        // Both textures have to exist before their surfaces are fetched below.
        if (!destination->IsCreated())
            destination->Create();
        if (!s_PassSource->IsCreated())
            s_PassSource->Create();
        RenderSurfaceHandle color = destination->GetColorSurface();
        RenderTexture::SetActiveSurfaces(1, &color, s_PassSource->GetDepthSurface(), destination,
                                         destination->GetWidth(), destination->GetHeight(), 0, 0);
    }
    else
        RenderTexture::SetActive(destination);
    // Set after the switch, because it depends on the target that is now active.
    RenderTexture::SetSRGBWriteForActive(RenderTexture::GetActive());
}

// Draws a full-screen quad with one pass of the material, or with all of them for -1. Without
// activate it draws into whatever target is already active.
void ImageFilters::Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool activate)
{
    if (material == nullptr)
        return;
    if (activate)
        SetBlitTarget(destination);
    bool flip = false;
    if (source != nullptr)
    {
        if (material->HasProperty(s_MainTexID))
            material->SetTexture(s_MainTexID, source);
        // A negative vertical texel size marks a texture stored upside down, and DrawQuad then
        // reverses v.
        flip = source->GetTexelSizeY() < 0.0F;
    }
    const int passCount = material->GetPassCount();
    if (pass < -1 || pass >= passCount)
    {
        WriteLogEntry("Invalid pass number for Graphics.Blit", 0, kImageFiltersSource, 0, kError,
                      material->GetInstanceID(), 0);
        return;
    }
    DeviceMatricesState saved;
    LoadFullScreenOrthoMatrix(-1.0F, 100.0F);
    // With three passes, -1 runs 0, 1 and 2, while 1 runs just pass 1.
    for (int i = pass == -1 ? 0 : pass; i < (pass == -1 ? passCount : pass + 1); ++i)
    {
        material->SetPass(i);
        DrawQuad(flip, 1.0F, 1.0F);
    }
}

void ImageFilters::DrawQuad(bool flip, float u, float v)
{
    GfxDevice& device = GetGfxDevice();
    // For v = 1 the bottom edge samples 0 and the top edge 1; flipped, the bottom samples 1 and
    // the top 0.
    const float t0 = flip ? v : 0.0F;
    const float t1 = flip ? 0.0F : v;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1, 1, 1, 1);
    // Immediate mode attaches the current texture coordinate to the next vertex, so each
    // coordinate has to come before its corner. The colour set once above holds for all four.
    device.ImmediateTexCoordAll(0, t0, 0);
    device.ImmediateVertex(0, 0, 0.1F);
    device.ImmediateTexCoordAll(0, t1, 0);
    device.ImmediateVertex(0, 1, 0.1F);
    device.ImmediateTexCoordAll(u, t1, 0);
    device.ImmediateVertex(1, 1, 0.1F);
    device.ImmediateTexCoordAll(u, t0, 0);
    device.ImmediateVertex(1, 0, 0.1F);
    device.ImmediateEnd();
}

bool ImageFilters::IsInsideCallback()
{
    return s_InsideCallback;
}
