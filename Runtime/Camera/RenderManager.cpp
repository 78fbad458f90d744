/*
 * Keeps onscreen and offscreen cameras in depth order, renders them, and holds back changes to the
 * lists while a render is under way. Lists store instance IDs and resolve them at each use, so a
 * destroyed camera leaves no pointer in them. While m_InsideRenderOrCull is set, adding and
 * removing only fill the pending lists; each render call clears the flag and then applies them.
 * The manager also holds the window rectangles, the renderables by queue and the render-object
 * callbacks.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
Camera* ResolveCamera(int instanceID)
{
    // ID 0 stands for no camera, matching what CameraID returns for null.
    return instanceID == 0 ? nullptr : PPtr<Camera>::FromInstanceID(instanceID).Dereference();
}

int CameraID(const Camera* camera)
{
    return camera ? camera->GetInstanceID() : 0;
}

void InsertByDepth(RenderManager::CameraList& cameras, Camera* camera)
{
    float depth = camera ? camera->GetDepth() : 0.0F;
    for (RenderManager::CameraList::iterator it = cameras.begin(); it != cameras.end(); ++it)
    {
        Camera* listed = ResolveCamera(*it);
        // The strict comparison places a camera after others of equal depth: adding depth 1 to 0,
        // 1, 2 gives 0, 1, 1, 2 with the new one third. IDs that no longer resolve are stepped
        // over.
        if (listed && listed->GetDepth() > depth)
        {
            cameras.insert(it, CameraID(camera));
            return;
        }
    }
    cameras.push_back(CameraID(camera));
}
}

RenderManager::RenderManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_CurrentCamera(nullptr)
    , m_InsideRenderOrCull(false)
    , m_WindowRect(0, 0, 128, 128)
    , m_ViewportRect(0, 0, 128, 128)
    , m_CurrentViewport(0, 0, 128, 128)
{
}

namespace
{
RenderManager::OnRenderObjectCall s_CallOnRenderObject = nullptr;
}

void RenderManager::SetOnRenderObjectCall(OnRenderObjectCall call)
{
    s_CallOnRenderObject = call;
}

RenderManager::~RenderManager()
{
    m_OnRenderObjectCallbacks.clear();
}

void RenderManager::InvokeOnRenderObject()
{
    if (m_OnRenderObjectCallbacks.empty())
        return;
    List<ListNode<Object>> pending;
    // Adding a node to pending unlinks it from its old list, which is what ends this loop.
    while (!m_OnRenderObjectCallbacks.empty())
        pending.push_back(m_OnRenderObjectCallbacks.front());
    while (!pending.empty())
    {
        ListNode<Object>& node = pending.front();
        // Goes back before the call, so a behaviour that unlinks itself during the call stays out.
        // Behaviours added meanwhile join this list rather than pending and wait for the next
        // invocation.
        m_OnRenderObjectCallbacks.push_back(node);
        if (node.GetData() && s_CallOnRenderObject)
            s_CallOnRenderObject(*node.GetData());
    }
}

void RenderManager::AddCamera(Camera* camera)
{
    int id = CameraID(camera);
    if (m_InsideRenderOrCull)
    {
        // The latest request wins: adding cancels a waiting removal, just as RemoveCameraID
        // cancels a waiting addition.
        m_CamerasToRemove.remove(id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Clearing the ID everywhere first keeps a camera listed at most once. Adding a listed camera
    // again therefore moves it to suit a changed depth or target texture.
    m_CamerasToAdd.remove(id);
    m_CamerasToRemove.remove(id);
    m_OnscreenCameras.remove(id);
    m_OffscreenCameras.remove(id);
    bool offscreen = camera && camera->GetTargetTexture() != nullptr;
    InsertByDepth(offscreen ? m_OffscreenCameras : m_OnscreenCameras, camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    RemoveCameraID(CameraID(camera), camera);
}

void RenderManager::RemoveCameraID(int id, Camera* camera)
{
    m_CamerasToAdd.remove(id);
    m_CamerasToRemove.remove(id);
    // During rendering the camera lists stay untouched, because RenderCameraList is iterating over
    // one of them.
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(id);
    else
    {
        m_OnscreenCameras.remove(id);
        m_OffscreenCameras.remove(id);
    }
    // Outside rendering the first remaining onscreen camera takes over, or null if none is left. A
    // null camera skips this test.
    if (camera != nullptr && camera == m_CurrentCamera)
        m_CurrentCamera = m_OnscreenCameras.empty() ? nullptr : ResolveCamera(m_OnscreenCameras.front());
}

void RenderManager::AddRemoveCamerasDelayed()
{
    CameraList removals;
    // Swapped into a local list because RemoveCameraID edits m_CamerasToRemove as it runs, which
    // would disturb this loop; the additions below are swapped out for the same reason.
    removals.swap(m_CamerasToRemove);
    // By ID: a camera destroyed while rendering no longer resolves but must still leave.
    for (int id : removals)
        RemoveCameraID(id, static_cast<Camera*>(Object::IDToPointer(id)));
    CameraList additions;
    additions.swap(m_CamerasToAdd);
    for (int id : additions)
        AddCamera(ResolveCamera(id));
}

// A camera found in the list is rendered in list order; changes made while
// rendering wait in the pending lists, so the walk sees a fixed list.
void RenderManager::RenderCameraList(const CameraList& cameras, bool withScene)
{
    Scene* scene = withScene ? GetScenePtr() : nullptr;
    for (int id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        // Begin and end run even for cameras that are disabled or no longer resolve, so the
        // scene's calls stay paired.
        if (scene)
            scene->BeginCameraRender();
        m_CurrentCamera = camera;
        if (camera && camera->GetEnabled())
        {
            camera->Cull();
            // A script may have destroyed the camera while it culled.
            if (Object::IDToPointer(id) == camera && camera->GetEnabled())
                camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        }
        if (scene)
            scene->EndCameraRender();
    }
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    RenderCameraList(m_OnscreenCameras, true);
    // Must be cleared first; otherwise the delayed changes would just be queued again.
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    // Offscreen cameras may set their own viewport, so the previous one is put back after the
    // walk.
    PixelRect savedViewport = m_CurrentViewport;
    RenderCameraList(m_OffscreenCameras, false);
    m_CurrentViewport = savedViewport;
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::SetWindowRect(const Rectf& window)
{
    SetWindowRect(window, window);
}

void RenderManager::SetWindowRect(const Rectf& window, const Rectf& viewport)
{
    m_WindowRect = window;
    m_ViewportRect = viewport;
    // Only onscreen cameras follow the window; offscreen ones draw into their own textures.
    for (int id : m_OnscreenCameras)
        if (Camera* camera = ResolveCamera(id))
            camera->ResetAspect();
}

void RenderManager::AddRenderable(Renderable* renderable, int queue)
{
    // Renderables sharing a queue are kept in the order they were added, and one renderable may be
    // entered at several queues.
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    // The map is keyed by queue, not renderable, so the whole map is scanned and every entry of
    // this renderable goes.
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

RenderManager& GetRenderManager()
{
    // Requires the manager to exist. Code that may run without one uses GetRenderManagerPtr and
    // tests for null, as RenderableWalk does.
    return *GetRenderManagerPtr();
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetManagerPtrByIndex(ManagerContext::kRenderManager));
}

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix.GetPtr(), static_cast<unsigned>(transformType));
}

IMPLEMENT_CLASS(RenderManager)
IMPLEMENT_OBJECT_SERIALIZE(RenderManager)
