/*
 * Connects the player loop and the graphics device to render textures. The service object forwards
 * pool upkeep and release calls and holds no state of its own. One install call registers it, the
 * grab pass function and two device reload steps.
 */
#include "Runtime/Graphics/RenderTexturePlayerLoop.h"

#include "External/tintscape/Library/Pass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GrabPass.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
class RenderTexturePlayerLoop : public RenderTextureServices
{
public:
    // The leading :: picks the free function; without it the method would call itself forever.
    void InitRenderBufferManager() override { ::InitRenderBufferManager(); }
    void CleanupRenderBufferManager() override { ::CleanupRenderBufferManager(); }
    void GarbageCollectRenderBuffers() override
    {
        // With no pool in place there is nothing to collect.
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->GarbageCollect();
    }
    void CleanupRenderBuffers() override
    {
        if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
            manager->Cleanup();
    }
    void ReleaseAllRenderTextures() override { RenderTexture::ReleaseAll(); }
};
} // namespace

void InstallRenderTexturePlayerLoopServices()
{
    // Static because the registered pointer must outlive this call.
    static RenderTexturePlayerLoop s_Services;
    InstallPlayerLoopService<RenderTextureServices>(&s_Services);
    Tintscape::SetGrabPassFunction(&Tintscape::GrabPass::Apply);
    // After a context loss the device uploads every texture again and lets render textures go.
    SetGfxDeviceReloadStep(kGfxReloadTextures, &Texture::ReloadAll);
    SetGfxDeviceReloadStep(kGfxReloadRenderTextures, &RenderTexture::ReleaseAll);
}
