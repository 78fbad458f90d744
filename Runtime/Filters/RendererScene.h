#pragma once
// What renderers need of the scene registry that culling walks. The scene
// installs its implementation; without one a renderer never gets an entry.
#include <cstdint>

#include "Runtime/Numerics/AABB.h"

class Renderer;
class LODGroup;

class RendererSceneServices
{
public:
    virtual ~RendererSceneServices() {}
    // The new entry's handle, or -1 while the scene is locked.
    virtual int AddRenderer(Renderer& renderer) = 0;
    virtual void RemoveRenderer(int handle) = 0;
    // Stores the world bounds and clears the entry's dirty mark.
    virtual void SetRendererAABB(int handle, const AABB& worldBounds) = 0;
    // Marks the entry for a refresh (once: the scene keeps a list of dirty entries).
    virtual void SetDirty(int handle) = 0;
    virtual void SetRendererLayer(int handle, int layer) = 0;
    virtual void SetNeedsWillRenderObject(int handle, bool needs) = 0;
    virtual void SetRendererLOD(int handle, int lodGroupIndex, uint32_t lodMask) = 0;
    // The group's index and the mask of its levels that list the renderer.
    virtual void GetLODData(LODGroup& group, Renderer& renderer, int& lodGroupIndex, uint32_t& lodMask) = 0;
    // A destroyed renderer leaves the group's levels.
    virtual void RemoveFromLODGroup(LODGroup& group, Renderer& renderer) = 0;
};

void SetRendererSceneServices(RendererSceneServices* services);
RendererSceneServices* GetRendererSceneServices();
