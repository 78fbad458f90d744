/*
 * Draws in three layers, each resting on the next: the whole-mesh call sets the device matrices,
 * the raw call fetches the mesh's shared buffer, and the last hands one sub-mesh's range to that
 * buffer. The matrices are shared device state, so the outer call saves and restores them.
 */
#include "Runtime/Filters/Mesh/DrawUtil.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

void DrawUtil::DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMesh,
                                     uint32_t channelSet, int last)
{
    if (mesh.GetSubMeshCount() == 0)
        return;
    // With three sub-meshes, -5 gives 0 and 7 gives 2. The early return above keeps the count
    // minus one from wrapping at zero.
    const uint32_t index = std::min<uint32_t>(subMesh < 0 ? 0 : uint32_t(subMesh), mesh.GetSubMeshCount() - 1);
    const SubMesh& sub = mesh.GetSubMesh(index);
    const uint32_t lastValue = last == -1 ? mesh.GetAvailableChannels() : uint32_t(last);
    vbo.DrawVBO(channels, sub.firstByte, sub.indexCount, sub.isTriStrip ? kTopologyTriangleStrip : kTopologyTriangles,
                sub.triangleCount, sub.firstVertex, sub.vertexCount, channelSet, lastValue, 0);
}

void DrawUtil::DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMesh)
{
    uint32_t channelSet = 0;
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap(), channelSet);
    if (vbo == nullptr)
        return;
    DrawMeshSubsetWithVBO(*vbo, mesh, channels, subMesh, channelSet, -1);
}

void DrawUtil::DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    GfxDevice& device = GetGfxDevice();
    // The values are copied, not just the pointers, so setting new matrices cannot alter what is
    // restored.
    float savedView[16], savedWorld[16];
    std::memcpy(savedView, device.GetViewMatrix(), sizeof(savedView));
    std::memcpy(savedWorld, device.GetWorldMatrix(), sizeof(savedWorld));
    RenderManager* manager = GetRenderManagerPtr();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        device.SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    // The uniform-scale bit alone: the device renormalises the normals.
    SetupObjectMatrix(matrix, 2);
    // Only -1 means all; another negative index ends up at sub-mesh 0 through the clamp.
    if (subMesh == -1)
    {
        for (uint32_t index = 0; index < mesh.GetSubMeshCount(); ++index)
            DrawMeshRaw(channels, mesh, int(index));
    }
    else
        DrawMeshRaw(channels, mesh, subMesh);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// The top lies at depth minus one, so a depth of 1 keeps GetMatrix inside the array.
MatrixStack::MatrixStack() : m_Depth(1)
{
    m_Matrices[0].SetIdentity();
}
