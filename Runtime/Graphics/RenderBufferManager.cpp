/*
 * Lends out render textures and keeps returned ones for a while so that later requests can reuse
 * them. A texture handed out by GetTempBuffer sits in the taken set; ReleaseTempBuffer moves it to
 * the tail of the free list, stamped with the current frame. GetTempBuffer searches that list
 * before it produces a new texture, and GarbageCollect advances the frame counter and destroys
 * entries that waited too long. The single global manager exists between InitRenderBufferManager
 * and CleanupRenderBufferManager.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include <cmath>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
RenderBufferManager* g_RenderBufferManager = nullptr;
const int kFramesKept = 15;
const int kFreeEntryPoolBlockSize = 1024;

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The handle is resolved first, so a texture that no longer exists is simply passed over.
void Destroy(PPtr<RenderTexture> texture)
{
    if (RenderTexture* rt = texture)
        DestroyOneObject(rt);
}
} // namespace

RenderBufferManager::RenderBufferManager()
    : m_FreeEntryPool(false, "mempoolalloc", sizeof(FreeEntry), kFreeEntryPoolBlockSize)
{
}

// Entries join at the tail with the frame of their release, which keeps the list ordered from
// oldest to newest.
void RenderBufferManager::AppendFree(int frame, RenderTexture* rt)
{
    FreeEntry* entry = static_cast<FreeEntry*>(m_FreeEntryPool.Allocate());
    if (entry == nullptr)
    {
        // No memory for the entry: the texture cannot wait for reuse.
        Destroy(rt);
        return;
    }
    *entry = FreeEntry{nullptr, frame, rt};
    if (m_FreeNewest)
        m_FreeNewest->next = entry;
    else
        m_FreeOldest = entry;
    m_FreeNewest = entry;
    ++m_FreeCount;
}

// The entry goes back to the pool here, so callers must copy what they need from it first and
// continue from the returned pointer. Removing the tail C of A, B, C makes B the newest; removing
// a sole entry leaves both ends null.
RenderBufferManager::FreeEntry* RenderBufferManager::RemoveFree(FreeEntry* previous, FreeEntry* entry)
{
    FreeEntry* next = entry->next;
    if (previous)
        previous->next = next;
    else
        m_FreeOldest = next;
    if (m_FreeNewest == entry)
        m_FreeNewest = previous;
    m_FreeEntryPool.Deallocate(entry);
    --m_FreeCount;
    return next;
}

// Takes the oldest free texture whose size, formats, cube flag and sRGB flag all match exactly; a
// larger one is not accepted. Entries whose texture is gone are skipped and left for
// GarbageCollect.
RenderTexture* RenderBufferManager::Reuse(int width, int height, int depthFormat, int colorFormat, bool cubemap,
    bool srgb, bool contentsDisposable)
{
    for (FreeEntry *previous = nullptr, *entry = m_FreeOldest; entry; previous = entry, entry = entry->next)
    {
        RenderTexture* rt = entry->texture;
        if (rt == nullptr || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->IsCubemap() != cubemap || rt->GetSRGB() != srgb || rt->GetWidth() != width ||
            rt->GetHeight() != height)
            continue;
        RemoveFree(previous, entry);
        m_Taken.insert(rt);
        // Sampler settings changed by the previous user must not carry over to the next one.
        GLTextureSettings& settings = rt->GetSettings();
        settings.Reset();
        settings.m_WrapMode = 1;
        rt->SetContentsDisposable(contentsDisposable);
        if (contentsDisposable && rt->IsCreated())
        {
            RenderSurfaceHandle color = rt->GetColorSurface(), depth = rt->GetDepthSurface();
            GetGfxDevice().DiscardContents(color);
            GetGfxDevice().DiscardContents(depth);
        }
        return rt;
    }
    return nullptr;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
    bool cubemap, bool contentsDisposable, int colorSpaceMode)
{
    GfxDevice& device = GetGfxDevice();
    // Default formats are resolved before the search because textures store the resolved format;
    // comparing the placeholder would miss them.
    if (colorFormat == kRTFormatDefault)
        colorFormat = device.GetDefaultRTFormat();
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device.GetDefaultHDRRTFormat();
    bool srgb = colorSpaceMode == kAlwaysSRGB ||
                (colorSpaceMode == kFollowPlayer && GetActiveColorSpace() == kLinearColorSpace);
    if (colorFormat == device.GetDefaultHDRRTFormat())
        srgb = false;

    // Only a side of exactly -1 takes the camera's size: with width -1, height 256 and a camera
    // 1279.6 pixels wide, the request becomes 1280 x 256. A cube map has no such fallback.
    if (width < 1 || height < 1)
    {
        float cameraWidth = 0, cameraHeight = 0;
        if (cubemap || !GetRenderTextureHost().GetCurrentCameraPixelSize(cameraWidth, cameraHeight))
            return nullptr;
        if (width == -1)
            width = (int)std::lround(cameraWidth);
        if (height == -1)
            height = (int)std::lround(cameraHeight);
    }
    else if (cubemap && (!IsPowerOfTwo(width) || width != height))
        return nullptr;

    if (RenderTexture* reused = Reuse(width, height, depthFormat, colorFormat, cubemap, srgb, contentsDisposable))
        return reused;

    ++m_NameCounter;
    RenderTexture* rt =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    // The order matters: SetSRGB looks at the colour format, so that is set earlier, and
    // AwakeFromLoad comes last because it corrects the final values and lists the texture for
    // ReleaseAll. No surfaces are created here.
    rt->Reset();
    rt->SetHideFlags(kDontSave);
    rt->SetName(("TempBuffer " + std::to_string(m_NameCounter)).c_str());
    rt->SetWidth(width);
    rt->SetHeight(height);
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetCubemap(cubemap);
    rt->SetSRGB(srgb);
    rt->AwakeFromLoad(4);
    m_Taken.insert(rt);
    return rt;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* rt)
{
    if (rt == nullptr)
        return;
    // Membership in the taken set guards the free list: a second release of the same texture finds
    // nothing, logs an error and cannot queue it twice.
    auto taken = m_Taken.find(rt);
    if (taken == m_Taken.end())
    {
        ErrorStringInstanceID("Attempting to release RenderTexture that were not gotten as a temp buffer",
            rt->GetInstanceID());
        return;
    }
    m_Taken.erase(taken);
    AppendFree(m_Frame, rt);
}

void RenderBufferManager::GarbageCollect()
{
    ++m_Frame;
    FreeEntry* previous = nullptr;
    for (FreeEntry* entry = m_FreeOldest; entry;)
    {
        // A texture released at frame 0 survives while the counter is at most 15 and goes when it
        // reaches 16. An entry stamped ahead of the counter is dropped as well.
        if (m_Frame - entry->frame > kFramesKept || entry->frame > m_Frame)
        {
            // The handle is copied out because RemoveFree returns the entry to the pool.
            PPtr<RenderTexture> texture = entry->texture;
            entry = RemoveFree(previous, entry);
            Destroy(texture);
        }
        else
        {
            previous = entry;
            entry = entry->next;
        }
    }
}

void RenderBufferManager::Cleanup()
{
    std::set<PPtr<RenderTexture>> taken;
    // Swapping the set out leaves m_Taken empty before the first texture is destroyed, so the loop
    // does not depend on the member.
    taken.swap(m_Taken);
    for (PPtr<RenderTexture> texture : taken)
        Destroy(texture);
    while (m_FreeOldest)
    {
        PPtr<RenderTexture> texture = m_FreeOldest->texture;
        RemoveFree(nullptr, m_FreeOldest);
        Destroy(texture);
    }
}

void InitRenderBufferManager()
{
    // A repeated call keeps the existing manager and its textures.
    if (g_RenderBufferManager == nullptr)
        g_RenderBufferManager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    delete g_RenderBufferManager;
    g_RenderBufferManager = nullptr;
}

// Valid only while the manager exists; GetRenderBufferManagerPtr returns null outside that time.
RenderBufferManager& GetRenderBufferManager() { return *g_RenderBufferManager; }
RenderBufferManager* GetRenderBufferManagerPtr() { return g_RenderBufferManager; }
