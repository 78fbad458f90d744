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

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

void Destroy(PPtr<RenderTexture> texture)
{
    if (RenderTexture* rt = texture)
        DestroyOneObject(rt);
}
} // namespace

RenderTexture* RenderBufferManager::Reuse(int width, int height, int depthFormat, int colorFormat, bool cubemap,
    bool srgb, bool contentsDisposable)
{
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* rt = it->texture;
        if (rt == nullptr || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->IsCubemap() != cubemap || rt->GetSRGB() != srgb || rt->GetWidth() != width ||
            rt->GetHeight() != height)
            continue;
        m_Free.erase(it);
        m_Taken.insert(rt);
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
    if (colorFormat == kRTFormatDefault)
        colorFormat = device.GetDefaultRTFormat();
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device.GetDefaultHDRRTFormat();
    bool srgb = colorSpaceMode == kAlwaysSRGB ||
                (colorSpaceMode == kFollowPlayer && GetActiveColorSpace() == kLinearColorSpace);
    if (colorFormat == device.GetDefaultHDRRTFormat())
        srgb = false;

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
    auto taken = m_Taken.find(rt);
    if (taken == m_Taken.end())
    {
        ErrorStringInstanceID("Attempting to release RenderTexture that were not gotten as a temp buffer",
            rt->GetInstanceID());
        return;
    }
    m_Taken.erase(taken);
    m_Free.push_back(FreeEntry{m_Frame, rt});
}

void RenderBufferManager::GarbageCollect()
{
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        if (m_Frame - it->frame > kFramesKept || it->frame > m_Frame)
        {
            PPtr<RenderTexture> texture = it->texture;
            it = m_Free.erase(it);
            Destroy(texture);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    std::set<PPtr<RenderTexture>> taken;
    taken.swap(m_Taken);
    for (PPtr<RenderTexture> texture : taken)
        Destroy(texture);
    std::list<FreeEntry> free;
    free.swap(m_Free);
    for (const FreeEntry& entry : free)
        Destroy(entry.texture);
}

void InitRenderBufferManager()
{
    if (g_RenderBufferManager == nullptr)
        g_RenderBufferManager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    delete g_RenderBufferManager;
    g_RenderBufferManager = nullptr;
}

RenderBufferManager& GetRenderBufferManager() { return *g_RenderBufferManager; }
RenderBufferManager* GetRenderBufferManagerPtr() { return g_RenderBufferManager; }
