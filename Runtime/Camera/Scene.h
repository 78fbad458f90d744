#pragma once
// The level's registry of everything that can be drawn: one entry per
// registered renderer with its layer, world bounds, LOD data and per-frame
// visibility state, in parallel arrays. Cameras cull through it; it sends the
// renderers' became-visible and became-invisible notices.
//
// The occlusion data of a level is read and written unchanged but not used:
// no occlusion kit is built in, so every camera culls by layers, frustum and
// levels of detail.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

// An object reference of the occlusion lists; their classes are not built, so
// the references are kept by instance ID under their stored type names.
template<bool Portal>
struct SceneObjectRef
{
    int m_InstanceID = 0;

    static const char* GetTypeString() { return Portal ? "PPtr<OcclusionPortal>" : "PPtr<Renderer>"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    int layer = 0;
    int pvsHandle = -1;
    int lodGroup = 0;
    uint32_t lodIndexMask = 0;
    bool intermediate = false;
    bool needsCullCallback = false;
    bool dirtyAABB = false;
    bool disable = false;
};

enum SceneVisibilityBits
{
    kVisibleCurrentFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleCalled = 4
};

// Renderers drawn for one frame only; each entry is deleted when its list is emptied.
typedef std::vector<BaseRenderer*> IntermediateRenderers;
void DeleteIntermediateRenderers(IntermediateRenderers& renderers, size_t from = 0);

// True keeps the renderer visible. Called once per visible renderer of a cull.
typedef bool (*CullCallback)(void* userData, const SceneNode& node, const AABB& bounds);

class Scene : public LevelGameManager
{
public:
    REGISTER_DERIVED_CLASS(Scene, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(Scene)

    Scene(MemLabelId label, ObjectCreationMode mode);
    ~Scene() override;

    void AwakeFromLoad(int mode) override;

    // Registry
    int AddRenderer(BaseRenderer* renderer);
    int AddRendererInternal(BaseRenderer* renderer, int layer, const AABB& bounds);
    BaseRenderer* RemoveRenderer(int handle);
    void SetRendererAABB(int handle, const AABB& bounds);
    void SetDirtyAABB(int handle);
    void SetRendererLayer(int handle, int layer) { m_RendererNodes[handle].layer = layer; }
    void SetRendererNeedsCullCallback(int handle, bool needs) { m_RendererNodes[handle].needsCullCallback = needs; }
    void SetRendererLODGroup(int handle, int group) { m_RendererNodes[handle].lodGroup = group; }
    void SetRendererLODIndexMask(int handle, uint32_t mask) { m_RendererNodes[handle].lodIndexMask = mask; }
    bool IsValidHandle(int handle) const { return handle >= 0 && handle < static_cast<int>(m_RendererNodes.size()); }
    void SetLocked(bool locked) { m_LockCount += locked ? 1 : -1; }
    bool IsLocked() const { return m_LockCount != 0; }
    // Counts the entries ever marked removed while locked: unchanged over a stretch means no
    // entry was marked in it.
    uint32_t GetLockedRemovalCount() const { return m_LockedRemovals; }

    int GetRendererCount() const { return static_cast<int>(m_RendererNodes.size()); }
    const SceneNode& GetRendererNode(int handle) const { return m_RendererNodes[handle]; }
    const AABB& GetRendererAABB(int handle) const { return m_BoundingBoxes[handle]; }
    uint8_t GetVisibilityState(int handle) const { return m_VisibilityStates[handle]; }
    // The handle of an entry handed to a cull callback; -1 for one that is not in the registry.
    int GetHandleOfNode(const SceneNode& node) const
    {
        if (m_RendererNodes.empty() || &node < m_RendererNodes.data() || &node >= m_RendererNodes.data() + m_RendererNodes.size())
            return -1;
        return static_cast<int>(&node - m_RendererNodes.data());
    }

    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers();

    // Per camera and frame
    void BeginCameraRender();
    void EndCameraRender();
    void CullScene(SceneCullingParameters& parameters, CullCallback callback, void* userData,
                   IntermediateRenderers* cameraIntermediate);
    void NotifyInvisible();
    void ClearVisibilityStates();

    const std::vector<uint8_t>& GetPVSData() const { return m_PVSData; }

private:
    void RecalculateDirtyBounds();
    void CullRenderers(CullCallback callback, void* userData, const SceneCullingParameters& parameters);
    void CullAnimations(const SceneCullingParameters& parameters);
    void CullIntermediateRenderers(CullCallback callback, void* userData, IntermediateRenderers& renderers,
                                   const SceneCullingParameters& parameters);
    void NotifyVisible();
    void InitializePVS();
    void ResetPVSNodes();

    IntermediateRenderers m_IntermediateRenderers;
    std::vector<int> m_PendingRemoval;
    std::vector<SceneObjectRef<false>> m_PVSObjectsArray;
    std::vector<SceneObjectRef<true>> m_PVSPortalsArray;
    std::vector<SceneNode> m_RendererNodes;
    std::vector<AABB> m_BoundingBoxes;
    std::vector<uint8_t> m_VisibilityStates;
    std::vector<int> m_DirtyAABBList;
    std::vector<uint8_t> m_PVSData;
    uint32_t m_QueryMode;
    int m_LockCount;
    uint32_t m_LockedRemovals = 0;
    bool m_RequestStaticPVSRebuild;
};

template<class TransferFunction>
void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PVSData, "m_PVSData");
    transfer.Align();
    transfer.Transfer(m_QueryMode, "m_QueryMode");
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

// Lets renderer components register with the level's scene.
void InstallSceneRendererServices();
void UninstallSceneRendererServices();

Scene& GetScene();
Scene* GetScenePtr();

// Is the box culled by the per-layer distance of its layer?
bool IsLayerDistanceCulled(int layer, const AABB& bounds, const SceneCullingParameters& parameters);
