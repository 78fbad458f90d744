/*
 * Builds five simple shapes as vertex and triangle lists and turns each into the serialized bytes
 * of an engine mesh. Curved shapes and the plane come from Grid, which asks a callback for the
 * point and normal at each (u, v); caps and cube faces add their vertices directly. Each shape
 * gathers in a Geometry, whose three vertex lists stay the same length because Add fills them
 * together. MeshBytes then loads the Geometry into a temporary Mesh and writes that out.
 */
#include "tools/defaultresources/PrimitiveMeshes.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
constexpr float kPi = 3.14159265F;

// Positions, normals and texture coordinates of one shape, with its triangle list.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<int32_t> triangles;

    int32_t Add(const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return int32_t(positions.size() - 1);
    }
    // Two triangles, counter-clockwise seen from the side the normals face.
    void Quad(int32_t a, int32_t b, int32_t c, int32_t d)
    {
        // The order a, c, b makes the cross product (c - a) x (b - a) point along the normal,
        // given corners in the order Grid passes them.
        triangles.insert(triangles.end(), { a, c, b, a, d, c });
    }
};

// A grid of (columns + 1) x (rows + 1) vertices whose point and normal come from the callback.
template<class F>
void Grid(Geometry& g, int columns, int rows, F pointAt)
{
    // Indices start after the vertices already present, so a grid can be added to a shape that has
    // other parts.
    const int32_t first = int32_t(g.positions.size());
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c <= columns; c++)
        {
            Vector3f point, normal;
            const Vector2f uv(float(c) / columns, float(r) / rows);
            pointAt(uv.x, uv.y, point, normal);
            g.Add(point, normal, uv);
        }
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
        {
            // A row holds columns + 1 vertices. With 24 columns, row 1 column 2 is vertex 27, and
            // its quad is 27, 28, 53, 52.
            const int32_t a = first + r * (columns + 1) + c;
            g.Quad(a, a + 1, a + columns + 2, a + columns + 1);
        }
}

Vector3f RingPoint(float u, float radius, float y)
{
    const float angle = u * 2 * kPi;
    return Vector3f(std::cos(angle) * radius, y, std::sin(angle) * radius);
}

// Gives 25 x 17 = 425 vertices. The first and last columns lie on the same points but keep u at 0
// and 1, so the texture does not run backwards across the seam. At the poles a whole row shares
// one point.
Geometry Sphere()
{
    Geometry g;
    Grid(g, 24, 16, [](float u, float v, Vector3f& point, Vector3f& normal) {
        const float latitude = (v - 0.5F) * kPi;
        normal = RingPoint(u, std::cos(latitude), std::sin(latitude));
        point = normal * 0.5F;
    });
    return g;
}

// A tube of radius 0.5 from y = -1 to 1 (the cylinder's side).
void Tube(Geometry& g, float bottom, float top)
{
    Grid(g, 24, 1, [bottom, top](float u, float v, Vector3f& point, Vector3f& normal) {
        normal = RingPoint(u, 1, 0);
        point = RingPoint(u, 0.5F, bottom + (top - bottom) * v);
    });
}

// The rim gets new vertices instead of the tube's, because its normals point along y and not
// outwards; that keeps the edge sharp.
void Cap(Geometry& g, float y, float facing)
{
    const int32_t centre = g.Add(Vector3f(0, y, 0), Vector3f(0, facing, 0), Vector2f(0.5F, 0.5F));
    const int32_t first = int32_t(g.positions.size());
    for (int i = 0; i <= 24; i++)
    {
        const Vector3f point = RingPoint(i / 24.0F, 0.5F, y);
        g.Add(point, Vector3f(0, facing, 0), Vector2f(0.5F + point.x, 0.5F + point.z));
    }
    for (int i = 0; i < 24; i++)
    {
        // The winding flips with the facing, so that either cap is seen from outside.
        if (facing > 0)
            g.triangles.insert(g.triangles.end(), { centre, first + i + 1, first + i });
        else
            g.triangles.insert(g.triangles.end(), { centre, first + i, first + i + 1 });
    }
}

Geometry Cylinder()
{
    Geometry g;
    Tube(g, -1, 1);
    Cap(g, 1, 1);
    Cap(g, -1, -1);
    return g;
}

// Height 2, radius 0.5: a tube of height 1 between two half spheres.
Geometry Capsule()
{
    Geometry g;
    Grid(g, 24, 16, [](float u, float v, Vector3f& point, Vector3f& normal) {
        const float latitude = (v - 0.5F) * kPi;
        normal = RingPoint(u, std::cos(latitude), std::sin(latitude));
        // The halves are moved apart by 0.5 each way, which puts the poles at y = -1 and 1. Row 8
        // has v of exactly 0.5 and goes up with the upper half.
        point = normal * 0.5F + Vector3f(0, v < 0.5F ? -0.5F : 0.5F, 0);
    });
    Tube(g, -0.5F, 0.5F);
    return g;
}

Geometry Cube()
{
    Geometry g;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; axis++)
        for (float side : {1.0F, -1.0F})
        {
            const Vector3f normal = axes[axis] * side;
            // Only u takes the sign of the side. That keeps u x v equal to the normal on both
            // faces of an axis: for -x, u is -y and v is z.
            const Vector3f u = axes[(axis + 1) % 3] * side;
            const Vector3f v = axes[(axis + 2) % 3];
            const int32_t a = g.Add((normal - u - v) * 0.5F, normal, Vector2f(0, 0));
            const int32_t b = g.Add((normal + u - v) * 0.5F, normal, Vector2f(1, 0));
            const int32_t c = g.Add((normal + u + v) * 0.5F, normal, Vector2f(1, 1));
            const int32_t d = g.Add((normal - u + v) * 0.5F, normal, Vector2f(0, 1));
            // These corners run the opposite way round to a grid cell's, so b and d change places
            // to keep the faces outward.
            g.Quad(a, d, c, b);
        }
    return g;
}

// 10 x 10 units in the x-z plane, facing up.
Geometry Plane()
{
    Geometry g;
    Grid(g, 10, 10, [](float u, float v, Vector3f& point, Vector3f& normal) {
        point = Vector3f(5 - 10 * u, 0, 5 - 10 * v);
        normal = Vector3f(0, 1, 0);
    });
    return g;
}

// Returns only the bytes; the mesh lives just for this call. The vertices are set before the
// triangles that index them, and the bounds are worked out before the transfer so that they belong
// to these vertices.
std::vector<uint8_t> MeshBytes(const std::string& name, const Geometry& g)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(4);
    mesh->SetName(name.c_str());
    mesh->SetVertices(g.positions.data(), uint32_t(g.positions.size()));
    mesh->SetNormals(g.normals.data(), uint32_t(g.normals.size()));
    mesh->SetUv(0, g.uvs.data(), uint32_t(g.uvs.size()));
    mesh->SetTriangles(g.triangles.data(), uint32_t(g.triangles.size()), 0, false);
    mesh->RecalculateBounds();
    std::vector<uint8_t> data;
    MemoryCacheWriter memory(data);
    BinaryWriteTransfer transfer(memory, kReadWriteFromSerializedFile | kSerializedFileTransfer, false);
    mesh->TransferVirtual(transfer);
    // Writing is completed before the bytes are returned and the mesh destroyed.
    transfer.CompleteWriting();
    DestroyOneObject(mesh);
    return data;
}
} // namespace

// A row's name is the resource's file name, while the name inside the bytes is the mesh's own:
// "New-Sphere.fbx" holds a mesh called "Sphere".
std::vector<DefaultResourceEntry> PrimitiveMeshEntries()
{
    return {
        { 10207, ClassID_Mesh, "New-Sphere.fbx", MeshBytes("Sphere", Sphere()) },
        { 10208, ClassID_Mesh, "New-Capsule.fbx", MeshBytes("Capsule", Capsule()) },
        { 10206, ClassID_Mesh, "New-Cylinder.fbx", MeshBytes("Cylinder", Cylinder()) },
        { 10202, ClassID_Mesh, "Cube.fbx", MeshBytes("Cube", Cube()) },
        { 10209, ClassID_Mesh, "New-Plane.fbx", MeshBytes("Plane", Plane()) },
    };
}
