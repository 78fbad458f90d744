/*
 * Answers the graphics layer's questions about the render loop by asking the render manager afresh
 * on each call, so nothing here goes stale when the current camera changes. One static host object
 * serves for as long as it is installed. Without a manager or a current camera the two queries
 * return false and leave their outputs untouched.
 */
#include "Runtime/Camera/CameraRenderTextureHost.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

class CameraRenderTextureHost : public RenderTextureHost
{
public:
    bool GetGrabPassCamera(GrabPassCamera& out) override
    {
        Camera* camera = CurrentCamera();
        if (camera == nullptr)
            return false;
        // The viewport size stays fractional, while the target rectangle is rounded to whole
        // pixels.
        const Rectf viewport = camera->GetScreenViewportRect();
        out.viewportWidth = viewport.width;
        out.viewportHeight = viewport.height;
        const PixelRect target = RectToPixelRect(camera->GetCameraTargetRect());
        out.targetRect[0] = target.x;
        out.targetRect[1] = target.y;
        out.targetRect[2] = target.width;
        out.targetRect[3] = target.height;
        out.projection = camera->GetProjectionMatrix();
        out.hdr = camera->IsHDRActive();
        return true;
    }
    void SetBackBufferViewport() override
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            SetViewportFromRect(manager->GetWindowRect());
    }
    bool GetCurrentCameraPixelSize(float& width, float& height) override
    {
        Camera* camera = CurrentCamera();
        if (camera == nullptr)
            return false;
        const Rectf viewport = camera->GetScreenViewportRect();
        width = viewport.width;
        height = viewport.height;
        return true;
    }
};

CameraRenderTextureHost s_Host;
} // namespace

void InstallCameraRenderTextureHost() { SetRenderTextureHost(&s_Host); }

void UninstallCameraRenderTextureHost()
{
    // Clears the registration just when this host still holds it, so a host installed later by
    // other code is left in place.
    if (&GetRenderTextureHost() == &s_Host)
        SetRenderTextureHost(nullptr);
}
