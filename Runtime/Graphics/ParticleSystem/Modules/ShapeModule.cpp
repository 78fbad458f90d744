// Where new particles start and where they head: spheres, hemispheres, a cone, a box, or the
// vertices, edges and triangles of a mesh.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

namespace
{
// Shared by the shape modules: ResetSeed raises it before use, so systems with a zero randomSeed
// get 4920, 4921 and so on and do not emit in the same pattern.
uint32_t s_ShapeSeedCounter = 4919;
const float kTwoPi = 6.2831853F;

// Picking z evenly spreads the points evenly over the surface, because bands of equal height on a
// sphere have equal area. Picking two angles evenly would crowd the poles.
Vector3f RandomPointOnUnitSphere(RandomGenerator& random)
{
    const float u1 = random.GetUnitFraction();
    const float u2 = random.GetUnitFraction();
    const float z = 1.0F - 2.0F * u1;
    const float theta = (1.0F - u2) * kTwoPi;
    const float rho = std::sqrt(std::max(1.0F - z * z, 0.0F));
    return Vector3f(rho * std::cos(theta), rho * std::sin(theta), z);
}

// The cube root turns an even share of the volume into a radius: 0.125 gives 0.5, since half the
// radius encloses an eighth of the ball. Without it the points would bunch at the centre.
Vector3f RandomPointInUnitSphere(RandomGenerator& random)
{
    const Vector3f p = RandomPointOnUnitSphere(random);
    return p * std::cbrt(random.GetUnitFraction());
}

Vector2f RandomPointInUnitCircle(RandomGenerator& random)
{
    const float theta = (1.0F - random.GetUnitFraction()) * kTwoPi;
    // Area grows with the square of the radius, hence the square root: a fraction of 0.75 leaves
    // 0.25 and gives 0.5.
    const float r = std::sqrt(1.0F - random.GetUnitFraction());
    return Vector2f(std::cos(theta) * r, std::sin(theta) * r);
}

Vector3f RandomBarycentric(RandomGenerator& random)
{
    float u1 = random.GetUnitFraction();
    float u2 = random.GetUnitFraction();
    // The two fractions fall in a square of which the triangle is one half; the other half is
    // mirrored back. So 0.8 and 0.6 become 0.2 and 0.4, which leaves 0.4 for the third weight
    // instead of a negative one.
    if (u1 + u2 > 1.0F)
    {
        u1 = 1.0F - u1;
        u2 = 1.0F - u2;
    }
    return Vector3f(u1, u2, 1.0F - u1 - u2);
}

// Takes a point inside the triangle and pushes it onto one edge, chosen without regard to edge
// length. With weights 0.2, 0.3, 0.5 and edge 2, the two ends become 0.45 and 0.55, so the sum
// stays 1.
Vector3f RandomBarycentricOnEdge(RandomGenerator& random)
{
    Vector3f w = RandomBarycentric(random);
    const int edge = random.RangeInt(0, 3);
    // The weight of the vertex opposite the edge goes to the edge's two ends in halves.
    const float share = w[edge] * 0.5F;
    w[(edge + 1) % 3] += share;
    w[(edge + 2) % 3] += share;
    w[edge] = 0.0F;
    return w;
}

Vector3f ReadVector(const Mesh& mesh, int channel, uint32_t index)
{
    const VertexData& data = mesh.GetVertexData();
    // A missing channel reads as zero, so a mesh without normals gives a zero direction.
    if (!data.HasChannel(channel))
        return Vector3f::zero;
    return data.MakeChannelIteratorVector3f(channel)[index];
}

ColorRGBAf ReadColor(const Mesh& mesh, uint32_t index)
{
    const VertexData& data = mesh.GetVertexData();
    // White is neutral when Emit multiplies it into the particle's colour.
    if (!data.HasChannel(kShaderChannelColor))
        return ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    return data.MakeChannelIteratorColor()[index].ToColorRGBAf();
}
} // namespace

ShapeModule::ShapeModule() : ParticleSystemModule(true), triangles(kMemParticles), random(0)
{
}

ShapeModule::~ShapeModule()
{
    // SetMesh registers this node as a user of the mesh, so it has to leave that list before the
    // module's memory goes.
    meshNode.RemoveFromList();
}

void ShapeModule::CheckConsistency()
{
    // The type is clamped first because it picks the branch below. Only fields of the chosen shape
    // are corrected.
    type = std::clamp(type, (int)kSphere, (int)kMesh);
    switch (type)
    {
    case kMesh:
        placementMode = std::clamp(placementMode, (int)kVertex, (int)kTriangle);
        break;
    case kCone:
        angle = std::clamp(angle, 0.0F, 90.0F);
        radius = std::max(radius, 0.0F);
        break;
    case kBox:
        boxX = std::max(boxX, 0.0F);
        boxY = std::max(boxY, 0.0F);
        boxZ = std::max(boxZ, 0.0F);
        break;
    default:
        // Sphere shapes use the scaled point as direction too, so a zero radius would leave
        // nothing to normalise.
        radius = std::max(radius, 0.01F);
        break;
    }
}

void ShapeModule::ResetSeed(ParticleSystem& owner, const ParticleSystemSettings& settings)
{
    SetMesh(owner);
    random.SetSeed(settings.randomSeed != 0 ? settings.randomSeed : ++s_ShapeSeedCounter);
}

void ShapeModule::SetMesh(ParticleSystem& owner)
{
    // The node leaves the old mesh's list before it joins another. Without a mesh the table is not
    // rebuilt, and Emit returns early on the null cachedMesh.
    meshNode.RemoveFromList();
    system = &owner;
    meshNode.SetData(&owner);
    cachedMesh = mesh.Dereference();
    if (cachedMesh)
    {
        cachedMesh->AddUser(meshNode);
        BuildTriangleTable();
    }
}

// Fills the table EmitFromMesh draws from, using submesh 0 alone. Indices and areas are copies, so
// a changed mesh needs a new build.
void ShapeModule::BuildTriangleTable()
{
    triangles.clear();
    totalArea = 0.0F;
    if (!cachedMesh || cachedMesh->GetSubMeshCount() == 0)
        return;
    std::vector<int32_t> indices;
    cachedMesh->GetTrianglesOfSubMesh(indices, 0);
    const uint32_t vertexCount = cachedMesh->GetVertexCount();
    const VertexData& data = cachedMesh->GetVertexData();
    if (!data.HasChannel(kShaderChannelVertex))
        return;
    StrideIterator<Vector3f> positions = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        MeshTriangle triangle;
        bool valid = true;
        for (int k = 0; k < 3; ++k)
        {
            valid = valid && indices[t + k] >= 0 && uint32_t(indices[t + k]) < vertexCount;
            triangle.indices[k] = uint16_t(indices[t + k]);
        }
        if (!valid)
            continue;
        triangle.area = TriangleArea3D(positions[triangle.indices[0]], positions[triangle.indices[1]],
                                       positions[triangle.indices[2]]);
        totalArea += triangle.area;
        triangles.push_back(triangle);
    }
    // Largest first lets the linear walk in EmitFromMesh tend to end early. The stable sort keeps
    // equal areas in mesh order, so the order is well defined.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const MeshTriangle& a, const MeshTriangle& b) { return a.area > b.area; });
}

void ShapeModule::EmitPrimitive(Vector3f& offset, Vector3f& direction)
{
    switch (type)
    {
    case kSphere:
    case kHemiSphere:
        offset = direction = RandomPointInUnitSphere(random) * radius;
        break;
    case kSphereShell:
    case kHemiSphereShell:
        offset = direction = RandomPointOnUnitSphere(random) * radius;
        break;
    case kCone:
    {
        // Degrees to radians. One random point sets the place on the base and a second the tilt,
        // so place does not decide heading. At 30 degrees a rim point gives 0.5 sideways against
        // 0.866 forward.
        const float phi = angle / 360.0F * kTwoPi;
        const Vector2f q1 = RandomPointInUnitCircle(random);
        offset = Vector3f(radius * q1.x, radius * q1.y, 0.0F);
        const Vector2f q2 = RandomPointInUnitCircle(random);
        direction = Vector3f(std::sin(phi) * q2.x, std::sin(phi) * q2.y, std::cos(phi));
        break;
    }
    case kBox:
        offset = random.GetVector3InBox(Vector3f(boxX * 0.5F, boxY * 0.5F, boxZ * 0.5F));
        direction = Vector3f(0.0F, 0.0F, 1.0F);
        break;
    default:
        break;
    }
    // Mirroring the lower half up keeps the spread even without drawing again.
    if (type == kHemiSphere || type == kHemiSphereShell)
    {
        offset.z = std::fabs(offset.z);
        direction.z = std::fabs(direction.z);
    }
}

// Needs a cached mesh with at least one vertex, which Emit checks. False means the triangle table
// is empty, and Emit then leaves that particle as it was.
bool ShapeModule::EmitFromMesh(Vector3f& offset, Vector3f& direction, ColorRGBA32& color)
{
    const uint32_t vertexCount = cachedMesh->GetVertexCount();
    if (placementMode == kVertex)
    {
        const uint32_t k = (uint32_t)random.RangeInt(0, (int32_t)vertexCount);
        offset = ReadVector(*cachedMesh, kShaderChannelVertex, k);
        direction = ReadVector(*cachedMesh, kShaderChannelNormal, k);
        color = ColorRGBA32(ReadColor(*cachedMesh, k));
        return true;
    }
    if (triangles.empty())
        return false;
    // Chooses by area: with areas 6, 3 and 1 and a fraction of 0.3 the target is 7, the sum runs
    // 6, 9, and the second triangle is taken.
    const float target = (1.0F - random.GetUnitFraction()) * totalArea;
    // totalArea was summed before the sort, so rounding can leave the running sum just short of
    // the target; the largest triangle then stands in.
    const MeshTriangle* chosen = &triangles[0];
    float sum = 0.0F;
    for (const MeshTriangle& triangle : triangles)
    {
        sum += triangle.area;
        if (sum >= target)
        {
            chosen = &triangle;
            break;
        }
    }
    const Vector3f w = placementMode == kTriangle ? RandomBarycentric(random) : RandomBarycentricOnEdge(random);
    offset = direction = Vector3f::zero;
    ColorRGBAf c(0.0F, 0.0F, 0.0F, 0.0F);
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t v = chosen->indices[k];
        offset += ReadVector(*cachedMesh, kShaderChannelVertex, v) * w[k];
        direction += ReadVector(*cachedMesh, kShaderChannelNormal, v) * w[k];
        c += ReadColor(*cachedMesh, v) * w[k];
    }
    color = ColorRGBA32(c);
    return true;
}

void ShapeModule::Emit(ParticleUpdateContext& context, const Matrix4x4f& matrix, size_t first)
{
    ParticleArrays& p = context.particles;
    const size_t count = p.GetParticleCount();
    const bool fromMesh = type == kMesh;
    if (fromMesh && (cachedMesh == nullptr || cachedMesh->GetVertexCount() == 0))
        return;
    const Vector3f& scale = context.state.emitterScale;
    for (size_t i = first; i < count; ++i)
    {
        Vector3f offset = Vector3f::zero, direction = Vector3f::zero;
        ColorRGBA32 color(255, 255, 255, 255);
        if (fromMesh)
        {
            if (!EmitFromMesh(offset, direction, color))
                continue;
            offset = Scale(offset, scale);
        }
        else
        {
            EmitPrimitive(offset, direction);
        }
        if (randomDirection)
            direction = RandomPointOnUnitSphere(random);
        direction = NormalizeSafe(direction);
        // Only the speed of the velocity already stored survives, so it must be written before
        // this call; the shape supplies the direction.
        const float speed = Magnitude(p.velocity[i]);
        p.velocity[i] = matrix.MultiplyVector3(direction * speed);
        const Vector3f worldOffset = matrix.MultiplyVector3(offset);
        p.position[i] = Scale(p.position[i] + worldOffset, scale);
        if (p.hasRotationAxis)
        {
            // A direction within about 6 degrees of z gives too short a product, so the offset is
            // tried next and then plain y. This also keeps the final division away from zero.
            Vector3f axis = Cross(-direction, Vector3f(0.0F, 0.0F, 1.0F));
            if (SqrMagnitude(axis) <= 0.01F)
                axis = Cross(-worldOffset, Vector3f(0.0F, 0.0F, 1.0F));
            if (SqrMagnitude(axis) <= 0.01F)
                axis = Vector3f(0.0F, 1.0F, 0.0F);
            p.rotationAxis[i] = axis / Magnitude(axis);
        }
        if (fromMesh)
            p.color[i] = MultiplyColorBytes(p.color[i], color);
    }
}
