/*
 * Picks the mesh a renderer draws, keeps its local bounds, and draws renderers singly or in
 * batches. Transform and mesh messages just set flags; the work they cause waits until
 * GetMeshUsedForRendering, which both Render and RenderBatch go through. There the flags decide
 * between the cached mesh and a scaled copy. RenderBatch turns its instances into entries, grows
 * each run of neighbours that can share a draw, and falls back to one draw per entry when a run
 * can't be batched. InitializeClass must run first, since it hooks the batch renderer and the
 * messages up to this code.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Mesh/DrawUtil.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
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

// Clamps a sub-mesh index that is out of range: with 3 sub-meshes, -1 gives sub-mesh 0 and 7 gives
// sub-mesh 2. The empty mesh is tested first because count - 1 is unsigned and would wrap around.
// Callers have to handle the null it returns.
const SubMesh* GetSubMeshClamped(const Mesh& mesh, int index)
{
    if (mesh.GetSubMeshCount() == 0)
        return nullptr;
    const uint32_t last = mesh.GetSubMeshCount() - 1;
    return &mesh.GetSubMesh(index < 0 ? 0 : std::min(uint32_t(index), last));
}

// Compares element by element with an absolute tolerance. The stored side is the scale the copy
// was last built with, so many tiny changes still add up and trigger a rebuild once an element is
// off by more than 0.00001.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 0.00001F)
            return false;
    return true;
}
} // namespace

IMPLEMENT_CLASS(MeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererMesh), m_MeshNode(this)
{
}

// The node is a member that the mesh's user list links to, so it has to leave that list before
// this object's memory goes.
MeshRenderer::~MeshRenderer()
{
    DestroyScaledCopy();
    m_MeshNode.RemoveFromList();
}

// The hooks give the batch renderer its way to this class through plain function pointers or
// captureless lambdas. Each message registered here ends in a member function that marks cached
// state as stale.
void MeshRenderer::InitializeClass()
{
    BatchRendererHooks hooks;
    hooks.rendererType = [](BaseRenderer* renderer) { return renderer->GetRendererType(); };
    hooks.render = [](BaseRenderer* renderer, int subsetIndex, const ChannelAssigns& channels) {
        renderer->Render(subsetIndex, channels);
    };
    hooks.renderBatch = &MeshRenderer::RenderBatch;
    SetBatchRendererHooks(hooks);
    SetBatchVertexTransform(&TransformBatchVertices);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnTransformChanged, OnTransformChangedMessage, 0);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMeshBounds, OnMeshBoundsChanged, 0);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMeshDelete, OnMeshDeleted, 0);
    RegisterMessageHandler(ClassID(MeshRenderer), kOnDidModifyMesh, OnMeshChanged, 0);
}

// Adds no field of its own to the base data: m_Mesh isn't transferred here and gets its value
// through SetSharedMesh.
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

// The caller must pass the object that the reference names. Otherwise m_Mesh and m_CachedMesh
// disagree until something resolves the reference again, as AwakeFromLoad does.
void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh, Mesh* live)
{
    m_Mesh = mesh;
    UpdateCachedMesh(live);
}

// Setting the same mesh again costs nothing and leaves the flags alone; changed contents arrive
// through MeshChanged instead. For a new mesh, an existing scaled copy is kept but marked dirty,
// so the next draw refills it even if the scale is unchanged.
void MeshRenderer::UpdateCachedMesh(Mesh* mesh)
{
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_CheckScale = true;
    m_ScaledMeshDirty = true;
    m_TransformDirty = true;
    BoundsChanged();
    // The single node can be in one user list at a time, so it leaves the old mesh before joining
    // the new one. With a null mesh it stays unlinked.
    m_MeshNode.RemoveFromList();
    if (mesh)
        mesh->AddUser(m_MeshNode);
}

void MeshRenderer::TransformChanged(int changeMask)
{
    // The copy carries scale alone, so moving or rotating the object leaves it valid and skips the
    // matrix check on the next draw.
    if (changeMask & kScaleChanged)
        m_CheckScale = true;
    Renderer::TransformChanged();
}

void MeshRenderer::MeshChanged()
{
    // Both flags are needed: m_CheckScale gets GetMeshUsedForRendering past its early return, and
    // m_ScaledMeshDirty then stops it from reusing a copy of the old vertices.
    m_ScaledMeshDirty = true;
    m_CheckScale = true;
    m_TransformDirty = true;
    BoundsChanged();
}

void MeshRenderer::MeshBoundsChanged()
{
    // Leaves the scale flags alone, so a change of bounds by itself doesn't rebuild the scaled
    // copy.
    m_TransformDirty = true;
    BoundsChanged();
}

Mesh* MeshRenderer::GetScaledMeshCopy() const
{
    return m_ScaledMeshCopy ? m_ScaledMeshCopy->mesh : nullptr;
}

// Owns both parts: the mesh object is destroyed first, while the struct that points to it still
// exists. Clearing the pointer makes a second call harmless and sends later draws back to the
// cached mesh.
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
    // With no check pending, the earlier choice stands: the copy if there is one, else the cached
    // mesh. A static batch member returns here with m_CheckScale still set, so the check takes
    // place if it later leaves the batch.
    if (!m_CheckScale || IsPartOfStaticBatch())
        return m_ScaledMeshCopy ? m_ScaledMeshCopy->mesh : m_CachedMesh;
    m_CheckScale = false;
    Matrix4x4f matrix, scale;
    float uniformScale = 1.0F;
    const int type = GetTransformForRendering().CalculateTransformMatrix(matrix, scale, uniformScale);
    // Bit 4 stands for the non-uniform scale that needs a copy. Without it an old copy must go,
    // because the early return above would keep handing it out.
    if ((type & 4) == 0)
    {
        DestroyScaledCopy();
        m_ScaledMeshDirty = false;
        return m_CachedMesh;
    }
    // m_CheckScale says that the scale may have changed, not that it did. An unchanged mesh under
    // the same scale keeps its copy and avoids transforming every vertex again.
    if (m_ScaledMeshCopy && !m_ScaledMeshDirty && SameMatrix(m_ScaledMeshCopy->scale, scale))
        return m_ScaledMeshCopy->mesh;
    if (!m_ScaledMeshCopy)
    {
        // The mesh object is produced once and then reused for later scales; the code below
        // refills its contents.
        Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        copy->Reset();
        copy->AwakeFromLoad(4);
        copy->SetHideFlags(13);
        m_ScaledMeshCopy = new ScaledMeshCopy{scale, copy};
    }
    m_ScaledMeshDirty = false;
    m_ScaledMeshCopy->scale = scale;
    // Starts from the cached mesh and not from the copy's present contents, so scales don't pile
    // up: going from 2 to 3 on an axis gives 3, not 6.
    m_ScaledMeshCopy->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_ScaledMeshCopy->mesh;
}

// Outside a static batch the whole mesh's bounds apply. Inside one, the mesh also holds other
// objects' geometry, so the box is built from the sub-meshes this renderer's materials use.
// Without a mesh or a valid sub-mesh it is a zero box at the origin.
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
        // The cast turns a negative index into a huge one, so the single range test rejects it
        // too.
        const uint32_t index = uint32_t(GetSubsetIndex(0));
        local = index < subMeshes ? m_CachedMesh->GetSubMesh(index).localAABB : AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    // The first valid part seeds lo and hi, which keeps the origin out of the box: parts spanning
    // x 2 to 3 and 5 to 6 give 2 to 6.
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

// Renderers of one combined mesh get the same value, which ExtendStaticRun compares; 0 means not
// statically batched.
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
    DrawUtil::DrawMeshRaw(channels, *mesh, subsetIndex);
}

// ---------------------------------------------------------------------------
// Batches

namespace
{
// Applies to each mesh, not to the chunk: with 3 channels, a mesh of 300 vertices still fits (900)
// and one of 301 doesn't.
constexpr uint32_t kDynamicBatchVertexChannelLimit = 900;
// Applies to the whole chunk, including the extra indices counted per mesh.
constexpr uint32_t kDynamicBatchIndexLimit = 32000;

// What a run compares between its instances.
struct BatchEntry
{
    // Points into the caller's array, so entries must not outlive the RenderBatch call.
    const BatchInstance* instance = nullptr;
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    const SubMesh* subMesh = nullptr;
    VBO* vbo = nullptr;
    // Filled in by GetSharedVBO. The device takes one such value per batch, so it has to match
    // throughout a run.
    uint32_t missing = 0;
    int staticKey = 0;
};

// An entry without a mesh keeps null pointers. Such an entry ends a run and is skipped when drawn
// alone.
BatchEntry MakeEntry(const BatchInstance& instance, uint32_t channelMask)
{
    BatchEntry entry;
    entry.instance = &instance;
    entry.renderer = static_cast<MeshRenderer*>(instance.renderer);
    entry.staticKey = entry.renderer->GetStaticBatchIndex();
    entry.mesh = entry.renderer->GetMeshUsedForRendering();
    if (entry.mesh)
    {
        entry.subMesh = GetSubMeshClamped(*entry.mesh, instance.subsetIndex);
        entry.vbo = entry.mesh->GetSharedVBO(channelMask, entry.missing);
    }
    return entry;
}

bool IsStrip(const BatchEntry& entry)
{
    return entry.subMesh && entry.subMesh->isTriStrip;
}

uint32_t CountChannels(uint32_t mask)
{
    uint32_t count = 0;
    // Each step clears the lowest set bit, so the loop runs once per channel: 1011 becomes 1010,
    // 1000, then 0, giving 3.
    for (; mask; mask &= mask - 1)
        count++;
    return count;
}

void DrawEntryAlone(const BatchEntry& entry, const ChannelAssigns& channels)
{
    if (!entry.mesh || !entry.vbo || !entry.subMesh)
        return;
    GetGfxDevice().SetWorldMatrixAndType(entry.instance->xform.GetPtr(), unsigned(entry.instance->xformType));
    DrawUtil::DrawMeshSubsetWithVBO(*entry.vbo, *entry.mesh, channels, entry.instance->subsetIndex, entry.missing, -1);
}

// The instances that share the first one's combined mesh; the total stays within
// what one static batch may hold.
size_t ExtendStaticRun(const std::vector<BatchEntry>& entries, size_t first)
{
    const BatchEntry& head = entries[first];
    // Counts 1 extra index for the head and 3 for each later mesh: two meshes of 36 indices come
    // to 37 + 39 = 76. The head's pointers must be non-null, which RenderBatch checks beforehand.
    uint32_t indexTotal = head.subMesh->indexCount + 1;
    size_t end = first + 1;
    for (; end < entries.size(); end++)
    {
        const BatchEntry& next = entries[end];
        if (!next.mesh || !next.vbo || !next.subMesh)
            break;
        if (indexTotal + next.subMesh->indexCount + 3 > GfxDevice::GetBatchConstant())
            break;
        // The run is submitted with the head's topology, buffer, transform type and missing
        // channels, so an entry that differs in one of them has to start a new run.
        if (next.staticKey != head.staticKey || IsStrip(next) != IsStrip(head) || next.vbo != head.vbo ||
            next.instance->xformType != head.instance->xformType || next.missing != head.missing)
            break;
        indexTotal += next.subMesh->indexCount + 3;
    }
    return end;
}

void DrawStaticRun(const std::vector<BatchEntry>& entries, size_t first, size_t end, const ChannelAssigns& channels)
{
    const BatchEntry& head = entries[first];
    Mesh& mesh = *head.mesh;
    const IndexBufferData indices = mesh.GetIndexBufferData();
    GfxDevice& device = GetGfxDevice();
    device.BeginStaticBatching(channels, IsStrip(head));
    uint32_t triangles = 0;
    for (size_t i = first; i < end; i++)
    {
        // Looked up in the head's mesh, which the whole run shares. It can't be null, since the
        // head's own sub-mesh came from there.
        const SubMesh& subMesh = *GetSubMeshClamped(mesh, entries[i].instance->subsetIndex);
        device.StaticBatchMesh(subMesh.firstVertex, subMesh.vertexCount, indices, subMesh.firstByte, subMesh.indexCount);
        triangles += subMesh.triangleCount;
    }
    device.EndStaticBatching(*head.vbo, head.instance->xform.GetPtr(), unsigned(head.instance->xformType), triangles,
                             head.missing, mesh.GetUploadedChannels());
    mesh.MarkBatched(device.GetBatchFrameValue());
}

// Small meshes with the same channels, moved to world space into one chunk.
size_t ExtendDynamicRun(const std::vector<BatchEntry>& entries, size_t first, uint32_t channelCount,
                        uint32_t& vertexTotal, uint32_t& indexTotal)
{
    const BatchEntry& head = entries[first];
    // Both totals go back to the caller, because the device needs the chunk's size before the
    // first mesh is added. Meshes of 36 indices count 37, 76, 115 and so on, so at most 820 of
    // them fit (31978 of 32000).
    vertexTotal = head.subMesh->vertexCount;
    indexTotal = head.subMesh->indexCount + 1;
    size_t end = first + 1;
    for (; end < entries.size(); end++)
    {
        const BatchEntry& next = entries[end];
        if (!next.mesh || !next.vbo || !next.subMesh ||
            next.mesh->GetAvailableChannels() != head.mesh->GetAvailableChannels())
            break;
        // A static entry stops the run so that it can head a static run of its own. The head
        // itself isn't tested here; RenderBatch has applied the same limits to it.
        if (next.staticKey != 0 || channelCount * next.subMesh->vertexCount > kDynamicBatchVertexChannelLimit ||
            indexTotal + next.subMesh->indexCount + 3 > kDynamicBatchIndexLimit)
            break;
        if (IsStrip(next) != IsStrip(head) || next.instance->xformType != head.instance->xformType ||
            next.missing != head.missing)
            break;
        vertexTotal += next.subMesh->vertexCount;
        indexTotal += next.subMesh->indexCount + 3;
    }
    return end;
}

bool DrawDynamicRun(const std::vector<BatchEntry>& entries, size_t first, size_t end, const ChannelAssigns& channels,
                    uint32_t vertexTotal, uint32_t indexTotal)
{
    const BatchEntry& head = entries[first];
    const uint32_t available = head.mesh->GetAvailableChannels();
    GfxDevice& device = GetGfxDevice();
    // Nothing has been drawn at this point, so on false the caller can draw the entire run one by
    // one without drawing anything twice.
    if (!device.BeginDynamicBatching(channels, available, vertexTotal, indexTotal, IsStrip(head)))
        return false;
    uint32_t triangles = 0;
    for (size_t i = first; i < end; i++)
    {
        const BatchEntry& entry = entries[i];
        VertexBufferData streams;
        uint32_t missing = 0;
        // The head's channel mask works for each mesh because ExtendDynamicRun admitted only equal
        // masks.
        entry.mesh->BuildVertexStreams(streams, available, available, missing);
        const SubMesh& subMesh = *entry.subMesh;
        entry.mesh->MarkBatched(device.GetBatchFrameValue());
        device.DynamicBatchMesh(entry.instance->xform.GetPtr(), streams, subMesh.firstVertex, subMesh.vertexCount,
                                entry.mesh->GetIndexBufferData(), subMesh.firstByte, subMesh.indexCount);
        triangles += subMesh.triangleCount;
    }
    device.SetInverseScale(1.0F);
    // The vertices now carry the scale: a uniform scale leaves normals that need normalising.
    uint32_t transformType = uint32_t(entries[end - 1].instance->xformType);
    // The run shares one transform type, so the last entry's speaks for all. Bit 2 is swapped for
    // bit 4: type 3 becomes 5, while 1 stays 1.
    if (transformType & 2)
        transformType = (transformType & ~2u) | 4u;
    device.EndDynamicBatching(transformType, triangles);
    return true;
}
} // namespace

// Walks the instances once and in their given order; only neighbours are joined. Static keys 7, 7,
// 0, 0, 9 can give a static run of two, a dynamic run of two and a single draw. Each pass moves on
// by at least one entry, so the loop ends.
void MeshRenderer::RenderBatch(const BatchInstance* instances, int count, const ChannelAssigns& channels)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings dynamic batching is off, while static batching still works.
    const bool dynamicBatching = settings && settings->enableDynamicBatching;
    const uint32_t channelMask = channels.GetSourceMap();
    const uint32_t channelCount = CountChannels(channelMask);

    std::vector<BatchEntry> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; i++)
        entries.push_back(MakeEntry(instances[i], channelMask));

    size_t first = 0;
    while (first < entries.size())
    {
        const BatchEntry& head = entries[first];
        size_t end = first + 1;
        bool drawn = false;
        if (head.mesh && head.subMesh && head.vbo)
        {
            if (head.staticKey != 0)
            {
                end = ExtendStaticRun(entries, first);
                // A run of one gains nothing from batching, and submitting a static run needs the
                // index data in memory. Otherwise the entries are drawn alone.
                if (end - first >= 2 && head.mesh->GetIndexBufferData().indices)
                {
                    DrawStaticRun(entries, first, end, channels);
                    drawn = true;
                }
            }
            else if (head.missing == 0 && dynamicBatching &&
                     channelCount * head.subMesh->vertexCount <= kDynamicBatchVertexChannelLimit &&
                     head.subMesh->indexCount + 1 <= kDynamicBatchIndexLimit)
            {
                uint32_t vertexTotal = 0, indexTotal = 0;
                end = ExtendDynamicRun(entries, first, channelCount, vertexTotal, indexTotal);
                drawn = end - first >= 2 && DrawDynamicRun(entries, first, end, channels, vertexTotal, indexTotal);
            }
        }
        // Covers a lone entry as well as a run that failed to batch. As end still marks the full
        // run, its entries are all drawn here and not tried again.
        if (!drawn)
            for (size_t i = first; i < end; i++)
                DrawEntryAlone(entries[i], channels);
        first = end;
    }
}
