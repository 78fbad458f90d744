#pragma once
// What the render loops draw: BaseRenderer, a record of lightmap data,
// shadow flags, cached transform data and bounds with a small table of draw
// and query operations; and the Renderer component that carries it for
// objects of the scene, keeps its scene entry while enabled, visible and
// active, and refreshes that entry through a list of pending renderers.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;
class ChannelAssigns;
class LODGroup;
class Material;
class MaterialPropertyBlock;
class Transform;

enum RendererType
{
    kRendererMesh = 1,
    kRendererParticleSystem = 4,
    kRendererIntermediate = 7
};

struct TransformInfo
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    AABB worldAABB{Vector3f::zero, Vector3f::zero};
    AABB localAABB{Vector3f::zero, Vector3f::zero};
    float invScale = 1.0F;
    uint32_t transformType = 1;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    virtual float GetSortingBias() const { return 0.0F; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchIndex() const { return 0; }

    // The world bounds, brought up to date when either dirty flag is set. Inline: every cull
    // asks each visible renderer, and most are clean.
    const AABB& GetWorldAABB()
    {
        RefreshTransformInfoIfDirty();
        return m_TransformInfo.worldAABB;
    }
    const TransformInfo& GetTransformInfo()
    {
        RefreshTransformInfoIfDirty();
        return m_TransformInfo;
    }
    int GetRendererType() const { return m_RendererType; }

    int GetLightmapIndexInt() const { return m_LightmapIndex == 255 ? -1 : int(m_LightmapIndex); }
    uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex < 254; }
    // -1 and 0 to 255 are kept (as a byte); anything else stores 255 and logs.
    void SetLightmapIndex(int index);
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& value) { m_LightmapTilingOffset = value; }

    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value; }
    bool GetIsVisibleInSceneFlag() const { return m_IsVisibleInScene; }

    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    // Sets the block's values the pass uses (names the pass reads) on the material,
    // then invalidates the device state; false without a block.
    bool ApplyPropertyBlock(Material& material, const std::vector<int>& passPropertyNames);

protected:
    Vector4f m_LightmapTilingOffset{1.0F, 1.0F, 0.0F, 0.0F};
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex = 255;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr;

private:
    void RefreshTransformInfoIfDirty()
    {
        if (m_TransformDirty || m_BoundsDirty)
            RefreshTransformInfo();
    }
    void RefreshTransformInfo();
};

class Renderer : public Component, public BaseRenderer
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Renderer, Component)
    DECLARE_OBJECT_SERIALIZE(Renderer)
public:
    Renderer(MemLabelId label, ObjectCreationMode mode, int rendererType = kRendererMesh);
    ~Renderer() override;
    static void InitializeClass();
    static void CleanupClass();

    // --- Object and Component ---
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetAfterAttach() override;
    void SupportedMessagesDidChange(int supportedMessages) override;
    void Deactivate(DeactivateOperation operation) override;

    // --- BaseRenderer ---
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int materialIndex) const override;

    // --- Own operations ---
    virtual void UpdateLocalAABB() {}
    // The per-frame step of the pending list.
    virtual void UpdateRenderer();

    // Stores into an existing slot; the list is never grown here.
    void SetMaterial(PPtr<Material> material, int index);
    void SetMaterialCount(int count);
    const std::vector<PPtr<Material>>& GetMaterialArray() const { return m_Materials; }
    // The renderer's own copy of the material of that slot (grows the list to hold it).
    Material* GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode);

    const std::vector<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetSubsetIndices(const std::vector<uint32_t>& indices);
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    void SetPendingUpdate(bool add);
    bool IsPendingUpdate() const { return m_PendingNode.IsInList(); }
    void BoundsChanged();
    void TransformChanged();
    void RemoveFromScene();
    void UpdateSceneData();
    void UpdateLODDataInScene();
    void UpdateLayerInScene();
    bool ShouldBeInScene() const;
    bool IsInScene() const { return m_SceneHandle != -1; }
    bool IsVisibleInScene() const { return IsInScene() && m_IsVisibleInScene; }
    int GetSceneHandle() const { return m_SceneHandle; }
    // Called by the scene only.
    void SetSceneHandle(int handle) { m_SceneHandle = handle; }

    // The transform drawn with: the object's own, else the static batch root, else
    // the hidden identity transform.
    Transform& GetTransformForRendering() const;
    Vector3f GetLightProbeSamplePosition(const AABB* visibleNodeBounds);

    Animation* GetCullingAnimation() const { return m_CullingAnimation; }
    void SetCullingAnimation(Animation* animation) { m_CullingAnimation = animation; }
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool value) { m_UseLightProbes = value; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    int& GetLightProbeHint() { return m_LightProbeHint; }

    // The renderer takes ownership of the block (null frees the current one).
    void SetPropertyBlock(MaterialPropertyBlock* block);

    static void InitIdentityTransform();
    static void CleanupIdentityTransform();
    static Transform* GetIdentityTransform();

protected:
    void ResizeSubsetIndices();

    int m_SceneHandle = -1;
    ListNode<Renderer> m_PendingNode;
    std::vector<PPtr<Material>> m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    Animation* m_CullingAnimation = nullptr;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_Visible = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LightProbeHint = -1;
};

// Makes renderers answer animation's material curves and renderer culling (false: undo).
void InstallRendererAnimationServices(bool install);

// Brings the scene entries of every pending renderer up to date (once per frame).
void UpdateAllRenderers();
// The renderers currently waiting for UpdateAllRenderers, front first.
List<ListNode<Renderer>>& GetPendingRenderers();
