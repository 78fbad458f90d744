#pragma once
// The physics kit's collision meshes built from a mesh's geometry: cooked into
// memory streams right after loading, turned into kit meshes on awake, marked
// for rebuild when positions or indices change later.
#include <cstdint>
#include <vector>

#include "Runtime/Numerics/Vector3.h"

class Mesh;
class MemoryStream;
namespace pk
{
struct MeshData;
}

class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    ~CollisionMeshData() { Cleanup(); }
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    void CookFromMesh(Mesh& mesh);
    void AwakeFromLoad(int awakeMode);
    void MarkForRebuild();
    // Deletes streams not yet loaded and gives kit meshes back to the SDK.
    void Cleanup();
    // The kit's result; nothing is cooked for a mesh without vertices.
    static bool CookMesh(Mesh& mesh, bool convex, MemoryStream& stream);

    pk::MeshData* GetTriangleMesh() const { return m_TriangleMesh; }
    pk::MeshData* GetConvexMesh() const { return m_ConvexMesh; }
    const MemoryStream* GetTriangleStream() const { return m_TriangleStream; }
    const MemoryStream* GetConvexStream() const { return m_ConvexStream; }
    bool NeedsRebuild() const { return m_NeedsRebuild; }

private:
    bool HasAny() const { return m_TriangleMesh || m_ConvexMesh || m_TriangleStream || m_ConvexStream; }

    MemoryStream* m_TriangleStream = nullptr;
    MemoryStream* m_ConvexStream = nullptr;
    pk::MeshData* m_TriangleMesh = nullptr;
    pk::MeshData* m_ConvexMesh = nullptr;
    bool m_NeedsRebuild = false;
};

// Positions with exactly equal coordinates merged into the first of them, the
// triangles renumbered; remap gives each original vertex its welded index.
bool ExtractCollisionGeometry(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint16_t>& triangles,
                              std::vector<int>& remap);
