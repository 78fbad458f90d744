/*
 * Orders the pass items of the forward and vertex-lit loops, decides which shader passes each
 * takes, and supplies the draw steps they have in common. A loop calls BeginBuild, appends items,
 * sorts them with one of the four comparators, and brackets its draws with BeginDraw and EndDraw.
 * Items refer to objects by index, so the list handed to BeginBuild has to stay alive and in the
 * same order until drawing ends. During the draw, the batch, the previous draw state and the
 * PassItemDraw carry over from item to item and decide whether a pass is set up again.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
int InstanceID(const Object* object)
{
    // A null object counts as ID 0, so entries without a shader or material still have a fixed
    // place in the order.
    return object ? object->GetInstanceID() : 0;
}

// -1, 0, 1 as a before, equal to, after b.
template<class T>
int Compare(T a, T b)
{
    // Needs only operator<, so ints and floats both work. A NaN distance would compare equal to
    // everything and break the ordering std::sort relies on.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The keys both loops share after queue (and distance for transparent lists).
int CompareStateKeys(const RenderPassItem& a, const RenderPassItem& b, const RenderObjectData& ea,
                     const RenderObjectData& eb, uint32_t firstBit, bool batchDescending, bool shaderKey)
{
    // In an opaque list this puts the first accepted pass of every object in a queue ahead of all
    // later passes. In a transparent list it only decides between equal distances.
    bool firstA = (a.data & firstBit) != 0, firstB = (b.data & firstBit) != 0;
    if (firstA != firstB)
        return firstA ? -1 : 1;
    if (int c = Compare(ea.lightmapIndex, eb.lightmapIndex))
        return c;
    // With indexes 0, 3 and 5, descending order gives 5, 3, 0 (forward) and ascending gives 0, 3,
    // 5 (vertex-lit).
    if (ea.staticBatchIndex != eb.staticBatchIndex)
        return batchDescending ? Compare(eb.staticBatchIndex, ea.staticBatchIndex)
                               : Compare(ea.staticBatchIndex, eb.staticBatchIndex);
    // Both indexes are equal here. Inside a static batch the material index is left out, and the
    // order falls to the shader and material IDs below.
    if (ea.staticBatchIndex == 0)
        if (int c = Compare(ea.materialIndex, eb.materialIndex))
            return c;
    if (shaderKey && ea.shader != eb.shader)
        if (int c = Compare(InstanceID(ea.shader), InstanceID(eb.shader)))
            return c;
    if (ea.material != eb.material)
        if (int c = Compare(InstanceID(ea.material), InstanceID(eb.material)))
            return c;
    // Zero means the two items agree on every key, and the caller must break the tie.
    return Compare(a.GetPassIndex(), b.GetPassIndex());
}

// State keys come before distance, so items that can reuse a pass end up next to each other even
// when their distances differ.
bool OpaqueLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list,
                uint32_t firstBit, bool batchDescending, bool shaderKey)
{
    const RenderObjectData& ea = list[a.objectIndex];
    const RenderObjectData& eb = list[b.objectIndex];
    if (int c = Compare(ea.queue, eb.queue))
        return c < 0;
    if (int c = CompareStateKeys(a, b, ea, eb, firstBit, batchDescending, shaderKey))
        return c < 0;
    // The operands are swapped, so the larger distance value goes first: for 5 and 2, Compare(2,
    // 5) is -1 and the item with 5 leads. TransparentLess sorts the other way.
    if (int c = Compare(eb.distance, ea.distance))
        return c < 0;
    // std::sort is not stable; the object index makes the order of otherwise equal items
    // repeatable.
    return a.objectIndex < b.objectIndex;
}

// Distance outranks the state keys because blended results depend on draw order. Passes of one
// object share a distance, so they stay together unless another object has exactly the same one.
bool TransparentLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list,
                     uint32_t firstBit, bool batchDescending, bool shaderKey)
{
    const RenderObjectData& ea = list[a.objectIndex];
    const RenderObjectData& eb = list[b.objectIndex];
    if (int c = Compare(ea.queue, eb.queue))
        return c < 0;
    if (int c = Compare(ea.distance, eb.distance))
        return c < 0;
    if (int c = CompareStateKeys(a, b, ea, eb, firstBit, batchDescending, shaderKey))
        return c < 0;
    return a.objectIndex < b.objectIndex;
}

void DrawAlone(const RenderObjectData& entry, const ChannelAssigns& channels)
{
    // Render receives only the subset and channels, so the world matrix has to be on the device
    // before the call.
    const VisibleNode& node = *entry.visibleNode;
    SetupObjectMatrix(node.worldMatrix, int(node.transformType));
    node.renderer->Render(entry.subsetIndex, channels);
}
} // namespace

bool ForwardOpaqueLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list)
{
    return OpaqueLess(a, b, list, kForwardFirstPass, true, true);
}

bool ForwardTransparentLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list)
{
    return TransparentLess(a, b, list, kForwardFirstPass, true, true);
}

bool VertexLitOpaqueLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list)
{
    // Static batches ascend and the shader key is skipped, unlike in the forward comparators.
    return OpaqueLess(a, b, list, kVertexLitFirstPass, false, false);
}

bool VertexLitTransparentLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list)
{
    return TransparentLess(a, b, list, kVertexLitFirstPass, false, false);
}

void SortPassItems(std::vector<RenderPassItem>& items, const std::vector<RenderObjectData>& list, PassItemLess less)
{
    std::sort(items.begin(), items.end(),
              [&list, less](const RenderPassItem& a, const RenderPassItem& b) { return less(a, b, list); });
}

bool PassAcceptedForward(int options, int passOptions, int lightMode, bool lightmapped, bool rgbmCapable,
                         bool vertexFallback, bool hasAddLights)
{
    // Every option the pass asks for must be in force. With options binary 10, a pass asking for
    // 01 leaves 01 after the mask and is refused; a pass asking for nothing gets through.
    if ((passOptions & ~options) != 0)
        return false;
    // In fallback the vertex-lit rules decide alone: the forward light modes are refused and
    // hasAddLights plays no part.
    if (vertexFallback)
        return PassAcceptedVertexLit(options, passOptions, lightMode, lightmapped, rgbmCapable);
    switch (lightMode)
    {
    case Tintscape::kLightModeAlways:
    case Tintscape::kLightModeForwardBase: return true;
    case Tintscape::kLightModeForwardAdd: return hasAddLights;
    default: return false;
    }
}

bool PassAcceptedVertexLit(int options, int passOptions, int lightMode, bool hasLightmap, bool rgbmCapable)
{
    if ((passOptions & ~options) != 0)
        return false;
    // The three vertex modes exclude each other, so an object takes passes of just one of them,
    // plus those marked Always.
    switch (lightMode)
    {
    case Tintscape::kLightModeAlways: return true;
    case Tintscape::kLightModeVertex: return !hasLightmap;
    case Tintscape::kLightModeVertexLM: return hasLightmap && !rgbmCapable;
    case Tintscape::kLightModeVertexLMRGBM: return hasLightmap && rgbmCapable;
    default: return false;
    }
}

Vector4f GetLightmapScaleOffset(const RenderObjectData& entry)
{
    if (entry.staticBatchIndex != 0)
        return Vector4f(1, 1, 0, 0);
    return entry.visibleNode->renderer->GetLightmapTilingOffset();
}

void AddToBatch(BatchRenderer& batch, const RenderObjectData& entry, const ChannelAssigns* channels)
{
    // Without channels the node is not drawn, and neither are later items that reuse the same null
    // channels.
    if (channels == nullptr)
        return;
    const VisibleNode& node = *entry.visibleNode;
    // Without a batch hook the node is drawn at once, and nothing is left pending for Flush.
    if (GetBatchRendererHooks().render == nullptr)
    {
        DrawAlone(entry, *channels);
        return;
    }
    batch.Add(node.renderer, entry.subsetIndex, channels, node.worldMatrix, int(node.transformType));
}

RenderableWalk::RenderableWalk()
{
    RenderManager* manager = GetRenderManagerPtr();
    // Without a manager the pointer stays null, and both call methods return before touching
    // m_Next.
    m_Renderables = manager ? &manager->GetRenderables() : nullptr;
    if (m_Renderables)
        m_Next = m_Renderables->begin();
}

void RenderableWalk::CallBelow(int queue)
{
    if (m_Renderables == nullptr)
        return;
    while (m_Next != m_Renderables->end() && m_Next->first < queue)
    {
        Renderable* renderable = m_Next->second;
        // Stepping on before the call keeps m_Next valid if the renderable removes itself from the
        // multimap, since erasing invalidates only the erased entry's iterator.
        ++m_Next;
        renderable->RenderRenderable();
    }
}

void RenderableWalk::CallRemaining(int firstQueue, int endQueue)
{
    if (m_Renderables == nullptr)
        return;
    // Entries still waiting below the range are passed over uncalled. For the range [2000, 2500)
    // and entries at 1000, 2000 and 2500, only the one at 2000 is called.
    while (m_Next != m_Renderables->end() && m_Next->first < firstQueue)
        ++m_Next;
    CallBelow(endQueue);
}

void SetCombinerCacheFlag()
{
    SetGLES1CombinerCacheFlag(true);
}

void ClearCombinerCacheFlag()
{
    SetGLES1CombinerCacheFlag(false);
}

PassItemBuildInputs PassItemLoop::BeginBuild(std::vector<RenderObjectData>& list)
{
    // Only the address is kept, so the caller's list must outlive the draw that follows.
    m_List = &list;
    m_Records.clear();
    m_Items.clear();
    m_Lights.clear();
    m_Scratch.clear();
    // Gives the lights reference something to bind to when there are no render settings; being
    // static, it outlives the returned inputs.
    static LightManager s_NoLights;
    RenderSettings* settings = GetRenderSettingsPtr();
    return PassItemBuildInputs{ GetPassOptionMask(), settings, settings ? settings->GetLightManager() : s_NoLights,
                                GetLightmapSettingsPtr() };
}

void PassItemLoop::BeginDraw(bool sRGBWrite)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_Loop.m_ViewMatrix.GetPtr());
    device.SetSRGBWrite(sRGBWrite);
}

void PassItemLoop::EndDraw()
{
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(m_Loop.m_ViewMatrix.GetPtr());
}

void PassItemLoop::EnterQueue(PassItemDraw& draw, int queue, bool keepsCombiners)
{
    // Items arrive sorted by queue. A renderable at queue 2000 runs when the first item above 2000
    // arrives, thus after the items at 2000 itself.
    if (queue <= draw.currentQueue)
        return;
    // Pending nodes belong to lower queues and must reach the device before the renderables draw.
    m_Batch.Flush();
    if (keepsCombiners)
        ClearCombinerCacheFlag();
    draw.walk.CallBelow(queue);
    if (keepsCombiners)
        SetCombinerCacheFlag();
    draw.currentQueue = queue;
    draw.reused = 0;
}

void PassItemLoop::ApplyRendererState(PassItemDraw& draw, const RenderObjectData& entry,
                                      const RenderObjectRecord& record, const RenderSettings* settings,
                                      DrawStateCommon& previous)
{
    SetAmbientForDraw(settings);
    SetLODFade(GetGfxDevice(), record.lodFade, record.invScale);
    if (entry.visibleNode->renderer->ApplyPropertyBlock(*entry.material, {}))
    {
        m_Batch.Flush();
        // The next item has a material, so it cannot match this state and restarts. Values from
        // the property block therefore never carry over into a neighbour's batch.
        previous.material = nullptr;
        // Sends this item through pass setup even if JoinOrRestart had just let it join the
        // previous one.
        draw.reused = 0;
    }
}

void DrawStateCommon::Fill(const RenderObjectData& entry, const RenderObjectRecord& record, const RenderPassItem& item)
{
    const VisibleNode& node = *entry.visibleNode;
    valid = true;
    rendererType = node.renderer->GetRendererType();
    transformType = node.transformType;
    invScale = record.invScale;
    lodFade = record.lodFade;
    material = entry.material;
    shader = entry.shader;
    subShader = record.subShaderIndex;
    pass = item.GetPassIndex();
    lightmapIndex = entry.lightmapIndex;
    // Statically batched items all get (1, 1, 0, 0) here, so their own scale-offsets never split a
    // batch.
    lightmapST = GetLightmapScaleOffset(entry);
}

// The other state is the one stored at the last restart, so small differences cannot add up along
// a run. With LOD fades 0.50, 0.55 and 0.60, the second matches the first (0.05 apart), but the
// third is also measured against 0.50 and fails at 0.10.
bool DrawStateCommon::Matches(const DrawStateCommon& other) const
{
    return valid && other.valid && rendererType == other.rendererType && transformType == other.transformType &&
           material == other.material && shader == other.shader && subShader == other.subShader &&
           pass == other.pass && lightmapIndex == other.lightmapIndex && lightmapST == other.lightmapST &&
           std::fabs(invScale - other.invScale) < 1e-6F && std::fabs(lodFade - other.lodFade) < 0.0625F;
}

bool WritesSRGB(const RenderLoop& loop, bool linear)
{
    Texture* target = loop.m_Camera.GetCurrentTargetTexture();
    // The cast gives null for a target that is not a render texture, and such a target gets no
    // sRGB writes.
    RenderTexture* rt = target ? dynamic_cast<RenderTexture*>(target) : nullptr;
    return linear && (target == nullptr || (rt != nullptr && rt->GetSRGB()));
}
