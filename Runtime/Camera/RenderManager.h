#pragma once
// Which cameras render, in which order, and when changes to that set take
// effect; the current camera and its pixel viewport; the window rectangle;
// objects that draw themselves at a render queue.

#include <list>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Numerics/Rect.h"
#include "Runtime/Utilities/LinkedList.h"

class Camera;

// An object the render loops call at its render queue.
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void RenderRenderable() = 0;
};

class RenderManager : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(RenderManager)

    RenderManager(MemLabelId label, ObjectCreationMode mode);
    ~RenderManager() override;

    typedef std::list<int> CameraList;
    typedef std::multimap<int, Renderable*> Renderables;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderCameras();
    void RenderOffscreenCameras();
    void AddRemoveCamerasDelayed();

    void SetWindowRect(const Rectf& window);
    void SetWindowRect(const Rectf& window, const Rectf& viewport);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const Rectf& GetViewportRect() const { return m_ViewportRect; }

    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    const PixelRect& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const PixelRect& viewport) { m_CurrentViewport = viewport; }

    void AddRenderable(Renderable* renderable, int queue);
    void RemoveRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // Script behaviours with an "OnRenderObject" method, while added.
    List<ListNode<Object>>& GetOnRenderObjectCallbacks() { return m_OnRenderObjectCallbacks; }
    // Calls each listed behaviour once, in list order; a behaviour that
    // unlinks itself or others meanwhile does not disturb the walk.
    void InvokeOnRenderObject();
    // What a listed behaviour's call is (the scripting bridge's).
    typedef void (*OnRenderObjectCall)(Object& behaviour);
    static void SetOnRenderObjectCall(OnRenderObjectCall call);

    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsInsideRendering() const { return m_InsideRenderOrCull; }

private:
    void RemoveCameraID(int instanceID, Camera* camera);
    void RenderCameraList(const CameraList& cameras, bool withScene);

    Camera* m_CurrentCamera;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderOrCull;
    Rectf m_WindowRect;
    Rectf m_ViewportRect;
    PixelRect m_CurrentViewport;
    Renderables m_Renderables;
    List<ListNode<Object>> m_OnRenderObjectCallbacks;
};

template<class TransferFunction>
void RenderManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();

// Loads the world matrix of one object and its normalisation and back-face mode.
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);
