/*
 * Checks the decisions of the forward and vertex-lit render loops without drawing a scene: the
 * order of passes, which passes are accepted, when renderables are called between queues, and how
 * light probes are blended. The sorting tests build object entries and pass items, where an item
 * refers to its object by index into the list, and compare the sorted result as "object.pass"
 * strings. The walk tests register recording renderables with the render manager and step a
 * RenderableWalk over them. The probe tests build one or two tetrahedral cells with known weights
 * and follow both the blended coefficients and the cell that is remembered between calls.
 */
#include <gtest/gtest.h>

#include "External/tintscape/Library/Pass.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/tests/CameraTestSupport.h"

namespace
{
// The queue is narrowed to 16 signed bits and the material index to 16 unsigned bits, so test
// values must fit. A static batch index of 0 means the object is not batched.
RenderObjectData Entry(int queue, float distance, int staticBatch = 0, int materialIndex = 0)
{
    RenderObjectData entry;
    entry.queue = int16_t(queue);
    entry.distance = distance;
    entry.staticBatchIndex = staticBatch;
    entry.materialIndex = uint16_t(materialIndex);
    return entry;
}

// The objects of the sorted items, with their pass index: "object.pass".
std::vector<std::string> Order(std::vector<RenderPassItem> items, const std::vector<RenderObjectData>& list,
                               PassItemLess less)
{
    // The items are taken by value, so a test can sort the same items again with another
    // comparison.
    SortPassItems(items, list, less);
    std::vector<std::string> order;
    for (const RenderPassItem& item : items)
        order.push_back(std::to_string(item.objectIndex) + "." + std::to_string(item.GetPassIndex()));
    return order;
}

// Two accepted passes of each object, the first marked.
std::vector<RenderPassItem> TwoPassesEach(size_t objects, uint32_t first, uint32_t multi)
{
    std::vector<RenderPassItem> items;
    for (uint32_t k = 0; k < objects; ++k)
    {
        // An item packs the pass index and the flags into one word, so the index is combined with
        // the flag bits by or. Only pass 0 carries the first-pass flag; both carry the multi-pass
        // flag.
        items.push_back({ k, 0u | first | multi });
        items.push_back({ k, 1u | multi });
    }
    return items;
}
} // namespace

TEST(RenderLoopSortTest, OpaqueAndTransparentOrdersOfBothLoops)
{
    // Larger distance is nearer. Object 0 is far, 1 near, 2 in a later queue.
    const std::vector<RenderObjectData> list = { Entry(2000, -50), Entry(2000, -5), Entry(2001, -1) };
    struct Case
    {
        const char* what;
        PassItemLess less;
        uint32_t first, multi;
        std::vector<std::string> expected;
    };
    // Opaque order is queue, then first passes before later ones, then nearness: objects 1 and 0
    // both finish pass 0 before either starts pass 1. Transparent order keeps an object's passes
    // together, because blending needs a far object complete before a nearer one is drawn over it.
    // Object 2 comes last in each order, although it is nearest, because its queue is higher.
    const Case cases[] = {
        { "forward opaque: first passes of a queue before any second pass, nearest first", ForwardOpaqueLess,
          kForwardFirstPass, kForwardMultiPass, { "1.0", "0.0", "1.1", "0.1", "2.0", "2.1" } },
        { "forward transparent: farthest first, an object's passes together", ForwardTransparentLess,
          kForwardFirstPass, kForwardMultiPass, { "0.0", "0.1", "1.0", "1.1", "2.0", "2.1" } },
        { "vertex-lit opaque", VertexLitOpaqueLess, kVertexLitFirstPass, kVertexLitMultiPass,
          { "1.0", "0.0", "1.1", "0.1", "2.0", "2.1" } },
        { "vertex-lit transparent", VertexLitTransparentLess, kVertexLitFirstPass, kVertexLitMultiPass,
          { "0.0", "0.1", "1.0", "1.1", "2.0", "2.1" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Order(TwoPassesEach(list.size(), c.first, c.multi), list, c.less)) << c.what;
}

TEST(RenderLoopSortTest, StaticBatchesSortDescendingForwardAndAscendingVertexLit)
{
    // Objects 2 and 3 share a distance, so only the material index separates them. Object 0 is
    // nearer than object 1, which shows that the batch index is compared before the distance.
    const std::vector<RenderObjectData> list = { Entry(2000, -1, 3), Entry(2000, -9, 7), Entry(2000, -5, 0, 1),
                                                 Entry(2000, -5, 0, 0) };
    std::vector<RenderPassItem> forward, vertexLit;
    for (uint32_t k = 0; k < list.size(); ++k)
    {
        forward.push_back({ k, kForwardFirstPass });
        vertexLit.push_back({ k, kVertexLitFirstPass });
    }
    EXPECT_EQ((std::vector<std::string>{ "1.0", "0.0", "3.0", "2.0" }), Order(forward, list, ForwardOpaqueLess))
        << "batch 7, batch 3, then unbatched by material index";
    // Ascending batch order puts the unbatched objects, with index 0, in front: material 0,
    // material 1, then batch 3 and batch 7.
    EXPECT_EQ((std::vector<std::string>{ "3.0", "2.0", "0.0", "1.0" }), Order(vertexLit, list, VertexLitOpaqueLess));
}

TEST(RenderLoopSortTest, EqualEntriesKeepTheirListOrder)
{
    const std::vector<RenderObjectData> list(5, Entry(2000, -3));
    std::vector<RenderPassItem> items;
    // The items go in backwards, from 4 down to 0. A stable sort alone would leave them that way,
    // so the comparison itself must break ties by object index.
    for (uint32_t k = 5; k-- > 0;)
        items.push_back({ k, kForwardFirstPass });
    EXPECT_EQ((std::vector<std::string>{ "0.0", "1.0", "2.0", "3.0", "4.0" }), Order(items, list, ForwardOpaqueLess));
    EXPECT_EQ((std::vector<std::string>{ "0.0", "1.0", "2.0", "3.0", "4.0" }),
              Order(items, list, VertexLitTransparentLess));
}

TEST(RenderLoopPassTest, PassAcceptanceByLightModeAndOptions)
{
    using namespace Tintscape;
    // The first two fields are the loop's options and the pass's own options. A pass that asks for
    // soft vegetation is accepted only when the loop has that option too, while a pass without
    // options runs here regardless.
    struct Case
    {
        int options, passOptions, mode;
        bool lightmapped, vertexFallback, hasAddLights;
        bool forward, vertexLit;
    };
    // The rows pair up around one changed input. An add pass needs lights to add; a vertex pass
    // enters the forward loop only as a fallback and only on objects without a lightmap.
    const Case cases[] = {
        { 0, 0, kLightModeAlways, false, false, false, true, true },
        { 0, 0, kLightModeForwardBase, false, false, false, true, false },
        { 0, 0, kLightModeForwardAdd, false, false, false, false, false },
        { 0, 0, kLightModeForwardAdd, false, false, true, true, false },
        { 0, 0, kLightModeVertex, false, false, false, false, true },
        { 0, 0, kLightModeVertex, false, true, false, true, true },
        { 0, 0, kLightModeVertex, true, true, false, false, false },
        { 0, 0, kLightModeVertexLM, true, true, false, true, true },
        { 0, 0, kLightModeVertexLMRGBM, true, true, false, false, false },
        { 0, 0, kLightModeShadowCaster, false, false, false, false, false },
        { 0, kPassOptionSoftVegetation, kLightModeAlways, false, false, false, false, false },
        { kPassOptionSoftVegetation, kPassOptionSoftVegetation, kLightModeAlways, false, false, false, true, true },
    };
    for (const Case& c : cases)
    {
        // The argument after lightmapped is false throughout. Under that setting a lightmapped
        // object takes the kLightModeVertexLM pass and rejects the kLightModeVertexLMRGBM one.
        EXPECT_EQ(c.forward, PassAcceptedForward(c.options, c.passOptions, c.mode, c.lightmapped, false,
                                                 c.vertexFallback, c.hasAddLights))
            << "forward, mode " << c.mode << " lightmapped " << c.lightmapped << " fallback " << c.vertexFallback;
        // The vertex-lit loop takes no fallback or add-light input, so its answer depends only on
        // the options, the light mode and the lightmap state.
        EXPECT_EQ(c.vertexLit, PassAcceptedVertexLit(c.options, c.passOptions, c.mode, c.lightmapped, false))
            << "vertex-lit, mode " << c.mode << " lightmapped " << c.lightmapped;
    }
}

namespace
{
// Writes its queue number into a vector shared by all instances, so one list shows both who was
// called and in what order. The vector is held by reference and must outlive the object.
class RecordingRenderable : public Renderable
{
public:
    RecordingRenderable(std::vector<int>& calls, int queue) : m_Calls(calls), m_Queue(queue) {}
    void RenderRenderable() override { m_Calls.push_back(m_Queue); }
    std::vector<int>& m_Calls;
    int m_Queue;
};

class RenderableWalkTest : public CameraTest
{
};
} // namespace

TEST_F(RenderableWalkTest, RenderablesDrawBeforeTheFirstItemOfAHigherQueue)
{
    std::vector<int> calls;
    RecordingRenderable low(calls, 1000), halo(calls, 3000), overlay(calls, 4000), beyond(calls, 6000);
    for (RecordingRenderable* r : { &low, &halo, &overlay, &beyond })
        m_RenderManager->AddRenderable(r, r->m_Queue);

    RenderableWalk transparent;
    // The limit is exclusive: 3000 calls only the renderable in queue 1000, and 3001 is the first
    // limit that lets queue 3000 through.
    transparent.CallBelow(3000);
    EXPECT_EQ(std::vector<int>{ 1000 }, calls) << "queue 3000 waits for an item above it";
    // The walk remembers its position, so queue 1000 is not called a second time.
    transparent.CallBelow(3001);
    EXPECT_EQ((std::vector<int>{ 1000, 3000 }), calls);
    // Takes over after the last item of a list. It continues from the remembered position and
    // stops at the upper end, so queue 6000 is left for a later range.
    transparent.CallRemaining(2501, 5000);
    EXPECT_EQ((std::vector<int>{ 1000, 3000, 4000 }), calls) << "the rest of the range, not beyond it";

    calls.clear();
    // A new walk starts from the beginning, as for a list without any items. Queue 1000 lies below
    // 2501 and is passed over without a call.
    RenderableWalk fresh;
    fresh.CallRemaining(2501, 5000);
    EXPECT_EQ((std::vector<int>{ 3000, 4000 }), calls) << "a list's remaining walk skips queues below its range";
    // The renderables live on this function's stack and the manager holds pointers to them, so
    // they must be unregistered before the function returns.
    for (RecordingRenderable* r : { &low, &halo, &overlay, &beyond })
        m_RenderManager->RemoveRenderable(r);
}

namespace
{
// One inner cell with corners at the origin and the three unit axes, the
// fourth corner at the origin; probe i carries coefficient value i + 1.
LightProbeData UnitTetrahedron()
{
    LightProbeData probes;
    probes.positions = { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0) };
    for (int probe = 0; probe < 4; ++probe)
        probes.coefficients.insert(probes.coefficients.end(), 27, float(probe + 1));
    // A neighbour of -1 means there is no cell behind that face. The empty braces zero the matrix,
    // so only its diagonal needs to be set below.
    LightProbeTetrahedron cell = { { 0, 1, 2, 3 }, { -1, -1, -1, -1 }, {} };
    // (c0 - c3, c1 - c3, c2 - c3) is the identity, and so is its inverse.
    cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = 1;
    probes.tetrahedra.push_back(cell);
    return probes;
}
} // namespace

TEST(LightProbeTest, InnerCellsBlendTheirCornersByBarycentricWeights)
{
    LightProbeData probes = UnitTetrahedron();
    float sh[27];
    Vector4f weights;
    int cached = -1;
    // The matrix times (p - c3) gives the first three weights, and the fourth is 1 minus their
    // sum: 0.25, 0.25, 0.25 and 1 - 0.75 = 0.25. The cached cell starts at -1, meaning none, and
    // is updated to the cell that was found.
    InterpolateLightProbes(probes, Vector3f(0.25F, 0.25F, 0.25F), &cached, -1, sh, weights);
    EXPECT_EQ(Vector4f(0.25F, 0.25F, 0.25F, 0.25F), weights);
    EXPECT_FLOAT_EQ(0.25F * (1 + 2 + 3 + 4), sh[0]);
    EXPECT_EQ(0, cached);

    // On the face opposite corner 0 its weight is 0 and the cell is kept.
    InterpolateLightProbes(probes, Vector3f(0, 0.5F, 0.25F), &cached, -1, sh, weights);
    EXPECT_FLOAT_EQ(0, weights.x);
    // The weights are 0, 0.5, 0.25 and 0.25, which gives 1 + 0.75 + 1 = 2.75. Reading the last of
    // the 27 values shows that the blend reaches the end of the array.
    EXPECT_FLOAT_EQ(0.5F * 2 + 0.25F * 3 + 0.25F * 4, sh[26]);

    LightProbeData empty;
    // The cached index still names cell 0 here. With no cells it would point past the end, so the
    // call has to reset it as well as clear the coefficients.
    InterpolateLightProbes(empty, Vector3f(0, 0, 0), &cached, -1, sh, weights);
    EXPECT_EQ(-1, cached) << "an empty set resets the renderer's cell";
    EXPECT_EQ(0.0F, sh[0]);
}

TEST(LightProbeTest, TheWalkCrossesToTheNeighbourOppositeTheSmallestWeight)
{
    LightProbeData probes = UnitTetrahedron();
    // A second cell beyond the face opposite corner 3 (the x + y + z = 1 face),
    // whose fourth corner is (1, 1, 1).
    probes.positions.push_back(Vector3f(1, 1, 1));
    probes.coefficients.insert(probes.coefficients.end(), 27, 5.0F);
    // The two cells share probes 0, 1 and 2. Neighbour slot i is the cell across the face opposite
    // corner i, so the link back to cell 0 sits in slot 3, opposite probe 4.
    LightProbeTetrahedron second = { { 0, 1, 2, 4 }, { -1, -1, -1, 0 }, {} };
    // Columns c_i - c3 for c3 = (1, 1, 1): (0,-1,-1), (-1,0,-1), (-1,-1,0); its inverse, column by column.
    const float inverse[9] = { 0.5F, -0.5F, -0.5F, -0.5F, 0.5F, -0.5F, -0.5F, -0.5F, 0.5F };
    std::copy(inverse, inverse + 9, second.matrix);
    probes.tetrahedra.push_back(second);
    // The link is needed in both directions, and the walk in this test uses this one.
    probes.tetrahedra[0].neighbors[3] = 1;

    Vector4f weights;
    // In cell 0 the weights are 0.5, 0.5, 0.5 and -0.5. The negative one belongs to corner 3, so
    // the walk follows slot 3 to cell 1, where all four weights come out as 0.25 and the search
    // ends.
    EXPECT_EQ(1, FindLightProbeTetrahedron(probes, Vector3f(0.5F, 0.5F, 0.5F), 0, weights));
    EXPECT_NEAR(1.0F, weights.x + weights.y + weights.z + weights.w, 1e-6F);
    EXPECT_GE(std::min(std::min(weights.x, weights.y), std::min(weights.z, weights.w)), 0.0F);
}
