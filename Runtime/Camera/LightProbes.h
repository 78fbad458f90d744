#pragma once
// Blending baked spherical-harmonics probes at a position: the probes form a
// tetrahedral mesh whose outer faces reach to infinity along hull rays; the
// walk starts at the cell found last time and follows the smallest weight.

#include <vector>

#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Numerics/Vector4.h"

struct LightProbeTetrahedron
{
    // The fourth index is negative for an outer cell: -1 when its ray
    // polynomial is cubic, another negative value when at most quadratic.
    int indices[4];
    // Neighbour k lies across the face opposite corner k.
    int neighbors[4];
    // Inner cell: the inverse of (c0 - c3, c1 - c3, c2 - c3), column by
    // column, in the first nine. Outer cell: the ray polynomial's coefficients.
    float matrix[12];
};

struct LightProbeData
{
    std::vector<Vector3f> positions;
    // 27 per probe: nine RGB coefficients.
    std::vector<float> coefficients;
    std::vector<LightProbeTetrahedron> tetrahedra;
    std::vector<Vector3f> hullRays;
};

// Fills out with the probes' lighting at the position (zero when none
// applies). A start outside the cells uses *cachedCell when given; the cell
// found is stored back into it.
void InterpolateLightProbes(const LightProbeData& probes, const Vector3f& position, int* cachedCell, int startCell,
                            float out[27], Vector4f& weights);
// The cell that holds the position, or the last one reached within as many steps as cells.
int FindLightProbeTetrahedron(const LightProbeData& probes, const Vector3f& position, int start, Vector4f& weights);
Vector4f GetLightProbeWeights(const LightProbeData& probes, const Vector3f& position, int cell);
Vector4f GetInnerTetrahedronWeights(const LightProbeData& probes, const LightProbeTetrahedron& cell,
                                    const Vector3f& position);
Vector4f GetOuterCellWeights(const LightProbeData& probes, const LightProbeTetrahedron& cell, const Vector3f& position);
void SumLightProbeCoefficients(const LightProbeData& probes, const LightProbeTetrahedron& cell, const Vector4f& weights,
                               float out[27]);
