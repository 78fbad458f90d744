// Which manager list an Animation is in, and the visibility that decides it for culled ones.
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <limits>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// Holds the m_SceneNode of each Animation that is culled by bounds. Being a local static, the list
// is built at first use and does not depend on the order in which other globals are constructed.
List<AnimationListNode>& GetCulledAnimations()
{
    static List<AnimationListNode> animations;
    return animations;
}

// Works out afresh which manager list the Animation belongs in. It unlinks the node first, so it
// can be called after any change of state, and it may well end with the node in no list.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager == nullptr)
        return;
    if (IsGamePlaying())
    {
        // In play mode an Animation is listed when it is enabled, active and has states, and is
        // either visible or set to always animate. Outside play mode being active is enough, and
        // the normal list is used whatever m_AnimatePhysics says.
        if (!GetEnabled() || (!m_VisibleFlag && m_CullingType != kCullingAlwaysAnimate) || !IsActive() ||
            m_States.empty())
            return;
        if (m_AnimatePhysics)
            manager->AddToFixedList(m_ManagerNode);
        else
            manager->AddToNormalList(m_ManagerNode);
    }
    else if (IsActive())
        manager->AddToNormalList(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetVisible(bool visible)
{
    // The flag is stored outside play mode too, so that a later AddToManager can use it.
    m_VisibleFlag = visible;
    if (!IsGamePlaying())
        return;
    // Must be read before AddToManager, which unlinks the node and may link it again.
    const bool wasListed = IsInManagerList();
    AddToManager();
    // An Animation that has just come back into a list is updated at once to the current time, so
    // its pose does not wait for the manager's next pass.
    if (!wasListed && IsInManagerList())
    {
        if (TimeManager* time = GetTimeManagerPtr())
            UpdateAnimation(time->GetCurTime());
    }
}

void Animation::JoinOrLeaveSceneList()
{
    if (m_CullingType == kCullingBasedOnClipBounds || m_CullingType == kCullingBasedOnUserBounds)
    {
        // An Animation already in the list is left alone, which keeps both its place and its
        // m_SeenThisFrame flag.
        if (!m_SceneNode.IsInList())
        {
            m_SeenThisFrame = false;
            GetCulledAnimations().push_back(m_SceneNode);
        }
    }
    else
        m_SceneNode.RemoveFromList();
}

namespace
{
// False when a renderer of the hierarchy already serves another Animation.
void CollectRenderers(Transform& transform, Animation& animation, AnimationRendererServices& services,
                      std::vector<Component*>& renderers, bool& conflict)
{
    GameObject* go = transform.GetGameObjectPtr();
    Component* renderer = nullptr;
    // When no Renderer class is registered the lookup is skipped, and the walk goes on without
    // finding renderers.
    if (go && Object::IsClassRegistered(ClassID(Renderer)))
        renderer = go->QueryComponentByClassID(ClassID(Renderer));
    if (renderer)
    {
        Animation* owner = services.GetCullingAnimation(*renderer);
        if (owner && owner != &animation)
        {
            // Ends the walk of this branch only; siblings may still be claimed afterwards. The
            // caller releases all of those claims once it sees the conflict.
            conflict = true;
            return;
        }
        // The list entry and the back-reference are set as a pair, so that ClearCullingRenderers
        // can find and undo each claim.
        renderers.push_back(renderer);
        services.SetCullingAnimation(*renderer, &animation);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChildPtr(i))
            CollectRenderers(*child, animation, services, renderers, conflict);
    }
}
} // namespace

void Animation::SetupRendererCulling()
{
    // Releases earlier claims first, so renderers that have since left the hierarchy do not keep
    // pointing at this Animation.
    ClearCullingRenderers();
    AnimationRendererServices* services = GetAnimationRendererServices();
    Transform* root = QueryTransform();
    bool conflict = false;
    if (services && root)
        CollectRenderers(*root, *this, *services, m_CullingRenderers, conflict);
    // A renderer has room for one Animation, so on a conflict this one gives up culling and always
    // animates.
    if (conflict)
        m_CullingType = kCullingAlwaysAnimate;
    if (m_CullingType == kCullingBasedOnRenderers)
    {
        RecomputeVisibility();
        return;
    }
    // Drops the claims made before the conflict was found, which leaves those renderers free for
    // another Animation.
    ClearCullingRenderers();
    LogString(Format("Multiple visibility culling animations in the same hierarchy, animation culling for animation "
                     "component in %s will be turned off.",
                     GetName()));
    AddToManager();
}

void Animation::ClearCullingRenderers()
{
    AnimationRendererServices* services = GetAnimationRendererServices();
    if (services)
    {
        for (Component* renderer : m_CullingRenderers)
            services->SetCullingAnimation(*renderer, nullptr);
    }
    m_CullingRenderers.clear();
}

// One visible renderer is enough, and once it is found the rest are not asked. An empty list, or
// missing services, counts as not visible.
void Animation::RecomputeVisibility()
{
    AnimationRendererServices* services = GetAnimationRendererServices();
    bool visible = false;
    for (Component* renderer : m_CullingRenderers)
        visible = visible || (services && services->IsVisibleInScene(*renderer));
    SetVisible(visible);
}

void Animation::RemoveContainedRenderer(Component& renderer)
{
    // A renderer that is not in the list is ignored. The order of the list carries no meaning, so
    // the last entry fills the gap. The renderer's back-reference and the current visibility are
    // not touched here.
    auto found = std::find(m_CullingRenderers.begin(), m_CullingRenderers.end(), &renderer);
    if (found == m_CullingRenderers.end())
        return;
    *found = m_CullingRenderers.back();
    m_CullingRenderers.pop_back();
}

// Builds the smallest box around the bounds of all clips that are present. Clip boxes covering 0
// to 2 and 1 to 5 on one axis give 0 to 5, stored as center 2.5 and extent 2.5.
void Animation::RecomputeClipCullingBox()
{
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum(inf, inf, inf), maximum(-inf, -inf, -inf);
    bool any = false;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Dereference();
        if (clip == nullptr)
            continue;
        const AABB& bounds = clip->GetBounds();
        for (const Vector3f& corner : {bounds.GetMin(), bounds.GetMax()})
        {
            for (int c = 0; c < 3; ++c)
            {
                minimum[c] = std::min(minimum[c], corner[c]);
                maximum[c] = std::max(maximum[c], corner[c]);
            }
        }
        any = true;
    }
    // Without a clip the corners are still infinite and their sum would not be a number, so a
    // default box is used instead.
    m_ClipCullingBox = any ? AABB((minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F) : AABB();
}

void Animation::CalculateWorldCullingBounds(AABB& bounds)
{
    // For culling types other than the two tested below, the box keeps its default value.
    AABB local;
    if (m_CullingType == kCullingBasedOnClipBounds)
        local = m_ClipCullingBox;
    else if (m_CullingType == kCullingBasedOnUserBounds)
        local = m_UserAABB;
    Transform* transform = QueryTransform();
    if (transform == nullptr)
    {
        bounds = local;
        return;
    }
    const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
    Vector3f center = matrix.MultiplyPoint3(local.m_Center);
    Vector3f extent;
    // Absolute matrix entries give the axis-aligned box around the rotated one. A quarter turn
    // about z takes extents (1, 2, 3) to (2, 1, 3); with signed entries, terms could cancel and
    // the box would come out too small.
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(matrix.Get(row, 0)) * local.m_Extent.x + std::fabs(matrix.Get(row, 1)) * local.m_Extent.y +
                      std::fabs(matrix.Get(row, 2)) * local.m_Extent.z;
    bounds = AABB(center, extent);
}

std::vector<int> GetCulledAnimationIDs()
{
    std::vector<int> listed;
    for (AnimationListNode& node : GetCulledAnimations())
        listed.push_back(node->GetInstanceID());
    return listed;
}

void CullAnimations(bool (*isVisible)(const AABB& worldBounds, Animation& animation, void* userData), void* userData)
{
    // Walks a copied list of IDs, because the callback or the visibility change may alter the
    // list. An Animation destroyed in the meantime is no longer found by its ID and is skipped.
    for (int id : GetCulledAnimationIDs())
    {
        Animation* animation = dynamic_cast<Animation*>(Object::IDToPointer(id));
        if (animation == nullptr)
            continue;
        AABB bounds;
        animation->CalculateWorldCullingBounds(bounds);
        animation->SetVisibleFromCulling(isVisible(bounds, *animation, userData));
    }
}
