#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<MeshRenderer*>(receiver)->TransformChanged(data.GetInt());
}
void OnMeshChanged(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->MeshChanged(); }
void OnMeshBoundsChanged(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->MeshBoundsChanged();
}
void OnMeshDeleted(Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->MeshDeleted(); }

const SubMesh* GetSubMeshClamped(const Mesh& mesh, int index)
{
    if (mesh.GetSubMeshCount() == 0)
        return nullptr;
    const uint32_t last = mesh.GetSubMeshCount() - 1;
    return &mesh.GetSubMesh(index < 0 ? 0 : std::min(uint32_t(index), last));
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 0.00001F)
            return false;
    return true;
}
} // namespace

void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subsetIndex)
{
    uint32_t missing = 0;
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap(), missing);
    const SubMesh* subMesh = GetSubMeshClamped(mesh, subsetIndex);
    if (!vbo || !subMesh)
        return;
    vbo->DrawVBO(channels, subMesh->firstByte, subMesh->indexCount,
                 subMesh->isTriStrip ? kTopologyTriangleStrip : kTopologyTriangles, subMesh->triangleCount,
                 subMesh->firstVertex, subMesh->vertexCount, missing, 0, 0);
}

IMPLEMENT_CLASS(MeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererMesh), m_MeshNode(this)
{
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledCopy();
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler(ClassID(MeshRenderer), kOnTransformChanged, OnTransformChangedMessage, 0);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMeshBounds, OnMeshBoundsChanged, 0);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMeshDelete, OnMeshDeleted, 0);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMesh, OnMeshChanged, 0);
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void MeshRenderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_CheckScale = true;
    m_ScaledMeshDirty = true;
    m_TransformDirty = true;
    BoundsChanged();
    m_MeshNode.RemoveFromList();
    if (mesh)
        mesh->AddUser(m_MeshNode);
}

void MeshRenderer::TransformChanged(int changeMask)
{
    if (changeMask & kScaleChanged)
        m_CheckScale = true;
    Renderer::TransformChanged();
}

void MeshRenderer::MeshChanged()
{
    m_ScaledMeshDirty = true;
    m_CheckScale = true;
    m_TransformDirty = true;
    BoundsChanged();
}

void MeshRenderer::MeshBoundsChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
}

Mesh* MeshRenderer::GetScaledMeshCopy() const
{
    return m_ScaledMeshCopy ? m_ScaledMeshCopy->mesh : nullptr;
}

void MeshRenderer::DestroyScaledCopy()
{
    if (!m_ScaledMeshCopy)
        return;
    DestroyOneObject(m_ScaledMeshCopy->mesh);
    delete m_ScaledMeshCopy;
    m_ScaledMeshCopy = nullptr;
}

Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    if (!m_CachedMesh)
        return nullptr;
    if (!m_CheckScale || IsPartOfStaticBatch())
        return m_ScaledMeshCopy ? m_ScaledMeshCopy->mesh : m_CachedMesh;
    m_CheckScale = false;
    Matrix4x4f matrix, scale;
    float uniformScale = 1.0F;
    const int type = GetTransformForRendering().CalculateTransformMatrix(matrix, scale, uniformScale);
    if ((type & 4) == 0)
    {
        DestroyScaledCopy();
        m_ScaledMeshDirty = false;
        return m_CachedMesh;
    }
    if (m_ScaledMeshCopy && !m_ScaledMeshDirty && SameMatrix(m_ScaledMeshCopy->scale, scale))
        return m_ScaledMeshCopy->mesh;
    if (!m_ScaledMeshCopy)
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        copy->Reset();
        copy->AwakeFromLoad(4);
        copy->SetHideFlags(13);
        m_ScaledMeshCopy = new ScaledMeshCopy{scale, copy};
    }
    m_ScaledMeshDirty = false;
    m_ScaledMeshCopy->scale = scale;
    m_ScaledMeshCopy->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_ScaledMeshCopy->mesh;
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    if (!m_CachedMesh)
    {
        local = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    if (!IsPartOfStaticBatch())
    {
        local = m_CachedMesh->GetBounds();
        return;
    }
    const uint32_t subMeshes = m_CachedMesh->GetSubMeshCount();
    if (GetMaterialCount() == 1)
    {
        const uint32_t index = uint32_t(GetSubsetIndex(0));
        local = index < subMeshes ? m_CachedMesh->GetSubMesh(index).localAABB : AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    bool any = false;
    Vector3f lo, hi;
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const uint32_t index = uint32_t(GetSubsetIndex(i));
        if (index >= subMeshes)
            continue;
        const AABB& part = m_CachedMesh->GetSubMesh(index).localAABB;
        lo = any ? min(lo, part.GetMin()) : part.GetMin();
        hi = any ? max(hi, part.GetMax()) : part.GetMax();
        any = true;
    }
    if (any)
        local.FromMinMax(lo, hi);
    else
        local = AABB(Vector3f::zero, Vector3f::zero);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    return IsPartOfStaticBatch() && m_CachedMesh ? m_CachedMesh->GetInstanceID() : 0;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = GetMeshUsedForRendering();
    if (!mesh)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshSubset(channels, *mesh, subsetIndex);
}
