#pragma once
// Builds one mesh from sub-meshes of others, each placed by a matrix: merged
// into one sub-mesh, or one sub-mesh per instance (the form static batches draw).
#include <vector>

#include "Runtime/Numerics/Matrix4x4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;   // null: the instance is skipped
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
};

void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& output, bool mergeSubMeshes,
                   bool useMatrices);
