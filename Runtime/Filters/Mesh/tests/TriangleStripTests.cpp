// The strip header comes first: it must compile on its own.
#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Runtime/Filters/Mesh/TriangleStripper.h"

namespace
{
typedef std::vector<int32_t> Indices;

// A triangle's corners rotated so the smallest index comes first: same winding, same key.
std::array<int32_t, 3> Canonical(int32_t a, int32_t b, int32_t c)
{
    // The strict comparisons assume distinct corners. (2, 1, 3) gives {1, 3, 2}; sorting the
    // corners would give {1, 2, 3} and hide a flipped triangle.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<std::array<int32_t, 3>> CanonicalTriangles(const Indices& list)
{
    std::vector<std::array<int32_t, 3>> out;
    // Adding 2 to t, instead of subtracting it from the unsigned size, keeps an empty list from
    // wrapping around. Leftover indices are dropped.
    for (size_t t = 0; t + 2 < list.size(); t += 3)
        out.push_back(Canonical(list[t], list[t + 1], list[t + 2]));
    // Sorting makes the comparison ignore draw order, while a triangle drawn twice still counts
    // twice.
    std::sort(out.begin(), out.end());
    return out;
}

Indices StripToTriangles(const Indices& strip)
{
    Indices out;
    AppendStripAsTriangles(strip.data(), uint32_t(strip.size()), out);
    return out;
}

TEST(TriangleStrips, CountingAndConvertingStrips)
{
    struct Case
    {
        Indices strip;
        uint32_t triangles;
        // Odd triangles come out with their first two corners swapped: in {0, 1, 2, 3} the second
        // window (1, 2, 3) becomes (2, 1, 3). Windows with a repeated index give nothing.
        Indices list;
    } cases[] = {
        {{0, 1, 2, 2, 3, 4}, 2, {0, 1, 2, 3, 2, 4}},  // triangle 3 is odd
        {{0, 1, 2, 3}, 2, {0, 1, 2, 2, 1, 3}},
        {{0, 1}, 0, {}},
        {{}, 0, {}},
        {{5, 5, 5}, 0, {}},
        {{0, 1, 2, 3, 4}, 3, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.strip));
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), uint32_t(c.strip.size())), c.triangles);
        // The converter is told no output size, so its caller must provide three indices per
        // counted triangle.
        std::vector<uint16_t> out16(c.triangles * 3);
        std::vector<uint32_t> out32(c.triangles * 3);
        ConvertStripToTriangles(c.strip.data(), uint32_t(c.strip.size()), out16.data());
        ConvertStripToTriangles(c.strip.data(), uint32_t(c.strip.size()), out32.data());
        EXPECT_EQ(Indices(out16.begin(), out16.end()), c.list);
        EXPECT_EQ(Indices(out32.begin(), out32.end()), c.list);
        EXPECT_EQ(StripToTriangles(c.strip), c.list);
    }
}

TEST(TriangleStrips, StripifyGivesTheExactStrip)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> triangles;
        bool ok;
        // Separate triangles are joined by repeated indices. In {2, 0, 1, 1, 5, 5, 5, 3, 4} the
        // window (5, 3, 4) starts at position 6; with one 5 fewer it would start at 5, an odd
        // place, and come out flipped.
        Indices strip;
    } cases[] = {
        {"two triangles sharing an edge", {0, 1, 2, 2, 1, 3}, true, {3, 2, 1, 0}},
        {"separate triangles", {0, 1, 2, 3, 4, 5}, true, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {"one triangle", {0, 1, 2}, true, {2, 0, 1}},
        {"a remainder is ignored", {0, 1, 2, 7, 8}, true, {2, 0, 1}},
        {"three triangles on one edge", {0, 1, 2, 1, 0, 3, 0, 1, 4}, false, {}},
        {"no triangles", {}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The 99 shows whether the output was touched: success replaces it, failure leaves it
        // alone.
        Indices out = {99};
        EXPECT_EQ(StripifyTriangles(c.triangles.data(), uint32_t(c.triangles.size()), out), c.ok);
        EXPECT_EQ(out, c.ok ? c.strip : Indices{99});
    }
}

// A strip of any triangle list draws exactly the input triangles with their winding.
TEST(TriangleStrips, StripOfAGridKeepsEveryTriangleAndItsWinding)
{
    for (int size : {1, 2, 3, 7})
    {
        SCOPED_TRACE(size);
        std::vector<uint32_t> list;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint32_t a = y * (size + 1) + x, b = a + 1, c = a + size + 1, d = c + 1;
                list.insert(list.end(), {a, b, c, c, b, d});
            }
        // A stray triangle that shares nothing.
        list.insert(list.end(), {1000, 1001, 1002});
        Indices strip;
        ASSERT_TRUE(StripifyTriangles(list.data(), uint32_t(list.size()), strip));
        EXPECT_EQ(CanonicalTriangles(StripToTriangles(strip)), CanonicalTriangles(Indices(list.begin(), list.end())));
        EXPECT_EQ(CountTrianglesInStrip(strip.data(), uint32_t(strip.size())), list.size() / 3);
        if (size == 7)
        {
            // Size 7 gives 99 triangles, or 297 indices, so the strip must stay under 148.
            EXPECT_LT(strip.size(), list.size() / 2) << "a grid strips into long runs";
        }
    }
}

TEST(TriangleStrips, RadixSortIsStableSignedAndChains)
{
    const uint32_t byTriangle[] = {2, 0, 1, 0, 2};
    const uint32_t byVertex[] = {5, 5, 0x80000001u, 3, 5};
    RadixSort sort;
    EXPECT_EQ(sort.Sort(byVertex, 5).GetRanks(), (std::vector<uint32_t>{2, 3, 0, 1, 4}));
    RadixSort chained;
    // Ranks are input positions in sorted order. The first sort gives 1, 3, 2, 0, 4; the second
    // puts the negative key and the 3 first and leaves the tied fives as 1, 0, 4. The main key
    // therefore goes last.
    EXPECT_EQ(chained.Sort(byTriangle, 5).Sort(byVertex, 5).GetRanks(), (std::vector<uint32_t>{2, 3, 1, 0, 4}));
}
} // namespace
