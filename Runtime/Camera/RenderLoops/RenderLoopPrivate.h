#pragma once
// What the forward and vertex-lit loops share: the pass items they sort, the
// per-object records and what a build keeps for the draw, the draw state both
// compare, the draw of one node through the batcher, and the walk over the
// render manager's renderables by queue.

#include <cstdint>
#include <vector>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Numerics/Vector4.h"

class ChannelAssigns;
class LightmapSettings;
class Material;
class RenderSettings;
class Shader;

// Object index, then the pass index (bits 0-7) and the loop's own flags.
struct RenderPassItem
{
    uint32_t objectIndex;
    uint32_t data;

    int GetPassIndex() const { return int(data & 0xFF); }
};

struct RenderObjectRecord
{
    float invScale;
    float lodFade;
    size_t lightOffset;
    int subShaderIndex;
};

// The scene's settings a build reads once for all its entries.
struct PassItemBuildInputs
{
    int options;
    RenderSettings* settings;
    // The scene's light manager, or an empty one without render settings.
    LightManager& lights;
    LightmapSettings* lightmaps;
};

struct DrawStateCommon;
struct PassItemDraw;

// What a loop keeps from building its items to drawing them: the list, a record
// per object, the light block with its scratch, the sorted items and the batcher.
class PassItemLoop
{
public:
    explicit PassItemLoop(RenderLoop& loop) : m_Loop(loop) {}

    // Empties what the last build kept and reads the scene's settings.
    PassItemBuildInputs BeginBuild(std::vector<RenderObjectData>& list);

    // The loop's view and the sRGB write, set before the items draw and reset after.
    void BeginDraw(bool sRGBWrite);
    void EndDraw();
    // The first item of a higher queue flushes the batch and calls the renderables below that
    // queue; with keepsCombiners the ES 1.x combiner cache is off while they draw.
    void EnterQueue(PassItemDraw& draw, int queue, bool keepsCombiners);
    // A restart flushes the batch and makes the item's state the one later items compare with;
    // otherwise the item reuses the pass set up before it.
    template<class State>
    void JoinOrRestart(PassItemDraw& draw, bool restart, const State& state, State& previous);
    // The item's ambient and LOD fade, then its renderer's property block, which forces a fresh pass.
    void ApplyRendererState(PassItemDraw& draw, const RenderObjectData& entry, const RenderObjectRecord& record,
                            const RenderSettings* settings, DrawStateCommon& previous);

    RenderLoop& m_Loop;
    std::vector<RenderObjectData>* m_List = nullptr;
    std::vector<RenderObjectRecord> m_Records;
    LightRecordBlock m_Lights;
    LightCandidates m_Scratch;
    std::vector<RenderPassItem> m_Items;
    BatchRenderer m_Batch;
};

// Appends an item for every pass of the subshader that accept(pass) takes: the
// first with firstBit, all with multiBit when two or more are taken, and the
// loop's own bits(pass).
template<class Accept, class Bits>
void AppendAcceptedPasses(std::vector<RenderPassItem>& items, uint32_t objectIndex, Tintscape::SubShader& passes,
                          uint32_t firstBit, uint32_t multiBit, Accept accept, Bits bits)
{
    int accepted = 0;
    for (int p = 0; p < passes.GetPassCount() && accepted < 2; ++p)
        if (accept(*passes.GetPass(p)))
            ++accepted;
    const uint32_t multi = accepted >= 2 ? multiBit : 0;
    uint32_t first = firstBit;
    for (int p = 0; p < passes.GetPassCount(); ++p)
    {
        Tintscape::Pass& pass = *passes.GetPass(p);
        if (!accept(pass))
            continue;
        items.push_back(RenderPassItem{ objectIndex, uint32_t(p) | bits(pass) | first | multi });
        first = 0;
    }
}

// The part of a draw state both loops compare between consecutive items.
struct DrawStateCommon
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
    int lightmapIndex = 255;
    Vector4f lightmapST;

    void Fill(const RenderObjectData& entry, const RenderObjectRecord& record, const RenderPassItem& item);
    // Both valid, the same keys, inverse scales within 1e-6 and LOD fades within 0.0625.
    bool Matches(const DrawStateCommon& other) const;
};

// Whether a list is drawn with sRGB writes: in linear space, to the screen or to an sRGB render texture.
bool WritesSRGB(const RenderLoop& loop, bool linear);

// The scale-offset a renderer's lightmap is drawn with: (1, 1, 0, 0) when
// statically batched (the batch's vertices carry it).
Vector4f GetLightmapScaleOffset(const RenderObjectData& entry);

// Draws the node's subset with the channels: batched while the mesh renderer
// provides batch drawing, otherwise alone with its object matrix.
void AddToBatch(BatchRenderer& batch, const RenderObjectData& entry, const ChannelAssigns* channels);

// Calls renderables between the items of a list, by queue.
class RenderableWalk
{
public:
    RenderableWalk();
    // Every renderable below the queue not yet called.
    void CallBelow(int queue);
    // The rest of the list's range [first, end).
    void CallRemaining(int firstQueue, int endQueue);

private:
    const RenderManager::Renderables* m_Renderables;
    RenderManager::Renderables::const_iterator m_Next;
};

// What a draw of the sorted items carries from item to item: where the walk over the renderables
// stands, how many items in a row reused the pass set up for the first, and its channels.
struct PassItemDraw
{
    explicit PassItemDraw(int firstQueue) : currentQueue(firstQueue) {}

    RenderableWalk walk;
    int currentQueue;
    int reused = 0;
    const ChannelAssigns* channels = nullptr;
};

template<class State>
void PassItemLoop::JoinOrRestart(PassItemDraw& draw, bool restart, const State& state, State& previous)
{
    if (restart)
    {
        m_Batch.Flush();
        previous = state;
        draw.reused = 0;
    }
    else
        ++draw.reused;
}

typedef bool (*PassItemLess)(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list);
void SortPassItems(std::vector<RenderPassItem>& items, const std::vector<RenderObjectData>& list, PassItemLess less);

// Pass acceptance of the two loops; options is the pass option mask in force.
bool PassAcceptedForward(int options, int passOptions, int lightMode, bool lightmapped, bool rgbmCapable,
                         bool vertexFallback, bool hasAddLights);
bool PassAcceptedVertexLit(int options, int passOptions, int lightMode, bool hasLightmap, bool rgbmCapable);

// Forward items: bits 8-15 light mode, bit 24 first accepted pass, bit 25 several accepted passes.
enum
{
    kForwardFirstPass = 1u << 24,
    kForwardMultiPass = 1u << 25,
    kVertexLitFirstPass = 1u << 16,
    kVertexLitMultiPass = 1u << 17
};
bool ForwardOpaqueLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list);
bool ForwardTransparentLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list);
bool VertexLitOpaqueLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list);
bool VertexLitTransparentLess(const RenderPassItem& a, const RenderPassItem& b, const std::vector<RenderObjectData>& list);

class ForwardRenderLoop;
class VertexLitRenderLoop;
ForwardRenderLoop* CreateForwardRenderLoop(RenderLoop& loop);
void DeleteForwardRenderLoop(ForwardRenderLoop* loop);
void DoForwardRenderLoop(ForwardRenderLoop& forward, RenderLoop& loop, std::vector<RenderObjectData>& list, bool opaque,
                         bool linear);
VertexLitRenderLoop* CreateVertexLitRenderLoop(RenderLoop& loop);
void DeleteVertexLitRenderLoop(VertexLitRenderLoop* loop);
void DoVertexLitRenderLoop(VertexLitRenderLoop& vertexLit, RenderLoop& loop, std::vector<RenderObjectData>& list,
                           bool opaque, bool linear);

// The pass items the last call of each loop drew, in order (for tests and tools).
const std::vector<RenderPassItem>& GetForwardPassItems(const ForwardRenderLoop& loop);
const std::vector<RenderPassItem>& GetVertexLitPassItems(const VertexLitRenderLoop& loop);

// Raised by the vertex-lit loop while the ES 1.x device may keep its texture combiners.
void SetCombinerCacheFlag();
void ClearCombinerCacheFlag();
