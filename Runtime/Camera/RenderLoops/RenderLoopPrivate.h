#pragma once
// What the forward and vertex-lit loops share: the pass items they sort, the
// per-object records, the draw of one node through the batcher, and the walk
// over the render manager's renderables by queue.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Numerics/Vector4.h"

class BatchRenderer;
class ChannelAssigns;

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
