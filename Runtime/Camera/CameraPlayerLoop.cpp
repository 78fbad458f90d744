// The cameras' part of the player loop: the invisible notices before the
// scripts, the off-screen and on-screen cameras, the per-frame intermediate
// renderers, the culling flush of level loads, and supersampled screenshots.

#include "Runtime/Camera/CameraPlayerLoop.h"

#include <cmath>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ShellEngine.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
// The render manager follows the window the shell reports (device creation
// and every change of the screen's resolution set it there).
void SyncWindowRect(RenderManager& manager)
{
    // Does nothing without a shell. An empty window, 0 by 0 for example, is ignored too, so the
    // manager keeps its last usable rectangle, and an unchanged one is not set again.
    ShellEngine* engine = GetShellEngine();
    if (engine == nullptr)
        return;
    ShellRect window = engine->GetWindowRect();
    Rectf rect(window.x, window.y, window.width, window.height);
    if (window.width > 0 && window.height > 0 && rect != manager.GetWindowRect())
        manager.SetWindowRect(rect);
}

// What the capture puts back on one on-screen camera. It holds the instance ID and no pointer,
// because scripts can destroy the camera between two passes.
struct SavedCamera
{
    int instanceID;
    Rectf viewport;
};

// A texture's mip bias as it stood before the capture lowered it, found again by instance ID.
struct SavedTexture
{
    int instanceID;
    float mipBias;
};

// Forwards each loop step to the scene, the render manager or the culler. The managers are fetched
// on every call and tested for null, so a step without its manager does nothing.
class CameraSceneServices : public SceneServices
{
public:
    void CleanupRemovedRenderers() override
    {
        if (Scene* scene = GetScenePtr())
            scene->NotifyInvisible();
    }
    void RenderOffscreenCameras() override
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            SyncWindowRect(*manager);
            manager->RenderOffscreenCameras();
        }
    }
    void RenderCameras() override
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            SyncWindowRect(*manager);
            manager->RenderCameras();
        }
    }
    void ClearIntermediateRenderers() override
    {
        if (Scene* scene = GetScenePtr())
            scene->ClearIntermediateRenderers();
    }
    void FlushCulling() override { Culler::FlushAll(); }

    void BeginSupersampledCapture(int factor) override;
    void RenderSupersampledPass(int row, int column, int factor) override;
    void EndSupersampledCapture() override;

private:
    // Capture state: filled by BeginSupersampledCapture and emptied by EndSupersampledCapture. The
    // passes in between read only the camera list.
    std::vector<SavedCamera> m_Cameras;
    std::vector<SavedTexture> m_Textures;
    int m_AnisoMinimum = 1, m_AnisoMaximum = 1;
};

CameraSceneServices s_Services;

Camera* LiveCamera(int instanceID)
{
    // The cast checks no type, so the ID must be one that belongs to a camera. Callers test for
    // null, which stands for a camera that is gone.
    return static_cast<Camera*>(Object::IDToPointer(instanceID));
}

void CameraSceneServices::BeginSupersampledCapture(int factor)
{
    m_Cameras.clear();
    m_Textures.clear();
    if (RenderManager* manager = GetRenderManagerPtr())
        for (int id : manager->GetOnscreenCameras())
            if (Camera* camera = LiveCamera(id))
                m_Cameras.push_back({ id, camera->GetNormalizedViewportRect() });

    std::vector<Object*> textures;
    Object::FindObjectsOfType(ClassID(Texture), &textures);
    // Each step of mip bias is a factor of two in size, so a capture with factor 4 lowers the bias
    // by 1 + 2 = 3, and factor 1 still lowers it by 1. The factor must be above zero for the
    // logarithm.
    float lower = 1.0F + std::log2(static_cast<float>(factor));
    for (Object* object : textures)
    {
        Texture& texture = static_cast<Texture&>(*object);
        // A reference into the texture's settings: the old value has to be saved before the
        // subtraction below changes it in place.
        float& bias = texture.GetSettings().m_MipBias;
        m_Textures.push_back({ texture.GetInstanceID(), bias });
        if (texture.HasMipMap())
            bias -= lower;
        texture.ApplySettings();
    }
    // The limits in force are read before they are overwritten, since EndSupersampledCapture
    // restores them from these two members.
    GLTextureSettings::GetAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
    GLTextureSettings::SetAnisoLimits(16, 16);
}

void CameraSceneServices::RenderSupersampledPass(int row, int column, int factor)
{
    for (const SavedCamera& saved : m_Cameras)
    {
        Camera* camera = LiveCamera(saved.instanceID);
        if (camera == nullptr)
            continue;
        // Drops the matrix of the previous pass first, so each offset starts from the implicit
        // projection and offsets do not add up from pass to pass.
        camera->ResetProjectionMatrix();
        Rectf pixels = camera->GetScreenViewportRect();
        Matrix4x4f projection = camera->GetProjectionMatrix();
        // The offset is a fraction of a pixel, from -0.5 to just under 0.5, divided by half the
        // size because clip space is two units wide. Column 1 of factor 4 on 800 pixels gives
        // (0.25 - 0.5) / 400 = -0.000625.
        float dx = (static_cast<float>(column) / factor - 0.5F) / (pixels.width * 0.5F);
        float dy = (static_cast<float>(row) / factor - 0.5F) / (pixels.height * 0.5F);
        if (camera->GetOrthographic())
        {
            // An orthographic projection has a w of 1, so the translation terms move the image
            // directly.
            projection[12] -= dx;
            projection[13] -= dy;
        }
        else
        {
            // In perspective these terms are multiplied by view z and then divided by w, which is
            // -z. Adding here therefore shifts the image by -dx and -dy, the same direction as the
            // orthographic case.
            projection[8] += dx;
            projection[9] += dy;
        }
        camera->SetProjectionMatrixFromRecord(projection.GetPtr());
    }
    RenderCameras();
    // The GUI is repainted in every pass, after the cameras, so it is part of each image too.
    GetPlayerLoopServices().RepaintGUI();
}

void CameraSceneServices::EndSupersampledCapture()
{
    GLTextureSettings::SetAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
    // Textures destroyed since the capture began are skipped; the others get the exact saved bias,
    // not a recomputed one.
    for (const SavedTexture& saved : m_Textures)
        if (Texture* texture = static_cast<Texture*>(Object::IDToPointer(saved.instanceID)))
        {
            texture->GetSettings().m_MipBias = saved.mipBias;
            texture->ApplySettings();
        }
    for (const SavedCamera& saved : m_Cameras)
        if (Camera* camera = LiveCamera(saved.instanceID))
        {
            camera->SetNormalizedViewportRect(saved.viewport);
            // Removes the sub-pixel offset of the last pass; without this the camera would keep
            // the hand-set matrix.
            camera->ResetProjectionMatrix();
        }
    m_Cameras.clear();
    m_Textures.clear();
}
}

void InstallCameraPlayerLoop()
{
    // Only the address is handed over. The object has static storage, so it outlives the
    // installation, which UninstallCameraPlayerLoop ends by passing null.
    InstallPlayerLoopService<SceneServices>(&s_Services);
    InstallSceneRendererServices();
}

void UninstallCameraPlayerLoop()
{
    InstallPlayerLoopService<SceneServices>(nullptr);
    UninstallSceneRendererServices();
}
