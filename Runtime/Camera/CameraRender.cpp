// What one camera does each frame: culling parameters and the cull, then the
// render: target and viewport, matrices and built-in shader values, the clear,
// the render loop and the finishing steps.
//
// Scripts run in the middle of both (OnPreCull, OnWillRenderObject,
// OnPreRender, OnPostRender, OnRenderObject) and may destroy the camera: after
// each such call the camera checks that it is still alive before it touches
// any of its own state again.

#include <cmath>

#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GrabPass.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Numerics/FloatConversion.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kCameraSource = "Runtime/Camera/Camera";
const int kGUILayerClassID = 92;

// Compares the pointer with what the ID resolves to and never dereferences it, so it may be called
// on a camera that is already destroyed. The ID must be read before the scripts run, as it cannot
// be read from a dead object.
bool IsAlive(int instanceID, const Camera* camera)
{
    return Object::IDToPointer(instanceID) == camera;
}

void SendToGameObject(Camera& camera, const MessageIdentifier& message)
{
    MessageData data;
    camera.SendMessageAny(message, data);
}

int CurrentAntiAliasing()
{
    QualitySettings* quality = GetQualitySettingsIfExists();
    // Missing quality settings or an empty level list count as no antialiasing.
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().antiAliasing : 0;
}

bool DeviceSupportsHDRTarget()
{
    // The range is tested before the format indexes the capability table; zero and negative
    // formats count as unsupported.
    int format = GetGfxDevice().GetDefaultHDRRTFormat();
    return format > 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format];
}

int SoftParticlesKeyword()
{
    // Looked up at the first call and kept for the rest of the run.
    static int index = GetShaderKeywordIndex("SOFTPARTICLES_ON");
    return index;
}

// Bits of m_DepthTextureMode. They combine: a mode of 3 renders both textures.
enum
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2
};

// The global properties a camera sets, interned once at start-up.
const FastPropertyName kDepthTextureName("_CameraDepthTexture");
const FastPropertyName kDepthNormalsTextureName("_CameraDepthNormalsTexture");
const FastPropertyName kReflectionName("_Reflection");

// The end of a render whose camera one of its scripts destroyed: its depth textures, intermediate
// renderers and render loop went with it, but the grabs are global and go back to the pool here.
void EndRenderOfDestroyedCamera()
{
    // Balances the AdjustRenderingDepth(true) of Camera::Render, which returns right after this.
    // No member of the camera may be used here.
    AdjustRenderingDepth(false);
    Tintscape::GrabPass::ReleaseGrabTexture();
}

// A hidden shader of the script mapper that has parsed data, or null.
Shader* FindHiddenShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperIfPresent();
    Shader* shader = mapper ? mapper->FindShader(name) : nullptr;
    return shader && shader->GetShaderLabShader() ? shader : nullptr;
}
}

void Camera::Cull()
{
    // The camera is its own source of parameters, and a disabled camera ends up with an empty
    // visible list.
    CustomCull(*this, false, m_UseOcclusionCulling);
}

// Culls with the matrices, planes and mask of parameterCamera, while the script message, the
// intermediate renderers and the resulting list belong to this camera.
void Camera::CustomCull(const Camera& parameterCamera, bool cullEvenIfDisabled, bool useOcclusion)
{
    // Cleared before the validity test, so a camera that cannot render holds no nodes from an
    // earlier cull.
    m_VisibleNodes.clear();
    if (!IsValidToRender())
        return;
    int instanceID = GetInstanceID();
    AdjustRenderingDepth(true);
    SendToGameObject(*this, kOnPreCull);
    if (!IsAlive(instanceID, this))
    {
        // Every way out after AdjustRenderingDepth(true) has to undo it, the early returns
        // included.
        AdjustRenderingDepth(false);
        return;
    }

    // Computed after OnPreCull, so changes a script makes there to the camera count for this cull.
    SceneCullingParameters parameters;
    parameterCamera.CalculateCullingParameters(parameters, useOcclusion);
    // No managed terrain class is part of this game; managed code that adds one gets the call.
    if (parameters.cullingMask != 0)
    {
        CullManagedTerrains(static_cast<int>(parameters.cullingMask));
        if (!IsAlive(instanceID, this))
        {
            AdjustRenderingDepth(false);
            return;
        }
    }
    // Tested only now because the scripts above may have deactivated the object or disabled the
    // camera. In that case the list stays empty unless cullEvenIfDisabled is set.
    GameObject* go = GetGameObjectPtr();
    if ((go && go->IsActive() && GetEnabled()) || cullEvenIfDisabled)
        GetCuller().Cull(parameters, &m_IntermediateRenderers, m_VisibleNodes);
    AdjustRenderingDepth(false);
}

void Camera::CalculateFrustumPlanes(Plane planes[kPlaneFrustumCount], const Matrix4x4f& worldToClip, float farClip,
                                    float& outBaseFarDistance, bool implicitNearFar) const
{
    // Fills all the planes from the matrix; the side planes are kept as they come, and only near
    // and far may be replaced below.
    ExtractProjectionPlanes(worldToClip, planes);
    // With a view matrix set by hand, the near and far planes of the projection stand. Taking the
    // far clip off the far distance leaves the base to which layer distances are added.
    if (!m_ImplicitWorldToCameraMatrix && !implicitNearFar)
    {
        outBaseFarDistance = planes[kPlaneFrustumFar].distance - farClip;
        return;
    }
    Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Vector3f position = cameraToWorld.GetPosition();
    // The camera looks down its negative z axis.
    Vector3f forward = -cameraToWorld.GetAxisZ();
    // Normals point into the frustum, so a point inside has a positive distance to every plane.
    // With the camera at the origin and a near clip of 0.3, a point 1 unit ahead gives 1 - 0.3 =
    // 0.7.
    planes[kPlaneFrustumNear] = Plane(forward, -Dot(forward, position) - m_NearClip);
    // First placed through the camera itself, so its distance is the base, and only then pushed
    // out by the far clip. If forward dot position is 5 and the far clip is 100, the base is 5 and
    // the final distance 105.
    planes[kPlaneFrustumFar] = Plane(-forward, Dot(forward, position));
    outBaseFarDistance = planes[kPlaneFrustumFar].distance;
    planes[kPlaneFrustumFar].distance += farClip;
}

void Camera::CalculateLayerCullDistances(float distances[32], float baseFarDistance) const
{
    // Zero means the layer has no distance of its own and uses the far clip. With a base of 5 and
    // a far clip of 100, a layer set to 30 gets 35 and a layer at zero gets 105. The results are
    // far plane distances, not lengths from the camera.
    for (int i = 0; i < 32; i++)
        distances[i] = (m_LayerCullDistances[i] == 0.0F ? m_FarClip : m_LayerCullDistances[i]) + baseFarDistance;
}

void Camera::CalculateCullingParameters(SceneCullingParameters& parameters, bool useOcclusion) const
{
    parameters.worldToClipMatrix = GetWorldToClipMatrix();
    parameters.viewPosition = GetPosition();
    float baseFarDistance = 0.0F;
    // Also yields the base distance that the planar layer distances need further down, so it has
    // to run before them.
    CalculateFrustumPlanes(parameters.planes, parameters.worldToClipMatrix, m_FarClip, baseFarDistance, false);

    parameters.position = GetPosition();
    parameters.fieldOfView = m_FieldOfView;
    parameters.orthographicSize = m_OrthographicSize;
    // A stored viewport of not-a-number gives no pixel height.
    parameters.pixelHeight = SaturateToInt(GetScreenViewportRect().height);
    parameters.planeCount = kPlaneFrustumCount;
    parameters.lodMasks = nullptr;
    parameters.occlusionBuffer = nullptr;
    parameters.orthographic = m_Orthographic;
    parameters.useOcclusion = useOcclusion;
    parameters.cullingMask = m_CullingMask.m_Bits;

    // Spherical distances are copied raw: neither the base nor the far clip is added, and a zero
    // stays zero. The culling type tells the culler which of the two meanings the array has.
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, parameters.layerCullDistances);
        parameters.layerCullingType = kLayerCullingSpherical;
    }
    else
    {
        CalculateLayerCullDistances(parameters.layerCullDistances, baseFarDistance);
        parameters.layerCullingType = kLayerCullingPlanar;
    }
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    // Kept as a PPtr and resolved again by each GetReplacementShader call, not held as a raw
    // pointer.
    m_ReplacementShader = PPtr<Shader>(shader);
    m_ReplacementTag = tag;
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader.Dereference();
}

// Draws the list left by the last cull, so Cull or CustomCull has to come first. A shader passed
// in is explicit and turns off the pre and post render messages, the image filters and the GUI
// layer. The camera's own replacement shader turns off none of these.
void Camera::Render(int flags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    bool explicitShader = replacementShader != nullptr;
    Shader* shader = replacementShader;
    // A copy, because scripts run during the render and could change m_ReplacementTag or destroy
    // the camera that owns it while the string is still in use.
    std::string tag = replacementTag;
    if (!explicitShader)
    {
        shader = GetReplacementShader();
        tag = m_ReplacementTag;
    }
    int instanceID = GetInstanceID();
    AdjustRenderingDepth(true);

    Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Movement since the last render over the frame time: 0.5 units at an inverse delta of 60
    // gives 30 units per second. Without a time manager the velocity is zero.
    m_Velocity = (position - m_LastPosition) * (time ? time->GetInvDeltaTime() : 0.0F);
    m_LastPosition = position;

    RenderManager* manager = GetRenderManagerPtr();
    if (manager)
        manager->SetCurrentCamera(this);
    // Goes before the main set-up, because the depth passes select their own render target and
    // call SetupRender themselves. The next line then establishes the state for the scene.
    UpdateDepthTextures();
    SetupRender(flags | (explicitShader ? 0 : kRenderFlagPrepareImageFilters));
    DoRender(nullptr, explicitShader, shader, tag);
    if (!IsAlive(instanceID, this))
    {
        EndRenderOfDestroyedCamera();
        return;
    }

    // Read after DoRender, since a script may have switched the camera off meanwhile. A standalone
    // render finishes even on a disabled camera.
    bool standalone = (flags & kRenderFlagStandalone) != 0;
    if (standalone || GetEnabled())
    {
        // Flares and OnRenderObject are left out under any replacement shader, explicit or stored;
        // the filters below are left out only under an explicit one.
        if (shader == nullptr)
        {
            DoRenderPostLayers();
            if (!IsAlive(instanceID, this))
            {
                EndRenderOfDestroyedCamera();
                return;
            }
        }
        if (!explicitShader)
        {
            AfterOpaqueImageFilters(*m_RenderLoop, dynamic_cast<RenderTexture*>(GetTargetTexture()), false);
            if (!IsAlive(instanceID, this))
            {
                EndRenderOfDestroyedCamera();
                return;
            }
        }
        // The filters are done, so what follows, such as the GUI layer, belongs to the camera's
        // own target, with null for the back buffer.
        m_CurrentTargetTexture = GetTargetTexture();
    }
    else
    {
        // The filters' final run is skipped: their temporaries still go back to the pool.
        m_RenderLoop->m_ImageFilters.ReleaseTextures();
    }
    if ((standalone || GetEnabled()) && !explicitShader)
        RenderGUILayer();

    // The depth textures are released last, so the filters and the GUI layer above can still
    // sample them.
    AdjustRenderingDepth(false);
    ClearIntermediateRenderers();
    CleanupAfterRenderLoop(*m_RenderLoop);
    ReleaseDepthTextures();
}

// Sends the messages, clears and draws into the target SetupRender has chosen. It can return with
// the camera destroyed, by OnPreRender or by later scripts, so the caller must check before using
// it.
void Camera::DoRender(RenderFunction renderFunction, bool explicitShader, Shader* shader, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    int instanceID = GetInstanceID();
    if (!explicitShader)
    {
        SendToGameObject(*this, kOnPreRender);
        if (!IsAlive(instanceID, this))
            return;
    }
    GfxDevice& device = GetGfxDevice();
    RenderTexture* active = RenderTexture::GetActive();
    // A render texture decides by its own flag; the back buffer converts on write only in linear
    // colour space. The setting covers just the clear and is switched off again right after it.
    device.SetSRGBWrite(active ? active->GetSRGB() : GetActiveColorSpace() == kLinearColorSpace);
    // Under a replacement shader no skybox is reported, so a camera set to clear with the skybox
    // clears to its background colour instead.
    ClearWithSkybox(m_ClearFlags, GetCameraTargetRect(), GammaToActiveColorSpace(m_BackGroundColor),
                    shader == nullptr && GetSkyboxMaterial() != nullptr, 1.0F, 0);
    device.SetSRGBWrite(false);

    // A given function takes precedence over the shader, which it receives as an argument; the
    // normal render loop runs only when both are null.
    if (renderFunction)
        renderFunction(*this, *m_RenderLoop, m_VisibleNodes, shader, tag);
    else if (shader)
        RenderSceneShaderReplacement(m_VisibleNodes, shader, tag);
    else
        DoRenderLoop(*m_RenderLoop, GetRenderingPath(), m_VisibleNodes, false);
    device.SetNormalizationBackface(0, false);

    if (!explicitShader)
        SendToGameObject(*this, kOnPostRender);
}

void ClearWithSkybox(unsigned clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, float depth,
                     int stencil)
{
    // With a skybox the colour is left alone, because the sky is drawn over it. Without one, or
    // with an unknown flag value, colour, depth and stencil are all cleared.
    unsigned bits;
    switch (clearFlags)
    {
    case kClearDepthOnly: bits = kGfxClearDepth | kGfxClearStencil; break;
    case kClearNothing: return;
    case kClearSkybox: bits = hasSkybox ? (kGfxClearDepth | kGfxClearStencil) : kGfxClearAll; break;
    default: bits = kGfxClearAll; break;
    }
    GfxDevice& device = GetGfxDevice();
    PixelRect pixels = RectToPixelRect(rect);
    FlipRectForBackBuffer(device, pixels);
    // A clear ignores the viewport but respects the scissor, so this keeps a camera that covers
    // half the screen from wiping the other half.
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    const float clearColor[4] = { color.r, color.g, color.b, color.a };
    const uint64_t start = GetGfxTicks();
    device.Clear(bits, clearColor, depth, stencil);
    device.GetFrameStats().counters.clearTime += GetGfxTicks() - start;
    device.DisableScissor();
}

bool Camera::NeedsImageFilterTexture() const
{
    // With multisampled targets in use no filter texture is requested, even if opaque filters
    // exist.
    if (gGraphicsCaps.hasMultiSampleRenderTargets && CurrentAntiAliasing() > 1)
        return false;
    return !m_RenderLoop->m_ImageFilters.GetOpaqueFilters().empty();
}

bool Camera::RendersDirectlyToScreen(bool needsImageFilterTexture) const
{
    if (needsImageFilterTexture || GetTargetTexture() != nullptr)
        return false;
    if (gGraphicsCaps.hasMultiSampleRenderTargets && CurrentAntiAliasing() > 1)
        return true;
    // Cameras that clear only depth or nothing build on what the screen already shows, so they
    // draw straight to it. Those that clear colour may go through a filter texture.
    return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
}

// Chooses the target, then sets matrices and shader values. With flags of 0, as the depth passes
// call it, no filters are prepared and the active target and device viewport stay as they are, but
// m_CurrentTargetTexture is still updated.
void Camera::SetupRender(int flags)
{
    bool needsTexture = NeedsImageFilterTexture();
    ImageFilters& filters = m_RenderLoop->m_ImageFilters;
    // Comes before the filter textures are fetched below. UsesHDRBuffers reads m_HDRActive, which
    // is refreshed only at the end of this method, so the filters go by the result of the previous
    // set-up.
    if (flags & kRenderFlagPrepareImageFilters)
        filters.Prepare(needsTexture, UsesHDRBuffers());
    if (RendersDirectlyToScreen(needsTexture))
        m_CurrentTargetTexture = nullptr;
    else
    {
        RenderTexture* filterTarget =
            (flags & kRenderFlagSecondTarget) ? filters.GetSecondTexture() : filters.GetFirstTexture();
        // Without a filter texture the camera draws into its own target texture, and into the back
        // buffer if that is null as well.
        m_CurrentTargetTexture = filterTarget ? filterTarget : GetTargetTexture();
    }

    GfxDevice& device = GetGfxDevice();
    RenderManager* manager = GetRenderManagerPtr();
    PixelRect screenViewport = RectToPixelRect(GetScreenViewportRect());
    if (manager)
        manager->SetCurrentViewport(screenViewport);

    if (flags & kRenderFlagSetRenderTarget)
    {
        // The cast gives null for a null target and for a texture that is no render texture; both
        // are handled as the back buffer, with the screen viewport.
        RenderTexture* target = dynamic_cast<RenderTexture*>(m_CurrentTargetTexture);
        PixelRect viewport = target ? RectToPixelRect(GetCameraTargetRect()) : screenViewport;
        // The cube face applies only to cubemaps, and -1 stands for none. The viewport is kept
        // here because it is set explicitly just below.
        RenderTexture::SetActive(target, target && target->IsCubemap() ? m_TargetCubeFace : -1, RenderTexture::kKeepViewport);
        FlipRectForBackBuffer(device, viewport);
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderProps();
    // HDR needs a supported format and no antialiasing at all; a level of 1 would already turn it
    // off.
    m_HDRActive = DeviceSupportsHDRTarget() && CurrentAntiAliasing() == 0;
}

void Camera::SetCameraShaderProps()
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    TimeManager* time = GetTimeManagerPtr();
    float t = static_cast<float>(time ? time->GetCurTime() : 0.0);

    params.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(GetPosition(), 0.0F));
    Transform* transform = QueryTransform();
    // Taken from the transform without its scale, not from GetWorldToCameraMatrix, so a view
    // matrix set by hand does not show up in these two values. Without a transform both are
    // identity.
    Matrix4x4f worldToCamera = transform ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = transform ? transform->GetLocalToWorldMatrixNoScale() : Matrix4x4f::identity;
    params.GetWritableMatrixParam(kShaderMatWorldToCamera) = worldToCamera;
    params.GetWritableMatrixParam(kShaderMatCameraToWorld) = cameraToWorld;
    if (Tintscape::PropertySheet* globals = Tintscape::GetGlobalProperties())
    {
        // Mirrors y before the camera-to-world rotation and translation are applied.
        Matrix4x4f flipY;
        flipY.SetScale(Vector3f(1, -1, 1));
        globals->SetMatrix(kReflectionName.index, cameraToWorld * flipY);
    }

    // The same time at four speeds: at 10 seconds this is 0.5, 10, 20 and 30.
    params.SetVectorParam(kShaderVecTime, Vector4f(t / 20.0F, t, t * 2.0F, t * 3.0F));
    params.SetVectorParam(kShaderVecTime + 1, Vector4f(std::sin(t / 8.0F), std::sin(t / 4.0F), std::sin(t / 2.0F), std::sin(t)));
    params.SetVectorParam(kShaderVecTime + 2, Vector4f(std::cos(t / 8.0F), std::cos(t / 4.0F), std::cos(t / 2.0F), std::cos(t)));
    const float pi = 3.14159265358979F;
    // Wrapped to stay below pi, so the values remain small however long the game runs. At 4
    // seconds the first is about 0.858 and the second, from 8, about 1.717.
    params.SetVectorParam(kShaderVecTime + 3, Vector4f(std::fmod(t, pi), std::fmod(t * 2.0F, pi), std::fmod(t * 3.0F, pi),
                                                       std::fmod(t * 4.0F, pi)));

    float n = GetProjectionNear();
    float f = GetProjectionFar();
    float flip = device.GetInvertProjectionMatrix() ? -1.0F : 1.0F;
    params.SetVectorParam(kShaderVecProjectionParams, Vector4f(flip, n, f, 1.0F / f));
    Rectf viewport = GetScreenViewportRect();
    // The last two hold one plus the size of a pixel: a width of 800 gives 1.00125.
    params.SetVectorParam(kShaderVecScreenParams, Vector4f(viewport.width, viewport.height, 1.0F + 1.0F / viewport.width,
                                                           1.0F + 1.0F / viewport.height));
    // Factors that turn a depth buffer value d into distance. Near 0.5 and far 100 give a ratio of
    // 200 and the vector -199, 200, -1.99, 2. Then 1 / (-1.99 d + 2) is 0.5 at d = 0 and 100 at d
    // = 1. The division is done in doubles and narrowed at the end, and the near distance must not
    // be zero.
    double farOverNear = static_cast<double>(f) / static_cast<double>(n);
    params.SetVectorParam(kShaderVecZBufferParams,
                          Vector4f(static_cast<float>(1.0 - farOverNear), static_cast<float>(farOverNear),
                                   static_cast<float>((1.0 - farOverNear) / f), static_cast<float>(farOverNear / f)));
    // Mid grey as the active colour space stores it: 0.5 in gamma, about 0.214 in linear. Alpha
    // stays 0.5 in both.
    float grey = GetActiveColorSpace() == 1 ? GammaToLinearSpace(0.5F) : 0.5F;
    params.SetVectorParam(kShaderVecColorSpaceGrey, Vector4f(grey, grey, grey, 0.5F));
}

void Camera::RenderSkybox()
{
    // The clear leaves the colour buffer untouched only in this mode, and only if a material
    // exists, so the test here has to agree with ClearWithSkybox.
    if (m_ClearFlags != kClearSkybox)
        return;
    ::RenderSkybox(GetSkyboxMaterial(), *this);
}

// The game object's own skybox first, then the scene's.
Material* Camera::GetSkyboxMaterial() const
{
    GameObject* go = GetGameObjectPtr();
    if (go && Object::IsClassRegistered(ClassID_Skybox))
    {
        Skybox* skybox = go->QueryComponent<Skybox>();
        // A skybox that is disabled or has no material does not block the search; the scene's
        // material is used instead.
        if (skybox && skybox->GetEnabled())
            if (Material* material = skybox->GetMaterial())
                return material;
    }
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? settings->GetSkyboxMaterial() : nullptr;
}

// Renders the requested depth textures from the visible list. Each condition that is not met
// leaves without drawing.
void Camera::UpdateDepthTextures()
{
    // The keyword is global. It is switched off before any early return, so that a camera without
    // a depth texture does not inherit it from the one rendered before.
    GetCurrentShaderKeywords().Disable(SoftParticlesKeyword());
    if (m_DepthTextureMode == 0 || !RenderTexture::IsEnabled() || gGraphicsCaps.shaderCaps < 20 ||
        !gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    QualitySettings* quality = GetQualitySettingsIfExists();
    // Soft particles depend on the plain depth texture; the depth-normals bit alone does not
    // enable them.
    if (quality && quality->GetLevelCount() > 0 && quality->GetCurrent().softParticles && (m_DepthTextureMode & kDepthTextureDepth))
        GetCurrentShaderKeywords().Enable(SoftParticlesKeyword());
    if (!IsValidToRender())
        return;
    bool rendered = false;
    if (m_DepthTextureMode & kDepthTextureDepth)
        rendered |= RenderDepthTexture(m_DepthTexture, kRTFormatDepth, FindHiddenShader("Hidden/Camera-DepthTexture"),
                                       ColorRGBAf(1, 1, 1, 1), kDepthTextureName.index);
    if (m_DepthTextureMode & kDepthTextureDepthNormals)
        rendered |= RenderDepthTexture(m_DepthNormalsTexture, kRTFormatARGB32,
                                       FindHiddenShader("Hidden/Camera-DepthNormalTexture"), ColorRGBAf(0.5F, 0.5F, 1, 1),
                                       kDepthNormalsTextureName.index);
    // A depth pass leaves its texture active, so the target is reset, but only if a pass really
    // ran.
    if (rendered)
        RenderTexture::SetActive(nullptr);
}

bool Camera::RenderDepthTexture(Texture*& slot, int colorFormat, Shader* shader, const ColorRGBAf& clearColor,
                                int propertyName)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Leaves before the slot is touched, so a missing shader or pool changes nothing.
    if (shader == nullptr || pool == nullptr)
        return false;
    // The old buffer goes back first and the slot is emptied, so if no new one can be had, the
    // slot does not point to a buffer the pool owns again.
    if (RenderTexture* old = static_cast<RenderTexture*>(slot))
        pool->ReleaseTempBuffer(old);
    slot = nullptr;
    RenderTexture* rt = pool->GetTempBuffer(-1, -1, kDepthFormat16, colorFormat, false, false,
                                            RenderBufferManager::kNeverSRGB);
    if (rt == nullptr)
        return false;
    slot = rt;
    RenderTexture::SetActive(rt);
    GfxDevice& device = GetGfxDevice();
    const float color[4] = { clearColor.r, clearColor.g, clearColor.b, clearColor.a };
    device.Clear(kGfxClearAll, color, 1.0F, 0);
    // Sets the camera's matrices and shader values without replacing the target activated above.
    SetupRender(0);
    AdjustRenderingDepth(true);
    RenderSceneShaderReplacement(m_VisibleNodes, shader, "RenderType");
    AdjustRenderingDepth(false);
    device.SetNormalizationBackface(0, false);
    // Published under its global name only after drawing, so that later shaders sample a finished
    // texture.
    RenderTexture::SetGlobalProperty(rt, propertyName);
    return true;
}

// Returns both textures to the pool and empties the slots even when the pool is gone, so the
// getters give null between renders. A second call finds empty slots and releases nothing.
void Camera::ReleaseDepthTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (Texture** slot : { &m_DepthTexture, &m_DepthNormalsTexture })
    {
        if (*slot && pool)
            pool->ReleaseTempBuffer(static_cast<RenderTexture*>(*slot));
        *slot = nullptr;
    }
}

namespace
{
void (*s_GUILayerRenderer)(Component& layer) = nullptr;
}

void Camera::SetGUILayerRenderer(void (*renderer)(Component& layer))
{
    // One function for all cameras; null switches GUI layer drawing off.
    s_GUILayerRenderer = renderer;
}

void Camera::RenderGUILayer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || s_GUILayerRenderer == nullptr || !Object::IsClassRegistered(kGUILayerClassID))
        return;
    // Found by class ID, so this code needs no definition of the layer's class. The cast relies on
    // that class deriving from Behaviour.
    Behaviour* layer = static_cast<Behaviour*>(go->QueryComponentByClassID(kGUILayerClassID));
    if (layer && layer->GetEnabled())
        s_GUILayerRenderer(*layer);
}

// Flares are drawn before OnRenderObject. That call runs scripts and may destroy the camera, so no
// member is used after it and Render checks the camera afterwards.
void Camera::DoRenderPostLayers()
{
    if (FlareManager* flares = GetFlareManagerPtr())
        flares->RenderFlares();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->InvokeOnRenderObject();
}

// Only writes warnings; whether HDR is really used is decided in SetupRender. Both warnings can
// appear for one camera, since the first does not return.
void Camera::CheckHDRSupport()
{
    if (CurrentAntiAliasing() > 0 && GetRenderingPath() == kRenderPathForward)
        WriteLogEntry("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will "
                      "render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.",
                      0, kCameraSource, 0, kWarning, GetInstanceID(), 0);
    if (DeviceSupportsHDRTarget())
        return;
    WriteLogEntry("HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.",
                  0, kCameraSource, 0, kWarning, GetInstanceID(), 0);
}

ImageFilters& Camera::GetImageFilters()
{
    // The filters live inside the render loop, so the reference is valid only as long as that
    // loop.
    return m_RenderLoop->m_ImageFilters;
}
