#pragma once
// Turns the scene's registry into the list of renderers one camera draws, and
// guards against culling recursively and flushing in the middle of rendering.

#include <vector>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Scene.h"

class LODGroupManager;

class Culler
{
public:
    Culler();
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    void Cull(SceneCullingParameters& parameters, IntermediateRenderers* intermediate, VisibleNodes& visible);
    // Empties the visible list this culler last filled.
    void Flush();
    static void FlushAll();
    bool IsInProgress() const { return m_InProgress; }
    // The owning camera is going away in the middle of this cull (a script
    // destroyed it): the cull finishes without its list and deletes the culler.
    void Orphan() { m_Orphaned = true; m_Output = nullptr; }

private:
    static bool AddVisibleNode(void* culler, const SceneNode& node, const AABB& bounds);
    // The visible list of the candidates whose renderers are still in the scene.
    void ListCandidates(const Scene* scene, VisibleNodes& visible) const;

    VisibleNodes* m_Output;
    bool m_Orphaned = false;
    std::vector<BaseRenderer*> m_WillRenderObjects;
    // A renderer found visible, with the scene entry it came from (-1 for intermediate
    // renderers): scripts run between finding and listing it, and a renderer they destroy is
    // known only by its entry. Its transform data is read once it is listed, after the scripts.
    struct Candidate
    {
        BaseRenderer* renderer;
        float lodFade;
        int handle;
    };
    std::vector<Candidate> m_Candidates;
    // The scene and the LOD groups of the cull in progress, looked up once per cull.
    Scene* m_Scene = nullptr;
    uint32_t m_LockedRemovalsAtStart = 0;
    LODGroupManager* m_LODGroups = nullptr;
    // The scene entry of each will-render renderer.
    std::vector<int> m_WillRenderHandles;
    bool m_InProgress;
};

// Every cull and every render of a camera holds the depth raised while it runs.
void AdjustRenderingDepth(bool enter);
int GetRenderingDepth();
