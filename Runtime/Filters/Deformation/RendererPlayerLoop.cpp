/*
 * Connects the player loop to the renderer code: one service object, installed by pointer and kept
 * alive as a static, forwards the loop's calls to static and global renderer functions.
 */
#include "Runtime/Filters/Deformation/RendererPlayerLoop.h"

#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
class RendererPlayerLoopService : public RendererServices
{
public:
    void InitIdentityTransform() override { Renderer::InitIdentityTransform(); }
    void CleanupIdentityTransform() override { Renderer::CleanupIdentityTransform(); }
    // The leading :: is needed: the bare name would find this method itself and recurse without
    // end.
    void UpdateAllRenderers() override { ::UpdateAllRenderers(); }
    void UpdateAllSkinnedMeshes(int flag) override { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(flag != 0); }
    void PhysicsSkinPass() override { SkinnedMeshRenderer::PhysicsSkinPass(); }
    void OffsetLightmapIndex(Object& object, int offset) override
    {
        // An object that is no Renderer is ignored, as is a renderer that isn't lightmapped.
        Renderer* renderer = object.IsDerivedFrom(ClassID(Renderer)) ? static_cast<Renderer*>(&object) : nullptr;
        if (renderer && renderer->IsLightmapped())
            renderer->SetLightmapIndex(renderer->GetLightmapIndexInt() + offset);
    }
};
} // namespace

void InstallRendererPlayerLoopService()
{
    static RendererPlayerLoopService service;
    InstallPlayerLoopService<RendererServices>(&service);
}
