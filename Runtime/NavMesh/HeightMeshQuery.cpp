/*
 * Finds the ground height at a point on a navigation polygon. GetHeight lifts the point by the
 * vertical offset given to Init, then asks for one candidate from the polygon's detail triangles
 * and one from the height fields. Both searches receive the lifted point, so "nearest" and "below"
 * are measured from there and not from the caller's position. Init copies the list of records but
 * holds the query and the fields by pointer, so those have to stay alive while heights are asked
 * for.
 */
#include "Runtime/NavMesh/HeightMeshQuery.h"

#include <algorithm>
#include <cmath>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshQuery.h>

float HeightField::GetInterpolatedHeight(float u, float v) const
{
    // A cell needs two samples on each axis. The cast makes the product size_t, so a large map
    // does not overflow int.
    if (columns < 2 || rows < 2 || heights.size() < (size_t)columns * rows)
        return 0.0F;
    float fx = u * (columns - 1);
    float fz = v * (rows - 1);
    // The clamp puts the far edge into the last cell instead of reading past the row: with 5
    // columns, u = 1 gives fx = 4, ix = 3 and tx = 1.
    int ix = std::clamp((int)std::floor(fx), 0, columns - 2);
    int iz = std::clamp((int)std::floor(fz), 0, rows - 2);
    float tx = fx - ix;
    float tz = fz - iz;
    float h00 = heights[iz * columns + ix];
    float h10 = heights[iz * columns + ix + 1];
    float h01 = heights[(iz + 1) * columns + ix];
    float h11 = heights[(iz + 1) * columns + ix + 1];
    // The first branch is the triangle h00, h10, h11, the second h00, h01, h11; on the diagonal
    // both give the same height, so there is no step. With h00 = 0, h10 = 2, h11 = 4, tx = 0.75
    // and tz = 0.25 the result is 1.5 + 0.5 = 2.
    float h = tx > tz ? h00 + (h10 - h00) * tx + (h11 - h10) * tz
                      : h00 + (h11 - h01) * tx + (h01 - h00) * tz;
    return h * scale.y;
}

void HeightMeshQuery::Init(const dtNavMeshQuery* navQuery, const HeightFieldList* heightFields, float verticalOffset)
{
    m_NavQuery = navQuery;
    m_HeightFields = heightFields ? *heightFields : HeightFieldList();
    m_VerticalOffset = verticalOffset;
}

bool HeightMeshQuery::GetMeshHeight(dtPolyRef polygon, const float* q, float* height) const
{
    const dtNavMesh* mesh = m_NavQuery ? m_NavQuery->getAttachedNavMesh() : nullptr;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!mesh || dtStatusFailed(mesh->getTileAndPolyByRef(polygon, &tile, &poly)))
        return false;

    if (poly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
    {
        // Along a link the height follows the share of the way from one end to the other.
        const float* a = &tile->verts[poly->verts[0] * 3];
        const float* b = &tile->verts[poly->verts[1] * 3];
        float da = dtVdist(q, a);
        float db = dtVdist(q, b);
        // With da = 3 and db = 1 the share is 0.75, so ends at heights 2 and 6 give 5. The test
        // avoids 0 / 0 when both ends coincide with the point.
        float share = da + db > 0.0F ? da / (da + db) : 0.0F;
        *height = a[1] + (b[1] - a[1]) * share;
        return true;
    }

    // Detail meshes are indexed like the ground polygons. Links have none, which is why they are
    // answered above.
    const unsigned int polyIndex = (unsigned int)(poly - tile->polys);
    const dtPolyDetail& detail = tile->detailMeshes[polyIndex];
    bool found = false;
    for (int j = 0; j < detail.triCount; ++j)
    {
        const unsigned char* tri = &tile->detailTris[(detail.triBase + j) * 4];
        const float* v[3];
        for (int k = 0; k < 3; ++k)
        {
            // Low indices name the polygon's own corners, higher ones its extra detail vertices:
            // with 6 corners, index 8 is detail vertex vertBase + 2.
            if (tri[k] < poly->vertCount)
                v[k] = &tile->verts[poly->verts[tri[k]] * 3];
            else
                v[k] = &tile->detailVerts[(detail.vertBase + (tri[k] - poly->vertCount)) * 3];
        }
        float h;
        if (dtClosestHeightPointTriangle(q, v[0], v[1], v[2], h))
        {
            if (!found || std::fabs(h - q[1]) < std::fabs(*height - q[1]))
                *height = h;
            found = true;
        }
    }
    return found;
}

bool HeightMeshQuery::GetFieldHeight(const float* q, float* height) const
{
    bool found = false;
    for (const HeightFieldRecord& record : m_HeightFields)
    {
        const HeightField* field = record.heightField;
        if (!field || field->columns < 2 || field->rows < 2)
            continue;
        float u = (q[0] - record.origin.x) / ((field->columns - 1) * field->scale.x);
        float v = (q[2] - record.origin.z) / ((field->rows - 1) * field->scale.z);
        // Written as a negated test so that a NaN, such as 0 / 0 from a zero scale, is rejected
        // too.
        if (!(u >= 0.0F && u <= 1.0F && v >= 0.0F && v <= 1.0F))
            continue;
        float h = record.origin.y + field->GetInterpolatedHeight(u, v);
        // Only ground strictly below the lifted point counts, and the highest such ground wins.
        // With position height 1 and offset 0.5, a field at 1.3 is still found.
        if (h < q[1] && (!found || h > *height))
        {
            *height = h;
            found = true;
        }
    }
    return found;
}

dtStatus HeightMeshQuery::GetHeight(dtPolyRef polygon, const float* position, float* height) const
{
    const float raised[3] = { position[0], position[1] + m_VerticalOffset, position[2] };
    float meshHeight = 0.0F;
    float fieldHeight = 0.0F;
    bool hasMesh = GetMeshHeight(polygon, raised, &meshHeight);
    bool hasField = GetFieldHeight(raised, &fieldHeight);
    if (!hasMesh && !hasField)
    {
        *height = position[1];
        return DT_FAILURE;
    }
    if (hasMesh && hasField)
        *height = std::fabs(meshHeight - raised[1]) < std::fabs(fieldHeight - raised[1]) ? meshHeight : fieldHeight;
    else
        *height = hasMesh ? meshHeight : fieldHeight;
    return DT_SUCCESS;
}
