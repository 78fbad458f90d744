#pragma once
// The component through which the world is seen and drawn: its settings, the
// matrices it caches, its pixel rectangle and the conversions between world,
// screen and viewport points. Culling and drawing a camera is CameraRender.cpp.

#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Rect.h"

class Culler;
class RenderLoop;
class Texture;
class Shader;
class Material;
class ImageFilters;

// A layer mask as files store it.
struct CameraLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

// A reference to a render texture by instance ID; resolved as a texture of
// the render-texture class.
struct RenderTextureRef
{
    int m_InstanceID = 0;

    static const char* GetTypeString() { return "PPtr<RenderTexture>"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
    Texture* Resolve() const;
};

struct CameraRay
{
    Vector3f origin;
    Vector3f direction;
};

enum CameraClearFlags
{
    kClearSkybox = 1,
    kClearSolidColor = 2,
    kClearDepthOnly = 3,
    kClearNothing = 4
};

enum RenderingPath
{
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
    kRenderPathUsePlayerSettings = -1
};

enum CameraRenderFlags
{
    kRenderFlagStandalone = 1,
    kRenderFlagSetRenderTarget = 2,
    kRenderFlagPrepareImageFilters = 4,
    kRenderFlagSecondTarget = 16
};

class Camera : public Behaviour
{
public:
    REGISTER_DERIVED_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Camera)

    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Settings
    unsigned GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(unsigned flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    int GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    bool GetHDR() const { return m_HDR; }
    bool IsHDRActive() const { return m_HDRActive; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    // HDR asked for and available at the last set-up.
    bool UsesHDRBuffers() const { return m_HDR && m_HDRActive; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    // Draws the scene with this shader instead of the materials' shaders; null for none.
    void SetReplacementShader(Shader* shader, const std::string& tag);
    Shader* GetReplacementShader() const;
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // Files and the editor set layer distances; nothing in the player does.
    void SetLayerCullDistance(int layer, float distance) { m_LayerCullDistances[layer] = distance; }
    float GetLayerCullDistance(int layer) const { return m_LayerCullDistances[layer]; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }

    int GetTargetTextureInstanceID() const { return m_TargetTexture.m_InstanceID; }
    void SetTargetTextureInstanceID(int instanceID) { m_TargetTexture.m_InstanceID = instanceID; }
    // The render texture drawn into instead of the screen, or null.
    Texture* GetTargetTexture() const { return m_TargetTexture.Resolve(); }
    // What the camera is drawing into during a render; null is the back buffer.
    Texture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(Texture* texture) { m_CurrentTargetTexture = texture; }

    // Projection record given by hand (screenshots); the implicit one returns
    // with ResetProjectionMatrix.
    void SetProjectionMatrixFromRecord(const float matrix[16]);
    void ResetProjectionMatrix();
    void ResetAspect();

    // Matrices
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    void GetImplicitProjectionMatrixNearFar(float zNear, float zFar, Matrix4x4f& out) const;
    void GetImplicitProjectionMatrixNear(float zNear, Matrix4x4f& out) const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    Vector3f GetPosition() const;
    int GetRenderingPath() const;

    // Pixel rectangles
    Rectf GetScreenViewportRect() const;
    Rectf GetCameraTargetRect() const;
    bool IsValidToRender() const;

    // Conversions
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ViewportToScreenPoint(const Vector3f& viewport) const;
    Vector3f WorldToScreenPoint(const Vector3f& world, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& world) const;
    Vector3f ScreenToWorldPoint(const Vector3f& screen) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewport) const;
    CameraRay ScreenPointToRay(float x, float y) const;
    float GetFarPlaneWorldWidth() const;

    // Old files stored the clear flags as a bit mask.
    static unsigned ValidateClearFlags(unsigned flags);

    void TransformChanged();

    // Culling (CameraRender.cpp)
    void Cull();
    void CustomCull(const Camera& parameterCamera, bool cullEvenIfDisabled, bool useOcclusion);
    void CalculateCullingParameters(SceneCullingParameters& parameters, bool useOcclusion) const;
    // Frustum planes from the world-to-clip matrix, the near and far planes
    // along the view direction; base is the far plane's distance without the
    // far clip.
    void CalculateFrustumPlanes(Plane planes[kPlaneFrustumCount], const Matrix4x4f& worldToClip, float farClip,
                                float& outBaseFarDistance, bool implicitNearFar) const;
    void CalculateLayerCullDistances(float distances[32], float baseFarDistance) const;
    Culler& GetCuller();
    VisibleNodes& GetVisibleNodes() { return m_VisibleNodes; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers();

    // Rendering (CameraRender.cpp)
    void Render(int flags, Shader* replacementShader, const std::string& replacementTag);
    // One clear plus the scene; renderFunction replaces the render loop when given.
    typedef void (*RenderFunction)(Camera& camera, RenderLoop& loop, VisibleNodes& visible, Shader* shader,
                                   const std::string& tag);
    void DoRender(RenderFunction renderFunction, bool explicitShader, Shader* shader, const std::string& tag);
    void SetupRender(int flags);
    void SetCameraShaderProps();
    void RenderSkybox();
    Material* GetSkyboxMaterial() const;
    bool NeedsImageFilterTexture() const;
    bool RendersDirectlyToScreen(bool needsImageFilterTexture) const;
    void UpdateDepthTextures();
    void ReleaseDepthTextures();
    // The depth and depth-normals textures of this render; null outside it.
    Texture* GetDepthTexture() const { return m_DepthTexture; }
    Texture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    void RenderGUILayer();
    ImageFilters& GetImageFilters();

public:
    // The GUI layers' drawing, installed by their class when it starts.
    static void SetGUILayerRenderer(void (*renderer)(Component& layer));

private:
    void DoRenderPostLayers();
    // Draws the visible list with the shader into a new temporary in the slot; false without one.
    bool RenderDepthTexture(Texture*& slot, int colorFormat, Shader* shader, const ColorRGBAf& clearColor,
                            int propertyName);
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    // Warns when HDR buffers cannot be had for this camera.
    void CheckHDRSupport();

private:
    void SetDirty();
    // The projection and with it the world-to-clip matrix are computed again when next asked for.
    void ProjectionChanged();
    void ComputeAspect();
    Vector3f UnprojectScreen(const Vector3f& screen, bool* ok) const;

    VisibleNodes m_VisibleNodes;
    unsigned m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    IntermediateRenderers m_IntermediateRenderers;
    CameraLayerMask m_CullingMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[32];
    bool m_LayerCullSpherical;
    float m_Aspect;
    int m_TransparencySortMode;
    Culler* m_Culler;
    RenderLoop* m_RenderLoop;

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    bool m_UseOcclusionCulling;
    RenderTextureRef m_TargetTexture;
    bool m_HDR;
    bool m_HDRActive;
    Texture* m_CurrentTargetTexture;
    int m_TargetCubeFace;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    int m_DepthTextureMode;
    Texture* m_DepthTexture;
    Texture* m_DepthNormalsTexture;
};

// Clears the rectangle of the current target by the camera's clear flags.
void ClearWithSkybox(unsigned clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, float depth,
                     int stencil);

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 2048);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    if (!transfer.IsRemapPPtrTransfer())
        transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_HDR, "m_HDR");
}
