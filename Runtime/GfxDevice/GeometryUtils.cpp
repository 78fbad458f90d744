/*
 * Bounding-box transforms, distance and overlap tests, and a power-of-two rounding, all free
 * functions that keep no state between calls. Boxes are held as centre and half-size, so a
 * transform moves the centre and rebuilds the half-size from absolute matrix entries, and the
 * overlap tests compare centre distances with summed reaches. The plane tests are conservative:
 * they reject only what lies wholly behind a single plane.
 */
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/Numerics/Matrix3x3.h"
#include <cmath>

namespace
{
// The rotation of a quaternion as three column-major columns.
struct Rotation
{
	float m[9];

	// The quaternion must have unit length, or the matrix also scales and skews. A quarter turn
	// about z has z = w = 0.7071, so zz = wz = 1 and the first column is (0, 1, 0): x turns into
	// y.
	explicit Rotation(const Quaternionf& q)
	{
		float xx = 2 * q.x * q.x, yy = 2 * q.y * q.y, zz = 2 * q.z * q.z;
		float xy = 2 * q.x * q.y, xz = 2 * q.x * q.z, yz = 2 * q.y * q.z;
		float wx = 2 * q.w * q.x, wy = 2 * q.w * q.y, wz = 2 * q.w * q.z;
		const float columns[9] = {
			1 - yy - zz, xy + wz, xz - wy,
			xy - wz, 1 - xx - zz, yz + wx,
			xz + wy, yz - wx, 1 - xx - yy,
		};
		for (int i = 0; i < 9; ++i)
			m[i] = columns[i];
	}
	float Get(int row, int column) const { return m[row + column * 3]; }
	Vector3f Multiply(const Vector3f& v) const
	{
		return Vector3f(Get(0, 0) * v.x + Get(0, 1) * v.y + Get(0, 2) * v.z,
			Get(1, 0) * v.x + Get(1, 1) * v.y + Get(1, 2) * v.z,
			Get(2, 0) * v.x + Get(2, 1) * v.y + Get(2, 2) * v.z);
	}
	// Absolute entries add up the farthest reach of any corner on each axis. Turned 45 degrees
	// about z, a half-size of (1, 1, 1) becomes about (1.41, 1.41, 1).
	Vector3f MultiplyAbs(const Vector3f& v) const
	{
		return Vector3f(std::fabs(Get(0, 0)) * v.x + std::fabs(Get(0, 1)) * v.y + std::fabs(Get(0, 2)) * v.z,
			std::fabs(Get(1, 0)) * v.x + std::fabs(Get(1, 1)) * v.y + std::fabs(Get(1, 2)) * v.z,
			std::fabs(Get(2, 0)) * v.x + std::fabs(Get(2, 1)) * v.y + std::fabs(Get(2, 2)) * v.z);
	}
};
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
	const Vector3f& e = box.m_Extent;
	// Collected in a local so that out may be the same object as box, whose extent is still being
	// read.
	Vector3f extent;
	for (int row = 0; row < 3; ++row)
		extent[row] = std::fabs(m.Get(row, 0)) * e.x + std::fabs(m.Get(row, 1)) * e.y + std::fabs(m.Get(row, 2)) * e.z;
	out.m_Center = m.MultiplyPoint3(box.m_Center);
	out.m_Extent = extent;
}

void TransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
	Rotation r(rotation);
	out.m_Center = r.Multiply(box.m_Center) + position;
	out.m_Extent = r.MultiplyAbs(box.m_Extent);
}

void InverseTransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
	// The conjugate undoes the rotation only for a unit quaternion; the position is subtracted
	// first because the forward transform adds it last.
	Rotation r(Conjugate(rotation));
	out.m_Center = r.Multiply(box.m_Center - position);
	out.m_Extent = r.MultiplyAbs(box.m_Extent);
}

void GetAABBCorners(const AABB& box, Vector3f outCorners[8])
{
	static const float kSigns[8][3] = {
		{ -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 },
		{ -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 },
	};
	for (int i = 0; i < 8; ++i)
		outCorners[i] = box.m_Center + Scale(Vector3f(kSigns[i][0], kSigns[i][1], kSigns[i][2]), box.m_Extent);
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
	float sum = 0.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		// Negative between the box's faces on this axis, which then adds nothing; a point inside
		// the box gets 0.
		float outside = std::fabs(point[axis] - box.m_Center[axis]) - box.m_Extent[axis];
		if (outside > 0.0f)
			sum += outside * outside;
	}
	return sum;
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
	return Magnitude(Cross(b - a, c - a)) * 0.5f;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
	return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount)
{
	for (int i = 0; i < planeCount; ++i)
	{
		const Vector3f& n = planes[i].normal;
		// The half-size projected onto the normal: how far the box extends from its centre towards
		// the plane's front.
		float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
		if (planes[i].GetDistanceToPoint(box.m_Center) + reach < 0.0f)
			return false;
	}
	return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
	return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectSpherePlanes(const Vector3f& center, float radius, const Plane* planes, int planeCount)
{
	for (int i = 0; i < planeCount; ++i)
		if (planes[i].GetDistanceToPoint(center) + radius < 0.0f)
			return false;
	return true;
}

bool IntersectSphereFrustum(const Vector3f& center, float radius, const Plane planes[6])
{
	return IntersectSpherePlanes(center, radius, planes, 6);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
	// Written as a negated less-than so that a NaN also counts as no overlap.
	for (int axis = 0; axis < 3; ++axis)
		if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
			return false;
	return true;
}

uint32_t NextPowerOfTwo(uint32_t v)
{
	// Subtracting first keeps exact powers: 8 becomes 7, fills to 7 and returns 8, while 5 becomes
	// 4, fills to 7 and returns 8. Values above 2^31 wrap to 0.
	v -= 1;
	v |= v >> 1;
	v |= v >> 2;
	v |= v >> 4;
	v |= v >> 8;
	v |= v >> 16;
	return v + 1;
}
