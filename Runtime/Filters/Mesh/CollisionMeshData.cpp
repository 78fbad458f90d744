/*
 * Turns a mesh into collision data for the physics library. Geometry is gathered from all
 * submeshes as one triangle list, welded and cooked into a stream; AwakeFromLoad later turns the
 * stream into a library mesh and discards it. Triangle and convex data go through the same steps
 * separately, each made only if the mesh's usage flags ask for it. Cleanup gives back both streams
 * and library meshes.
 */
#include "Runtime/Filters/Mesh/CollisionMeshData.h"

#include <map>
#include <tuple>

#include "External/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"

namespace
{
// Separate bits of the awakeMode argument, so both can be set at once.
const int kAwakeFromLoadAfterCooking = 1;
const int kAwakeFromLoadCreateKitMeshes = 2;

// Merges vertices whose coordinates compare equal; there is no tolerance. Vertices A, B, A become
// A, B with remap 0, 1, 0, and the triangle indices are rewritten to match. The first occurrence
// fixes the order, and remap has one entry per original vertex.
void WeldVertexArray(std::vector<Vector3f>& vertices, std::vector<uint16_t>& triangles, std::vector<int>& remap)
{
    std::map<std::tuple<float, float, float>, int> first;
    std::vector<Vector3f> welded;
    remap.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const Vector3f& v = vertices[i];
        auto inserted = first.emplace(std::make_tuple(v.x, v.y, v.z), int(welded.size()));
        if (inserted.second)
            welded.push_back(v);
        remap[i] = inserted.first->second;
    }
    for (uint16_t& index : triangles)
        index = uint16_t(remap[index]);
    vertices.swap(welded);
}
}

bool ExtractCollisionGeometry(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint16_t>& triangles,
                              std::vector<int>& remap)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    vertices.resize(mesh.GetVertexCount());
    mesh.GetVertices(vertices.data());
    triangles.clear();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const uint16_t* indices = mesh.GetSubMeshIndices(s);
        if (!indices || subMesh.indexCount == 0)
            continue;
        if (subMesh.isTriStrip)
        {
            // Each submesh appends to the shared list, so the strip's triangles are written from
            // the old end onward.
            size_t start = triangles.size();
            triangles.resize(start + size_t(CountTrianglesInStrip(indices, subMesh.indexCount)) * 3);
            // A strip may yield no triangles, and then there is no element at start to point to.
            if (triangles.size() > start)
                ConvertStripToTriangles(indices, subMesh.indexCount, &triangles[start]);
        }
        else
            triangles.insert(triangles.end(), indices, indices + subMesh.indexCount);
    }
    WeldVertexArray(vertices, triangles, remap);
    return true;
}

// Returns false for a mesh without vertices, with nothing written to the stream; otherwise the
// result is that of the cooking call.
bool CollisionMeshData::CookMesh(Mesh& mesh, bool convex, MemoryStream& stream)
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> triangles;
    std::vector<int> remap;
    if (!ExtractCollisionGeometry(mesh, vertices, triangles, remap))
        return false;
    // A single triangle is cooked as two copies of it.
    if (triangles.size() == 3)
        triangles.insert(triangles.end(), triangles.begin(), triangles.end());

    pk::TriangleMeshDesc desc;
    desc.numVertices = uint32_t(vertices.size());
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.points = vertices.data();
    // Convex cooking gets the points alone; the triangles are filled in only for the triangle
    // mesh.
    if (convex)
        return pk::CookConvexMesh(desc, stream);
    desc.numTriangles = uint32_t(triangles.size() / 3);
    // Three 16-bit indices take 3 * 2 = 6 bytes.
    desc.triangleStrideBytes = 6;
    desc.triangles = triangles.data();
    desc.sixteenBitIndices = true;
    return pk::CookTriangleMesh(desc, stream);
}

void CollisionMeshData::CookFromMesh(Mesh& mesh)
{
    if (mesh.GetMeshUsageFlags() & kMeshUsageTriangleMesh)
    {
        // The old stream is replaced, not appended to, so cooking again starts from an empty one.
        delete m_TriangleStream;
        m_TriangleStream = new MemoryStream(nullptr, 0);
        CookMesh(mesh, false, *m_TriangleStream);
    }
    if (mesh.GetMeshUsageFlags() & kMeshUsageConvexMesh)
    {
        delete m_ConvexStream;
        m_ConvexStream = new MemoryStream(nullptr, 0);
        CookMesh(mesh, true, *m_ConvexStream);
    }
}

void CollisionMeshData::AwakeFromLoad(int awakeMode)
{
    // Data already present counts as out of date unless this call directly follows cooking.
    if (HasAny() && !(awakeMode & kAwakeFromLoadAfterCooking))
        m_NeedsRebuild = true;
    if (!(awakeMode & kAwakeFromLoadCreateKitMeshes))
        return;
    pk::Sdk* sdk = GetPhysicsSDK();
    if (m_TriangleStream)
    {
        // An empty stream makes no mesh, and an existing mesh is kept. The stream is deleted in
        // either case, so it serves for one attempt only.
        if (sdk && !m_TriangleMesh && m_TriangleStream->GetWritePosition() > 0)
            m_TriangleMesh = sdk->createTriangleMesh(*m_TriangleStream);
        delete m_TriangleStream;
        m_TriangleStream = nullptr;
    }
    if (m_ConvexStream)
    {
        if (sdk && !m_ConvexMesh && m_ConvexStream->GetWritePosition() > 0)
            m_ConvexMesh = sdk->createConvexMesh(*m_ConvexStream);
        delete m_ConvexStream;
        m_ConvexStream = nullptr;
    }
}

void CollisionMeshData::MarkForRebuild()
{
    if (HasAny())
        m_NeedsRebuild = true;
}

void CollisionMeshData::Cleanup()
{
    delete m_TriangleStream;
    delete m_ConvexStream;
    m_TriangleStream = m_ConvexStream = nullptr;
    // The library meshes belong to the SDK and are released through it. All pointers end up null,
    // so a second call finds nothing to free.
    pk::Sdk* sdk = GetPhysicsSDK();
    if (sdk && m_TriangleMesh)
        sdk->releaseMesh(*m_TriangleMesh);
    if (sdk && m_ConvexMesh)
        sdk->releaseMesh(*m_ConvexMesh);
    m_TriangleMesh = m_ConvexMesh = nullptr;
}
