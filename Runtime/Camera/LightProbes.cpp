/*
 * Finds the mesh cell that holds a point and blends the probes at its corners by barycentric
 * weights. InterpolateLightProbes drives the work: FindLightProbeTetrahedron walks from cell to
 * cell, asking GetLightProbeWeights for weights at each step, and SumLightProbeCoefficients then
 * adds up the corners of the cell reached. Both weight functions point the way onward through a
 * negative weight, so the walk needs no geometry of its own.
 */
#include "Runtime/Camera/LightProbes.h"

#include <cmath>
#include <cstring>

namespace
{
bool IsOuter(const LightProbeTetrahedron& cell)
{
    return cell.indices[3] < 0;
}

// Solves for the distance t along the hull rays at which the moved outer triangle's plane contains
// p. Each polynomial coefficient is linear in p: b is m[0], m[3] and m[6] dotted with p, plus
// m[9].
double RayParameter(const LightProbeTetrahedron& cell, const Vector3f& p)
{
    const float* m = cell.matrix;
    // The twelve floats are counted from 8 in the polynomial's formulas.
    auto at = [m](int index) { return double(m[index - 8]); };
    double a = at(9) * p.x + at(12) * p.y + at(15) * p.z + at(18);
    double b = at(8) * p.x + at(11) * p.y + at(14) * p.z + at(17);
    double c = at(10) * p.x + at(13) * p.y + at(16) * p.z + at(19);
    if (cell.indices[3] == -1)
    {
        // Cubic t^3 + b*t^2 + a*t + c = 0, with t = s - e removing the square term. For b = 0, a =
        // 0, c = -8: g = -4, h = 16, i = 2, so t = 2.
        double e = b / 3.0;
        double f = a / 3.0 - e * e;
        double g = e * e * e - a * e / 2.0 + c / 2.0;
        double h = f * f * f + g * g;
        if (h >= 0.0)
        {
            double i = std::cbrt(std::sqrt(h) - g);
            return -e - f / i + i;
        }
        // A negative h means three real roots and forces f below zero, so the square roots are
        // defined. This picks the largest: t^3 - 7t + 6 has roots -3, 1 and 2, and gives 2.
        return 2.0 * std::sqrt(-f) * std::cos(std::acos(-g / std::sqrt(-f * f * f)) / 3.0) - e;
    }
    // A vanishing b would divide by zero below, so the equation is solved as a*t + c = 0, or gives
    // 0 when a vanishes too.
    if (std::fabs(b) < 1e-5)
        return std::fabs(a) > 1e-5 ? -c / a : 0.0;
    double discriminant = a * a - 4.0 * b * c;
    if (discriminant < 0.0)
        return 0.0;
    return (std::sqrt(discriminant) - a) / (2.0 * b);
}
} // namespace

Vector4f GetInnerTetrahedronWeights(const LightProbeData& probes, const LightProbeTetrahedron& cell,
                                    const Vector3f& position)
{
    Vector3f q = position - probes.positions[cell.indices[3]];
    const float* m = cell.matrix;
    // Column-major 3x3: element (row r, column c) at m[c * 3 + r].
    float w0 = m[0] * q.x + m[3] * q.y + m[6] * q.z;
    float w1 = m[1] * q.x + m[4] * q.y + m[7] * q.z;
    float w2 = m[2] * q.x + m[5] * q.y + m[8] * q.z;
    // The four weights sum to one, so the fourth corner takes what the other three leave.
    return Vector4f(w0, w1, w2, 1.0F - w0 - w1 - w2);
}

Vector4f GetOuterCellWeights(const LightProbeData& probes, const LightProbeTetrahedron& cell, const Vector3f& position)
{
    const Vector3f& c0 = probes.positions[cell.indices[0]];
    const Vector3f& c1 = probes.positions[cell.indices[1]];
    const Vector3f& c2 = probes.positions[cell.indices[2]];
    // The point lies on the inner side of the hull triangle. A lone -1 in the fourth weight sends
    // the walk through neighbors[3].
    if (Dot(Cross(c2 - c0, c1 - c0), position - c0) < 0.0F)
        return Vector4f(0, 0, 0, -1);
    float t = float(RayParameter(cell, position));
    Vector3f p0 = c0 + probes.hullRays[cell.indices[0]] * t;
    Vector3f p1 = c1 + probes.hullRays[cell.indices[1]] * t;
    Vector3f p2 = c2 + probes.hullRays[cell.indices[2]] * t;
    Vector3f normal = Cross(p1 - p0, p2 - p0);
    // Project onto the plane where the triangle's normal is largest.
    int drop = 0;
    float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (ay > ax && ay >= az)
        drop = 1;
    else if (az > ax && az > ay)
        drop = 2;
    // Dropping one axis keeps barycentric ratios, and dropping the normal's largest one keeps the
    // projected area, and so the denominator, away from zero.
    auto project = [drop](const Vector3f& v, float& u, float& w) {
        u = drop == 0 ? v.y : v.x;
        w = drop == 2 ? v.y : v.z;
    };
    float x0, y0, x1, y1, x2, y2, px, py;
    project(p0, x0, y0);
    project(p1, x1, y1);
    project(p2, x2, y2);
    project(position, px, py);
    float denominator = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
    if (denominator == 0.0F)
        return Vector4f(0, 0, 0, -1);
    float b0 = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) / denominator;
    float b1 = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) / denominator;
    // The fourth weight stays zero, so a negative weight here can only send the walk across faces
    // 0 to 2.
    return Vector4f(b0, b1, 1.0F - b0 - b1, 0.0F);
}

Vector4f GetLightProbeWeights(const LightProbeData& probes, const Vector3f& position, int cell)
{
    const LightProbeTetrahedron& tetrahedron = probes.tetrahedra[cell];
    return IsOuter(tetrahedron) ? GetOuterCellWeights(probes, tetrahedron, position)
                                : GetInnerTetrahedronWeights(probes, tetrahedron, position);
}

int FindLightProbeTetrahedron(const LightProbeData& probes, const Vector3f& position, int start, Vector4f& weights)
{
    int count = int(probes.tetrahedra.size());
    int cell = (start < 0 || start >= count) ? 0 : start;
    for (int step = 0; step < count; ++step)
    {
        weights = GetLightProbeWeights(probes, position, cell);
        if (weights.x >= 0.0F && weights.y >= 0.0F && weights.z >= 0.0F && weights.w >= 0.0F)
            return cell;
        int across;
        // The most negative weight names the face to cross: (0.5, -0.2, 0.4, 0.3) leads to
        // neighbors[1]. On a tie the later corner wins.
        if (weights.x < weights.y && weights.x < weights.z && weights.x < weights.w)
            across = 0;
        else if (weights.y < weights.z && weights.y < weights.w)
            across = 1;
        else if (weights.z < weights.w)
            across = 2;
        else
            across = 3;
        int next = probes.tetrahedra[cell].neighbors[across];
        if (next < 0 || next >= count)
            return cell;
        cell = next;
    }
    return cell;
}

void SumLightProbeCoefficients(const LightProbeData& probes, const LightProbeTetrahedron& cell, const Vector4f& weights,
                               float out[27])
{
    const float w[4] = { weights.x, weights.y, weights.z, weights.w };
    // An outer cell's fourth index is negative and must not be used to reach coefficients. The
    // sums are added to out, so the caller clears it first.
    int corners = IsOuter(cell) ? 3 : 4;
    for (int corner = 0; corner < corners; ++corner)
    {
        const float* source = &probes.coefficients[size_t(cell.indices[corner]) * 27];
        for (int k = 0; k < 27; ++k)
            out[k] += w[corner] * source[k];
    }
}

void InterpolateLightProbes(const LightProbeData& probes, const Vector3f& position, int* cachedCell, int startCell,
                            float out[27], Vector4f& weights)
{
    std::memset(out, 0, sizeof(float) * 27);
    int count = int(probes.tetrahedra.size());
    if (count == 0)
    {
        if (cachedCell)
            *cachedCell = -1;
        weights = Vector4f(0, 0, 0, 0);
        return;
    }
    // A valid startCell takes precedence over the cache. A stale cached value is tolerated,
    // because the walk replaces an index out of range with 0.
    if ((startCell < 0 || startCell >= count) && cachedCell)
        startCell = *cachedCell;
    int cell = FindLightProbeTetrahedron(probes, position, startCell, weights);
    if (cell < 0 || cell >= count)
        return;
    if (cachedCell)
        *cachedCell = cell;
    SumLightProbeCoefficients(probes, probes.tetrahedra[cell], weights, out);
}
