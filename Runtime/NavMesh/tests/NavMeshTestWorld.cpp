/*
 * Turns hand-made triangles into a Detour navigation mesh by running the Recast pipeline over
 * them. AddFloor and AddBox append quads through AddQuad, FloorWithObstacle combines them into a
 * ready scene with one link, and BuildTestNavMesh rasterizes and filters the triangles, then
 * reduces them to polygons and a single tile. Recast's intermediate results live in a RecastBuild
 * on the stack, while the finished tile data passes to the returned mesh.
 */
#include "Runtime/NavMesh/tests/NavMeshTestWorld.h"

#include <cmath>

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

namespace
{
const float kCellSize = 0.2F;
const float kCellHeight = 0.1F;
const float kAgentHeight = 2.0F;
const float kAgentRadius = 0.3F;
const float kAgentClimb = 0.4F;
const unsigned short kWalkableFlag = 1;

// Corners must run around the quad's edge in order, since the two triangles share the diagonal
// from corner 0 to corner 2. For a second quad base is 4, giving triangles 4, 6, 5 and 4, 7, 6.
void AddQuad(TestGeometry& g, const float (&corners)[4][3])
{
    int base = (int)g.vertices.size() / 3;
    for (const auto& c : corners)
        g.vertices.insert(g.vertices.end(), { c[0], c[1], c[2] });
    // Counter-clockwise seen from above, the winding Recast treats as facing up.
    g.triangles.insert(g.triangles.end(), { base, base + 2, base + 1, base, base + 3, base + 2 });
}

// Owns Recast's working objects, so that an early return from BuildTestNavMesh still frees them.
struct RecastBuild
{
    rcContext context{ false };
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* polys = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~RecastBuild()
    {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};
}

void TestGeometry::AddFloor(float x0, float z0, float x1, float z1, float y)
{
    const float corners[4][3] = { { x0, y, z0 }, { x1, y, z0 }, { x1, y, z1 }, { x0, y, z1 } };
    AddQuad(*this, corners);
}

void TestGeometry::AddBox(float x0, float z0, float x1, float z1, float height)
{
    AddFloor(x0, z0, x1, z1, height);
    // Upright faces have a normal with no upward part, so the 45 degree slope test leaves them
    // unwalkable whichever way they wind.
    const float sides[4][4][3] = {
        { { x0, 0, z0 }, { x0, height, z0 }, { x1, height, z0 }, { x1, 0, z0 } },
        { { x1, 0, z0 }, { x1, height, z0 }, { x1, height, z1 }, { x1, 0, z1 } },
        { { x1, 0, z1 }, { x1, height, z1 }, { x0, height, z1 }, { x0, 0, z1 } },
        { { x0, 0, z1 }, { x0, height, z1 }, { x0, height, z0 }, { x0, 0, z0 } },
    };
    for (const auto& side : sides)
        AddQuad(*this, side);
}

TestGeometry FloorWithObstacle()
{
    TestGeometry g;
    g.AddFloor(0, 0, 20, 20, 0);
    g.AddBox(8, 6, 12, 14, 3);
    g.links.push_back(OffMeshLink{ { 10, 3, 7 }, { 10, 0, 3 }, false });
    return g;
}

dtNavMesh* BuildTestNavMesh(const TestGeometry& geometry)
{
    const float* verts = geometry.vertices.data();
    const int vertCount = (int)geometry.vertices.size() / 3;
    const int* tris = geometry.triangles.data();
    const int triCount = (int)geometry.triangles.size() / 3;

    rcConfig cfg = {};
    cfg.cs = kCellSize;
    cfg.ch = kCellHeight;
    cfg.walkableSlopeAngle = 45.0F;
    // Recast counts these in cells, rounded to the strict side: height 2.0 / 0.1 gives 20, climb
    // 0.4 / 0.1 gives 4, and radius 0.3 / 0.2 = 1.5 goes up to 2, which keeps the mesh about 0.4
    // from walls.
    cfg.walkableHeight = (int)std::ceil(kAgentHeight / cfg.ch);
    cfg.walkableClimb = (int)std::floor(kAgentClimb / cfg.ch);
    cfg.walkableRadius = (int)std::ceil(kAgentRadius / cfg.cs);
    cfg.maxEdgeLen = (int)(12.0F / cfg.cs);
    cfg.maxSimplificationError = 1.3F;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.0F * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, vertCount, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    RecastBuild b;
    // Zero is RC_NULL_AREA. Marking writes just the triangles within the slope limit, so the rest
    // keep this value.
    std::vector<unsigned char> areas(triCount, 0);
    if (!rcCreateHeightfield(&b.context, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return nullptr;
    rcMarkWalkableTriangles(&b.context, cfg.walkableSlopeAngle, verts, vertCount, tris, triCount, areas.data());
    if (!rcRasterizeTriangles(&b.context, verts, vertCount, tris, areas.data(), triCount, *b.solid, cfg.walkableClimb))
        return nullptr;
    // This pass can turn spans walkable, while the next two clear them. Run later, it could bring
    // back ledges and low gaps they had removed.
    rcFilterLowHangingWalkableObstacles(&b.context, cfg.walkableClimb, *b.solid);
    rcFilterLedgeSpans(&b.context, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
    rcFilterWalkableLowHeightSpans(&b.context, cfg.walkableHeight, *b.solid);
    // Each stage reads what earlier ones produced, and the chain stops at the first failure.
    // Erosion comes before the regions so that polygon borders mark where the agent's centre may
    // go.
    if (!rcBuildCompactHeightfield(&b.context, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact)
        || !rcErodeWalkableArea(&b.context, cfg.walkableRadius, *b.compact)
        || !rcBuildDistanceField(&b.context, *b.compact)
        || !rcBuildRegions(&b.context, *b.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)
        || !rcBuildContours(&b.context, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours)
        || !rcBuildPolyMesh(&b.context, *b.contours, cfg.maxVertsPerPoly, *b.polys)
        || !rcBuildPolyMeshDetail(&b.context, *b.polys, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.detail))
        return nullptr;
    for (int i = 0; i < b.polys->npolys; ++i)
    {
        // Every walkable polygon goes to the default layer, area 0.
        b.polys->flags[i] = b.polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
        // Reset after the flag has been derived from the old area. Detour's query filter passes
        // over polygons whose flags are 0.
        b.polys->areas[i] = 0;
    }

    std::vector<float> linkVerts;
    std::vector<float> linkRadii;
    std::vector<unsigned short> linkFlags;
    std::vector<unsigned char> linkAreas, linkDirs;
    std::vector<unsigned int> linkIDs;
    for (size_t i = 0; i < geometry.links.size(); ++i)
    {
        const OffMeshLink& link = geometry.links[i];
        linkVerts.insert(linkVerts.end(), link.start, link.start + 3);
        linkVerts.insert(linkVerts.end(), link.end, link.end + 3);
        // Detour looks for ground within this radius of a link's ends, so an end farther than 0.3
        // sideways from the mesh stays unconnected.
        linkRadii.push_back(kAgentRadius);
        linkFlags.push_back(kWalkableFlag);
        linkAreas.push_back(2);
        linkDirs.push_back(link.bothWays ? DT_OFFMESH_CON_BIDIR : 0);
        // The id leads back to the link's index: 1000 is links[0], 1001 is links[1].
        linkIDs.push_back(1000 + (unsigned int)i);
    }

    dtNavMeshCreateParams params = {};
    params.verts = b.polys->verts;
    params.vertCount = b.polys->nverts;
    params.polys = b.polys->polys;
    params.polyAreas = b.polys->areas;
    params.polyFlags = b.polys->flags;
    params.polyCount = b.polys->npolys;
    params.nvp = b.polys->nvp;
    params.detailMeshes = b.detail->meshes;
    params.detailVerts = b.detail->verts;
    params.detailVertsCount = b.detail->nverts;
    params.detailTris = b.detail->tris;
    params.detailTriCount = b.detail->ntris;
    params.offMeshConVerts = linkVerts.data();
    params.offMeshConRad = linkRadii.data();
    params.offMeshConFlags = linkFlags.data();
    params.offMeshConAreas = linkAreas.data();
    params.offMeshConDir = linkDirs.data();
    params.offMeshConUserID = linkIDs.data();
    params.offMeshConCount = (int)geometry.links.size();
    params.walkableHeight = kAgentHeight;
    params.walkableRadius = kAgentRadius;
    params.walkableClimb = kAgentClimb;
    rcVcopy(params.bmin, b.polys->bmin);
    rcVcopy(params.bmax, b.polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    // Copies the arrays into one block, so the link vectors and b may go out of scope afterwards.
    // It fails when there are no polygons.
    if (!dtCreateNavMeshData(&params, &data, &size))
        return nullptr;
    dtNavMesh* mesh = dtAllocNavMesh();
    // With DT_TILE_FREE_DATA the mesh frees the block when it is destroyed. If init fails,
    // ownership stays here, hence the dtFree below.
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA)))
    {
        dtFree(data);
        dtFreeNavMesh(mesh);
        return nullptr;
    }
    return mesh;
}
