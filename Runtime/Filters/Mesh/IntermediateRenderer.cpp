/*
 * Makes short-lived renderers whose matrix, bounds and material are settled in the constructor,
 * takes their memory from a shared pool and appends them to a camera's or the scene's list. Each
 * links a node into its mesh's user list. A mesh destroyed first reports mode 0 through a static
 * callback, the renderer drops its pointer, and rendering it then draws nothing.
 */
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/DrawUtil.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Created on first use, with elements sized for exactly this class.
MemoryPool& IntermediateRendererPool()
{
    static MemoryPool pool(false, "IntermediateRenderer", sizeof(IntermediateRenderer), 64 * 1024);
    return pool;
}

void OnMeshEvent(BaseRenderer& renderer, Mesh&, int mode)
{
    // The list holds intermediate renderers only; a changed mesh needs nothing.
    if (mode == 0)
        static_cast<IntermediateRenderer&>(renderer).DetachMesh();
}
} // namespace

void* IntermediateRenderer::operator new(std::size_t size) noexcept
{
    return IntermediateRendererPool().Allocate(size);
}

void IntermediateRenderer::operator delete(void* memory)
{
    if (memory)
        IntermediateRendererPool().Deallocate(memory);
}

// A layer outside 0 to 31 becomes 0, which keeps the shift in GetLayerMask within 32 bits.
IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer,
                                           bool castShadows, bool receiveShadows, int subMeshIndex)
    : BaseRenderer(kRendererIntermediate), m_MeshNode(this), m_Material(material), m_Mesh(mesh),
      m_Layer(layer >= 0 && layer < 32 ? layer : 0), m_SubMeshIndex(subMeshIndex)
{
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.localAABB = mesh ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
    if (mesh)
    {
        // Setting the same function again is harmless, and doing it before linking means no linked
        // renderer lacks its callback.
        Mesh::SetIntermediateUserCallback(OnMeshEvent);
        mesh->AddIntermediateUser(m_MeshNode);
        // A bad sub-mesh index falls back to the first one, not the nearest.
        if (subMeshIndex < 0 || subMeshIndex >= int(mesh->GetSubMeshCount()))
            m_SubMeshIndex = 0;
    }
    m_TransformInfo.worldMatrix = matrix;
    float scale = 1.0F;
    m_TransformInfo.transformType = ComputeTransformType(matrix, scale, 0.00001F);
    m_TransformInfo.invScale = 1.0F / scale;
    TransformAABB(m_TransformInfo.localAABB, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
    // Nothing is ever recomputed: the data is fixed here.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

// Unlinks the node, which is a member of this object, so the mesh's list does not go on pointing
// into memory returned to the pool.
IntermediateRenderer::~IntermediateRenderer()
{
    m_IsVisibleInScene = false;
    m_Properties.Clear();
    m_MeshNode.RemoveFromList();
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // The base's pointer refers to this object's own copy, so it stays valid for as long as the
    // renderer lives.
    m_Properties.Assign(block);
    m_CustomProperties = &m_Properties;
}

void IntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (!m_Mesh)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, m_SubMeshIndex);
}

void IntermediateRenderer::AddToList(IntermediateRenderer* renderer, Camera* camera)
{
    IntermediateRenderers& list = camera ? camera->GetIntermediateRenderers() : GetScene().GetIntermediateRenderers();
    list.push_back(renderer);
}
