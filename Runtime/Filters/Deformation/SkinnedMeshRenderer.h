#pragma once
// A renderer whose mesh the CPU skinning pass deforms once per frame into a
// buffer of its own, and the pass itself: one job per renderer that takes part,
// handed to the device between BeginSkinning and EndSkinning.
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/SkinMeshJob.h"

class Mesh;
class SkinnedCloth;
class VBO;

// The offsets of one interleaved stream of the channels: normal and tangent where
// they sit (or would), the copied block between them, the presence flags.
void SetSkinJobLayout(SkinMeshJob& job, uint32_t channels);

enum SkinPreparationOptions
{
    kSkinToCPUBuffer = 1,
    kSkinRelativeToRootPosition = 2
};

enum
{
    ClassID_SkinnedMeshRenderer = 137
};

class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
public:
    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void UpdateLocalAABB() override;

    // The pass: the render pass (true) writes the skin buffers, the cloth pass
    // (false) the CPU buffers its cloths read.
    static void UpdateAllSkinnedMeshes(bool renderPass);
    // Copies the CPU skin buffers of the last pass into the skin buffers.
    static void PhysicsSkinPass();
    static const std::vector<SkinnedMeshRenderer*>& GetLastSkinnedRenderers();

    bool PrepareSkin(SkinMeshJob& job, uint32_t askedChannels, int options);
    void SubmitSkinJob(SkinMeshJob& job, int skinHandle, int options);
    void UpdateClothFromSkin(const SkinMeshJob& job);
    Transform& GetRootBone() const;
    Mesh* GetSharedMesh() const;
    int GetBonesPerVertex() const;
    bool ComputeBoneWorldMatrices(Matrix4x4f* out, int count) const;
    bool ComputeSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count) const;

    // Setting the mesh reference also resolves it; membership in the pass's list.
    void SetMesh(PPtr<Mesh> mesh);
    void SetBones(const std::vector<PPtr<Transform>>& bones) { m_Bones = bones; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    void SetQuality(int bonesPerVertex) { m_Quality = bonesPerVertex; }
    void SetChannels(uint32_t channels) { m_Channels = channels; }
    uint32_t GetChannels() const { return m_Channels; }
    void SetSkinnedInPass(bool take);
    void SetVBORefresh() { m_VBORefresh = true; }
    void SetCloth(SkinnedCloth* cloth) { m_Cloth = cloth; }
    VBO* GetSkinVBO() const { return m_SkinVBO; }
    void SetSkinVBO(VBO* vbo) { m_SkinVBO = vbo; }
    const std::vector<uint8_t>& GetCPUSkinBuffer() const { return m_CPUSkinBuffer; }

private:
    ListNode<SkinnedMeshRenderer> m_SkinNode;
    PPtr<Mesh> m_MeshReference;
    Mesh* m_Mesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    int m_Quality = 0;
    VBO* m_SkinVBO = nullptr;
    std::vector<uint8_t> m_CPUSkinBuffer;
    uint32_t m_Channels = 0;
    uint32_t m_MissingChannels = 0;
    bool m_VBORefresh = true;
    SkinnedCloth* m_Cloth = nullptr;
};

List<ListNode<SkinnedMeshRenderer>>& GetSkinnedRenderers();

// The cloth side of the cloth pass: the physics code installs it (none here).
typedef void (*SkinnedClothUpdate)(SkinnedCloth& cloth, const void* positions, const void* normals,
                                   const void* tangents, int stride);
void SetSkinnedClothUpdate(SkinnedClothUpdate update);
