/*
 * Draws a list of render entries with forward lighting, in two steps over shared vectors. Build
 * picks a subshader per entry, stores the entry's lights in m_Lights and turns its accepted passes
 * into sorted items. DrawItems then walks those items, finds the record and lights by object
 * index, and sets up state again only where an item cannot share the previous setup. Build has to
 * run first, and the list must stay unchanged in between because the items hold indexes into it.
 * The free functions at the end let RenderLoop use the class without seeing its definition.
 */
#include <cmath>
#include <cstring>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const size_t kNoLights = size_t(-1);

// The state that decides whether neighbouring items can share one setup. lights points into the
// loop's m_Lights, so that buffer must not grow while a state is in use; the null default makes
// the first item compare as different.
struct ForwardDrawState : DrawStateCommon
{
    int lightMode = -1;
    const ForwardLightRecord* lights = nullptr;
};

// Compares by value, since two objects can hold separate records for the same lights. Order
// counts: the same two lights swapped are unequal. A needless "unequal" only costs another setup,
// while a wrong "equal" would draw an object with another object's lighting.
bool LightRecordsEqual(const ForwardLightRecord* a, const ForwardLightRecord* b)
{
    // Null is unequal even to null, so this test has to come before the pointer test.
    if (a == nullptr || b == nullptr)
        return false;
    if (a == b)
        return true;
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    // GetLights() is indexed across pixel and vertex lights together, so 2 pixel and 3 vertex
    // lights compare entries 0 to 4.
    int count = a->pixelLightCount + a->vertexLightCount;
    for (int i = 0; i < count; ++i)
        if (a->GetLights()[i] != b->GetLights()[i])
            return false;
    if (std::memcmp(a->sh, b->sh, sizeof(a->sh)) != 0)
        return false;
    // Fades match within a small tolerance: 0.5 and 0.5000005 can share a setup, 0.5 and 0.50001
    // cannot.
    return std::fabs(a->pixelFade - b->pixelFade) <= 1e-6F && std::fabs(a->vertexFade - b->vertexFade) <= 1e-6F;
}

bool ForwardRenderStateEquals(const ForwardDrawState& a, const ForwardDrawState& b)
{
    return a.Matches(b) && a.lightMode == b.lightMode && LightRecordsEqual(a.lights, b.lights);
}

int CurrentPixelLightCount()
{
    // Gives 0 when the settings are absent or have no levels, so GetCurrent() is not asked for a
    // level that does not exist.
    QualitySettings* quality = GetQualitySettingsIfExists();
    return quality && quality->GetLevelCount() > 0 ? quality->GetCurrent().pixelLightCount : 0;
}

bool IsRGBMCapable()
{
    // Neither device of this player draws RGBM-encoded vertex lightmaps.
    return gGraphicsCaps.maxTexUnits > 2 && false;
}

const float kZeroSH[27] = {};
} // namespace

class ForwardRenderLoop : public PassItemLoop
{
public:
    explicit ForwardRenderLoop(RenderLoop& loop) : PassItemLoop(loop)
    {
        m_Lights.reserve(8192);
        m_Scratch.reserve(8192 / sizeof(ForwardLightCandidate));
    }

    void Build(std::vector<RenderObjectData>& list, bool opaque);
    void DrawItems(bool sRGBWrite);
};

void ForwardRenderLoop::Build(std::vector<RenderObjectData>& list, bool opaque)
{
    const PassItemBuildInputs inputs = BeginBuild(list);
    const int pixelLightCount = CurrentPixelLightCount();
    const bool dualLightmaps = inputs.lightmaps && inputs.lightmaps->GetLightmapsMode() == 1;
    const bool rgbm = IsRGBMCapable();
    const ColorRGBAf ambient =
        inputs.settings ? inputs.settings->GetAmbientLightInActiveColorSpace() : ColorRGBAf(0, 0, 0, 0);

    for (size_t k = 0; k < list.size(); ++k)
    {
        RenderObjectData& entry = list[k];
        // Pushed before any continue so that m_Records[k] belongs to list[k] even when the entry
        // draws nothing. A skipped entry keeps kNoLights, which DrawItems does not look up because
        // no item refers to that entry.
        m_Records.push_back(RenderObjectRecord{ entry.visibleNode->invScale, entry.visibleNode->lodFade, kNoLights, -1 });
        RenderObjectRecord& record = m_Records.back();
        // 254 and 255 both count as not lightmapped; 255 is the default in RenderObjectData.
        bool lightmapped = entry.lightmapIndex < 254;
        Tintscape::IntShader* parsed = entry.shader ? entry.shader->GetShaderLabShader() : nullptr;
        if (parsed == nullptr || entry.material == nullptr)
            continue;
        // A forward subshader is preferred. Without one the shader falls back to a vertex-lit
        // subshader, lightmapped or plain to suit the entry, and if that is missing too the object
        // is skipped.
        int subShader = parsed->GetActiveSubShaderIndex(Tintscape::kRenderPathForward);
        bool vertexFallback = false;
        bool noAddLights = false;
        if (subShader >= 0)
            noAddLights = !parsed->GetSubShader(subShader).hasForwardAddPass;
        else
        {
            subShader = parsed->GetActiveSubShaderIndex(lightmapped ? Tintscape::kRenderPathVertexLightmaps
                                                                    : Tintscape::kRenderPathVertex);
            vertexFallback = true;
        }
        if (subShader < 0)
            continue;
        record.subShaderIndex = subShader;
        // The result is an offset, not a pointer, because m_Lights can reallocate as later entries
        // add their records.
        record.lightOffset = SelectForwardLights(inputs.lights, *entry.visibleNode, lightmapped, dualLightmaps,
                                                 vertexFallback, pixelLightCount, noAddLights, ambient, m_Lights,
                                                 m_Scratch);
        bool hasAddLights = GetForwardLightRecord(m_Lights, record.lightOffset).pixelLightCount > 0;
        // The light mode is kept in bits 8 to 15 of the item's data: mode 4 becomes 0x400, and
        // DrawItems gets 4 back with (data >> 8) & 0xFF. A mode must fit in 8 bits, and the pass
        // flags must stay clear of them.
        AppendAcceptedPasses(
            m_Items, uint32_t(k), parsed->GetSubShader(subShader), kForwardFirstPass, kForwardMultiPass,
            [&](Tintscape::Pass& pass) {
                return PassAcceptedForward(inputs.options, pass.GetOptions(), pass.GetLightMode(), lightmapped, rgbm,
                                           vertexFallback, hasAddLights);
            },
            [](Tintscape::Pass& pass) { return uint32_t(pass.GetLightMode()) << 8; });
    }
    // Only the items may be reordered: objectIndex points into both list and m_Records.
    SortPassItems(m_Items, list, opaque ? ForwardOpaqueLess : ForwardTransparentLess);
}

void ForwardRenderLoop::DrawItems(bool sRGBWrite)
{
    GfxDevice& device = GetGfxDevice();
    RenderSettings* settings = GetRenderSettingsPtr();
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    std::vector<RenderObjectData>& list = *m_List;

    SetNoShadowsKeywords();
    PassItemDraw draw(m_Loop.m_QueueStart);
    ForwardDrawState previous;
    BeginDraw(sRGBWrite);

    for (const RenderPassItem& item : m_Items)
    {
        RenderObjectData& entry = list[item.objectIndex];
        const RenderObjectRecord& record = m_Records[item.objectIndex];
        const ForwardLightRecord& lights = GetForwardLightRecord(m_Lights, record.lightOffset);
        const VisibleNode& node = *entry.visibleNode;
        EnterQueue(draw, entry.queue, false);
        ForwardDrawState state;
        state.Fill(entry, record, item);
        state.lightMode = int((item.data >> 8) & 0xFF);
        state.lights = &lights;

        bool multi = (item.data & kForwardMultiPass) != 0;
        // Three cases force a restart: a multi-pass object with static batch index 0, an add pass,
        // which changes its light for each draw, and any difference in state.
        JoinOrRestart(draw,
                      (entry.staticBatchIndex == 0 && multi) || state.lightMode == Tintscape::kLightModeForwardAdd ||
                          !ForwardRenderStateEquals(state, previous),
                      state, previous);
        ApplyRendererState(draw, entry, record, settings, previous);

        if (state.lightMode == Tintscape::kLightModeForwardAdd)
        {
            // One draw per pixel light, made directly and not through the batch because the light
            // setup changes each time. With no pixel lights nothing is drawn.
            for (int j = 0; j < lights.pixelLightCount; ++j)
            {
                // Only the last light is faded: with 3 lights and a pixelFade of 0.4 the factors
                // are 1, 1 and 0.4.
                float fade = j == lights.pixelLightCount - 1 ? lights.pixelFade : 1.0F;
                SetupForwardAddLight(*lights.GetLights()[j], fade);
                const ChannelAssigns* add = entry.material->SetPassWithShader(state.pass, entry.shader, state.subShader);
                if (add == nullptr)
                    continue;
                SetupObjectMatrix(node.worldMatrix, int(node.transformType));
                node.renderer->Render(entry.subsetIndex, *add);
            }
            continue;
        }
        // A reused item skips this setup and draws with the channels an earlier item left in
        // draw.channels.
        if (draw.reused <= 0)
        {
            switch (state.lightMode)
            {
            case Tintscape::kLightModeAlways:
                // An Always pass takes no lights from the record, so lighting left by earlier
                // draws is cleared here.
                device.DisableLights(0);
                SetSHConstants(kZeroSH);
                SetupLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, false);
                break;
            case Tintscape::kLightModeVertex:
            case Tintscape::kLightModeVertexLM:
            case Tintscape::kLightModeVertexLMRGBM:
                device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
                SetupLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, true);
                SetupVertexLights(lights.vertexLightCount, lights.GetVertexLights());
                break;
            case Tintscape::kLightModeForwardBase:
                device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
                SetupForwardBaseLights(lights);
                SetupLightmaps(lightmaps, entry.lightmapIndex, state.lightmapST, false);
                break;
            default: break;
            }
            // Comes after the light and lightmap setup so that the pass is applied with those
            // values in place.
            draw.channels = entry.material->SetPassWithShader(state.pass, entry.shader, state.subShader);
        }
        AddToBatch(m_Batch, entry, draw.channels);
    }
    // Geometry still held in the batch must be drawn before the keywords are reset and EndDraw
    // runs.
    m_Batch.Flush();
    SetNoShadowsKeywords();
    // With no items the loop above never ran, so this call covers the whole queue range.
    draw.walk.CallRemaining(m_Loop.m_QueueStart, m_Loop.m_QueueEnd);
    EndDraw();
}

ForwardRenderLoop* CreateForwardRenderLoop(RenderLoop& loop)
{
    return new ForwardRenderLoop(loop);
}

void DeleteForwardRenderLoop(ForwardRenderLoop* loop)
{
    delete loop;
}

void DoForwardRenderLoop(ForwardRenderLoop& forward, RenderLoop& loop, std::vector<RenderObjectData>& list, bool opaque,
                         bool linear)
{
    forward.Build(list, opaque);
    forward.DrawItems(WritesSRGB(loop, linear));
}

// The reference follows the latest Build, so after an opaque and then a transparent run it shows
// the transparent items.
const std::vector<RenderPassItem>& GetForwardPassItems(const ForwardRenderLoop& loop)
{
    return loop.m_Items;
}
