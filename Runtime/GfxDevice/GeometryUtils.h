#pragma once
// Small allocation-free geometry routines that renderers, culling, particles
// and textures share. Matrices are column-major.
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Plane.h"
#include "Runtime/Numerics/Quaternion.h"
#include <cstdint>

struct Sphere
{
	Vector3f center;
	float radius = 0.0f;

	Sphere() {}
	Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

// Centre as a point; each extent component is the absolute rotation-scale
// row applied to the extent.
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The inverse: into the space that position and rotation describe.
void InverseTransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);

// The corners in the order (-,-,-), (+,-,-), (+,+,-), (-,+,-), then the same
// with +z.
void GetAABBCorners(const AABB& box, Vector3f outCorners[8]);
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// A sphere that only touches the box is outside.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
// False as soon as the box lies wholly behind one of the planes.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
bool IntersectSpherePlanes(const Vector3f& center, float radius, const Plane* planes, int planeCount);
bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane planes[6]);
// Strict: boxes that share a face do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);

// The smallest power of two at or above v; 0 gives 0.
uint32_t NextPowerOfTwo(uint32_t v);
