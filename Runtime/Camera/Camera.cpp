/*
 * Keeps a camera's lens, viewport and target state and derives its matrices, screen rectangles and
 * point conversions from them. Lens setters and transform messages only raise dirty flags; the
 * const getters rebuild a matrix when it is next asked for. World-to-clip is built from the other
 * two matrices, so a change to either must also mark it. The aspect ratio is different: it is
 * computed at once from the viewport and target size. InitializeClass wires scripts, the player
 * loop and render textures to cameras.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraPlayerLoop.h"
#include "Runtime/Camera/CameraRenderTextureHost.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"

namespace
{
const int kRenderTextureClassID = 84;

void OnTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

// size is half the view height: size 100 with aspect 1.5 spans -150 to 150 across and -100 to 100
// up. fov matters only to the perspective branch, size only to the orthographic one.
void ProjectionFor(bool orthographic, float size, float fov, float aspect, float zNear, float zFar, Matrix4x4f& out)
{
    if (orthographic)
        out.SetOrtho(-size * aspect, size * aspect, -size, size, zNear, zFar);
    else
        out.SetPerspective(fov, aspect, zNear, zFar);
}

float PlaneLength(const Vector4f& v) { return Magnitude(Vector3f(v.x, v.y, v.z)); }

void ScriptImageFilter(Object* script, RenderTexture* source, RenderTexture* destination)
{
    static_cast<MonoBehaviour*>(script)->RenderImageFilter(source, destination);
}

// A script with "OnRenderImage" joins or leaves the image filters of the camera on its game object.
void JoinOrLeaveImageFilters(MonoBehaviour& script, bool add, bool transformsToLDR, bool opaque)
{
    GameObject* go = script.GetGameObjectPtr();
    Camera* camera = go ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;
    if (add)
        camera->GetImageFilters().AddImageFilter({ &script, &ScriptImageFilter, transformsToLDR, opaque });
    else
        camera->GetImageFilters().RemoveImageFilter(&script, &ScriptImageFilter);
}
}

// An object already in memory is found directly; otherwise PPtr gets the chance to load it. ID 0,
// a failed load and an object of another class all give null, so callers must check before use.
Texture* RenderTextureRef::Resolve() const
{
    if (m_InstanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(m_InstanceID);
    if (object == nullptr)
        object = PPtr<Object>::FromInstanceID(m_InstanceID).Dereference();
    if (object == nullptr || !object->IsDerivedFrom(kRenderTextureClassID))
        return nullptr;
    return static_cast<Texture*>(object);
}

Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_Velocity(0, 0, 0)
    , m_LastPosition(0, 0, 0)
    , m_LayerCullSpherical(false)
    , m_WorldToCameraMatrix(Matrix4x4f::identity)
    , m_ProjectionMatrix(Matrix4x4f::identity)
    , m_WorldToClipMatrix(Matrix4x4f::identity)
    , m_DirtyWorldToCameraMatrix(true)
    , m_DirtyProjectionMatrix(true)
    , m_DirtyWorldToClipMatrix(true)
    , m_ImplicitWorldToCameraMatrix(true)
    , m_ImplicitProjectionMatrix(true)
    , m_ImplicitAspect(true)
    , m_UseOcclusionCulling(true)
    , m_HDRActive(false)
    , m_CurrentTargetTexture(nullptr)
    , m_TargetCubeFace(-1)
    , m_DepthTextureMode(0)
    , m_DepthTexture(nullptr)
    , m_DepthNormalsTexture(nullptr)
{
    m_VisibleNodes.reserve(200);
    std::fill(m_LayerCullDistances, m_LayerCullDistances + 32, 0.0F);
    m_Culler = nullptr;
    // The render loop receives a camera whose clip planes, field of view and other settings Reset
    // has yet to fill in, so creating it must not depend on them.
    m_RenderLoop = CreateRenderLoop(*this);
    Reset();
}

Camera::~Camera()
{
    ReleaseDepthTextures();
    if (FlareManager* flares = GetFlareManagerPtr())
        flares->RemoveCamera(*this);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    ClearIntermediateRenderers();
    // A culler that is still running is orphaned instead of freed while in use. A null one, never
    // asked for, falls to the delete, which does nothing.
    if (m_Culler && m_Culler->IsInProgress())
        m_Culler->Orphan();
    else
        delete m_Culler;
    DeleteRenderLoop(m_RenderLoop);
}

Culler& Camera::GetCuller()
{
    if (m_Culler == nullptr)
        m_Culler = new Culler();
    return *m_Culler;
}

void Camera::ClearIntermediateRenderers()
{
    DeleteIntermediateRenderers(m_IntermediateRenderers);
}

void Camera::InitializeClass()
{
    RegisterMessageHandler(ClassID(Camera), kOnTransformChanged, &OnTransformChanged, ClassID(int));
    // Lets data saved under the name "is ortho graphic" fill the field orthographic.
    RegisterAllowedNameConversion("Camera", "is ortho graphic", "orthographic");
    InstallCameraPlayerLoop();
    InstallCameraRenderTextureHost();
    // Script behaviours with "OnRenderObject" list themselves with the render manager.
    MonoBehaviour::SetRenderObjectListFunction([]() -> List<ListNode<Object>>* {
        RenderManager* manager = GetRenderManagerPtr();
        return manager ? &manager->GetOnRenderObjectCallbacks() : nullptr;
    });
    RenderManager::SetOnRenderObjectCall([](Object& behaviour) {
        static_cast<MonoBehaviour&>(behaviour).CallOnRenderObject();
    });
    MonoBehaviour::SetImageFilterHook(&JoinOrLeaveImageFilters);
}

void Camera::CleanupClass()
{
    MonoBehaviour::SetImageFilterHook(nullptr);
    UninstallCameraPlayerLoop();
    UninstallCameraRenderTextureHost();
}

// Defaults for a new or reset camera. The aspect of 1 holds only until ResetAspect measures the
// viewport, and SetDirty at the end makes the getters drop matrices built from earlier values.
void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0F / 255.0F, 77.0F / 255.0F, 121.0F / 255.0F, 5.0F / 255.0F);
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_Depth = 0.0F;
    m_Aspect = 1.0F;
    m_NearClip = 0.3F;
    m_FarClip = 1000.0F;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 100.0F;
    m_FieldOfView = 60.0F;
    SetDirty();
}

// An explicitly set projection survives this, because its getter rebuilds only while the implicit
// flag is set as well.
void Camera::SetDirty()
{
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 2);
    // Near is settled before far, as far is measured from it: perspective near 0 and far 0 become
    // 0.01 and 0.02. An orthographic camera keeps a zero or negative near plane.
    if (!m_Orthographic && m_NearClip < 0.01F)
        m_NearClip = 0.01F;
    if (m_FarClip < m_NearClip + 0.01F)
        m_FarClip = m_NearClip + 0.01F;
}

// 1 to 4 pass unchanged and a few other loaded values map to a known kind; 0x4100, for one,
// becomes solid colour. Anything else, such as 7, falls back to the skybox.
unsigned Camera::ValidateClearFlags(unsigned flags)
{
    if (flags >= 1 && flags <= 4)
        return flags;
    if (flags == 256)
        return kClearDepthOnly;
    if (flags == 0x4000 || flags == 0x4100)
        return kClearSolidColor;
    if (flags == 0)
        return kClearNothing;
    return kClearSkybox;
}

void Camera::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            // Adding again makes the manager take the camera in anew with its loaded fields. This
            // is skipped when bit 0 of mode is set or the camera is not in the manager.
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
    SetDirty();
    ResetAspect();
    m_ClearFlags = ValidateClearFlags(m_ClearFlags);
    if (m_HDR)
        CheckHDRSupport();
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    ResetAspect();
    // Starting from the present position with zero velocity keeps a move made while out of the
    // manager from counting as speed.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0, 0, 0);
}

void Camera::RemoveFromManager()
{
    GetCuller().Flush();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::ProjectionChanged()
{
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNear(float value)
{
    m_NearClip = value;
    ProjectionChanged();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    ProjectionChanged();
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    ProjectionChanged();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    ProjectionChanged();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    ProjectionChanged();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    ResetAspect();
}

// Pins the projection: with the implicit flag off, later changes to near, far, fov or size no
// longer rebuild it, until ResetProjectionMatrix. World-to-clip still has to be marked, as it was
// built from the previous projection.
void Camera::SetProjectionMatrixFromRecord(const float matrix[16])
{
    m_ProjectionMatrix = Matrix4x4f(matrix);
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    ProjectionChanged();
}

void Camera::ResetAspect()
{
    if (m_ImplicitAspect)
        ComputeAspect();
}

void Camera::ComputeAspect()
{
    // An empty rectangle gives an infinite or undefined aspect; such a camera is not valid to render.
    Rectf rect = GetScreenViewportRect();
    // A full 1920 by 1080 target gives 1.78; with a viewport half as wide it is 960 / 1080, or
    // 0.89.
    m_Aspect = rect.width / rect.height;
    ProjectionChanged();
    m_ImplicitAspect = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        // The mirror turns the transform's forward +z into the view's -z, so a point 5 in front
        // lands at z -5. Scale on the transform is left out, and a camera without a transform sees
        // from the origin.
        Matrix4x4f mirror;
        mirror.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
        Matrix4x4f worldToLocal = QueryTransform() ? GetTransform().GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
        m_WorldToCameraMatrix = mirror * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        ProjectionFor(m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect, m_NearClip, m_FarClip,
                      m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

void Camera::GetImplicitProjectionMatrixNearFar(float zNear, float zFar, Matrix4x4f& out) const
{
    ProjectionFor(m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect, zNear, zFar, out);
}

void Camera::GetImplicitProjectionMatrixNear(float zNear, Matrix4x4f& out) const
{
    GetImplicitProjectionMatrixNearFar(zNear, m_FarClip, out);
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out = Matrix4x4f::identity;
    InvertMatrix4x4_Full(GetWorldToCameraMatrix().GetPtr(), out.GetPtr());
    return out;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f out = Matrix4x4f::identity;
    InvertMatrix4x4_Full(GetWorldToClipMatrix().GetPtr(), out.GetPtr());
    return out;
}

// For an explicit matrix the near plane is row 3 plus row 2. A perspective matrix for near 1 and
// far 3 has rows 2 and 3 of (0, 0, -2, -3) and (0, 0, -1, 0), whose sum (0, 0, -3, -3) gives 3 / 3
// = 1. With an implicit matrix or off-diagonal terms the stored near value is returned.
float Camera::GetProjectionNear() const
{
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || HasOffDiagonalTerms(projection))
        return m_NearClip;
    Vector4f r2 = GetMatrixRow(projection, 2), r3 = GetMatrixRow(projection, 3);
    Vector4f sum(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w);
    return -sum.w / PlaneLength(sum);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || HasOffDiagonalTerms(projection))
        return m_FarClip;
    Vector4f r2 = GetMatrixRow(projection, 2), r3 = GetMatrixRow(projection, 3);
    // Far is the difference instead: the same rows give (0, 0, 1, 3), so 3 / 1 = 3.
    Vector4f difference(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w);
    return difference.w / PlaneLength(difference);
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = QueryTransform();
    return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        PlayerSettings* settings = GetPlayerSettingsIfExists();
        path = settings ? settings->m_RenderingPath : kRenderPathForward;
    }
    // Pre-pass folds into forward here, and both drop to the vertex path when shader caps are
    // under 20 or the forward flag is off.
    if (path == kRenderPathForward || path == kRenderPathPrePass)
        return gGraphicsCaps.shaderCaps >= 20 && gGraphicsCaps.forwardRenderingFlag ? kRenderPathForward : kRenderPathVertex;
    return path;
}

Rectf Camera::GetScreenViewportRect() const
{
    float width, height;
    if (Texture* target = GetTargetTexture())
    {
        width = static_cast<float>(target->GetDataWidth());
        height = static_cast<float>(target->GetDataHeight());
    }
    else
    {
        RenderManager* manager = GetRenderManagerPtr();
        Rectf window = manager ? manager->GetWindowRect() : Rectf(0, 0, 128, 128);
        width = window.width;
        height = window.height;
    }
    const Rectf& v = m_NormalizedViewPortRect;
    // Clips the rectangle to the target. On an 800 wide window, x 0.75 with width 0.5 covers 600
    // to 1000 and is cut to 600 to 800. A rectangle fully outside ends with size 0, never
    // negative.
    float x0 = std::max(width * v.x, 0.0F);
    float y0 = std::max(height * v.y, 0.0F);
    float x1 = std::min(width * (v.x + v.width), width);
    float y1 = std::min(height * (v.y + v.height), height);
    return Rectf(x0, y0, std::max(x1 - x0, 0.0F), std::max(y1 - y0, 0.0F));
}

Rectf Camera::GetCameraTargetRect() const
{
    // While another texture stands in for the camera's own target, the whole of it is used and the
    // normalized viewport is ignored.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0, 0, static_cast<float>(m_CurrentTargetTexture->GetDataWidth()),
                     static_cast<float>(m_CurrentTargetTexture->GetDataHeight()));
    return GetScreenViewportRect();
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // Written to fail for not-a-number too.
    if (!(v.width > 0.00001F && v.height > 0.00001F))
        return false;
    if (!(v.x < 1.0F && v.x + v.width > 0.0F && v.y < 1.0F && v.y + v.height > 0.0F))
        return false;
    if (!(m_NearClip < m_FarClip))
        return false;
    // Orthographic size may be negative but not close to zero, and the near plane may lie behind
    // the camera; perspective needs near above 0.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001F;
    return m_NearClip > 0.0F && std::fabs(m_FieldOfView) >= 0.000001F;
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    Rectf r = GetScreenViewportRect();
    // Inverse of ViewportToScreenPoint: in a rectangle starting at 600 and 200 wide, x 700 gives
    // 0.5. The rectangle must not be empty, since its size is the divisor; z passes through
    // untouched.
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    Rectf r = GetScreenViewportRect();
    return Vector3f(v.x * r.width + r.x, v.y * r.height + r.y, v.z);
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& world, bool* ok) const
{
    PixelRect viewport = RectToPixelRect(GetScreenViewportRect());
    Vector3f out;
    bool projected = CameraProject(world, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), viewport, out);
    if (ok)
        *ok = projected;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& world) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vector3f Camera::UnprojectScreen(const Vector3f& screen, bool* ok) const
{
    PixelRect viewport = RectToPixelRect(GetScreenViewportRect());
    Vector3f out;
    bool done = CameraUnProject(screen, GetCameraToWorldMatrix(), GetClipToWorldMatrix(), viewport, out);
    if (ok)
        *ok = done;
    return out;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen) const
{
    return UnprojectScreen(screen, nullptr);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

CameraRay Camera::ScreenPointToRay(float x, float y) const
{
    bool nearOk = false, farOk = false;
    Vector3f origin = UnprojectScreen(Vector3f(x, y, m_NearClip), &nearOk);
    if (nearOk)
    {
        // A second point one unit deeper under the same pixel gives the direction. If either point
        // cannot be unprojected, the ray starts at the camera's position and runs along world +z,
        // whatever way the camera faces.
        Vector3f end = UnprojectScreen(Vector3f(x, y, m_NearClip + 1.0F), &farOk);
        if (farOk)
            return CameraRay{ origin, Normalize(end - origin) };
    }
    return CameraRay{ GetPosition(), Vector3f(0, 0, 1) };
}

// Measures along one horizontal edge of the viewport at far-clip depth. An orthographic camera of
// size 100 and aspect 1.5 gives about 300, however far the plane is.
float Camera::GetFarPlaneWorldWidth() const
{
    Rectf r = GetScreenViewportRect();
    Vector3f left = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    Vector3f right = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(right - left);
}

IMPLEMENT_CLASS(Camera)
IMPLEMENT_OBJECT_SERIALIZE(Camera)
