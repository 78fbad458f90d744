/*
 * Checks how heights are sampled from a single height field and how a query chooses between the
 * navigation mesh and a list of fields. The fixture builds one mesh and one Detour query for the
 * suite and looks up polygon references by position. The mesh tests then set up their own
 * HeightMeshQuery on that shared pair and compare both status and height.
 */
#include <gtest/gtest.h>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/tests/NavMeshTestWorld.h"

namespace
{
class HeightMeshQueryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Mesh = BuildTestNavMesh(FloorWithObstacle());
        s_Query = dtAllocNavMeshQuery();
        s_Query->init(s_Mesh, 256);
    }
    static void TearDownTestSuite()
    {
        // The query works on the mesh, so it is freed first.
        dtFreeNavMeshQuery(s_Query);
        dtFreeNavMesh(s_Mesh);
    }

    // Returns 0 when no polygon lies within half a unit of the point on each axis, which also
    // keeps the floor at 0 and the box top at 3 apart.
    static dtPolyRef PolygonAt(float x, float y, float z)
    {
        const float p[3] = { x, y, z };
        const float extents[3] = { 0.5F, 0.5F, 0.5F };
        dtQueryFilter filter;
        dtPolyRef ref = 0;
        s_Query->findNearestPoly(p, extents, &filter, &ref, nullptr);
        return ref;
    }
    static dtPolyRef OffMeshPolygon()
    {
        // The cast picks the const overload of getTile, as Detour keeps the other one private.
        const dtMeshTile* tile = static_cast<const dtNavMesh*>(s_Mesh)->getTile(0);
        // The tile's base reference has polygon index 0, so or-ing in offMeshBase gives its first
        // off-mesh connection.
        return s_Mesh->getPolyRefBase(tile) | (dtPolyRef)tile->header->offMeshBase;
    }

    static dtNavMesh* s_Mesh;
    static dtNavMeshQuery* s_Query;
};
dtNavMesh* HeightMeshQueryTest::s_Mesh = nullptr;
dtNavMeshQuery* HeightMeshQueryTest::s_Query = nullptr;
}

TEST(HeightFieldSamples, InterpolateOnTheCellTriangleOfTheirSideOfTheDiagonal)
{
    HeightField field;
    field.columns = 2;
    field.rows = 2;
    field.scale = Vector3f(1, 2, 1);
    field.heights = { 0, 0, 0, 1 };  // only the corner opposite the first one is raised
    struct Case { float u, v, expected; };
    // The raised corner is 1 x 2 = 2 high and the cell splits along the diagonal to it, so the
    // height is twice the smaller of u and v: 0.5 at (0.75, 0.25), where bilinear blending would
    // give 0.375.
    const Case cases[] = { { 0.75F, 0.25F, 0.5F }, { 0.25F, 0.75F, 0.5F }, { 1, 1, 2 }, { 0, 0, 0 }, { 0.5F, 0.5F, 1 } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, field.GetInterpolatedHeight(c.u, c.v)) << c.u << ", " << c.v;
}

TEST_F(HeightMeshQueryTest, HeightsComeFromTheNearerOfMeshAndFieldsAndFallBackToTheAskedHeight)
{
    ASSERT_NE(nullptr, s_Mesh);
    const dtPolyRef floor = PolygonAt(2, 0, 2);
    const dtPolyRef boxTop = PolygonAt(10, 3, 10);
    const dtPolyRef link = OffMeshPolygon();
    ASSERT_NE(0u, floor);
    ASSERT_NE(0u, boxTop);
    ASSERT_NE(floor, boxTop);

    // A flat field 1.0 high over x, z in [0, 4] and a second one 1.6 high over the same ground.
    HeightField flat;
    flat.columns = 3;
    flat.rows = 3;
    flat.scale = Vector3f(2, 1, 2);
    flat.heights.assign(9, 1.0F);
    HeightField higher = flat;
    higher.heights.assign(9, 0.6F);
    const HeightFieldList fields = { { Vector3f(0, 0, 0), &flat }, { Vector3f(0, 1, 0), &higher }, { Vector3f(0, 0, 0), nullptr } };

    struct Case
    {
        const char* what;
        dtPolyRef polygon;
        float x, y, z;
        bool withFields;
        dtStatus status;
        float height;
    };
    // Init's 0.42 raises the asked point: from y 1.5 it reaches 1.92, above the field at 1.6,
    // while from 0.1 it reaches 0.52, below both fields, so the floor wins.
    const Case cases[] = {
        { "floor polygon alone", floor, 2, 0.3F, 2, false, DT_SUCCESS, 0.0F },
        { "box top", boxTop, 10, 3.2F, 10, false, DT_SUCCESS, 3.0F },
        { "field nearer than the floor", floor, 2, 1.0F, 2, true, DT_SUCCESS, 1.0F },
        { "highest field below the raised point", floor, 2, 1.5F, 2, true, DT_SUCCESS, 1.6F },
        { "floor nearer than a field above the raised point", floor, 2, 0.1F, 2, true, DT_SUCCESS, 0.0F },
        { "the far edge u = 1 lies in the field", 0, 4, 1.5F, 3, true, DT_SUCCESS, 1.6F },
        { "outside every field without a polygon", 0, 6, 1.25F, 6, true, DT_FAILURE, 1.25F },
        { "no polygon and no fields", 0, 2, 0.7F, 2, false, DT_FAILURE, 0.7F },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeightMeshQuery query;
        query.Init(s_Query, c.withFields ? &fields : nullptr, 0.42F);
        const float p[3] = { c.x, c.y, c.z };
        // An impossible start value shows that the height is written even when the status is a
        // failure.
        float height = -99.0F;
        EXPECT_EQ(c.status, query.GetHeight(c.polygon, p, &height));
        EXPECT_NEAR(c.height, height, 0.15F);
    }

    // Along the link the height follows the share of the way between its ends, which the mesh
    // snapped onto the polygons they join.
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    ASSERT_EQ(DT_SUCCESS, s_Mesh->getTileAndPolyByRef(link, &tile, &poly));
    ASSERT_EQ(DT_POLYTYPE_OFFMESH_CONNECTION, poly->getType());
    const float* a = &tile->verts[poly->verts[0] * 3];
    const float* b = &tile->verts[poly->verts[1] * 3];
    EXPECT_NEAR(3.0F, a[1], 0.15F);
    EXPECT_NEAR(0.0F, b[1], 0.15F);
    HeightMeshQuery query;
    query.Init(s_Query, nullptr, 0.0F);
    const float quarter[3] = { 10, 2.25F, 6 };
    float height = 0.0F;
    ASSERT_EQ(DT_SUCCESS, query.GetHeight(link, quarter, &height));
    float da = dtVdist(quarter, a);
    float db = dtVdist(quarter, b);
    // Equal distances would give the mean of both ends; otherwise the nearer end weighs more.
    EXPECT_NEAR(a[1] + (b[1] - a[1]) * da / (da + db), height, 1e-4F);
}
