#pragma once
// A grid of 16-bit height samples with a world-space scale: its world size,
// one sample's height, and the height between samples interpolated over the
// two triangles of a cell (split along the diagonal from (x, z) to
// (x + 1, z + 1)). The physics code places points on terrain with it.
#include "Runtime/Numerics/Vector3.h"
#include <cstdint>
#include <vector>

class Heightmap
{
public:
    // A sample of 32766 stands for the full height scale y.
    static const int kMaxHeight = 32766;

    Heightmap() = default;
    Heightmap(int resolutionX, int resolutionZ, const Vector3f& scale);

    // The sample of column x and row z sits at z + x * resolution z.
    void SetHeight(int x, int z, int16_t sample);

    Vector3f GetSize() const;
    // Column and row are clamped into the grid.
    float GetHeight(int x, int z) const;
    // u and v run from 0 to 1 across the map.
    float GetInterpolatedHeight(float u, float v) const;

    int GetResolutionX() const { return m_ResolutionX; }
    int GetResolutionZ() const { return m_ResolutionZ; }
    const Vector3f& GetScale() const { return m_Scale; }

private:
    std::vector<int16_t> m_Heights;
    int m_ResolutionX = 0, m_ResolutionZ = 0;
    Vector3f m_Scale = Vector3f(1, 1, 1);
};
