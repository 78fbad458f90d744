#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
enum TransparencySortMode
{
    kSortDefault = 0,
    kSortPerspective = 1,
    kSortOrthographic = 2
};

const int kLastOpaqueQueue = 2500;
const int kFirstTransparentQueue = 2501;
const int kQueueEnd = 5000;

Material* ResolveMaterial(const BaseRenderer& renderer, int index)
{
    Material* material = renderer.GetMaterial(index);
    return material ? material : Material::GetDefault();
}

// Opaque: by queue, then material (state changes), then front to back.
bool OpaqueBefore(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.queue != b.queue)
        return a.queue < b.queue;
    int materialA = a.material ? a.material->GetInstanceID() : 0;
    int materialB = b.material ? b.material->GetInstanceID() : 0;
    if (materialA != materialB)
        return materialA < materialB;
    return a.distance > b.distance;
}

// Transparent: by queue, then back to front.
bool TransparentBefore(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.queue != b.queue)
        return a.queue < b.queue;
    return a.distance < b.distance;
}

void DrawList(RenderLoop& loop, std::vector<RenderObjectData>& list, bool opaque)
{
    std::stable_sort(list.begin(), list.end(), opaque ? OpaqueBefore : TransparentBefore);
    GfxDevice& device = GetGfxDevice();
    for (const RenderObjectData& entry : list)
    {
        if (entry.queue < loop.m_QueueStart || entry.queue >= loop.m_QueueEnd || entry.material == nullptr)
            continue;
        const VisibleNode& node = *entry.visibleNode;
        device.SetInverseScale(node.invScale);
        int passes = entry.material->GetPassCount();
        for (int pass = 0; pass < passes; pass++)
        {
            const ChannelAssigns* channels = entry.material->SetPass(pass);
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(node.worldMatrix, static_cast<int>(node.transformType));
            node.renderer->Render(entry.subsetIndex, *channels);
        }
    }
    device.SetInverseScale(1.0F);
    device.SetViewMatrix(loop.m_ViewMatrix.GetPtr());
}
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
    m_Opaque.clear();
    m_Transparent.clear();
}

void RenderLoop::BuildLists(VisibleNodes& visible)
{
    const Matrix4x4f& view = m_ViewMatrix;
    for (VisibleNode& node : visible)
    {
        const Vector3f& c = node.worldAABB.m_Center;
        float distance;
        if (m_SortByViewDepth)
            distance = view[2] * c.x + view[6] * c.y + view[10] * c.z + view[14];
        else
            distance = -SqrMagnitude(c - m_CameraPosition);
        BaseRenderer& renderer = *node.renderer;
        distance -= renderer.GetSortingBias();
        int count = renderer.GetMaterialCount();
        for (int i = 0; i < count; i++)
        {
            RenderObjectData entry;
            entry.material = ResolveMaterial(renderer, i);
            entry.shader = entry.material ? entry.material->GetShader() : nullptr;
            entry.queue = entry.material ? entry.material->GetActualRenderQueue() : 2000;
            entry.subsetIndex = renderer.GetSubsetIndex(i);
            entry.materialIndex = i;
            entry.lightmapIndex = renderer.GetLightmapIndexInt() & 0xFF;
            entry.staticBatchIndex = renderer.GetStaticBatchIndex();
            entry.distance = distance;
            entry.visibleNode = &node;
            (entry.queue <= kLastOpaqueQueue ? m_Opaque : m_Transparent).push_back(entry);
        }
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

// The opaque queues, the skybox, then the transparent queues. Lights, light
// selection and the per-path loops with their batching are not built: every
// pass of each material draws, unlit by the scene's lights.
void DoRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& visible, bool disableDynamicBatching)
{
    loop.PrepareFrame();
    loop.BuildLists(visible);
    GfxDevice& device = GetGfxDevice();

    loop.m_QueueStart = 0;
    loop.m_QueueEnd = kFirstTransparentQueue;
    DrawList(loop, loop.m_Opaque, true);

    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    loop.m_Camera.RenderSkybox();
    device.SetSRGBWrite(false);

    loop.m_QueueStart = kFirstTransparentQueue;
    loop.m_QueueEnd = kQueueEnd;
    DrawList(loop, loop.m_Transparent, false);
}

void CleanupAfterRenderLoop(RenderLoop& loop) {}

void RenderSceneShaderReplacement(VisibleNodes& visible, Shader* shader, const std::string& tag) {}
