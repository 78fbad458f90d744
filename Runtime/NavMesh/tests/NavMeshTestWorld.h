#pragma once
// Navigation meshes built by Recast from geometry made in the test.

#include <vector>

#include <recastnavigation/DetourNavMesh.h>

struct OffMeshLink
{
    float start[3];
    float end[3];
    bool bothWays;
};

struct TestGeometry
{
    std::vector<float> vertices;
    std::vector<int> triangles;
    std::vector<OffMeshLink> links;

    // A quad at height y over [x0, x1] x [z0, z1], facing up.
    void AddFloor(float x0, float z0, float x1, float z1, float y);
    // A closed box over [x0, x1] x [z0, z1] from the ground up to height.
    void AddBox(float x0, float z0, float x1, float z1, float height);
};

// A 20 x 20 floor at height 0 with a box 4 wide, 8 deep and 3 high in its middle (x 8-12, z 6-14),
// and a one-way link from the box's top down to the floor in front of it.
TestGeometry FloorWithObstacle();

// A single-tile mesh of the geometry (agent radius 0.3, height 2, climb 0.4); owned by the caller.
dtNavMesh* BuildTestNavMesh(const TestGeometry& geometry);
