/*
 * Checks the merging of repeated vertices, by position alone and by position with an attribute
 * record. A weld shortens the vertex arrays in place, rewrites the indices to the survivors and
 * fills a remap from old vertex to new; the tests compare these outputs with hand-written results
 * or, for a large grid, with the original positions. Inputs that cannot be welded must return
 * false, leave the vertices as they were and log a message. The small helpers convert between the
 * engine's arrays and standard vectors.
 */
#include "Runtime/Utilities/VertexWelding.h"
#include "tests/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
template<class T>
dynamic_array<T> MakeArray(std::initializer_list<T> values)
{
    dynamic_array<T> array;
    for (const T& v : values)
        array.push_back(v);
    return array;
}

// A copy as a standard vector can be compared with the expected lists, and gtest prints its
// elements on failure.
template<class T>
std::vector<T> ToVector(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// The remap of a mesh in which nothing merged: each vertex maps to itself.
std::vector<uint16_t> Identity(size_t n)
{
    std::vector<uint16_t> identity(n);
    for (size_t i = 0; i < n; ++i)
        identity[i] = (uint16_t)i;
    return identity;
}

// The unnamed components are zero, so two records can differ only in the four values passed.
WeldVertexAttributes Attributes(float f0, float f1, float f2, int id)
{
    return WeldVertexAttributes{ { f0, f1, f2, 0.0F }, { id, 0, 0, 0 } };
}
}

TEST(VertexWelding, NextPowerOfTwoAndHash)
{
    struct Case { uint32_t n, expected; };
    // Zero rounds up to 1, and exact powers of two stay as they are.
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 5, 8 }, { 8, 8 }, { 9, 16 }, { 65536, 65536 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, NextPowerOfTwo(c.n)) << c.n;

    // Exact values are pinned, so a change to the hash function shows here even if welding still
    // gives the right result.
    EXPECT_EQ(0x3F83F8FEU, HashVertexPosition(Vector3f(1, 0, 0)));
    EXPECT_EQ(0x3B43B4EDU, HashVertexPosition(Vector3f(1, 2, 3)));
    EXPECT_EQ(0U, HashVertexPosition(Vector3f(0, 0, 0)));
}

TEST(VertexWelding, RepeatedVerticesMergeIntoTheFirst)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        bool merged;
        std::vector<Vector3f> expectedPositions;
        std::vector<uint16_t> expectedRemap;
        std::vector<uint16_t> expectedIndices;
    };
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(-1, 0, 0.5F), d(7, 7, 7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Survivors keep the order of their first appearance. In "interleaved" the vertices a, b, a,
    // c, b, a get the remap 0, 1, 0, 2, 1, 0, and index 5 becomes remap[5], which is 0. Zeros of
    // either sign merge, since they compare equal, while a NaN differs even from itself. When
    // nothing merges the result is false, but the remap is still filled with the identity.
    const Case cases[] = {
        { "fourth repeats first", { a, b, c, a }, { 0, 1, 2, 1, 2, 3 }, true, { a, b, c }, { 0, 1, 2, 0 }, { 0, 1, 2, 1, 2, 0 } },
        { "interleaved", { a, b, a, c, b, a }, { 5, 4, 3, 2, 1, 0 }, true, { a, b, c }, { 0, 1, 0, 2, 1, 0 }, { 0, 1, 2, 0, 1, 0 } },
        { "no duplicates", { a, b, c, d }, { 3, 2, 1, 0 }, false, { a, b, c, d }, { 0, 1, 2, 3 }, { 3, 2, 1, 0 } },
        { "signed zeros", { Vector3f(0, 0, 0), Vector3f(-0.0F, 0, -0.0F) }, { 1, 0 }, true, { Vector3f(0, 0, 0) }, { 0, 0 }, { 0, 0 } },
        { "nan never merges", { Vector3f(nan, 0, 0), Vector3f(nan, 0, 0) }, { 1 }, false, { Vector3f(nan, 0, 0), Vector3f(nan, 0, 0) }, { 0, 1 }, { 1 } },
        { "empty", {}, {}, false, {}, {}, {} },
    };
    for (const Case& cs : cases)
    {
        dynamic_array<Vector3f> positions;
        positions.assign(cs.positions.begin(), cs.positions.end());
        dynamic_array<uint16_t> indices;
        indices.assign(cs.indices.begin(), cs.indices.end());
        dynamic_array<uint16_t> remap;
        EXPECT_EQ(cs.merged, WeldVertexPositions(positions, indices, remap)) << cs.name;
        ASSERT_EQ(cs.expectedPositions.size(), positions.size()) << cs.name;
        // Compared as bytes because the NaN row would fail an ordinary float comparison. This also
        // shows that the kept zero is the first vertex's positive one.
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&cs.expectedPositions[i], &positions[i], sizeof(Vector3f))) << cs.name << " " << i;
        EXPECT_EQ(cs.expectedRemap, ToVector(remap)) << cs.name;
        EXPECT_EQ(cs.expectedIndices, ToVector(indices)) << cs.name;
    }
}

TEST(VertexWelding, AttributeRecordsMustAgree)
{
    struct Case { const char* name; WeldVertexAttributes second; bool merged; };
    // Floats may differ slightly, with the limit somewhere between 5e-7 and 2e-6, but integers
    // must be equal. Near 0.125 neighbouring floats are about 1.5e-8 apart, so both offsets
    // survive rounding.
    const Case cases[] = {
        { "third float 2e-6 apart", Attributes(0.5F, 0.25F, 0.125F + 2e-6F, 7), false },
        { "third float 5e-7 apart", Attributes(0.5F, 0.25F, 0.125F + 5e-7F, 7), true },
        { "integer differs", Attributes(0.5F, 0.25F, 0.125F, 8), false },
        { "identical", Attributes(0.5F, 0.25F, 0.125F, 7), true },
    };
    for (const Case& c : cases)
    {
        // The first two positions are equal, so the attribute records alone decide whether they
        // merge; the third vertex always stays.
        dynamic_array<Vector3f> positions = MakeArray({ Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(2, 2, 2) });
        dynamic_array<WeldVertexAttributes> attributes =
            MakeArray({ Attributes(0.5F, 0.25F, 0.125F, 7), c.second, Attributes(0, 0, 0, 0) });
        dynamic_array<uint16_t> indices = MakeArray<uint16_t>({ 0, 1, 2 });
        dynamic_array<uint16_t> remap;
        EXPECT_EQ(c.merged, WeldVertices(positions, attributes, indices, remap)) << c.name;
        size_t expected = c.merged ? 2 : 3;
        EXPECT_EQ(expected, positions.size()) << c.name;
        EXPECT_EQ(expected, attributes.size()) << c.name;
        // The last survivor carries its own record.
        EXPECT_EQ(0.0F, attributes[expected - 1].values[0]) << c.name;
        EXPECT_EQ(0, attributes[expected - 1].ids[0]) << c.name;
        // After a merge old vertices 0 and 1 both become 0, and vertex 2 moves down to 1.
        std::vector<uint16_t> expectedIndices = c.merged ? std::vector<uint16_t>{ 0, 0, 1 } : std::vector<uint16_t>{ 0, 1, 2 };
        EXPECT_EQ(expectedIndices, ToVector(indices)) << c.name;
    }
}

TEST(VertexWelding, LargeGridKeepsEveryIndexOnItsPosition)
{
    // 16^3 distinct points, each appearing three times in a scrambled order.
    const int side = 16, distinct = side * side * side, copies = 3;
    std::vector<Vector3f> original;
    for (int copy = 0; copy < copies; ++copy)
        for (int i = 0; i < distinct; ++i)
        {
            // 7919 is odd and so shares no factor with 4096: each pass over i visits every k
            // exactly once. The copy term only shifts the order, so the three copies of a point
            // lie at different places. The largest product is about 32 million, well within an
            // int.
            int k = (i * 7919 + copy * 131) % distinct;
            // The three base-16 digits of k are the grid coordinates, so different k give
            // different points: k = 291 has digits 1, 2, 3 and gives x 0.3, y 2, z -7. Every copy
            // computes the same floats, which lets them merge.
            original.push_back(Vector3f((float)(k % side) * 0.1F, (float)((k / side) % side), (float)(k / (side * side)) - 8.0F));
        }
    dynamic_array<Vector3f> positions;
    positions.assign(original.begin(), original.end());
    dynamic_array<uint16_t> indices;
    // The indices start as the identity, so after the weld indices[i] is the new place of original
    // vertex i. The 12288 vertices fit 16 bits.
    for (size_t i = 0; i < original.size(); ++i)
        indices.push_back((uint16_t)i);
    dynamic_array<uint16_t> remap;

    ASSERT_TRUE(WeldVertexPositions(positions, indices, remap));
    EXPECT_EQ((size_t)distinct, positions.size());
    // Holds for any numbering of the survivors, so the check does not depend on their order.
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_EQ(original[i], positions[indices[i]]) << i;
}

TEST(VertexWelding, RefusesWhatSixteenBitIndicesCannotAddress)
{
    // One capture spans the whole test; each refusal has its own message text, so the counts do
    // not mix.
    LogCapture log;
    {
        dynamic_array<Vector3f> positions;
        // One vertex more than the 65536 that indices 0 to 65535 can reach. All are equal and
        // would merge into one, but the count is checked as given, before any merging.
        positions.resize_initialized(65537, Vector3f(1, 1, 1));
        dynamic_array<uint16_t> indices = MakeArray<uint16_t>({ 0, 1 });
        dynamic_array<uint16_t> remap;
        EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
        EXPECT_EQ(65537u, positions.size());
        EXPECT_EQ((std::vector<uint16_t>{ 0, 1 }), ToVector(indices));
        EXPECT_EQ(1, log.Count("65537 vertices are more than 16-bit indices can address"));
    }
    {
        dynamic_array<Vector3f> positions = MakeArray({ Vector3f(1, 1, 1), Vector3f(1, 1, 1) });
        // With two vertices the highest valid index is 1. The positions are equal, yet the bad
        // index stops the merge, and the remap is left as the identity.
        dynamic_array<uint16_t> indices = MakeArray<uint16_t>({ 0, 2 });
        dynamic_array<uint16_t> remap;
        EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
        EXPECT_EQ(2u, positions.size());
        EXPECT_EQ((std::vector<uint16_t>{ 0, 2 }), ToVector(indices));
        EXPECT_EQ(Identity(2), ToVector(remap));
        EXPECT_EQ(1, log.Count("index 2 is past the vertex count 2"));
    }
    {
        dynamic_array<Vector3f> positions = MakeArray({ Vector3f(1, 1, 1), Vector3f(1, 1, 1) });
        // One record for two vertices: every position needs its own.
        dynamic_array<WeldVertexAttributes> attributes = MakeArray({ Attributes(0, 0, 0, 0) });
        dynamic_array<uint16_t> indices = MakeArray<uint16_t>({ 0, 1 });
        dynamic_array<uint16_t> remap;
        EXPECT_FALSE(WeldVertices(positions, attributes, indices, remap));
        EXPECT_EQ(2u, positions.size());
        EXPECT_EQ(1, log.Count("1 attribute records for 2 vertices"));
    }
    // The full 16-bit range is accepted.
    dynamic_array<Vector3f> full;
    // Exactly at the limit, with the highest index in use; everything merges into vertex 0, so
    // index 65535 becomes 0.
    full.resize_initialized(65536, Vector3f(2, 2, 2));
    dynamic_array<uint16_t> indices = MakeArray<uint16_t>({ 65535 });
    dynamic_array<uint16_t> remap;
    EXPECT_TRUE(WeldVertexPositions(full, indices, remap));
    EXPECT_EQ(1u, full.size());
    EXPECT_EQ(0, indices[0]);
}
