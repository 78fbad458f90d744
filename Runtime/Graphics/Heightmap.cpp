/*
 * Stores the samples column by column and turns them into heights by scaling and by interpolating
 * within a cell's two triangles.
 */
#include "Runtime/Graphics/Heightmap.h"
#include <algorithm>

// Negative resolutions become 0. The array is sized from the parameters because it is initialised
// before the resolution members.
Heightmap::Heightmap(int resolutionX, int resolutionZ, const Vector3f& scale)
    : m_Heights((size_t)std::max(resolutionX, 0) * std::max(resolutionZ, 0), 0),
      m_ResolutionX(std::max(resolutionX, 0)), m_ResolutionZ(std::max(resolutionZ, 0)), m_Scale(scale)
{
}

void Heightmap::SetHeight(int x, int z, int16_t sample)
{
    if (x >= 0 && x < m_ResolutionX && z >= 0 && z < m_ResolutionZ)
        m_Heights[(size_t)z + (size_t)x * m_ResolutionZ] = sample;
}

Vector3f Heightmap::GetSize() const
{
    // n samples span n - 1 cells, so 513 samples spaced 2 apart measure 1024.
    return Vector3f((m_ResolutionX - 1) * m_Scale.x, m_Scale.y, (m_ResolutionZ - 1) * m_Scale.z);
}

float Heightmap::GetHeight(int x, int z) const
{
    if (m_Heights.empty())
        return 0.0f;
    x = std::clamp(x, 0, m_ResolutionX - 1);
    z = std::clamp(z, 0, m_ResolutionZ - 1);
    return m_Heights[(size_t)z + (size_t)x * m_ResolutionZ] * (m_Scale.y / kMaxHeight);
}

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    // At u = 1 the cell starts on the last column; GetHeight clamps the neighbour beyond it.
    const float fx = u * (m_ResolutionX - 1);
    const int ix = (int)fx;
    const float dx = fx - ix;
    const float fz = v * (m_ResolutionZ - 1);
    const int iz = (int)fz;
    const float dz = fz - iz;
    const float h00 = GetHeight(ix, iz);
    const float h11 = GetHeight(ix + 1, iz + 1);
    // Chooses the triangle through (x + 1, z). With h00 = 0, h10 = 10, h11 = 30, dx = 0.75 and dz
    // = 0.25 the height is 7.5 + 5 = 12.5.
    if (dx > dz)
    {
        const float h10 = GetHeight(ix + 1, iz);
        return h00 + dx * (h10 - h00) + dz * (h11 - h10);
    }
    const float h01 = GetHeight(ix, iz + 1);
    return h00 + dx * (h11 - h01) + dz * (h01 - h00);
}
