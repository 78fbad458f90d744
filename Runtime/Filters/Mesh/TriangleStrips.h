#pragma once
// Strip helpers: triangle j of a strip is (s[j], s[j+1], s[j+2]), odd ones with
// reversed winding; triangles with two equal indices only join strips.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template<class T>
uint32_t CountTrianglesInStrip(const T* strip, uint32_t count)
{
    uint32_t triangles = 0;
    for (uint32_t j = 0; j + 2 < count; ++j)
        if (strip[j] != strip[j + 1] && strip[j] != strip[j + 2] && strip[j + 1] != strip[j + 2])
            ++triangles;
    return triangles;
}

// The output holds CountTrianglesInStrip x 3 indices.
template<class T, class U>
void ConvertStripToTriangles(const T* strip, uint32_t count, U* out)
{
    for (uint32_t j = 0; j + 2 < count; ++j)
    {
        T a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (a == b || a == c || b == c)
            continue;
        if (j & 1)
            std::swap(a, b);
        *out++ = U(a);
        *out++ = U(b);
        *out++ = U(c);
    }
}

template<class T>
void AppendStripAsTriangles(const T* strip, uint32_t count, std::vector<int32_t>& list)
{
    std::size_t start = list.size();
    list.resize(start + std::size_t(CountTrianglesInStrip(strip, count)) * 3);
    if (list.size() > start)
        ConvertStripToTriangles(strip, count, &list[start]);
}

// Builds one strip over the triangle list (count / 3 triangles, a remainder is
// ignored). True and the strip in output when that works; false leaves output alone
// (an edge shared by three or more triangles is never stripped).
bool StripifyTriangles(const uint32_t* indices, uint32_t count, std::vector<int32_t>& output);
