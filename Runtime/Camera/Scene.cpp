/*
 * Keeps the level's renderers in parallel arrays and decides for each cull which are in view. A
 * renderer's handle is its index there, so removal moves the last entry into the gap and tells
 * that renderer its new handle. CullScene refreshes dirty bounds, tests entries against planes,
 * layers and LOD masks, hands accepted ones to a callback and notifies the newly visible;
 * NotifyInvisible later rolls the visibility states over. While the scene is locked for notices,
 * AddRenderer refuses and removals are queued for EndCameraRender. Renderer components reach the
 * scene through the services object near the end.
 */
#include "Runtime/Camera/Scene.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Filters/RendererScene.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSceneSource = "Runtime/Camera/OrvexScene";

bool IsBoundsVisible(const SceneCullingParameters& parameters, const AABB& bounds)
{
    return IntersectAABBPlanes(bounds, parameters.planes, parameters.planeCount);
}

// For bounds that already passed the frustum planes: a planar layer distance equal to the far
// plane's own asks the same question again, and the answer is known.
bool IsLayerDistanceCulledAfterFrustum(int layer, const AABB& bounds, const SceneCullingParameters& parameters)
{
    if (parameters.layerCullingType == kLayerCullingNone)
        return false;
    // The shortcut holds only if the far plane, number 5, was among the planes already tested,
    // hence the count check.
    if (parameters.layerCullingType == kLayerCullingPlanar && parameters.planeCount > 5 &&
        parameters.layerCullDistances[layer] == parameters.planes[5].distance)
        return false;
    return IsLayerDistanceCulled(layer, bounds, parameters);
}

// For bounds that already passed the frustum planes. Inline: the cull's walk asks it of every
// entry in view.
[[gnu::always_inline]] inline bool IsNodeAccepted(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters)
{
    if ((parameters.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.disable)
        return false;
    // A zero lodIndexMask skips this test. Otherwise the entry's bits must overlap the active bits
    // of its group: entry mask 2 with group mask 1 is rejected, with group mask 3 it passes.
    if (node.lodIndexMask != 0 && (parameters.lodMasks == nullptr || (node.lodIndexMask & parameters.lodMasks[node.lodGroup]) == 0))
        return false;
    return !IsLayerDistanceCulledAfterFrustum(node.layer, bounds, parameters);
}
}

bool IsLayerDistanceCulled(int layer, const AABB& bounds, const SceneCullingParameters& parameters)
{
    switch (parameters.layerCullingType)
    {
    case kLayerCullingPlanar:
    {
        // Keeps the direction of the camera's far plane, swaps in the layer's own distance and
        // tests that single plane.
        Plane farPlane = parameters.planes[5];
        farPlane.distance = parameters.layerCullDistances[layer];
        return !IntersectAABBPlanes(bounds, &farPlane, 1);
    }
    case kLayerCullingSpherical:
    {
        float distance = parameters.layerCullDistances[layer];
        // Zero means no limit for the layer. Otherwise only the box centre counts, not its size:
        // with a limit of 50, a centre 60 away gives 3600 > 2500 and is culled.
        if (distance == 0.0F)
            return false;
        return SqrMagnitude(bounds.m_Center - parameters.viewPosition) > distance * distance;
    }
    default:
        return false;
    }
}

void DeleteIntermediateRenderers(IntermediateRenderers& renderers, size_t from)
{
    for (size_t i = from; i < renderers.size(); i++)
        delete renderers[i];
    if (from < renderers.size())
        renderers.resize(from);
}

Scene::Scene(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_QueryMode(1), m_LockCount(0), m_RequestStaticPVSRebuild(false)
{
}

Scene::~Scene()
{
    ClearIntermediateRenderers();
    bool foundRenderer = false;
    while (!m_RendererNodes.empty())
    {
        BaseRenderer* renderer = m_RendererNodes.front().renderer;
        // Unlocked, each call shrinks the arrays, which is what ends this loop; with the lock held
        // it would only mark the entry.
        RemoveRenderer(0);
        if (renderer)
        {
            static_cast<Renderer*>(renderer)->SetSceneHandle(-1);
            foundRenderer = true;
        }
    }
    if (foundRenderer)
        WriteLogEntry("Scene is being destroyed while there are hidden renderers that are using it. This is likely an "
                      "editor script creating objects with hideFlags and leaving them enabled.",
                      0, kSceneSource, 0, kError, GetInstanceID(), 0);
}

void Scene::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    m_RequestStaticPVSRebuild = true;
}

int Scene::AddRenderer(BaseRenderer* renderer)
{
    // A new entry could reallocate the arrays under a running walk, so a locked scene refuses it
    // and the caller gets -1.
    if (m_LockCount != 0)
        return -1;
    return AddRendererInternal(renderer, renderer->GetLayer(), renderer->GetWorldAABB());
}

int Scene::AddRendererInternal(BaseRenderer* renderer, int layer, const AABB& bounds)
{
    // The three arrays grow together so that one index fits them all; the new entry starts with no
    // visibility bits.
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_RendererNodes.push_back(node);
    m_BoundingBoxes.push_back(bounds);
    m_VisibilityStates.push_back(0);
    return static_cast<int>(m_RendererNodes.size()) - 1;
}

BaseRenderer* Scene::RemoveRenderer(int handle)
{
    if (!IsValidHandle(handle))
    {
        WriteLogEntry("Invalid SceneHandle", 0, kSceneSource, 0, kError, GetInstanceID(), 0);
        return nullptr;
    }
    BaseRenderer* removed = m_RendererNodes[handle].renderer;
    // A walk may be in progress, so the entry keeps its place and is only marked. The mark keeps
    // culling, bounds updates and notices away from a renderer that may be gone before
    // EndCameraRender takes the entry out.
    if (m_LockCount != 0)
    {
        m_PendingRemoval.push_back(handle);
        m_RendererNodes[handle].disable = true;
        m_LockedRemovals++;
        return removed;
    }
    int last = static_cast<int>(m_RendererNodes.size()) - 1;
    if (handle != last && m_RendererNodes[last].renderer != nullptr)
    {
        // Fills the gap with the last entry: removing index 1 of 5 entries moves entry 4 to index
        // 1, and its renderer gets handle 1.
        m_RendererNodes[handle] = m_RendererNodes[last];
        m_BoundingBoxes[handle] = m_BoundingBoxes[last];
        m_VisibilityStates[handle] = m_VisibilityStates[last] != 0 ? 1 : 0;
        // The dirty list stores indices, so a moved entry is listed again under its new one.
        // RecalculateDirtyBounds skips the old index if it lies past the end or is not dirty.
        if (m_RendererNodes[handle].dirtyAABB)
            m_DirtyAABBList.push_back(handle);
        static_cast<Renderer*>(m_RendererNodes[handle].renderer)->SetSceneHandle(handle);
    }
    m_RendererNodes.pop_back();
    m_BoundingBoxes.pop_back();
    m_VisibilityStates.pop_back();
    return removed;
}

void Scene::SetRendererAABB(int handle, const AABB& bounds)
{
    m_BoundingBoxes[handle] = bounds;
    m_RendererNodes[handle].dirtyAABB = false;
}

void Scene::SetDirtyAABB(int handle)
{
    SceneNode& node = m_RendererNodes[handle];
    if (node.dirtyAABB)
        return;
    node.dirtyAABB = true;
    m_DirtyAABBList.push_back(handle);
}

void Scene::ClearIntermediateRenderers()
{
    DeleteIntermediateRenderers(m_IntermediateRenderers);
}

void Scene::RecalculateDirtyBounds()
{
    int count = static_cast<int>(m_RendererNodes.size());
    for (int handle : m_DirtyAABBList)
    {
        if (handle >= count || !m_RendererNodes[handle].dirtyAABB || m_RendererNodes[handle].disable)
            continue;
        if (BaseRenderer* renderer = m_RendererNodes[handle].renderer)
            m_BoundingBoxes[handle] = renderer->GetWorldAABB();
        m_RendererNodes[handle].dirtyAABB = false;
    }
    m_DirtyAABBList.clear();
}

void Scene::CullScene(SceneCullingParameters& parameters, CullCallback callback, void* userData,
                      IntermediateRenderers* cameraIntermediate)
{
    // Has to come before the culls, which read the masks. The pointer is cleared again below, so
    // it holds for this cull only.
    parameters.lodMasks = GetLODGroupManager().CalculateLODMasks(parameters);
    CullRenderers(callback, userData, parameters);
    CullAnimations(parameters);
    CullIntermediateRenderers(callback, userData, m_IntermediateRenderers, parameters);
    if (cameraIntermediate)
        CullIntermediateRenderers(callback, userData, *cameraIntermediate, parameters);
    parameters.occlusionBuffer = nullptr;
    parameters.lodMasks = nullptr;
    NotifyVisible();
}

// Without occlusion data every entry is a dynamic one: box against planes. The tests only read
// the arrays and the culler's callback only records the entry, so one walk tests, hands over
// and marks each entry in the order of the separate steps.
void Scene::CullRenderers(CullCallback callback, void* userData, const SceneCullingParameters& parameters)
{
    int count = static_cast<int>(m_RendererNodes.size());
    RecalculateDirtyBounds();
    // These pointers are held across the callbacks, so a callback must not add or remove
    // renderers; a reallocation would leave them dangling.
    const AABB* bounds = m_BoundingBoxes.data();
    const SceneNode* nodes = m_RendererNodes.data();
    // The callback runs only for entries that pass both tests, and its result decides whether the
    // entry is marked visible.
    for (int i = 0; i < count; i++)
        if (IsBoundsVisible(parameters, bounds[i]) && IsNodeAccepted(nodes[i], bounds[i], parameters)
            && callback(userData, nodes[i], bounds[i]))
            m_VisibilityStates[i] |= kVisibleCurrentFrame;
}

void Scene::CullAnimations(const SceneCullingParameters& parameters)
{
    for (int id : GetCulledAnimationIDs())
    {
        Animation* listed = dynamic_cast<Animation*>(Object::IDToPointer(id));
        if (listed == nullptr || listed->SeenThisFrame())
            continue;
        Animation& animation = *listed;
        GameObject* go = animation.GetGameObjectPtr();
        if (go == nullptr || (parameters.cullingMask & go->GetLayerMask()) == 0)
            continue;
        AABB bounds;
        animation.CalculateWorldCullingBounds(bounds);
        if (IsBoundsVisible(parameters, bounds) && !IsLayerDistanceCulledAfterFrustum(go->GetLayer(), bounds, parameters))
        {
            // Culling only switches animations on; BeginCameraRender switches off those that no
            // cull has seen since its last run.
            animation.SetVisibleFromCulling(true);
            animation.SeenThisFrame() = true;
        }
    }
}

void Scene::CullIntermediateRenderers(CullCallback callback, void* userData, IntermediateRenderers& renderers,
                                      const SceneCullingParameters& parameters)
{
    for (BaseRenderer* renderer : renderers)
    {
        // These renderers have no entry in the arrays, so a node is built just for the call, and
        // no visibility state or notice follows. It is gone after the iteration, so the callback
        // must not keep its address.
        SceneNode node;
        node.renderer = renderer;
        node.layer = renderer->GetLayer();
        node.intermediate = true;
        const AABB& bounds = renderer->GetTransformInfo().worldAABB;
        if (IsBoundsVisible(parameters, bounds) && IsNodeAccepted(node, bounds, parameters))
            callback(userData, node, bounds);
    }
}

void Scene::NotifyVisible()
{
    SetLocked(true);
    // Entries waiting for the notice are few; the byte search skips the others in bulk. While
    // locked the states keep their places and number.
    const size_t count = m_VisibilityStates.size();
    uint8_t* states = m_VisibilityStates.data();
    for (size_t i = 0; i < count; i++)
    {
        // Matches the whole byte, so it finds entries with the current-frame bit alone. Those also
        // visible last frame, or already notified by an earlier cull this frame, hold a further
        // bit and get no second notice.
        const void* next = std::memchr(states + i, kVisibleCurrentFrame, count - i);
        if (next == nullptr)
            break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(next) - states);
        // An entry removed by an earlier notice's handler keeps its place until the walk ends,
        // but its renderer may be gone.
        if (m_RendererNodes[i].disable)
            continue;
        m_RendererNodes[i].renderer->RendererBecameVisible();
        states[i] |= kBecameVisibleCalled;
    }
    SetLocked(false);
}

// The notices lock the scene, so that renderers leaving from a handler do not
// move entries under the walk; their removals are applied right after it.
void Scene::NotifyInvisible()
{
    SetLocked(true);
    for (size_t i = 0; i < m_VisibilityStates.size(); i++)
    {
        uint8_t state = m_VisibilityStates[i];
        // The previous-frame bit alone means the renderer was seen last frame and by no cull in
        // this one.
        if (state == kVisiblePreviousFrame && m_RendererNodes[i].renderer && !m_RendererNodes[i].disable)
            m_RendererNodes[i].renderer->RendererBecameInvisible();
        // Current becomes previous and all else is dropped, including the mark of a sent notice;
        // the previous bit then prevents a new notice while the renderer stays in view.
        m_VisibilityStates[i] = (state & kVisibleCurrentFrame) ? kVisiblePreviousFrame : 0;
    }
    SetLocked(false);
    // Comes after the unlock, because EndCameraRender does nothing while the scene is locked.
    EndCameraRender();
}

void Scene::ClearVisibilityStates()
{
    std::fill(m_VisibilityStates.begin(), m_VisibilityStates.end(), 0);
}

void Scene::BeginCameraRender()
{
    if (m_RequestStaticPVSRebuild)
    {
        m_RequestStaticPVSRebuild = false;
        InitializePVS();
    }
    List<AnimationListNode>& animations = GetCulledAnimations();
    for (List<AnimationListNode>::iterator it = animations.begin(); it != animations.end();)
    {
        Animation& animation = **it;
        // Advanced before the calls, so that the walk survives if the animation leaves the list
        // during them.
        ++it;
        if (!animation.SeenThisFrame())
            animation.SetVisibleFromCulling(false);
        animation.SeenThisFrame() = false;
    }
}

void Scene::EndCameraRender()
{
    if (m_PendingRemoval.empty() || m_LockCount != 0)
        return;
    std::vector<int> pending;
    pending.swap(m_PendingRemoval);
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    // Goes from the highest index down, so that filling a gap never moves an entry still to be
    // removed. With 5 entries and 1 and 4 pending, taking 1 first would move entry 4 to index 1
    // and leave handle 4 past the end. Duplicates are dropped above because a second removal of
    // one index would hit the entry moved into it.
    for (std::vector<int>::reverse_iterator it = pending.rbegin(); it != pending.rend(); ++it)
        RemoveRenderer(*it);
}

// No occlusion kit reads the level's occlusion data, so only the placeholder
// entries of an earlier build are dropped.
void Scene::InitializePVS()
{
    RecalculateDirtyBounds();
    ResetPVSNodes();
}

void Scene::ResetPVSNodes()
{
    for (SceneNode& node : m_RendererNodes)
        node.pvsHandle = -1;
    // Runs backwards because a removal fills the gap with the last entry, which this walk has
    // already checked.
    for (int i = static_cast<int>(m_RendererNodes.size()) - 1; i >= 0; i--)
        if (m_RendererNodes[i].renderer == nullptr)
            RemoveRenderer(i);
}

namespace
{
// How renderer components reach the level's scene.
class SceneRendererServices : public RendererSceneServices
{
public:
    int AddRenderer(Renderer& renderer) override
    {
        Scene* scene = GetScenePtr();
        return scene ? scene->AddRenderer(&renderer) : -1;
    }
    // Passes the handle on unchecked, so that the scene logs a bad one; the setters below drop it
    // silently through WithEntry.
    void RemoveRenderer(int handle) override
    {
        if (Scene* scene = GetScenePtr())
            scene->RemoveRenderer(handle);
    }
    void SetRendererAABB(int handle, const AABB& bounds) override { WithEntry(handle, [&](Scene& s) { s.SetRendererAABB(handle, bounds); }); }
    void SetDirty(int handle) override { WithEntry(handle, [&](Scene& s) { s.SetDirtyAABB(handle); }); }
    void SetRendererLayer(int handle, int layer) override { WithEntry(handle, [&](Scene& s) { s.SetRendererLayer(handle, layer); }); }
    void SetNeedsWillRenderObject(int handle, bool needs) override
    {
        WithEntry(handle, [&](Scene& s) { s.SetRendererNeedsCullCallback(handle, needs); });
    }
    void SetRendererLOD(int handle, int group, uint32_t mask) override
    {
        WithEntry(handle, [&](Scene& s) {
            s.SetRendererLODGroup(handle, group);
            s.SetRendererLODIndexMask(handle, mask);
        });
    }
    void GetLODData(LODGroup& group, Renderer& renderer, int& index, uint32_t& mask) override
    {
        group.GetLODMask(renderer, index, mask);
    }
    void RemoveFromLODGroup(LODGroup& group, Renderer& renderer) override { group.RemoveRenderer(renderer); }

private:
    template<class Write>
    void WithEntry(int handle, Write write)
    {
        Scene* scene = GetScenePtr();
        if (scene && scene->IsValidHandle(handle))
            write(*scene);
    }
};

SceneRendererServices s_RendererServices;
}

void InstallSceneRendererServices()
{
    SetRendererSceneServices(&s_RendererServices);
}

void UninstallSceneRendererServices()
{
    SetRendererSceneServices(nullptr);
}

Scene& GetScene()
{
    // Needs a current scene, as the pointer is not checked; GetScenePtr is for callers that may
    // run without one.
    return *GetScenePtr();
}

Scene* GetScenePtr()
{
    return static_cast<Scene*>(GetManagerPtrByIndex(ManagerContext::kScene));
}

IMPLEMENT_CLASS(Scene)
IMPLEMENT_OBJECT_SERIALIZE(Scene)
