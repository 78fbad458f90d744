#include "Runtime/Camera/Culler.h"

#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kCullerSource = "Runtime/Camera/Culler";
int gRenderingDepth = 0;

std::set<Culler*>& Cullers()
{
    static std::set<Culler*> cullers;
    return cullers;
}

const size_t kListPrefetchDistance = 8;

// A hint only, of the lines a listing reads: the renderer's flags and its transform data.
void PrefetchRenderer(const BaseRenderer* renderer)
{
    const char* bytes = reinterpret_cast<const char*>(renderer);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
}

const char kFlushWhileRendering[] =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";
}

void AdjustRenderingDepth(bool enter)
{
    gRenderingDepth += enter ? 1 : -1;
}

int GetRenderingDepth()
{
    return gRenderingDepth;
}

Culler::Culler() : m_Output(nullptr), m_InProgress(false)
{
    Cullers().insert(this);
}

Culler::~Culler()
{
    Flush();
    Cullers().erase(this);
}

void Culler::Cull(SceneCullingParameters& parameters, IntermediateRenderers* intermediate, VisibleNodes& visible)
{
    AdjustRenderingDepth(true);
    if (m_InProgress)
    {
        WriteLogEntry("Recursive culling with the same camera is not possible", 0, kCullerSource, 0, kError, 0, 0);
        AdjustRenderingDepth(false);
        return;
    }
    m_Output = &visible;
    m_InProgress = true;
    m_WillRenderObjects.clear();
    m_WillRenderHandles.clear();
    m_Candidates.clear();

    Scene* scene = GetScenePtr();
    m_Scene = scene;
    m_LockedRemovalsAtStart = scene ? scene->GetLockedRemovalCount() : 0;
    m_LODGroups = &GetLODGroupManager();
    if (scene && parameters.cullingMask != 0)
        scene->CullScene(parameters, &Culler::AddVisibleNode, this, intermediate);

    // While the scene is locked entries keep their places, and a renderer
    // that a script destroys leaves its entry behind, marked removed.
    if (scene)
        scene->SetLocked(true);
    for (size_t i = 0; i < m_WillRenderObjects.size(); i++)
    {
        if (scene->GetRendererNode(m_WillRenderHandles[i]).disable)
            continue;
        if (GameObject* go = static_cast<Renderer*>(m_WillRenderObjects[i])->GetGameObjectPtr())
        {
            MessageData data;
            go->SendMessageAny(kOnWillRenderObject, data);
        }
    }

    // No script runs from here on, so the list is written in place: a refused nested cull
    // cannot empty it half-way.
    if (!m_Orphaned)
        ListCandidates(scene, *m_Output);
    if (scene)
        scene->SetLocked(false);

    if (m_Orphaned)
    {
        AdjustRenderingDepth(false);
        delete this;
        return;
    }

    m_InProgress = false;
    AdjustRenderingDepth(false);
}

void Culler::ListCandidates(const Scene* scene, VisibleNodes& visible) const
{
    visible.clear();
    visible.reserve(m_Candidates.size());
    // Entries are marked removed only while the scene is locked; without a mark since the cull
    // began, every candidate is still there.
    const bool anyRemoved = scene && scene->GetLockedRemovalCount() != m_LockedRemovalsAtStart;
    const size_t count = m_Candidates.size();
    for (size_t i = 0; i < count; i++)
    {
        // The renderers lie apart in memory: their transform data is fetched a few ahead.
        if (i + kListPrefetchDistance < count)
            PrefetchRenderer(m_Candidates[i + kListPrefetchDistance].renderer);
        const Candidate& candidate = m_Candidates[i];
        if (anyRemoved && candidate.handle >= 0 && scene->GetRendererNode(candidate.handle).disable)
            continue;
        visible.emplace_back(candidate.renderer->GetTransformInfo(), candidate.renderer, candidate.lodFade);
    }
}

bool Culler::AddVisibleNode(void* userData, const SceneNode& node, const AABB& bounds)
{
    Culler& culler = *static_cast<Culler*>(userData);
    int handle = node.intermediate ? -1 : culler.m_Scene->GetHandleOfNode(node);
    if (!node.intermediate && node.needsCullCallback)
    {
        culler.m_WillRenderObjects.push_back(node.renderer);
        culler.m_WillRenderHandles.push_back(handle);
    }
    culler.m_Candidates.push_back({node.renderer, culler.m_LODGroups->GetLODFade(node.lodGroup, node.lodIndexMask), handle});
    return true;
}

void Culler::Flush()
{
    if (m_Output == nullptr)
        return;
    if (gRenderingDepth != 0 && !m_Output->empty())
        WriteLogEntry(kFlushWhileRendering, 0, kCullerSource, 0, kError, 0, 0);
    m_Output->clear();
}

void Culler::FlushAll()
{
    if (gRenderingDepth != 0)
        WriteLogEntry(kFlushWhileRendering, 0, kCullerSource, 0, kError, 0, 0);
    for (Culler* culler : Cullers())
        culler->Flush();
    if (Scene* scene = GetScenePtr())
    {
        scene->NotifyInvisible();
        scene->ClearVisibilityStates();
    }
}
