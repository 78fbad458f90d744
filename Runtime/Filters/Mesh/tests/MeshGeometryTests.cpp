/*
 * Drives a Mesh through its setters and checks what is stored, what is logged and what listeners
 * hear. Positions come first, since indices are checked against the vertex count, and a new vertex
 * array in turn against the indices already there. Sub-meshes share one 16-bit index buffer, so
 * resizing one moves the indices of those after it. A refused call logs its reason and keeps the
 * old state, so the tests set a known state, make the call and read that state back.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Filters/Mesh/tests/MeshTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
class MeshGeometry : public MeshTest
{
protected:
    static std::vector<Vector3f> Line(uint32_t count)
    {
        std::vector<Vector3f> v(count);
        // The vertices sit at x = 0 to count - 1, so the expected bounds follow from the count: 5
        // vertices reach x = 4 and are centred on 2.
        for (uint32_t i = 0; i < count; ++i)
            v[i] = Vector3f(float(i), 0, 0);
        return v;
    }
};

TEST_F(MeshGeometry, VertexArraysAreCheckedAgainstLimitAndIndices)
{
    struct Case
    {
        const char* name;
        uint32_t count;
        bool accepted;
        // A null message marks a case that must succeed without logging anything.
        const char* message;
    } cases[] = {
        {"limit", 65000, true, nullptr},
        {"above the limit", 65001, false, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."},
        {"below the highest index", 3, false,
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
         "triangles array."},
        {"covering every index", 4, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The quad has 4 vertices and its highest index is 3, so an array of 3 is too small and
        // one of 4 just enough. A fresh quad per case keeps one accepted count from becoming the
        // next case's starting point.
        Mesh& mesh = NewQuad(0);
        LogCapture log;
        std::vector<Vector3f> v = Line(c.count);
        mesh.SetVertices(v.data(), c.count);
        // A refused array leaves the quad's own 4 vertices in place.
        EXPECT_EQ(mesh.GetVertexCount(), c.accepted ? c.count : 4u);
        if (c.message)
            EXPECT_EQ(log.Find(c.message).message, std::string(c.message) + "\n") << log.All();
        else
            EXPECT_TRUE(log.Empty()) << log.All();
    }
}

TEST_F(MeshGeometry, BoundsFollowANewCountOnly)
{
    Mesh& mesh = NewQuad(0);
    EXPECT_EQ(mesh.GetBounds().GetMax().x, 1.0F);
    std::vector<Vector3f> v = Line(4);
    // The vertices now reach x = 3, but the count is still 4, so the bounds stay at the quad's 1.
    // Code that moves vertices without changing their number cannot count on SetVertices to
    // refresh the bounds.
    mesh.SetVertices(v.data(), 4);
    EXPECT_EQ(mesh.GetBounds().GetMax().x, 1.0F);
    v = Line(5);
    // Going from 4 to 5 vertices is a new count, and this time the bounds are found again.
    mesh.SetVertices(v.data(), 5);
    EXPECT_EQ(mesh.GetBounds().GetMax().x, 4.0F);
    EXPECT_EQ(mesh.GetBounds().m_Center.x, 2.0F);
}

// Bounds take each coordinate's lowest and highest as lo < p ? lo : p and lo > p ? lo : p in
// the order the points come (vertex order for the mesh, index order for a sub-mesh): a NaN
// replaces the running value and is replaced by the next point, and of two zeros the earlier
// one stays. The bits of the centre and extent are compared.
TEST_F(MeshGeometry, BoundsChooseAsTheRunningMinimumAndMaximum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        // The order matters as well as the set. In "a NaN last" the vertex order ends on the NaN,
        // so the mesh's x range is NaN; the indices 2, 1, 0 meet it first, the next point replaces
        // it, and the sub-mesh gets the x range 1 to 2.
        std::vector<int32_t> indices;
    } cases[] = {
        {"plain", {{1, 2, 3}, {-4, 5, -6}, {7, -8, 9}}, {2, 0, 1}},
        {"signed zeros", {{0.0F, -0.0F, 0.0F}, {-0.0F, 0.0F, -0.0F}, {0.0F, 0.0F, 0.0F}}, {1, 0, 2}},
        {"a NaN last", {{1, 1, 1}, {2, 2, 2}, {nan, 0, nan}}, {2, 1, 0}},
        {"a NaN first", {{nan, nan, 3}, {2, -1, 2}, {-5, 4, 1}}, {0, 2, 1}},
        {"infinities", {{inf, -inf, 0}, {-inf, inf, 1}, {0, 0, -inf}}, {0, 1, 2}},
    };
    // Recomputes the box one point at a time, as a plain reference: a null order takes the points
    // as they stand, otherwise they are visited in index order.
    auto expected = [inf](const std::vector<Vector3f>& points, const std::vector<int32_t>* order) {
        Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
        const size_t count = order ? order->size() : points.size();
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f& p = points[order ? size_t((*order)[i]) : i];
            lo = min(lo, p);
            hi = max(hi, p);
        }
        AABB box{Vector3f(), Vector3f()};
        box.FromMinMax(lo, hi);
        return box;
    };
    // Floats compared with == would treat 0 and -0 as equal and a NaN as different from itself;
    // comparing the bit patterns avoids both.
    auto bits = [](const AABB& box) {
        std::vector<uint32_t> out;
        for (float f : {box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z})
        {
            uint32_t b;
            std::memcpy(&b, &f, 4);
            out.push_back(b);
        }
        return out;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = NewMesh();
        // The new mesh goes from 0 to 3 vertices, and this change of count is what makes
        // SetVertices compute the bounds.
        mesh.SetVertices(c.points.data(), uint32_t(c.points.size()));
        EXPECT_EQ(bits(mesh.GetBounds()), bits(expected(c.points, nullptr)));
        // The sub-mesh box is computed while the triangles are set, so the positions have to be in
        // place before this call.
        ASSERT_TRUE(mesh.SetTriangles(c.indices.data(), uint32_t(c.indices.size()), 0, false));
        EXPECT_EQ(bits(mesh.GetSubMesh(0).localAABB), bits(expected(c.points, &c.indices)));
    }
}

TEST_F(MeshGeometry, ChannelSettersRefuseWrongLengthsByName)
{
    Mesh& mesh = NewQuad(0);
    const Vector3f three[3] = {};
    const Vector2f uv[3] = {};
    struct Case
    {
        const char* name;
        // The call is wrapped so that it runs inside the loop, after that case's LogCapture has
        // begun.
        std::function<void()> set;
    } cases[] = {
        {"normals", [&] { mesh.SetNormals(three, 3); }},
        {"uv", [&] { mesh.SetUv(0, uv, 3); }},
        {"uv2", [&] { mesh.SetUv(1, uv, 3); }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.set();
        // The name in the message is the caller's property, so the UV set with index 1 is reported
        // as uv2.
        std::string expected = std::string("Mesh.") + c.name +
                               " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                               "array.";
        EXPECT_EQ(log.Find(expected).message, std::string(expected) + "\n") << log.All();
    }
    // Positions are still the one channel present: a refused array must not leave an empty channel
    // behind.
    EXPECT_EQ(mesh.GetAvailableChannels(), 1u);
}

TEST_F(MeshGeometry, ColoursAreAddedConvertedAndKeptByAnEmptyArray)
{
    Mesh& mesh = NewQuad(0);
    MeshListener& listener = NewListener(mesh);
    // The second colour lies partly outside 0 to 1: its 2 becomes 255 and its -1 becomes 0. The
    // 0.5 of the first gives 127.5, which rounds up to 128.
    const ColorRGBAf colors[4] = {{1, 0.5F, 0, 1}, {2, -1, 0.2F, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    mesh.SetColors(colors, 4);
    EXPECT_EQ(mesh.GetAvailableChannels(), 1u | 4u);
    ColorRGBA32 bytes[4];
    mesh.GetColors32(bytes);
    EXPECT_EQ(bytes[0].g, 128);
    EXPECT_EQ(bytes[1].r, 255);
    EXPECT_EQ(bytes[1].g, 0);
    EXPECT_EQ(bytes[1].b, 51);

    // Forgets what SetColors caused, so that the list below holds the events of the empty call
    // alone.
    listener.heard.clear();
    // An empty array does not remove the colour channel, yet it still counts as a change:
    // listeners are told and the vertex data is marked dirty.
    mesh.SetColors32(nullptr, 0);
    EXPECT_EQ(mesh.GetAvailableChannels(), 1u | 4u);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"OnDidModifyMesh"}));
    EXPECT_TRUE(mesh.IsVertexDataDirty());
}

// The byte of each channel: clamped to 0..1, times 255, rounded half up; what lies outside
// the range or is not a number reads as the nearest end (a NaN as 0).
TEST_F(MeshGeometry, ColourChannelsConvertAtTheEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        // The inputs sit on both sides of the rounding steps. 0.5 / 255 scales to 0.5 and rounds
        // up to 1, while 0.49 / 255 scales to 0.49 and gives 0; near the top, 254.5 gives 255 and
        // 254.49 gives 254.
        float value;
        int byte;
    } cases[] = {
        {0.0F, 0}, {-0.0F, 0}, {-1.0F, 0}, {-inf, 0}, {nan, 0}, {-nan, 0},
        {1.0F, 255}, {1.5F, 255}, {inf, 255}, {0.5F, 128}, {0.2F, 51},
        {0.5F / 255.0F, 1}, {0.49F / 255.0F, 0}, {254.5F / 255.0F, 255}, {254.49F / 255.0F, 254},
        {std::numeric_limits<float>::denorm_min(), 0}, {std::nextafter(1.0F, 0.0F), 255},
    };
    for (const auto& c : cases)
    {
        Mesh& mesh = NewQuad(0);
        // The value in one channel of one vertex at a time, so a mix-up of lanes shows too.
        for (int channel = 0; channel < 4; ++channel)
        {
            // The filler 0.25 scales to 63.75 and rounds to 64, which is what the untouched
            // channels must read.
            ColorRGBAf colors[4] = {{0.25F, 0.25F, 0.25F, 0.25F}, {0.25F, 0.25F, 0.25F, 0.25F},
                                    {0.25F, 0.25F, 0.25F, 0.25F}, {0.25F, 0.25F, 0.25F, 0.25F}};
            // The loop variable picks both the vertex and its channel, so four passes put the
            // value into r of vertex 0, g of vertex 1, b of vertex 2 and a of vertex 3.
            float* channels[4] = {&colors[channel].r, &colors[channel].g, &colors[channel].b, &colors[channel].a};
            *channels[channel] = c.value;
            mesh.SetColors(colors, 4);
            ColorRGBA32 bytes[4];
            mesh.GetColors32(bytes);
            for (int v = 0; v < 4; ++v)
            {
                const uint8_t got[4] = {bytes[v].r, bytes[v].g, bytes[v].b, bytes[v].a};
                // All 16 bytes are checked in each pass, so a value that lands in the wrong place
                // fails twice: where it is missing and where it turns up.
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(int(got[k]), v == channel && k == channel ? c.byte : 64)
                        << "value " << c.value << ", vertex " << v << ", channel " << k;
            }
        }
    }
}

TEST_F(MeshGeometry, IndexRefusals)
{
    // One mesh serves the whole table. Only the strip of 7 is accepted, so the state checked at
    // the end is the one it left behind, with the refused index 70000 coming after it.
    Mesh& mesh = NewMesh();
    std::vector<Vector3f> v = Line(100);
    mesh.SetVertices(v.data(), 100);
    const int32_t seven[7] = {0, 1, 2, 3, 4, 5, 6};
    const int32_t far[3] = {0, 1, 70000};
    struct Case
    {
        const char* name;
        const void* indices;
        uint32_t count;
        uint32_t subMesh;
        int flags;
        // A null message means that SetIndices must return true; otherwise it must return false
        // and log this text.
        const char* message;
    } cases[] = {
        {"null", nullptr, 3, 0, 0, "failed setting triangles. triangles is NULL"},
        {"sub-mesh", seven, 6, 1, 0, "Failed setting triangles. Submesh index is out of bounds."},
        {"list of 7", seven, 7, 0, 0,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"strip of 7", seven, 7, 0, kMeshIndicesStrip, nullptr},
        {"index 70000", far, 3, 0, 0, "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(mesh.SetIndices(c.indices, c.count, c.subMesh, c.flags), c.message == nullptr);
        if (c.message)
            EXPECT_EQ(log.Find(c.message).message, std::string(c.message) + "\n") << log.All();
    }
    // A strip needs no multiple of 3: 7 indices make 7 - 2 = 5 triangles.
    EXPECT_EQ(mesh.GetSubMesh(0).isTriStrip, 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).triangleCount, 5u);
    EXPECT_EQ(mesh.GetIndexCount(), 7u);
}

// The vertex range of a sub-mesh runs from its smallest index to its largest, for indices of
// either width and lists long enough to be taken several at a time (the extremes inside or in
// the last, shorter run); a refused list (an index negative or past the vertices) leaves the
// sub-mesh as it was.
TEST_F(MeshGeometry, SubMeshVertexRangeFollowsTheIndicesOfEitherWidth)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> indices;
        bool accepted;
        // Both values follow from the extremes: 99, 7, 50 gives a first vertex of 7 and a count of
        // 99 - 7 + 1 = 93, whether or not the vertices between are used. An empty list gives 0 and
        // 0, and a refused one shows the 10 and 3 of the list set before it.
        uint32_t firstVertex, vertexCount;
    } cases[] = {
        {"in order", {4, 5, 6}, true, 4, 3},
        {"largest first", {99, 7, 50}, true, 7, 93},
        {"one vertex", {3, 3, 3}, true, 3, 1},
        {"all", {0, 99, 1}, true, 0, 100},
        {"empty", {}, true, 0, 0},
        {"past the vertices", {1, 2, 100}, false, 10, 3},
        {"negative", {1, -1, 2}, false, 10, 3},
        {"long, lowest and highest inside", {5, 6, 7, 8, 9, 90, 3, 11, 12, 13, 14, 15, 16, 17, 18}, true, 3, 88},
        {"long, lowest and highest last", {50, 50, 50, 50, 50, 50, 50, 50, 51, 1, 99, 52}, true, 1, 99},
        {"long, past the vertices inside", {1, 2, 3, 4, 5, 100, 6, 7, 8}, false, 10, 3},
        {"long, past the vertices last", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100}, false, 10, 3},
        {"long, negative inside", {1, 2, 3, -5, 5, 6}, false, 10, 3},
    };
    for (bool wide : {true, false})
    {
        for (const auto& c : cases)
        {
            // Narrowed to 16 bits, -1 becomes 65535, an index past the vertices and no longer a
            // negative one, so these cases exist for 32-bit input only.
            if (!wide && std::string(c.name).find("negative") != std::string::npos)
                continue;
            SCOPED_TRACE(std::string(c.name) + (wide ? ", 32-bit" : ", 16-bit"));
            Mesh& mesh = NewMesh();
            std::vector<Vector3f> v = Line(100);
            mesh.SetVertices(v.data(), 100);
            // A known earlier list, with first vertex 10 and 3 vertices, against which a refusal
            // can be told from a partial write.
            const int32_t before[3] = {10, 11, 12};
            ASSERT_TRUE(mesh.SetIndices(before, 3, 0, 0));
            // Holds the 16-bit copy for as long as SetIndices reads from it, since data is a bare
            // pointer without the width of its elements.
            std::vector<uint16_t> narrow(c.indices.begin(), c.indices.end());
            const void* data = wide ? static_cast<const void*>(c.indices.data()) : narrow.data();
            LogCapture log;
            // The flag tells SetIndices the width behind the untyped pointer; without it the
            // indices are read as 32-bit values.
            EXPECT_EQ(mesh.SetIndices(data, uint32_t(c.indices.size()), 0, wide ? 0 : kMeshIndices16Bit), c.accepted);
            EXPECT_EQ(mesh.GetSubMesh(0).firstVertex, c.firstVertex);
            EXPECT_EQ(mesh.GetSubMesh(0).vertexCount, c.vertexCount);
            EXPECT_EQ(mesh.GetIndexCount(), c.accepted ? uint32_t(c.indices.size()) : 3u);
            std::vector<int32_t> stored;
            // The indices come back as 32-bit values whichever width they were given in, so one
            // comparison serves both passes.
            mesh.GetTrianglesOfSubMesh(stored, 0);
            const std::vector<int32_t> kept = c.accepted ? c.indices : std::vector<int32_t>({10, 11, 12});
            EXPECT_EQ(stored, kept);
        }
    }
}

TEST_F(MeshGeometry, SubMeshesShareOneIndexBuffer)
{
    Mesh& mesh = NewQuad(0);
    // Added sub-meshes are empty and begin where the used part of the buffer ends: the quad's 6
    // indices take 12 bytes, so both start at byte 12.
    mesh.SetSubMeshCount(3);
    ASSERT_EQ(mesh.GetSubMeshCount(), 3u);
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh.GetSubMesh(2).firstByte, 12u);

    const int32_t second[3] = {1, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(second, 3, 1, false));
    // Sub-mesh 0 grows from 6 to 9 indices, so sub-mesh 1 has to move to byte 18, and sub-mesh 2,
    // after 3 more indices, to byte 24. The triangles of sub-mesh 1 are read back to show that its
    // contents moved along with its offset.
    const int32_t grown[9] = {0, 1, 2, 0, 2, 3, 3, 2, 1};
    ASSERT_TRUE(mesh.SetTriangles(grown, 9, 0, false));
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 18u);
    EXPECT_EQ(mesh.GetSubMesh(2).firstByte, 24u);
    std::vector<int32_t> triangles;
    mesh.GetTrianglesOfSubMesh(triangles, 1);
    EXPECT_EQ(triangles, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 1u);
    EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 3u);

    // Lists and strips can stand side by side in one mesh. Asking for the strip of a list gives an
    // empty result, while asking for the triangles of a strip expands it, turning 1, 2, 3 into 2,
    // 1, 3 to keep the winding.
    const int32_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh.SetTriangles(strip, 4, 2, true));
    mesh.GetTriangleStrip(triangles, 0);
    EXPECT_TRUE(triangles.empty());
    mesh.GetTrianglesOfSubMesh(triangles, 2);
    EXPECT_EQ(triangles, (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
    mesh.GetTriangleStrip(triangles, 2);
    EXPECT_EQ(triangles, (std::vector<int32_t>{0, 1, 2, 3}));

    LogCapture log;
    // The vector still holds the strip from the call before, so finding it empty proves that a
    // failed read clears its output.
    mesh.GetTrianglesOfSubMesh(triangles, 3);
    EXPECT_TRUE(triangles.empty());
    EXPECT_FALSE(log.Find("Failed getting triangles. Submesh index is out of bounds.").message.empty());

    // Lowering the count cuts off the indices of the dropped sub-meshes, and the 9 of sub-mesh 0
    // remain.
    mesh.SetSubMeshCount(1);
    EXPECT_EQ(mesh.GetIndexCount(), 9u);
}

// Whatever order the sub-meshes are set in, each one's indices follow its predecessor's in
// the shared buffer, and every reader (offsets, triangles, a cut) sees them there.
TEST_F(MeshGeometry, SubMeshesSetInAnyOrderStayPacked)
{
    // The last order sets sub-mesh 2 twice, so a repeated list must replace the first and not
    // follow it.
    const std::vector<std::vector<uint32_t>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 2, 0, 3, 1}};
    for (const std::vector<uint32_t>& order : orders)
    {
        SCOPED_TRACE(testing::PrintToString(order));
        Mesh& mesh = NewQuad(0);
        mesh.SetSubMeshCount(4);
        for (uint32_t k : order)
        {
            // Sub-mesh k gets 3 * (k + 1) copies of the number k. Both the length and the contents
            // then tell which sub-mesh a stretch of the buffer belongs to.
            std::vector<int32_t> list(3 * (k + 1), int32_t(k));
            ASSERT_TRUE(mesh.SetTriangles(list.data(), uint32_t(list.size()), k, false));
        }
        uint32_t offset = 0;
        for (uint32_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(mesh.GetSubMesh(k).firstByte, offset);
            // Two bytes an index, so the sub-meshes start at bytes 0, 6, 18 and 36.
            offset += 2 * 3 * (k + 1);
            std::vector<int32_t> triangles;
            mesh.GetTrianglesOfSubMesh(triangles, k);
            EXPECT_EQ(triangles, std::vector<int32_t>(3 * (k + 1), int32_t(k)));
        }
        // Shrinks a sub-mesh in the middle from 6 indices to 3 and then drops the last one. The
        // later indices must close the gap before the cut, or the cut would take the wrong ones.
        const int32_t shorter[3] = {3, 2, 1};
        ASSERT_TRUE(mesh.SetTriangles(shorter, 3, 1, false));
        mesh.SetSubMeshCount(3);
        EXPECT_EQ(mesh.GetIndexCount(), 3u + 3u + 9u);
        std::vector<int32_t> all;
        mesh.GetTriangles(all);
        EXPECT_EQ(all, (std::vector<int32_t>{0, 0, 0, 3, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    }
}

// Lists of a test, the empty optional standing for a null array.
class VectorTriangleLists : public TriangleListSource
{
public:
    // nulls may be shorter than lists; a list without an entry there is handed out with its real
    // pointer.
    explicit VectorTriangleLists(const std::vector<std::vector<int32_t>>& lists, std::vector<bool> nulls = {})
        : m_Lists(lists), m_Nulls(std::move(nulls))
    {
    }
    uint32_t GetListCount() const override { return uint32_t(m_Lists.size()); }
    // The pointer leads into m_Lists, so it is valid only while this object lives.
    List GetList(uint32_t k) const override
    {
        if (k < m_Nulls.size() && m_Nulls[k])
            return List{nullptr, uint32_t(m_Lists[k].size())};
        return List{m_Lists[k].data(), uint32_t(m_Lists[k].size())};
    }

private:
    std::vector<std::vector<int32_t>> m_Lists;
    std::vector<bool> m_Nulls;
};

// Setting every sub-mesh's list in one call ends as setting them one by one in order: the same
// buffer, offsets, ranges and bounds, the same refusals logged in the same order, a refused list
// leaving its sub-mesh as it was; the users hear of a change once, and not at all when nothing
// was stored.
TEST_F(MeshGeometry, AllSubMeshesSetAtOnceEndAsSetOneByOne)
{
    struct Case
    {
        const char* name;
        // List k is meant for sub-mesh k of a mesh with 8 vertices and 3 sub-meshes. In the second
        // case the list of 2 indices is refused, so sub-mesh 1 keeps its earlier 3, and the 6 of
        // sub-mesh 2 start at byte 12.
        std::vector<std::vector<int32_t>> lists;
        std::vector<bool> nulls;
    } cases[] = {
        {"all stored", {{0, 1, 3, 3, 1, 2}, {4, 5, 7}, {}}, {}},
        {"a cut list between stored ones", {{2, 1, 0}, {0, 1}, {5, 6, 7, 7, 6, 4}}, {}},
        {"a vertex out of range", {{0, 1, 8}, {3, 2, 1}, {1, 1, 1}}, {}},
        {"a null list with indices", {{0, 1, 2}, {0, 1, 2}, {7, 6, 5}}, {false, true, false}},
        {"more lists than sub-meshes", {{1, 2, 3}, {}, {4, 4, 4}, {0, 1, 2}}, {}},
        {"nothing stored", {{0}, {0, 1, 9}}, {}},
    };
    const Vector3f positions[8] = {{0, 0, 0},  {1, -0.0F, 0}, {-2, 5, 1}, {3, 1, -4},
                                   {0, 0, 9}, {-0.0F, 2, 2}, {6, -6, 0}, {1, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* meshes[2] = {&NewMesh("one by one"), &NewMesh("at once")};
        for (Mesh* mesh : meshes)
        {
            mesh->SetVertices(positions, 8);
            mesh->SetSubMeshCount(3);
            // Both meshes begin with the same three lists, so a sub-mesh whose new list is refused
            // has something to keep.
            const int32_t before[3][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 0}};
            for (uint32_t k = 0; k < 3; ++k)
                ASSERT_TRUE(mesh->SetTriangles(before[k], 3, k, false));
        }
        const VectorTriangleLists lists(c.lists, c.nulls);
        LogCapture oneByOne;
        bool allStored = true;
        for (uint32_t k = 0; k < lists.GetListCount(); ++k)
        {
            const TriangleListSource::List list = lists.GetList(k);
            // The loop goes on after a refusal, and the result is true only if every list was
            // stored; the single call must match both.
            allStored &= meshes[0]->SetTriangles(list.indices, list.count, k, false);
        }
        const std::vector<std::string> oneByOneMessages = oneByOne.Messages();
        // Added after the setup, so it hears the single call and nothing before it.
        MeshListener& listener = NewListener(*meshes[1]);
        LogCapture atOnce;
        EXPECT_EQ(meshes[1]->SetTrianglesOfSubMeshes(lists), allStored);
        EXPECT_EQ(atOnce.Messages(), oneByOneMessages);

        EXPECT_EQ(meshes[1]->GetIndexBuffer(), meshes[0]->GetIndexBuffer());
        ASSERT_EQ(meshes[1]->GetSubMeshCount(), meshes[0]->GetSubMeshCount());
        for (uint32_t k = 0; k < meshes[0]->GetSubMeshCount(); ++k)
        {
            const SubMesh& a = meshes[0]->GetSubMesh(k);
            const SubMesh& b = meshes[1]->GetSubMesh(k);
            EXPECT_EQ(b.firstByte, a.firstByte) << k;
            EXPECT_EQ(b.indexCount, a.indexCount) << k;
            EXPECT_EQ(b.triangleCount, a.triangleCount) << k;
            EXPECT_EQ(b.firstVertex, a.firstVertex) << k;
            EXPECT_EQ(b.vertexCount, a.vertexCount) << k;
            // Compared byte by byte, so a -0 where the other box has 0 counts as a difference;
            // some positions contain -0.0F.
            EXPECT_EQ(0, std::memcmp(&b.localAABB, &a.localAABB, sizeof(AABB))) << k;
        }
        // Taken from the case's name, so renaming that case changes what is expected here.
        const bool anyStored = std::string(c.name) != "nothing stored";
        const std::vector<std::string> heard =
            anyStored ? std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMesh"} : std::vector<std::string>();
        EXPECT_EQ(listener.heard, heard);
    }
}

TEST_F(MeshGeometry, ClearKeepsOrDropsTheLayout)
{
    for (bool keep : {true, false})
    {
        Mesh& mesh = NewQuad(kVertexChannelMaskNormal);
        // Keeping the layout leaves the position and normal channels, 1 | 2 = 3, with no vertices
        // in them. One empty sub-mesh remains either way.
        mesh.Clear(keep);
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        EXPECT_EQ(mesh.GetAvailableChannels(), keep ? 3u : 0u);
        EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh.GetIndexCount(), 0u);
    }
}

// However a skin reaches a mesh, a vertex count change resizes it and a clear drops it with the
// bone index found from it.
TEST_F(MeshGeometry, SkinFromAnySourceFollowsTheVerticesAndIsCleared)
{
    Mesh::Skin skin(4);
    for (int i = 0; i < 4; ++i)
        skin[i].boneIndex[0] = 7;
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and receive the target, a
        // skinned mesh to copy from and the raw skin as arguments.
        void (*give)(Mesh& mesh, Mesh& skinned, const Mesh::Skin& skin);
    } cases[] = {
        {"bone weights", [](Mesh& mesh, Mesh&, const Mesh::Skin& s) { mesh.SetBoneWeights(s.data(), 4); }},
        {"raw skin", [](Mesh& mesh, Mesh&, const Mesh::Skin& s) { mesh.GetSkinForWriting() = s; }},
        {"transformed copy",
         [](Mesh& mesh, Mesh& skinned, const Mesh::Skin&) { mesh.CopyTransformed(skinned, Matrix4x4f::identity); }},
        {"serialized copy", [](Mesh& mesh, Mesh& skinned, const Mesh::Skin&) { CopySerialized(skinned, mesh); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& skinned = NewQuad(0);
        ASSERT_TRUE(skinned.SetBoneWeights(skin.data(), 4));
        Mesh& mesh = NewQuad(0);
        c.give(mesh, skinned, skin);
        ASSERT_EQ(mesh.GetSkin().size(), 4u);
        // Six vertices where there were 4: the skin has to grow along, or the new vertices would
        // have no influences.
        const Vector3f six[6] = {};
        mesh.SetVertices(six, 6);
        EXPECT_EQ(mesh.GetSkin().size(), 6u);
        mesh.Clear(true);
        EXPECT_TRUE(mesh.GetSkin().empty());

        // A second mesh is asked for its highest bone index before it is cleared. A remembered 7
        // that outlived the skin would show up in the last check.
        Mesh& cached = NewQuad(0);
        c.give(cached, skinned, skin);
        EXPECT_EQ(cached.GetMaxBoneIndex(), 7);
        cached.Clear(true);
        EXPECT_EQ(cached.GetSkinInfluences(1), nullptr);
        EXPECT_EQ(cached.GetMaxBoneIndex(), 0) << "the bone index is found again";
    }
}

TEST_F(MeshGeometry, NormalsSkinAndTransformedCopies)
{
    Mesh& mesh = NewQuad(0);
    mesh.RecalculateNormals();
    Mesh::Skin skin(4);
    for (int i = 0; i < 4; ++i)
    {
        skin[i].weight[0] = 0.75F;
        skin[i].weight[1] = 0.25F;
        skin[i].boneIndex[0] = i;
        // Each vertex has bone 7 as its second, lighter influence, so the highest bone index is
        // found only by looking past the first one.
        skin[i].boneIndex[1] = 7;
    }
    LogCapture log;
    // Three influences for four vertices are refused, and the full array is set afterwards.
    EXPECT_FALSE(mesh.SetBoneWeights(skin.data(), 3));
    EXPECT_FALSE(log.Find("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.").message.empty());
    ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), 4));
    EXPECT_EQ(mesh.GetMaxBoneIndex(), 7);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh.GetSkinInfluences(2));
    EXPECT_FLOAT_EQ(two[3].weight[0], 0.75F);
    // With one influence per vertex the data is a plain array of bone indices without weights, so
    // element 2 is the bone of vertex 2.
    EXPECT_EQ(static_cast<const int32_t*>(mesh.GetSkinInfluences(1))[2], 2);

    // Doubles x alone: vertex 3 moves from x = 1 to 2, while a normal along z must keep both its
    // direction and its length.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    Mesh& copy = NewMesh();
    copy.CopyTransformed(mesh, scale);
    std::vector<Vector3f> positions(4);
    copy.GetVertices(positions.data());
    EXPECT_EQ(positions[3].x, 2.0F);
    StrideIterator<Vector3f> n = copy.GetVertexData().MakeChannelIteratorVector3f(kShaderChannelNormal);
    // The quad is wound clockwise seen from +z.
    EXPECT_FLOAT_EQ(n[0].z, -1.0F);
    // The copy started as an empty mesh, so the skin and the 6 indices must have come over
    // together with the vertices.
    EXPECT_EQ(copy.GetSkin().size(), 4u);
    EXPECT_EQ(copy.GetIndexCount(), 6u);
}
}
