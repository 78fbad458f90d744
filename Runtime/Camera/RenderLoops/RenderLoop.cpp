/*
 * Runs one camera's frame: visible renderers become one entry per material, split by render queue
 * into an opaque and a transparent list, and each list goes to the forward or the vertex-lit loop.
 * DoRenderLoop drives the order: preparation, light culling, list building, opaque objects,
 * skybox, opaque filters, transparent objects. The lists, view data and queue range live in
 * RenderLoop, which the sub-loops share. RenderSceneShaderReplacement is a separate path that
 * builds its own sorted list and draws the matching materials with one given shader.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <algorithm>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/ParseTree.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GrabPass.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Values other than 1 and 2 make PrepareFrame follow the camera's projection.
enum TransparencySortMode
{
    kSortDefault = 0,
    kSortPerspective = 1,
    kSortOrthographic = 2
};

const int kLastOpaqueQueue = 2500;
const int kFirstTransparentQueue = 2501;
const int kQueueEnd = 5000;
const char* const kRenderLoopSource = "Runtime/Camera/RenderLoops/RenderLoopPrivate";

// An empty material slot gets the default material; callers still test the result for null.
Material* ResolveMaterial(const BaseRenderer& renderer, int index)
{
    Material* material = renderer.GetMaterial(index);
    return material ? material : Material::GetDefault();
}

// A null material is accepted and leads to the default shader.
Shader* ResolveShader(Material* material)
{
    Shader* shader = material ? material->GetShader() : nullptr;
    return shader ? shader : Shader::GetDefault();
}

// One material slot to draw with the replacement shader. node points into the caller's visible
// list, which must not change before drawing ends.
struct ShaderReplaceData
{
    float viewDepth;
    int subShaderIndex;
    Material* material;
    const VisibleNode* node;
    Shader* shader;
    int materialIndex;
};

// Puts the scale values back to neutral so that an object does not inherit them from an earlier
// draw.
void ResetPerObjectVector(GfxDevice& device)
{
    device.SetInverseScale(1.0F);
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecScale, Vector4f(0, 0, 0, 1.0F));
}
} // namespace

// Both sub-loops get a reference to this object and are owned through raw pointers, so a copy
// would delete them twice. The camera is held by reference and must outlive the loop.
RenderLoop::RenderLoop(Camera& camera) : m_Camera(camera)
{
    m_Forward = CreateForwardRenderLoop(*this);
    m_VertexLit = CreateVertexLitRenderLoop(*this);
}

RenderLoop::~RenderLoop()
{
    DeleteForwardRenderLoop(m_Forward);
    DeleteVertexLitRenderLoop(m_VertexLit);
}

void RenderLoop::PrepareFrame()
{
    m_ViewMatrix = m_Camera.GetWorldToCameraMatrix();
    m_CameraPosition = m_Camera.GetPosition();
    // Orthographic mode sorts by depth along the view axis, perspective mode by distance from the
    // camera position.
    switch (m_Camera.GetTransparencySortMode())
    {
    case kSortPerspective: m_SortByViewDepth = false; break;
    case kSortOrthographic: m_SortByViewDepth = true; break;
    default: m_SortByViewDepth = m_Camera.GetOrthographic(); break;
    }
    CalculateLightCullingParameters(m_Camera, m_LightCulling);
    // Clearing keeps the vectors' capacity, so later frames can refill them without new
    // allocations.
    m_Opaque.clear();
    m_Transparent.clear();
}

// Needs PrepareFrame first for the view matrix, the sort mode and empty lists. Entries keep
// pointers into visible, so it has to stay in place until the frame is drawn.
void RenderLoop::BuildLists(VisibleNodes& visible)
{
    const Matrix4x4f& view = m_ViewMatrix;
    for (VisibleNode& node : visible)
    {
        const Vector3f& c = node.worldAABB.m_Center;
        float distance;
        // Both forms give nearer objects the larger value. The camera looks along negative z in
        // view space, so 5 and 20 units ahead give -5 and -20; the other form is a negated squared
        // distance and gives -25 and -400.
        if (m_SortByViewDepth)
            distance = view[2] * c.x + view[6] * c.y + view[10] * c.z + view[14];
        else
            distance = -SqrMagnitude(c - m_CameraPosition);
        BaseRenderer& renderer = *node.renderer;
        // A positive bias makes the object count as farther away: 2 turns -25 into -27. The same
        // bias weighs differently in the two modes, because one value is squared and the other is
        // not.
        distance -= renderer.GetSortingBias();
        int count = renderer.GetMaterialCount();
        for (int i = 0; i < count; i++)
        {
            RenderObjectData entry;
            entry.material = ResolveMaterial(renderer, i);
            entry.shader = ResolveShader(entry.material);
            // Queue 2500 still goes to the opaque list below and 2501 to the transparent one; an
            // entry without a material counts as 2000, so it is opaque.
            entry.queue = int16_t(entry.material ? entry.material->GetActualRenderQueue() : 2000);
            entry.subsetIndex = uint16_t(renderer.GetSubsetIndex(i));
            entry.materialIndex = uint16_t(i);
            entry.lightmapIndex = renderer.GetLightmapIndex();
            entry.staticBatchIndex = renderer.GetStaticBatchIndex();
            entry.distance = distance;
            entry.visibleNode = &node;
            (entry.queue <= kLastOpaqueQueue ? m_Opaque : m_Transparent).push_back(entry);
        }
    }
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, VisibleNodes& visible, bool disableDynamicBatching)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    LightManager* lights = settings ? &settings->GetLightManager() : nullptr;
    const bool prePass = renderingPath == kRenderPathPrePass;
    loop.PrepareFrame();
    // Culling comes before either list is drawn and stays in force until EndCullLights, after the
    // transparent objects. A return added in between would leave it open.
    if (lights)
        lights->CullLights(loop.m_LightCulling);
    loop.BuildLists(visible);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    GfxDevice& device = GetGfxDevice();

    loop.m_QueueStart = 0;
    loop.m_QueueEnd = kFirstTransparentQueue;
    // On the pre-pass path the opaque list is not drawn, only an error is logged; the skybox and
    // the transparent objects still follow, the latter through the forward loop.
    if (prePass)
        WriteLogEntry("Pre-pass rendering loop should never happen on this platform!", 0, kRenderLoopSource, 384, kError,
                      0, 0);
    else if (renderingPath == kRenderPathForward)
        DoForwardRenderLoop(*loop.m_Forward, loop, loop.m_Opaque, true, linear);
    else
        DoVertexLitRenderLoop(*loop.m_VertexLit, loop, loop.m_Opaque, true, linear);

    // The skybox is drawn with sRGB write on only in linear color space, and the flag is off again
    // before the filters run.
    device.SetSRGBWrite(linear);
    loop.m_Camera.RenderSkybox();
    device.SetSRGBWrite(false);
    // The cast gives null when the target is absent or is not a RenderTexture.
    AfterOpaqueImageFilters(loop, dynamic_cast<RenderTexture*>(loop.m_Camera.GetTargetTexture()), true);

    // The range must be moved before the second draw because the sub-loops read it from here; it
    // starts where the opaque range ended.
    loop.m_QueueStart = kFirstTransparentQueue;
    loop.m_QueueEnd = kQueueEnd;
    if (renderingPath != kRenderPathVertex)
        DoForwardRenderLoop(*loop.m_Forward, loop, loop.m_Transparent, false, linear);
    else
        DoVertexLitRenderLoop(*loop.m_VertexLit, loop, loop.m_Transparent, false, linear);
    if (lights)
        lights->EndCullLights();
}

void CleanupAfterRenderLoop(RenderLoop& loop)
{
    // Grabs belong to one camera: the next camera or frame grabs its own picture.
    Tintscape::GrabPass::ReleaseGrabTexture();
}

void AfterOpaqueImageFilters(RenderLoop& loop, RenderTexture* target, bool afterOpaque)
{
    Camera& camera = loop.m_Camera;
    // Asked once so that the filters and the direct-to-screen test work from the same answer.
    const bool needTexture = camera.NeedsImageFilterTexture();
    loop.m_ImageFilters.DoRender(target, needTexture, afterOpaque, camera.RendersDirectlyToScreen(needTexture),
                                 camera.UsesHDRBuffers());
    // A filter that never drew into its destination leaves a pooled texture
    // active: what draws after the chain (the GUI layer) goes to the target.
    if (!afterOpaque && RenderTexture::GetActive() != target)
        RenderTexture::SetActive(target);
}

// Gathers, sorts, then draws. With an empty tag each material uses subshader 0; otherwise a
// material is drawn only if its own shader has the tag and the replacement has a subshader with
// the same value.
void RenderSceneShaderReplacement(VisibleNodes& visible, Shader* shader, const std::string& tag)
{
    Tintscape::IntShader* replacement = shader ? shader->GetShaderLabShader() : nullptr;
    if (replacement == nullptr)
        return;
    const bool noTag = tag.empty();
    const int tagID = noTag ? -1 : Tintscape::GetTagID(tag);
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    // With no current camera, depth is measured along the world z axis.
    Matrix4x4f view = camera ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;

    std::vector<ShaderReplaceData> entries;
    entries.reserve(visible.size() / 4);
    for (const VisibleNode& node : visible)
    {
        float depth = view.MultiplyPoint3(node.worldAABB.m_Center).z;
        int count = node.renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
        {
            Material* material = ResolveMaterial(*node.renderer, i);
            Shader* own = ResolveShader(material);
            int subShader = 0;
            if (!noTag)
            {
                Tintscape::IntShader* parsed = own ? own->GetShaderLabShader() : nullptr;
                int value = parsed ? parsed->GetTag(tagID, false) : -1;
                if (value == -1)
                    continue;
                subShader = shader->FindSubShaderWithTagValue(tagID, value);
                if (subShader == -1)
                    continue;
            }
            entries.push_back({ depth, subShader, material, &node, shader, i });
        }
    }
    // Groups entries by subshader, then puts near objects first: a view depth of -5 is greater
    // than -20, so it comes earlier. Ties keep the order of the visible list.
    std::stable_sort(entries.begin(), entries.end(), [](const ShaderReplaceData& a, const ShaderReplaceData& b) {
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        return a.viewDepth > b.viewDepth;
    });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view.GetPtr());
    for (const ShaderReplaceData& entry : entries)
    {
        ResetPerObjectVector(device);
        const VisibleNode& node = *entry.node;
        int passes = replacement->GetSubShader(entry.subShaderIndex).GetPassCount();
        for (int pass = 0; pass < passes; ++pass)
        {
            if (entry.material == nullptr)
                continue;
            // The pass comes from the replacement shader but is set through the object's own
            // material. A null result skips this pass only.
            const ChannelAssigns* channels = entry.material->SetPassWithShader(pass, shader, entry.subShaderIndex);
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(node.worldMatrix, int(node.transformType));
            node.renderer->Render(node.renderer->GetSubsetIndex(entry.materialIndex), *channels);
        }
    }
}
