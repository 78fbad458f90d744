#pragma once
// Exact ground heights on the navigation mesh: the polygon's detail triangles and the scene's
// height fields, whichever lies nearer to the asked point.

#include <vector>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourStatus.h>

#include "Runtime/Numerics/Vector3.h"

class dtNavMeshQuery;

// A height map of columns x rows samples (row after row, along x then z) with a scale per axis.
struct HeightField
{
    int columns = 0;
    int rows = 0;
    Vector3f scale = Vector3f(1.0F, 1.0F, 1.0F);
    std::vector<float> heights;

    // The height at normalised (u, v) in [0, 1], interpolated on one triangle of the cell; the
    // cell is split along the diagonal from its first corner to the opposite one.
    float GetInterpolatedHeight(float u, float v) const;
};

// Where a height field lies in the world; a record without a field is ignored.
struct HeightFieldRecord
{
    Vector3f origin;
    const HeightField* heightField = nullptr;
};
typedef std::vector<HeightFieldRecord> HeightFieldList;

class HeightMeshQuery
{
public:
    virtual ~HeightMeshQuery() {}

    void Init(const dtNavMeshQuery* navQuery, const HeightFieldList* heightFields, float verticalOffset);
    // Follows the crowd onto its new query when the crowd is rebuilt larger.
    void SetNavQuery(const dtNavMeshQuery* navQuery) { m_NavQuery = navQuery; }

    // The ground height below or near position on the polygon; failure (with position's own
    // height) when neither the mesh nor a height field gives one.
    virtual dtStatus GetHeight(dtPolyRef polygon, const float* position, float* height) const;

private:
    bool GetMeshHeight(dtPolyRef polygon, const float* raised, float* height) const;
    bool GetFieldHeight(const float* raised, float* height) const;

    const dtNavMeshQuery* m_NavQuery = nullptr;
    HeightFieldList m_HeightFields;
    float m_VerticalOffset = 0.0F;
};
