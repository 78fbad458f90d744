/*
 * Deforms skinned meshes and draws the result. Renderers enlist in a shared list;
 * UpdateAllSkinnedMeshes walks it, has PrepareSkin fill a job for each renderer that takes part,
 * submits the jobs to the device and, in the cloth pass, hands the skinned vertices to the cloth
 * callback. The renderers of the latest pass stay in a second shared list, from which
 * PhysicsSkinPass copies results held in memory into the vertex buffers. Render draws from the
 * renderer's own buffer and does nothing until there is one.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include <cstring>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Filters/Mesh/SimdKernels.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
List<ListNode<SkinnedMeshRenderer>> gSkinnedRenderers;
// Runs parallel to the job array during a pass: entry i is the renderer of job i.
std::vector<SkinnedMeshRenderer*> gLastSkinnedRenderers;
SkinnedClothUpdate gClothUpdate = nullptr;

// Up to this many jobs (and bones) the pass keeps its arrays on the stack.
constexpr int kStackJobs = 31;
constexpr int kStackBones = 30;

// A block aligned as asked inside a heap allocation, or stack memory when small.
template<class T, int StackCount, int Alignment>
class ScratchArray
{
public:
    // The elements are raw memory: no constructor or destructor runs, so an element must be
    // written before it is read. With a StackCount of 31, a count of 31 stays on the stack and 32
    // goes to the heap.
    ScratchArray(int count, int line) : m_Heap(nullptr)
    {
        if (count <= StackCount)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
        {
            m_Heap = AllocateAlignedWithLabel(size_t(count) * sizeof(T), Alignment, kMemTempAlloc,
                                              kAllocateOptionNone, "Runtime/Filters/Deformation/SkinnedMeshFilter",
                                              line);
            m_Data = static_cast<T*>(m_Heap);
        }
    }
    ~ScratchArray()
    {
        if (m_Heap)
            ReleaseWithLabel(m_Heap, kMemTempAlloc);
    }
    T* data() { return m_Data; }
    bool OnHeap() const { return m_Heap != nullptr; }

private:
    alignas(Alignment) unsigned char m_Stack[StackCount * sizeof(T)];
    void* m_Heap;
    T* m_Data;
};
} // namespace

// Adds up channel sizes in channel order, so an offset is the size of the channels present before
// it. Position, normal and one UV set give 12 + 12 + 8 = 32 bytes: the normal sits at 12, and the
// copied block starts at 24 and is 32 - 12 - 12 = 8 bytes long.
void SetSkinJobLayout(SkinMeshJob& job, uint32_t channels)
{
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channel == kShaderChannelNormal)
            job.normalOffset = offset;
        if (channel == kShaderChannelTangent)
            job.tangentOffset = offset;
        if (channels & (1u << channel))
            offset += GetVertexChannelSize(channel);
    }
    // The block first spans everything from the normal's place to the end; a normal or tangent
    // that is present is then taken out of it.
    job.copyOffset = job.normalOffset;
    job.copySize = offset - job.normalOffset;
    job.hasNormals = (channels & kVertexChannelMaskNormal) != 0;
    if (job.hasNormals)
    {
        job.copyOffset += 12;
        job.copySize -= 12;
    }
    job.hasTangents = (channels & kVertexChannelMaskTangent) != 0;
    if (job.hasTangents)
        job.copySize -= 16;
}

List<ListNode<SkinnedMeshRenderer>>& GetSkinnedRenderers()
{
    return gSkinnedRenderers;
}

void SetSkinnedClothUpdate(SkinnedClothUpdate update)
{
    gClothUpdate = update;
}

const std::vector<SkinnedMeshRenderer*>& SkinnedMeshRenderer::GetLastSkinnedRenderers()
{
    return gLastSkinnedRenderers;
}

IMPLEMENT_CLASS(SkinnedMeshRenderer)

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererMesh), m_SkinNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Unlinked first, so that no later pass meets a destroyed renderer. Without a device the
    // buffer is left alone.
    m_SkinNode.RemoveFromList();
    if (m_SkinVBO)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_SkinVBO);
}

void SkinnedMeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    // m_Mesh caches the resolved pointer that the pass and Render use. The refresh flag makes the
    // next successful PrepareSkin upload the new mesh in full.
    m_MeshReference = mesh;
    m_Mesh = mesh.Dereference();
    m_VBORefresh = true;
    BoundsChanged();
}

void SkinnedMeshRenderer::SetSkinnedInPass(bool take)
{
    if (take)
        gSkinnedRenderers.push_back(m_SkinNode);
    else
        m_SkinNode.RemoveFromList();
}

Mesh* SkinnedMeshRenderer::GetSharedMesh() const
{
    return m_MeshReference.Dereference();
}

void SkinnedMeshRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_Mesh ? m_Mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    // The count check also guards the subtraction below, which would wrap to a huge unsigned index
    // for a mesh without submeshes.
    if (!m_SkinVBO || !m_Mesh || m_Mesh->GetSubMeshCount() == 0)
        return;
    const uint32_t last = m_Mesh->GetSubMeshCount() - 1;
    // Subsets out of range are clamped: with two submeshes, -1 draws submesh 0 and 5 draws submesh
    // 1.
    const SubMesh& subMesh = m_Mesh->GetSubMesh(std::min(uint32_t(std::max(subsetIndex, 0)), last));
    m_SkinVBO->DrawVBO(channels, subMesh.firstByte, subMesh.indexCount,
                       subMesh.isTriStrip ? kTopologyTriangleStrip : kTopologyTriangles, subMesh.triangleCount,
                       subMesh.firstVertex, subMesh.vertexCount, m_MissingChannels, 0, 0);
}

Transform& SkinnedMeshRenderer::GetRootBone() const
{
    // A root bone that doesn't resolve to a Transform gives way to the renderer's own transform.
    Object* root = InstanceIDToObjectThreadSafe(m_RootBone.GetInstanceID());
    if (root && root->IsDerivedFrom(ClassID(Transform)))
        return *static_cast<Transform*>(root);
    return GetTransformForRendering();
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // A quality of 0 defers to the current quality level, or to one bone per vertex when there are
    // no levels.
    if (m_Quality != 0)
        return m_Quality;
    QualitySettings* settings = GetQualitySettingsIfExists();
    return settings && settings->GetLevelCount() > 0 ? settings->GetCurrent().blendWeights : 1;
}

bool SkinnedMeshRenderer::ComputeBoneWorldMatrices(Matrix4x4f* out, int count) const
{
    // A missing bone gets the identity matrix, so one lost bone doesn't stop the skinning. The
    // result is false only when no bone resolves.
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[i].Dereference())
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i].SetIdentity();
    }
    return any;
}

bool SkinnedMeshRenderer::ComputeSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count) const
{
    ScratchArray<Matrix4x4f, kStackBones, 32> world(count, 268);
    if (!ComputeBoneWorldMatrices(world.data(), count))
        return false;
    // Root, bone and bind pose combine into one matrix per bone, which takes a vertex from mesh
    // space through the bone into root space.
    MultiplyMatrixArrayWithBase4x4NEON(&root, world.data(), m_Mesh->GetBindposes().data(), out, count);
    return true;
}

// Checks the mesh against the bones, then fills the job and readies the output. A false result
// drops the renderer from the pass; it comes before any change to the skin buffer, and matrices
// already allocated are freed.
bool SkinnedMeshRenderer::PrepareSkin(SkinMeshJob& job, uint32_t askedChannels, int options)
{
    if (!m_Mesh || m_Mesh->GetSkin().empty())
        return false;
    const int boneCount = int(m_Bones.size());
    // Each bone is paired with a bind pose, so the counts must match, and the highest index in the
    // skin must lie below the count: one bone with a skin that names bone 1 gives 1 <= 1 and is
    // refused.
    if (boneCount != int(m_Mesh->GetBindposes().size()) || boneCount <= m_Mesh->GetMaxBoneIndex())
    {
        WriteLogEntry("Number of bind poses doesn't match number of bones in skinned mesh.", 0,
                      "Runtime/Filters/Deformation/SkinnedMeshFilter", 312, kError, GetInstanceID(), 0);
        return false;
    }
    // The pass reads the vertices as one interleaved stream.
    const VertexData& vertices = m_Mesh->GetVertexData();
    for (int s = 1; s < kMaxVertexStreams; ++s)
        if (vertices.GetStream(s).channelMask != 0)
            return false;

    Transform& rootBone = GetRootBone();
    Matrix4x4f root;
    // The first form only moves the origin to the root's position and keeps world orientation; the
    // second goes into the root's local space, leaving out its scale.
    if (options & kSkinRelativeToRootPosition)
        root.SetTranslate(-rootBone.GetPosition());
    else
        root = rootBone.GetWorldToLocalMatrixNoScale();

    job.flag = false;
    job.AllocateBoneMatrices(boneCount);
    job.boneCount = boneCount;
    job.bonesPerVertex = GetBonesPerVertex();
    job.vertexCount = int(m_Mesh->GetVertexCount());
    job.influences = m_Mesh->GetSkinInfluences(job.bonesPerVertex);
    job.vertexData = nullptr;
    if (!ComputeSkinMatrices(root, job.boneMatrices, boneCount))
    {
        job.FreeBuffer();
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    if (m_SkinVBO && !m_SkinVBO->IsSkinTarget())
    {
        device.DeleteVBO(m_SkinVBO);
        m_SkinVBO = nullptr;
    }
    if (!m_SkinVBO)
    {
        m_SkinVBO = device.CreateVBO();
        m_SkinVBO->SetVertexStreamMode(kStreamModeDynamic);
        m_SkinVBO->MarkForSkinning();
    }

    job.vertexData = &m_Mesh->GetVertexData();
    // Requested before the pointer, stride and mask are read, so that these describe the vertices
    // as they stand after the request.
    m_Mesh->RequestChannels(askedChannels);
    m_Channels = m_Mesh->GetAvailableChannels();
    job.inVertices = m_Mesh->GetVertexData().GetDataPtr();
    job.inStride = job.outStride = int(m_Mesh->GetVertexData().GetVertexSize());
    if (m_VBORefresh || m_SkinVBO->IsVertexBufferLost())
    {
        m_Mesh->UploadToVBO(m_Channels, m_MissingChannels, *m_SkinVBO);
        m_VBORefresh = false;
    }

    SetSkinJobLayout(job, m_Channels);

    if (options & kSkinToCPUBuffer)
    {
        m_CPUSkinBuffer.resize(m_Mesh->GetVertexData().GetDataSize());
        // Taken after the resize, which may move the storage.
        job.outVertices = m_CPUSkinBuffer.data();
    }
    return true;
}

void SkinnedMeshRenderer::SubmitSkinJob(SkinMeshJob& job, int skinHandle, int options)
{
    // The null buffer goes with a job whose outVertices PrepareSkin has set, so both calls must be
    // given the same options.
    m_Mesh->SetSkinHandle(skinHandle);
    GetGfxDevice().SkinMesh(job, (options & kSkinToCPUBuffer) ? nullptr : m_SkinVBO);
}

void SkinnedMeshRenderer::UpdateClothFromSkin(const SkinMeshJob& job)
{
    if (!m_Cloth || !gClothUpdate)
        return;
    // Input and output share one layout, so the job's offsets hold here too. An absent normal or
    // tangent is passed as null.
    uint8_t* out = static_cast<uint8_t*>(job.outVertices);
    gClothUpdate(*m_Cloth, out, job.hasNormals ? out + job.normalOffset : nullptr,
                 job.hasTangents ? out + job.tangentOffset : nullptr, job.outStride);
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool renderPass)
{
    const bool playing = IsGamePlaying();
    const int options = renderPass ? 0 : kSkinToCPUBuffer | (playing ? kSkinRelativeToRootPosition : 0);
    // Cleared before the early return, so that PhysicsSkinPass finds no renderers of an older
    // pass.
    gLastSkinnedRenderers.clear();
    gLastSkinnedRenderers.reserve(8);

    const int listed = int(gSkinnedRenderers.size());
    if (listed == 0)
        return;
    ScratchArray<SkinMeshJob, kStackJobs, 16> jobs(listed, 1010);
    int prepared = 0;
    ListElement* sentinel = gSkinnedRenderers.end().GetElement();
    for (ListElement* node = gSkinnedRenderers.begin().GetElement(); node != sentinel;)
    {
        ListElement* next = node->GetNext();
        SkinnedMeshRenderer& renderer = *static_cast<ListNode<SkinnedMeshRenderer>*>(node)->GetData();
        node = next;
        const bool hasCloth = renderer.m_Cloth != nullptr;
        // While the game plays, the passes split the list: cloth renderers go to the cloth pass,
        // the others to the render pass. Otherwise the render pass takes them all and the cloth
        // pass none.
        const bool takesPart = renderPass ? (!hasCloth || !playing) : (hasCloth && playing);
        if (!takesPart)
            continue;
        SkinMeshJob& job = jobs.data()[prepared];
        // PrepareSkin doesn't set every field, outVertices in the render pass for one, so the slot
        // must start zeroed. A refused renderer leaves prepared as it was, and the next one reuses
        // its slot.
        std::memset(&job, 0, sizeof(job));
        if (renderer.PrepareSkin(job, renderer.m_Channels, options))
        {
            gLastSkinnedRenderers.push_back(&renderer);
            ++prepared;
        }
    }
    if (prepared == 0)
        return;

    // The device runs the queued jobs with the kernels or the general routines.
    SetSkinJobRunner([](SkinMeshJob& job) { job.Run(); });
    GfxDevice& device = GetGfxDevice();
    const int handle = device.CreateSkinHandle();
    // The device is told the exact job count up front, which is why all renderers are prepared
    // before the first job is submitted.
    device.BeginSkinning(prepared);
    for (int i = 0; i < prepared; ++i)
        gLastSkinnedRenderers[i]->SubmitSkinJob(jobs.data()[i], handle, options);
    device.EndSkinning();
    device.AfterSkinning();
    // The cloths read the skinned vertices, so this must follow the end of skinning.
    if (!renderPass)
        for (int i = 0; i < prepared; ++i)
            gLastSkinnedRenderers[i]->UpdateClothFromSkin(jobs.data()[i]);
}

void SkinnedMeshRenderer::PhysicsSkinPass()
{
    for (SkinnedMeshRenderer* renderer : gLastSkinnedRenderers)
    {
        // The CPU buffer is empty for a renderer that has never been skinned into memory.
        if (renderer->m_CPUSkinBuffer.empty() || !renderer->m_SkinVBO)
            continue;
        VertexBufferData mapped;
        if (!renderer->m_SkinVBO->MapVertexStream(mapped))
            continue;
        std::memcpy(mapped.channelData[0], renderer->m_CPUSkinBuffer.data(), renderer->m_CPUSkinBuffer.size());
        renderer->m_SkinVBO->UnmapVertexStream();
    }
}
