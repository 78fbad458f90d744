/*
 * Turns a triangle list into one strip. Init has TriangleAdjacency sort the edges to link
 * triangles that share one; Compute then takes triangles with the fewest neighbours first, lets
 * TrackStrip grow a strip from each one still unused, and has JoinStrips merge the results.
 * RadixSort serves both stages, and m_Used carries the claimed triangles from one strip to the
 * next. Init must succeed before Compute.
 */
#include "Runtime/Filters/Mesh/TriangleStripper.h"

#include <algorithm>
#include <new>

#include "Runtime/Filters/Mesh/TriangleStrips.h"

// --- RadixSort ---

RadixSort& RadixSort::Sort(const uint32_t* keys, uint32_t count)
{
    // A matching count keeps the ranks of the previous call, which is how successive sorts refine
    // one another; a new count starts from index order.
    if (m_Ranks.size() != count)
    {
        m_Ranks.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    // Keys already in order under the current ranks leave them untouched, ties included, just as
    // the stable passes would. Empty input also ends here.
    bool ordered = true;
    for (uint32_t i = 1; i < count && ordered; ++i)
        ordered = int32_t(keys[m_Ranks[i - 1]]) <= int32_t(keys[m_Ranks[i]]);
    if (ordered)
        return *this;

    m_Scratch.resize(count);
    for (int pass = 0; pass < 4; ++pass)
    {
        const int shift = pass * 8;
        uint32_t histogram[256] = {};
        for (uint32_t i = 0; i < count; ++i)
            ++histogram[(keys[i] >> shift) & 0xFF];
        if (histogram[(keys[0] >> shift) & 0xFF] == count)
            continue;
        uint32_t offsets[256];
        uint32_t running = 0;
        if (pass == 3)
        {
            // Signed keys: the negative ones (top byte 128 and above) come first.
            for (int b = 128; b < 256; ++b)
                offsets[b] = running, running += histogram[b];
            for (int b = 0; b < 128; ++b)
                offsets[b] = running, running += histogram[b];
        }
        else
        {
            for (int b = 0; b < 256; ++b)
                offsets[b] = running, running += histogram[b];
        }
        // Walking the current ranks in order and filling each bucket upwards keeps equal bytes in
        // their earlier order, on which the later passes depend.
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t rank = m_Ranks[i];
            m_Scratch[offsets[(keys[rank] >> shift) & 0xFF]++] = rank;
        }
        m_Ranks.swap(m_Scratch);
    }
    return *this;
}

// --- TriangleAdjacency ---

int TriangleAdjacency::EdgeSlot(const Triangle& t, uint32_t v0, uint32_t v1)
{
    const uint32_t a = t.vertex[0], b = t.vertex[1], c = t.vertex[2];
    if ((a == v0 && b == v1) || (a == v1 && b == v0))
        return 0;
    if ((a == v0 && c == v1) || (a == v1 && c == v0))
        return 1;
    if ((b == v0 && c == v1) || (b == v1 && c == v0))
        return 2;
    return -1;
}

int TriangleAdjacency::DirectedEdgeSlot(const Triangle& t, uint32_t from, uint32_t to)
{
    const uint32_t a = t.vertex[0], b = t.vertex[1], c = t.vertex[2];
    if (a == from && b == to)
        return 0;
    if (c == from && a == to)
        return 1;
    if (b == from && c == to)
        return 2;
    return -1;
}

bool TriangleAdjacency::Build(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16)
{
    try
    {
        m_Triangles.resize(triangleCount);
        std::vector<uint32_t> first(size_t(triangleCount) * 3), second(first.size()), owner(first.size());
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            Triangle& tri = m_Triangles[t];
            for (int k = 0; k < 3; ++k)
            {
                tri.vertex[k] = indices16 ? indices16[t * 3 + k] : indices32[t * 3 + k];
                tri.link[k] = kOpen;
            }
            const uint32_t pairs[3][2] = {{tri.vertex[0], tri.vertex[1]}, {tri.vertex[0], tri.vertex[2]},
                                          {tri.vertex[1], tri.vertex[2]}};
            for (int k = 0; k < 3; ++k)
            {
                // Putting the smaller vertex first gives both triangles the same key, whichever
                // way they run along the edge. Entry t * 3 + k belongs to slot k, numbered as in
                // EdgeSlot.
                first[t * 3 + k] = std::min(pairs[k][0], pairs[k][1]);
                second[t * 3 + k] = std::max(pairs[k][0], pairs[k][1]);
                owner[t * 3 + k] = t;
            }
        }
        if (first.empty())
            return true;

        RadixSort sort;
        const uint32_t edgeCount = uint32_t(first.size());
        // The last sort is the strongest: the order is by second, then first, then owner, so the
        // copies of one edge end up side by side.
        const std::vector<uint32_t>& order =
            sort.Sort(owner.data(), edgeCount).Sort(first.data(), edgeCount).Sort(second.data(), edgeCount).GetRanks();

        for (uint32_t i = 0; i < edgeCount;)
        {
            uint32_t end = i + 1;
            while (end < edgeCount && first[order[end]] == first[order[i]] && second[order[end]] == second[order[i]])
                ++end;
            if (end - i > 2)
                return false;
            if (end - i == 2)
            {
                const uint32_t e0 = order[i], e1 = order[i + 1];
                const uint32_t t0 = owner[e0], t1 = owner[e1];
                const int s0 = EdgeSlot(m_Triangles[t0], first[e0], second[e0]);
                const int s1 = EdgeSlot(m_Triangles[t1], first[e1], second[e1]);
                // Each side records the other's index and slot: triangle 5 with slot 2 becomes
                // 0x80000005. Slots stop at 2, so the top two bits are never both set and a link
                // cannot equal kOpen.
                m_Triangles[t0].link[s0] = t1 | (uint32_t(s1) << 30);
                m_Triangles[t1].link[s1] = t0 | (uint32_t(s0) << 30);
            }
            i = end;
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// --- TriangleStripper ---

bool TriangleStripper::Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16)
{
    m_Lengths.clear();
    m_Indices.clear();
    return m_Adjacency.Build(triangleCount, indices32, indices16);
}

// Walks across shared edges until the edge is open, the neighbour is used or its winding does not
// fit. The edge oldest-middle must belong to the first triangle. Returns the number of indices,
// two more than the triangles written.
uint32_t TriangleStripper::FollowStrip(uint32_t triangle, uint32_t oldest, uint32_t middle, int parity,
                                       std::vector<uint8_t>& used, uint32_t* strip, uint32_t* triangles) const
{
    const std::vector<TriangleAdjacency::Triangle>& all = m_Adjacency.GetTriangles();
    uint32_t length = 2, used_count = 0;
    strip[0] = oldest;
    strip[1] = middle;
    for (;;)
    {
        const TriangleAdjacency::Triangle& t = all[triangle];
        uint32_t newest = t.vertex[0];
        for (uint32_t v : t.vertex)
            if (v != oldest && v != middle)
                newest = v;
        strip[length++] = newest;
        triangles[used_count++] = triangle;
        used[triangle] = 1;

        const int slot = TriangleAdjacency::EdgeSlot(t, middle, newest);
        if (slot < 0 || t.link[slot] == TriangleAdjacency::kOpen)
            break;
        parity ^= 1;
        const uint32_t next = t.link[slot] & 0x3FFFFFFFu;
        // At parity 0 the neighbour must run from middle to newest, at parity 1 the other way.
        // Entering (0, 1, 2) by 0, 1 at parity 0 makes the next parity 1, so the neighbour must
        // hold 2 to 1: (2, 1, 3) does, and the strip becomes 0 1 2 3.
        const bool holds = parity == 0 ? TriangleAdjacency::DirectedEdgeSlot(all[next], middle, newest) >= 0
                                       : TriangleAdjacency::DirectedEdgeSlot(all[next], newest, middle) >= 0;
        if (used[next] || !holds)
            break;
        oldest = middle;
        middle = newest;
        triangle = next;
    }
    return length;
}

// Tries the triangle's three edges as starts and commits only the longest strip. Returns the
// triangles consumed, at least one, which keeps Compute's loop advancing.
uint32_t TriangleStripper::TrackStrip(uint32_t triangle)
{
    const TriangleAdjacency::Triangle& t = m_Adjacency.GetTriangles()[triangle];
    const uint32_t a = t.vertex[0], b = t.vertex[1], c = t.vertex[2];
    const uint32_t starts[3][2] = {{a, b}, {c, a}, {b, c}};
    const size_t capacity = m_Used.size() + 2;

    std::vector<uint32_t> bestStrip, bestTriangles;
    uint32_t bestLength = 0, bestForward = 0;
    std::vector<uint32_t> strip(capacity * 2), triangles(capacity * 2);
    for (const auto& start : starts)
    {
        // Each attempt marks a copy, so triangles of a losing attempt stay free, while the
        // backward walk still sees those the forward walk took.
        std::vector<uint8_t> used = m_Used;
        const uint32_t forward = FollowStrip(triangle, start[0], start[1], 0, used, strip.data(), triangles.data());
        std::reverse(strip.begin(), strip.begin() + forward);
        std::reverse(triangles.begin(), triangles.begin() + (forward - 2));
        // After the reversal the start triangle lies at the end. This walk rewrites its three
        // indices in place and goes on across the edge the forward walk started from, at parity 1
        // because the triangle is now read in reverse.
        const uint32_t backward = FollowStrip(triangle, strip[forward - 3], strip[forward - 2], 1, used,
                                              strip.data() + forward - 3, triangles.data() + forward - 3);
        // Both walks count the start triangle's three indices: 5 forward and 4 backward make 6
        // indices, or 4 triangles.
        const uint32_t length = forward + backward - 3;
        if (length > bestLength)
        {
            bestLength = length;
            bestForward = forward;
            bestStrip.assign(strip.begin(), strip.begin() + length);
            bestTriangles.assign(triangles.begin(), triangles.begin() + (length - 2));
        }
    }

    for (uint32_t used : bestTriangles)
        m_Used[used] = 1;
    // For one or two triangles, swapping the middle indices flips the winding without an extra
    // index.
    if (bestForward & 1)
    {
        // An odd forward part leaves the first triangle with the odd winding.
        if (bestLength == 3 || bestLength == 4)
            std::swap(bestStrip[1], bestStrip[2]);
        else
        {
            // Reversal alone flips the windings only when the length is odd. An even length, such
            // as 6 with a forward part of 5, also needs the first index doubled to shift the
            // triangles by one place.
            std::reverse(bestStrip.begin(), bestStrip.end());
            if ((bestLength - bestForward) & 1)
                bestStrip.insert(bestStrip.begin(), bestStrip.front());
        }
    }
    m_Indices.insert(m_Indices.end(), bestStrip.begin(), bestStrip.end());
    m_Lengths.push_back(uint32_t(bestStrip.size()));
    return bestLength - 2;
}

void TriangleStripper::JoinStrips()
{
    if (m_Lengths.size() < 2)
        return;
    std::vector<uint32_t> joined;
    joined.reserve(m_Indices.size() + m_Lengths.size() * 3);
    size_t offset = 0;
    for (size_t s = 0; s < m_Lengths.size(); ++s)
    {
        const uint32_t* strip = m_Indices.data() + offset;
        uint32_t length = m_Lengths[s];
        offset += length;
        if (s > 0)
        {
            // A strip must start at an even position to keep its winding. Joining 4 5 6 to 0 1 2
            // gives 0 1 2 2 4 4 4 5 6, where it starts at index 6.
            const bool odd = (joined.size() & 1) != 0;
            joined.push_back(joined.back());
            joined.push_back(strip[0]);
            if (odd)
            {
                // A strip that opens with a doubled index brings its own filler; skipping one copy
                // leaves the rest at positions of unchanged parity.
                if (length > 1 && strip[1] == strip[0])
                    ++strip, --length;
                else
                    joined.push_back(strip[0]);
            }
        }
        joined.insert(joined.end(), strip, strip + length);
    }
    m_Indices.swap(joined);
    m_Lengths.assign(1, uint32_t(m_Indices.size()));
}

bool TriangleStripper::Compute()
{
    try
    {
        const std::vector<TriangleAdjacency::Triangle>& all = m_Adjacency.GetTriangles();
        const uint32_t count = uint32_t(all.size());
        m_Used.assign(count, 0);
        m_Lengths.clear();
        m_Indices.clear();
        if (count == 0)
            return true;
        std::vector<uint32_t> linked(count);
        for (uint32_t t = 0; t < count; ++t)
            for (uint32_t link : all[t].link)
                linked[t] += link != TriangleAdjacency::kOpen ? 1 : 0;
        RadixSort sort;
        const std::vector<uint32_t>& order = sort.Sort(linked.data(), count).GetRanks();

        uint32_t done = 0, position = 0;
        while (done < count)
        {
            // Marks are not cleared during the loop, so position need not go back, and done <
            // count means an unused triangle remains ahead.
            while (m_Used[order[position]])
                ++position;
            done += TrackStrip(order[position]);
        }
        JoinStrips();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool StripifyTriangles(const uint32_t* indices, uint32_t count, std::vector<int32_t>& output)
{
    TriangleStripper stripper;
    // An empty list computes successfully but yields no strip, so the strip count refuses it. The
    // output is written only after these checks.
    if (!stripper.Init(count / 3, indices, nullptr) || !stripper.Compute() || stripper.GetStripCount() != 1)
        return false;
    const std::vector<uint32_t>& strip = stripper.GetIndices();
    output.assign(strip.begin(), strip.end());
    return true;
}
