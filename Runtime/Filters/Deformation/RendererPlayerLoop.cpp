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
    void UpdateAllRenderers() override { ::UpdateAllRenderers(); }
    void UpdateAllSkinnedMeshes(int flag) override { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(flag != 0); }
};
} // namespace

void InstallRendererPlayerLoopService()
{
    static RendererPlayerLoopService service;
    InstallPlayerLoopService<RendererServices>(&service);
}
