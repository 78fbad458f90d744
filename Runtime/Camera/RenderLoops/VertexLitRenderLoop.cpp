/*
 * Draws a list of visible objects with their vertex-lit passes, picking lights per object and
 * reusing a pass over runs of matching items. Build turns the list into sorted pass items, and
 * DrawItems then replays them through the batcher with renderables called between queues.
 * DrawItems reads the list pointer, records and light block that Build left behind, so the two
 * must run in that order on the same list. The sorted items remain readable until the next build.
 */
#include <cmath>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
struct VertexLitDrawState : DrawStateCommon
{
    // Points into the loop's light block, which must not change while items are being drawn.
    const VertexLightList* lights = nullptr;
};

bool LightListsEqual(const VertexLightList* a, const VertexLightList* b)
{
    // A missing list equals nothing, not even another missing one. Lights are then compared
    // position by position, so the same lights in a different order count as a different state.
    if (a == nullptr || b == nullptr || a->count != b->count)
        return false;
    for (int i = 0; i < a->count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i])
            return false;
    return true;
}

bool VertexLitRenderStateEquals(const VertexLitDrawState& a, const VertexLitDrawState& b)
{
    return a.Matches(b) && LightListsEqual(a.lights, b.lights);
}

bool HasLightmap(const LightmapSettings* settings, int index)
{
    // An index outside the array simply means no lightmap: with three lightmaps, 255 gives false.
    // A slot whose texture does not resolve gives the same answer.
    if (settings == nullptr || index < 0 || index >= int(settings->GetLightmaps().size()))
        return false;
    return settings->GetLightmaps()[index].m_Lightmap.Dereference() != nullptr;
}
} // namespace

class VertexLitRenderLoop : public PassItemLoop
{
public:
    explicit VertexLitRenderLoop(RenderLoop& loop) : PassItemLoop(loop)
    {
        m_Records.reserve(256);
        m_Lights.reserve(8192);
    }

    void Build(std::vector<RenderObjectData>& list, bool opaque);
    void DrawItems(bool sRGBWrite);
};

void VertexLitRenderLoop::Build(std::vector<RenderObjectData>& list, bool opaque)
{
    const PassItemBuildInputs inputs = BeginBuild(list);
    GetGfxDevice().InvalidateCombinerCache();
    // With this false, VertexLMRGBM passes are never accepted, and lightmapped objects take their
    // VertexLM passes.
    const bool rgbm = false;

    for (size_t k = 0; k < list.size(); ++k)
    {
        RenderObjectData& entry = list[k];
        // Pushed before any early continue, so m_Records[k] always belongs to list[k], even for
        // objects that end up with no items.
        m_Records.push_back(RenderObjectRecord{ entry.visibleNode->invScale, entry.visibleNode->lodFade, 0, -1 });
        RenderObjectRecord& record = m_Records.back();
        Tintscape::IntShader* parsed = entry.shader ? entry.shader->GetShaderLabShader() : nullptr;
        if (parsed == nullptr || entry.material == nullptr)
            continue;
        bool hasLightmap = HasLightmap(inputs.lightmaps, entry.lightmapIndex);
        int subShader = parsed->GetActiveSubShaderIndex(hasLightmap ? Tintscape::kRenderPathVertexLightmaps
                                                                    : Tintscape::kRenderPathVertex);
        // A negative index means the shader offers no subshader for this path, so the object adds
        // no items.
        if (subShader < 0)
            continue;
        record.subShaderIndex = subShader;
        // The record holds an offset rather than a pointer because the light block can still grow
        // as later objects are added.
        record.lightOffset = SelectVertexLights(inputs.lights, *entry.visibleNode, hasLightmap, m_Lights, m_Scratch);
        AppendAcceptedPasses(
            m_Items, uint32_t(k), parsed->GetSubShader(subShader), kVertexLitFirstPass, kVertexLitMultiPass,
            [&](Tintscape::Pass& pass) {
                return PassAcceptedVertexLit(inputs.options, pass.GetOptions(), pass.GetLightMode(), hasLightmap, rgbm);
            },
            [](Tintscape::Pass&) { return 0u; });
    }
    SortPassItems(m_Items, list, opaque ? VertexLitOpaqueLess : VertexLitTransparentLess);
}

void VertexLitRenderLoop::DrawItems(bool sRGBWrite)
{
    GfxDevice& device = GetGfxDevice();
    RenderSettings* settings = GetRenderSettingsPtr();
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    std::vector<RenderObjectData>& list = *m_List;

    PassItemDraw draw(m_Loop.m_QueueStart);
    // Starts out invalid, so the first item never matches and always sets up its pass.
    VertexLitDrawState previous;
    BeginDraw(sRGBWrite);
    SetCombinerCacheFlag();

    for (const RenderPassItem& item : m_Items)
    {
        RenderObjectData& entry = list[item.objectIndex];
        const RenderObjectRecord& record = m_Records[item.objectIndex];
        const VertexLightList& lights = GetVertexLightList(m_Lights, record.lightOffset);
        EnterQueue(draw, entry.queue, true);
        VertexLitDrawState state;
        state.Fill(entry, record, item);
        state.lights = &lights;

        // Has to run before JoinOrRestart, which may overwrite previous with this state and hide
        // the change.
        if (state.lightmapIndex != previous.lightmapIndex)
            device.InvalidateCombinerCache();
        bool multi = (item.data & kVertexLitMultiPass) != 0;
        // Several accepted passes on an object outside static batches force a restart for each of
        // its items, even when states match. Statically batched objects restart only on a state
        // difference.
        JoinOrRestart(draw, (entry.staticBatchIndex == 0 && multi) || !VertexLitRenderStateEquals(state, previous),
                      state, previous);
        // Each node's own matrix travels with AddToBatch instead.
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        ApplyRendererState(draw, entry, record, settings, previous);
        // Zero means a restart or a property block. Items that joined count from one and keep the
        // lightmaps, lights and channels already set.
        if (draw.reused <= 0)
        {
            SetupLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, true);
            SetupVertexLights(lights.count, lights.GetLights());
            draw.channels = entry.material->SetPassWithShader(state.pass, entry.shader, state.subShader);
        }
        AddToBatch(m_Batch, entry, draw.channels);
    }
    // The last run is still pending and needs the view, sRGB write and combiner state it was set
    // up with, so it goes out before these are reset.
    m_Batch.Flush();
    ClearCombinerCacheFlag();
    EndDraw();
    // Calls what no later item triggered: renderables at or above the last item's queue, or the
    // whole range if there were no items.
    draw.walk.CallRemaining(m_Loop.m_QueueStart, m_Loop.m_QueueEnd);
}

VertexLitRenderLoop* CreateVertexLitRenderLoop(RenderLoop& loop)
{
    // The caller owns the result and frees it with DeleteVertexLitRenderLoop. The RenderLoop is
    // held by reference and must outlive it.
    return new VertexLitRenderLoop(loop);
}

void DeleteVertexLitRenderLoop(VertexLitRenderLoop* loop)
{
    delete loop;
}

void DoVertexLitRenderLoop(VertexLitRenderLoop& vertexLit, RenderLoop& loop, std::vector<RenderObjectData>& list,
                           bool opaque, bool linear)
{
    vertexLit.Build(list, opaque);
    vertexLit.DrawItems(WritesSRGB(loop, linear));
}

const std::vector<RenderPassItem>& GetVertexLitPassItems(const VertexLitRenderLoop& loop)
{
    return loop.m_Items;
}
