#pragma once
// Builds triangle strips from an indexed triangle list: adjacency by shared
// edges, greedy strips grown both ways from the least connected triangles,
// then one strip joined with repeated indices.
#include <cstdint>
#include <vector>

// A stable LSD radix sort of 32-bit signed keys that yields ranks and can refine
// its previous order: sorting by A, then by B orders by (B, A).
class RadixSort
{
public:
    RadixSort& Sort(const uint32_t* keys, uint32_t count);
    const std::vector<uint32_t>& GetRanks() const { return m_Ranks; }

private:
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Scratch;
};

class TriangleAdjacency
{
public:
    enum : uint32_t { kOpen = 0xFFFFFFFFu };
    struct Triangle
    {
        uint32_t vertex[3];
        // Neighbour index in the low 30 bits, its slot of the shared edge in the top two.
        uint32_t link[3];
    };

    bool Build(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16);
    const std::vector<Triangle>& GetTriangles() const { return m_Triangles; }

    // Slot of the undirected edge (v0, v1): 0 first-second, 1 first-third, 2 second-third; -1 when absent.
    static int EdgeSlot(const Triangle& t, uint32_t v0, uint32_t v1);
    // Slot of the directed edge from -> to (first to second, third to first, second to third); -1 when absent.
    static int DirectedEdgeSlot(const Triangle& t, uint32_t from, uint32_t to);

private:
    std::vector<Triangle> m_Triangles;
};

class TriangleStripper
{
public:
    bool Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16);
    bool Compute();

    uint32_t GetStripCount() const { return uint32_t(m_Lengths.size()); }
    const std::vector<uint32_t>& GetLengths() const { return m_Lengths; }
    const std::vector<uint32_t>& GetIndices() const { return m_Indices; }

private:
    uint32_t FollowStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, int parity, std::vector<uint8_t>& used,
                         uint32_t* strip, uint32_t* triangles) const;
    uint32_t TrackStrip(uint32_t triangle);
    void JoinStrips();

    TriangleAdjacency m_Adjacency;
    std::vector<uint8_t> m_Used;
    std::vector<uint32_t> m_Lengths;
    std::vector<uint32_t> m_Indices;
};
