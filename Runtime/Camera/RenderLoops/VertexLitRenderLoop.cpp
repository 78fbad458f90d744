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
struct VertexLitDrawState
{
    bool valid = false;
    int rendererType = 0;
    uint32_t transformType = 0;
    float invScale = 1.0F;
    float lodFade = 0.0F;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    int pass = -1;
    const VertexLightList* lights = nullptr;
    int lightmapIndex = 255;
    Vector4f lightmapST;
};

bool LightListsEqual(const VertexLightList* a, const VertexLightList* b)
{
    if (a == nullptr || b == nullptr || a->count != b->count)
        return false;
    for (int i = 0; i < a->count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i])
            return false;
    return true;
}

bool VertexLitRenderStateEquals(const VertexLitDrawState& a, const VertexLitDrawState& b)
{
    if (!a.valid || !b.valid)
        return false;
    return a.rendererType == b.rendererType && a.transformType == b.transformType && a.material == b.material &&
           a.shader == b.shader && LightListsEqual(a.lights, b.lights) && a.subShader == b.subShader &&
           a.pass == b.pass && std::fabs(a.invScale - b.invScale) < 1e-6F && std::fabs(a.lodFade - b.lodFade) < 0.0625F &&
           a.lightmapIndex == b.lightmapIndex && a.lightmapST == b.lightmapST;
}

bool HasLightmap(const LightmapSettings* settings, int index)
{
    if (settings == nullptr || index < 0 || index >= int(settings->GetLightmaps().size()))
        return false;
    return settings->GetLightmaps()[index].m_Lightmap.Dereference() != nullptr;
}
} // namespace

class VertexLitRenderLoop
{
public:
    explicit VertexLitRenderLoop(RenderLoop& loop) : m_Loop(loop)
    {
        m_Records.reserve(256);
        m_Lights.reserve(8192);
    }

    void Build(std::vector<RenderObjectData>& list, bool opaque);
    void DrawItems(bool sRGBWrite);

    RenderLoop& m_Loop;
    std::vector<RenderObjectData>* m_List = nullptr;
    std::vector<RenderObjectRecord> m_Records;
    LightRecordBlock m_Lights;
    LightCandidates m_Scratch;
    std::vector<RenderPassItem> m_Items;
    BatchRenderer m_Batch;
};

void VertexLitRenderLoop::Build(std::vector<RenderObjectData>& list, bool opaque)
{
    m_List = &list;
    m_Records.clear();
    m_Items.clear();
    m_Lights.clear();
    m_Scratch.clear();
    GetGfxDevice().InvalidateCombinerCache();

    const int options = GetPassOptionMask();
    RenderSettings* settings = GetRenderSettingsPtr();
    LightManager* lights = settings ? &settings->GetLightManager() : nullptr;
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool rgbm = false;
    static LightManager s_NoLights;

    for (size_t k = 0; k < list.size(); ++k)
    {
        RenderObjectData& entry = list[k];
        m_Records.push_back(RenderObjectRecord{ entry.visibleNode->invScale, entry.visibleNode->lodFade, 0, -1 });
        RenderObjectRecord& record = m_Records.back();
        Tintscape::IntShader* parsed = entry.shader ? entry.shader->GetShaderLabShader() : nullptr;
        if (parsed == nullptr || entry.material == nullptr)
            continue;
        bool hasLightmap = HasLightmap(lightmaps, entry.lightmapIndex);
        int subShader = parsed->GetActiveSubShaderIndex(hasLightmap ? Tintscape::kRenderPathVertexLightmaps
                                                                    : Tintscape::kRenderPathVertex);
        if (subShader < 0)
            continue;
        record.subShaderIndex = subShader;
        record.lightOffset =
            SelectVertexLights(lights ? *lights : s_NoLights, *entry.visibleNode, hasLightmap, m_Lights, m_Scratch);

        Tintscape::SubShader& passes = parsed->GetSubShader(subShader);
        int accepted = 0;
        for (int p = 0; p < passes.GetPassCount() && accepted < 2; ++p)
        {
            Tintscape::Pass& pass = *passes.GetPass(p);
            if (PassAcceptedVertexLit(options, pass.GetOptions(), pass.GetLightMode(), hasLightmap, rgbm))
                ++accepted;
        }
        uint32_t multi = accepted >= 2 ? kVertexLitMultiPass : 0;
        uint32_t first = kVertexLitFirstPass;
        for (int p = 0; p < passes.GetPassCount(); ++p)
        {
            Tintscape::Pass& pass = *passes.GetPass(p);
            if (!PassAcceptedVertexLit(options, pass.GetOptions(), pass.GetLightMode(), hasLightmap, rgbm))
                continue;
            m_Items.push_back(RenderPassItem{ uint32_t(k), uint32_t(p) | first | multi });
            first = 0;
        }
    }
    SortPassItems(m_Items, list, opaque ? VertexLitOpaqueLess : VertexLitTransparentLess);
}

void VertexLitRenderLoop::DrawItems(bool sRGBWrite)
{
    GfxDevice& device = GetGfxDevice();
    RenderSettings* settings = GetRenderSettingsPtr();
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    std::vector<RenderObjectData>& list = *m_List;

    RenderableWalk walk;
    int currentQueue = m_Loop.m_QueueStart;
    device.SetViewMatrix(m_Loop.m_ViewMatrix.GetPtr());
    VertexLitDrawState previous;
    device.SetSRGBWrite(sRGBWrite);
    SetCombinerCacheFlag();
    int reused = 0;
    const ChannelAssigns* channels = nullptr;

    for (const RenderPassItem& item : m_Items)
    {
        RenderObjectData& entry = list[item.objectIndex];
        const RenderObjectRecord& record = m_Records[item.objectIndex];
        const VertexLightList& lights = GetVertexLightList(m_Lights, record.lightOffset);
        const VisibleNode& node = *entry.visibleNode;
        if (entry.queue > currentQueue)
        {
            m_Batch.Flush();
            ClearCombinerCacheFlag();
            walk.CallBelow(entry.queue);
            SetCombinerCacheFlag();
            currentQueue = entry.queue;
            reused = 0;
        }
        VertexLitDrawState state;
        state.valid = true;
        state.rendererType = node.renderer->GetRendererType();
        state.transformType = node.transformType;
        state.invScale = record.invScale;
        state.lodFade = record.lodFade;
        state.material = entry.material;
        state.shader = entry.shader;
        state.subShader = record.subShaderIndex;
        state.pass = item.GetPassIndex();
        state.lights = &lights;
        state.lightmapIndex = entry.lightmapIndex;
        state.lightmapST = GetLightmapScaleOffset(entry);

        if (state.lightmapIndex != previous.lightmapIndex)
            device.InvalidateCombinerCache();
        bool multi = (item.data & kVertexLitMultiPass) != 0;
        if ((entry.staticBatchIndex == 0 && multi) || !VertexLitRenderStateEquals(state, previous))
        {
            m_Batch.Flush();
            previous = state;
            reused = 0;
        }
        else
            ++reused;

        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        SetAmbientForDraw(settings);
        SetLODFade(device, record.lodFade, record.invScale);
        if (node.renderer->ApplyPropertyBlock(*entry.material, {}))
        {
            m_Batch.Flush();
            previous.material = nullptr;
            reused = 0;
        }
        if (reused <= 0)
        {
            SetupLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, true);
            SetupVertexLights(lights.count, lights.GetLights());
            channels = entry.material->SetPassWithShader(state.pass, entry.shader, state.subShader);
        }
        AddToBatch(m_Batch, entry, channels);
    }
    m_Batch.Flush();
    ClearCombinerCacheFlag();
    device.SetSRGBWrite(false);
    device.SetViewMatrix(m_Loop.m_ViewMatrix.GetPtr());
    walk.CallRemaining(m_Loop.m_QueueStart, m_Loop.m_QueueEnd);
}

VertexLitRenderLoop* CreateVertexLitRenderLoop(RenderLoop& loop)
{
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
    Texture* target = loop.m_Camera.GetCurrentTargetTexture();
    RenderTexture* rt = target ? dynamic_cast<RenderTexture*>(target) : nullptr;
    vertexLit.DrawItems(linear && (target == nullptr || (rt != nullptr && rt->GetSRGB())));
}

const std::vector<RenderPassItem>& GetVertexLitPassItems(const VertexLitRenderLoop& loop)
{
    return loop.m_Items;
}
