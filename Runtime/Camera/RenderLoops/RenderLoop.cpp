#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
enum TransparencySortMode
{
    kSortDefault = 0,
    kSortPerspective = 1,
    kSortOrthographic = 2
};
}

void RenderLoop::PrepareFrame()
{
    m_ViewMatrix = m_Camera.GetWorldToCameraMatrix();
    m_CameraPosition = m_Camera.GetPosition();
    switch (m_Camera.GetTransparencySortMode())
    {
    case kSortPerspective: m_SortByViewDepth = false; break;
    case kSortOrthographic: m_SortByViewDepth = true; break;
    default: m_SortByViewDepth = m_Camera.GetOrthographic(); break;
    }
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

// The opaque queues, the skybox, then the transparent queues.
void DoRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& visible, bool disableDynamicBatching)
{
    loop.PrepareFrame();
    loop.m_QueueStart = 0;
    loop.m_QueueEnd = 2501;
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(false);
    loop.m_Camera.RenderSkybox();
    loop.m_QueueStart = 2501;
    loop.m_QueueEnd = 5000;
}

void CleanupAfterRenderLoop(RenderLoop& loop) {}

void RenderSceneShaderReplacement(VisibleNodes& visible, Shader* shader, const std::string& tag) {}
